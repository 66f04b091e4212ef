/*
 * Tests WebNet's download-service and upload-reservation requests against one FakePlatformServer.
 * Before each row, init resets the server's routes, requests and faults, aims the platform globals
 * at it with tenant T1 and user U1, and sets both download target ids. The send helper maps each
 * Call value to one WebNet method with fixed arguments, so the table-driven tests can share the
 * calls. The tests compare sent bodies with JSON fixture files, and they check the recorded
 * method, path, query and headers, the signals that SignalRecorder captures as JSON, the log
 * lines, and the download-target globals. The later tests cover failures and time-outs, and the
 * limit of WebNet::kFileListsInFlight file-list requests out at once.
 */
#include "fakeplatformserver.h"
#include "global.h"
#include "logcapture.h"
#include "loginuser.h"
#include "platformvalues.h"
#include "queuedmarker.h"
#include "requestmarker.h"
#include "requestssettled.h"
#include "signalrecorder.h"
#include "webnet.h"
#include "waits.h"

#include <QFile>
#include <QJsonDocument>
#include <QtTest>

// The download service and storage reservation requests against the fake platform: the
// bodies they send (golden fixtures), their addresses, and what their replies, time-outs and
// failures give the two task managers.

namespace {

// A missing file gives an object naming that file, so the comparison fails and shows which fixture
// is absent rather than matching an empty body. Invalid JSON gives an empty object.
QJsonObject fixture(const QString &name)
{
    QFile file(QStringLiteral(TEST_FIXTURES_DIR "/webNet/transfer/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject{{"missing fixture", name}};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// A body that is not a JSON object parses to an empty object, which then differs from any
// non-empty fixture.
QJsonObject bodyOf(const FakePlatformServer::Request &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// One value for each WebNet request that send can start; the metatype declaration below lets it
// serve as a QTest data column.
enum class Call {
    Application,
    Targets,
    FilesByResourceId,
    FilesByTaskId,
    TaskIdList,
    StatusReport,
    Reservation,
    GroupedReservation,
};

} // namespace

Q_DECLARE_METATYPE(Call)

class TestWebNetTransfer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void applicationBody_data();
    void applicationBody();
    void applicationWithoutTargetSendsNothing_data();
    void applicationWithoutTargetSendsNothing();
    void reservationBody_data();
    void reservationBody();
    void request_data();
    void request();
    void failureGivesOnlyTheLogLine_data();
    void failureGivesOnlyTheLogLine();
    void reservationAlwaysAnswersTheUploadSide_data();
    void reservationAlwaysAnswersTheUploadSide();
    void fileListsGoOutAFewAtATime_data();
    void fileListsGoOutAFewAtATime();

private:
    // Only the Application call checks a return value; the other calls are judged by what the
    // server records.
    void send(WebNet &web, Call call, const QString &argument);

    FakePlatformServer m_server;
};

void TestWebNetTransfer::initTestCase()
{
    QVERIFY(m_server.start());
    WebNet::setTimeoutCapForTesting(0);
}

void TestWebNetTransfer::init()
{
    m_server.clearRoutes();
    m_server.clearRequests();
    m_server.clearFaults();
    platformvalues::aimAtFakePlatform(m_server, QStringLiteral("T1"), QStringLiteral("U1"));
    downloadTargetId = QStringLiteral("target-prod");
    downloadAssetLibTargetId = QStringLiteral("target-asset");
    downloadTargetName.clear();
    downloadAssetLibTargetName.clear();
}

void TestWebNetTransfer::cleanupTestCase()
{
    WebNet::setTimeoutCapForTesting(0);
}

// Starts one request of the table with a fixed set of arguments; argument is the id the
// request carries in its address or context.
void TestWebNetTransfer::send(WebNet &web, Call call, const QString &argument)
{
    switch (call) {
    case Call::Application:
        // A failed QVERIFY here returns from send only, so the caller still goes on to its own
        // waits.
        QVERIFY(web.addDownloadApplication("app-1", argument, "res-1", "新闻 片段", 250, 1000, true, false));
        break;
    case Call::Targets:
        web.loadDownLoadTargetId();
        break;
    case Call::FilesByResourceId:
        web.loadDownloadFilesByResourceId(argument, R"({"idList":["res-1"],"isLow":true})");
        break;
    case Call::FilesByTaskId:
        web.loadDownloadFilesByTskId(argument, R"({"isFolder":false,"requestId":"r1","taskId":"task-1"})");
        break;
    case Call::TaskIdList:
        web.loadDownloadTaskIdListByApplicationId(argument);
        break;
    case Call::StatusReport:
        // updateStatusToServer takes a full URL, so the address is built from hostAddress, which
        // init aims at the fake.
        web.updateStatusToServer(hostAddress + "/downloadservice/api/downloadTask/update",
                                 QJsonObject{{"id", argument}, {"result", 100}, {"desc", "success"}});
        break;
    case Call::Reservation:
        web.ReadUploadPath(argument, "a.mp4", 42, "group-7", 1, "folder-9");
        break;
    case Call::GroupedReservation:
        web.requestUploadPath(argument, R"({"oriFileName":".mp4"})");
        break;
    }
}

// The second row uses the asset library, a low bitrate and a fractional out point far above 32-bit
// range; each row's expected body is a fixture file.
void TestWebNetTransfer::applicationBody_data()
{
    QTest::addColumn<QString>("taskId");
    QTest::addColumn<QString>("resourceId");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("inpoint");
    QTest::addColumn<double>("outpoint");
    QTest::addColumn<bool>("highBitrate");
    QTest::addColumn<bool>("isAssetLib");
    QTest::addColumn<QString>("applicationId");
    QTest::addColumn<QString>("expected");

    QTest::newRow("production library, high bitrate")
        << "task-1" << "res-1" << "新闻 片段" << 250.0 << 1000.0 << true << false << "app-1"
        << "application-production-high.json";
    QTest::newRow("asset library, low bitrate, large out point")
        << "task-2" << "res-2" << "clip" << 0.0 << 90000000000.5 << false << true << "app-2"
        << "application-assetlib-low.json";
}

void TestWebNetTransfer::applicationBody()
{
    QFETCH(QString, taskId);
    QFETCH(QString, resourceId);
    QFETCH(QString, name);
    QFETCH(double, inpoint);
    QFETCH(double, outpoint);
    QFETCH(bool, highBitrate);
    QFETCH(bool, isAssetLib);
    QFETCH(QString, applicationId);
    QFETCH(QString, expected);

    m_server.routeJson("POST", "/downloadservice/downloadApplication/addDownloadApplication",
                       R"({"item":{"taskList":["t"],"success":true}})");
    WebNet web;
    QSignalSpy applied(&web, &WebNet::addDownloadApplicationSig);
    LogCapture log;
    QVERIFY(web.addDownloadApplication(applicationId, taskId, resourceId, name, inpoint, outpoint, highBitrate,
                                       isAssetLib));
    // The addDownloadApplicationSig emission follows the reply, so the request is recorded by then
    // and can be read.
    QVERIFY(applied.wait(kComesWithinMs));
    QCOMPARE(bodyOf(m_server.requests().first()), fixture(expected));
    QVERIFY(log.contains("webnet addDownloadApplication strRequestJson:"));
}

void TestWebNetTransfer::applicationWithoutTargetSendsNothing_data()
{
    QTest::addColumn<bool>("isAssetLib");
    QTest::newRow("production library") << false;
    QTest::newRow("asset library") << true;
}

void TestWebNetTransfer::applicationWithoutTargetSendsNothing()
{
    QFETCH(bool, isAssetLib);
    // Only the target of the resource's own library counts.
    (isAssetLib ? downloadAssetLibTargetId : downloadTargetId).clear();
    WebNet web;
    LogCapture log;
    QVERIFY(!web.addDownloadApplication("app", "task", "res", "n", 0, 1, false, isAssetLib));
    QVERIFY(log.contains("addDownloadApplication targetid isEmpty"));
    QCOMPARE(requestsBesideHeartbeat(web, m_server), 0);
}

void TestWebNetTransfer::reservationBody_data()
{
    QTest::addColumn<QString>("domainId");
    QTest::addColumn<int>("domainType");
    QTest::addColumn<QString>("folderId");
    QTest::addColumn<QString>("expected");

    // By the row names, types 1 and 13 keep the given domainId, while types 0, 2 and 4 do not use
    // the "ignored" value. With type 2, the folder "U1", which is the user id set in init, is the
    // personal-root case. The size 5368709121 is above 2^32 and must survive the JSON body
    // exactly.
    QTest::newRow("0 public") << "ignored" << 0 << "folder-9" << "reservation-public.json";
    QTest::newRow("1 group keeps its domain") << "group-7" << 1 << "folder-9" << "reservation-group.json";
    QTest::newRow("2 personal root") << "ignored" << 2 << "U1" << "reservation-personal-root.json";
    QTest::newRow("2 personal folder") << "ignored" << 2 << "folder-9" << "reservation-personal-folder.json";
    QTest::newRow("4 asset library") << "ignored" << 4 << "folder-9" << "reservation-assetlib.json";
    QTest::newRow("13 keeps its domain") << "domain-x" << 13 << "folder-9" << "reservation-other.json";
}

void TestWebNetTransfer::reservationBody()
{
    QFETCH(QString, domainId);
    QFETCH(int, domainType);
    QFETCH(QString, folderId);
    QFETCH(QString, expected);

    source = QStringLiteral("Ingest"); // the body names the client, not the setting
    m_server.routeJson("POST", "/vun/api/app/appoinment", R"({"path":"/p"})");
    WebNet web;
    QSignalSpy reserved(&web, &WebNet::ReadFolderPathFinished);
    LogCapture log;
    // First the built body is checked on its own; then the same arguments go through
    // ReadUploadPath, and the sent body must match the same fixture.
    const QString built =
        web.CreateReadUploadPathRequest("file-1", "a b&c.mp4", Q_INT64_C(5368709121), domainId, domainType, folderId);
    QCOMPARE(QJsonDocument::fromJson(built.toUtf8()).object(), fixture(expected));
    QVERIFY(log.contains("CreateReadUploadPathRequest jsonObj:"));

    web.ReadUploadPath("file-1", "a b&c.mp4", Q_INT64_C(5368709121), domainId, domainType, folderId);
    QVERIFY(reserved.wait(kComesWithinMs));
    QCOMPARE(bodyOf(m_server.requests().first()), fixture(expected));
    // The signal carries the reply object with taskId set to the file id.
    QCOMPARE(reserved.first().first().toJsonObject(), QJsonObject({{"path", "/p"}, {"taskId", "file-1"}}));
}

void TestWebNetTransfer::request_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");
    // signalsOut maps each signal name to a list of its emissions, and each emission is a list of
    // its arguments, so "[[]]" means one emission with no arguments.
    QTest::addColumn<QByteArray>("body"); // JSON, compared parsed; empty: no body
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("signalsOut");
    QTest::addColumn<QString>("logLine");

    // Of the returned task list, only the first id "t9" is emitted, together with true.
    QTest::newRow("application") << Call::Application << "task-1" << QByteArray("POST")
                                 << "/downloadservice/downloadApplication/addDownloadApplication" << QString()
                                 << QByteArray() << QByteArray(R"({"item":{"taskList":["t9","t8"],"success":true}})")
                                 << QByteArray(R"({"addDownloadApplicationSig":[["t9",true]]})") << QString();
    // The type 11 entry becomes downloadTargetId and the type 1 entry becomes
    // downloadAssetLibTargetId, as the request test checks afterwards.
    QTest::newRow("targets") << Call::Targets << QString() << QByteArray("GET")
                             << "/vun/api/app/loadLocalDownloadTargetList" << "tenantId=T1&userId=U1" << QByteArray()
                             << QByteArray(R"([{"id":"d2","type":11,"name":"x"},{"id":"a1","type":1,"name":"y"}])")
                             << QByteArray(R"({"downloadTargetsLoaded":[[]]})")
                             << "loadLocalDownloadTargetIdUrl: \"" + m_server.baseUrl()
                                    + "/vun/api/app/loadLocalDownloadTargetList?tenantId=T1&userId=U1\"";
    QTest::newRow("files by resource id")
        << Call::FilesByResourceId << "task-1" << QByteArray("POST")
        << "/downloadservice/api/downloadApplication/loadDownloadFilesByResIds" << QString()
        << QByteArray(R"({"idList":["res-1"],"isLow":true})") << QByteArray(R"({"fileList":[1]})")
        << QByteArray(R"({"loadDownloadFileInfoByResIdRetSig":[["task-1",{"fileList":[1]}]]})") << QString();
    QTest::newRow("files by task id")
        << Call::FilesByTaskId << "task-1" << QByteArray("POST")
        << "/downloadservice/api/downloadApplication/loadDownloadFilesById" << QString()
        << QByteArray(R"({"isFolder":false,"requestId":"r1","taskId":"task-1"})") << QByteArray(R"({"f":2})")
        << QByteArray(R"({"loadDownloadFileInfoRetSig":[["task-1",{"f":2}]]})") << QString();
    QTest::newRow("task ids of an application")
        << Call::TaskIdList << "app-7" << QByteArray("GET")
        << "/downloadservice/api/downloadApplication/loadTaskIdListByApplicationId" << "id=app-7" << QByteArray()
        << QByteArray(R"({"idList":["x"]})") << QByteArray(R"({"loadDownTaskByAppIdSig":[[{"idList":["x"]}]]})")
        << "webnet loadDownloadTaskIdListByApplicationId url:";
    // Every '&', '=', '#', '/' and '?' in the id is percent-encoded, so the query keeps a single
    // id item.
    QTest::newRow("task ids: an id cannot add a parameter")
        << Call::TaskIdList << "a&id=b#c/d?e" << QByteArray("GET")
        << "/downloadservice/api/downloadApplication/loadTaskIdListByApplicationId" << "id=a%26id%3Db%23c%2Fd%3Fe"
        << QByteArray() << QByteArray("{}") << QByteArray(R"({"loadDownTaskByAppIdSig":[[{}]]})") << QString();
    // The reply is only logged; no signal is emitted.
    QTest::newRow("finished-task report")
        << Call::StatusReport << "task-3" << QByteArray("POST") << "/downloadservice/api/downloadTask/update"
        << QString() << QByteArray(R"({"desc":"success","id":"task-3","result":100})") << QByteArray("true")
        << QByteArray("{}") << "updateDownloadStatusResult: \"true\"";
    // The reply's own taskId "x" is replaced in the signal by the file id that was asked for.
    QTest::newRow("reservation of one file")
        << Call::Reservation << "file-1" << QByteArray("POST") << "/vun/api/app/appoinment" << QString()
        << QByteArray(R"({"domainId":"group-7","folderId":"folder-9","oriFileName":"a.mp4","source":"Launcher",)"
                      R"("tenantId":"T1","ticketList":[{"fileId":"file-1","sizeReserved":42}]})")
        << QByteArray(R"({"path":"/s","taskId":"x"})")
        << QByteArray(R"({"ReadFolderPathFinished":[[{"path":"/s","taskId":"file-1"}]]})") << "ReadUploadPath NetOK!";
    QTest::newRow("grouped reservation") << Call::GroupedReservation << "f1,f2" << QByteArray("POST")
                                         << "/vun/api/app/appoinment" << QString()
                                         << QByteArray(R"({"oriFileName":".mp4"})") << QByteArray(R"({"path":"/g"})")
                                         << QByteArray(R"({"ReadFolderPathFinished":[[{"path":"/g","taskId":"f1,f2"}]]})")
                                         << QString();
}

void TestWebNetTransfer::request()
{
    QFETCH(Call, call);
    QFETCH(QString, argument);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, signalsOut);
    QFETCH(QString, logLine);

    // Only the Application row needs a target. Clearing both targets also lets the Targets row
    // prove that the reply fills them.
    downloadTargetId.clear();
    downloadAssetLibTargetId.clear();
    if (call == Call::Application)
        downloadTargetId = QStringLiteral("target-prod");
    m_server.routeJson(method, path, reply);
    WebNet web;
    SignalRecorder recorder(&web);
    LogCapture log;
    send(web, call, argument);
    // Waits, in order, for the single request, for a networkhelper.cpp log line together with the
    // row's line, and then for the emissions to match, so that the checks below read a finished
    // exchange.
    QTRY_COMPARE(m_server.requestCount(), 1);
    QVERIFY(QTest::qWaitFor([&] { return log.countFrom("networkhelper.cpp") > 0 && log.contains(logLine); }, kComesWithinMs));
    QTRY_COMPARE_WITH_TIMEOUT(QJsonValue(recorder.emissions()), parseJson(signalsOut), kComesWithinMs);

    const FakePlatformServer::Request sent = m_server.requests().first();
    QCOMPARE(sent.method, method);
    QCOMPARE(sent.path, path);
    QCOMPARE(sent.query.toString(QUrl::FullyEncoded), query);
    QCOMPARE(sent.header("zebingore"), QByteArray("ZEB"));
    QCOMPARE(sent.header("source"), QByteArray("Launcher"));
    // GET requests carry a text/html content type and POST requests a JSON one.
    QCOMPARE(sent.header("content-type"), method == "GET" ? QByteArray("text/html;charset=UTF-8")
                                                          : QByteArray("application/json; charset=utf-8"));
    if (!body.isEmpty())
        QCOMPARE(bodyOf(sent), parseJson(body).toObject());
    QCOMPARE(QJsonValue(recorder.emissions()), parseJson(signalsOut));
    if (call == Call::Targets) {
        QCOMPARE(downloadTargetId, QStringLiteral("d2"));
        QCOMPARE(downloadAssetLibTargetId, QStringLiteral("a1"));
    }
}

void TestWebNetTransfer::failureGivesOnlyTheLogLine_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("timeoutLine");

    QTest::newRow("application") << Call::Application << "/downloadservice/downloadApplication/addDownloadApplication"
                                 << "addDownloadApplication timeout!";
    QTest::newRow("targets") << Call::Targets << "/vun/api/app/loadLocalDownloadTargetList"
                             << "loadDownLoadTargetId timeout!";
    QTest::newRow("files by resource id") << Call::FilesByResourceId
                                          << "/downloadservice/api/downloadApplication/loadDownloadFilesByResIds"
                                          << "loadDownloadFilesByResourceId timeout!";
    QTest::newRow("files by task id") << Call::FilesByTaskId
                                      << "/downloadservice/api/downloadApplication/loadDownloadFilesById"
                                      << "loadDownloadFilesByTskId timeout!";
    QTest::newRow("task ids") << Call::TaskIdList
                              << "/downloadservice/api/downloadApplication/loadTaskIdListByApplicationId"
                              << "loadDownloadTaskIdListByApplicationId timeout!";
    QTest::newRow("status report") << Call::StatusReport << "/downloadservice/api/downloadTask/update"
                                   << "WebNet updateStatusToServer timeout!";
}

void TestWebNetTransfer::failureGivesOnlyTheLogLine()
{
    QFETCH(Call, call);
    QFETCH(QString, path);
    QFETCH(QString, timeoutLine);

    // Each call runs twice: once with a stalled reply that times out after 150 ms and logs the
    // row's time-out line, and once with an HTTP 500 reply that logs "found error". The body holds
    // the fields of a success reply, so only the stall or the status marks the failure.
    for (const bool timeout : {true, false}) {
        m_server.clearRequests();
        FakePlatformServer::Reply reply;
        reply.status = 500;
        reply.body = R"({"item":{"taskList":["t"]},"fileList":[]})";
        reply.stall = timeout;
        // Routed with "*" as the method, since the rows mix GET and POST calls.
        m_server.routeReply("*", path, reply);
        // Taken before the call, so that a failing Targets row can be shown to leave the target
        // unchanged.
        const QString targetBefore = downloadTargetId;

        WebNet web;
        SignalRecorder recorder(&web);
        LogCapture log;
        WebNet::setTimeoutCapForTesting(timeout ? 150 : 0);
        send(web, call, "task-1");
        const bool completed = log.waitFor(timeout ? timeoutLine : QStringLiteral("found error"), 10000);
        WebNet::setTimeoutCapForTesting(0);
        QVERIFY(completed);
        // After this returns true, the recorded emissions can be compared as final.
        QVERIFY(runQueuedBefore(&web));
        // The download targets, which the session needs, and a clip's application, which its
        // task waits on (named by the context), are told missing as well.
        if (call == Call::Targets || call == Call::Application)
            QCOMPARE(QJsonValue(recorder.emissions()),
                     parseJson(QByteArray(R"({"answerMissing":[[null,")")
                               + (call == Call::Application ? "task-1" : "") + "\",\""
                               + (timeout ? "平台无应答\",false" : "平台处理请求时出错(HTTP 500)\",true") + "]]}"));
        else
            QCOMPARE(recorder.count(), 0);
        QCOMPARE(downloadTargetId, targetBefore);
        // The time-out line is logged once for a stall and never for an error reply.
        QCOMPARE(log.count(timeoutLine), timeout ? 1 : 0);
    }
}

void TestWebNetTransfer::reservationAlwaysAnswersTheUploadSide_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("stall");
    QTest::addColumn<bool>("drop");
    QTest::addColumn<QByteArray>("reply");
    // Whether the answer says that the platform gave none, so the tasks wait for it.
    QTest::addColumn<bool>("unreachable");
    // The status of the gateway that answered in its place, for the user's words.
    QTest::addColumn<int>("gatewayStatus");

    // A time-out, a dropped connection, and gateway answers 502 and 503 count as unreachable, and
    // the gateway rows also carry their status. An empty 200 reply, a 500 error page and a "400
    // null" body give only the taskId.
    QTest::newRow("time-out") << 200 << true << false << QByteArray() << true << 0;
    QTest::newRow("connection closed without an answer") << 200 << false << true << QByteArray() << true << 0;
    QTest::newRow("gateway 503") << 503 << false << false << QByteArray("<html>503 Service Unavailable</html>") << true
                                 << 503;
    QTest::newRow("gateway 502, its error page") << 502 << false << false
                                                 << QByteArray("<html><head><title>Error report</title></head></html>")
                                                 << true << 502;
    QTest::newRow("empty reply") << 200 << false << false << QByteArray() << false << 0;
    QTest::newRow("error page") << 500 << false << false
                                << QByteArray("<html><head><title>Error report</title></head></html>") << false << 0;
    QTest::newRow("400 null") << 200 << false << false << QByteArray("400 null") << false << 0;
}

void TestWebNetTransfer::reservationAlwaysAnswersTheUploadSide()
{
    QFETCH(int, status);
    QFETCH(bool, stall);
    QFETCH(bool, drop);
    QFETCH(QByteArray, reply);
    QFETCH(bool, unreachable);
    QFETCH(int, gatewayStatus);

    FakePlatformServer::Reply answer;
    answer.status = status;
    answer.stall = stall;
    answer.drop = drop;
    answer.body = reply;
    m_server.routeReply("POST", "/vun/api/app/appoinment", answer);

    WebNet web;
    SignalRecorder recorder(&web);
    WebNet::setTimeoutCapForTesting(stall ? 150 : 0);
    web.requestUploadPath("f1,f2", "{}");
    // Waits for the first emission; runQueuedBefore then shows that no second one follows.
    const bool answered = QTest::qWaitFor([&] { return recorder.count() > 0; }, kComesWithinMs);
    WebNet::setTimeoutCapForTesting(0);
    QVERIFY(answered);
    QVERIFY(runQueuedBefore(&web)); // exactly one answer
    // The expected answer always names the task ids; the flags are added only for the rows that
    // call for them.
    QJsonObject expected{{"taskId", "f1,f2"}};
    if (unreachable)
        expected.insert("platformUnreachable", true);
    if (gatewayStatus)
        expected.insert("httpStatus", gatewayStatus);
    QCOMPARE(QJsonValue(recorder.emissions()),
             QJsonValue(QJsonObject{{"ReadFolderPathFinished", QJsonArray{QJsonArray{expected}}}}));
}

void TestWebNetTransfer::fileListsGoOutAFewAtATime_data()
{
    QTest::addColumn<bool>("byTaskId");
    QTest::addColumn<int>("status");

    QTest::newRow("by task id, refused with 500") << true << 500;
    QTest::newRow("by resource id, answered") << false << 200;
}

// A flood of file-list requests (a download link of thousands of task ids) never has more than
// a few out at once, whether they time out, fail or are answered; every one still goes out, and
// an id asked for again while it still waits goes out once, with the newest body.
void TestWebNetTransfer::fileListsGoOutAFewAtATime()
{
    QFETCH(bool, byTaskId);
    QFETCH(int, status);

    const QString path = byTaskId ? QStringLiteral("/downloadservice/api/downloadApplication/loadDownloadFilesById")
                                  : QStringLiteral("/downloadservice/api/downloadApplication/loadDownloadFilesByResIds");
    const QString markerPath = QStringLiteral("/downloadservice/api/downloadApplication/loadTaskIdListByApplicationId");
    FakePlatformServer::Reply reply;
    reply.status = status;
    reply.body = R"({"status":101,"desc":"下载任务不存在","files":[]})";
    m_server.routeReply("POST", path, reply);
    m_server.routeJson("GET", markerPath, "{}");
    // The first ones are never answered: they hold their places until they time out.
    const int cap = WebNet::kFileListsInFlight;
    m_server.setFault(path, FakePlatformServer::Fault::StallBeforeAnswer, cap);
    // Only the requests that are never answered are given up on soon: the cap goes once they
    // have come in.
    WebNet::setTimeoutCapForTesting(1000);
    const auto restoreCap = qScopeGuard([] { WebNet::setTimeoutCapForTesting(0); });

    WebNet web;
    auto ask = [&web, byTaskId](const QString &taskId, const QString &body) {
        if (byTaskId)
            web.loadDownloadFilesByTskId(taskId, body);
        else
            web.loadDownloadFilesByResourceId(taskId, body);
    };
    const int count = 3 * cap + 5;
    for (int i = 0; i < count; ++i)
        ask(QStringLiteral("task-%1").arg(i), QStringLiteral(R"({"n":%1})").arg(i));
    // The last one still waits: asked again, it goes out once. The first is out already: it goes
    // out again.
    ask(QStringLiteral("task-%1").arg(count - 1), QStringLiteral(R"({"n":"again"})"));
    ask(QStringLiteral("task-0"), QStringLiteral(R"({"n":"again"})"));

    // Exactly cap requests arrive while the rest wait in the queue.
    QTRY_COMPARE(m_server.requestsTo(path).size(), cap);
    WebNet::setTimeoutCapForTesting(0);
    // A request of another kind sent after them has come in: no further file list has.
    web.loadDownloadTaskIdListByApplicationId(QStringLiteral("marker"));
    QTRY_COMPARE(m_server.requestsTo(markerPath).size(), 1);
    QCOMPARE(m_server.requestsTo(path).size(), cap);

    // The time-outs free the places; the rest go out and end as the platform answers.
    const bool allOut = QTest::qWaitFor([&] { return m_server.requestsTo(path).size() >= count + 1; }, kComesWithinMs);
    const bool settled = requestsSettled();
    QVERIFY(allOut);
    QVERIFY(settled);
    QVERIFY(runQueuedBefore(&web));
    QCOMPARE(m_server.requestsTo(path).size(), count + 1);
    QStringList bodies;
    // Bodies are normalized to compact JSON, so layout differences do not affect the counts.
    // "again" appears twice, and the last id's first body never appears.
    for (const FakePlatformServer::Request &sent : m_server.requestsTo(path))
        bodies << QString::fromUtf8(QJsonDocument::fromJson(sent.body).toJson(QJsonDocument::Compact));
    QCOMPARE(bodies.count(R"({"n":"again"})"), 2);
    QCOMPARE(bodies.count(QStringLiteral(R"({"n":%1})").arg(count - 1)), 0);
}

QTEST_MAIN(TestWebNetTransfer)
#include "tst_webnettransfer.moc"
