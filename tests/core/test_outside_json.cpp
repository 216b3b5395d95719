#include "core/http/failure_text.h"
#include "core/http/request_error.h"
#include "core/ws_event.h"

#include <QTest>

namespace {

// Arrays nested `depth` levels.
QByteArray nestedArrays(int depth) {
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

// A live frame whose own object and payload count toward `depth`.
QString frameNested(int depth) {
    const int inner = depth - 2;
    const QByteArray payload =
        QByteArray("{\"a\":").repeated(inner) + "{}" + QByteArray(inner, '}');
    return QString::fromUtf8("{\"type\":\"t\",\"payload\":" + payload + '}');
}

} // namespace

// Server bodies and live frames nested deeper than any real answer are refused as not JSON
// instead of exhausting the stack in the readers that copy them or turn them into text.
class TestOutsideJson : public QObject {
    Q_OBJECT

private slots:
    void nesting_data() {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("shallow") << 3 << true;
        QTest::newRow("at the limit") << maxJsonNesting << true;
        QTest::newRow("one level too deep") << maxJsonNesting + 1 << false;
        QTest::newRow("deep enough to exhaust the stack") << 300'000 << false;
    }

    void nesting() {
        QFETCH(int, depth);
        QFETCH(bool, accepted);

        const auto body = nestedArrays(depth);
        const auto decoded = decodeBody(body);
        QCOMPARE(decoded.has_value(), accepted);
        // A refusal whose body is not JSON reads as its raw text.
        const RequestError refusal{RequestErrorKind::badStatus, std::nullopt,
                                   HttpResponse{500, decoded.value_or(Json(body.toStdString()))}};
        QVERIFY(requestFailureText(refusal).startsWith(QLatin1String("Server responded 500: [")));

        const auto event = decodeWsEvent(frameNested(depth));
        QCOMPARE(event.has_value(), accepted);
        if (event)
            QCOMPARE(event->type, QStringLiteral("t"));
    }
};

QTEST_GUILESS_MAIN(TestOutsideJson)
#include "test_outside_json.moc"
