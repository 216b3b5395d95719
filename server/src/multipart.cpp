/*
 * Splits a multipart/form-data body into its parts. A caller takes the boundary from the content
 * type with multipartBoundary() and passes it to parseMultipart(), which walks the body from
 * delimiter to delimiter and has parseHeaders() fill in each part's names and type. Parsing is all
 * or nothing: one malformed part discards the whole result.
 */
#include "multipart.h"

#include <QByteArrayView>

namespace olvista::server {

namespace {

// "key=value" pairs after the first ";" of a header value; quoted values may hold ";".
QList<QPair<QByteArray, QByteArray>> headerParams(const QByteArray &value) {
    QList<QPair<QByteArray, QByteArray>> params;
    QList<QByteArray> pieces;
    QByteArray current;
    bool quoted = false;
    // The quotes stay in the piece for now, so that a ";" inside them, as in filename="a;b.png",
    // does not split it. They are stripped further down.
    for (const char c : value) {
        if (c == '"')
            quoted = !quoted;
        if (c == ';' && !quoted) {
            pieces.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    pieces.append(current);
    // Piece 0 is the main value, such as "form-data", and not a parameter.
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QByteArray piece = pieces[i].trimmed();
        const qsizetype eq = piece.indexOf('=');
        if (eq <= 0)
            continue;
        QByteArray paramValue = piece.mid(eq + 1).trimmed();
        if (paramValue.size() >= 2 && paramValue.startsWith('"') && paramValue.endsWith('"'))
            paramValue = paramValue.mid(1, paramValue.size() - 2);
        params.append({piece.left(eq).trimmed().toLower(), paramValue});
    }
    return params;
}

// The first parameter of that name wins; an absent one and an empty one both give an empty value.
QByteArray param(const QByteArray &headerValue, const QByteArray &key) {
    for (const auto &[name, value] : headerParams(headerValue)) {
        if (name == key)
            return value;
    }
    return {};
}

// Fails on a line without a header name before its colon and on a block without
// Content-Disposition. Other headers are skipped.
bool parseHeaders(QByteArrayView block, MultipartPart &part) {
    bool disposition = false;
    // Splitting at "\n" leaves a "\r" at the line ends, which trimmed() removes.
    for (const QByteArray &line : block.toByteArray().split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        const qsizetype colon = trimmed.indexOf(':');
        if (colon <= 0)
            return false;
        const QByteArray name = trimmed.left(colon).trimmed().toLower();
        const QByteArray value = trimmed.mid(colon + 1).trimmed();
        if (name == "content-disposition") {
            if (!value.toLower().startsWith("form-data"))
                return false;
            part.name = param(value, "name");
            part.fileName = param(value, "filename");
            disposition = true;
        } else if (name == "content-type") {
            part.contentType = value;
        }
    }
    return disposition;
}

} // namespace

// The lower-cased copy serves the type check alone; the boundary is read from the original because
// its case matters. MIME limits a boundary to 70 characters.
std::optional<QByteArray> multipartBoundary(const QByteArray &contentType) {
    if (!contentType.trimmed().toLower().startsWith("multipart/form-data"))
        return std::nullopt;
    const QByteArray boundary = param(contentType, "boundary");
    if (boundary.isEmpty() || boundary.size() > 70)
        return std::nullopt;
    return boundary;
}

std::optional<QList<MultipartPart>> parseMultipart(const QByteArray &body,
                                                   const QByteArray &boundary) {
    const QByteArray delimiter = "--" + boundary;
    const QByteArray separator = "\r\n" + delimiter;
    // The first delimiter may open the body without a line break before it; otherwise the text
    // ahead of it is a preamble and is skipped.
    qsizetype pos = body.startsWith(delimiter) ? 0 : body.indexOf(separator);
    if (pos < 0)
        return std::nullopt;
    pos += body.startsWith(delimiter) ? delimiter.size() : separator.size();

    QList<MultipartPart> parts;
    while (true) {
        // pos stands right after a delimiter here. "--" marks the closing one, and what follows it
        // is ignored.
        if (body.mid(pos, 2) == "--")
            return parts;
        const qsizetype lineEnd = body.indexOf("\r\n", pos);
        // Only whitespace may stand between the delimiter and its line break; other text means a
        // longer token that merely begins like the boundary.
        if (lineEnd < 0 || !body.mid(pos, lineEnd - pos).trimmed().isEmpty())
            return std::nullopt;
        const qsizetype headersStart = lineEnd + 2;
        // The search starts two bytes early, at the line break that ends the delimiter line, so an
        // empty header block is found there and refused below. With boundary "b" and a body
        // starting "--b\r\n\r\n", headersStart is 5 and headersEnd is 3.
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", headersStart - 2);
        // A part without headers has no name, which a form part must have.
        if (headersEnd < headersStart)
            return std::nullopt;
        MultipartPart part;
        if (!parseHeaders(QByteArrayView(body).sliced(headersStart, headersEnd - headersStart),
                          part))
            return std::nullopt;
        const qsizetype dataStart = headersEnd + 4;
        // The line break before a delimiter belongs to the delimiter, so it is cut from the data,
        // while line breaks within the data are kept.
        const qsizetype dataEnd = body.indexOf(separator, dataStart);
        if (dataEnd < 0)
            return std::nullopt;
        part.data = body.mid(dataStart, dataEnd - dataStart);
        parts.append(part);
        pos = dataEnd + separator.size();
    }
}

} // namespace olvista::server
