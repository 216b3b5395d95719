// The server's answers to the sign-in steps: code request, code check, added username.
#include "core/session/sign_in_answers.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const auto answer = Json::parse(data, data + size, nullptr, false);
    if (answer.is_discarded())
        return 0;
    if (const auto verification = readVerification(answer)) {
        require(answer.contains("access_token") && answer.contains("refresh_token"),
                "a verification has both tokens");
    }
    readCodeRequestAnswer(answer);
    usernameAdded(answer);
    return 0;
}
