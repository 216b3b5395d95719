#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

namespace olvista::server {

struct MultipartPart {
    QByteArray name;
    QByteArray fileName;
    QByteArray contentType;
    QByteArray data;
};

// The boundary of a "multipart/form-data" content type, or nothing for any other type.
std::optional<QByteArray> multipartBoundary(const QByteArray &contentType);
// The parts of a multipart/form-data body, or nothing when the body is not well formed.
std::optional<QList<MultipartPart>> parseMultipart(const QByteArray &body,
                                                   const QByteArray &boundary);

} // namespace olvista::server
