/*
 * Drives WebNet's picture and face search chains against a FakePlatformServer. For each chain it
 * checks the request bodies and headers, and the single signal the chain ends with. Each test
 * routes answers for the paths the chain calls, then starts the chain on a WebNet. It then reads
 * the recorded requests back from the server and the emissions from a SignalRecorder. init resets
 * the server's routes and requests, the log and the login user before every test, and cleanup
 * checks the captured log. The WebNet time-out cap is static and shared by all tests, so any test
 * that raises it puts it back to 0 before it ends.
 */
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

#include <QtTest>
#include <memory>

// The picture and face search chains against the fake platform: the key-frame bodies, the
// whole chains and how each ends.
class TestWebNetImageSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void keyFrameBody_data();
    void keyFrameBody();
    void pictureChain();
    void faceChain();
    void chainEndings_data();
    void chainEndings();

private:
    // One server, started once in initTestCase and shared by every test; init clears its routes
    // and recorded requests so each test sees only its own traffic.
    FakePlatformServer m_server;
    // Captures log lines across the run; init empties it, and cleanup and the tests read it.
    std::unique_ptr<LogCapture> m_log;
};

namespace {

// Handed to platformvalues::setSecretsTo in init; cleanup fails the test if any captured log line
// shows this value.
const QString kSecret = QStringLiteral("SECRET-90de");
// The picture chain posts to kPicturePath then kSearchPath; the face chain posts to kFacePath,
// kFirstPointPath, then kSearchPath, as the request order checks in pictureChain and faceChain
// show.
const QString kSearchPath = QStringLiteral("/resourcemanagerservice/api/search");
const QString kPicturePath = QStringLiteral("/apiagentservice/image/searchResource");
const QString kFacePath = QStringLiteral("/apiagentservice/image/search");
const QString kFirstPointPath =
    QStringLiteral("/resourcemanagerservice/api/resource/intelcatalogdata/getResourceFaceFirstPoint");

// A body that is not a JSON object parses to an empty object, so a comparison against it fails
// rather than crashing.
QJsonObject bodyOf(const FakePlatformServer::Request &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// Every request of both chains must carry these; a failing QCOMPARE here returns only from this
// helper, marking the test failed while the caller goes on.
void checkHeaders(const FakePlatformServer::Request &request)
{
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.header("content-type"), QByteArray("application/json; charset=utf-8"));
    QCOMPARE(request.header("zebingore"), QByteArray("ZEB"));
    QCOMPARE(request.header("source"), QByteArray("Launcher"));
}

} // namespace

void TestWebNetImageSearch::initTestCase()
{
    // The server must be listening before its base URL is copied into hostAddress, the global
    // every WebNet request address is built from.
    QVERIFY(m_server.start());
    hostAddress = m_server.baseUrl();
    // 0 is the cap every test starts from and returns to.
    WebNet::setTimeoutCapForTesting(0);
    m_log = std::make_unique<LogCapture>();
}

void TestWebNetImageSearch::init()
{
    m_server.clearRoutes();
    m_server.clearRequests();
    m_log->clear();
    loginUser->userId = QStringLiteral("u1");
    loginUser->tenantId = QStringLiteral("t1");
    // From here on these values must never appear in a log line; cleanup checks that.
    platformvalues::setSecretsTo(kSecret);
}

void TestWebNetImageSearch::cleanup()
{
    platformvalues::verifyNoLineShows(*m_log, kSecret);
}

void TestWebNetImageSearch::cleanupTestCase()
{
    WebNet::setTimeoutCapForTesting(0);
}

void TestWebNetImageSearch::keyFrameBody_data()
{
    QTest::addColumn<QJsonObject>("row");
    for (const QJsonValue &row : listingfixtures::rows(QStringLiteral("keyframe-bodies.json")))
        QTest::newRow(qPrintable(row[QStringLiteral("row")].toString())) << row.toObject();
}

void TestWebNetImageSearch::keyFrameBody()
{
    QFETCH(QJsonObject, row);
    FakePlatformServer::Reply never;
    // A stalled route never answers, so the chain stops after sending the key-frame body and no
    // ending signal can follow.
    never.stall = true; // only the request matters here
    m_server.routeReply("POST", kSearchPath, never);

    // A row with chain "picture" runs imageSearchKeyFrame; any other value runs
    // faceSearchKeyFrame, and "reply" plays the first step's answer.
    const bool picture = row.value("chain").toString() == QLatin1String("picture");
    const QJsonObject reply = row.value("reply").toObject();
    WebNet web;
    SignalRecorder recorder(&web);
    if (picture)
        web.imageSearchKeyFrame(QStringLiteral("ids"), reply, true);
    else
        web.faceSearchKeyFrame(reply, QJsonObject{{"isAssetLib", true}, {"faceSearchResIds", "ids"}},
                               QStringLiteral("ids"));

    // A null "body" in the row marks a reply that leaves no condition group to search for.
    if (row.value("body").isNull()) {
        // Nothing to search for: the chain ends at once as if no shot had been found.
        QCOMPARE(requestsBesideHeartbeat(web, m_server), 0);
        QCOMPARE(m_log->count(picture ? "imageSearchKeyFrame conditionGroupsList isEmpty"
                                      : "faceSearchKeyFrame conditionGroupsList isEmpty"),
                 1);
        // Both endings carry an empty item list, isAssetLib true and the ids passed in; only the
        // picture ending hands the first answer back as imgSearchRetObj.
        const QJsonObject ending =
            picture ? QJsonObject{{"imageResourceKeyFrameSig",
                                   QJsonArray{QJsonArray{QJsonArray(), QJsonObject{{"isAssetLib", true},
                                                                                   {"resIdList", "ids"},
                                                                                   {"imgSearchRetObj", reply}}}}}}
                    : QJsonObject{{"faceResourceKeyFrameSig",
                                   QJsonArray{QJsonArray{QJsonArray(),
                                                         QJsonObject{{"isAssetLib", true}, {"resIdList", "ids"}}}}}};
        QCOMPARE(recorder.emissions(), ending);
        return;
    }
    // The stalled search has not answered, so no signal may have been emitted yet.
    QCOMPARE(recorder.count(), 0);
    // The request reaches the server asynchronously, hence the retrying compare.
    QTRY_COMPARE(m_server.requestCount(), 1);
    const FakePlatformServer::Request request = m_server.requests().first();
    QCOMPARE(request.path, kSearchPath);
    checkHeaders(request);
    // Wrapping the parsed body in a QJsonValue lets it be compared with the row's golden "body"
    // value.
    QCOMPARE(QJsonValue(bodyOf(request)), row.value("body"));
    QCOMPARE(m_log->count(picture ? "imageSearchKeyFrame param:" : "faceSearchKeyFrame param:"), 1);
}

void TestWebNetImageSearch::pictureChain()
{
    // The members stand in the reply as B, then A; the key-frame search builds A first.
    m_server.routeJson("POST", kPicturePath,
                       R"({"B":{"score":0.4,"keyframe":{"B":[75]}},"A":{"score":0.9,"keyframe":{"A":[120,300]}}})");
    m_server.routeJson("POST", kSearchPath, R"({"itemList":[{"rootId":"A","iconUrl":"a.jpg"}]})");

    WebNet web;
    SignalRecorder recorder(&web);
    // "QUJD" reaches the server unchanged as imageData, as the first-request check below shows.
    web.imageSearchResource(QStringLiteral("QUJD"), true);
    // The chain ends with exactly one emission.
    QTRY_COMPARE(recorder.count(), 1);

    // Mirrors the picture answer; the ending signal hands it back whole as imgSearchRetObj.
    const QJsonObject firstReply{{"B", QJsonObject{{"score", 0.4}, {"keyframe", QJsonObject{{"B", QJsonArray{75}}}}}},
                                 {"A", QJsonObject{{"score", 0.9}, {"keyframe", QJsonObject{{"A", QJsonArray{120, 300}}}}}}};
    // The item list is the key-frame search's itemList, not the picture answer; resIdList keeps
    // the reply's member order.
    QCOMPARE(recorder.emissions(),
             (QJsonObject{{"imageResourceKeyFrameSig",
                           QJsonArray{QJsonArray{QJsonArray{QJsonObject{{"rootId", "A"}, {"iconUrl", "a.jpg"}}},
                                                 QJsonObject{{"isAssetLib", true},
                                                             {"resIdList", "B,A"},
                                                             {"imgSearchRetObj", firstReply}}}}}}));

    const QList<FakePlatformServer::Request> requests = m_server.requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).path, kPicturePath);
    checkHeaders(requests.at(0));
    QCOMPARE(bodyOf(requests.at(0)), (QJsonObject{{"tenantId", "t1"}, {"userId", "u1"}, {"imageData", "QUJD"}}));
    QCOMPARE(requests.at(1).path, kSearchPath);
    checkHeaders(requests.at(1));
    const QJsonObject keyFrames = bodyOf(requests.at(1));
    // The limit is 2, one for each member of the picture answer.
    QCOMPARE(keyFrames.value("limit").toInt(), 2);
    // One outer group holding one inner group per member: condition 0 is the member id and
    // condition 1 its first key frame.
    const QJsonArray groups = keyFrames["conditionGroups"][0]["conditionGroups"].toArray();
    QCOMPARE(groups.size(), 2);
    QCOMPARE(groups[0]["conditions"][0]["value"].toString(), QStringLiteral("A"));
    // A's key frames are [120, 300]; only the first, 120, goes into its group.
    QCOMPARE(groups[0]["conditions"][1]["value"].toInt(), 120);
    QCOMPARE(groups[1]["conditions"][0]["value"].toString(), QStringLiteral("B"));
    QVERIFY(m_log->contains("searchResource param:"));
}

void TestWebNetImageSearch::faceChain()
{
    // Sent on unchanged as the first-point request body, so it is kept as raw text to compare with
    // later.
    const QByteArray faces = R"({"F2":{"faceId":"x"},"F1":{"faceId":"y"}})";
    m_server.routeJson("POST", kFacePath, faces);
    // Two faces are found but the key-frame search below carries one group; in this answer F2's
    // value is -1.
    m_server.routeJson("POST", kFirstPointPath, R"({"F1":250,"F2":-1})");
    m_server.routeJson("POST", kSearchPath, R"({"itemList":[{"rootId":"F1"}]})");

    WebNet web;
    SignalRecorder recorder(&web);
    // isAssetLib false travels through every step into the ending signal.
    web.faceSearchResource(QStringLiteral("RkFDRQ=="), false);
    QTRY_COMPARE(recorder.count(), 1);
    QCOMPARE(recorder.emissions(),
             (QJsonObject{{"faceResourceKeyFrameSig",
                           QJsonArray{QJsonArray{QJsonArray{QJsonObject{{"rootId", "F1"}}},
                                                 QJsonObject{{"resIdList", "F2,F1"}, {"isAssetLib", false}}}}}}));

    const QList<FakePlatformServer::Request> requests = m_server.requests();
    // Exactly three requests: face search, first point, key-frame search.
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests.at(0).path, kFacePath);
    QCOMPARE(bodyOf(requests.at(0)), (QJsonObject{{"tenantId", "t1"}, {"userId", "u1"}, {"imageData", "RkFDRQ=="}}));
    // The face-search answer goes on unchanged.
    QCOMPARE(requests.at(1).path, kFirstPointPath);
    QCOMPARE(QJsonDocument::fromJson(requests.at(1).body), QJsonDocument::fromJson(faces));
    QCOMPARE(requests.at(2).path, kSearchPath);
    const QJsonObject keyFrames = bodyOf(requests.at(2));
    // The limit is 2, the number of faces, though only one group is sent.
    QCOMPARE(keyFrames.value("limit").toInt(), 2);
    QCOMPARE(keyFrames["conditionGroups"][0]["conditionGroups"].toArray().size(), 1);
    for (const FakePlatformServer::Request &request : requests)
        checkHeaders(request);
    QVERIFY(m_log->contains("faceSearchResource param:"));
    QVERIFY(m_log->contains("faceFirstPoint param:"));
}

void TestWebNetImageSearch::chainEndings_data()
{
    // face chooses the face chain over the picture chain; failingPath names the step whose answer
    // the row replaces.
    QTest::addColumn<bool>("face");
    QTest::addColumn<bool>("isAssetLib");
    QTest::addColumn<QString>("failingPath");
    QTest::addColumn<QByteArray>("failingReply"); // empty: no answer (time-out)
    // The number of requests the server must have received when the chain ends, counting the
    // failing one.
    QTest::addColumn<int>("requests");
    QTest::addColumn<QByteArray>("expected");
    // A log line that must appear before the ending; empty means none is awaited.
    QTest::addColumn<QString>("line");

    // Every chain ends: found nothing (no reason), or failed with why.
    QTest::newRow("picture: nothing found") << false << true << kPicturePath << QByteArray("{}") << 1
                                            << QByteArray(R"({"imageSearchFailSig":[["",true,""]]})") << QString();
    // The isAssetLib flag passed in comes back as the second element of the fail signal.
    QTest::newRow("picture: first step times out in the asset library")
        << false << true << kPicturePath << QByteArray() << 1
        << QByteArray(R"({"imageSearchFailSig":[["",true,"平台无应答"]]})") << "WebNet searchResource fail! isAssetLib:  true";
    // "[1]" is valid JSON but not an object, so it counts as unrecognised, like the HTML row
    // below.
    QTest::newRow("picture: first answer not an object")
        << false << false << kPicturePath << QByteArray("[1]") << 1
        << QByteArray(R"j({"imageSearchFailSig":[["",false,"平台的应答无法识别(HTTP 200)"]]})j") << QString();
    QTest::newRow("picture: first answer not JSON")
        << false << false << kPicturePath << QByteArray("<html>ok</html>") << 1
        << QByteArray(R"j({"imageSearchFailSig":[["",false,"平台的应答无法识别(HTTP 200)"]]})j") << QString();
    // The first step answered, so two requests reach the server before the search stalls.
    QTest::newRow("picture: key-frame search times out")
        << false << false << kSearchPath << QByteArray() << 2
        << QByteArray(R"({"imageSearchFailSig":[["",false,"平台无应答"]]})") << "WebNet imageSearchKeyFrame timeout!";
    QTest::newRow("face: nothing found") << true << false << kFacePath << QByteArray("{}") << 1
                                         << QByteArray(R"({"imageSearchFailSig":[["",false,""]]})") << QString();
    QTest::newRow("face: first answer not JSON")
        << true << false << kFacePath << QByteArray("<html>ok</html>") << 1
        << QByteArray(R"j({"imageSearchFailSig":[["",false,"平台的应答无法识别(HTTP 200)"]]})j") << QString();
    // An empty first-point answer ends the face chain with an empty key-frame result rather than a
    // failure, and the search is never sent.
    QTest::newRow("face: no first point")
        << true << true << kFirstPointPath << QByteArray("{}") << 2
        << QByteArray(R"({"faceResourceKeyFrameSig":[[[],{"resIdList":"F2,F1","isAssetLib":true}]]})") << QString();
    // When the first-point step times out, the log line names the isAssetLib flag.
    QTest::newRow("face: first point times out") << true << true << kFirstPointPath << QByteArray() << 2
                                                 << QByteArray(R"({"imageSearchFailSig":[["",true,"平台无应答"]]})")
                                                 << "WebNet faceFirstPoint fail! isAssetLib:  true";
    QTest::newRow("face: key-frame search times out")
        << true << false << kSearchPath << QByteArray() << 3
        << QByteArray(R"({"imageSearchFailSig":[["",false,"平台无应答"]]})") << "WebNet faceSearchKeyFrame timeout!";
}

void TestWebNetImageSearch::chainEndings()
{
    QFETCH(bool, face);
    QFETCH(bool, isAssetLib);
    QFETCH(QString, failingPath);
    QFETCH(QByteArray, failingReply);
    QFETCH(int, requests);
    QFETCH(QByteArray, expected);
    QFETCH(QString, line);

    // Each step's path with the answer it gets when it is not the failing one, in call order; the
    // first-point answer gives F1 a value so the chain reaches the search.
    const QList<QPair<QString, QByteArray>> chain =
        face ? QList<QPair<QString, QByteArray>>{{kFacePath, R"({"F2":{},"F1":{}})"},
                                                 {kFirstPointPath, R"({"F1":5})"},
                                                 {kSearchPath, R"({"itemList":[]})"}}
             : QList<QPair<QString, QByteArray>>{
                   {kPicturePath, R"({"B":{"keyframe":{"B":[1]}},"A":{"keyframe":{"A":[2]}}})"},
                   {kSearchPath, R"({"itemList":[]})"}};
    // An empty failingReply means the route stalls instead of answering.
    FakePlatformServer::Reply failing;
    failing.body = failingReply;
    failing.stall = failingReply.isEmpty();
    // Only the request that gets no answer is given up on soon: the cap is set when the step
    // before it arrives, before its answer starts the stalled one, so that a busy machine's slow
    // answers to the steps before are not taken for time-outs.
    int failingStep = -1;
    // failingStep is the index of the row's failing path in the chain.
    for (int i = 0; i < chain.size(); ++i) {
        if (chain.at(i).first == failingPath)
            failingStep = i;
    }
    // The failing path must be one of this chain's steps.
    QVERIFY(failingStep >= 0);
    for (int i = 0; i < chain.size(); ++i) {
        if (i == failingStep) {
            m_server.routeReply("POST", failingPath, failing);
        } else if (i == failingStep - 1 && failing.stall) {
            const QByteArray body = chain.at(i).second;
            m_server.route("POST", chain.at(i).first, [body](const FakePlatformServer::Request &) {
                WebNet::setTimeoutCapForTesting(200);
                FakePlatformServer::Reply reply;
                reply.body = body;
                return reply;
            });
        } else {
            m_server.routeJson("POST", chain.at(i).first, chain.at(i).second);
        }
    }

    WebNet web;
    SignalRecorder recorder(&web);
    // A stalled first step has no earlier step to raise the cap, so it is raised here before the
    // chain starts; otherwise it stays 0 until a handler raises it.
    WebNet::setTimeoutCapForTesting(failing.stall && failingStep == 0 ? 200 : 0);
    if (face)
        web.faceSearchResource(QStringLiteral("UElD"), isAssetLib);
    else
        web.imageSearchResource(QStringLiteral("UElD"), isAssetLib);
    // Waits until the server has received exactly the row's number of requests.
    QTRY_COMPARE(m_server.requestCount(), requests);
    if (!line.isEmpty())
        QVERIFY(m_log->waitFor(line, kComesWithinMs));
    // Time-outs take up to the cap plus delivery time, so the emissions are awaited for up to
    // kComesWithinMs.
    QTRY_COMPARE_WITH_TIMEOUT(QJsonValue(recorder.emissions()), parseJson(expected), kComesWithinMs);
    // Reset before the final checks, so a failing compare cannot leave a short cap for the next
    // test.
    WebNet::setTimeoutCapForTesting(0);

    // Checking once more after the wait shows that no extra request or emission arrived late.
    QCOMPARE(m_server.requestCount(), requests);
    QCOMPARE(QJsonValue(recorder.emissions()), parseJson(expected));
}

QTEST_MAIN(TestWebNetImageSearch)
#include "tst_webnetimagesearch.moc"
