// A refused request's body, decoded as the HTTP client does and turned into the text a view
// shows ("Server responded ...", or the server's own "message").
#include "core/http/failure_text.h"

#include "core/http/request_error.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const auto bytes = bytesOf(data, size);
    const auto body = decodeBody(bytes).value_or(Json(QString::fromUtf8(bytes).toStdString()));
    for (const int status : {400, 401, 500}) {
        const RequestError error{RequestErrorKind::badStatus, QStringLiteral("refused"),
                                 HttpResponse{status, body}};
        require(!requestFailureText(error).isEmpty(), "a refusal has a text");
    }
    return 0;
}
