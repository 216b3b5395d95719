/*
 * Sets two process-wide defaults: the locale that QLocale objects constructed afterwards start
 * from, and the font that icons are drawn with.
 */
#include "app/platform_setup.h"

#include "core/logging.h"

#include <QFontDatabase>
#include <QLocale>
#include <QResource>
#include <QStringList>

void useFixedLocale() {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

QString iconFontFamily() {
    static const QString family = [] {
        const QResource font(QStringLiteral(":/Olvista/fonts/MaterialIcons-Regular.ttf"));
        // Uncompressed resource bytes are wrapped without a copy, while compressed ones must first
        // be unpacked into a buffer.
        const auto bytes =
            font.compressionAlgorithm() == QResource::NoCompression
                ? QByteArray::fromRawData(reinterpret_cast<const char *>(font.data()),
                                          static_cast<qsizetype>(font.size()))
                : font.uncompressedData();
        const int id = QFontDatabase::addApplicationFontFromData(bytes);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        // A failed load gives the id -1, which has no families, so this check covers it. The empty
        // result is cached as well: later calls do not try again.
        if (families.isEmpty()) {
            qCDebug(logView) << "the embedded icon font could not be loaded";
            return QString();
        }
        return families.first();
    }();
    return family;
}
