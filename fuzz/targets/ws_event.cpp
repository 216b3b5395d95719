// A text frame of the live connection.
#include "core/ws_event.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const auto event = decodeWsEvent(QString::fromUtf8(bytesOf(data, size)));
    if (event)
        require(event->payload.is_object(), "an event's payload is an object");
    return 0;
}
