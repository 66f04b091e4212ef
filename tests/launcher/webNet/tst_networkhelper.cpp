/*
 * Tests NetworkHelper's request functions against the fake platform server. Each request is sent
 * with recordCompletion as its callback, which appends one Completion to a global list. A case can
 * then check how many callbacks ran and with what status, body, context and owner. init clears
 * that list and the server's routes and requests, and resets the global source and
 * zebIgnoreHeader, before each case. markerCompleted is the shared way to prove that no late
 * second callback follows a time-out or a dropped reply.
 */
#include "fakeplatformserver.h"
#include "global.h"
#include "logcapture.h"
#include "networkhelper.h"
#include "waits.h"

#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <algorithm>

namespace {

// One callback invocation as recordCompletion saw it. body stays empty and httpStatus stays 0 when
// the callback got no reply.
struct Completion
{
    HttpAction action;
    int status;
    bool hasReply;
    QByteArray body;
    int httpStatus;
    void *context;
    void *owner;
};

// Global because the callback is a plain function pointer with no object to write into.
QList<Completion> g_completions;

// The reply is read inside the callback, since the test keeps no pointer to it. readAll drains the
// reply, so its body is taken only here.
void recordCompletion(HttpAction action, int status, QNetworkReply *reply, void *context, void *owner)
{
    Completion c{action, status, reply != nullptr, {}, 0, context, owner};
    if (reply) {
        c.body = reply->readAll();
        c.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }
    g_completions.append(c);
}

} // namespace

class TestNetworkHelper : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void headers_data();
    void headers();
    void urlIsParsedTolerantly();
    void completion_data();
    void completion();
    void lateReplyAfterTimeoutGivesNoSecondCompletion();
    void timeoutClosesTheConnection();
    void ownerGoneDropsTheReply();
    void nullCallbackStillSends();

private:
    // Chooses the helper by verb; any verb other than GET or POST goes to requestPutJson. Each
    // verb carries one fixed action, which completion checks as RES_SEARCH for POST.
    void send(const QByteArray &verb, const QString &path, const QString &body, int timeoutMs, void *ctx = nullptr,
              QObject *owner = nullptr);
    bool markerCompleted(int replyDelayMs);

    FakePlatformServer m_server;
    QObject m_owner;
};

void TestNetworkHelper::initTestCase()
{
    QVERIFY(m_server.start());
}

void TestNetworkHelper::init()
{
    g_completions.clear();
    m_server.clearRoutes();
    m_server.clearRequests();
    source = QStringLiteral("Launcher");
    zebIgnoreHeader = QStringLiteral("ZEB");
}

void TestNetworkHelper::cleanupTestCase()
{
    source = QStringLiteral("Launcher");
    zebIgnoreHeader = QStringLiteral("ZEB");
}

void TestNetworkHelper::send(const QByteArray &verb, const QString &path, const QString &body, int timeoutMs,
                             void *ctx, QObject *owner)
{
    const QString url = m_server.baseUrl() + path;
    if (verb == "GET")
        NetworkHelper::requestGet(GET_FOLDER_SPACE, url, &recordCompletion, ctx, owner, timeoutMs);
    else if (verb == "POST")
        NetworkHelper::requestPostJson(RES_SEARCH, url, body, &recordCompletion, ctx, owner, timeoutMs);
    else
        NetworkHelper::requestPutJson(UPDATE_RESOURCE, url, body, &recordCompletion, ctx, owner, timeoutMs);
}

// Sends one more request, answered after replyDelayMs, and waits for its completion. The
// server's delays and the helpers' timers run on this thread's timer list: a reply or time-out
// of an earlier request due no later than the marker's answer has had its turn first. True when
// the marker's completion came, and came last.
bool TestNetworkHelper::markerCompleted(int replyDelayMs)
{
    // Only its address matters: it tags the marker's completion apart from every other context.
    static int marker = 0;
    FakePlatformServer::Reply reply;
    reply.body = "{\"marker\":true}";
    reply.delayMs = replyDelayMs;
    m_server.routeReply("GET", "/marker", reply);
    send("GET", "/marker", QString(), 30000, &marker);
    const auto isMarker = [](const Completion &c) { return c.context == static_cast<void *>(&marker); };
    // Waits up to kComesWithinMs for the marker's completion to appear anywhere, then requires it
    // to be the last entry and a finished reply.
    if (!QTest::qWaitFor([&] { return std::any_of(g_completions.cbegin(), g_completions.cend(), isMarker); }, kComesWithinMs))
        return false;
    return isMarker(g_completions.last()) && g_completions.last().status == int(HttpReplyFinished);
}

void TestNetworkHelper::headers_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QString>("sourceSetting");
    QTest::addColumn<QString>("zebSetting");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QByteArray>("expectedContentType");
    QTest::addColumn<QByteArray>("expectedSource");
    QTest::addColumn<QByteArray>("expectedZeb");

    // GET is expected with an HTML content type, and POST and PUT with JSON.
    const QByteArray html = "text/html;charset=UTF-8";
    const QByteArray json = "application/json; charset=utf-8";
    QTest::newRow("get") << QByteArray("GET") << "Launcher" << "ZEB" << QString() << html << QByteArray("Launcher")
                         << QByteArray("ZEB");
    // A non-ASCII source must arrive as its UTF-8 bytes in the header.
    QTest::newRow("post with a non-ASCII source") << QByteArray("POST") << QStringLiteral("协同客户端") << "ZEB"
                                                  << QStringLiteral("{\"a\": \"é\"}") << json
                                                  << QStringLiteral("协同客户端").toUtf8() << QByteArray("ZEB");
    QTest::newRow("put with an empty body") << QByteArray("PUT") << "Launcher" << "ZEB" << QString() << json
                                            << QByteArray("Launcher") << QByteArray("ZEB");
    // An empty source setting must still send "Launcher".
    QTest::newRow("empty source falls back") << QByteArray("GET") << QString() << "ZEB" << QString() << html
                                             << QByteArray("Launcher") << QByteArray("ZEB");
    QTest::newRow("header value from the setting") << QByteArray("POST") << "Launcher" << "K-42" << "{}" << json
                                                   << QByteArray("Launcher") << QByteArray("K-42");
}

void TestNetworkHelper::headers()
{
    QFETCH(QByteArray, verb);
    QFETCH(QString, sourceSetting);
    QFETCH(QString, zebSetting);
    QFETCH(QString, body);
    QFETCH(QByteArray, expectedContentType);
    QFETCH(QByteArray, expectedSource);
    QFETCH(QByteArray, expectedZeb);

    source = sourceSetting;
    zebIgnoreHeader = zebSetting;
    m_server.routeJson("*", "/h", "{}");
    send(verb, "/h", body, kComesWithinMs);
    QTRY_COMPARE(g_completions.size(), 1);
    QCOMPARE(g_completions.first().status, int(HttpReplyFinished));

    QCOMPARE(m_server.requestCount(), 1);
    const FakePlatformServer::Request request = m_server.requests().first();
    QCOMPARE(request.method, verb);
    QCOMPARE(request.header("content-type"), expectedContentType);
    QCOMPARE(request.header("source"), expectedSource);
    QCOMPARE(request.header("zebingore"), expectedZeb);
    QCOMPARE(request.body, body.toUtf8());
    // GET sends no body, so content-length is absent or 0. POST and PUT must give the UTF-8 byte
    // count: {"a": "é"} is 10 characters but 11 bytes.
    if (verb == "GET")
        QVERIFY(request.header("content-length").isEmpty() || request.header("content-length") == "0");
    else
        QCOMPARE(request.header("content-length"), QByteArray::number(body.toUtf8().size()));
}

// Spaces in the path and the query are sent as %20, while an existing %2F is kept, not encoded
// twice. The route "/a b/c" is still matched.
void TestNetworkHelper::urlIsParsedTolerantly()
{
    m_server.routeJson("GET", "/a b/c", "{}");
    send("GET", "/a b/c?name=x y&path=%2Fkept", QString(), kComesWithinMs);
    QTRY_COMPARE(g_completions.size(), 1);
    const FakePlatformServer::Request request = m_server.requests().first();
    QCOMPARE(request.rawTarget, QByteArray("/a%20b/c?name=x%20y&path=%2Fkept"));
    QCOMPARE(g_completions.first().status, int(HttpReplyFinished));
}

// 404 and 500 both map to HttpReplyError, even with a readable JSON or HTML body. A stalled server
// maps to HttpTimedOut with no reply.
void TestNetworkHelper::completion_data()
{
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("stall");
    QTest::addColumn<int>("expectedStatus");

    QTest::newRow("reply") << 200 << QByteArray("{\"ok\":true}") << false << int(HttpReplyFinished);
    QTest::newRow("404 with a JSON body") << 404 << QByteArray("{\"error\":\"gone\"}") << false << int(HttpReplyError);
    QTest::newRow("500 with a JSON body") << 500 << QByteArray("{\"error\":\"boom\"}") << false << int(HttpReplyError);
    QTest::newRow("servlet error page") << 500
                                        << QByteArray("<html><head><title>Error report</title></head></html>")
                                        << false << int(HttpReplyError);
    QTest::newRow("no answer") << 200 << QByteArray() << true << int(HttpTimedOut);
}

void TestNetworkHelper::completion()
{
    QFETCH(int, httpStatus);
    QFETCH(QByteArray, body);
    QFETCH(bool, stall);
    QFETCH(int, expectedStatus);

    FakePlatformServer::Reply reply;
    reply.status = httpStatus;
    reply.body = body;
    reply.stall = stall;
    m_server.routeReply("*", "/c", reply);

    int context = 7;
    // Only the platform that never answers is given up on soon; an answer keeps the long
    // time-out, so that an answer a busy machine hands over late is still that answer.
    send("POST", "/c", "{}", stall ? 300 : kComesWithinMs, &context, &m_owner);
    // The stalled row relies on its 300 ms time-out firing before QTRY's default wait ends.
    QTRY_COMPARE(g_completions.size(), 1);
    const Completion c = g_completions.first();
    QCOMPARE(c.status, expectedStatus);
    QCOMPARE(c.action, RES_SEARCH);
    QCOMPARE(c.context, static_cast<void *>(&context));
    QCOMPARE(c.owner, static_cast<void *>(&m_owner));
    QCOMPARE(c.hasReply, !stall);
    if (!stall) {
        QCOMPARE(c.httpStatus, httpStatus);
        QCOMPARE(c.body, body); // an error body can still be read in the callback
    }
    // One completion only: past the time-out of the one that got no answer, and after the
    // answer of the others.
    QVERIFY(markerCompleted(600));
    QCOMPARE(g_completions.size(), 2);
}

// The time-out is 50 ms and the server answers at 250 ms. The helper must report HttpTimedOut
// without a reply. The marker answered at 500 ms then shows that the answer at 250 ms produced no
// second callback.
void TestNetworkHelper::lateReplyAfterTimeoutGivesNoSecondCompletion()
{
    FakePlatformServer::Reply reply;
    reply.body = "{}";
    reply.delayMs = 250;
    m_server.routeReply("*", "/late", reply);
    send("GET", "/late", QString(), 50);
    QTRY_COMPARE(g_completions.size(), 1);
    QCOMPARE(g_completions.first().status, int(HttpTimedOut));
    QVERIFY(!g_completions.first().hasReply);
    // Past the moment the server answers.
    QVERIFY(markerCompleted(500));
    QCOMPARE(g_completions.size(), 2);
}

void TestNetworkHelper::timeoutClosesTheConnection()
{
    // A peer that accepts and never answers: after the time-out the client closes the socket.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    QPointer<QTcpSocket> peer;
    connect(&silent, &QTcpServer::newConnection, this, [&] { peer = silent.nextPendingConnection(); });

    // A 200 ms time-out, with null context and owner.
    NetworkHelper::requestGet(GET_FOLDER_SPACE, QStringLiteral("http://127.0.0.1:%1/x").arg(silent.serverPort()),
                              &recordCompletion, nullptr, nullptr, 200);
    QTRY_VERIFY(peer);
    QSignalSpy closed(peer.data(), &QTcpSocket::disconnected);
    QTRY_COMPARE(g_completions.size(), 1);
    QCOMPARE(g_completions.first().status, int(HttpTimedOut));
    // The disconnect may already have come by the time the completion is seen, so the count is
    // checked before waiting.
    QVERIFY(closed.count() > 0 || closed.wait(kComesWithinMs));
}

// The server delays its answer by 200 ms. The owner is deleted after the request has arrived but
// before the answer comes.
void TestNetworkHelper::ownerGoneDropsTheReply()
{
    FakePlatformServer::Reply reply;
    reply.body = "{}";
    reply.delayMs = 200;
    m_server.routeReply("*", "/gone", reply);

    auto *owner = new QObject;
    int context = 1;
    send("GET", "/gone", QString(), 5000, &context, owner);
    QTRY_COMPARE(m_server.requestCount(), 1);
    delete owner;
    // The callback runs once with a null owner, so it can free the context.
    QCOMPARE(g_completions.size(), 1);
    // The completion is recorded during the delete itself, with no event-loop turn, so the count
    // is already 1 here.
    QCOMPARE(g_completions.first().owner, nullptr);
    QCOMPARE(g_completions.first().context, static_cast<void *>(&context));
    QVERIFY(!g_completions.first().hasReply);
    // The marker, answered at 400 ms, lies past the 200 ms answer, so a callback for the dropped
    // reply would show as a third entry.
    QVERIFY(markerCompleted(400));
    QCOMPARE(g_completions.size(), 2);
}

// A null callback must not stop the request being sent. Only the server side can be checked.
void TestNetworkHelper::nullCallbackStillSends()
{
    m_server.routeJson("*", "/n", "{}");
    NetworkHelper::requestPostJson(MOVE_RESOURCE, m_server.baseUrl() + "/n", "{\"x\":1}", nullptr, nullptr, nullptr,
                                   kComesWithinMs);
    QTRY_COMPARE(m_server.requestCount(), 1);
    QCOMPARE(m_server.requests().first().body, QByteArray("{\"x\":1}"));
}

QTEST_MAIN(TestNetworkHelper)
#include "tst_networkhelper.moc"
