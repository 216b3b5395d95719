// A date-time text from the server.
#include "features/chat/instant.h"

#include "fuzz_input.h"

// Invalid UTF-8 becomes replacement characters before parsing, and only texts that parse reach the
// two conversions.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const auto instant = Instant::parse(QString::fromUtf8(bytesOf(data, size)));
    if (instant) {
        instant->toDateTime();
        instant->utcMillisText();
    }
    return 0;
}
