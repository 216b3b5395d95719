/*
 * Checks that the colours the theme pairs as text and background stay legible. The data method
 * turns a table of backgrounds and their texts into one row per pair. For each row the test looks
 * both roles up by property name on the theme, flattens any transparency down to opaque colours,
 * and compares the resulting contrast ratio with 4.5. The helpers depend on that order, because
 * the luminance formula ignores alpha.
 */
#include "core/theme.h"

#include <QMetaProperty>
#include <QTest>
#include <cmath>

namespace {

// What the eye gets of `top` drawn over the opaque `bottom`.
QColor over(const QColor &top, const QColor &bottom) {
    // Plain source-over blending per channel: black at alpha 0.5 over white gives 0.5 * 0 + 0.5 *
    // 1 = 0.5. The result carries no alpha of its own, so it can serve as the bottom of a further
    // blend.
    const qreal alpha = top.alphaF();
    const auto mix = [alpha](qreal a, qreal b) { return alpha * a + (1 - alpha) * b; };
    return QColor::fromRgbF(static_cast<float>(mix(top.redF(), bottom.redF())),
                            static_cast<float>(mix(top.greenF(), bottom.greenF())),
                            static_cast<float>(mix(top.blueF(), bottom.blueF())));
}

// Relative luminance as WCAG 2 defines it for sRGB.
qreal luminance(const QColor &colour) {
    const auto linear = [](qreal channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

qreal contrast(const QColor &a, const QColor &b) {
    const qreal la = luminance(a);
    const qreal lb = luminance(b);
    // Taking the larger luminance first makes the order of the arguments irrelevant. White against
    // black gives 1.05 / 0.05 = 21, equal colours give 1, and the 0.05 keeps a black denominator
    // from being zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Reads a colour through the gadget's meta-object, so a role is reachable only while it is
// declared as a property of AppTheme. An unknown name yields an invalid QColor, which the test
// reports as a missing role.
QColor role(const AppTheme &theme, const QByteArray &name) {
    const QMetaObject &meta = AppTheme::staticMetaObject;
    const int index = meta.indexOfProperty(name.constData());
    return index < 0 ? QColor() : meta.property(index).readOnGadget(&theme).value<QColor>();
}

} // namespace

class ThemeContrastTest : public QObject {
    Q_OBJECT

private slots:
    void textIsReadableOnItsBackground_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("background");

        // Every text colour a view draws, on each background it is drawn on. Icons that stand
        // for words (the receipt mark) count as text.
        const QList<std::pair<const char *, QList<const char *>>> table{
            {"viewBackground",
             {"onSurface", "onSurfaceVariant", "primary", "error", "listText", "listSecondaryText",
              "textButtonText", "textFieldHint"}},
            {"listHighlight", {"listText", "listSecondaryText"}},
            {"titleBarBackground", {"titleBarForeground", "onSurfaceVariant"}},
            {"textFieldFill", {"onSurface", "textFieldHint", "onSurfaceVariant", "error"}},
            {"cardColor", {"onSurface", "onSurfaceVariant", "primary"}},
            {"surfaceContainerHighest",
             {"onSurface", "onSurfaceVariant", "primary", "error", "textButtonText", "listText",
              "listSecondaryText"}},
            {"filledButtonBackground", {"filledButtonText"}},
            {"secondary", {"onSecondary"}},
            {"primary", {"onPrimary"}},
            {"noticeBackground", {"noticeText"}},
            {"inverseSurface", {"onInverseSurface"}},
            {"ownBubble", {"onOwnBubble", "ownBubbleSecondaryText", "receiptRead"}},
            {"incomingBubble", {"onIncomingBubble", "incomingBubbleSecondaryText"}},
            {"avatarBackground", {"onAvatar"}},
            {"ownerBadge", {"onOwnerBadge"}},
        };
        for (const auto &[background, texts] : table) {
            for (const char *text : texts)
                QTest::addRow("%s on %s", text, background)
                    << QByteArray(text) << QByteArray(background);
        }
    }

    void textIsReadableOnItsBackground() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, background);
        const AppTheme theme = appTheme();
        const QColor foreground = role(theme, text);
        QColor ground = role(theme, background);
        QVERIFY2(foreground.isValid(), "the theme has no role " + text);
        QVERIFY2(ground.isValid(), "the theme has no role " + background);
        // A see-through background lies on the view's.
        ground = over(ground, role(theme, "viewBackground"));

        // The text may be see-through too, so it is blended onto the already flattened ground
        // before measuring.
        const qreal ratio = contrast(over(foreground, ground), ground);
        QVERIFY2(ratio >= 4.5,
                 qPrintable(QString("%1 on %2: %3:1").arg(text, background).arg(ratio, 0, 'f', 2)));
    }
};

QTEST_MAIN(ThemeContrastTest)
#include "test_theme_contrast.moc"
