/*
 * Makes names for stored media, recognises them in paths and derives a content type from their
 * extension. One table drives both directions: newMediaName() picks an extension from it and
 * contentTypeOf() later maps that extension back to a type, so the type follows from the name
 * alone.
 */
#include "media_names.h"

#include "tokens.h"

#include <QRegularExpression>
#include <array>

namespace olvista::server {

namespace {

struct MediaType {
    const char *extension;
    const char *contentType;
};

// Extensions must be lower case, since typeFor() compares exactly, and one to five letters or
// digits long, or isMediaName() would reject the names made from them.
constexpr std::array kTypes{
    MediaType{"m4a", "audio/mp4"},   MediaType{"aac", "audio/aac"},
    MediaType{"mp3", "audio/mpeg"},  MediaType{"ogg", "audio/ogg"},
    MediaType{"opus", "audio/ogg"},  MediaType{"wav", "audio/wav"},
    MediaType{"webm", "audio/webm"}, MediaType{"png", "image/png"},
    MediaType{"jpg", "image/jpeg"},  MediaType{"jpeg", "image/jpeg"},
    MediaType{"gif", "image/gif"},   MediaType{"webp", "image/webp"},
};

const MediaType *typeFor(const QString &extension) {
    for (const MediaType &type : kTypes) {
        if (extension == QLatin1String(type.extension))
            return &type;
    }
    return nullptr;
}

} // namespace

// The client's name supplies nothing but a lookup key: "Song.MP3" gives random digits plus ".mp3",
// while "notes.txt" or a name without a dot gives the digits alone.
QString newMediaName(const QByteArray &clientFileName) {
    const qsizetype dot = clientFileName.lastIndexOf('.');
    const QString extension =
        dot < 0 ? QString() : QString::fromUtf8(clientFileName.mid(dot + 1)).toLower();
    const MediaType *type = typeFor(extension);
    const QString name = randomHex(16);
    return type ? name + QLatin1Char('.') + QLatin1String(type->extension) : name;
}

bool isMediaName(const QString &name) {
    // The pattern leaves no room for a slash or a "..".
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{32}(\\.[a-z0-9]{1,5})?$"));
    return pattern.match(name).hasMatch();
}

QString mediaPath(const QString &name) {
    return QStringLiteral("/media/") + name;
}

QString mediaNameFromPath(const QString &path) {
    const QString prefix = QStringLiteral("/media/");
    if (!path.startsWith(prefix))
        return {};
    const QString name = path.mid(prefix.size());
    return isMediaName(name) ? name : QString();
}

// A name without an extension, or with one outside the table, is served as plain bytes.
QByteArray contentTypeOf(const QString &name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const MediaType *type = dot < 0 ? nullptr : typeFor(name.mid(dot + 1));
    return type ? QByteArray(type->contentType) : QByteArray("application/octet-stream");
}

} // namespace olvista::server
