/*
 * Takes file uploads into the media table and serves them back by name. An upload gets a newly
 * made name, and its content type is worked out from that name and stored beside the data. A
 * download finds the row by name and sends the stored type and bytes unchanged.
 */
#include "api_error.h"
#include "db.h"
#include "media_names.h"
#include "multipart.h"
#include "router.h"
#include "services.h"
#include "time_util.h"

namespace olvista::server {

namespace {

// Room for the multipart framing around the file itself.
constexpr qint64 kFormOverhead = 16 * 1024;

Reply upload(Services &s, Request &request) {
    const std::optional<QByteArray> boundary =
        multipartBoundary(request.http.value("content-type"));
    if (!boundary)
        throw ApiError(400, QStringLiteral("Expected a multipart/form-data body"));
    const std::optional<QList<MultipartPart>> parts =
        parseMultipart(request.http.body(), *boundary);
    if (!parts)
        throw ApiError(400, QStringLiteral("Malformed multipart body"));
    // Points into parts, which must stay alive until the reply is built. If the form has several
    // "file" parts, the last one counts.
    const MultipartPart *file = nullptr;
    for (const MultipartPart &part : *parts) {
        if (part.name == "file")
            file = &part;
    }
    if (!file)
        throw ApiError(400, QStringLiteral("The form has no \"file\" part"));
    // The route lets through a little more than the limit to make room for the form, so the file's
    // own size has to be checked here.
    if (file->data.size() > s.config.uploadLimit)
        throw ApiError(413, QStringLiteral("File is too large"));
    if (file->data.isEmpty())
        throw ApiError(400, QStringLiteral("File is empty"));

    // The type follows from the new name; a type the client declares for the part is not used.
    const QString name = newMediaName(file->fileName);
    s.db.exec(
        QStringLiteral("INSERT INTO media (name, owner_id, content_type, data, created_ms) "
                       "VALUES (?, ?, ?, ?, ?)"),
        {name, request.userId, QString::fromLatin1(contentTypeOf(name)), file->data, nowMs()});
    return Reply::json(Json{{"url", ss(mediaPath(name))},
                            {"content_type", contentTypeOf(name).toStdString()},
                            {"size", file->data.size()}},
                       201);
}

Reply download(Services &s, Request &request) {
    const QString &name = request.params[0];
    // A name of the wrong form gets the same 404 as an unknown one, without a query.
    if (!isMediaName(name))
        throw ApiError(404, QStringLiteral("No such file"));
    QSqlQuery row =
        s.db.exec(QStringLiteral("SELECT content_type, data FROM media WHERE name = ?"), {name});
    if (!row.next())
        throw ApiError(404, QStringLiteral("No such file"));
    Reply reply{200, row.value(0).toString().toLatin1(), row.value(1).toByteArray(), {}};
    // The browser may keep the file for a day (86400 seconds), but shared caches may not store it.
    reply.headers.append(
        qMakePair(QByteArray("Cache-Control"), QByteArray("private, max-age=86400")));
    return reply;
}

} // namespace

void addMediaRoutes(Router &router, Services &s) {
    // With an upload limit of 1,000,000 bytes the route takes bodies of up to 1,016,384.
    router.add(
        Method::Post, QStringLiteral("/api/v1/media"), Access::User,
        [&s](Request &r) { return upload(s, r); }, s.config.uploadLimit + kFormOverhead);
    // The unguessable name is the permission: players fetch it without a token.
    router.add(
        Method::Get, QStringLiteral("/media/{}"), Access::Public,
        [&s](Request &r) { return download(s, r); }, kJsonBodyLimit, true);
}

} // namespace olvista::server
