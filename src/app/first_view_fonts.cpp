#include "app/first_view_fonts.h"

#include "core/theme.h"

#include <QCoroTimer>
#include <QTextLayout>

using namespace std::chrono_literals;

namespace {

QFont textFont(int pixelSize, QFont::Weight weight = QFont::Normal) {
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QList<int> iconSizes(FirstView view) {
    switch (view) {
    case FirstView::signIn:
        // The title's and the chosen mode's mark.
        return {72, 18};
    case FirstView::conversations:
        // The title bar's and the add button's, a row's kind and owner's star, and the
        // placeholder's beside the list.
        return {24, 18, 16, 64};
    }
    return {};
}

} // namespace

QList<QFont> firstViewFonts(FirstView view) {
    const TypeScale type;
    switch (view) {
    case FirstView::signIn:
        // The title, the mode selector, the field's label and text, the help line, the button
        // and the version line.
        return {textFont(type.headlineLarge, QFont::Bold),
                textFont(type.labelLarge, QFont::Medium),
                textFont(type.labelMedium),
                textFont(type.bodyLarge),
                textFont(type.bodySmall),
                textFont(15, QFont::Medium),
                textFont(type.labelSmall)};
    case FirstView::conversations:
        // The title bar; a row's avatar letter (and the placeholder's title beside the list),
        // title and preview.
        return {textFont(type.titleLarge, QFont::Medium), textFont(type.titleMedium, QFont::Medium),
                textFont(type.bodyLarge), textFont(type.bodyMedium)};
    }
    return {};
}

QList<QFont> firstViewIconFonts(FirstView view, const QString &iconFamily) {
    QList<QFont> fonts;
    if (iconFamily.isEmpty())
        return fonts;
    for (const int size : iconSizes(view)) {
        QFont font(iconFamily);
        font.setPixelSize(size);
        fonts.append(font);
    }
    return fonts;
}

QCoro::Task<void> prepareFonts(QList<QFont> fonts) {
    for (const auto &font : fonts) {
        // Letters shape as text does; an icon's name shapes as its ligature.
        QTextLayout layout(QStringLiteral("add"), font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        co_await QCoro::sleepFor(0ms);
    }
}
