// A message as the server sends it in a list, a send answer or a live event.
#include "features/chat/chat_message.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const auto object = Json::parse(data, data + size, nullptr, false);
    if (object.is_discarded())
        return 0;
    try {
        const auto message = ChatMessage::fromJson(object);
        message.createdAt.toDateTime();
        message.createdAt.utcMillisText();
        if (message.editedAt)
            message.editedAt->toDateTime();
    } catch (const Json::exception &) {
        // A malformed message is refused; that is the expected way out.
    }
    return 0;
}
