/*
 * Tests WebNet's platform requests against a local fake server: the blocking start-up requests,
 * the asynchronous account requests and the heart beat. Each case routes replies on
 * FakePlatformServer, calls one WebNet method, then checks what the server recorded (method, raw
 * target, headers, body), the process-wide values afterwards, the log lines LogCapture caught and
 * the signals a QSignalSpy or SignalRecorder saw. init drops the previous case's routes, requests
 * and log, and aims the globals at the server, so every case starts alike. A case whose reply
 * stalls lowers the time-out cap, and cleanup sets it back to 0.
 */
#include "fakeplatformserver.h"
#include "global.h"
#include "logcapture.h"
#include "loginuser.h"
#include "../webNet/platformvalues.h"
#include "queuedmarker.h"
#include "signalrecorder.h"
#include "startupplatform.h"
#include "webnet.h"
#include "waits.h"

#include <QJsonDocument>
#include <QtTest>

#include <memory>

// The start-up, account and heart-beat requests against the fake platform: what each sends and
// what its reply sets or emits.

namespace {

// Which blocking start-up call a row exercises; startupRequest switches on it and picks the reply
// fixture from it.
enum StartupCall { SystemType, DefaultEnvironment, UploadToken, ApplicationInfo };
// How the server answers a start-up row: Answered keeps routeStartupRequests' own route, Delayed
// waits 250 ms, TimedOut stalls until the capped time-out ends the call, ErrorReply answers at
// once with HTTP 500.
enum Outcome { Answered, Delayed, TimedOut, ErrorReply };

// Time-out cap in milliseconds, set only in cases whose reply stalls, so WebNet gives up after
// this long instead of waiting its own time-out.
constexpr int kStallCapMs = 400;

// The process-wide values the start-up replies set.
QJsonObject startupValues()
{
    // Every global a start-up reply may set, gathered into one object so the whole state before
    // and after a call compares in a single QCOMPARE, and any unexpected change shows in the
    // failure output.
    return QJsonObject{{"systemType", systemType},
                       {"useKnn", useKnn},
                       {"strUploadToken", strUploadToken},
                       {"securityMode", securityMode},
                       {"appKey", appKey},
                       {"appSecret", appSecret},
                       {"projectId", projectId},
                       {"casUrl", loginUser->casUrl},
                       {"oauthUrl", loginUser->oauthUrl}};
}

// Copies values with each key of changes overwritten or added: {"systemType": x, ...} with
// {"systemType": 2} gives {"systemType": 2, ...}, other keys untouched. An empty changes returns
// values unchanged, which the time-out and error rows expect.
QJsonObject withValues(QJsonObject values, const QJsonObject &changes)
{
    for (auto it = changes.begin(); it != changes.end(); ++it)
        values.insert(it.key(), it.value());
    return values;
}

} // namespace

// QTest data columns and QFETCH need the column types registered as metatypes.
Q_DECLARE_METATYPE(StartupCall)
Q_DECLARE_METATYPE(Outcome)

class TestWebNetAccount : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs initTestCase once, init and cleanup around every test function and every data
    // row, and cleanupTestCase at the end.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void startupRequest_data();
    void startupRequest();
    void startupSecretsAreNotLogged();
    void accountRequest_data();
    void accountRequest();
    void accountRequestFailure_data();
    void accountRequestFailure();
    void heartBeat();
    void heartBeatHasNoTimeout();
    void overlappingHeartBeatsAreEachHandled();
    void unansweredHeartBeatEndsWithItsInstance();

private:
    // One server for the whole run, started once; its routes and recorded requests are cleared per
    // case in init.
    FakePlatformServer m_server;
    // Made in init and dropped in cleanup, so a case's counts and waits see only its own lines.
    std::unique_ptr<LogCapture> m_log;
};

void TestWebNetAccount::initTestCase()
{
    QVERIFY(m_server.start());
}

void TestWebNetAccount::init()
{
    // Without these, requestCount() and requests().first() below would include an earlier case's
    // requests, and an earlier route could answer instead of this case's.
    m_server.clearRoutes();
    m_server.clearRequests();
    // Tenant T1 and user U1 here are the values the expected targets, bodies and log lines below
    // contain.
    platformvalues::aimAtFakePlatform(m_server, QStringLiteral("T1"), QStringLiteral("U1"));
    StartupPlatform::resetStartupValues();
    m_log = std::make_unique<LogCapture>();
    // Requests keep their own time-outs, so that a late answer is still that answer; only a case
    // of a request that is never answered shortens them.
    WebNet::setTimeoutCapForTesting(0);
}

void TestWebNetAccount::cleanup()
{
    m_log.reset();
    // Undoes a cap set by a stalled case, including one that failed before any later reset, so the
    // next case keeps full time-outs.
    WebNet::setTimeoutCapForTesting(0);
}

void TestWebNetAccount::cleanupTestCase()
{
    WebNet::setTimeoutCapForTesting(0);
}

// Four rows per start-up call, one per Outcome. Only the answered and late rows carry the expected
// changes; the time-out and error rows carry an empty object, so they expect the initial state.
void TestWebNetAccount::startupRequest_data()
{
    using namespace StartupPlatform;
    QTest::addColumn<StartupCall>("call");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<QJsonObject>("changes");

    // Content-Type expected on the GET requests; the next is the one expected on POST requests.
    // hasPlatformHeaders checks the request against the one given.
    const QByteArray get = "text/html;charset=UTF-8";
    const QByteArray json = "application/json; charset=utf-8";
    // Compared byte for byte with the recorded body, so the indentation and trailing newline are
    // part of what the request must send.
    const QByteArray envBody = "{\n    \"idList\": [\n        \"IMAGESEARCH\"\n    ],\n    \"tenantId\": \"DefaultTenant\"\n}\n";
    const QByteArray appBody = R"({"applicationParas":{"id":"","status":1}})";
    // The expected log line quotes the full URL, base URL then path. Only the two GET rows have
    // one; the POST rows pass an empty string and skip the check.
    const QString systemLine = "loadSystemType url: \"" + m_server.baseUrl() + kSystemTypePath + "\"";
    const QString tokenLine = "getSuperUploadTokenUrl: \"" + m_server.baseUrl() + kUploadTokenPath + "\"";
    // The application-information reply sets six globals at once; these are their expected values
    // after it.
    const QJsonObject appValues{{"securityMode", 1},
                                {"appKey", kAppKey},
                                {"appSecret", kAppSecret},
                                {"projectId", kProjectId},
                                {"casUrl", "https://cas.example/cas"},
                                {"oauthUrl", "https://oauth.example/oauth"}};

    // One template per call; the loop below turns each into its four outcome rows.
    struct Request
    {
        const char *name;
        StartupCall call;
        QByteArray method;
        QString path;
        QByteArray contentType;
        QByteArray body;
        QString logLine;
        QJsonObject changes;
    };
    const Request requests[] = {
        {"system type", SystemType, "GET", kSystemTypePath, get, {}, systemLine, {{"systemType", 2}}},
        {"default environment", DefaultEnvironment, "POST", kEnvironmentPath, json, envBody, {}, {{"useKnn", true}}},
        {"upload token", UploadToken, "GET", kUploadTokenPath, get, {}, tokenLine, {{"strUploadToken", kUploadToken}}},
        {"application information", ApplicationInfo, "POST", kAppLoadPath, json, appBody, {}, appValues},
    };
    for (const Request &r : requests) {
        QTest::addRow("%s answered", r.name) << r.call << Answered << r.method << r.path << r.contentType << r.body
                                             << r.logLine << r.changes;
        QTest::addRow("%s answered late", r.name) << r.call << Delayed << r.method << r.path << r.contentType
                                                  << r.body << r.logLine << r.changes;
        // An empty changes object: a stalled request must leave every value as it was.
        QTest::addRow("%s times out", r.name) << r.call << TimedOut << r.method << r.path << r.contentType << r.body
                                              << r.logLine << QJsonObject();
        QTest::addRow("%s error reply", r.name) << r.call << ErrorReply << r.method << r.path << r.contentType
                                                << r.body << r.logLine << QJsonObject();
    }
}

// A blocking start-up request has its values in place when it returns; a time-out or an error
// reply leaves every value at its initial state.
void TestWebNetAccount::startupRequest()
{
    QFETCH(StartupCall, call);
    QFETCH(Outcome, outcome);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, logLine);
    QFETCH(QJsonObject, changes);

    StartupPlatform::routeStartupRequests(m_server);
    if (outcome != Answered) {
        // The real reply text, so that a reply handed on by mistake would show in the values.
        FakePlatformServer::Reply reply;
        if (call == SystemType) {
            reply.body = "2";
        } else {
            QFile fixture(StartupPlatform::fixture(call == DefaultEnvironment ? "defaultenvironment.json"
                                                   : call == UploadToken      ? "uploadtoken.json"
                                                                              : "appload.json"));
            QVERIFY(fixture.open(QIODevice::ReadOnly));
            reply.body = fixture.readAll();
        }
        // Delayed waits 250 ms and is still expected to be read, since the cap stays 0 for it;
        // TimedOut never answers; ErrorReply keeps the real body but sends status 500.
        reply.delayMs = outcome == Delayed ? 250 : 0;
        reply.stall = outcome == TimedOut;
        reply.status = outcome == ErrorReply ? 500 : 200;
        m_server.routeReply(method, path, reply);
    }
    // Baseline taken after the routes are set and before the call; withValues applies the row's
    // changes to it for the expected state.
    const QJsonObject initial = startupValues();
    // Only the stalled row caps time-outs, so the blocking call returns after 400 ms.
    if (outcome == TimedOut)
        WebNet::setTimeoutCapForTesting(kStallCapMs);

    // A spy on Loopfinished checks each blocking call ran its wait and ended it once, whether
    // answered, timed out or refused.
    WebNet web;
    QSignalSpy loopFinished(&web, &WebNet::Loopfinished);
    QSignalSpy appInfoFinished(&web, &WebNet::loadApplicationInfoFinished);
    switch (call) {
    case SystemType: web.loadSystemType(); break;
    case DefaultEnvironment: web.loadDefaultEnvironment(); break;
    // GetUploadToken and ReadApplicaton are expected to return true in every row, time-out and
    // error included.
    case UploadToken: QVERIFY(web.GetUploadToken()); break;
    case ApplicationInfo: QVERIFY(web.ReadApplicaton()); break;
    }
    QCOMPARE(loopFinished.count(), 1);

    QCOMPARE(startupValues(), withValues(initial, changes));
    // loadApplicationInfoFinished is expected only from an application-information call that was
    // read; its time-out and error rows have empty changes and expect none.
    QCOMPARE(appInfoFinished.count(), call == ApplicationInfo && !changes.isEmpty() ? 1 : 0);

    // Exactly one request: a failed or late call is not sent again.
    QCOMPARE(m_server.requestCount(), 1);
    const FakePlatformServer::Request request = m_server.requests().first();
    QCOMPARE(request.method, method);
    QCOMPARE(request.path, path);
    // E.g. the system-type row expects GET, kSystemTypePath, "text/html;charset=UTF-8" and an
    // empty body.
    QVERIFY(StartupPlatform::hasPlatformHeaders(request, contentType));
    QCOMPARE(request.body, body);
    // Once exactly, so a line logged twice also fails.
    if (!logLine.isEmpty())
        QVERIFY2(m_log->count(logLine) == 1, qPrintable(logLine));
}

// All four start-up calls answered, over two WebNet instances; the token and secret must reach the
// globals, yet no captured line may contain either, whole or inside a longer text.
void TestWebNetAccount::startupSecretsAreNotLogged()
{
    StartupPlatform::routeStartupRequests(m_server);
    WebNet shared;
    WebNet startup;
    shared.loadSystemType();
    shared.loadDefaultEnvironment();
    startup.GetUploadToken();
    shared.ReadApplicaton();
    QCOMPARE(strUploadToken, StartupPlatform::kUploadToken);
    QCOMPARE(appSecret, StartupPlatform::kAppSecret);
    // Without lines the loop below would check nothing and pass.
    QVERIFY(!m_log->lines().isEmpty());
    for (const LogCapture::Line &line : m_log->lines()) {
        QVERIFY2(!line.text.contains(StartupPlatform::kUploadToken), qPrintable(line.text));
        QVERIFY2(!line.text.contains(StartupPlatform::kAppSecret), qPrintable(line.text));
    }
}

// A row names the WebNet method and its arguments, the tenant put on loginUser, the exact raw
// target including its percent escapes, the POST body, a log line, the server's reply and the JSON
// form of every signal the reply should emit.
void TestWebNetAccount::accountRequest_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("tenant");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("emissions");

    const QString host = m_server.baseUrl();
    QTest::newRow("user security")
        << "getUserSecurity" << QVariantList() << "T1" << QByteArray("POST")
        << QByteArray("/authorizeservice/api/security/getUserSecurity")
        << QJsonObject{{"contentList", QJsonArray{"U1"}}, {"tenantId", "T1"}} << "getUserSecurity param:"
        << QByteArray(R"({"itemList":[{"name":"机密"}]})") << QByteArray(R"({"getUserSecuritySig":[["机密"]]})");
    QTest::newRow("environment values")
        << "loadEnvironment" << QVariantList() << "T1" << QByteArray("POST")
        << QByteArray("/resourceconfigservice/api/environment/value")
        << QJsonObject{{"idList", QJsonArray{"LauncherMountConfig", "USE_VECTOR_SEARCH", "FULLTEXT_SEARCH_MODE",
                                             "KNNDEBUG"}},
                       {"tenantId", "T1"}}
        << QString() << QByteArray(R"({"item":{"items":[{"key":"KNNDEBUG","value":"1"}]}})")
        << QByteArray(R"({"loadEnviromentSig":[[[{"key":"KNNDEBUG","value":"1"}]]]})");
    QTest::newRow("visible domains")
        << "loadDomainByPid" << QVariantList() << "T1" << QByteArray("POST")
        << QByteArray("/authorizeservice/api/loadDomainByPid")
        << QJsonObject{{"pid", "PID_RESOURCE_VIEW,PID_RESOURCE_ADMIN,PID_RESOURCE_OPERATER,"
                               "PID_RESOURCE_OPERATERNORPLUS,PID_RESOURCE_OPERATERNOR"},
                       {"tenantId", "T1"},
                       {"userid", "U1"}}
        << QString() << QByteArray(R"({"item":{"domainByPidList":[{"domainId":"d1"}]}})")
        << QByteArray(R"({"loadDomainByPidListSig":[[[{"domainId":"d1"}]]]})");

    // %1 takes the first argument of getUserPrivilegeList: args {3, 1, "g1"} give domainType=3. A
    // groupId key is appended only in the row with args {1, 1, "g1"}.
    const QByteArray privilege =
        "/authorizeservice/api/userPrivilegeList?domainType=%1&notNeedGroupPrivilege=true&tenantId=T1&userIds=U1";
    const QByteArray privilegeReply = R"({"itemList":[{"privilegeId":"p1"}]})";
    // The call information is the first signal argument: "1|g1" for args {3, 1, "g1"}, an empty
    // string in the other privilege rows.
    auto privilegeSignal = [](const char *callInfo) {
        return QByteArray(R"({"getUserPrivilegeListSig":[[")") + callInfo + R"(",[{"privilegeId":"p1"}]]]})";
    };
    QTest::newRow("privileges of a group share carry the call information")
        << "getUserPrivilegeList" << QVariantList{3, 1, "g1"} << "T1" << QByteArray("GET")
        << QByteArray(privilege).replace("%1", "3") << QJsonObject() << "getUserPrivilegeUrl:" << privilegeReply
        << privilegeSignal("1|g1");
    QTest::newRow("privileges of a group name the group")
        << "getUserPrivilegeList" << QVariantList{1, 1, "g1"} << "T1" << QByteArray("GET")
        << QByteArray(privilege).replace("%1", "1") + "&groupId=g1" << QJsonObject() << "getUserPrivilegeUrl:"
        << privilegeReply << privilegeSignal("");
    QTest::newRow("privileges of a group without id")
        << "getUserPrivilegeList" << QVariantList{1, 1, ""} << "T1" << QByteArray("GET")
        << QByteArray(privilege).replace("%1", "1") << QJsonObject() << "getUserPrivilegeUrl:" << privilegeReply
        << privilegeSignal("");
    QTest::newRow("personal privileges ignore the group id")
        << "getUserPrivilegeList" << QVariantList{2, 5, "g1"} << "T1" << QByteArray("GET")
        << QByteArray(privilege).replace("%1", "2") << QJsonObject() << "getUserPrivilegeUrl:" << privilegeReply
        << privilegeSignal("");
    // A tenant or group id holding & and = is sent percent-encoded (%26, %3D) as one value, so it
    // cannot add or replace query keys; userIds stays U1 and domainType stays 1.
    QTest::newRow("an id cannot add query keys")
        << "getUserPrivilegeList" << QVariantList{1, 1, "g1&domainType=0"} << "T1&userIds=x" << QByteArray("GET")
        << QByteArray("/authorizeservice/api/userPrivilegeList?domainType=1&notNeedGroupPrivilege=true"
                      "&tenantId=T1%26userIds%3Dx&userIds=U1&groupId=g1%26domainType%3D0")
        << QJsonObject() << "getUserPrivilegeUrl:" << privilegeReply << privilegeSignal("");

    // The log line includes the server's base URL, so the full URL is checked, not just the path.
    QTest::newRow("organisation tree")
        << "tryGetOrganizationTree" << QVariantList() << "T1" << QByteArray("GET")
        << QByteArray("/authorizeservice/api/organizationTree/T1") << QJsonObject()
        << "tryGetOrganizationTree Url: \"" + host + "/authorizeservice/api/organizationTree/T1\""
        << QByteArray(R"({"item":{"children":[]}})") << QByteArray(R"({"organizationTreeSig":[[{"children":[]}]]})");
    // The slash in the tenant is sent as %2F, so "a/../b" stays one path segment and the path is
    // not walked upward.
    QTest::newRow("organisation tree of a tenant with a slash")
        << "tryGetOrganizationTree" << QVariantList() << "a/../b" << QByteArray("GET")
        << QByteArray("/authorizeservice/api/organizationTree/a%2F..%2Fb") << QJsonObject()
        << "tryGetOrganizationTree Url:" << QByteArray(R"({"item":{}})")
        << QByteArray(R"({"organizationTreeSig":[[{}]]})");

    // With true as the argument the same target gets applicationSystem=1 appended; both rows
    // expect the reply text as a string in the signal, not parsed JSON.
    const QByteArray scpIn = "/resourcemanagerservice/resource/config/in?type=6&sourceSystem=Launcher&tenantId=T1";
    QTest::newRow("ingest configurations")
        << "loadScpInList" << QVariantList{false} << "T1" << QByteArray("GET") << scpIn << QJsonObject()
        << "webnet loadScpInList url: \"" + host + QString::fromLatin1(scpIn) + "\""
        << QByteArray(R"({"scpInList":[]})") << QByteArray(R"({"loadScpInListSig":[["{\"scpInList\":[]}"]]})");
    QTest::newRow("ingest configurations of the asset library")
        << "loadScpInList" << QVariantList{true} << "T1" << QByteArray("GET") << scpIn + "&applicationSystem=1"
        << QJsonObject() << "webnet loadScpInList url:" << QByteArray(R"({"scpInList":[]})")
        << QByteArray(R"({"loadScpInListSig":[["{\"scpInList\":[]}"]]})");
}

void TestWebNetAccount::accountRequest()
{
    QFETCH(QString, request);
    QFETCH(QVariantList, args);
    QFETCH(QString, tenant);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(QJsonObject, body);
    QFETCH(QString, logLine);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, emissions);

    loginUser->tenantId = tenant;
    // Any method and any path get this reply; the exact target is checked afterwards on the
    // recorded request rather than through routing.
    m_server.routeJson("*", "/*", reply);

    WebNet web;
    SignalRecorder recorder(&web);
    if (request == QLatin1String("getUserSecurity"))
        web.getUserSecurity();
    else if (request == QLatin1String("loadEnvironment"))
        web.loadEnvironment();
    else if (request == QLatin1String("loadDomainByPid"))
        web.loadDomainByPid();
    else if (request == QLatin1String("getUserPrivilegeList"))
        web.getUserPrivilegeList(args.at(0).toInt(), args.at(1).toInt(), args.at(2).toString());
    else if (request == QLatin1String("tryGetOrganizationTree"))
        web.tryGetOrganizationTree();
    else if (request == QLatin1String("loadScpInList"))
        web.loadScpInList(args.at(0).toBool());
    QCOMPARE(m_server.requestCount(), 0); // asynchronous: nothing sent before the event loop runs

    // The first recorded emission marks that the reply was handled; only then is the request
    // inspected.
    QVERIFY(QTest::qWaitFor([&] { return recorder.count() > 0; }, kComesWithinMs));
    QCOMPARE(m_server.requestCount(), 1);
    const FakePlatformServer::Request sent = m_server.requests().first();
    QCOMPARE(sent.method, method);
    // rawTarget is the target as sent, before decoding, so the encoding rows compare the escapes
    // literally.
    QCOMPARE(sent.rawTarget, target);
    if (method == "POST") {
        QVERIFY(StartupPlatform::hasPlatformHeaders(sent, "application/json; charset=utf-8"));
        // jsonText gives the serialisation WebNet sends, so the body compares byte for byte with
        // the row's object.
        QCOMPARE(sent.body, WebNet::jsonText(body).toUtf8());
    } else {
        QVERIFY(StartupPlatform::hasPlatformHeaders(sent, "text/html;charset=UTF-8"));
        QVERIFY(sent.body.isEmpty());
    }
    if (!logLine.isEmpty())
        QVERIFY2(m_log->count(logLine) == 1, qPrintable(logLine));
    // All emissions, names and arguments, must match: an extra or missing signal fails as well as
    // a wrong argument.
    QCOMPARE(QJsonValue(recorder.emissions()), parseJson(emissions));
}

// A failed request of the login emits nothing, except those whose answer the session needs (the
// privileges, the user's security level), which are told missing, to be asked for again.
void TestWebNetAccount::accountRequestFailure_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("stall");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<QByteArray>("emissions");
    const QByteArray none = "{}";
    // Args 3, 7 and "g9" below give the call information "7|g9". The last element of answerMissing
    // is false for the stall and true for the 500.
    QTest::newRow("privileges time out")
        << "privileges" << true << "WebNet getUserPrivilegeList http fail! callbackInfo: \"7|g9\""
        << QByteArray(R"({"answerMissing":[[null,"7|g9","平台无应答",false]]})");
    QTest::newRow("privileges error") << "privileges" << false
                                      << "WebNet getUserPrivilegeList http fail! callbackInfo: \"7|g9\""
                                      << QByteArray(R"j({"answerMissing":[[null,"7|g9","平台处理请求时出错(HTTP 500)",true]]})j");
    // Rows expecting "{}" require that no signal at all is emitted.
    QTest::newRow("ingest configurations time out") << "scpIn" << true << "WebNet loadScpIn http fail" << none;
    QTest::newRow("organisation tree error") << "organization" << false << "WebNet tryGetOrganizationTree http fail!"
                                             << none;
    QTest::newRow("user security time out") << "security" << true << "getUserSecurity timeout!"
                                            << QByteArray(R"({"answerMissing":[[null,"","平台无应答",false]]})");
}

void TestWebNetAccount::accountRequestFailure()
{
    QFETCH(QString, request);
    QFETCH(bool, stall);
    QFETCH(QString, logLine);
    QFETCH(QByteArray, emissions);

    // One body holding the keys of several answers, so a failure path that read the body anyway
    // would have something to emit. A stall answers 200 late; the error answers 500 at once.
    FakePlatformServer::Reply reply;
    reply.body = R"({"itemList":[{"name":"x"}],"item":{},"scpInList":[]})";
    reply.stall = stall;
    reply.status = stall ? 200 : 500;
    m_server.routeReply("*", "/*", reply);
    if (stall)
        WebNet::setTimeoutCapForTesting(kStallCapMs);

    WebNet web;
    SignalRecorder recorder(&web);
    if (request == QLatin1String("privileges"))
        web.getUserPrivilegeList(3, 7, QStringLiteral("g9"));
    else if (request == QLatin1String("scpIn"))
        web.loadScpInList(true);
    else if (request == QLatin1String("organization"))
        web.tryGetOrganizationTree();
    else
        web.getUserSecurity();
    // Waiting for the failure's log line, then for runQueuedBefore(&web), gives queued emissions a
    // chance to run before the comparison, so a late signal would still be caught.
    QVERIFY2(m_log->waitFor(logLine), qPrintable(logLine));
    QVERIFY(runQueuedBefore(&web));
    QCOMPARE(QJsonValue(recorder.emissions()), QJsonDocument::fromJson(emissions).object());
}

void TestWebNetAccount::heartBeat()
{
    // The heart beat's answer is plain text, not JSON; it is logged as received.
    m_server.routeJson("GET", "/api/survivalNotice", "alive");
    WebNet web;
    web.sendHeart();
    QVERIFY(m_log->waitFor("sendHeartHttpFinished replystr:"));
    QCOMPARE(m_server.requestCount(), 1);
    const FakePlatformServer::Request sent = m_server.requests().first();
    QCOMPARE(sent.method, QByteArray("GET"));
    QCOMPARE(sent.rawTarget, QByteArray("/api/survivalNotice"));
    QVERIFY(StartupPlatform::hasPlatformHeaders(sent, "text/html;charset=UTF-8"));
    // The full URL appears in the log once, so the beat was sent once.
    QCOMPARE(m_log->count("webnet sendHeart url: \"" + m_server.baseUrl() + "/api/survivalNotice\""), 1);
    QCOMPARE(m_log->count("sendHeartHttpFinished httpStatus: 200"), 1);
    QCOMPARE(m_log->count("sendHeartHttpFinished replystr: \"alive\""), 1);
}

// The cap stays 0 here; the 1200 ms delay and 503 status check that the beat waits for its answer
// and logs an error status with its body instead of dropping it.
void TestWebNetAccount::heartBeatHasNoTimeout()
{
    // Longer than any request time-out of this test run.
    FakePlatformServer::Reply reply;
    reply.body = "late";
    reply.delayMs = 1200;
    reply.status = 503;
    m_server.routeReply("GET", "/api/survivalNotice", reply);
    WebNet web;
    web.sendHeart();
    QVERIFY(m_log->waitFor("sendHeartHttpFinished replystr: \"late\""));
    QCOMPARE(m_log->count("sendHeartHttpFinished httpStatus: 503"), 1);
}

void TestWebNetAccount::overlappingHeartBeatsAreEachHandled()
{
    int beat = 0;
    // The server counts arrivals: the first beat it sees is answered after 500 ms, the next at
    // once.
    m_server.route("GET", "/api/survivalNotice", [&beat](const FakePlatformServer::Request &) {
        FakePlatformServer::Reply reply;
        reply.body = ++beat == 1 ? "first" : "second";
        reply.delayMs = beat == 1 ? 500 : 0;
        return reply;
    });
    WebNet web;
    web.sendHeart();
    // Waiting until the first beat has reached the server makes it the delayed one; otherwise the
    // second could arrive first and swap the expected order.
    QTRY_COMPARE(m_server.requestCount(), 1);
    web.sendHeart();
    QVERIFY(m_log->waitFor("sendHeartHttpFinished replystr: \"first\""));
    QStringList bodies;
    for (const LogCapture::Line &line : m_log->lines()) {
        if (line.text.startsWith("sendHeartHttpFinished replystr:"))
            bodies << line.text;
    }
    // The second answer is logged before the first and both are logged, so a new beat does not
    // replace or cancel one still waiting.
    QCOMPARE(bodies, QStringList({"sendHeartHttpFinished replystr: \"second\"",
                                  "sendHeartHttpFinished replystr: \"first\""}));
}

void TestWebNetAccount::unansweredHeartBeatEndsWithItsInstance()
{
    // The first beat is never answered; a later one is, at once.
    int beat = 0;
    m_server.route("GET", "/api/survivalNotice", [&beat](const FakePlatformServer::Request &) {
        FakePlatformServer::Reply reply;
        // Only the first beat stalls; each later beat is answered at once with "later".
        reply.stall = ++beat == 1;
        reply.body = "later";
        return reply;
    });
    auto web = std::make_unique<WebNet>();
    web->sendHeart();
    QTRY_COMPARE(m_server.requestCount(), 1);
    web->sendHeart();
    QVERIFY(m_log->waitFor("sendHeartHttpFinished replystr: \"later\""));
    QCOMPARE(m_log->count("sendHeartHttpFinished"), 2); // the later beat's status and body alone
    // Destroying the instance while its first beat still waits; the count below expects that beat
    // to log nothing afterwards.
    web.reset();
    // Runs queued events so any handling set off by the destruction logs before the final count.
    QVERIFY(runQueuedBefore(QCoreApplication::instance()));
    QCOMPARE(m_log->count("sendHeartHttpFinished replystr:"), 1);
}

// Builds a core application without a GUI; these requests need only an event loop.
QTEST_GUILESS_MAIN(TestWebNetAccount)
#include "tst_webnetaccount.moc"
