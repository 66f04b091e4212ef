/*
 * Tests how WebNet lists and searches the resource library. The body builders
 * (CreateResInfoRequest, createSearchResRequest, createResShareSearchRequest) are checked against
 * golden fixture tables. Further tests cover which requests LoadResInfo sends for each kind of
 * folder, the synchronous share lookups, and the percent-encoding of link-listing addresses.
 * Others cover the dropping of listing replies that are no longer the latest, time-outs, and
 * refusing a server whose TLS certificate is not trusted. Tests share several globals: loginUser,
 * domainIds, latestListFolderId, resInfoResultList and hostAddress. init resets these before each
 * test, and cleanup checks the log and empties the result list. Any test that changes the WebNet
 * time-out cap or hostAddress restores it before asserting.
 */
#include "fakeplatformserver.h"
#include "global.h"
#include "listingfixtures.h"
#include "logcapture.h"
#include "loginuser.h"
#include "platformvalues.h"
#include "queuedmarker.h"
#include "signalrecorder.h"
#include "webnet.h"
#include "waits.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <memory>

// The library listings and searches: the search bodies against golden tables, the choice of
// request for every kind of folder against the fake platform, the share lookups, address
// encoding and the dropping of stale listing replies.
class TestWebNetListing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void resInfoBody_data();
    void resInfoBody();
    void allSpacesBody_data();
    void allSpacesBody();
    void shareBody_data();
    void shareBody();

    void loadResInfo_data();
    void loadResInfo();
    void shareLookups_data();
    void shareLookups();
    void linkListingEncodesValues_data();
    void linkListingEncodesValues();
    void staleListingIsDropped_data();
    void staleListingIsDropped();
    void pageAskedForDuringAShareLookupWins();
    void listingTimesOut_data();
    void listingTimesOut();
    void tlsKeepsDefaultVerification();

private:
    // One server, started once in initTestCase; init clears its routes and recorded requests
    // before every test.
    FakePlatformServer m_server;
    std::unique_ptr<LogCapture> m_log;
};

namespace {

// Passed to platformvalues::setSecretsTo in init; cleanup fails the test if a captured log line
// shows it.
const QString kSecret = QStringLiteral("SECRET-7f3a");
const QString kSearchPath = QStringLiteral("/resourcemanagerservice/api/search");
// The link listing is served by GET with its values in the query, unlike the POST search path.
const QString kLinkPath = QStringLiteral("/vun/api/user/folder/resourceLink");

// Gives a test a single "row" column, with one row per fixture entry named by its "row" member;
// the three golden body tests share it.
void addFixtureRows(const QString &fileName)
{
    QTest::addColumn<QJsonObject>("row");
    for (const QJsonValue &row : listingfixtures::rows(fileName))
        QTest::newRow(qPrintable(row[QStringLiteral("row")].toString())) << row.toObject();
}

// Flattens the fully decoded query into an object; a name seen twice maps to "<repeated>", so
// "a=1&a=2" yields {"a":"<repeated>"} and an exact comparison fails instead of one value hiding
// the other.
QJsonObject queryObject(const QUrlQuery &query)
{
    QJsonObject out;
    for (const auto &item : query.queryItems(QUrl::FullyDecoded))
        out.insert(item.first, out.contains(item.first) ? QStringLiteral("<repeated>") : item.second);
    return out;
}

// A search page with one item, or a link page with one link; the item carries no folder id,
// so the records show the folder id and domain type of the request context.
FakePlatformServer::Reply pageReply(const QByteArray &json, int delayMs = 0)
{
    FakePlatformServer::Reply reply;
    reply.body = json;
    // A delay lets a test decide which of two replies reaches the client first.
    reply.delayMs = delayMs;
    return reply;
}

// The last three LoadResFinished arguments come from currentPage, totalPage and totalCount here:
// 0, 1, 1.
const QByteArray kSearchPage =
    R"({"commonResponse":{"success":true},"itemList":[{"id":"r1","domainType":5}],"currentPage":0,"totalPage":1,"totalCount":1})";
// Same paging numbers as kSearchPage, so both kinds of listing report 0, 1, 1.
const QByteArray kLinkPage = R"({"resourceLinkList":[{"id":"l1"}],"currentPage":0,"totalPage":1,"totalCount":1})";

// An HTTPS server on loopback with a certificate nobody trusts; it records what it could
// decrypt.
class UntrustedTlsServer : public QTcpServer
{
public:
    // Tests set the certificate and private key here before listen; each incoming connection
    // copies this configuration.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Plain text the server decrypted; it stays empty unless a client completes the handshake.
    QByteArray received;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // Parented to the server, so each socket is deleted with it.
        auto *socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        socket->setSslConfiguration(configuration);
        connect(socket, &QSslSocket::readyRead, this, [this, socket] { received += socket->readAll(); });
        // readyRead only yields data after the handshake succeeds, so a rejected client adds
        // nothing to received.
        socket->startServerEncryption();
    }
};

} // namespace

void TestWebNetListing::initTestCase()
{
    QVERIFY(m_server.start());
    // hostAddress is the global base every WebNet address is built from; it must point at the
    // started fake server.
    hostAddress = m_server.baseUrl();
    WebNet::setTimeoutCapForTesting(0);
    m_log = std::make_unique<LogCapture>();
}

void TestWebNetListing::init()
{
    m_server.clearRoutes();
    m_server.clearRequests();
    m_log->clear();
    loginUser->userId = QStringLiteral("u1");
    loginUser->tenantId = QStringLiteral("t1");
    // Values that must never reach the log.
    platformvalues::setSecretsTo(kSecret);
    // The all-spaces root row expects this value in its FOLDERID condition.
    domainIds = QStringLiteral("d1");
    // Cleared so no listing left over from an earlier test counts as the latest.
    latestListFolderId.clear();
    // The result list is a global shared with WebNet; every test starts with it empty.
    clearResInfoList(*resInfoResultList);
}

void TestWebNetListing::cleanup()
{
    platformvalues::verifyNoLineShows(*m_log, kSecret);
    // Emptied again so records from this test cannot reach the next.
    clearResInfoList(*resInfoResultList);
}

void TestWebNetListing::cleanupTestCase()
{
    WebNet::setTimeoutCapForTesting(0);
}

// Arguments not named by a row: the public folder F1 of user u1 in tenant t1, page 0 of 42.
void TestWebNetListing::resInfoBody_data()
{
    addFixtureRows(QStringLiteral("resinfo-bodies.json"));
}

void TestWebNetListing::resInfoBody()
{
    QFETCH(QJsonObject, row);
    // Members a row omits fall back to the defaults given to toString and toInt here.
    const QJsonObject a = row.value("args").toObject();
    QString body;
    WebNet web;
    web.CreateResInfoRequest(a.value("picBase64").toString(), a.value("useKeywordsSearch").toBool(),
                             a.value("searchResourceIds").toString(), a.value("idList").toString(),
                             a.value("folderId").toString(), a.value("domainType").toInt(),
                             a.value("keyword").toString(), a.value("resTypeName").toString(QStringLiteral("全部")),
                             a.value("userId").toString("u1"), a.value("tenantId").toString("t1"),
                             a.value("orderBy").toString(), body, a.value("page").toInt(),
                             a.value("pageSize").toInt(42), a.value("isAssetLib").toBool());
    // parsedBody turns the built string into JSON so it can be compared with the golden value.
    QCOMPARE(listingfixtures::parsedBody(body), row.value("body"));
}

void TestWebNetListing::allSpacesBody_data()
{
    addFixtureRows(QStringLiteral("allspaces-bodies.json"));
}

void TestWebNetListing::allSpacesBody()
{
    QFETCH(QJsonObject, row);
    const QJsonObject a = row.value("args").toObject();
    // The all-spaces builder reads the global domainIds, so each row sets its own.
    domainIds = row.value("domainIds").toString();
    QString body;
    WebNet web;
    web.createSearchResRequest(a.value("folderId").toString(), a.value("picBase64").toString(),
                               a.value("useKeywordsSearch").toBool(), a.value("searchResourceIds").toString(), body,
                               a.value("keyword").toString(), a.value("resTypeName").toString(QStringLiteral("全部")),
                               a.value("orderBy").toString(), a.value("page").toInt(), a.value("pageSize").toInt(42));
    QCOMPARE(listingfixtures::parsedBody(body), row.value("body"));
}

void TestWebNetListing::shareBody_data()
{
    addFixtureRows(QStringLiteral("share-bodies.json"));
}

void TestWebNetListing::shareBody()
{
    QFETCH(QJsonObject, row);
    const QJsonObject a = row.value("args").toObject();
    QString body;
    WebNet web;
    web.createResShareSearchRequest(a.value("domainType").toInt(), a.value("shareObject").toObject(),
                                    a.value("page").toInt(), a.value("pageSize").toInt(42), body);
    QCOMPARE(listingfixtures::parsedBody(body), row.value("body"));
}

void TestWebNetListing::loadResInfo_data()
{
    // For each row, a folder record is built and its listing started; the test then checks the
    // return value, the record afterwards, the page signal and every request.
    QTest::addColumn<QJsonObject>("folder");   // id, linkFolderId, domainType, isAssetLib
    QTest::addColumn<QJsonObject>("args");     // picBase64, useKeywordsSearch, keyword, resTypeName, orderBy, page
    QTest::addColumn<QByteArray>("lookup");    // answer of the share lookups
    QTest::addColumn<bool>("result");
    QTest::addColumn<QByteArray>("requests");  // [{method, path, query, body (the members named)}]
    QTest::addColumn<QByteArray>("page");      // LoadResFinished arguments, or null
    // Compared with the record's id and domainType after the call, which LoadResInfo may rewrite:
    // the favourites entry row ends with id L9 and domainType -1.
    QTest::addColumn<QByteArray>("folderAfter");
    QTest::addColumn<QString>("latestAfter");

    // none expects no request at all, and noPage expects no LoadResFinished.
    const QByteArray none = "[]";
    const QByteArray noPage = "null";

    // A favourites root at page 0 becomes a GET link listing with start 0 and type 1.
    QTest::newRow("favourites root, all kinds")
        << QJsonObject{{"id", "FAV"}, {"domainType", 17}} << QJsonObject() << QByteArray() << true
        << QByteArray(R"([{"method":"GET","path":"/vun/api/user/folder/resourceLink","query":{"userId":"u1",)"
                      R"("folderId":"FAV","start":"0","limit":"42","needFileInfo":"1","needResourceInfo":"1",)"
                      R"("tenantId":"t1","resourceType":"0,1,3,4,7,17,100","type":"1"}}])")
        << QByteArray(R"([false,false,false,[{"id":"l1","folderId":"FAV","domainType":17}]])")
        << QByteArray(R"({"id":"FAV","domainType":17})") << "FAV";
    // Page 2 of 42 gives start 84 (2 × 42), and this resTypeName narrows resourceType to "3".
    QTest::newRow("favourites root, pictures, page 2")
        << QJsonObject{{"id", "FAV"}, {"domainType", 17}} << QJsonObject{{"resTypeName", "图片"}, {"page", 2}}
        << QByteArray() << true
        << QByteArray(R"([{"method":"GET","path":"/vun/api/user/folder/resourceLink","query":{"userId":"u1",)"
                      R"("folderId":"FAV","start":"84","limit":"42","needFileInfo":"1","needResourceInfo":"1",)"
                      R"("tenantId":"t1","resourceType":"3"}}])")
        << QByteArray(R"([false,false,false,[{"id":"l1"}]])") << QByteArray(R"({"id":"FAV"})") << "FAV";
    // A link folder (domainType 16) is listed with type 2.
    QTest::newRow("link folder")
        << QJsonObject{{"id", "LF"}, {"domainType", 16}, {"isAssetLib", true}} << QJsonObject() << QByteArray()
        << true
        << QByteArray(R"([{"method":"GET","path":"/vun/api/user/folder/resourceLink","query":{"userId":"u1",)"
                      R"("folderId":"LF","start":"0","limit":"42","needFileInfo":"1","needResourceInfo":"1",)"
                      R"("tenantId":"t1","resourceType":"0,1,3,4,7,17,100","type":"2"}}])")
        << QByteArray(R"([false,false,false,[{"id":"l1","domainType":16}]])") << QByteArray(R"({"id":"LF"})")
        << "LF";
    // LoadResInfo returns false for this id and sends nothing.
    QTest::newRow("my-share link folder sends nothing")
        << QJsonObject{{"id", "u1_MY_SHARE"}, {"domainType", 16}} << QJsonObject() << QByteArray() << false << none
        << noPage << QByteArray(R"({"id":"u1_MY_SHARE"})") << "u1_MY_SHARE";
    // The share root returns true, yet sends no request and emits no page.
    QTest::newRow("share root lists nothing")
        << QJsonObject{{"id", "SHR"}, {"domainType", 13}} << QJsonObject() << QByteArray() << true << none << noPage
        << QByteArray(R"({"id":"SHR"})") << "SHR";
    QTest::newRow("group root sends nothing")
        << QJsonObject{{"id", "_GROUP_DOMAIN_"}, {"domainType", 1}} << QJsonObject() << QByteArray() << false
        << none << noPage << QByteArray(R"({"id":"_GROUP_DOMAIN_"})") << "_GROUP_DOMAIN_";
    // The id before _MYSHARE (g1) becomes groupId with shareType 1; the lookup gives an empty
    // groupShareResourceId, so no search is sent and the call returns false.
    QTest::newRow("group share without shared resources")
        << QJsonObject{{"id", "g1_MYSHARE"}, {"domainType", 18}} << QJsonObject()
        << QByteArray(R"({"groupShareResourceId":"","share2GroupResourceId":"x"})") << false
        << QByteArray(R"([{"method":"POST","path":"/resourcemanagerservice/api/resource/getGroupShareFolder",)"
                      R"("body":{"groupId":"g1","limit":100,"parentId":"","shareType":1,"start":0,"tenantId":"t1",)"
                      R"("userId":"u1"}}])")
        << noPage << QByteArray(R"({"id":"g1_MYSHARE","domainType":18})") << "g1_MYSHARE";
    // _SHARE2Me gives shareType 0; the lookup's share2GroupResourceId "a,b" becomes an ID
    // condition with operator "5"; "@exclusions" is filled in by listingfixtures::expand.
    QTest::newRow("group share")
        << QJsonObject{{"id", "g1_SHARE2Me"}, {"domainType", 19}} << QJsonObject{{"resTypeName", "图片"}}
        << QByteArray(R"({"groupShareResourceId":"no","share2GroupResourceId":"a,b"})") << true
        << QByteArray(R"([{"method":"POST","path":"/resourcemanagerservice/api/resource/getGroupShareFolder",)"
                      R"("body":{"groupId":"g1","limit":100,"parentId":"","shareType":0,"start":0,"tenantId":"t1",)"
                      R"("userId":"u1"}},)"
                      R"({"method":"POST","path":"/resourcemanagerservice/api/search","body":{"conditions":)"
                      R"([{"id":"ID","operator":"5","value":"a,b"},"@exclusions"]}}])")
        << QByteArray(R"([true,false,false,[{"folderId":"g1_SHARE2Me","domainType":19}]])")
        << QByteArray(R"({"id":"g1_SHARE2Me"})") << "g1_SHARE2Me";
    // The entry's linkFolderId replaces its id, the domainType becomes -1, and the search filters
    // by FOLDERID L9 in the public domain.
    QTest::newRow("favourites entry pointing to a folder")
        << QJsonObject{{"id", "ENTRY"}, {"linkFolderId", "L9"}, {"domainType", 17}} << QJsonObject() << QByteArray()
        << true
        << QByteArray(R"([{"method":"POST","path":"/resourcemanagerservice/api/search","body":{"conditions":)"
                      R"([{"id":"FOLDERID","value":"L9"},{"id":"DOMAINID","operator":1,)"
                      R"("value":"LIBRARY_PUBLIC_DOMAIN_"},"@exclusions"],"start":0,"limit":42}}])")
        << QByteArray(R"([true,false,false,[{"folderId":"L9","domainType":5}]])")
        << QByteArray(R"({"id":"L9","domainType":-1})") << "L9";
    // Page 1 gives start 42; the expected body has orderBy "created desc" though the row passes
    // "name asc".
    QTest::newRow("my shares ignore the tool bar")
        << QJsonObject{{"id", "u1_share"}, {"domainType", 14}}
        << QJsonObject{{"resTypeName", "图片"}, {"keyword", "x"}, {"orderBy", "name asc"}, {"page", 1}}
        << QByteArray(R"({"myShareResourceId":"m1,m2"})") << true
        << QByteArray(R"([{"method":"POST","path":"/resourcemanagerservice/api/resource/getAllShareByUser",)"
                      R"("body":{"limit":-1,"parentId":"","shareType":1,"start":-1,"tenantId":"t1","userId":"u1"}},)"
                      R"({"method":"POST","path":"/resourcemanagerservice/api/search","body":{"conditions":)"
                      R"([{"id":"ID","operator":"5","value":"m1,m2"},"@exclusions"],"orderBy":"created desc",)"
                      R"("start":42}}])")
        << QByteArray(R"([true,false,false,[{"folderId":"u1_share","domainType":14}]])")
        << QByteArray(R"({"id":"u1_share"})") << "u1_share";
    // The lookup answer is not JSON, yet a search is still sent, with its RESOURCEID and FOLDERID
    // groups shown here.
    QTest::newRow("shared to me with a foreign lookup answer")
        << QJsonObject{{"id", "u1_share2Me"}, {"domainType", 15}} << QJsonObject() << QByteArray("<html>oops</html>")
        << true
        << QByteArray(R"([{"method":"POST","path":"/resourcemanagerservice/api/resource/getAllShareByUser",)"
                      R"("body":{"shareType":0}},)"
                      R"({"method":"POST","path":"/resourcemanagerservice/api/search","body":{"conditionGroups":)"
                      R"([{"conditionGroups":[{"conditions":[{"id":"RESOURCEID","operator":"5","value":"123"}],)"
                      R"("logic":1},{"conditions":[{"id":"FOLDERID","operator":"5","value":"123"}]}]}]}}])")
        << QByteArray(R"([true,false,false,[{"folderId":"u1_share2Me","domainType":15}]])")
        << QByteArray(R"({"id":"u1_share2Me"})") << "u1_share2Me";
    // The FOLDERID condition carries the domainIds set in init.
    QTest::newRow("all-spaces root")
        << QJsonObject{{"id", "_GLOBAL_DOMAIN_"}, {"domainType", 3}} << QJsonObject() << QByteArray() << true
        << QByteArray(R"([{"method":"POST","path":"/resourcemanagerservice/api/search","body":{"resultShow":1,)"
                      R"("conditionGroups":[{"conditionGroups":[{"conditions":[{"id":"FOLDERID","operator":5,)"
                      R"("value":"d1"}]}]}]}}])")
        << QByteArray(R"([true,false,false,[{"folderId":"_GLOBAL_DOMAIN_","domainType":3}]])")
        << QByteArray(R"({"id":"_GLOBAL_DOMAIN_"})") << "_GLOBAL_DOMAIN_";
    // The data-URL prefix is cut off, so queryVectorImageData carries only "QUJD"; the page flags
    // for this case are false, true, true.
    QTest::newRow("picture search in the asset library")
        << QJsonObject{{"id", "A1"}, {"domainType", 4}, {"isAssetLib", true}}
        << QJsonObject{{"picBase64", "data:image/png;base64,QUJD"}, {"useKeywordsSearch", true}} << QByteArray()
        << true
        << QByteArray(R"([{"method":"POST","path":"/resourcemanagerservice/api/search","body":)"
                      R"({"queryVectorImageData":"QUJD","queryVectorSort":"knn"}}])")
        << QByteArray(R"([false,true,true,[{"folderId":"A1","domainType":4}]])") << QByteArray(R"({"id":"A1"})")
        << "A1";
    // Page 1 of 42 gives start 42.
    QTest::newRow("keyword search, second page")
        << QJsonObject{{"id", "F1"}, {"domainType", 0}}
        << QJsonObject{{"useKeywordsSearch", true}, {"keyword", "k"}, {"page", 1}} << QByteArray() << true
        << QByteArray(R"([{"method":"POST","path":"/resourcemanagerservice/api/search","body":{"start":42,)"
                      R"("limit":42,"userId":"u1","tenantId":"t1"}}])")
        << QByteArray(R"([false,false,false,[{"folderId":"F1","domainType":0}]])") << QByteArray(R"({"id":"F1"})")
        << "F1";
}

void TestWebNetListing::loadResInfo()
{
    QFETCH(QJsonObject, folder);
    QFETCH(QJsonObject, args);
    QFETCH(QByteArray, lookup);
    QFETCH(bool, result);
    QFETCH(QByteArray, requests);
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, folderAfter);
    QFETCH(QString, latestAfter);

    // Every path a row may call is routed; the row's lookup answer serves both share endpoints.
    m_server.routeJson("POST", kSearchPath, kSearchPage);
    m_server.routeJson("GET", kLinkPath, kLinkPage);
    m_server.routeJson("POST", "/resourcemanagerservice/api/resource/getAllShareByUser", lookup);
    m_server.routeJson("POST", "/resourcemanagerservice/api/resource/getGroupShareFolder", lookup);

    // As the library does before every listing.
    auto *record = new SResFolderList;
    record->id = folder.value("id").toString();
    record->linkFolderId = folder.value("linkFolderId").toString();
    record->domainType = folder.value("domainType").toInt();
    record->isAssetLib = folder.value("isAssetLib").toBool();
    // Marks this folder as the latest listing, so its reply is not dropped as stale.
    latestListFolderId = record->id;

    WebNet web;
    SignalRecorder recorder(&web);
    const bool sent = web.LoadResInfo(args.value("picBase64").toString(), args.value("useKeywordsSearch").toBool(),
                                      args.value("searchResourceIds").toString(), record, resInfoResultList,
                                      args.value("keyword").toString(),
                                      args.value("resTypeName").toString(QStringLiteral("全部")),
                                      args.value("orderBy").toString(), args.value("page").toInt(), 42);
    QCOMPARE(sent, result);
    // Only id and domainType are checked, since those are the members LoadResInfo may rewrite.
    QVERIFY(jsonMatches(QJsonObject{{"id", record->id}, {"domainType", record->domainType}},
                        parseJson(folderAfter)));
    delete record; // the request keeps nothing of it
    QCOMPARE(latestListFolderId, latestAfter);

    const QJsonValue wantPage = parseJson(page);
    // To prove no page arrives, the test waits for a heartbeat reply, flushes queued events and
    // then requires that nothing was recorded.
    if (wantPage.isNull()) {
        // A heart-beat sent now is answered and handled after the replies to what went before it.
        m_server.routeJson("GET", "/api/survivalNotice", "{}");
        web.sendHeart();
        QVERIFY(m_log->waitFor("sendHeartHttpFinished replystr:", 10000));
        QVERIFY(runQueuedBefore(&web));
        QCOMPARE(recorder.count(), 0);
    } else {
        // Exactly one LoadResFinished emission.
        QTRY_COMPARE(recorder.count(), 1);
        // The flags and records; the paging numbers are the reply's.
        QJsonArray got = recorder.emissions().value("LoadResFinished").toArray().first().toArray();
        // Three flags, the record list, then the reply's three paging numbers.
        QCOMPARE(got.size(), 7);
        QCOMPARE(QJsonArray({got.at(4), got.at(5), got.at(6)}), QJsonArray({0, 1, 1}));
        // Cut down to the flags and records, which are what a row's page describes.
        while (got.size() > 4)
            got.removeLast();
        QVERIFY2(jsonMatches(got, wantPage), qPrintable(QJsonDocument(got).toJson()));
    }

    const QJsonArray want = listingfixtures::expand(parseJson(requests)).toArray();
    QList<FakePlatformServer::Request> got = m_server.requests();
    // Heartbeats sent by the no-page branch are not part of the listing, so they are removed
    // before counting.
    got.erase(std::remove_if(got.begin(), got.end(),
                             [](const FakePlatformServer::Request &r) { return r.path == "/api/survivalNotice"; }),
              got.end());
    QCOMPARE(got.size(), want.size());
    for (int i = 0; i < got.size(); ++i) {
        const QJsonObject w = want.at(i).toObject();
        QCOMPARE(got.at(i).method, w.value("method").toString().toUtf8());
        QCOMPARE(got.at(i).path, w.value("path").toString());
        QCOMPARE(got.at(i).header("zebingore"), QByteArray("ZEB"));
        QCOMPARE(got.at(i).header("source"), QByteArray("Launcher"));
        // GET requests carry a text/html content type and POST requests carry JSON.
        QCOMPARE(got.at(i).header("content-type"), got.at(i).method == "GET"
                                                       ? QByteArray("text/html;charset=UTF-8")
                                                       : QByteArray("application/json; charset=utf-8"));
        // A row that names no query demands that the request carries none.
        if (w.contains("query"))
            QCOMPARE(queryObject(got.at(i).query), w.value("query").toObject());
        else
            QVERIFY(got.at(i).query.isEmpty());
        // Only members the row names are checked, through jsonMatches.
        if (w.contains("body")) {
            const QJsonValue body = listingfixtures::parsedBody(QString::fromUtf8(got.at(i).body));
            QVERIFY2(jsonMatches(body, w.value("body")), got.at(i).body.constData());
        }
    }
}

void TestWebNetListing::shareLookups_data()
{
    // The text after the colon is the shareType number or the group node id.
    QTest::addColumn<QString>("call"); // "user:<shareType>" or "group:<node id>"
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("expectedBody");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("stall");
    QTest::addColumn<QString>("expected"); // compact JSON of the object, or the id text

    const QString user = QStringLiteral("/resourcemanagerservice/api/resource/getAllShareByUser");
    const QString group = QStringLiteral("/resourcemanagerservice/api/resource/getGroupShareFolder");
    const QByteArray shareObject = R"({"myShareResourceId":"a","share2MeFolderId":"c","share2MeResourceId":"b"})";
    QTest::newRow("my shares")
        << "user:1" << user
        << QByteArray(R"({"limit":-1,"parentId":"","shareType":1,"start":-1,"tenantId":"t1","userId":"u1"})")
        << shareObject << false << QString::fromUtf8(shareObject);
    QTest::newRow("shared to me, answer not an object")
        << "user:0" << user
        << QByteArray(R"({"limit":-1,"parentId":"","shareType":0,"start":-1,"tenantId":"t1","userId":"u1"})")
        << QByteArray("[1,2]") << false << "{}";
    // The body goes unchecked here; a stalled personal lookup yields an empty object.
    QTest::newRow("personal shares time out") << "user:1" << user << QByteArray() << shareObject << true << "{}";
    QTest::newRow("group: shared by me")
        << "group:G7_MYSHARE" << group
        << QByteArray(R"({"groupId":"G7","limit":100,"parentId":"","shareType":1,"start":0,"tenantId":"t1","userId":"u1"})")
        << QByteArray(R"({"groupShareResourceId":"r1,r2","share2GroupResourceId":"s1"})") << false << "r1,r2";
    QTest::newRow("group: shared to me")
        << "group:G7_SHARE2Me" << group
        << QByteArray(R"({"groupId":"G7","limit":100,"parentId":"","shareType":0,"start":0,"tenantId":"t1","userId":"u1"})")
        << QByteArray(R"({"groupShareResourceId":"r1,r2","share2GroupResourceId":"s1"})") << false << "s1";
    QTest::newRow("group: node id without a mark")
        << "group:G8" << group
        << QByteArray(R"({"groupId":"G8","limit":100,"parentId":"","shareType":0,"start":0,"tenantId":"t1","userId":"u1"})")
        << QByteArray(R"({"share2GroupResourceId":"s2"})") << false << "s2";
    // An error page or a time-out in a group lookup yields empty id text.
    QTest::newRow("group: error page") << "group:G7_MYSHARE" << group << QByteArray()
                                       << QByteArray("<html>Error report</title></html>") << false << QString();
    QTest::newRow("group: time-out") << "group:G7_MYSHARE" << group << QByteArray()
                                     << QByteArray(R"({"groupShareResourceId":"r1"})") << true << QString();
}

void TestWebNetListing::shareLookups()
{
    QFETCH(QString, call);
    QFETCH(QString, path);
    QFETCH(QByteArray, expectedBody);
    QFETCH(QByteArray, reply);
    QFETCH(bool, stall);
    QFETCH(QString, expected);

    FakePlatformServer::Reply answer;
    answer.body = reply;
    answer.stall = stall;
    m_server.routeReply("POST", path, answer);
    // Both lookups block until they get an answer or time out; only stalled rows get a 200 cap.
    WebNet::setTimeoutCapForTesting(stall ? 200 : 0);

    WebNet web;
    QString result;
    // section(':', 1) takes the text after the colon: "user:1" gives shareType 1 and
    // "group:G7_MYSHARE" gives the node id.
    if (call.startsWith("user:"))
        result = QString::fromUtf8(
            QJsonDocument(web.getUserShareFolderIds(call.section(':', 1).toInt())).toJson(QJsonDocument::Compact));
    else
        result = web.getGroupShareResourceIds(call.section(':', 1));
    // Reset before any assertion, so a failing compare cannot leave a short cap behind.
    WebNet::setTimeoutCapForTesting(0);

    QCOMPARE(result, expected);
    // One lookup makes exactly one request.
    QCOMPARE(m_server.requestCount(), 1);
    const FakePlatformServer::Request request = m_server.requests().first();
    QCOMPARE(request.path, path);
    QCOMPARE(request.header("content-type"), QByteArray("application/json; charset=utf-8"));
    QCOMPARE(request.header("zebingore"), QByteArray("ZEB"));
    if (!expectedBody.isEmpty())
        QCOMPARE(QJsonDocument::fromJson(request.body), QJsonDocument::fromJson(expectedBody));
}

void TestWebNetListing::linkListingEncodesValues_data()
{
    QTest::addColumn<QString>("folderId");
    QTest::addColumn<QString>("userId");
    // Unreserved characters pass through, while delimiters, "%" (as %25) and the UTF-8 bytes of
    // non-ASCII text are percent-encoded.
    QTest::addColumn<QByteArray>("rawFragment"); // how the folder id stands in the address

    QTest::newRow("ordinary id unchanged") << "Ab-9_x.y~z" << "u1" << QByteArray("folderId=Ab-9_x.y~z&");
    QTest::newRow("delimiters") << "a&b=c#d?e/f" << "u&start=999" << QByteArray("folderId=a%26b%3Dc%23d%3Fe%2Ff&");
    QTest::newRow("percent and placeholder text") << "%41%1" << "u%2" << QByteArray("folderId=%2541%251&");
    QTest::newRow("non-ASCII") << "文件 夹" << "u1" << QByteArray("folderId=%E6%96%87%E4%BB%B6%20%E5%A4%B9&");
}

void TestWebNetListing::linkListingEncodesValues()
{
    QFETCH(QString, folderId);
    QFETCH(QString, userId);
    QFETCH(QByteArray, rawFragment);

    // userId and tenantId also carry delimiters; decoding must give them back exactly, with no
    // extra or repeated parameter.
    loginUser->userId = userId;
    loginUser->tenantId = QStringLiteral("t=1&x");
    m_server.routeJson("GET", kLinkPath, kLinkPage);
    auto *record = new SResFolderList;
    record->id = folderId;
    record->domainType = 17;
    latestListFolderId = folderId;
    WebNet web;
    QSignalSpy finished(&web, &WebNet::LoadResFinished);
    // Page 1 with page size 5 gives start 5.
    QVERIFY(web.LoadResInfo(QString(), false, QString(), record, resInfoResultList, QString(), "全部", QString(), 1, 5));
    delete record;
    QVERIFY(finished.wait(kComesWithinMs));

    const FakePlatformServer::Request request = m_server.requests().first();
    QCOMPARE(request.path, kLinkPath);
    // rawTarget is the address as sent, before decoding, so only it shows the encoding.
    QVERIFY2(request.rawTarget.contains(rawFragment), request.rawTarget.constData());
    const QJsonObject query = queryObject(request.query);
    QCOMPARE(query, (QJsonObject{{"userId", userId}, {"folderId", folderId}, {"start", "5"}, {"limit", "5"},
                                 {"needFileInfo", "1"}, {"needResourceInfo", "1"}, {"tenantId", "t=1&x"},
                                 {"resourceType", "0,1,3,4,7,17,100"}, {"type", "1"}}));
}

void TestWebNetListing::staleListingIsDropped_data()
{
    QTest::addColumn<bool>("linkListing");
    QTest::addColumn<int>("firstDelay");
    QTest::addColumn<int>("secondDelay");
    // delivered lists the pages that reach LoadResFinished, in order.
    QTest::addColumn<bool>("waitBetween"); // the first page arrives before the second request is sent
    QTest::addColumn<QStringList>("delivered");

    // The first reply is delayed 400 ms, so page B answers first and A arrives after it.
    QTest::newRow("slow earlier search") << false << 400 << 10 << false << QStringList{"B"};
    // A arrives first, but B was already requested, so A is no longer the latest and is dropped.
    QTest::newRow("earlier search answers first") << false << 10 << 300 << false << QStringList{"B"};
    // A is delivered before B is asked for, so both are delivered.
    QTest::newRow("one after the other") << false << 10 << 10 << true << QStringList{"A", "B"};
    QTest::newRow("slow earlier link listing") << true << 400 << 10 << false << QStringList{"B"};
}

void TestWebNetListing::staleListingIsDropped()
{
    QFETCH(bool, linkListing);
    QFETCH(int, firstDelay);
    QFETCH(int, secondDelay);
    QFETCH(bool, waitBetween);
    QFETCH(QStringList, delivered);

    // Page 0 ("A") is asked for first, then page 1 ("B") of the same folder; each page's one
    // item names the page.
    const auto answer = [&](const FakePlatformServer::Request &request) {
        const int start = linkListing ? request.query.queryItemValue("start").toInt()
                                      : QJsonDocument::fromJson(request.body)["start"].toInt();
        const QByteArray page = start == 0 ? "A" : "B";
        const QByteArray list = linkListing ? "resourceLinkList" : "itemList";
        return pageReply(R"({"commonResponse":{"success":true},")" + list + R"(":[{"id":"item-)" + page
                             + R"("}],"totalCount":1})",
                         page == "A" ? firstDelay : secondDelay);
    };
    // The "*" method lets one handler serve either kind of listing.
    m_server.route("*", linkListing ? kLinkPath : kSearchPath, answer);

    WebNet web;
    QStringList pages;
    connect(&web, &WebNet::LoadResFinished, this, [&](bool, bool, bool, SResInfoAry *list, int, int, int) {
        // mid(5) drops the "item-" prefix, leaving the page letter.
        pages.append(list->isEmpty() ? QString() : list->first()->id.mid(5));
    });
    // Both requests list the same folder, so only the order of the requests tells the stale one
    // apart.
    latestListFolderId = QStringLiteral("F");
    for (int page : {0, 1}) {
        auto *record = new SResFolderList;
        record->id = QStringLiteral("F");
        record->domainType = linkListing ? 16 : 0;
        // Emptied before each call, as the library does before a listing.
        clearResInfoList(*resInfoResultList);
        QVERIFY(web.LoadResInfo(QString(), false, QString(), record, resInfoResultList, QString(), "全部", QString(),
                                page, 42));
        delete record;
        if (waitBetween && page == 0)
            QTRY_COMPARE(pages.size(), 1);
    }
    QTRY_COMPARE(m_server.requestCount(), 2);
    // Both answers are in once each was delivered or dropped.
    QTRY_VERIFY_WITH_TIMEOUT(pages.size() + m_log->count("stale listing reply dropped") == 2, kComesWithinMs);
    QCOMPARE(pages, delivered);
    // Whatever the arrival order, the shared list ends up holding page B's record.
    QCOMPARE(resInfoResultList->first()->id, QStringLiteral("item-B"));
    if (delivered.size() == 1)
        QCOMPARE(m_log->count("stale listing reply dropped"), 1);
}

void TestWebNetListing::pageAskedForDuringAShareLookupWins()
{
    // The user opens "my shares", whose lookup is slow, and then folder B before the lookup
    // has answered. The share search goes out last but was asked for first.
    FakePlatformServer::Reply slowLookup;
    slowLookup.body = R"({"myShareResourceId":"m1"})";
    // The 300 ms delay keeps the share listing waiting while folder B is asked for.
    slowLookup.delayMs = 300;
    m_server.routeReply("POST", "/resourcemanagerservice/api/resource/getAllShareByUser", slowLookup);
    // Each search answer names its item after the first condition's value: m1 for the share search
    // and B for folder B, so the page shows which search it answers.
    m_server.route("POST", kSearchPath, [](const FakePlatformServer::Request &request) {
        const QString first = QJsonDocument::fromJson(request.body)["conditions"][0]["value"].toString();
        return pageReply(R"({"commonResponse":{"success":true},"itemList":[{"id":")" + first.toUtf8() + R"("}]})");
    });

    WebNet web;
    QStringList pages;
    connect(&web, &WebNet::LoadResFinished, this, [&](bool, bool, bool, SResInfoAry *list, int, int, int) {
        pages.append(list->isEmpty() ? QString() : list->first()->id);
    });
    const auto list = [&](const QString &id, int domainType) {
        auto *record = new SResFolderList;
        record->id = id;
        record->domainType = domainType;
        clearResInfoList(*resInfoResultList);
        QVERIFY(web.LoadResInfo(QString(), false, QString(), record, resInfoResultList, QString(), "全部", QString(),
                                0, 42));
        delete record;
    };
    // Fires 50 ms in, while the share listing still waits for its lookup.
    QTimer::singleShot(50, this, [&] { list(QStringLiteral("B"), 0); });
    list(QStringLiteral("u1_share"), 14);
    // Both searches reach the server.
    QTRY_COMPARE(m_server.requestsTo(kSearchPath).size(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(pages.size() + m_log->count("stale listing reply dropped") == 2, kComesWithinMs);
    QCOMPARE(pages, QStringList{"B"});
    // The share page, asked for first, is the one dropped.
    QCOMPARE(m_log->count("stale listing reply dropped"), 1);
}

void TestWebNetListing::listingTimesOut_data()
{
    QTest::addColumn<int>("domainType");
    QTest::newRow("search") << 0;
    QTest::newRow("link listing") << 16;
}

void TestWebNetListing::listingTimesOut()
{
    QFETCH(int, domainType);
    FakePlatformServer::Reply never;
    never.stall = true;
    m_server.routeReply("*", "/*", never);
    // A record put in beforehand shows that a time-out leaves the list untouched.
    auto *kept = new RESOURCE_INFO;
    kept->id = QStringLiteral("kept");
    resInfoResultList->append(kept);

    auto *record = new SResFolderList;
    record->id = QStringLiteral("F1");
    record->domainType = domainType;
    latestListFolderId = record->id;
    WebNet web;
    SignalRecorder recorder(&web);
    WebNet::setTimeoutCapForTesting(150);
    QVERIFY(web.LoadResInfo(QString(), true, QString(), record, resInfoResultList, QString(), "全部", QString(), 0, 42));
    delete record;
    // The result is read before the cap is reset and asserted afterwards, so the reset happens
    // even on failure.
    const bool timedOut = m_log->waitFor("LoadResInfo timeout!", 10000);
    WebNet::setTimeoutCapForTesting(0);
    QVERIFY(timedOut);
    // Flushes the queued failure signal before counting emissions.
    QVERIFY(runQueuedBefore(&web));
    QCOMPARE(m_server.requestCount(), 1);
    // No page: the list keeps its records, the failure is told with its reason.
    QCOMPARE(recorder.count(), 1);
    QCOMPARE(recorder.emissions().value("LoadResFailed").toArray(),
             (QJsonArray{QJsonArray{false, false, QStringLiteral("平台无应答")}}));
    QCOMPARE(resInfoResultList->size(), 1);
    QCOMPARE(resInfoResultList->first()->id, QStringLiteral("kept"));
}

void TestWebNetListing::tlsKeepsDefaultVerification()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("this Qt build has no TLS backend");
    QTemporaryDir dir;
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                              "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", dir.filePath("key.pem"), "-out",
                              dir.filePath("cert.pem")});
    // Skips when openssl is missing or fails, instead of failing the test.
    if (!openssl.waitForFinished(kComesWithinMs) || openssl.exitCode() != 0)
        QSKIP("openssl cannot make a test certificate here");
    QFile certFile(dir.filePath("cert.pem"));
    QFile keyFile(dir.filePath("key.pem"));
    QVERIFY(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
    const QSslCertificate certificate(&certFile, QSsl::Pem);
    UntrustedTlsServer server;
    server.configuration.setLocalCertificate(certificate);
    server.configuration.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem));
    // Port 0 lets the system pick a free port.
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    const QString base = QStringLiteral("https://127.0.0.1:%1").arg(server.serverPort());

    // The server works for a client that trusts its certificate.
    {
        QNetworkAccessManager manager;
        QNetworkRequest request(QUrl(base + "/probe"));
        QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
        trusting.setCaCertificates({certificate});
        request.setSslConfiguration(trusting);
        QNetworkReply *reply = manager.get(request);
        QTRY_VERIFY(server.received.contains("GET /probe"));
        // Only the request's arrival matters, so the reply is aborted.
        reply->abort();
        reply->deleteLater();
    }
    server.received.clear();

    // Neither the asynchronous listing nor the synchronous lookup talks to it.
    hostAddress = base;
    auto *record = new SResFolderList;
    record->id = QStringLiteral("F1");
    WebNet web;
    SignalRecorder recorder(&web);
    QVERIFY(web.LoadResInfo(QString(), false, QString(), record, resInfoResultList, QString(), "全部", QString(), 0,
                            42));
    delete record;
    const bool failed = m_log->waitFor("found error", 5000);
    // The synchronous lookup to the same host must come back empty.
    const QJsonObject shares = web.getUserShareFolderIds(1);
    // Restored before asserting, so a failure cannot leave later tests aimed at this server.
    hostAddress = m_server.baseUrl();
    QVERIFY(failed);
    QVERIFY(m_log->contains("SSL handshake failed"));
    QVERIFY(runQueuedBefore(&web));
    QCOMPARE(recorder.count(), 1);
    QCOMPARE(recorder.emissions().value("LoadResFailed").toArray(),
             (QJsonArray{QJsonArray{false, false, QStringLiteral("无法连接平台")}}));
    QVERIFY(shares.isEmpty());
    // Nothing was decrypted, so no request got past the handshake.
    QVERIFY2(server.received.isEmpty(), server.received.constData());
}

QTEST_MAIN(TestWebNetListing)
#include "tst_webnetlisting.moc"
