#include "platform_setup.h"

#include "core/logging.h"

#include <QFontDatabase>
#include <QLocale>
#include <QStringList>

void useFixedLocale() {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

QString iconFontFamily() {
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(
            QStringLiteral(":/Olvista/app/fonts/MaterialIcons-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            qCDebug(logView) << "the embedded icon font could not be loaded";
            return QString();
        }
        return families.first();
    }();
    return family;
}
