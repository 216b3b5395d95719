// An upload to the reference server: the first line is the Content-Type header, the rest the
// body.
#include "fuzz_input.h"
#include "multipart.h"

using namespace olvista::server;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const auto input = bytesOf(data, size);
    const auto lineEnd = input.indexOf('\n');
    const auto contentType = lineEnd < 0 ? input : input.left(lineEnd);
    const auto body = lineEnd < 0 ? QByteArray() : input.mid(lineEnd + 1);
    const auto boundary = multipartBoundary(contentType);
    if (!boundary)
        return 0;
    require(!boundary->isEmpty() && boundary->size() <= 70, "a boundary has 1 to 70 bytes");
    if (const auto parts = parseMultipart(body, *boundary)) {
        for (const auto &part : *parts)
            require(part.data.size() <= body.size(), "a part lies inside the body");
    }
    return 0;
}
