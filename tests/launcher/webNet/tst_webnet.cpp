/*
 * Tests WebNet against a local FakePlatformServer: URL and JSON text layout, the headers each verb
 * sends, the synchronous, until-finished and blocking request styles, and what each HttpAction
 * kind emits and logs when its reply stalls or comes back as HTTP 500. The globals hostAddress,
 * systemType, strUploadToken, source and zebIgnoreHeader are shared with WebNet, which reads or
 * writes them, so init resets them and the server's routes and recorded requests before every test
 * function. Tests that shorten time-outs with setTimeoutCapForTesting set the cap back to 0 before
 * asserting. LogCapture, SignalRecorder and QSignalSpy observe the outcome.
 */
#include "fakeplatformserver.h"
#include "global.h"
#include "heldport.h"
#include "logcapture.h"
#include "queuedmarker.h"
#include "signalrecorder.h"
#include "webnet.h"
#include "waits.h"

#include <QNetworkRequest>
#include <QTimer>
#include <QtTest>

// Needed so WebNet::Verb can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(WebNet::Verb)

// Request styles, common headers and the completion of every request kind on a time-out or
// an error reply.
class TestWebNet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void urlAndBodyLayout();
    void asynchronousRequestHeaders_data();
    void asynchronousRequestHeaders();
    void synchronousRequest_data();
    void synchronousRequest();
    void untilFinishedReturnsTheStatus_data();
    void untilFinishedReturnsTheStatus();
    void blockingRequestWaitsForItsOwnReply();
    void blockingRequestTimesOut();
    void blockingRequestSurvivesTheEndOfItsInstance();
    void failedCompletion_data();
    void failedCompletion();
    void succeededCompletionLines_data();
    void succeededCompletionLines();
    void replyAfterTheInstanceIsGoneIsDropped();
    void eachInstanceHearsItsOwnReplies();

private:
    // Appends path to the server's base URL as it stands, so the path must start with a slash, as
    // every call here does.
    QString url(const QString &path) const { return m_server.baseUrl() + path; }

    // One server serves the whole run: started once in initTestCase, its routes and recorded
    // requests cleared in init.
    FakePlatformServer m_server;
};

void TestWebNet::initTestCase()
{
    // Without a listening server every test would fail, so the run stops here; hostAddress then
    // makes platformUrl("%1/...") resolve to this server.
    QVERIFY(m_server.start());
    hostAddress = m_server.baseUrl();
    WebNet::setTimeoutCapForTesting(0);
}

void TestWebNet::init()
{
    // Cleared so requests().first() in a test is that test's own first request.
    m_server.clearRoutes();
    m_server.clearRequests();
    // systemType and strUploadToken are written by blocking requests; the tests preset or read
    // them.
    systemType = 0;
    strUploadToken.clear();
    // The header tests expect these exact values; asynchronousRequestHeaders changes
    // zebIgnoreHeader, so it is restored here.
    source = QStringLiteral("Launcher");
    zebIgnoreHeader = QStringLiteral("ZEB");
}

void TestWebNet::cleanupTestCase()
{
    // Leaves the cap at 0 whatever the last test did.
    WebNet::setTimeoutCapForTesting(0);
}

void TestWebNet::urlAndBodyLayout()
{
    hostAddress = QStringLiteral("https://platform.example");
    QCOMPARE(WebNet::platformUrl(QStringLiteral("%1/resourceconfigservice/api/system/1")),
             QStringLiteral("https://platform.example/resourceconfigservice/api/system/1"));
    // Restored at once so later requests in the run reach the fake server.
    hostAddress = m_server.baseUrl();

    // QJsonObject keeps keys sorted, so idList comes before tenantId though tenantId is listed
    // first; the text is indented four spaces and ends with a newline.
    const QString body = WebNet::jsonText(QJsonObject{{"tenantId", "T"}, {"idList", QJsonArray{"IMAGESEARCH"}}});
    QCOMPARE(body, QStringLiteral("{\n    \"idList\": [\n        \"IMAGESEARCH\"\n    ],\n    \"tenantId\": \"T\"\n}\n"));
}

void TestWebNet::asynchronousRequestHeaders_data()
{
    QTest::addColumn<WebNet::Verb>("verb");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("contentType");
    // GET carries an HTML content type; POST and PUT carry the JSON one.
    QTest::newRow("get") << WebNet::Verb::Get << QByteArray("GET") << QByteArray("text/html;charset=UTF-8");
    QTest::newRow("post") << WebNet::Verb::PostJson << QByteArray("POST")
                          << QByteArray("application/json; charset=utf-8");
    QTest::newRow("put") << WebNet::Verb::PutJson << QByteArray("PUT")
                         << QByteArray("application/json; charset=utf-8");
}

void TestWebNet::asynchronousRequestHeaders()
{
    QFETCH(WebNet::Verb, verb);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, contentType);

    // A value other than the init default shows the header is taken from the global when the
    // request is made.
    zebIgnoreHeader = QStringLiteral("Z9");
    // "*" matches any method, so this one route answers all three rows.
    m_server.routeJson("*", "/space", R"({"storageList":[{"usedSpace":1,"totalSpace":2}]})");
    WebNet web;
    QSignalSpy done(&web, &WebNet::GetFolderSpaceFinished);
    // A body is passed for every verb; the last check shows GET sends none. The null context is
    // enough for a folder-space request, which completes with GetFolderSpaceFinished.
    web.startRequest(GET_FOLDER_SPACE, verb, WebNet::platformUrl("%1/space"), "{\"k\":1}", nullptr, kComesWithinMs);
    QVERIFY(done.wait(kComesWithinMs));
    const FakePlatformServer::Request request = m_server.requests().first();
    QCOMPARE(request.method, method);
    QCOMPARE(request.header("zebingore"), QByteArray("Z9"));
    QCOMPARE(request.header("source"), QByteArray("Launcher"));
    QCOMPARE(request.header("content-type"), contentType);
    QCOMPARE(request.body, method == "GET" ? QByteArray() : QByteArray("{\"k\":1}"));
}

void TestWebNet::synchronousRequest_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<bool>("jsonContentType");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("stall");
    QTest::addColumn<QString>("expected");

    // The non-ASCII body checks the UTF-8 round trip; a 500 reply still yields its body, and a
    // stalled reply yields a null QString after the 300 ms time-out.
    QTest::newRow("get") << QByteArray("GET") << false << 200 << false << QStringLiteral("{\"名\":\"值\"}");
    QTest::newRow("post json") << QByteArray("POST") << true << 200 << false << QStringLiteral("{\"名\":\"值\"}");
    QTest::newRow("error page is returned as it is") << QByteArray("GET") << true << 500 << false
                                                     << QStringLiteral("{\"名\":\"值\"}");
    QTest::newRow("time-out gives the empty text") << QByteArray("POST") << true << 200 << true << QString();
}

void TestWebNet::synchronousRequest()
{
    QFETCH(QByteArray, verb);
    QFETCH(bool, jsonContentType);
    QFETCH(int, status);
    QFETCH(bool, stall);
    QFETCH(QString, expected);

    FakePlatformServer::Reply reply;
    reply.status = status;
    reply.body = QStringLiteral("{\"名\":\"值\"}").toUtf8();
    reply.stall = stall;
    m_server.routeReply("*", "/sync", reply);

    WebNet web;
    LogCapture log;
    // platformRequest's second argument decides the JSON content type; with false no content-type
    // header is sent at all, as the last check expects.
    const QString text = web.runSyncRequest(verb, WebNet::platformRequest(url("/sync"), jsonContentType),
                                            verb == "POST" ? QByteArray("{}") : QByteArray(),
                                            stall ? 300 : kComesWithinMs, "sync replystr:");
    QCOMPARE(text, expected);
    // The caller's prefix is written to the log with the reply text.
    QVERIFY(log.contains("sync replystr:"));
    const FakePlatformServer::Request request = m_server.requests().first();
    QCOMPARE(request.method, verb);
    QCOMPARE(request.header("zebingore"), QByteArray("ZEB"));
    QCOMPARE(request.header("source"), QByteArray("Launcher"));
    QCOMPARE(request.header("content-type"),
             jsonContentType ? QByteArray("application/json; charset=utf-8") : QByteArray());
}

void TestWebNet::untilFinishedReturnsTheStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<int>("expectedStatus");
    QTest::addColumn<QString>("expectedText");
    // The HTTP status is returned as it is, 404 included; an unreachable host gives status 0 and
    // leaves the text empty.
    QTest::newRow("200") << 200 << true << 200 << "{\"ok\":1}";
    QTest::newRow("404") << 404 << true << 404 << "{\"ok\":1}";
    QTest::newRow("connection refused") << 200 << false << 0 << QString();
}

void TestWebNet::untilFinishedReturnsTheStatus()
{
    QFETCH(int, status);
    QFETCH(bool, reachable);
    QFETCH(int, expectedStatus);
    QFETCH(QString, expectedText);

    m_server.routeJson("DELETE", "/resourcemanagerservice/api/resource", "{\"ok\":1}", status);
    QString target = url("/resourcemanagerservice/api/resource?id=a&id=b&");
    const HeldPort refused; // nothing listens there, and nothing can while it is held
    QVERIFY(refused.isValid());
    if (!reachable) {
        // The port is held by HeldPort, so the connection is refused at once instead of running
        // into a time-out.
        target = QStringLiteral("http://127.0.0.1:%1/x").arg(refused.port());
    }
    WebNet web;
    QString text;
    LogCapture log;
    // runUntilFinished returns the HTTP status and writes the reply body through the text pointer.
    QCOMPARE(web.runUntilFinished("DELETE", WebNet::platformRequest(target, true), QByteArray(), &text),
             expectedStatus);
    QCOMPARE(text, expectedText);
    // The completion line is logged on success, on an error status and on a refused connection
    // alike.
    QVERIFY(log.contains("webnet innerHttpFinished"));
}

void TestWebNet::blockingRequestWaitsForItsOwnReply()
{
    // The outer request answers late; while it waits, a second blocking request on the same
    // instance and an asynchronous one complete. The outer one must not return before its own
    // reply has been handled.
    FakePlatformServer::Reply slow;
    slow.body = "2";
    // 400 ms leaves the 50 ms timer room to fire while the outer request is still waiting.
    slow.delayMs = 400;
    m_server.routeReply("GET", "/resourceconfigservice/api/system/1", slow);
    m_server.routeJson("GET", "/resourceconfigservice/api/resource/file/getSuperUploadToken", "{\"token\":\"T1\"}");
    m_server.routeJson("*", "/space", R"({"storageList":[{"usedSpace":1,"totalSpace":2}]})");

    WebNet web;
    QSignalSpy loopFinished(&web, &WebNet::Loopfinished);
    QSignalSpy space(&web, &WebNet::GetFolderSpaceFinished);
    QStringList order;
    // The timer runs inside the event loop that the outer runBlockingRequest spins, so both inner
    // requests start while the outer one waits.
    QTimer::singleShot(50, &web, [&] {
        web.startRequest(GET_FOLDER_SPACE, WebNet::Verb::Get, url("/space"), QString(), nullptr, kComesWithinMs);
        web.runBlockingRequest(GET_UPLOAD_TOKEN, WebNet::Verb::Get,
                               url("/resourceconfigservice/api/resource/file/getSuperUploadToken"), QString(), kComesWithinMs);
        // strUploadToken is written by the inner blocking request before it returns.
        order << QStringLiteral("inner:") + strUploadToken;
    });
    // The body "2" becomes systemType once the outer reply is handled.
    web.runBlockingRequest(LOAD_SYSTEM_TYPE, WebNet::Verb::Get, url("/resourceconfigservice/api/system/1"), QString(),
                           kComesWithinMs);
    order << QStringLiteral("outer:%1").arg(systemType);

    // The inner call finished first, and the outer one returned only after its own slower reply.
    QCOMPARE(order, QStringList({"inner:T1", "outer:2"}));
    // One Loopfinished per blocking request: the inner and the outer one.
    QCOMPARE(loopFinished.count(), 2);
    QCOMPARE(space.count(), 1);
}

void TestWebNet::blockingRequestTimesOut()
{
    FakePlatformServer::Reply never;
    never.stall = true;
    m_server.routeReply("*", "/never", never);
    // Preset so the check below shows a failed request leaves systemType untouched.
    systemType = 5;
    WebNet web;
    LogCapture log;
    QSignalSpy loopFinished(&web, &WebNet::Loopfinished);
    // The 200 ms cap overrides the 10000 ms asked for, so the stall ends fast; it is reset
    // straight after so later tests run uncapped.
    WebNet::setTimeoutCapForTesting(200);
    web.runBlockingRequest(LOAD_SYSTEM_TYPE, WebNet::Verb::Get, url("/never"), QString(), 10000);
    WebNet::setTimeoutCapForTesting(0);
    QCOMPARE(systemType, 5); // kept
    QCOMPARE(loopFinished.count(), 1);
    // The failure is logged exactly once, not once per retry or per path.
    QCOMPARE(log.count("WebNet loadSystemType http fail"), 1);
}

void TestWebNet::blockingRequestSurvivesTheEndOfItsInstance()
{
    FakePlatformServer::Reply slow;
    slow.body = "{\"token\":\"late\"}";
    slow.delayMs = 300;
    m_server.routeReply("*", "/token", slow);
    // Preset so the last check shows the late token reply was not applied.
    strUploadToken = QStringLiteral("kept");

    auto *web = new WebNet;
    // The timer has no context object, so the delete runs inside the event loop that
    // runBlockingRequest spins, while its request is in flight.
    QTimer::singleShot(50, [web] { delete web; }); // restart while the request waits
    // This call must still return after its instance is deleted under it.
    web->runBlockingRequest(GET_UPLOAD_TOKEN, WebNet::Verb::Get, url("/token"), QString(), kComesWithinMs);
    // A later request, answered later still: the late token reply has been written before it.
    FakePlatformServer::Reply later;
    later.body = "7";
    // 600 ms after a reply due 300 ms into the earlier request, so by the time this one is handled
    // the token reply has arrived.
    later.delayMs = 600;
    m_server.routeReply("GET", "/marker", later);
    WebNet marker;
    marker.runBlockingRequest(LOAD_SYSTEM_TYPE, WebNet::Verb::Get, url("/marker"), QString(), kComesWithinMs);
    // systemType 7 proves the marker request completed; the token still being "kept" proves the
    // late reply was dropped.
    QCOMPARE(systemType, 7);
    QCOMPARE(strUploadToken, QStringLiteral("kept"));
}

void TestWebNet::failedCompletion_data()
{
    // kind is cast to HttpAction; context is handed to startRequest as a new QVariant;
    // expectedLines must each be logged exactly once; expectedSignals maps each signal name to its
    // list of emissions, each emission being a list of arguments.
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("timeout"); // else an HTTP 500 reply with the body
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QVariant>("context");
    QTest::addColumn<QStringList>("expectedLines");
    QTest::addColumn<QByteArray>("expectedSignals");

    // Serves as an empty request body and as the JSON object for "no signals".
    const QByteArray none = "{}";
    // A failure names what failed and why, and carries the id the request named.
    auto failure = [](const char *signal, const char *reason, const char *id) {
        // One emission with one object argument, e.g. failure("createFolderRetSig", noAnswer,
        // "c1") gives
        // {"createFolderRetSig":[[{"success":false,"requestFailed":true,"id":"c1","description":{"zh":noAnswer}}]]}.
        return QByteArray(R"({")") + signal + R"(":[[{"success":false,"requestFailed":true,"id":")" + id
            + R"(","description":{"zh":")" + reason + R"("}}]]})";
    };
    // The stalled rows expect the first reason, the HTTP 500 rows the second.
    const char *noAnswer = "平台无应答";
    const char *error500 = "平台处理请求时出错(HTTP 500)";
    auto moveFailure = [](const char *reason) {
        // The single argument of a move or copy result: an array with one failure whose
        // description is plain text, not an object.
        return QByteArray(R"([{"success":false,"requestFailed":true,"description":")") + reason + R"("}])";
    };
    auto searchFailure = [](bool isAssetLib, const char *reason) {
        // One imageSearchFailSig emission of three arguments: an empty string, the asset-library
        // flag and the reason.
        return QByteArray(R"({"imageSearchFailSig":[["",)") + (isAssetLib ? "true" : "false") + ",\"" + reason
            + "\"]]}";
    };
    // Kind 34 reads isAssetLib from this object, and true shows in its signal.
    const QJsonObject faceCtx{{"isAssetLib", true}, {"faceSearchResIds", "A"}, {"faceSearchRetObj", QJsonObject()}};

    // The answers the login needs are told missing, to be asked for again.
    QTest::newRow("1 time-out") << 1 << true << none << QVariant() << QStringList{"getUserSecurity timeout!"}
                                << QByteArray(R"({"answerMissing":[[null,"","平台无应答",false]]})");
    // Kind 6 with an error reply neither logs a listed line nor emits anything.
    QTest::newRow("6 error") << 6 << false << QByteArray("{\"a\":1}") << QVariant("t1") << QStringList() << none;
    // Kind 7 logs the same line on a stall and on an error and emits nothing.
    QTest::newRow("7 time-out") << 7 << true << none << QVariant() << QStringList{"WebNet loadScpIn http fail"} << none;
    QTest::newRow("7 error") << 7 << false << none << QVariant() << QStringList{"WebNet loadScpIn http fail"} << none;
    QTest::newRow("9 time-out") << 9 << true << none << QVariant("c1") << QStringList()
                                << failure("createFolderRetSig", noAnswer, "c1");
    // The reason is the HTTP 500 text; the results in the body are ignored.
    QTest::newRow("9 error, body not read") << 9 << false << QByteArray(R"({"results":[{"id":"x"}]})") << QVariant("c1")
                                            << QStringList() << failure("createFolderRetSig", error500, "c1");
    QTest::newRow("10 time-out") << 10 << true << none << QVariant("r1") << QStringList()
                                 << failure("updateResourceSig", noAnswer, "r1");
    QTest::newRow("10 error") << 10 << false << none << QVariant("r1") << QStringList()
                              << failure("updateResourceSig", error500, "r1");
    QTest::newRow("15 time-out") << 15 << true << none << QVariant::fromValue(SResFolderData())
                                 << QStringList{"LoadChildFolderByParentID timeout!"}
                                 << QByteArray(R"({"answerMissing":[[null,"","平台无应答",false]]})");
    QTest::newRow("19 time-out") << 19 << true << none << QVariant::fromValue(SResData())
                                 << QStringList{"LoadResInfo timeout!"} << none;
    // start 0 gives false as the second argument; the start 2 row below gives true.
    QTest::newRow("21 time-out") << 21 << true << none << QVariant(QJsonObject{{"start", 0}, {"folderName", "F"}})
                                 << QStringList{"doSearchFolderRes timeout!"}
                                 << QByteArray(R"({"searchFolderResForDownFailed":[["F",false,"平台无应答"]]})");
    QTest::newRow("21 error, a later page") << 21 << false << none << QVariant(QJsonObject{{"start", 2}, {"folderName", "F"}})
                                            << QStringList()
                                            << QByteArray(R"({"searchFolderResForDownFailed":[["F",true,")")
                                                   + error500 + R"("]]})";
    // The upload token that did not come is missing, not refused: the upload side asks again.
    QTest::newRow("22 time-out") << 22 << true << none << QVariant() << QStringList{"GetUploadToken timeout!"}
                                 << QByteArray(R"({"GetUploadTokenFailed":[[0]],"Loopfinished":[[]]})");
    // The HTTP status goes out as the argument; a stall gives 0.
    QTest::newRow("22 error page") << 22 << false << QByteArray("<html><body>Internal Server Error</body></html>")
                                   << QVariant() << QStringList()
                                   << QByteArray(R"({"GetUploadTokenFailed":[[500]],"Loopfinished":[[]]})");
    // On a stall the dispatch line is logged before the time-out line, and the signal flags the
    // platform as unreachable.
    QTest::newRow("23 time-out: dispatch first, then the answer without a destination")
        << 23 << true << none << QVariant("f1") << QStringList{"httpFinished reply is null", "ReadUploadPath timeout!"}
        << QByteArray(R"({"ReadFolderPathFinished":[[{"taskId":"f1","platformUnreachable":true}]]})");
    // A body that is not JSON still completes, with the context text carried unchanged as taskId.
    QTest::newRow("23 error: the body still goes out") << 23 << false << QByteArray("not json") << QVariant("f1,f2")
                                                       << QStringList()
                                                       << QByteArray(R"({"ReadFolderPathFinished":[[{"taskId":"f1,f2"}]]})");
    // The context text appears in the log and as the second answerMissing argument; the last
    // argument is false on a stall and true on the HTTP 500 row below.
    QTest::newRow("26 time-out") << 26 << true << none << QVariant("3|g7")
                                 << QStringList{"WebNet getUserPrivilegeList http fail! callbackInfo: \"3|g7\""}
                                 << QByteArray(R"({"answerMissing":[[null,"3|g7","平台无应答",false]]})");
    QTest::newRow("26 error") << 26 << false << none << QVariant("1|")
                              << QStringList{"WebNet getUserPrivilegeList http fail! callbackInfo: \"1|\""}
                              << QByteArray(R"j({"answerMissing":[[null,"1|","平台处理请求时出错(HTTP 500)",true]]})j");
    QTest::newRow("27 error") << 27 << false << none << QVariant()
                              << QStringList{"WebNet tryGetOrganizationTree http fail!"} << none;
    // The boolean context is reported both in the log line and in the signal.
    QTest::newRow("31 time-out, asset library") << 31 << true << none << QVariant(true)
                                                << QStringList{"WebNet searchResource fail! isAssetLib:  true"}
                                                << searchFailure(true, noAnswer);
    QTest::newRow("32 error") << 32 << false << none << QVariant(QJsonObject{{"isAssetLib", true}})
                              << QStringList{"WebNet imageSearchKeyFrame error!"} << searchFailure(true, error500);
    QTest::newRow("32 time-out") << 32 << true << none << QVariant(QJsonObject{{"isAssetLib", true}})
                                 << QStringList{"WebNet imageSearchKeyFrame timeout!"} << searchFailure(true, noAnswer);
    QTest::newRow("33 error") << 33 << false << none << QVariant(false)
                              << QStringList{"WebNet faceSearchResource fail! isAssetLib:  false"}
                              << searchFailure(false, error500);
    QTest::newRow("34 time-out") << 34 << true << none << QVariant(faceCtx)
                                 << QStringList{"WebNet faceFirstPoint fail! isAssetLib:  true"}
                                 << searchFailure(true, noAnswer);
    QTest::newRow("35 time-out") << 35 << true << none << QVariant(QJsonObject{{"isAssetLib", false}})
                                 << QStringList{"WebNet faceSearchKeyFrame timeout!"} << searchFailure(false, noAnswer);
    // Besides answerMissing, this kind also emits Loopfinished.
    QTest::newRow("38 time-out") << 38 << true << none << QVariant() << QStringList{"WebNet loadSystemType http fail"}
                                 << QByteArray(R"({"answerMissing":[[null,"","平台无应答",false]],"Loopfinished":[[]]})");
    QTest::newRow("38 error") << 38 << false << QByteArray("2") << QVariant() << QStringList{"WebNet loadSystemType http fail"}
                              << QByteArray(R"j({"answerMissing":[[null,"","平台处理请求时出错(HTTP 500)",true]],)j"
                                            R"("Loopfinished":[[]]})");
    // Both lines are logged, the dispatch line first, then the time-out line.
    QTest::newRow("40 time-out") << 40 << true << none << QVariant()
                                 << QStringList{"httpFinished reply is null", "moveResource timeout!"}
                                 << QByteArray(R"({"moveResResultSig":[)" + moveFailure(noAnswer) + "]}");
    // The body's object is passed on with success false and the description taken from
    // results[0].description.zh, "A"; the time-out line is logged on error rows too.
    QTest::newRow("40 error: the body's failure alone")
        << 40 << false << QByteArray(R"({"results":[{"success":false,"description":{"zh":"A"}}]})") << QVariant()
        << QStringList{"moveResource timeout!"}
        << QByteArray(R"({"moveResResultSig":[[{"results":[{"success":false,"description":{"zh":"A"}}],)"
                      R"("success":false,"description":"A"}]]})");
    // A body that is not JSON falls back to the HTTP 500 reason.
    QTest::newRow("40 error, body not JSON") << 40 << false << QByteArray("Internal Server Error") << QVariant()
                                             << QStringList{"moveResource timeout!"}
                                             << QByteArray(R"({"moveResResultSig":[)" + moveFailure(error500) + "]}");
    QTest::newRow("41 time-out: like a move") << 41 << true << none << QVariant()
                                              << QStringList{"httpFinished reply is null", "copyResource timeout!"}
                                              << QByteArray(R"({"copyResResultSig":[)" + moveFailure(noAnswer) + "]}");
    // Unlike a move, a copy reports the HTTP 500 reason even when the body says success.
    QTest::newRow("41 error: a body that claims success is no success")
        << 41 << false << QByteArray(R"({"results":[{"success":true}]})") << QVariant()
        << QStringList{"copyResource timeout!"}
        << QByteArray(R"({"copyResResultSig":[)" + moveFailure(error500) + "]}");
    QTest::newRow("41 error: an error page") << 41 << false << QByteArray("<title>Error report</title>") << QVariant()
                                             << QStringList{"copyResource timeout!"}
                                             << QByteArray(R"({"copyResResultSig":[)" + moveFailure(error500) + "]}");
}

void TestWebNet::failedCompletion()
{
    QFETCH(int, kind);
    QFETCH(bool, timeout);
    QFETCH(QByteArray, body);
    QFETCH(QVariant, context);
    QFETCH(QStringList, expectedLines);
    QFETCH(QByteArray, expectedSignals);

    FakePlatformServer::Reply reply;
    // Error rows get status 500; stalled rows never get any reply.
    reply.status = 500;
    reply.body = body;
    reply.stall = timeout;
    m_server.routeReply("*", "/fail", reply);

    WebNet web;
    SignalRecorder recorder(&web);
    LogCapture log;
    // The 150 ms cap makes stalled rows time out long before the 60000 ms asked for; error rows
    // run uncapped.
    WebNet::setTimeoutCapForTesting(timeout ? 150 : 0);
    web.startRequest(HttpAction(kind), WebNet::Verb::PostJson, url("/fail"), "{}", new QVariant(context), 60000);
    // Wait for what the row expects; an error reply is complete once NetworkHelper has logged it.
    const QJsonObject expected = parseJson(expectedSignals).toObject();
    int expectedCount = 0;
    for (const QJsonValue &calls : expected)
        expectedCount += calls.toArray().size();
    const bool completed = QTest::qWaitFor(
        [&] {
            for (const QString &line : expectedLines) {
                if (!log.contains(line))
                    return false;
            }
            // Error rows must also have logged "found error", or a late emission could arrive
            // after the wait.
            return (timeout || log.contains("found error")) && recorder.count() >= expectedCount;
        },
        kComesWithinMs);
    // Reset before QVERIFY, which returns early on failure and would otherwise leave the cap set.
    WebNet::setTimeoutCapForTesting(0);
    QVERIFY(completed);
    QVERIFY(runQueuedBefore(&web)); // nothing more may follow

    // Exactly once, so a doubled completion fails the row.
    for (const QString &line : expectedLines)
        QVERIFY2(log.count(line) == 1, qPrintable(line));
    // The whole emission list must match in order, so an extra or missing signal fails too.
    QCOMPARE(QJsonValue(recorder.emissions()), parseJson(expectedSignals));
}

void TestWebNet::succeededCompletionLines_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("line");
    // On success each of these kinds logs its own line.
    QTest::newRow("23") << 23 << "ReadUploadPath NetOK!";
    QTest::newRow("40") << 40 << "moveResource NetOK!";
    QTest::newRow("41") << 41 << "copyResource NetOK!";
}

void TestWebNet::succeededCompletionLines()
{
    QFETCH(int, kind);
    QFETCH(QString, line);
    m_server.routeJson("*", "/ok", "{}");
    WebNet web;
    SignalRecorder recorder(&web);
    LogCapture log;
    web.startRequest(HttpAction(kind), WebNet::Verb::PostJson, url("/ok"), "{}", new QVariant(QString("id")), kComesWithinMs);
    QVERIFY(log.waitFor(line));
    // A success emits exactly one signal.
    QCOMPARE(recorder.count(), 1);
}

void TestWebNet::replyAfterTheInstanceIsGoneIsDropped()
{
    FakePlatformServer::Reply slow;
    slow.body = R"({"itemList":[{"id":"r1"}],"commonResponse":{"success":true},"totalCount":1})";
    slow.delayMs = 200;
    m_server.routeReply("*", "/search", slow);

    SResInfoAry list;
    auto *web = new WebNet;
    SResData data;
    // The search writes its results through this pointer, so a reply handled after the delete
    // would fill list.
    data.list = &list;
    LogCapture log;
    web->startRequest(RES_SEARCH, WebNet::Verb::PostJson, url("/search"), "{}", new QVariant(QVariant::fromValue(data)), kComesWithinMs);
    // Waits until the request reached the server, so it is in flight when the instance is deleted.
    QTRY_COMPARE(m_server.requestCount(), 1);
    delete web;
    // The drop is logged during the delete itself, so no waiting is needed.
    QVERIFY(log.contains("request dropped, its WebNet is gone"));
    // The same search from another instance, answered later: the dropped reply came first.
    slow.delayMs = 400;
    m_server.routeReply("*", "/marker", slow);
    SResInfoAry markerList;
    WebNet marker;
    SResData markerData;
    markerData.list = &markerList;
    marker.startRequest(RES_SEARCH, WebNet::Verb::PostJson, url("/marker"), "{}",
                        new QVariant(QVariant::fromValue(markerData)), kComesWithinMs);
    QTRY_COMPARE_WITH_TIMEOUT(markerList.size(), 1, kComesWithinMs);
    // The first instance's list stayed empty, so its reply was dropped and not applied.
    QVERIFY(list.isEmpty());
    clearResInfoList(markerList);
}

void TestWebNet::eachInstanceHearsItsOwnReplies()
{
    m_server.route("*", "/space/*", [](const FakePlatformServer::Request &request) {
        FakePlatformServer::Reply reply;
        // The last path segment n sets both the usedSpace and the delay, e.g. "/space/3" answers
        // usedSpace 3 after 60 ms.
        const int n = request.path.section('/', -1).toInt();
        reply.body = QStringLiteral(R"({"storageList":[{"usedSpace":%1,"totalSpace":100}]})").arg(n).toUtf8();
        reply.delayMs = n * 20;
        return reply;
    });
    WebNet first;
    WebNet second;
    QSignalSpy firstSpace(&first, &WebNet::GetFolderSpaceFinished);
    QSignalSpy secondSpace(&second, &WebNet::GetFolderSpaceFinished);
    // The instances' requests interleave: first gets 3 and 2, second gets 1.
    first.startRequest(GET_FOLDER_SPACE, WebNet::Verb::Get, url("/space/3"), QString(), nullptr, kComesWithinMs);
    second.startRequest(GET_FOLDER_SPACE, WebNet::Verb::Get, url("/space/1"), QString(), nullptr, kComesWithinMs);
    first.startRequest(GET_FOLDER_SPACE, WebNet::Verb::Get, url("/space/2"), QString(), nullptr, kComesWithinMs);
    // The three answers come in any order on a busy machine: all of them have come once the
    // two instances together heard three.
    QTRY_COMPARE(firstSpace.count() + secondSpace.count(), 3);
    QCOMPARE(firstSpace.count(), 2);
    QCOMPARE(secondSpace.count(), 1);
    // The first signal argument carries usedSpace, so second must see only its own 1.
    QCOMPARE(secondSpace.first().first().toDouble(), 1.0);
    QList<double> firstValues{firstSpace.at(0).first().toDouble(), firstSpace.at(1).first().toDouble()};
    // Sorted because the two replies of first may arrive in any order.
    std::sort(firstValues.begin(), firstValues.end());
    QCOMPARE(firstValues, QList<double>({2.0, 3.0}));
}

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestWebNet)
#include "tst_webnet.moc"
