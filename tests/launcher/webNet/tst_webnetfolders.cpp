/*
 * Runs WebNet's folder requests against a local fake platform server and checks both what WebNet
 * sends and what it hands back. initTestCase points hostAddress at the server once. Before each
 * test, init empties the server's routes and recorded requests and the log capture, and resets the
 * login user and platform secrets; after each, cleanup fails the test if any log line shows the
 * secret. Each test routes a reply, calls WebNet, then compares the emitted signals or returned
 * text with the recorded request. Time-outs come from stalled replies under a cap of 200 set with
 * setTimeoutCapForTesting, which goes back to 0 before any check can return early.
 */
#include "fakefoldersearch.h"
#include "fakeplatformserver.h"
#include "global.h"
#include "listingfixtures.h"
#include "logcapture.h"
#include "loginuser.h"
#include "platformvalues.h"
#include "requestmarker.h"
#include "signalrecorder.h"
#include "webnet.h"
#include "waits.h"

#include <QSet>
#include <QtTest>
#include <memory>

// The folder enumeration for download, the folder-tree loads and the folder space, against the
// fake platform.
class TestWebNetFolders : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests: starts the fake server and sets the global host address, so
    // every request WebNet sends lands on that server and is recorded.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void folderDownBody_data();
    void folderDownBody();
    void enumeration_data();
    void enumeration();
    void enumerationStopsAtAFailedPage_data();
    void enumerationStopsAtAFailedPage();

    void asyncRequests_data();
    void asyncRequests();
    void syncRequests_data();
    void syncRequests();

private:
    // One server serves the whole run; its routes and recorded requests are cleared in init so the
    // request counts in each test cover only that test.
    FakePlatformServer m_server;
    // Created in initTestCase; tests wait on it for WebNet's log lines, and cleanup scans it for
    // the secret.
    std::unique_ptr<LogCapture> m_log;
};

namespace {

// init sets every platform secret to this value so that cleanup can find it in any log line that
// leaks it.
const QString kSecret = QStringLiteral("SECRET-51c0");
// Every page of the folder enumeration is POSTed here; enumeration counts and inspects the
// requests on this path.
const QString kSearchPath = QStringLiteral("/resourcemanagerservice/api/search");

// One emission of searchFolderResForDownRet: the item ids of that page, plus the remaining
// arguments packed into an array so a single QCOMPARE checks them all.
struct Page
{
    QStringList ids;
    QJsonArray args; // the other arguments of the signal
};

} // namespace

void TestWebNetFolders::initTestCase()
{
    QVERIFY(m_server.start());
    hostAddress = m_server.baseUrl();
    // 0 is the cap every test restores after a stalled case sets 200.
    WebNet::setTimeoutCapForTesting(0);
    m_log = std::make_unique<LogCapture>();
    // The enumeration tests drive the shared instance, so it must already exist here.
    QVERIFY(sharedWebNet);
}

void TestWebNetFolders::init()
{
    m_server.clearRoutes();
    m_server.clearRequests();
    m_log->clear();
    // WebNet reads these when it builds requests; for example, the favourites target in
    // asyncRequests ends in tenantId=t1.
    loginUser->userId = QStringLiteral("u1");
    loginUser->tenantId = QStringLiteral("t1");
    platformvalues::setSecretsTo(kSecret);
    hasClearDownTask = false;
}

void TestWebNetFolders::cleanup()
{
    // Runs after every data row, including failed ones.
    platformvalues::verifyNoLineShows(*m_log, kSecret);
}

void TestWebNetFolders::cleanupTestCase()
{
    WebNet::setTimeoutCapForTesting(0);
}

void TestWebNetFolders::folderDownBody_data()
{
    // One test row per fixture entry, named by its "row" string and carrying "args" and the
    // expected "body".
    QTest::addColumn<QJsonObject>("row");
    for (const QJsonValue &row : listingfixtures::rows(QStringLiteral("folderdown-bodies.json")))
        QTest::newRow(qPrintable(row[QStringLiteral("row")].toString())) << row.toObject();
}

void TestWebNetFolders::folderDownBody()
{
    QFETCH(QJsonObject, row);
    const QJsonObject a = row.value("args").toObject();
    QString body;
    // A local instance is enough here, because the request body is only built and never sent.
    WebNet web;
    web.createSearchFolderResRequest(a.value("folderId").toString(), body, a.value("start").toInt(),
                                     a.value("pageSize").toInt());
    // The built body goes through listingfixtures::parsedBody before it is compared with the row's
    // expected body value.
    QCOMPARE(listingfixtures::parsedBody(body), row.value("body"));
}

void TestWebNetFolders::enumeration_data()
{
    // The page size is 1000, so the page count is the total divided by 1000 and rounded up: 2500
    // items give 1000+1000+500, and 1001 gives 2. An empty folder still makes one request and gets
    // one emission.
    QTest::addColumn<int>("totalCount");
    QTest::addColumn<int>("pages");
    QTest::newRow("2500 items in three pages") << 2500 << 3;
    QTest::newRow("exactly 1000") << 1000 << 1;
    QTest::newRow("1001") << 1001 << 2;
    QTest::newRow("empty folder") << 0 << 1;
}

void TestWebNetFolders::enumeration()
{
    QFETCH(int, totalCount);
    QFETCH(int, pages);

    // The fake search answers each POST with the slice of a folder of totalCount items chosen by
    // the request's start and limit.
    m_server.route("POST", kSearchPath, fakeFolderSearch(totalCount));
    QList<Page> delivered;
    // The connection is kept so that it can be cut before the checks; afterwards no late emission
    // can touch delivered, which the lambda captures by reference.
    const QMetaObject::Connection connection = connect(
        sharedWebNet, &WebNet::searchFolderResForDownRet, this,
        [&](QJsonArray resList, bool isAssetLib, QString folderId, QString folderName, QString fullPathId,
            QString path, int total) {
            Page page;
            for (const QJsonValue &item : resList)
                page.ids.append(item["id"].toString());
            page.args = QJsonArray{isAssetLib, folderId, folderName, fullPathId, path, total};
            delivered.append(page);
        });

    // As the library starts a folder download.
    sharedWebNet->doSearchFolderResForDown(true, QStringLiteral("F&1"), QStringLiteral("素材"),
                                           QStringLiteral("/root/F&1"), QStringLiteral("下载/素材"), 0, 1000);
    QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), pages, kComesWithinMs);
    // Heartbeat traffic is left out, so the count equals the number of pages only if no request
    // follows the last page.
    QCOMPARE(requestsBesideHeartbeat(*sharedWebNet, m_server), pages); // nothing further was asked for
    disconnect(connection);
    // Checked again after the request count, so a page that arrives late still fails the test.
    QCOMPARE(delivered.size(), pages);

    // Every item exactly once, each page with the folder handed through and the same total.
    QStringList all;
    for (const Page &page : delivered) {
        all += page.ids;
        QCOMPARE(page.args, QJsonArray({true, "F&1", "素材", "/root/F&1", "下载/素材", totalCount}));
    }
    QCOMPARE(all.size(), totalCount);
    // The set removes repeated ids: with 2500 items, any id delivered twice would leave the set
    // smaller than 2500.
    QCOMPARE(QSet<QString>(all.begin(), all.end()).size(), totalCount);

    const QList<FakePlatformServer::Request> requests = m_server.requestsTo(kSearchPath);
    QCOMPARE(requests.size(), pages);
    // Request i must start at i*1000; for 2500 items the starts are 0, 1000 and 2000, each with
    // limit 1000.
    for (int i = 0; i < requests.size(); ++i) {
        QCOMPARE(requests.at(i).method, QByteArray("POST"));
        QCOMPARE(requests.at(i).path, kSearchPath);
        QCOMPARE(requests.at(i).header("content-type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(requests.at(i).header("zebingore"), QByteArray("ZEB"));
        const QJsonObject body = QJsonDocument::fromJson(requests.at(i).body).object();
        QCOMPARE(body.value("start").toInt(), i * 1000);
        QCOMPARE(body.value("limit").toInt(), 1000);
        // The FULLPATH condition carries the second argument, "F&1", and not the fullPathId
        // "/root/F&1".
        QCOMPARE(body.value("conditions")[0].toObject(), (QJsonObject{{"id", "FULLPATH"}, {"value", "F&1"}}));
    }
}

void TestWebNetFolders::enumerationStopsAtAFailedPage_data()
{
    // true makes the second page's reply stall; false answers it with status 500.
    QTest::addColumn<bool>("stall"); // else an error status
    QTest::addColumn<QString>("line");
    QTest::newRow("time-out") << true << "doSearchFolderRes timeout!";
    QTest::newRow("error status") << false << "found error";
}

void TestWebNetFolders::enumerationStopsAtAFailedPage()
{
    QFETCH(bool, stall);
    QFETCH(QString, line);

    // 3500 items would take four pages, so seeing only two requests shows the enumeration gave up
    // after the failed second page.
    const FakePlatformServer::Handler folder = fakeFolderSearch(3500);
    m_server.route("POST", kSearchPath, [&](const FakePlatformServer::Request &request) {
        FakePlatformServer::Reply reply = folder(request);
        const int start = QJsonDocument::fromJson(request.body)["start"].toInt();
        // The second page is asked for once the first is answered: only its wait is short, so
        // that a busy machine's slow first answer is not taken for the time-out.
        if (start == 0 && stall)
            WebNet::setTimeoutCapForTesting(200);
        // start 1000 is the second page.
        if (start == 1000) {
            reply.stall = stall;
            reply.status = 500;
        }
        return reply;
    });
    // Only the first page should ever be emitted.
    QSignalSpy pages(sharedWebNet, &WebNet::searchFolderResForDownRet);
    sharedWebNet->doSearchFolderResForDown(false, "F", "f", "/F", "f", 0, 1000);
    // The result is held until the cap is reset, because a failing QVERIFY returns at once and
    // would leave the short wait in place for later tests.
    const bool failed = m_log->waitFor(line, 10000);
    WebNet::setTimeoutCapForTesting(0);
    QVERIFY(failed);
    WebNet beat;
    // Exactly the two search requests: the answered first page and the failed second; none follows
    // the failure.
    QCOMPARE(requestsBesideHeartbeat(beat, m_server), 2);
    QCOMPARE(pages.count(), 1);
}

void TestWebNetFolders::asyncRequests_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QStringList>("args");
    // An empty reply stalls the server, which turns the row into a time-out case.
    QTest::addColumn<QByteArray>("reply"); // empty: the server never answers
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("rawTarget");
    QTest::addColumn<QByteArray>("body"); // expected JSON body, empty for none
    // A JSON object that maps each signal name to its list of emissions, each emission being an
    // array of arguments; only the members it names are compared.
    QTest::addColumn<QByteArray>("signal"); // expected emissions (named members only)
    QTest::addColumn<QString>("line");

    const QByteArray containers =
        R"({"containerList":[{"children":[{"id":"C1","name":"一","domainType":0,"hasChildren":false}]}]})";
    const QByteArray userFolders = R"({"userFolderList":[{"id":"U1","name":"收藏","children":[{"id":"U2"}]}]})";
    const QByteArray space = R"({"storageList":[{"usedSpace":5,"totalSpace":50}]})";

    // The user and tenant in the body come from the arguments, here uX and tX, not from the login
    // user. The emitted children gain the parentId and parentName that were passed in.
    QTest::newRow("child folders of a domain")
        << "LoadChildFolderByParentID" << QStringList{"0", "_PUBLIC_DOMAIN_", "公共", "uX", "tX", "true"}
        << containers << QByteArray("POST") << "/resourcemanagerservice/api/resource/container/get"
        << QByteArray("/resourcemanagerservice/api/resource/container/get")
        << QByteArray(R"({"parentId":"_PUBLIC_DOMAIN_","recursively":false,"tenantId":"tX","userId":"uX"})")
        << QByteArray(R"({"LoadChildFolderFinished":[[[{"id":"C1","name":"一","parentId":"_PUBLIC_DOMAIN_",)"
                      R"("parentName":"公共"}],"_PUBLIC_DOMAIN_",true]]})")
        << QString();
    // On a time-out, answerMissing carries the parent id, a message and false; the request kind is
    // an enum, shown as null.
    QTest::newRow("child folders time out")
        << "LoadChildFolderByParentID" << QStringList{"1", "P1", "p", "u1", "t1", "false"} << QByteArray()
        << QByteArray("POST") << "/resourcemanagerservice/api/resource/container/get"
        << QByteArray("/resourcemanagerservice/api/resource/container/get")
        << QByteArray(R"({"parentId":"P1","recursively":false,"tenantId":"t1","userId":"u1"})")
        << QByteArray(R"({"answerMissing":[[null,"P1","平台无应答",false]]})") << "LoadChildFolderByParentID timeout!";
    // The query escapes its values: "P&1=2" becomes P%261%3D2 and "u#1" becomes u%231. The tenant
    // comes from the login user. domainType 17 is copied onto each folder and its children, and
    // hasChildren follows from the non-empty children.
    QTest::newRow("favourites folders")
        << "LoadChildFolderByFolderID" << QStringList{"P&1=2", "收藏夹", "u#1", "17"} << userFolders
        << QByteArray("GET") << "/vun/api/user/folder"
        << QByteArray("/vun/api/user/folder?userId=u%231&parentId=P%261%3D2&tenantId=t1") << QByteArray()
        << QByteArray(R"({"LoadChildFolderFinished":[[[{"id":"U1","domainType":17,"parentId":"P&1=2",)"
                      R"("parentName":"收藏夹","hasChildren":true,"children":[{"id":"U2","domainType":17}]}],)"
                      R"("P&1=2",true]]})")
        << QString();
    // This time-out emits nothing, so asyncRequests expects no recorded emission.
    QTest::newRow("favourites folders time out")
        << "LoadChildFolderByFolderID" << QStringList{"P1", "f", "u1", "17"} << QByteArray() << QByteArray("GET")
        << "/vun/api/user/folder" << QByteArray("/vun/api/user/folder?userId=u1&parentId=P1&tenantId=t1")
        << QByteArray() << QByteArray("{}") << "LoadChildFolderByFolderID timeout!";
    // The target is space/<type>/<id>/<tenant>, and the reply's used and total space are emitted
    // with the folder id.
    QTest::newRow("space of a public folder")
        << "GetFolderSpace" << QStringList{"F1", "public", "t1"} << space << QByteArray("GET")
        << "/storagemanagerservice/api/storage/space/public/F1/t1"
        << QByteArray("/storagemanagerservice/api/storage/space/public/F1/t1") << QByteArray()
        << QByteArray(R"({"GetFolderSpaceFinished":[[5,50,"F1"]]})") << QString();
    // An empty tenant drops the final path segment.
    QTest::newRow("space without a tenant")
        << "GetFolderSpace" << QStringList{"F1", "group", ""} << space << QByteArray("GET")
        << "/storagemanagerservice/api/storage/space/group/F1"
        << QByteArray("/storagemanagerservice/api/storage/space/group/F1") << QByteArray()
        << QByteArray(R"({"GetFolderSpaceFinished":[[5,50,"F1"]]})") << QString();
    // Delimiters inside the id and tenant are percent-encoded in the raw target, while the decoded
    // path shows them literally. The id is emitted unchanged.
    QTest::newRow("space of a folder id with delimiters")
        << "GetFolderSpace" << QStringList{"a/../b?c#d", "public", "t/1"} << space << QByteArray("GET")
        << "/storagemanagerservice/api/storage/space/public/a/../b?c#d/t/1"
        << QByteArray("/storagemanagerservice/api/storage/space/public/a%2F..%2Fb%3Fc%23d/t%2F1") << QByteArray()
        << QByteArray(R"({"GetFolderSpaceFinished":[[5,50,"a/../b?c#d"]]})") << QString();
    QTest::newRow("space times out")
        << "GetFolderSpace" << QStringList{"F1", "public", "t1"} << QByteArray() << QByteArray("GET")
        << "/storagemanagerservice/api/storage/space/public/F1/t1"
        << QByteArray("/storagemanagerservice/api/storage/space/public/F1/t1") << QByteArray()
        // The request kind is an enum the recorder shows as null.
        << QByteArray(R"({"answerMissing":[[null,"F1","平台无应答",false]]})")
        << "GetFolderSpace timeout!";
}

void TestWebNetFolders::asyncRequests()
{
    QFETCH(QString, call);
    QFETCH(QStringList, args);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, rawTarget);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, signal);
    QFETCH(QString, line);

    FakePlatformServer::Reply answer;
    answer.body = reply;
    answer.stall = reply.isEmpty();
    // The same reply answers any method and any path.
    m_server.routeReply("*", "/*", answer);

    WebNet web;
    SignalRecorder recorder(&web);
    SResFolderListAry list;
    bool result = false;
    // A stalled case waits at most 200 so that its time-out comes quickly.
    WebNet::setTimeoutCapForTesting(answer.stall ? 200 : 0);
    if (call == "LoadChildFolderByParentID")
        result = web.LoadChildFolderByParentID(list, args[0].toInt(), args[1], args[2], args[3], args[4],
                                               args[5] == "true");
    else if (call == "LoadChildFolderByFolderID")
        result = web.LoadChildFolderByFolderID(list, args[0], args[1], args[2], args[3].toInt());
    else
        result = web.GetFolderSpace(args[0], args[1], args[2]);
    // The call returns true even when it later times out, and the list stays empty: results arrive
    // only through the signal.
    QVERIFY(result);
    QVERIFY(list.isEmpty());
    if (answer.stall)
        QVERIFY(m_log->waitFor(line, 10000));
    else
        QTRY_COMPARE(recorder.count(), 1);
    // Reset before the checks, since any failing check returns early.
    WebNet::setTimeoutCapForTesting(0);

    // On a mismatch the message prints everything that was recorded.
    QVERIFY2(jsonMatches(recorder.emissions(), parseJson(signal)),
             qPrintable(QJsonDocument(recorder.emissions()).toJson()));
    // A time-out is told only where the request kind says why it failed.
    QCOMPARE(recorder.count(), parseJson(signal).toObject().isEmpty() ? 0 : 1);
    // One request in every case, time-outs included, so nothing is retried.
    QCOMPARE(m_server.requestCount(), 1);
    const FakePlatformServer::Request request = m_server.requests().first();
    QCOMPARE(request.method, method);
    QCOMPARE(request.path, path);
    QCOMPARE(request.rawTarget, rawTarget);
    QCOMPARE(request.header("zebingore"), QByteArray("ZEB"));
    QCOMPARE(request.header("source"), QByteArray("Launcher"));
    // GET sends a text/html content type, while POST sends JSON.
    QCOMPARE(request.header("content-type"),
             method == "GET" ? QByteArray("text/html;charset=UTF-8") : QByteArray("application/json; charset=utf-8"));
    if (body.isEmpty())
        QVERIFY(request.body.isEmpty());
    else
        QCOMPARE(QJsonDocument::fromJson(request.body), QJsonDocument::fromJson(body));
}

void TestWebNetFolders::syncRequests_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("parentId");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("stall");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("rawTarget");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");

    // The expected text is this reply body exactly as the server sent it.
    const QByteArray tree = R"({"containerList":[{"id":"名"}]})";
    const QByteArray treeBody =
        R"({"operation":"new","parentId":"_PUBLIC_DOMAIN_","recursively":false,"tenantId":"t1","userId":"u1"})";
    // The query escapes the login ids set in syncRequests: "t&x" becomes t%26x and "u=1" becomes
    // u%3D1.
    const QByteArray userTarget =
        "/resourcemanagerservice/api/user/folder?type=1&recursively=true&tenantId=t%26x&userId=u%3D1";
    QTest::newRow("tree for a picker") << "loadResTreeByParentId" << "_PUBLIC_DOMAIN_" << 200 << false
                                       << QByteArray("POST")
                                       << QByteArray("/resourcemanagerservice/api/resource/container/get") << treeBody
                                       << QString::fromUtf8(tree);
    // A 500 status still returns the body text unchanged.
    QTest::newRow("tree: an error page comes back as it is")
        << "loadResTreeByParentId" << "_PUBLIC_DOMAIN_" << 500 << false << QByteArray("POST")
        << QByteArray("/resourcemanagerservice/api/resource/container/get") << treeBody << QString::fromUtf8(tree);
    // A time-out returns an empty string.
    QTest::newRow("tree: time-out") << "loadResTreeByParentId" << "_PUBLIC_DOMAIN_" << 200 << true
                                    << QByteArray("POST")
                                    << QByteArray("/resourcemanagerservice/api/resource/container/get") << treeBody
                                    << QString();
    QTest::newRow("favourites tree") << "loadUserFolderList" << QString() << 200 << false << QByteArray("GET")
                                     << userTarget << QByteArray() << QString::fromUtf8(tree);
    QTest::newRow("favourites tree: time-out") << "loadUserFolderList" << QString() << 200 << true
                                               << QByteArray("GET") << userTarget << QByteArray() << QString();
}

void TestWebNetFolders::syncRequests()
{
    QFETCH(QString, call);
    QFETCH(QString, parentId);
    QFETCH(int, status);
    QFETCH(bool, stall);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, rawTarget);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);

    // Overridden only for the favourites rows, to test query escaping; init restores "u1" and "t1"
    // for the next row.
    if (call == "loadUserFolderList") {
        loginUser->tenantId = QStringLiteral("t&x");
        loginUser->userId = QStringLiteral("u=1");
    }
    FakePlatformServer::Reply answer;
    answer.status = status;
    // The same body is used for every row, including the 500 one.
    answer.body = QStringLiteral(R"({"containerList":[{"id":"名"}]})").toUtf8();
    answer.stall = stall;
    m_server.routeReply("*", "/*", answer);

    WebNet web;
    WebNet::setTimeoutCapForTesting(stall ? 200 : 0);
    // Both calls block and return the reply text directly.
    const QString text = call == "loadUserFolderList" ? web.loadUserFolderList() : web.loadResTreeByParentId(0, parentId);
    WebNet::setTimeoutCapForTesting(0);

    QCOMPARE(text, expected);
    QCOMPARE(m_server.requestCount(), 1);
    const FakePlatformServer::Request request = m_server.requests().first();
    QCOMPARE(request.method, method);
    QCOMPARE(request.rawTarget, rawTarget);
    QCOMPARE(request.header("zebingore"), QByteArray("ZEB"));
    QCOMPARE(request.header("source"), QByteArray("Launcher"));
    // Both send the JSON content type, the GET too.
    QCOMPARE(request.header("content-type"), QByteArray("application/json; charset=utf-8"));
    if (body.isEmpty())
        QVERIFY(request.body.isEmpty());
    else
        QCOMPARE(QJsonDocument::fromJson(request.body), QJsonDocument::fromJson(body));
}

// Q_OBJECT is declared in this .cpp, so the generated moc file must be included after QTEST_MAIN.
QTEST_MAIN(TestWebNetFolders)
#include "tst_webnetfolders.moc"
