/*
 * Proves that texts built in C++ reach the translator by installing one that wraps whatever it is
 * given in marks. Each test provokes a failure or a fallback, through hand-made errors, a scripted
 * server or a stalled port, and compares the text with the marked English. A bare text means that
 * a translation call is missing, and different words mean that the English changed. The marking
 * translator is in place just while a test function runs.
 */
#include "core/http/api_client.h"
#include "core/http/failure_text.h"
#include "core/http/http_client.h"
#include "core/http/request_error.h"
#include "core/storage/memory_store.h"
#include "core/storage/secure_store.h"
#include "core/storage/session_storage.h"
#include "features/chat/chat_controller.h"
#include "features/chats/chat_row.h"
#include "support/await.h"
#include "support/scripted_http_server.h"

#include <QTranslator>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// Marks every text it is asked for, so a text that never reached the translator shows bare.
class MarkingTranslator : public QTranslator {
public:
    // Context, disambiguation and plural count are ignored, so the result depends on the source
    // text alone: Chat becomes «Chat».
    QString translate(const char *, const char *sourceText, const char *, int) const override {
        return marked(QString::fromUtf8(sourceText));
    }
    // A translator without a loaded file reports itself as empty, so this one has to say that it
    // has texts.
    bool isEmpty() const override { return false; }

    static QString marked(const QString &text) {
        return QStringLiteral("«") + text + QStringLiteral("»");
    }
};

// Runs the request to its end and hands back the error it threw. A request that succeeds yields an
// error with an unmarked text instead, so the caller's comparison fails with a readable message.
// Other exception types pass through to the test.
RequestError failedRequest(QCoro::Task<Json> request) {
    try {
        await(std::move(request));
    } catch (const RequestError &error) {
        return error;
    }
    return RequestError{RequestErrorKind::other, QStringLiteral("no failure"), std::nullopt};
}

} // namespace

// Lets the error travel through the test data columns. The macro has to stand outside the unnamed
// namespace, at global scope.
Q_DECLARE_METATYPE(RequestError)

// The texts built in C++ that a user may read go through the translator, and the English ones
// stay as they were.
class TranslatedTextsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and each data row, and cleanup undoes it, so no row depends
    // on another's translator.
    void init() { QCoreApplication::installTranslator(&m_translator); }
    void cleanup() { QCoreApplication::removeTranslator(&m_translator); }

    void failureTexts_data() {
        QTest::addColumn<RequestError>("error");
        QTest::addColumn<QString>("english");

        using K = RequestErrorKind;
        // The message x must not turn up in the result: a 401 has a text of its own, and the 500
        // below is described by its status and body.
        QTest::newRow("refused code")
            << RequestError{K::badStatus, "x", HttpResponse{401, Json::array()}}
            << "Invalid or expired code";
        QTest::newRow("connect time-out")
            << RequestError{K::connectTimeout, "5 s", std::nullopt} << "Connection timeout (5 s)";
        QTest::newRow("bad status")
            << RequestError{K::badStatus, "x", HttpResponse{500, Json("down")}}
            << "Server responded 500: down";
        QTest::newRow("cancelled") << RequestError{K::cancelled, "gone", std::nullopt}
                                   << "DETAIL (RequestErrorKind.cancelled): gone";
    }
    void failureTexts() {
        QFETCH(RequestError, error);
        QFETCH(QString, english);
        // The marks have to enclose the finished text with its values filled in, as in «Connection
        // timeout (5 s)».
        QCOMPARE(requestFailureText(error), MarkingTranslator::marked(english));
    }

    void otherFailureTexts() {
        QCOMPARE(failureText(SecureStoreError(QStringLiteral("locked"))),
                 MarkingTranslator::marked("Secure storage error: locked"));
        QCOMPARE(failureText(std::runtime_error("odd")),
                 MarkingTranslator::marked("Unexpected error: odd"));
    }

    void requestFailures() {
        ScriptedHttpServer server;
        server.script("GET", "/chats/c1", {{.body = "not json"}});
        // The server takes this request and holds its answer back, so the client's limit has to
        // end it.
        server.script("GET", "/chats/c2", {{.hold = true}});
        SessionStorage storage(std::make_shared<MemoryStore>());
        // The first limit is for connecting and the second for the answer. The short 300 ms sits
        // on the answer here and on the connection in the stalled client below, so each message
        // can come from one limit only.
        HttpClient client(storage, server.url(), {2000ms, 300ms});
        ApiClient api(client);

        QCOMPARE(failedRequest(api.getChat("c1")).message.value_or(QString()),
                 MarkingTranslator::marked("The answer is not valid JSON"));
        QCOMPARE(failedRequest(api.getChat("c2")).message.value_or(QString()),
                 MarkingTranslator::marked("No answer within 300 ms"));
        // No answer is scripted for this id, since the text has to come from the check of the id
        // itself: two dots would change the request's path.
        QCOMPARE(failedRequest(api.getChat("..")).message.value_or(QString()),
                 MarkingTranslator::marked("Not a usable chat id"));

        StalledPort stalled;
        HttpClient stalledClient(storage, stalled.url(), {300ms, 2000ms});
        ApiClient stalledApi(stalledClient);
        QCOMPARE(failedRequest(stalledApi.getChat("c1")).message.value_or(QString()),
                 MarkingTranslator::marked("No connection within 300 ms"));
    }

    void conversationTexts() {
        // An object without any fields forces the fallback title.
        QCOMPARE(chatRowFrom(Json::object()).title, MarkingTranslator::marked("Chat"));

        ScriptedHttpServer server;
        server.script("GET", "/chats/c1/messages", {{.status = 500, .body = "{}"}});
        server.script("POST", "/chats/c1/messages", {{.status = 500, .body = "{}"}});
        SessionStorage storage(std::make_shared<MemoryStore>());
        HttpClient client(storage, server.url(), {2000ms, 2000ms});
        ApiClient api(client);
        ChatController controller(api, QStringLiteral("c1"), storage);
        // The controller begins to load when it is created, so the test waits for that first load
        // to fail before reading the error.
        QTRY_VERIFY(!controller.state().initialLoading);
        QCOMPARE(controller.state().error.value_or(QString()),
                 MarkingTranslator::marked("Could not load messages"));
        // The refused message is reported in the result of the send. The bodies of both 500
        // answers are empty objects, so the texts are the controller's own.
        QCOMPARE(await(controller.send(QStringLiteral("hello"))).failure,
                 MarkingTranslator::marked("Message not sent"));
    }

private:
    MarkingTranslator m_translator;
};

QTEST_MAIN(TranslatedTextsTest)
#include "test_translated_texts.moc"
