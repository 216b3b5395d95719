/*
 * Checks how a multipart content type yields its boundary and how a body is split into parts. Both
 * tests are driven by tables in which an empty expected value stands for a refusal. Parsed parts
 * are flattened into one string each, so that a whole result compares in a single step.
 */
#include "multipart.h"

#include <QTest>

using namespace olvista::server;

class TstMultipart : public QObject {
    Q_OBJECT

private slots:
    void boundary_data();
    void boundary();
    void parts_data();
    void parts();
};

void TstMultipart::boundary_data() {
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("expected"); // empty: refused
    QTest::newRow("plain") << QByteArray("multipart/form-data; boundary=abc") << QByteArray("abc");
    QTest::newRow("quoted, other case")
        << QByteArray("Multipart/Form-Data; charset=utf-8; BOUNDARY=\"a;b c\"")
        << QByteArray("a;b c");
    QTest::newRow("no boundary") << QByteArray("multipart/form-data") << QByteArray();
    QTest::newRow("other type") << QByteArray("multipart/mixed; boundary=abc") << QByteArray();
    // The 71 characters are one more than the 70 the multipart standard allows for a boundary.
    QTest::newRow("boundary too long")
        << QByteArray("multipart/form-data; boundary=") + QByteArray(71, 'x') << QByteArray();
}

void TstMultipart::boundary() {
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, expected);
    // A missing result becomes an empty array here, which is how it matches the refused rows.
    QCOMPARE(multipartBoundary(contentType).value_or(QByteArray()), expected);
}

void TstMultipart::parts_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArrayList>("summary"); // name|filename|type|data per part; empty: refused
    // Data may hold NUL bytes and lines that merely start like a delimiter.
    const QByteArray binary = QByteArray(1, '\0') + "\r\n--\x01";
    // The semicolon inside the quoted file name must not end the parameter, and the data holds a
    // line starting with two dashes that is not followed by the boundary.
    QTest::newRow("one file part")
        << "--b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a;1.m4a\"\r\n"
           "Content-Type: audio/mp4\r\n\r\n" +
               binary + "\r\n--b--\r\n"
        << QByteArrayList{"file|a;1.m4a|audio/mp4|" + binary};
    // This covers a lower-case header name, an unquoted name, a part with empty data and a closing
    // delimiter without a final line break.
    QTest::newRow("preamble and two parts")
        << QByteArray("ignored\r\n--b\r\ncontent-disposition: form-data; name=a\r\n\r\n1\r\n"
                      "--b\r\nContent-Disposition: form-data; name=\"file\"\r\n\r\n\r\n--b--")
        << QByteArrayList{"a|||1", "file|||"};
    QTest::newRow("no closing delimiter")
        << QByteArray("--b\r\nContent-Disposition: form-data; name=\"file\"\r\n\r\nabc")
        << QByteArrayList{};
    QTest::newRow("part without headers")
        << QByteArray("--b\r\n\r\nabc\r\n--b--") << QByteArrayList{};
    QTest::newRow("not form data")
        << QByteArray("--b\r\nContent-Disposition: attachment; name=\"file\"\r\n\r\nx\r\n--b--")
        << QByteArrayList{};
    QTest::newRow("no delimiter at all") << QByteArray("just bytes") << QByteArrayList{};
}

void TstMultipart::parts() {
    QFETCH(QByteArray, body);
    QFETCH(QByteArrayList, summary);
    const std::optional<QList<MultipartPart>> parts = parseMultipart(body, "b");
    // An empty summary demands that parsing fails; a successful parse into zero parts would not
    // pass.
    QCOMPARE(parts.has_value(), !summary.isEmpty());
    QByteArrayList actual;
    for (const MultipartPart &part : parts.value_or(QList<MultipartPart>{}))
        actual.append(part.name + '|' + part.fileName + '|' + part.contentType + '|' + part.data);
    QCOMPARE(actual, summary);
}

QTEST_GUILESS_MAIN(TstMultipart)
#include "tst_multipart.moc"
