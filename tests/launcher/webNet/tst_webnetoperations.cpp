/*
 * Exercises WebNet's resource requests against a local FakePlatformServer: each test routes a
 * canned reply, makes one call, then checks the request the server recorded (method, raw or
 * decoded target, headers, body) alongside the call's result, whether returned text, a status, a
 * value or recorded signal emissions. The server starts once, and its routes and recorded requests
 * are cleared before each test, so requests().first() is read as the call under test. Calls meant
 * to stall shorten WebNet's time-out with setTimeoutCapForTesting and set it back to 0 straight
 * after the call, before checks that could end the test early. Data-driven tests carry the call as
 * an Operation so one test body covers many WebNet methods.
 */
#include "baseslotsclass.h"
#include "fakeplatformserver.h"
#include "global.h"
#include "heldport.h"
#include "logcapture.h"
#include "loginuser.h"
#include "networkhelper.h"
#include "platformvalues.h"
#include "queuedmarker.h"
#include "requestmarker.h"
#include "signalrecorder.h"
#include "webnet.h"
#include "waits.h"

#include <QElapsedTimer>
#include <QJSEngine>
#include <QJsonDocument>
#include <QQmlEngine>
#include <QtTest>

#include <functional>

// The resource library's operation, access-rights, group and catalogue requests against the
// fake platform: address, headers, body, result or signal, failure objects and the cases that
// send nothing.

namespace {

using Operation = std::function<QString(WebNet &)>; // the text a synchronous request returns

// Content type expected on requests that carry a JSON body, and on the DELETE request, which sends
// no body.
const QByteArray kJson = "application/json; charset=utf-8";
// Content type the asynchronous GET requests send; the synchronous group-list GET sends none,
// which its data row gives as an empty QByteArray.
const QByteArray kGet = "text/html;charset=UTF-8";

} // namespace

// Registers the std::function alias with Qt's meta-type system so it can be a QTest data column
// and be fetched with QFETCH.
Q_DECLARE_METATYPE(Operation)

class TestWebNetOperations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void asynchronousRequest_data();
    void asynchronousRequest();
    void asynchronousFailure_data();
    void asynchronousFailure();
    void reviewSubmissionWaitsForItsOutcome();
    void synchronousRequest_data();
    void synchronousRequest();
    void synchronousTimeoutGivesTheEmptyText();
    void operationCheckWithoutLoginSendsNothing();

    void deletion_data();
    void deletion();
    void deletionWithoutIdsSendsNothing_data();
    void deletionWithoutIdsSendsNothing();
    void deletionWithoutAnswer();
    void successStatus_data();
    void successStatus();

    void extensionCheck_data();
    void extensionCheck();
    void accessRights_data();
    void accessRights();
    void tagFields_data();
    void tagFields();
    void shellInvokableReturnsTheTagFields();

private:
    // One server shared by all tests: started in initTestCase and reset per test in init, never
    // restarted.
    FakePlatformServer m_server;
};

// Starting the server once is a precondition for every test; if it cannot listen, the whole run
// stops here.
void TestWebNetOperations::initTestCase()
{
    QVERIFY(m_server.start());
    // 0 is the cap value each test restores after shortening a time-out, so the run starts from
    // the same state the tests leave behind.
    WebNet::setTimeoutCapForTesting(0);
}

void TestWebNetOperations::init()
{
    // Routes and recorded requests from the previous test are dropped so a stale route cannot
    // answer and a stale request cannot be read as first().
    m_server.clearRoutes();
    m_server.clearRequests();
    // Tenant T1 and user U1 are what the expected addresses and queries below contain, such as
    // tenantId=T1 and the T1/U1 segments of the share-link path.
    platformvalues::aimAtFakePlatform(m_server, QStringLiteral("T1"), QStringLiteral("U1"));
}

void TestWebNetOperations::cleanupTestCase()
{
    // Puts the cap back even if the last test left early.
    WebNet::setTimeoutCapForTesting(0);
}

void TestWebNetOperations::asynchronousRequest_data()
{
    // Each row gives the call, the expected method, path and decoded query, the canned reply, the
    // expected emissions as JSON keyed by signal name, and a log line that must appear.
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("signalsOut");
    QTest::addColumn<QString>("logLine");

    // Every row that takes a body sends this one, and asynchronousRequest compares the recorded
    // body against the same text.
    const QByteArray body = R"({"folderId":"f1","resourceList":["r1"]})";
    const QByteArray results = R"({"results":[{"id":"r1","success":true}]})";
    // Adapts a void WebNet member that takes a JSON string into an Operation; asynchronous calls
    // return nothing, so the Operation yields an empty text and the outcome is read from signals.
    auto call = [body](void (WebNet::*method)(QString)) {
        return Operation([body, method](WebNet &web) {
            (web.*method)(QString::fromUtf8(body));
            return QString();
        });
    };
    // The copy signal carries the platform's results plus an overall success and an empty
    // description, all inside one argument list.
    QTest::newRow("copy") << call(&WebNet::copyResource) << QByteArray("POST")
                          << "/resourcemanagerservice/api/resource/copy" << QString() << results
                          << QByteArray(R"({"copyResResultSig":[[{"results":[{"id":"r1","success":true}],)"
                                        R"("success":true,"description":""}]]})")
                          << "copyResource NetOK!";
    // A failed move shows the description being lifted: the per-result description object
    // {"zh":"重名"} becomes the top-level description string "重名", and the overall success follows
    // the result's false.
    QTest::newRow("move") << call(&WebNet::moveResource) << QByteArray("POST")
                          << "/resourcemanagerservice/api/resource/move" << QString()
                          << QByteArray(R"({"results":[{"success":false,"description":{"zh":"重名"}}]})")
                          << QByteArray(R"({"moveResResultSig":[[{"results":[{"success":false,"description":)"
                                        R"({"zh":"重名"}}],"success":false,"description":"重名"}]]})")
                          << "moveResource NetOK!";
    QTest::newRow("create folder") << call(&WebNet::createFolder) << QByteArray("POST")
                                   << "/resourcemanagerservice/api/resource/container" << QString() << results
                                   << QByteArray(R"({"createFolderRetSig":[[{"id":"r1","success":true}]]})")
                                   << QString();
    // Renaming a folder uses the same path as creating one but with PUT, and reports through the
    // same createFolderRetSig signal.
    QTest::newRow("rename folder") << call(&WebNet::editFolder) << QByteArray("PUT")
                                   << "/resourcemanagerservice/api/resource/container" << QString() << results
                                   << QByteArray(R"({"createFolderRetSig":[[{"id":"r1","success":true}]]})")
                                   << QString();
    QTest::newRow("rename resource") << call(&WebNet::updateResource) << QByteArray("PUT")
                                     << "/resourcemanagerservice/api/resource" << QString() << results
                                     << QByteArray(R"({"updateResourceSig":[[{"id":"r1","success":true}]]})")
                                     << QString();
    // These two calls take no body, so the call helper does not fit and the Operation is written
    // out.
    QTest::newRow("operation groups") << Operation([](WebNet &web) {
        web.GetOperationGroup();
        return QString();
    }) << QByteArray("GET") << "/resourcemanagerservice/api/operationGroupManager"
                                      << QString() << QByteArray(R"({"groups":[1]})")
                                      << QByteArray(R"({"GetOperationGroupSig":[[{"groups":[1]}]]})")
                                      << "operationGroupManager:";
    // The class list is the only row with a query; its tenant comes from init.
    QTest::newRow("resource classes") << Operation([](WebNet &web) {
        web.GetResourceClassify();
        return QString();
    }) << QByteArray("GET") << "/resourcemanagerservice/api/resource/class"
                                      << "tenantId=T1" << QByteArray(R"({"classes":[]})")
                                      << QByteArray(R"({"GetResourceClassifySig":[[{"classes":[]}]]})")
                                      << "GetResourceClassify:";
}

void TestWebNetOperations::asynchronousRequest()
{
    QFETCH(Operation, operation);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, signalsOut);
    QFETCH(QString, logLine);

    // Only this method and path get the reply, so a wrong method or path would leave the call
    // unanswered and the wait below would fail.
    m_server.routeJson(method, path, reply);
    WebNet web;
    SignalRecorder recorder(&web);
    LogCapture log;
    operation(web);
    // Waits for both the first emission and the log line, since the log line may arrive apart from
    // the signal.
    QVERIFY(QTest::qWaitFor([&] { return recorder.count() > 0 && log.contains(logLine); }, kComesWithinMs));
    // Retries the comparison because further emissions can still arrive after the first one
    // counted above.
    QTRY_COMPARE_WITH_TIMEOUT(QJsonValue(recorder.emissions()), parseJson(signalsOut), kComesWithinMs);
    QCOMPARE(QJsonValue(recorder.emissions()), parseJson(signalsOut));

    const FakePlatformServer::Request sent = m_server.requests().first();
    QCOMPARE(sent.method, method);
    QCOMPARE(sent.path, path);
    QCOMPARE(sent.query.toString(), query);
    // Every request must carry these two fixed headers, whatever its method.
    QCOMPARE(sent.header("zebingore"), QByteArray("ZEB"));
    QCOMPARE(sent.header("source"), QByteArray("Launcher"));
    // GET rows expect the form content type, all others the JSON one.
    QCOMPARE(sent.header("content-type"), method == "GET" ? kGet : kJson);
    // GET requests are not checked for a body; the other rows must send the body verbatim.
    if (method != "GET")
        QCOMPARE(sent.body, QByteArray(R"({"folderId":"f1","resourceList":["r1"]})"));
}

void TestWebNetOperations::asynchronousFailure_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("signalsOut"); // REASON stands for why the request failed

    // Copy and move failures carry an object with requestFailed set and the reason as a plain
    // string.
    const QByteArray moveFailure = R"({"success":false,"requestFailed":true,"description":"REASON"})";
    // Builds the one-element failure array for calls keyed by id; idFailure("c1") gives
    // [{"success":false,"requestFailed":true,"id":"c1","description":{"zh":"REASON"}}], and the id
    // matches the one in the body the row sends.
    auto idFailure = [](const char *id) {
        return QByteArray(R"([{"success":false,"requestFailed":true,"id":")") + id
            + R"(","description":{"zh":"REASON"}}])";
    };
    auto call = [](void (WebNet::*method)(QString), const char *body) {
        return Operation([method, body](WebNet &web) {
            (web.*method)(QString::fromUtf8(body));
            return QString();
        });
    };
    // Body whose container id c1 must come back in the failure object.
    const char *container = R"({"containerList":[{"id":"c1","name":"n"}]})";
    QTest::newRow("copy, like a move") << call(&WebNet::copyResource, "{}")
                                       << "/resourcemanagerservice/api/resource/copy"
                                       << QByteArray(R"({"copyResResultSig":[[)" + moveFailure + "]]}");
    QTest::newRow("move") << call(&WebNet::moveResource, "{}") << "/resourcemanagerservice/api/resource/move"
                          << QByteArray(R"({"moveResResultSig":[[)" + moveFailure + "]]}");
    QTest::newRow("create folder") << call(&WebNet::createFolder, container)
                                   << "/resourcemanagerservice/api/resource/container"
                                   << QByteArray(R"({"createFolderRetSig":[)" + idFailure("c1") + "]}");
    QTest::newRow("rename folder") << call(&WebNet::editFolder, container)
                                   << "/resourcemanagerservice/api/resource/container"
                                   << QByteArray(R"({"createFolderRetSig":[)" + idFailure("c1") + "]}");
    QTest::newRow("rename resource") << call(&WebNet::updateResource, R"({"resourceList":[{"id":"r1","name":"n"}]})")
                                     << "/resourcemanagerservice/api/resource"
                                     << QByteArray(R"({"updateResourceSig":[)" + idFailure("r1") + "]}");
    QTest::newRow("operation groups") << Operation([](WebNet &web) {
        web.GetOperationGroup();
        return QString();
    }) << "/resourcemanagerservice/api/operationGroupManager"
                                      << QByteArray(R"({"answerMissing":[[null,"","REASON",ANSWERED]]})");
    QTest::newRow("resource classes") << Operation([](WebNet &web) {
        web.GetResourceClassify();
        return QString();
    }) << "/resourcemanagerservice/api/resource/class"
                                      << QByteArray(R"({"answerMissing":[[null,"","REASON",ANSWERED]]})");
}

// Each platform fault ends in one failure that says why: no answer, the platform's error with
// its status (an error page), or an answer that cannot be read.
void TestWebNetOperations::asynchronousFailure()
{
    // Each row is run once for every fault below, with a fresh WebNet, recorder and log capture
    // per fault.
    QFETCH(Operation, operation);
    QFETCH(QString, path);
    QFETCH(QByteArray, signalsOut);

    struct Fault
    {
        int status;
        QByteArray body;
        bool stall;
        QByteArray reason;
    };
    // Five faults: a stall, two error pages with status 500, an unrecognised page with status 200
    // and an empty body with status 200; each carries the reason text the failure must contain.
    const Fault faults[] = {
        {200, "{}", true, "平台无应答"},
        {500, "<html><head><title>Error report</title></head></html>", false, "平台处理请求时出错(HTTP 500)"},
        {500, "<html><body><h1>Internal Server Error</h1></body></html>", false, "平台处理请求时出错(HTTP 500)"},
        {200, "<html><body>maintenance</body></html>", false, "平台的应答无法识别(HTTP 200)"},
        {200, "", false, "平台的应答无法识别(HTTP 200)"},
    };
    for (const Fault &fault : faults) {
        FakePlatformServer::Reply reply;
        reply.status = fault.status;
        reply.body = fault.body;
        reply.contentType = "text/html;charset=UTF-8";
        reply.stall = fault.stall;
        // Any method on this path gets the fault, and each pass replaces the previous pass's
        // route.
        m_server.routeReply("*", path, reply);
        WebNet web;
        SignalRecorder recorder(&web);
        LogCapture log;
        // Only the stall needs a shortened time-out; with the 150 ms cap the stall case ends
        // quickly instead of waiting out the full time-out.
        WebNet::setTimeoutCapForTesting(fault.stall ? 150 : 0);
        // Records the live helper count so the wait can require that the request's helpers are
        // gone again, not just that a signal came.
        const int before = NetworkHelper::liveCount();
        operation(web);
        // The expected emissions for this fault are the row's template with REASON and ANSWERED
        // filled in.
        const QJsonObject expected = parseJson(QByteArray(signalsOut)
                                                   .replace("REASON", fault.reason)
                                                   .replace("ANSWERED", fault.stall ? "false" : "true"))
                                         .toObject();
        // expected.size() is the number of signal names expected, so the wait needs at least that
        // many emissions.
        const bool done = QTest::qWaitFor(
            [&] { return NetworkHelper::liveCount() == before && recorder.count() >= expected.size(); }, kComesWithinMs);
        // Reset before QVERIFY2, because a failed check returns from the test and would otherwise
        // leave the short cap in place for later tests.
        WebNet::setTimeoutCapForTesting(0);
        QVERIFY2(done, fault.body.constData());
        QVERIFY(runQueuedBefore(&web));
        // Comparing the compact text of both documents puts the full expected and actual emissions
        // in a failure message.
        QCOMPARE(QJsonDocument(recorder.emissions()).toJson(QJsonDocument::Compact),
                 QJsonDocument(expected).toJson(QJsonDocument::Compact));
    }
}

void TestWebNetOperations::reviewSubmissionWaitsForItsOutcome()
{
    FakePlatformServer::Reply slow;
    slow.body = R"({"success":true})";
    // The 200 ms delay checks that submitCensor blocks until the answer arrives rather than
    // returning first.
    slow.delayMs = 200;
    m_server.routeReply("POST", "/resourcemanagerservice/api/resource/censor", slow);
    const QString body = R"({"columnCode":"c","columnName":"n","resourceId":"r","ruleCode":"k",)"
                         R"("submitUserId":"U1","submitUserName":"张"})";
    WebNet web;
    // A QSignalSpy is enough here because only this one signal and its first argument are checked.
    QSignalSpy outcome(&web, &WebNet::submitCensorRetSig);
    web.submitCensor(body);
    QCOMPARE(outcome.count(), 1); // already there when the call returns
    QCOMPARE(outcome.first().first().toBool(), true);
    const FakePlatformServer::Request sent = m_server.requests().first();
    QCOMPARE(sent.header("content-type"), kJson);
    QCOMPARE(QString::fromUtf8(sent.body), body);

    // Without an answer the call still returns, with no outcome.
    FakePlatformServer::Reply never;
    never.stall = true;
    m_server.routeReply("POST", "/resourcemanagerservice/api/resource/censor", never);
    // The second call stalls, so only the shortened cap lets it return.
    WebNet::setTimeoutCapForTesting(150);
    QElapsedTimer clock;
    clock.start();
    web.submitCensor(body);
    WebNet::setTimeoutCapForTesting(0);
    // It ends with its time-out, with room for a machine whose every core is busy.
    QVERIFY(clock.elapsed() < 10000);
    // Still one emission: the timed-out call emits no outcome.
    QCOMPARE(outcome.count(), 1);
}

void TestWebNetOperations::synchronousRequest_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("rawTarget");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QStringList>("logLines");

    // A non-ASCII value in the body checks that it reaches the server as UTF-8 and is compared
    // after decoding.
    const QString body = R"({"k":"值"})";
    QTest::newRow("folder under a new name")
        << Operation([body](WebNet &web) { return web.addSameResourceToNewName(body); }) << QByteArray("POST")
        << QByteArray("/resourcemanagerservice/api/resource/container/addSameResourceToNewName") << kJson
        << QStringList{"webnet addSameResourceToNewName url:", "webnet addSameResourceToNewName strRequestJson:",
                       "addSameResourceToNewName replystr:"};
    // The resource id "r/1?x#y" must stay one path segment: / becomes %2F, ? becomes %3F and #
    // becomes %23, after the T1 and U1 segments.
    QTest::newRow("share link: the id is one segment")
        << Operation([body](WebNet &web) { return web.createShareResLink("r/1?x#y", body); }) << QByteArray("POST")
        << QByteArray("/resourcemanagerservice/api/resource/shareFile/addShareFile/T1/U1/r%2F1%3Fx%23y") << kJson
        << QStringList{"webnet createShareResLink url:", "webnet createShareResLink strRequestJson:",
                       "createShareResLink replystr:"};
    QTest::newRow("remove links") << Operation([body](WebNet &web) { return web.deleteResLink(body); })
                                  << QByteArray("POST")
                                  << QByteArray("/resourcemanagerservice/api/user/folder/resourceLink/"
                                                "deleteResourceLinkByPost")
                                  << kJson
                                  << QStringList{"webnet deleteResLink url:", "webnet deleteResLink strRequestJson:",
                                                 "deleteResLink replystr:"};
    QTest::newRow("add links") << Operation([body](WebNet &web) { return web.resourceLink(body); })
                               << QByteArray("POST") << QByteArray("/resourcemanagerservice/api/user/folder/resourceLink")
                               << kJson << QStringList{"webnet resourceLink strRequestJson:", "resourceLink replystr:"};
    // The operation check logs only its reply line, so this row expects one log line.
    QTest::newRow("operation check") << Operation([body](WebNet &web) { return web.userCanOpearte(body); })
                                     << QByteArray("POST")
                                     << QByteArray("/resourcemanagerservice/api/resource/userCanOpearte") << kJson
                                     << QStringList{"postResult() replystr:"};
    QTest::newRow("update access rights") << Operation([body](WebNet &web) { return web.updateAclContent(body); })
                                          << QByteArray("POST")
                                          << QByteArray("/resourcemanagerservice/api/resource/updateAclContent")
                                          << kJson
                                          << QStringList{"webnet updateAclContent url:", "updateAclContent replystr:"};
    // The name "a&status=1" is encoded into one value, a%26status%3D1, so it cannot add a status
    // parameter; the fixed status=0 and orderBy follow the paging values 2 and 10.
    QTest::newRow("groups: the name is one value")
        << Operation([](WebNet &web) { return web.getGroupList("a&status=1", 2, 10); }) << QByteArray("GET")
        << QByteArray("/groupservice/api/groupList?tenantId=T1&name=a%26status%3D1&currentPage=2&pageSize=10"
                      "&status=0&orderBy=name:asc")
        << QByteArray() << QStringList{"webnet api/groupList url:", "api/groupList replystr:"};
}

void TestWebNetOperations::synchronousRequest()
{
    QFETCH(Operation, operation);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, rawTarget);
    QFETCH(QByteArray, contentType);
    QFETCH(QStringList, logLines);

    // Any path under this method gets the reply, so the exact address is checked from the recorded
    // raw target instead of from the route.
    m_server.routeJson(method, "/*", R"({"results":[{"success":true}]})");
    WebNet web;
    LogCapture log;
    // Synchronous calls return the reply body as text, unchanged.
    QCOMPARE(operation(web), QStringLiteral(R"({"results":[{"success":true}]})"));
    QCOMPARE(m_server.requestCount(), 1);
    const FakePlatformServer::Request sent = m_server.requests().first();
    QCOMPARE(sent.method, method);
    // The raw target is compared byte for byte, so percent-encoding is checked as sent rather than
    // after decoding.
    QCOMPARE(sent.rawTarget, rawTarget);
    QCOMPARE(sent.header("zebingore"), QByteArray("ZEB"));
    QCOMPARE(sent.header("source"), QByteArray("Launcher"));
    QCOMPARE(sent.header("content-type"), contentType);
    // Only POST rows send a body; the GET row has none to compare.
    if (method == "POST")
        QCOMPARE(QString::fromUtf8(sent.body), QStringLiteral(R"({"k":"值"})"));
    for (const QString &line : logLines)
        QVERIFY2(log.contains(line), qPrintable(line));
}

void TestWebNetOperations::synchronousTimeoutGivesTheEmptyText()
{
    FakePlatformServer::Reply never;
    never.stall = true;
    // Every method and path stalls, so none of the seven calls below gets an answer.
    m_server.routeReply("*", "/*", never);
    WebNet web;
    WebNet::setTimeoutCapForTesting(150);
    const QStringList texts{web.addSameResourceToNewName("{}"), web.createShareResLink("r", "{}"),
                            web.deleteResLink("{}"), web.resourceLink("{}"), web.userCanOpearte("{}"),
                            web.updateAclContent("{}"), web.getGroupList("", 0, 10)};
    WebNet::setTimeoutCapForTesting(0);
    // QVector<QString>(7) supplies seven null strings, which compare equal to empty ones, so each
    // stalled call must return empty text.
    QCOMPARE(texts, QStringList(QVector<QString>(7).toList()));
}

void TestWebNetOperations::operationCheckWithoutLoginSendsNothing()
{
    // loginUser is global, so it is saved and put back right after the call, before any check can
    // end the test with it still null.
    LoginUserInfo *user = loginUser;
    loginUser = nullptr;
    WebNet web;
    LogCapture log;
    const QString text = web.userCanOpearte(R"({"operation":"delete"})");
    loginUser = user;
    // Without a login the call returns "{}" rather than the empty text a time-out gives.
    QCOMPARE(text, QStringLiteral("{}"));
    QVERIFY(log.contains("webnet userCanOpearte userCanOpearte sLoginInfo is null return"));
    // Counts requests other than the heartbeat, since the check is that the operation itself sent
    // nothing.
    QCOMPARE(requestsBesideHeartbeat(web, m_server), 0);
}

void TestWebNetOperations::deletion_data()
{
    QTest::addColumn<QString>("idsQuery");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("query");

    // Query tail the deletion always appends after the ids.
    const QByteArray fixed = "userId=U1&sourceSystem=ZEB&syncMode=1&deleteQuote=0";
    QTest::newRow("two resources") << "id=r1&id=r2&" << 200 << "id=r1&id=r2&" + fixed;
    // deleteResource returns the HTTP status as it came, so 204 and 404 are returned too, not only
    // 200.
    QTest::newRow("204 is returned") << "id=r1&" << 204 << "id=r1&" + fixed;
    QTest::newRow("404 is returned") << "id=r1&" << 404 << "id=r1&" + fixed;
    // Reserved characters inside ids are encoded so each id stays one value: the input
    // "id=a&b=c&id=d#e?f/g&" gives the ids a%26b%3Dc and d%23e%3Ff%2Fg.
    QTest::newRow("ids holding & = # ? /") << "id=a&b=c&id=d#e?f/g&" << 200
                                           << "id=a%26b%3Dc&id=d%23e%3Ff%2Fg&" + fixed;
}

void TestWebNetOperations::deletion()
{
    QFETCH(QString, idsQuery);
    QFETCH(int, status);
    QFETCH(QByteArray, query);

    // The status column sets the reply's status so the return value can be compared with it.
    m_server.routeJson("DELETE", "/resourcemanagerservice/api/resource", R"({"success":true})", status);
    WebNet web;
    LogCapture log;
    QCOMPARE(web.deleteResource(idsQuery), status);
    QCOMPARE(m_server.requestCount(), 1);
    const FakePlatformServer::Request sent = m_server.requests().first();
    QCOMPARE(sent.method, QByteArray("DELETE"));
    // The raw target shows the exact order: the ids, then the fixed tail.
    QCOMPARE(sent.rawTarget, "/resourcemanagerservice/api/resource?" + query);
    QCOMPARE(sent.header("content-type"), kJson);
    QCOMPARE(sent.header("zebingore"), QByteArray("ZEB"));
    QVERIFY(log.contains("webnet deleteResource url:"));
    QVERIFY(log.contains("deleteResource replystr:"));
}

void TestWebNetOperations::deletionWithoutIdsSendsNothing_data()
{
    QTest::addColumn<QString>("idsQuery");
    // Each row lacks a usable id: empty text, a lone separator, ids with empty values, or only a
    // different key.
    QTest::newRow("empty") << QString();
    QTest::newRow("separator only") << "&";
    QTest::newRow("empty ids") << "id=&id=&";
    QTest::newRow("no id key") << "userId=U2&";
}

void TestWebNetOperations::deletionWithoutIdsSendsNothing()
{
    QFETCH(QString, idsQuery);
    WebNet web;
    // 0 is returned when nothing is sent, the same value a time-out or refused connection gives.
    QCOMPARE(web.deleteResource(idsQuery), 0);
    QCOMPARE(requestsBesideHeartbeat(web, m_server), 0);
}

void TestWebNetOperations::deletionWithoutAnswer()
{
    // Pins the real time-out, which the cap below shortens to 200 ms for this call.
    QCOMPARE(WebNet::kDeleteResourceTimeoutMs, 60000);
    // No answer within the (shortened) time-out.
    FakePlatformServer::Reply never;
    never.stall = true;
    m_server.routeReply("DELETE", "/resourcemanagerservice/api/resource", never);
    WebNet web;
    WebNet::setTimeoutCapForTesting(200);
    QElapsedTimer clock;
    clock.start();
    const int status = web.deleteResource("id=r1&");
    WebNet::setTimeoutCapForTesting(0);
    QCOMPARE(status, 0);
    // It ends with its time-out, with room for a machine whose every core is busy.
    QVERIFY(clock.elapsed() < 10000);

    // No connection.
    const HeldPort refused; // nothing listens there, and nothing can while it is held
    QVERIFY(refused.isValid());
    // Points the global host at the held port so the next call is refused at once; the same WebNet
    // object is reused.
    hostAddress = QStringLiteral("http://127.0.0.1:%1").arg(refused.port());
    QCOMPARE(web.deleteResource("id=r1&"), 0);
}

void TestWebNetOperations::successStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("success");
    // Success is the range 200 to 299 inclusive; 199 and 302 fall just outside it.
    QTest::newRow("0") << 0 << false;
    QTest::newRow("199") << 199 << false;
    QTest::newRow("200") << 200 << true;
    QTest::newRow("204") << 204 << true;
    QTest::newRow("299") << 299 << true;
    QTest::newRow("302") << 302 << false;
    QTest::newRow("500") << 500 << false;
}

void TestWebNetOperations::successStatus()
{
    QFETCH(int, status);
    QFETCH(bool, success);
    QCOMPARE(WebNet::isSuccessStatus(status), success);
}

void TestWebNetOperations::extensionCheck_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("stall");
    QTest::addColumn<bool>("supported");

    // The reply's list holds "MXF" for the extension ".mxf", and that is reported as supported.
    QTest::newRow("listed") << ".mxf" << QByteArray(R"({"fileTypeList":[{"id":"MXF"}]})") << 200 << false << true;
    QTest::newRow("empty list") << ".xyz" << QByteArray(R"({"fileTypeList":[]})") << 200 << false << false;
    QTest::newRow("no list") << ".xyz" << QByteArray("{}") << 200 << false << false;
    // A reply that is not an object, an error page or no answer all give true; only a readable
    // list without the extension gives false.
    QTest::newRow("not an object") << ".xyz" << QByteArray("[]") << 200 << false << true;
    QTest::newRow("error page") << ".xyz" << QByteArray("<html>Error report</title></html>") << 500 << false
                                << true;
    QTest::newRow("no answer") << ".xyz" << QByteArray() << 200 << true << true;
    // The whole text, & included, must be sent as one extension value, checked below after
    // decoding.
    QTest::newRow("extension from a file name") << ".a&extension=.mp4" << QByteArray(R"({"fileTypeList":[]})")
                                                << 200 << false << false;
}

void TestWebNetOperations::extensionCheck()
{
    QFETCH(QString, extension);
    QFETCH(QByteArray, reply);
    QFETCH(int, status);
    QFETCH(bool, stall);
    QFETCH(bool, supported);

    FakePlatformServer::Reply answer;
    answer.body = reply;
    answer.status = status;
    answer.stall = stall;
    m_server.routeReply("GET", "/storagemanagerservice/api/storage/fileType", answer);
    WebNet web;
    LogCapture log;
    // Only the stall row shortens the time-out.
    WebNet::setTimeoutCapForTesting(stall ? 150 : 0);
    const bool result = web.checkFileTypeCanSupport(extension);
    WebNet::setTimeoutCapForTesting(0);
    QCOMPARE(result, supported);
    const FakePlatformServer::Request sent = m_server.requests().first();
    // The decoded query must hold exactly one item, the extension, so nothing inside it was split
    // into further parameters.
    QCOMPARE(sent.query.queryItems(QUrl::FullyDecoded),
             (QList<QPair<QString, QString>>{{"extension", extension}}));
    QVERIFY(log.contains("webnet checkFileTypeCanSupport url:"));
}

void TestWebNetOperations::accessRights_data()
{
    QTest::addColumn<bool>("needParent");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("expected");

    // The trailing ";" of the access-rights text is dropped and the rest returned as it came.
    QTest::newRow("own rights") << false << QByteArray(R"({"aclContentName":"u1:张三,0,read;g1:组,1,write;"})")
                                << "u1:张三,0,read;g1:组,1,write";
    QTest::newRow("inherited rights") << true << QByteArray(R"({"aclContentName":"u1:a,0,read;"})")
                                      << "u1:a,0,read";
    QTest::newRow("empty") << false << QByteArray(R"({"aclContentName":""})") << QString();
    // When there is no closing ";", the text is returned whole, its last character included.
    QTest::newRow("no closing ; keeps its last character") << false << QByteArray(R"({"aclContentName":"u1:a,0,read"})")
                                                           << "u1:a,0,read";
    // A reply that is not an object gives an empty result.
    QTest::newRow("not an object") << false << QByteArray("[]") << QString();
}

void TestWebNetOperations::accessRights()
{
    QFETCH(bool, needParent);
    QFETCH(QByteArray, reply);
    QFETCH(QString, expected);

    m_server.routeJson("GET", "/resourcemanagerservice/api/resource/getAclContent", reply);
    WebNet web;
    LogCapture log;
    QCOMPARE(web.getAclContentList("r&1", needParent), expected);
    const FakePlatformServer::Request sent = m_server.requests().first();
    // The resource id "r&1" must arrive as one value; needParent=0 is added only when parents are
    // not wanted, and nothing is added when they are.
    QList<QPair<QString, QString>> query{{"tenantId", "T1"}, {"resourceId", "r&1"}};
    if (!needParent)
        query.append(qMakePair(QStringLiteral("needParent"), QStringLiteral("0")));
    QCOMPARE(sent.query.queryItems(QUrl::FullyDecoded), query);
    QVERIFY(log.contains("webnet getAclContentList url:"));
    QVERIFY(log.contains("getAclContentList replystr:"));
}

void TestWebNetOperations::tagFields_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("stall");
    QTest::addColumn<QByteArray>("expected"); // "defaults" for the four default fields

    // Each category object maps a display name to a list of {key: name} pairs, and each pair
    // becomes a field with empty tags; a category whose list is empty gives one field keyed by the
    // category itself with the display name as its name.
    QTest::newRow("fields and a category without fields")
        << QByteArray(R"({"tagCategory":[{"tagTime":{"时间":[{"tagTime1":"传统节假日"},{"tagTime2":"年代纪元"}]}},)"
                      R"({"tagPerson":{"人物":[]}}]})")
        << false
        << QByteArray(R"([{"category":"tagTime","key":"tagTime1","name":"传统节假日","tags":[]},)"
                      R"({"category":"tagTime","key":"tagTime2","name":"年代纪元","tags":[]},)"
                      R"({"category":"tagPerson","key":"tagPerson","name":"人物","tags":[]}])");
    // Objects are read in sorted key order and only the first key is used: "a" over "b", "A" over
    // "Z", then "x" over "y", so one field results and the empty object adds nothing.
    QTest::newRow("only the smallest key of an object counts")
        << QByteArray(R"({"tagCategory":[{"b":{"B":[]},"a":{"Z":[],"A":[{"y":"Y","x":"X"},{}]}}]})") << false
        << QByteArray(R"([{"category":"a","key":"x","name":"X","tags":[]}])");
    // Each of these replies falls back to the four default fields.
    QTest::newRow("empty list") << QByteArray(R"({"tagCategory":[]})") << false << QByteArray("defaults");
    QTest::newRow("elements without members") << QByteArray(R"({"tagCategory":[{},{"a":{}}]})") << false
                                              << QByteArray("defaults");
    QTest::newRow("not an object") << QByteArray("[1]") << false << QByteArray("defaults");
    QTest::newRow("no answer") << QByteArray() << true << QByteArray("defaults");
}

void TestWebNetOperations::tagFields()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, stall);
    QFETCH(QByteArray, expected);

    FakePlatformServer::Reply answer;
    answer.body = reply;
    answer.stall = stall;
    m_server.routeReply("GET", "/resourcemanagerservice/api/resource/classTagCategory", answer);
    // The placeholder is swapped for the default fields here so the data rows stay short.
    if (expected == "defaults")
        expected = R"([{"category":"tagPerson","key":"tagPerson","name":"人物","tags":[]},)"
                   R"({"category":"tagTime","key":"tagTime","name":"时间","tags":[]},)"
                   R"({"category":"tagLocation","key":"tagLocation","name":"地点","tags":[]},)"
                   R"({"category":"tagOther","key":"tagOther","name":"内容","tags":[]}])";
    WebNet web;
    LogCapture log;
    WebNet::setTimeoutCapForTesting(stall ? 150 : 0);
    const QJsonArray fields = web.loadClassTagCategory("c1,c2");
    WebNet::setTimeoutCapForTesting(0);
    QCOMPARE(QJsonValue(fields), parseJson(expected));
    const FakePlatformServer::Request sent = m_server.requests().first();
    // The category ids "c1,c2" travel as one ccid value, before the tenant.
    QCOMPARE(sent.query.queryItems(QUrl::FullyDecoded),
             (QList<QPair<QString, QString>>{{"ccid", "c1,c2"}, {"tenantId", "T1"}}));
    QVERIFY(log.contains("webnet classTagCategory url:"));
    QVERIFY(log.contains("loadClassTagCategory replystr:"));
}

void TestWebNetOperations::shellInvokableReturnsTheTagFields()
{
    FakePlatformServer::Reply slow;
    slow.body = R"({"tagCategory":[{"tagOther":{"内容":[{"k1":"事件"}]}}]})";
    slow.delayMs = 100;
    // The 100 ms delay checks that the script call waits for the reply before returning the
    // fields.
    m_server.routeReply("GET", "/resourcemanagerservice/api/resource/classTagCategory", slow);
    // Both constructor arguments are null; only the invokable call below is used.
    BaseSlotsClass shell(nullptr, nullptr);
    QJSEngine engine;
    engine.globalObject().setProperty("shell", engine.newQObject(&shell));
    // The shell lives on the stack, so C++ ownership keeps the engine from deleting it.
    QQmlEngine::setObjectOwnership(&shell, QQmlEngine::CppOwnership);
    const QJSValue result = engine.evaluate(
        "var f = shell.loadClassTagCategory('c9'); f.length + ':' + f[0].key + ':' + f[0].name + ':' + f[0].tags.length");
    // One field with key k1, its name from the reply and no tags shows the array reaches the
    // script intact.
    QCOMPARE(result.toString(), QStringLiteral("1:k1:事件:0"));
    QCOMPARE(m_server.requests().first().query.queryItemValue("ccid"), QStringLiteral("c9"));
}

QTEST_MAIN(TestWebNetOperations)
#include "tst_webnetoperations.moc"
