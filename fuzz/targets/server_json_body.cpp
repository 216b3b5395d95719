// A request body to the reference server, read as its routes read it.
#include "api_error.h"
#include "fuzz_input.h"
#include "json_util.h"

using namespace olvista::server;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    try {
        const Json body = parseObjectBody(bytesOf(data, size));
        require(body.is_object(), "a body that is read is an object");
        optionalString(body, "type");
        optionalBool(body, "is_typing");
        requireString(body, "email");
        requireString(body, "content");
    } catch (const ApiError &error) {
        require(error.status() == 400, "a body is refused with 400");
    }
    return 0;
}
