/*
 * Exercises FakePlatformServer, a local HTTP server, by sending real requests through
 * QNetworkAccessManager, and in one test through a raw QTcpSocket. Each test checks both what the
 * client received and what the server recorded. init starts a fresh server and access manager
 * before every test and cleanup drops them, so routes and recorded requests never carry over
 * between tests. Every request goes through finish, which runs the event loop until the reply ends
 * and copies its status, error, body, lower-cased headers and elapsed time into a Result. Tests
 * add their own routes and then compare against requests(), requestsTo() and requestCount().
 */
#include "fakeplatformserver.h"
#include "waits.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A sequential device whose size is unknown, so the upload goes out with chunked encoding.
class SequentialSource : public QIODevice
{
public:
    // Opens itself read-only at once, so the access manager can read from it without opening it.
    explicit SequentialSource(QByteArray data)
        : m_data(std::move(data))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    // Counts the unread tail of m_data plus anything already moved into QIODevice's own buffer, so
    // a caller never sees zero while buffered bytes remain.
    qint64 bytesAvailable() const override { return m_data.size() - m_pos + QIODevice::bytesAvailable(); }
    // Ends only when m_data is used up and the QIODevice buffer is empty as well.
    bool atEnd() const override { return m_pos >= m_data.size() && QIODevice::bytesAvailable() == 0; }

protected:
    // With 1000 bytes and max 4096, successive reads return 700, then 300, then -1.
    qint64 readData(char *out, qint64 max) override
    {
        // Hand out at most 700 bytes a read, so the body is sent in several chunks.
        const qint64 n = qMin<qint64>(qMin<qint64>(max, 700), m_data.size() - m_pos);
        // Returns -1 (end of data) once m_pos has reached the size, and 0 when max was 0 while
        // data remains.
        if (n <= 0)
            return m_pos >= m_data.size() ? -1 : 0;
        memcpy(out, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    // The device is read-only, so writes are refused.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    // Offset of the next byte to hand out; it only grows.
    qint64 m_pos = 0;
};

// What finish copies out of a reply before it deletes that reply.
struct Result
{
    // It is 0 when the reply finished without an HTTP status, as a timed-out request does.
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    // Keys are lower-cased, so tests look headers up as "content-type" whatever case the server
    // used.
    QMap<QByteArray, QByteArray> headers;
    // Measured from the call to finish. For a reply that had already finished, it is close to
    // zero.
    qint64 elapsedMs = 0;
};

// Takes ownership of the reply. It waits up to kComesWithinMs through QSignalSpy::wait, which runs
// the event loop, so the server on this same thread gets to answer.
Result finish(QNetworkReply *reply)
{
    // Deletes the reply on return, after its body and headers have been read.
    std::unique_ptr<QNetworkReply> guard(reply);
    QElapsedTimer timer;
    timer.start();
    if (!reply->isFinished()) {
        QSignalSpy spy(reply, &QNetworkReply::finished);
        // The result of the wait is not checked: a reply that times out shows up as status -1.
        spy.wait(kComesWithinMs);
    }
    Result r;
    r.elapsedMs = timer.elapsed();
    // No HTTP status is -1: a reply that never finished fails every check of its status.
    r.status = reply->isFinished() ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : -1;
    r.error = reply->error();
    r.body = reply->readAll();
    // A header name that appears twice keeps only its last value, because QMap::insert replaces.
    for (const auto &pair : reply->rawHeaderPairs())
        r.headers.insert(pair.first.toLower(), pair.second);
    return r;
}

// Byte i is i*7 mod 256; for example, byte 37 is 259 mod 256 = 3. Because 7 is odd, any 256 bytes
// in a row are all different, so a range that is off by fewer than 256 bytes compares unequal.
QByteArray sampleData(int size)
{
    QByteArray data;
    data.reserve(size);
    for (int i = 0; i < size; ++i)
        data.append(char(i * 7 % 256));
    return data;
}

} // namespace

class TestFakePlatformServer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void jsonRouteAndNotFound();
    void routeOrder();
    void fixtureRoute();
    void recordsRequests();
    void byteRanges_data();
    void byteRanges();
    void fileRangesStreamFromDisk();
    void sequentialUpload();
    void chunkedRequestBody();
    void multipartUpload();
    void delayedReply();
    void stalledReplyTimesOut();
    void cutShortReply();

private:
    // Joins baseUrl and the argument as plain strings, so pathAndQuery must start with a slash.
    QUrl url(const QString &pathAndQuery) const { return QUrl(m_server->baseUrl() + pathAndQuery); }

    std::unique_ptr<FakePlatformServer> m_server;
    std::unique_ptr<QNetworkAccessManager> m_nam;
};

void TestFakePlatformServer::init()
{
    m_server.reset(new FakePlatformServer);
    QVERIFY(m_server->start());
    QVERIFY(m_server->port() != 0);
    QVERIFY(m_server->baseUrl().startsWith(QLatin1String("http://127.0.0.1:")));
    m_nam.reset(new QNetworkAccessManager);
}

void TestFakePlatformServer::cleanup()
{
    // Drops the manager before the server, so its connections are closed while the server object
    // still exists.
    m_nam.reset();
    m_server.reset();
}

// A route matches on method and path together. A POST to a GET-only path gets 404, the same as a
// path with no route.
void TestFakePlatformServer::jsonRouteAndNotFound()
{
    m_server->routeJson("GET", QStringLiteral("/api/survivalNotice"), R"({"code":0,"msg":"好"})");
    // Created before any request is sent, so it sees all three.
    QSignalSpy received(m_server.get(), &FakePlatformServer::requestReceived);

    Result ok = finish(m_nam->get(QNetworkRequest(url(QStringLiteral("/api/survivalNotice")))));
    QCOMPARE(ok.status, 200);
    QCOMPARE(ok.error, QNetworkReply::NoError);
    QCOMPARE(QJsonDocument::fromJson(ok.body).object().value("msg").toString(), QStringLiteral("好"));
    // JSON routes send a content type that includes the charset.
    QCOMPARE(ok.headers.value("content-type"), QByteArray("application/json;charset=UTF-8"));

    Result wrongMethod = finish(m_nam->post(QNetworkRequest(url(QStringLiteral("/api/survivalNotice"))), "{}"));
    QCOMPARE(wrongMethod.status, 404);
    Result missing = finish(m_nam->get(QNetworkRequest(url(QStringLiteral("/api/nothing")))));
    QCOMPARE(missing.status, 404);
    QCOMPARE(missing.error, QNetworkReply::ContentNotFoundError);

    // Unrouted requests are recorded too.
    QCOMPARE(m_server->requestCount(), 3);
    QCOMPARE(received.count(), 3);
    QCOMPARE(received.at(2).at(0).toString(), QStringLiteral("/api/nothing"));
    // Counts both the GET and the POST, because a recorded request is kept whatever its method.
    QCOMPARE(m_server->requestsTo(QStringLiteral("/api/survivalNotice")).size(), 2);
    m_server->clearRequests();
    QCOMPARE(m_server->requestCount(), 0);
}

void TestFakePlatformServer::routeOrder()
{
    m_server->routeJson("*", QStringLiteral("/svc/*"), "prefix");
    m_server->routeJson("GET", QStringLiteral("/svc/exact"), "exact");
    QCOMPARE(finish(m_nam->get(QNetworkRequest(url(QStringLiteral("/svc/exact"))))).body, QByteArray("exact"));
    QCOMPARE(finish(m_nam->post(QNetworkRequest(url(QStringLiteral("/svc/exact"))), "")).body, QByteArray("prefix"));
    QCOMPARE(finish(m_nam->get(QNetworkRequest(url(QStringLiteral("/svc/a/b"))))).body, QByteArray("prefix"));
    // A later route overrides an earlier one.
    m_server->routeJson("GET", QStringLiteral("/svc/exact"), "override", 201);
    const Result r = finish(m_nam->get(QNetworkRequest(url(QStringLiteral("/svc/exact")))));
    QCOMPARE(r.status, 201);
    QCOMPARE(r.body, QByteArray("override"));
    // With every route removed, the same GET now gets 404.
    m_server->clearRoutes();
    QCOMPARE(finish(m_nam->get(QNetworkRequest(url(QStringLiteral("/svc/exact"))))).status, 404);
}

// routeFixture serves the file's bytes. A fixture file that is missing answers 500, not 404, which
// keeps it apart from a path with no route.
void TestFakePlatformServer::fixtureRoute()
{
    QTemporaryDir dir;
    const QString fixture = dir.filePath(QStringLiteral("reply.json"));
    QFile file(fixture);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"data":[1,2,3]})");
    file.close();
    m_server->routeFixture("GET", QStringLiteral("/fixture"), fixture);
    m_server->routeFixture("GET", QStringLiteral("/missing"), dir.filePath(QStringLiteral("none.json")));

    QCOMPARE(finish(m_nam->get(QNetworkRequest(url(QStringLiteral("/fixture"))))).body, QByteArray(R"({"data":[1,2,3]})"));
    QCOMPARE(finish(m_nam->get(QNetworkRequest(url(QStringLiteral("/missing"))))).status, 500);
}

void TestFakePlatformServer::recordsRequests()
{
    // A handler route receives each recorded Request, and any headers its Reply sets reach the
    // client.
    m_server->route("*", QStringLiteral("/api/*"), [](const FakePlatformServer::Request &) {
        FakePlatformServer::Reply reply;
        reply.body = "{}";
        reply.headers.insert("X-Extra", "yes");
        return reply;
    });

    // The path and query are percent-encoded. The recorded path is decoded, rawTarget keeps the
    // bytes exactly as sent, and query values are decoded on demand.
    QNetworkRequest request(url(QStringLiteral("/api/%E8%B5%84%E6%BA%90/list?page=2&name=%E4%B8%AD%E6%96%87&empty=")));
    request.setRawHeader("ZEBINGORE", "ZEB");
    request.setRawHeader("SOURCE", "Launcher");
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json; charset=utf-8");
    const QByteArray body = QJsonDocument(QJsonObject{{"name", QStringLiteral("素材")}}).toJson();
    const Result put = finish(m_nam->put(request, body));
    QCOMPARE(put.status, 200);
    QCOMPARE(put.headers.value("x-extra"), QByteArray("yes"));

    QCOMPARE(finish(m_nam->deleteResource(QNetworkRequest(url(QStringLiteral("/api/item/7"))))).status, 200);

    const QList<FakePlatformServer::Request> requests = m_server->requests();
    QCOMPARE(requests.size(), 2);
    const FakePlatformServer::Request &first = requests.at(0);
    QCOMPARE(first.method, QByteArray("PUT"));
    QCOMPARE(first.path, QStringLiteral("/api/资源/list"));
    QCOMPARE(first.rawTarget, QByteArray("/api/%E8%B5%84%E6%BA%90/list?page=2&name=%E4%B8%AD%E6%96%87&empty="));
    QCOMPARE(first.query.queryItemValue(QStringLiteral("page")), QStringLiteral("2"));
    QCOMPARE(first.query.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded), QStringLiteral("中文"));
    QVERIFY(first.query.hasQueryItem(QStringLiteral("empty")));
    // Header lookup ignores case: "source" finds the SOURCE header that was sent.
    QCOMPARE(first.header("ZEBINGORE"), QByteArray("ZEB"));
    QCOMPARE(first.header("source"), QByteArray("Launcher"));
    QCOMPARE(first.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
    // Content-Length was added by the access manager and must equal the size of the body.
    QCOMPARE(first.header("content-length"), QByteArray::number(body.size()));
    QCOMPARE(first.body, body);
    QCOMPARE(requests.at(1).method, QByteArray("DELETE"));
    QCOMPARE(requests.at(1).path, QStringLiteral("/api/item/7"));
    // A DELETE sent without a body is recorded with an empty body.
    QVERIFY(requests.at(1).body.isEmpty());
}

// Each row gives the Range header (empty means none was sent), the expected status and
// Content-Range, and the slice of the 1000-byte sample expected as the body. "bytes=-5" means the
// last 5 bytes, 995-999. "bytes=995-5000" is clamped to 999. In 416 rows, first and length are
// unused.
void TestFakePlatformServer::byteRanges_data()
{
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentRange");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("length");

    QTest::newRow("whole file") << QByteArray() << 200 << QByteArray() << 0 << 1000;
    QTest::newRow("first bytes") << QByteArray("bytes=0-99") << 206 << QByteArray("bytes 0-99/1000") << 0 << 100;
    QTest::newRow("middle") << QByteArray("bytes=10-19") << 206 << QByteArray("bytes 10-19/1000") << 10 << 10;
    QTest::newRow("open end") << QByteArray("bytes=990-") << 206 << QByteArray("bytes 990-999/1000") << 990 << 10;
    QTest::newRow("end past the size") << QByteArray("bytes=995-5000") << 206 << QByteArray("bytes 995-999/1000") << 995
                                       << 5;
    QTest::newRow("suffix") << QByteArray("bytes=-5") << 206 << QByteArray("bytes 995-999/1000") << 995 << 5;
    QTest::newRow("last byte") << QByteArray("bytes=999-999") << 206 << QByteArray("bytes 999-999/1000") << 999 << 1;
    // 1000 cannot be satisfied because the last valid index is 999.
    QTest::newRow("start at the size") << QByteArray("bytes=1000-") << 416 << QByteArray("bytes */1000") << 0 << 0;
    QTest::newRow("reversed") << QByteArray("bytes=20-10") << 416 << QByteArray("bytes */1000") << 0 << 0;
    QTest::newRow("garbage") << QByteArray("lines=1-2") << 416 << QByteArray("bytes */1000") << 0 << 0;
}

// The same ranges are served from memory through routeFile and from disk through fileRangeReply,
// and both must give the same answers.
void TestFakePlatformServer::byteRanges()
{
    QFETCH(QByteArray, range);
    QFETCH(int, status);
    QFETCH(QByteArray, contentRange);
    QFETCH(int, first);
    QFETCH(int, length);

    // The same answers from memory and from a file on disk.
    const QByteArray data = sampleData(1000);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("clip.mxf")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(data) == data.size());
    file.close();
    m_server->routeFile(QStringLiteral("/files/clip.mxf"), data);
    // fileRangeReply reads the requested range from the file on each request.
    m_server->route("GET", QStringLiteral("/disk/clip.mxf"), [&file](const FakePlatformServer::Request &r) {
        return FakePlatformServer::fileRangeReply(file.fileName(), r);
    });
    for (const char *path : {"/files/clip.mxf", "/disk/clip.mxf"}) {
        QNetworkRequest request(url(QString::fromLatin1(path)));
        if (!range.isEmpty())
            request.setRawHeader("Range", range);
        const Result r = finish(m_nam->get(request));

        QCOMPARE(r.status, status);
        QCOMPARE(r.headers.value("content-range"), contentRange);
        // Accept-Ranges: bytes is expected on every answer, including 416.
        QCOMPARE(r.headers.value("accept-ranges"), QByteArray("bytes"));
        if (status != 416)
            QCOMPARE(r.body, data.mid(first, length));
        else
            QVERIFY(r.body.isEmpty());
        // The recorded Range header must match what was sent, and is empty when none was sent.
        QCOMPARE(m_server->requests().last().header("range"), range);
    }
}

// A file larger than what the server queues at once goes out whole, and the connection then
// serves the next request; a missing file is a 404.
void TestFakePlatformServer::fileRangesStreamFromDisk()
{
    // 9 MiB plus 17 bytes: larger than the server queues at once, and the extra 17 bytes leave a
    // partial block at the end.
    const QByteArray data = sampleData(9 * 1024 * 1024 + 17);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("big.bin")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(data) == data.size());
    file.close();
    // The last path segment names a file in dir. A file that does not exist gets 404 from
    // fileRangeReply.
    m_server->route("GET", QStringLiteral("/disk/*"), [&dir](const FakePlatformServer::Request &r) {
        return FakePlatformServer::fileRangeReply(dir.filePath(r.path.section(QLatin1Char('/'), -1)), r);
    });
    QNetworkRequest whole(url(QStringLiteral("/disk/big.bin")));
    QNetworkRequest tail(whole);
    tail.setRawHeader("Range", "bytes=5000000-");
    // Both requests are started before either is awaited. finish(first) runs the event loop, which
    // also lets the second one proceed.
    QNetworkReply *first = m_nam->get(whole);
    QNetworkReply *second = m_nam->get(tail);
    const Result a = finish(first);
    const Result b = finish(second);
    QCOMPARE(a.status, 200);
    QVERIFY(a.body == data);
    QCOMPARE(b.status, 206);
    // From byte 5000000 to the end is 9437201 - 5000000 = 4437201 bytes.
    QVERIFY(b.body == data.mid(5000000));
    QCOMPARE(finish(m_nam->get(QNetworkRequest(url(QStringLiteral("/disk/none.bin"))))).status, 404);

    // Paced: 4 MiB at 16 MiB a second go in 1 MiB blocks, the last three a sixteenth of a
    // second after the one before.
    m_server->setFileRate(16 * 1024 * 1024);
    // 0-4194303 is exactly 4 MiB, 4194304 bytes.
    QNetworkRequest paced(whole);
    paced.setRawHeader("Range", "bytes=0-4194303");
    const Result c = finish(m_nam->get(paced));
    QCOMPARE(c.status, 206);
    QVERIFY(c.body == data.left(4194304));
    // Three gaps of 1/16 s add up to 187.5 ms. 180 leaves room for coarse timers.
    QVERIFY2(c.elapsedMs >= 180, qPrintable(QString::number(c.elapsedMs)));
}

void TestFakePlatformServer::sequentialUpload()
{
    // Qt 5 buffers a sequential body of unknown size and then sends it with a length.
    m_server->routeJson("POST", QStringLiteral("/upload/chunk"), "{}");
    // A 7-byte "\r\n0\r\n\r\n", which looks like the end of a chunked body, sits in the middle of
    // 200307 bytes. A server that stopped there would record too few bytes.
    const QByteArray data = sampleData(200000) + "\r\n0\r\n\r\n" + sampleData(300);
    // Lives on the stack until finish returns, because post reads from it while the request is
    // sent.
    SequentialSource source(data);
    QNetworkRequest request(url(QStringLiteral("/upload/chunk")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
    const Result r = finish(m_nam->post(request, &source));
    QCOMPARE(r.status, 200);

    const FakePlatformServer::Request recorded = m_server->requests().last();
    // The sizes are compared first, so a short body fails as a length mismatch rather than a long
    // byte dump.
    QCOMPARE(recorded.body.size(), data.size());
    QCOMPARE(recorded.body, data);
}

// The request is written by hand on a socket, so the server gets exactly this chunked framing,
// which the access manager would not produce.
void TestFakePlatformServer::chunkedRequestBody()
{
    m_server->routeJson("POST", QStringLiteral("/upload/chunk"), "posted");
    m_server->routeJson("GET", QStringLiteral("/after"), "after");

    // A chunked body with a chunk extension and a trailer field, then a second request on the
    // same connection, sent in small parts.
    const QByteArray raw = "POST /upload/chunk?part=1 HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                           "5\r\nhello\r\n"
                           "A;name=value\r\n0123456789\r\n"
                           "3\r\n\r\n0\r\n"
                           "0\r\nX-Checksum: abc\r\n\r\n"
                           "GET /after HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    // Sent in 7-byte pieces, with events processed after each one, so request lines, chunk sizes
    // and chunk data arrive split across several reads.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_server->port());
    QVERIFY(socket.waitForConnected(kComesWithinMs));
    for (int i = 0; i < raw.size(); i += 7) {
        socket.write(raw.mid(i, 7));
        QVERIFY(socket.waitForBytesWritten(kComesWithinMs));
        QCoreApplication::processEvents();
    }
    // The server runs on this thread: wait in the event loop, not in a blocking call.
    QByteArray response;
    // Connected only after all writes. Bytes that arrived earlier stay buffered in the socket, and
    // the readAll after the disconnect collects them.
    connect(&socket, &QIODevice::readyRead, this, [&] { response += socket.readAll(); });
    QSignalSpy closed(&socket, &QAbstractSocket::disconnected);
    // The server closes the connection after answering the second request, which asked for
    // Connection: close.
    QVERIFY(closed.wait(kComesWithinMs));
    response += socket.readAll();

    // Two answers on one connection prove that the chunked body was consumed exactly.
    QCOMPARE(response.count("HTTP/1.1 200 OK"), 2);
    QVERIFY(response.contains("\r\n\r\nposted"));
    QVERIFY(response.endsWith("\r\n\r\nafter"));
    const QList<FakePlatformServer::Request> requests = m_server->requests();
    QCOMPARE(requests.size(), 2);
    // The chunks are 5 bytes "hello", A hex = 10 bytes "0123456789" (its ";name=value" extension
    // is dropped), and 3 bytes "\r\n0", which gives 18 bytes. The trailer stays out of the body.
    QCOMPARE(requests.at(0).body, QByteArray("hello0123456789\r\n0"));
    QCOMPARE(requests.at(0).query.queryItemValue(QStringLiteral("part")), QStringLiteral("1"));
    QCOMPARE(requests.at(1).path, QStringLiteral("/after"));
}

// multipartParts splits the recorded body at the boundary named in its content type, and takes
// each part's name and filename from its Content-Disposition.
void TestFakePlatformServer::multipartUpload()
{
    m_server->routeJson("POST", QStringLiteral("/upload"), "{}");
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);

    QHttpPart field;
    field.setHeader(QNetworkRequest::ContentDispositionHeader, QVariant("form-data; name=\"taskId\""));
    field.setBody("task-1");
    multi->append(field);

    // Binary data that contains line ends and dashes, and "filename" before "name".
    const QByteArray bytes = sampleData(3000) + "\r\n--\r\n" + sampleData(10);
    QHttpPart file;
    file.setHeader(QNetworkRequest::ContentTypeHeader, QVariant("application/octet-stream"));
    file.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QVariant("form-data; filename=\"clip 1.mxf\"; name=\"file\""));
    file.setBody(bytes);
    multi->append(file);

    // A part with no body must parse as empty data.
    QHttpPart empty;
    empty.setHeader(QNetworkRequest::ContentDispositionHeader, QVariant("form-data; name=\"chunkIndex\""));
    multi->append(empty);

    QNetworkReply *reply = m_nam->post(QNetworkRequest(url(QStringLiteral("/upload"))), multi);
    // Parented to the reply, so it is freed when finish deletes the reply.
    multi->setParent(reply);
    QCOMPARE(finish(reply).status, 200);

    const FakePlatformServer::Request recorded = m_server->requests().last();
    QVERIFY(recorded.header("content-type").startsWith("multipart/form-data; boundary="));
    const QList<FakePlatformServer::Part> parts = FakePlatformServer::multipartParts(recorded);
    QCOMPARE(parts.size(), 3);
    QCOMPARE(parts.at(0).name(), QByteArray("taskId"));
    QVERIFY(parts.at(0).fileName().isEmpty());
    QCOMPARE(parts.at(0).data, QByteArray("task-1"));
    QCOMPARE(parts.at(1).name(), QByteArray("file"));
    QCOMPARE(parts.at(1).fileName(), QByteArray("clip 1.mxf"));
    QCOMPARE(parts.at(1).headers.value("content-type"), QByteArray("application/octet-stream"));
    QCOMPARE(parts.at(1).data, bytes);
    QCOMPARE(parts.at(2).name(), QByteArray("chunkIndex"));
    QVERIFY(parts.at(2).data.isEmpty());

    // Not multipart: no parts.
    FakePlatformServer::Request plain;
    plain.headers.insert("content-type", "application/json");
    plain.body = "{}";
    QVERIFY(FakePlatformServer::multipartParts(plain).isEmpty());
}

// delayMs holds the answer for 400 ms. The 350 ms threshold leaves 50 ms of slack.
void TestFakePlatformServer::delayedReply()
{
    FakePlatformServer::Reply slow;
    slow.body = "slow";
    slow.delayMs = 400;
    m_server->routeReply("GET", QStringLiteral("/slow"), slow);
    m_server->routeJson("GET", QStringLiteral("/fast"), "fast");

    const Result r = finish(m_nam->get(QNetworkRequest(url(QStringLiteral("/slow")))));
    QCOMPARE(r.body, QByteArray("slow"));
    QVERIFY2(r.elapsedMs >= 350, qPrintable(QString::number(r.elapsedMs)));
    // The connection is still usable afterwards.
    QCOMPARE(finish(m_nam->get(QNetworkRequest(url(QStringLiteral("/fast"))))).body, QByteArray("fast"));
}

// A stalled route never answers, so the client's 500 ms transfer timeout ends the request. It
// finishes with an error and no HTTP status, so status reads 0. The window from 450 to 10000 ms
// shows that the timeout, and not finish's own wait, ended it.
void TestFakePlatformServer::stalledReplyTimesOut()
{
    FakePlatformServer::Reply stall;
    stall.stall = true;
    m_server->routeReply("GET", QStringLiteral("/stall"), stall);
    m_server->routeJson("GET", QStringLiteral("/after"), "after");

    QNetworkRequest request(url(QStringLiteral("/stall")));
    request.setTransferTimeout(500);
    const Result r = finish(m_nam->get(request));
    QVERIFY(r.error != QNetworkReply::NoError);
    QCOMPARE(r.status, 0);
    QVERIFY2(r.elapsedMs >= 450 && r.elapsedMs < 10000, qPrintable(QString::number(r.elapsedMs)));
    // The stalled request is still recorded exactly once.
    QCOMPARE(m_server->requestsTo(QStringLiteral("/stall")).size(), 1);

    // The server keeps serving new requests after dropping the stalled one.
    QCOMPARE(finish(m_nam->get(QNetworkRequest(url(QStringLiteral("/after"))))).body, QByteArray("after"));
}

// cutAfter sends at most the first 100 body bytes and then breaks the connection.
void TestFakePlatformServer::cutShortReply()
{
    FakePlatformServer::Reply cut;
    cut.body = sampleData(1000);
    cut.cutAfter = 100;
    m_server->routeReply("GET", QStringLiteral("/cut"), cut);
    m_server->routeJson("GET", QStringLiteral("/after"), "after");

    QNetworkReply *reply = m_nam->get(QNetworkRequest(url(QStringLiteral("/cut"))));
    QByteArray received;
    // Bytes read here leave the reply, so r.body holds only what came after the last readyRead.
    // The two are joined below.
    connect(reply, &QIODevice::readyRead, this, [&] { received += reply->readAll(); });
    const Result r = finish(reply);
    received += r.body;
    QVERIFY(r.error != QNetworkReply::NoError);
    QVERIFY(received.size() <= 100);
    // Whatever arrived must be an exact prefix of the body, not just any 100 bytes.
    QVERIFY(cut.body.startsWith(received));

    QCOMPARE(finish(m_nam->get(QNetworkRequest(url(QStringLiteral("/after"))))).body, QByteArray("after"));
}

QTEST_GUILESS_MAIN(TestFakePlatformServer)
#include "tst_fakeplatformserver.moc"
