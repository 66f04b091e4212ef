/*
 * Drives WebNet's reply dispatch end to end: each row routes a canned body on a
 * FakePlatformServer, starts one request of a chosen HttpAction kind through deliver, waits until
 * NetworkHelper has logged the status, and then checks what the dispatch left behind.
 * SignalRecorder and QSignalSpy capture emitted signals, LogCapture counts log lines by text and
 * by source file, and the setValue and values helpers write and snapshot the process-wide globals
 * the dispatch changes. init wipes routes, recorded requests, the log, those globals,
 * hasClearDownTask and latestListFolderId before every row, so no row sees another's state.
 */
#include "fakeplatformserver.h"
#include "global.h"
#include "logcapture.h"
#include "loginuser.h"
#include "requestmarker.h"
#include "signalrecorder.h"
#include "webnet.h"
#include "waits.h"

#include <QFile>
#include <memory>
#include <QtTest>

// Every request kind goes out to the fake platform, gets a canned reply and is checked by the
// signals it emits, the process-wide values it sets and the lines it logs.
class TestWebNetDispatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    // Table of kinds, each with its reply body, its context, the exact set of signals expected as
    // JSON and the log lines expected once each.
    void kinds_data();
    void kinds();
    void screening_data();
    void screening();
    void processValues_data();
    void processValues();
    void folderEnumeration_data();
    void folderEnumeration();
    void folderListing_data();
    void folderListing();
    void resourceListing_data();
    void resourceListing();
    // Runs two searches on one list at once; see the definition for the order of replies it
    // forces.
    void overlappingListingsReplaceTheList();

private:
    void deliver(WebNet &web, int kind, const QByteArray &reply, const QVariant &context);

    // One server for the whole run; init clears its routes and recorded requests before every row,
    // so routes set by a row last only for that row.
    FakePlatformServer m_server;
    // Installed once the test runner has set its own handler, which it would otherwise replace.
    std::unique_ptr<LogCapture> m_logCapture;
};

namespace {

// Reads a canned reply from the webNet fixtures directory. A file that cannot be opened yields the
// fixed text "missing fixture" rather than an empty body, so the request still carries something
// and the row fails on its comparison.
QByteArray fixture(const QString &name)
{
    // TEST_FIXTURES_DIR is a string literal macro, so it joins with "/webNet/" at compile time
    // before the name is appended.
    QFile file(QStringLiteral(TEST_FIXTURES_DIR "/webNet/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing fixture");
}

// The process-wide values the dispatch writes, and the settings it reads, by name.
void setValue(const QString &name, const QJsonValue &value)
{
    // Maps each name onto one global and converts with QJsonValue's toInt, toString or toBool, so
    // a null value gives 0, empty text or false; resetValues relies on that to clear everything.
    // An unknown name records a failure through QFAIL, which returns only from this helper, so the
    // caller keeps running.
    if (name == "securityMode") securityMode = value.toInt();
    else if (name == "appKey") appKey = value.toString();
    else if (name == "appSecret") appSecret = value.toString();
    else if (name == "projectId") projectId = value.toString();
    else if (name == "casUrl") loginUser->casUrl = value.toString();
    else if (name == "oauthUrl") loginUser->oauthUrl = value.toString();
    else if (name == "downloadTargetId") downloadTargetId = value.toString();
    else if (name == "downloadAssetLibTargetId") downloadAssetLibTargetId = value.toString();
    else if (name == "downloadTargetName") downloadTargetName = value.toString();
    else if (name == "downloadAssetLibTargetName") downloadAssetLibTargetName = value.toString();
    else if (name == "strUploadToken") strUploadToken = value.toString();
    else if (name == "useKnn") useKnn = value.toBool();
    else if (name == "systemType") systemType = value.toInt();
    else QFAIL(qPrintable("unknown value " + name));
}

// Snapshot of the globals that rows check with jsonMatches. The two target names are not in it:
// rows can preset them through setValue but never compare them, and resetValues has to clear them
// on its own.
QJsonObject values()
{
    return QJsonObject{
        {"securityMode", securityMode},
        {"appKey", appKey},
        {"appSecret", appSecret},
        {"projectId", projectId},
        {"casUrl", loginUser->casUrl},
        {"oauthUrl", loginUser->oauthUrl},
        {"downloadTargetId", downloadTargetId},
        {"downloadAssetLibTargetId", downloadAssetLibTargetId},
        {"strUploadToken", strUploadToken},
        {"useKnn", useKnn},
        {"systemType", systemType},
    };
}

void resetValues()
{
    // Walks the snapshot's keys and writes a null to each, which setValue turns into 0, empty text
    // or false.
    for (const QString &name : values().keys())
        setValue(name, QJsonValue());
    // These two names are not keys of values(), so the loop above never reaches them.
    downloadTargetName.clear();
    downloadAssetLibTargetName.clear();
}

// Builds the SResFolderData context that kinds 15 and 16 read back from the request; rows pass
// domainType -1 for the tree listing and 17 for user folders.
QVariant folderContext(const QString &parentId, const QString &parentName, int domainType, bool shouldOpen)
{
    SResFolderData data;
    data.parentId = parentId;
    data.parentName = parentName;
    data.domainType = domainType;
    data.shouldOpen = shouldOpen;
    return QVariant::fromValue(data);
}

} // namespace

void TestWebNetDispatch::initTestCase()
{
    // The server must be up before anything else, since every request below targets its base URL.
    QVERIFY(m_server.start());
    // Requests that the dispatch builds from hostAddress on its own, such as the next page of a
    // folder search, go to the fake server as well.
    hostAddress = m_server.baseUrl();
    // Created here and not in the constructor, because the test runner installs its message
    // handler before this slot runs.
    m_logCapture = std::make_unique<LogCapture>();
    // setValue writes through loginUser and folderEnumeration spies on sharedWebNet, so both
    // globals must exist before any row runs.
    QVERIFY(loginUser);
    QVERIFY(sharedWebNet);
}

void TestWebNetDispatch::init()
{
    // Runs before every row of every test, so each row starts with no routes, no recorded requests
    // and no captured lines.
    m_server.clearRoutes();
    m_server.clearRequests();
    m_logCapture->clear();
    // Globals left by an earlier row would make processValues and the next-page checks compare
    // stale values.
    resetValues();
    // folderEnumeration sets this flag for one row; the dispatch is expected to lower it, and a
    // raised flag would stop the next enumeration.
    hasClearDownTask = false;
    // resourceListing presets this to mark which folder's listing is current; empty is the neutral
    // state between rows.
    latestListFolderId.clear();
}

// Sends one GET of the given kind to the fake server and returns once the dispatch for its reply
// has run, so callers can check signals, globals and log lines straight away.
void TestWebNetDispatch::deliver(WebNet &web, int kind, const QByteArray &reply, const QVariant &context)
{
    // The canned body is served for a GET on /reply; every row asks the same path, only the body
    // changes.
    m_server.routeJson("GET", "/reply", reply);
    // Cleared again right before sending, so the wait below and the row's line counts see only
    // this request's lines.
    m_logCapture->clear();
    // The int is cast to HttpAction unchecked, which lets rows send values such as 42 that the
    // dispatch has no case for. The context travels with the request as a heap QVariant, and 5000
    // is the request's timeout in milliseconds.
    web.startRequest(HttpAction(kind), WebNet::Verb::Get, m_server.baseUrl() + "/reply", QString(),
                     new QVariant(context), 5000);
    // NetworkHelper logs the status right before it runs the completion; once control is back
    // in the event loop the dispatch is done.
    QVERIFY(QTest::qWaitFor([&] { return m_logCapture->countFrom("networkhelper.cpp") > 0; }, kComesWithinMs));
}

// expectedSignals is a JSON object from signal name to a list of calls, each call a list of its
// arguments; "{}" means no signal at all.
void TestWebNetDispatch::kinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QVariant>("context");
    QTest::addColumn<QByteArray>("expectedSignals");
    QTest::addColumn<QStringList>("expectedLines");

    // Rows whose kind has nothing to emit for the reply compare against this empty object.
    const QByteArray none = "{}";
    // Context for kind 32, which hands these three fields back unchanged beside the found items.
    const QJsonObject keyFrameCtx{{"isAssetLib", true}, {"resIdList", "A"}, {"imgSearchRetObj", QJsonObject{{"A", 1}}}};
    // Context for kind 34; only resIdList and isAssetLib reappear in its signal, faceSearchRetObj
    // does not.
    const QJsonObject faceCtx{{"isAssetLib", true}, {"faceSearchResIds", "A,B"}, {"faceSearchRetObj", QJsonObject()}};

    // Kind 1 passes on the first item's name only, here the first of two, and logs a line starting
    // with userSecurityName.
    QTest::newRow("1") << 1 << QByteArray(R"({"itemList":[{"name":"机密"},{"name":"other"}]})") << QVariant()
                       << QByteArray(R"({"getUserSecuritySig":[["机密"]]})") << QStringList{"userSecurityName:"};
    // An empty list is an answer: the user has no security level.
    QTest::newRow("1 empty itemList") << 1 << QByteArray(R"({"itemList":[]})") << QVariant()
                                      << QByteArray(R"({"noUserSecuritySig":[[]]})") << QStringList();
    // Anything but a list is no answer: asked for again.
    QTest::newRow("1 without a list") << 1 << QByteArray(R"({"success":false})") << QVariant()
                                      << QByteArray(R"j({"answerMissing":[[null,"","平台的应答无法识别(HTTP 200)",true]]})j")
                                      << QStringList();
    // Kind 3 forwards the whole reply object as its one argument.
    QTest::newRow("3") << 3 << QByteArray(R"({"rule":1})") << QVariant()
                       << QByteArray(R"({"getCensorRuleRetSig":[[{"rule":1}]]})") << QStringList();
    // Kind 4 emits the success flag and then Loopfinished.
    QTest::newRow("4") << 4 << QByteArray(R"({"success":true})") << QVariant()
                       << QByteArray(R"({"submitCensorRetSig":[[true]],"Loopfinished":[[]]})") << QStringList();
    // A success given as text is not a JSON bool, so it is read as false; Loopfinished still
    // follows.
    QTest::newRow("4 success as text") << 4 << QByteArray(R"({"success":"true"})") << QVariant()
                                       << QByteArray(R"({"submitCensorRetSig":[[false]],"Loopfinished":[[]]})") << QStringList();
    // Kind 5 emits nothing and only logs the body in quotes.
    QTest::newRow("5") << 5 << QByteArray("done") << QVariant() << none
                       << QStringList{"updateDownloadStatusResult: \"done\""};
    // Kind 6 pairs the context text with the reply object.
    QTest::newRow("6") << 6 << QByteArray(R"({"fileList":[1]})") << QVariant("task-1")
                       << QByteArray(R"({"loadDownloadFileInfoRetSig":[["task-1",{"fileList":[1]}]]})") << QStringList();
    // A reply that is not an object ends kind 6 with no signal and no answerMissing.
    QTest::newRow("6 not an object") << 6 << QByteArray("[1]") << QVariant("task-1") << none << QStringList();
    // Kind 7 hands the screened text on as a string, not as parsed JSON.
    QTest::newRow("7") << 7 << QByteArray("[{\"id\":1}]") << QVariant()
                       << QByteArray(R"({"loadScpInListSig":[["[{\"id\":1}]"]]})") << QStringList();
    // Kind 8 passes its text through the same way, non-ASCII included.
    QTest::newRow("8") << 8 << QByteArray("敏感,词") << QVariant()
                       << QByteArray(R"({"loadLimitedWordSig":[["敏感,词"]]})") << QStringList();
    // Kind 9 forwards only the first entry of results; the second, f2, is dropped.
    QTest::newRow("9") << 9 << QByteArray(R"({"results":[{"id":"f1","success":true},{"id":"f2"}]})") << QVariant()
                       << QByteArray(R"({"createFolderRetSig":[[{"id":"f1","success":true}]]})") << QStringList();
    // An answer without a result is told as one that cannot be read.
    QTest::newRow("9 empty results") << 9 << QByteArray(R"({"results":[]})") << QVariant("f1")
                                     << QByteArray(R"({"createFolderRetSig":[[{"id":"f1","success":false,)"
                                                   R"j("requestFailed":true,"description":{"zh":"平台的应答无法识别(HTTP 200)"}}]]})j")
                                     << QStringList();
    // Kind 10 forwards the first entry of results, here a failed one.
    QTest::newRow("10") << 10 << QByteArray(R"({"results":[{"success":false}]})") << QVariant()
                        << QByteArray(R"({"updateResourceSig":[[{"success":false}]]})") << QStringList();
    // Kinds 11 and 17 have no handling: any reply leaves no signal.
    QTest::newRow("11 has no handling") << 11 << QByteArray(R"({"results":[{}]})") << QVariant() << none
                                        << QStringList();
    // Kind 12 emits its finished signal and then Loopfinished.
    QTest::newRow("12") << 12 << QByteArray(R"({"applicationList":[]})") << QVariant()
                        << QByteArray(R"({"loadApplicationInfoFinished":[[]],"Loopfinished":[[]]})") << QStringList();
    // When the reply is not an object, answerMissing with an empty id goes out, and Loopfinished
    // still follows it.
    QTest::newRow("12 not an object") << 12 << QByteArray("[]") << QVariant()
                                      << QByteArray(R"j({"answerMissing":[[null,"","平台的应答无法识别(HTTP 200)",true]],)j"
                                                    R"("Loopfinished":[[]]})")
                                      << QStringList();
    // An empty array is a valid answer that names no target: downloadTargetsLoaded is still
    // emitted and the failure line is logged.
    QTest::newRow("13 no targets of a kind") << 13 << QByteArray("[]") << QVariant()
                                             << QByteArray(R"({"downloadTargetsLoaded":[[]]})")
                                             << QStringList{"get downTarget fail"};
    // An object instead of an array is no answer at all, so answerMissing replaces
    // downloadTargetsLoaded, with the same log line.
    QTest::newRow("13 not a list") << 13 << QByteArray(R"({"type":11})") << QVariant()
                                   << QByteArray(R"j({"answerMissing":[[null,"","平台的应答无法识别(HTTP 200)",true]]})j")
                                   << QStringList{"get downTarget fail"};
    // Kind 14 reports the first task of taskList, t9 rather than t10, with the item's success
    // flag.
    QTest::newRow("14") << 14 << QByteArray(R"({"item":{"success":true,"taskList":["t9","t10"]}})") << QVariant()
                        << QByteArray(R"({"addDownloadApplicationSig":[["t9",true]]})") << QStringList();
    // An answer that names no task is none: the task it was sent for learns so by its context.
    QTest::newRow("14 empty taskList") << 14 << QByteArray(R"({"item":{"success":true,"taskList":[]}})")
                                       << QVariant("t9")
                                       << QByteArray(R"j({"answerMissing":[[null,"t9","平台的应答无法识别(HTTP 200)",true]]})j")
                                       << QStringList();
    // A bare text body is handled like an empty taskList: answerMissing carries the context t9.
    QTest::newRow("14 not an object") << 14 << QByteArray("busy") << QVariant("t9")
                                      << QByteArray(R"j({"answerMissing":[[null,"t9","平台的应答无法识别(HTTP 200)",true]]})j")
                                      << QStringList();
    // No handling for kind 17 either.
    QTest::newRow("17 has no handling") << 17 << QByteArray("{}") << QVariant() << none << QStringList();
    // With two storages the second overwrites the first: used 2 and total 20, not 1 and 10,
    // followed by the context f1.
    QTest::newRow("20 last storage wins") << 20
                                          << QByteArray(R"({"storageList":[{"usedSpace":1,"totalSpace":10},)"
                                                        R"({"usedSpace":2,"totalSpace":20}]})")
                                          << QVariant("f1") << QByteArray(R"({"GetFolderSpaceFinished":[[2,20,"f1"]]})")
                                          << QStringList();
    // An empty storage list gives 0 and 0, and a null context becomes empty text.
    QTest::newRow("20 no storage") << 20 << QByteArray(R"({"storageList":[]})") << QVariant()
                                   << QByteArray(R"({"GetFolderSpaceFinished":[[0,0,""]]})") << QStringList();
    // Kind 22 emits its finished signal and then Loopfinished; the token itself lands in
    // strUploadToken, checked in processValues.
    QTest::newRow("22 token") << 22 << QByteArray(R"({"token":"T"})") << QVariant()
                              << QByteArray(R"({"GetUploadTokenFinished":[[]],"Loopfinished":[[]]})") << QStringList();
    // A parseable reply without a token still counts as finished and only logs the failure.
    QTest::newRow("22 answered without a token") << 22 << QByteArray(R"({"code":1})") << QVariant()
                                                 << QByteArray(R"({"GetUploadTokenFinished":[[]],"Loopfinished":[[]]})")
                                                 << QStringList{"get UploadToken fail"};
    // A body that is not JSON is the one case that emits GetUploadTokenFailed, carrying the HTTP
    // status 200.
    QTest::newRow("22 not JSON") << 22 << QByteArray("<html>busy</html>") << QVariant()
                                 << QByteArray(R"({"GetUploadTokenFailed":[[200]],"Loopfinished":[[]]})") << QStringList();
    // The taskId in the reply is overwritten by the context text, so "old" becomes "a,b".
    QTest::newRow("23") << 23 << QByteArray(R"({"path":"p","taskId":"old"})") << QVariant("a,b")
                        << QByteArray(R"({"ReadFolderPathFinished":[[{"path":"p","taskId":"a,b"}]]})") << QStringList();
    // Text that is not JSON still yields a signal: an object holding only the context as taskId.
    QTest::newRow("23 not JSON") << 23 << QByteArray("xyz") << QVariant("a")
                                 << QByteArray(R"({"ReadFolderPathFinished":[[{"taskId":"a"}]]})") << QStringList();
    // Kinds 24 and 25 forward their reply object unchanged.
    QTest::newRow("24") << 24 << QByteArray(R"({"c":[1]})") << QVariant()
                        << QByteArray(R"({"GetResourceClassifySig":[[{"c":[1]}]]})") << QStringList();
    QTest::newRow("25") << 25 << QByteArray(R"({"g":[2]})") << QVariant()
                        << QByteArray(R"({"GetOperationGroupSig":[[{"g":[2]}]]})") << QStringList();
    // A reply that is not an object turns either kind into answerMissing with an empty id.
    QTest::newRow("24 not an object") << 24 << QByteArray("[1]") << QVariant()
                                      << QByteArray(R"j({"answerMissing":[[null,"","平台的应答无法识别(HTTP 200)",true]]})j")
                                      << QStringList();
    QTest::newRow("25 not an object") << 25 << QByteArray("busy") << QVariant()
                                      << QByteArray(R"j({"answerMissing":[[null,"","平台的应答无法识别(HTTP 200)",true]]})j")
                                      << QStringList();
    // Kind 29 reads item.items; when present it emits defaultEnvironmentLoaded and Loopfinished.
    QTest::newRow("29") << 29 << QByteArray(R"({"item":{"items":[]}})") << QVariant()
                        << QByteArray(R"({"defaultEnvironmentLoaded":[[]],"Loopfinished":[[]]})") << QStringList();
    // An item without the items list counts as no answer, and Loopfinished still follows
    // answerMissing.
    QTest::newRow("29 without the list") << 29 << QByteArray(R"({"item":{}})") << QVariant()
                                         << QByteArray(R"j({"answerMissing":[[null,"","平台的应答无法识别(HTTP 200)",true]],)j"
                                                       R"("Loopfinished":[[]]})")
                                         << QStringList();
    // Kind 38 takes a plain number as the body and emits systemTypeLoaded, then Loopfinished.
    QTest::newRow("38") << 38 << QByteArray("2") << QVariant()
                        << QByteArray(R"({"systemTypeLoaded":[[]],"Loopfinished":[[]]})") << QStringList();
    // An HTML page returned with status 200 is not a number and counts as no answer.
    QTest::newRow("38 a proxy's page") << 38 << QByteArray("<html>502 Bad Gateway</html>") << QVariant()
                                       << QByteArray(R"j({"answerMissing":[[null,"","平台的应答无法识别(HTTP 200)",true]],)j"
                                                     R"("Loopfinished":[[]]})")
                                       << QStringList();
    // Kind 26 passes the context text back before the itemList array.
    QTest::newRow("26") << 26 << QByteArray(R"({"itemList":[{"p":1}]})") << QVariant("3|g")
                        << QByteArray(R"({"getUserPrivilegeListSig":[["3|g",[{"p":1}]]]})") << QStringList();
    // Without a context the first argument is empty text, and an empty itemList still goes out.
    QTest::newRow("26 without call information") << 26 << QByteArray(R"({"itemList":[]})") << QVariant()
                                                  << QByteArray(R"({"getUserPrivilegeListSig":[["",[]]]})")
                                                  << QStringList();
    // Kind 27 forwards the item object.
    QTest::newRow("27") << 27 << QByteArray(R"({"item":{"id":"root"}})") << QVariant()
                        << QByteArray(R"({"organizationTreeSig":[[{"id":"root"}]]})") << QStringList();
    // Kind 28 forwards item.domainByPidList, an array, not the whole item.
    QTest::newRow("28") << 28 << QByteArray(R"({"item":{"domainByPidList":[{"d":1}]}})") << QVariant()
                        << QByteArray(R"({"loadDomainByPidListSig":[[[{"d":1}]]]})") << QStringList();
    // Kind 30 forwards item.items as an array.
    QTest::newRow("30") << 30 << QByteArray(R"({"item":{"items":[{"key":"k"}]}})") << QVariant()
                        << QByteArray(R"({"loadEnviromentSig":[[[{"key":"k"}]]]})") << QStringList();
    // Ids are joined in the order they appear in the reply text, "b,a", while the object in the
    // signal has its keys sorted, a before b. The boolean context becomes isAssetLib, and the log
    // shows the ids, their count 2 and an empty condition group list.
    QTest::newRow("31 ids in text order") << 31 << QByteArray(R"({"b":{"score":1},"a":{"score":2}})") << QVariant(true)
                                          << QByteArray(R"({"imageResourceKeyFrameSig":[[[],{"isAssetLib":true,)"
                                                        R"("resIdList":"b,a","imgSearchRetObj":{"a":{"score":2},)"
                                                        R"("b":{"score":1}}}]]})")
                                          << QStringList{"IMAGE_SEARCH_RESOURCE imageSearchResIds: \"b,a\"",
                                                         "IMAGE_SEARCH_RESOURCE resId count: 2",
                                                         "imageSearchKeyFrame conditionGroupsList isEmpty"};
    // An empty object means nothing found: imageSearchFailSig with empty ids, the context flag and
    // an empty message.
    QTest::newRow("31 nothing found") << 31 << QByteArray("{}") << QVariant(true)
                                      << QByteArray(R"({"imageSearchFailSig":[["",true,""]]})") << QStringList();
    // A non-object reply fails with the fixed message instead of an empty one, and the id log line
    // shows empty ids.
    QTest::newRow("31 not an object") << 31 << QByteArray("[1]") << QVariant(true)
                                      << QByteArray(R"j({"imageSearchFailSig":[["",true,"平台的应答无法识别(HTTP 200)"]]})j")
                                      << QStringList{"IMAGE_SEARCH_RESOURCE imageSearchResIds: \"\""};
    // Kind 32 sends the found items together with its context object unchanged.
    QTest::newRow("32") << 32 << QByteArray(R"({"itemList":[{"id":"r"}]})") << QVariant(keyFrameCtx)
                        << QByteArray(R"({"imageResourceKeyFrameSig":[[[{"id":"r"}],)"
                                      R"({"isAssetLib":true,"resIdList":"A","imgSearchRetObj":{"A":1}}]]})")
                        << QStringList();
    // With a first point found, kind 33 logs its parameters and emits nothing; the next request it
    // sends stalls on the POST route set in kinds.
    QTest::newRow("33") << 33 << QByteArray(R"({"y":1,"x":2})") << QVariant(false) << none
                        << QStringList{"faceFirstPoint param:"};
    // An empty object from kind 33 fails the same way as kind 31, with isAssetLib false from the
    // context.
    QTest::newRow("33 nothing found") << 33 << QByteArray("{}") << QVariant(false)
                                      << QByteArray(R"({"imageSearchFailSig":[["",false,""]]})") << QStringList();
    // With no first point, kind 34 emits an empty list and a context cut down to resIdList and
    // isAssetLib.
    QTest::newRow("34 no first point") << 34 << QByteArray("{}") << QVariant(faceCtx)
                                       << QByteArray(R"({"faceResourceKeyFrameSig":[[[],{"resIdList":"A,B","isAssetLib":true}]]})")
                                       << QStringList();
    // Scores for the ids lead kind 34 to log its parameters and send the next request, which
    // stalls, so no signal is emitted.
    QTest::newRow("34") << 34 << QByteArray(R"({"A":250,"B":-1})") << QVariant(faceCtx) << none
                        << QStringList{"faceSearchKeyFrame param:"};
    // Kind 35 emits the found items with its context's two fields.
    QTest::newRow("35") << 35 << QByteArray(R"({"itemList":[{"id":"r"}]})")
                        << QVariant(QJsonObject{{"isAssetLib", false}, {"resIdList", "A"}})
                        << QByteArray(R"({"faceResourceKeyFrameSig":[[[{"id":"r"}],{"resIdList":"A","isAssetLib":false}]]})")
                        << QStringList();
    // Kind 36 forwards the whole reply, not only its item.
    QTest::newRow("36") << 36 << QByteArray(R"({"item":{"F":["t1"]}})") << QVariant()
                        << QByteArray(R"({"loadDownTaskByAppIdSig":[[{"item":{"F":["t1"]}}]]})") << QStringList();
    // Kind 39 pairs the context text with the reply object.
    QTest::newRow("39") << 39 << QByteArray(R"({"files":[]})") << QVariant("t2")
                        << QByteArray(R"({"loadDownloadFileInfoByResIdRetSig":[["t2",{"files":[]}]]})") << QStringList();
    // The first failed entry sets the top level: success false and description "A", its zh text;
    // the later "B" is ignored and results stay as sent. The NetOK line is logged.
    QTest::newRow("40 first failure decides")
        << 40
        << QByteArray(R"({"results":[{"success":true},{"success":false,"description":{"zh":"A"}},)"
                      R"({"success":false,"description":{"zh":"B"}}]})")
        << QVariant()
        << QByteArray(R"({"moveResResultSig":[[{"results":[{"success":true},{"success":false,"description":{"zh":"A"}},)"
                      R"({"success":false,"description":{"zh":"B"}}],"success":false,"description":"A"}]]})")
        << QStringList{"moveResource NetOK!"};
    // When every entry succeeded, success is true and description is empty text.
    QTest::newRow("40 all succeeded") << 40 << QByteArray(R"({"results":[{"success":true},{"success":true}]})")
                                      << QVariant()
                                      << QByteArray(R"({"moveResResultSig":[[{"results":[{"success":true},)"
                                                    R"({"success":true}],"success":true,"description":""}]]})")
                                      << QStringList();
    // A non-object reply becomes a failed result flagged requestFailed, with the fixed message as
    // description.
    QTest::newRow("40 not an object") << 40 << QByteArray("oops") << QVariant()
                                      << QByteArray(R"({"moveResResultSig":[[{"success":false,"requestFailed":true,)"
                                                    R"j("description":"平台的应答无法识别(HTTP 200)"}]]})j")
                                      << QStringList();
    // Kind 41 with no results array forwards the reply as it came and logs its NetOK line.
    QTest::newRow("41 no results kept as sent") << 41 << QByteArray(R"({"success":false,"description":"x"})")
                                                << QVariant()
                                                << QByteArray(R"({"copyResResultSig":[[{"success":false,"description":"x"}]]})")
                                                << QStringList{"copyResource NetOK!"};
    // A kind the dispatch does not know leaves no signal.
    QTest::newRow("unknown kind 42") << 42 << QByteArray(R"({"a":1})") << QVariant() << none << QStringList();
}

// Runs one row of kinds_data against a fresh WebNet, so signals from other instances cannot reach
// the recorder.
void TestWebNetDispatch::kinds()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, reply);
    QFETCH(QVariant, context);
    QFETCH(QByteArray, expectedSignals);
    QFETCH(QStringList, expectedLines);

    // The next step of a search chain goes out but is not answered while the row runs.
    FakePlatformServer::Reply never;
    never.stall = true;
    m_server.routeReply("POST", "/resourcemanagerservice/*", never);
    // A new instance per row; the recorder watches only this one.
    WebNet web;
    SignalRecorder recorder(&web);
    deliver(web, kind, reply, context);
    // The whole emission record is compared, so any signal the row does not list, or a second call
    // of a listed one, fails it.
    QCOMPARE(QJsonValue(recorder.emissions()), parseJson(expectedSignals));
    // Each listed line must be logged exactly once; a repeated line fails as surely as a missing
    // one.
    for (const QString &line : expectedLines)
        QVERIFY2(m_logCapture->count(line) == 1, qPrintable(line));
}

// Each row is a body sent as kind 7, whether it gets through the screening, and the text it
// arrives as.
void TestWebNetDispatch::screening_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("delivered");
    QTest::addColumn<QString>("text");

    // An empty body is dropped.
    QTest::newRow("empty") << QByteArray() << false << QString();
    // Exactly "400 null" is dropped, but the next two rows show that only the whole body matches:
    // a leading space or a full stop lets it through.
    QTest::newRow("400 null") << QByteArray("400 null") << false << QString();
    QTest::newRow("400 null with a leading space") << QByteArray(" 400 null") << true << " 400 null";
    QTest::newRow("400 null with a full stop") << QByteArray("400 null.") << true << "400 null.";
    // "400 Bad Request" is dropped wherever it appears in the body.
    QTest::newRow("400 Bad Request anywhere") << QByteArray("x 400 Bad Request y") << false << QString();
    // A page containing "Error report</title>" is dropped, and the next row shows this holds even
    // inside JSON text.
    QTest::newRow("servlet error page") << QByteArray("<html><head><title>Error report</title></head></html>") << false
                                        << QString();
    QTest::newRow("error page text inside JSON") << QByteArray(R"({"a":"Error report</title>"})") << false
                                                 << QString();
    // The match is case-sensitive: "error REPORT</title>" passes.
    QTest::newRow("case matters") << QByteArray("error REPORT</title>") << true << "error REPORT</title>";
    // A body in quotes is unwrapped and unescaped: each \" becomes " and each doubled backslash is
    // halved, so b\\\\c arrives as b\\c.
    QTest::newRow("quoted JSON string") << QByteArray(R"("{\"a\":\"b\\\\c\"}")") << true << R"({"a":"b\\c"})";
    // The first and last characters are dropped whether or not the last is a quote: "abc" arrives
    // as ab.
    QTest::newRow("quote without a closing quote") << QByteArray("\"abc") << true << "ab";
    // A lone quote arrives as empty text and is still delivered.
    QTest::newRow("a lone quote") << QByteArray("\"") << true << QString();
}

void TestWebNetDispatch::screening()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, delivered);
    QFETCH(QString, text);

    // Kind 7 hands the screened text on as it is.
    WebNet web;
    QSignalSpy scpIn(&web, &WebNet::loadScpInListSig);
    deliver(web, LOAD_SCP_IN_LIST, reply, QVariant());
    // Exactly one signal when delivered, none otherwise.
    QCOMPARE(scpIn.count(), delivered ? 1 : 0);
    if (delivered)
        QCOMPARE(scpIn.first().first().toString(), text);
    // A rejected body leaves no line from the dispatch source file, so nothing hints at why it
    // vanished.
    if (!delivered)
        QCOMPARE(m_logCapture->countFrom("webnetdispatch.cpp"), 0); // rejected silently
}

// before presets globals through setValue, after names the values then compared with the snapshot,
// and line, when not empty, must be logged exactly once.
void TestWebNetDispatch::processValues_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("line");

    // appZeb: Base64 with "+", "/" and "=" written as "-", "_" and ".".
    QTest::newRow("12 application information")
        << 12
        << QByteArray(R"({"securityMode":"1","projectId":"P1","applicationList":[{"id":"CAS","url":"https://cas"},)"
                      R"({"id":"OAUTH","url":"https://oauth","appZeb":"YWI_fGN-fj4."}]})")
        << QByteArray("{}")
        << QByteArray(R"({"securityMode":1,"projectId":"P1","casUrl":"https://cas","oauthUrl":"https://oauth",)"
                      R"("appKey":"ab?","appSecret":"c~~>"})")
        << QString();
    // A numeric securityMode is not taken: a preset 3 ends as 0, and a reply without projectId
    // leaves it empty.
    QTest::newRow("12 securityMode as a number") << 12 << QByteArray(R"({"securityMode":1})")
                                                 << QByteArray(R"({"securityMode":3})")
                                                 << QByteArray(R"({"securityMode":0,"projectId":""})") << QString();
    // An application list with only the CAS entry sets casUrl and leaves key and secret empty.
    QTest::newRow("12 CAS only") << 12 << QByteArray(R"({"applicationList":[{"id":"CAS","url":"u"}]})")
                                 << QByteArray("{}") << QByteArray(R"({"casUrl":"u","appKey":"","appSecret":""})")
                                 << QString();
    // An appZeb whose secret part is empty replaces both old values, the secret with empty text.
    QTest::newRow("12 key with an empty secret") << 12
                                                 << QByteArray(R"({"applicationList":[{"id":"OAUTH","appZeb":"a2V5fA.."}]})")
                                                 << QByteArray(R"({"appKey":"old","appSecret":"old"})")
                                                 << QByteArray(R"({"appKey":"key","appSecret":""})") << QString();
    // An appZeb that splits into three parts keeps the old key and secret and logs the failure.
    QTest::newRow("12 three parts") << 12 << QByteArray(R"({"applicationList":[{"id":"OAUTH","appZeb":"YXxifGM."}]})")
                                    << QByteArray(R"({"appKey":"k0","appSecret":"s0"})")
                                    << QByteArray(R"({"appKey":"k0","appSecret":"s0"})")
                                    << "appload appKey appSecret fail";
    // An appZeb with no separator is treated the same way: old values kept, failure logged.
    QTest::newRow("12 no separator") << 12 << QByteArray(R"({"applicationList":[{"id":"OAUTH","appZeb":"YWJj"}]})")
                                     << QByteArray(R"({"appKey":"k0","appSecret":"s0"})")
                                     << QByteArray(R"({"appKey":"k0","appSecret":"s0"})")
                                     << "appload appKey appSecret fail";
    // An OAUTH entry without appZeb still sets oauthUrl, leaves the key empty and logs that appZeb
    // is empty.
    QTest::newRow("12 empty appZeb") << 12 << QByteArray(R"({"applicationList":[{"id":"OAUTH","url":"o"}]})")
                                     << QByteArray("{}") << QByteArray(R"({"oauthUrl":"o","appKey":""})")
                                     << "appload appZeb isEmpty";

    // Type 11 entries are download targets, type 1 entries asset-library targets; the type 5 entry
    // feeds neither.
    const QByteArray targets = R"([{"type":11,"id":"10","name":"n10"},{"type":11,"id":"9","name":"n9"},)"
                               R"({"type":1,"id":"b","name":"lib"},{"type":1,"id":"a","name":"lib"},)"
                               R"({"type":5,"id":"0","name":"other"}])";
    // With no name preset, ids compare as text: "10" sorts before "9", and "a" before "b".
    QTest::newRow("13 no name matches: smallest id in text order")
        << 13 << targets << QByteArray("{}")
        << QByteArray(R"({"downloadTargetId":"10","downloadAssetLibTargetId":"a"})") << QString();
    // Matching names decide: n9 picks id 9 over the smaller 10, and "lib", shared by both asset
    // entries, ends as "a".
    QTest::newRow("13 name matches") << 13 << targets
                                     << QByteArray(R"({"downloadTargetName":"n9","downloadAssetLibTargetName":"lib"})")
                                     << QByteArray(R"({"downloadTargetId":"9","downloadAssetLibTargetId":"a"})")
                                     << QString();
    // A preset name found nowhere keeps the earlier id x, while the asset-library id is still
    // chosen.
    QTest::newRow("13 earlier choice stays") << 13 << targets
                                             << QByteArray(R"({"downloadTargetName":"gone","downloadTargetId":"x"})")
                                             << QByteArray(R"({"downloadTargetId":"x","downloadAssetLibTargetId":"a"})")
                                             << QString();
    // An empty preset name matches the target with an empty name, id 2; with no type 1 entries the
    // asset-library id stays empty and its failure is logged.
    QTest::newRow("13 empty name matches an empty name")
        << 13 << QByteArray(R"([{"type":11,"id":"1","name":"one"},{"type":11,"id":"2","name":""}])")
        << QByteArray("{}") << QByteArray(R"({"downloadTargetId":"2","downloadAssetLibTargetId":""})")
        << "get downAssetLibTargetMap fail";
    // The third entry reuses id 1 and replaces its name with "other", so "want" matches nothing
    // and id 1 wins only as the smaller text id.
    QTest::newRow("13 later equal id replaces the name")
        << 13 << QByteArray(R"([{"type":11,"id":"1","name":"want"},{"type":11,"id":"2","name":"x"},)"
                            R"({"type":11,"id":"1","name":"other"}])")
        << QByteArray(R"({"downloadTargetName":"want"})") << QByteArray(R"({"downloadTargetId":"1"})") << QString();
    // A reply that is not an array leaves both preset ids as they were.
    QTest::newRow("13 not an array") << 13 << QByteArray(R"({"type":11})")
                                     << QByteArray(R"({"downloadTargetId":"k","downloadAssetLibTargetId":"l"})")
                                     << QByteArray(R"({"downloadTargetId":"k","downloadAssetLibTargetId":"l"})")
                                     << "get downTarget fail";

    // Kind 22 stores the token text as it is.
    QTest::newRow("22 token") << 22 << QByteArray(R"({"token":"T"})") << QByteArray("{}")
                              << QByteArray(R"({"strUploadToken":"T"})") << QString();
    // An empty token still overwrites the old one, and the failure is logged.
    QTest::newRow("22 empty token replaces the old one") << 22 << QByteArray(R"({"token":""})")
                                                         << QByteArray(R"({"strUploadToken":"old"})")
                                                         << QByteArray(R"({"strUploadToken":""})")
                                                         << "get UploadToken fail";

    // The first IMAGESEARCH entry, KNN, decides; the later OTHER does not undo it.
    QTest::newRow("29 KNN first") << 29
                                  << QByteArray(R"({"item":{"items":[{"key":"IMAGESEARCH","value":"KNN"},)"
                                                R"({"key":"IMAGESEARCH","value":"OTHER"}]}})")
                                  << QByteArray("{}") << QByteArray(R"({"useKnn":true})") << QString();
    // Only upper-case KNN counts, so knn leaves useKnn false.
    QTest::newRow("29 lower case knn") << 29 << QByteArray(R"({"item":{"items":[{"key":"IMAGESEARCH","value":"knn"}]}})")
                                       << QByteArray("{}") << QByteArray(R"({"useKnn":false})") << QString();
    // An IMAGESEARCH value other than KNN never lowers a useKnn that is already true.
    QTest::newRow("29 never lowered") << 29 << QByteArray(R"({"item":{"items":[{"key":"IMAGESEARCH","value":"X"}]}})")
                                      << QByteArray(R"({"useKnn":true})") << QByteArray(R"({"useKnn":true})")
                                      << QString();

    // The number is stored in systemType and logged.
    QTest::newRow("38") << 38 << QByteArray("2") << QByteArray("{}") << QByteArray(R"({"systemType":2})")
                        << "systemtype: 2";
    // A quoted "2" is unwrapped by the screening first and stored as 2.
    QTest::newRow("38 quoted") << 38 << QByteArray("\"2\"") << QByteArray("{}") << QByteArray(R"({"systemType":2})")
                               << QString();
    // Text that is not a number stores 0 over the preset 2.
    QTest::newRow("38 not a number") << 38 << QByteArray("abc") << QByteArray(R"({"systemType":2})")
                                     << QByteArray(R"({"systemType":0})") << QString();
    // Quoted empty text leaves the preset 2 untouched.
    QTest::newRow("38 quoted empty text") << 38 << QByteArray("\"\"") << QByteArray(R"({"systemType":2})")
                                          << QByteArray(R"({"systemType":2})") << QString();
}

void TestWebNetDispatch::processValues()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QString, line);

    // Presets go through setValue, so an unknown name in before fails the row.
    const QJsonObject preset = parseJson(before).toObject();
    for (auto it = preset.begin(); it != preset.end(); ++it)
        setValue(it.key(), it.value());

    WebNet web;
    deliver(web, kind, reply, QVariant());
    const QJsonValue expected = parseJson(after);
    // On mismatch the message prints the whole snapshot in compact JSON.
    QVERIFY2(jsonMatches(values(), expected),
             qPrintable(QJsonDocument(values()).toJson(QJsonDocument::Compact)));
    if (!line.isEmpty())
        QCOMPARE(m_logCapture->count(line), 1);
    // The app secret never reaches the log.
    if (!appSecret.isEmpty()) {
        // Checked on every captured line, whether or not the row lists one.
        for (const LogCapture::Line &logLine : m_logCapture->lines())
            QVERIFY(!logLine.text.contains(appSecret));
    }
}

// start is the page the reply answers; cleared raises hasClearDownTask before the reply arrives;
// nextPage is the page expected to be asked for next.
void TestWebNetDispatch::folderEnumeration_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("totalCount");
    QTest::addColumn<bool>("cleared");
    QTest::addColumn<bool>("delivered");
    QTest::addColumn<int>("nextPage"); // -1: none asked for

    // Pages hold 1000 items: page 1 covers items up to 2000, and 2000 of 2000 leaves no page after
    // it.
    QTest::newRow("last page") << 1 << 2000 << false << true << -1;
    // One item more than 2000 asks for page 2, whose request body starts at item 2000.
    QTest::newRow("one more page") << 1 << 2001 << false << true << 2;
    // Page 0 with exactly 1000 items is complete.
    QTest::newRow("exactly 1000") << 0 << 1000 << false << true << -1;
    // An empty folder still delivers its (empty) page and asks for nothing more.
    QTest::newRow("empty folder") << 0 << 0 << false << true << -1;
    // A raised flag drops the page entirely, whatever the total, and no next page is asked for.
    QTest::newRow("downloads cleared meanwhile") << 0 << 5000 << true << false << -1;
}

void TestWebNetDispatch::folderEnumeration()
{
    QFETCH(int, start);
    QFETCH(int, totalCount);
    QFETCH(bool, cleared);
    QFETCH(bool, delivered);
    QFETCH(int, nextPage);

    // Raised only for the cleared row; every row checks below that the dispatch left it lowered.
    hasClearDownTask = cleared;
    // Every field here is echoed back in searchFolderResForDownRet, after the items, together with
    // the total.
    const QJsonObject ctx{{"isAssetLib", true},       {"folderId", "F"}, {"folderName", "素材"},
                          {"fullPathId", "/root/F"}, {"path", "a/素材"}, {"start", start}};
    const QByteArray reply =
        QStringLiteral(R"({"totalCount":%1,"itemList":[{"id":"r1"},{"id":"r2"}]})").arg(totalCount).toUtf8();
    // The next page is answered empty, so the chain stops after one extra request.
    m_server.routeJson("POST", "/resourcemanagerservice/api/search", R"({"totalCount":0,"itemList":[]})");
    // The next page goes out on sharedWebNet, so its signal is watched there and not on web.
    QSignalSpy nextPageDone(sharedWebNet, &WebNet::searchFolderResForDownRet);
    WebNet web;
    SignalRecorder recorder(&web);
    deliver(web, SEARCH_FOLDER_RES_FOR_DOWN, reply, ctx);

    // The dispatch lowers the flag in every row, whether or not it had been raised.
    QVERIFY(!hasClearDownTask);
    if (delivered) {
        QCOMPARE(QJsonValue(recorder.emissions()),
                 parseJson(QStringLiteral(R"({"searchFolderResForDownRet":[[[{"id":"r1"},{"id":"r2"}],true,"F","素材",)"
                                          R"("/root/F","a/素材",%1]]})")
                               .arg(totalCount)
                               .toUtf8()));
    } else {
        // When downloads were cleared, web emits nothing and the dispatch logs that it stopped.
        QCOMPARE(recorder.count(), 0);
        QCOMPARE(m_logCapture->count("doSearchFolderResForDown hasClearDownTask"), 1);
    }
    // The next page is asked for on the shared instance, by item offset.
    if (nextPage < 0) {
        // A throwaway instance for the helper; the row only needs its count to be non-negative
        // before checking that search saw no request.
        WebNet beat;
        QVERIFY(requestsBesideHeartbeat(beat, m_server) >= 0);
        QCOMPARE(m_server.requestsTo("/resourcemanagerservice/api/search").size(), 0);
        return;
    }
    // The next page must have been answered before its request is inspected.
    QVERIFY(nextPageDone.wait(kComesWithinMs));
    QCOMPARE(m_server.requestsTo("/resourcemanagerservice/api/search").size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(m_server.requestsTo("/resourcemanagerservice/api/search")
                                                         .first()
                                                         .body)
                                 .object();
    // start is an item offset, not a page number: page 2 starts at item 2000.
    QCOMPARE(body.value("start").toInt(), nextPage * 1000);
    QCOMPARE(body.value("limit").toInt(), 1000);
    // The third argument of the next page's signal is the folder id, carried over from the
    // context.
    QCOMPARE(nextPageDone.first().at(2).toString(), QStringLiteral("F"));
}

void TestWebNetDispatch::folderListing_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QVariant>("context");
    QTest::addColumn<QByteArray>("expected"); // LoadChildFolderFinished arguments, or null for no signal

    // Parent P with domainType -1 and shouldOpen true, shared by the kind 15 rows.
    const QVariant domainCtx = folderContext("P", "Parent", -1, true);
    // Equal ids keep one entry: the later A replaces the earlier and moves to the end, after B.
    QTest::newRow("equal ids: the later one replaces the earlier")
        << 15 << QByteArray(R"({"containerList":[{"children":[{"id":"A","name":"one"},{"id":"B"},{"id":"A","name":"two"}]}]})")
        << domainCtx << QByteArray(R"([[{"id":"B"},{"id":"A","name":"two"}],"P",true])");
    // A domainId containing the item's id is replaced by the id: X_A_Y becomes A, Z with no id
    // becomes empty, and D, which does not contain C, is kept.
    QTest::newRow("domain id that embeds the id")
        << 15 << QByteArray(R"({"containerList":[{"children":[{"id":"A","domainId":"X_A_Y"},{"domainId":"Z"},)"
                            R"({"id":"C","domainId":"D"}]}]})")
        << domainCtx
        << QByteArray(R"([[{"id":"A","domainId":"A"},{"id":"","domainId":""},{"id":"C","domainId":"D"}],"P",true])");
    // Compared against a fixture of expected arguments.
    QTest::newRow("children make hasChildren")
        << 15 << fixture("containerlisting.json") << folderContext("P", "Parent", -1, false)
        << fixture("containerlisting-expected.json");
    // Only the first container is read; it has no children here, so the list is empty even though
    // the second container has one.
    QTest::newRow("only the first container is read")
        << 15 << QByteArray(R"({"containerList":[{"id":"c0"},{"children":[{"id":"A"}]}]})") << domainCtx
        << QByteArray(R"([[],"P",true])");
    // Without containerList the signal still goes out with an empty list.
    QTest::newRow("no containerList") << 15 << QByteArray(R"({"other":1})") << domainCtx
                                      << QByteArray(R"([[],"P",true])");
    // A reply that is not an object gives no LoadChildFolderFinished; folderListing checks that
    // answerMissing goes out instead.
    QTest::newRow("15 not an object") << 15 << QByteArray(R"([{"id":"A"}])") << domainCtx << QByteArray("null");
    // Kind 16 reads user folders; expected arguments come from a fixture.
    QTest::newRow("user folders") << 16 << fixture("userfolders.json") << folderContext("U", "Fav", 17, false)
                                  << fixture("userfolders-expected.json");
    // An empty userFolderList gives an empty list with U, and the last argument is true although
    // the context's shouldOpen is false.
    QTest::newRow("16 empty userFolderList") << 16 << QByteArray(R"({"userFolderList":[]})")
                                             << folderContext("U", "Fav", 17, false) << QByteArray(R"([[],"U",true])");
    // Text that is not JSON gives no signal, and for kind 16 no answerMissing either.
    QTest::newRow("16 not JSON") << 16 << QByteArray("nope") << folderContext("U", "Fav", 17, false)
                                 << QByteArray("null");
}

void TestWebNetDispatch::folderListing()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, reply);
    QFETCH(QVariant, context);
    QFETCH(QByteArray, expected);

    WebNet web;
    SignalRecorder recorder(&web);
    deliver(web, kind, reply, context);
    // Each call of LoadChildFolderFinished is one array of its arguments.
    const QJsonArray calls = recorder.emissions().value("LoadChildFolderFinished").toArray();
    const QJsonValue want = parseJson(expected);
    if (want.isNull()) {
        QCOMPARE(calls.size(), 0);
        // A tree's child folders that cannot be read are told missing, to be asked for again.
        QCOMPARE(recorder.emissions().contains("answerMissing"), kind == LOAD_CHILD_FOLDER_BY_PARENT_ID);
        return;
    }
    // Exactly one signal of any name, so a listing is never paired with answerMissing.
    QCOMPARE(recorder.count(), 1);
    QVERIFY2(jsonMatches(calls.first(), want), qPrintable(QJsonDocument(calls).toJson()));
}

// folderId and domainType go into the SResData context, latestFolder presets latestListFolderId
// before the reply arrives.
void TestWebNetDispatch::resourceListing_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("folderId");
    QTest::addColumn<int>("domainType");
    QTest::addColumn<QString>("latestFolder");
    // LoadResFinished arguments, {"LoadResFailed": arguments}, or null for no signal.
    QTest::addColumn<QByteArray>("expected");

    // Kind 19 is a search page; expected arguments come from a fixture.
    QTest::newRow("search page") << 19 << fixture("searchpage.json") << "A" << 0 << QString()
                                 << fixture("searchpage-expected.json");
    // With domainType -1 in the context, the item's own domainType 2 also becomes its
    // realDomainType, and folderId A comes from the context.
    QTest::newRow("domain type from the item") << 19
                                               << QByteArray(R"({"commonResponse":{"success":true},)"
                                                             R"("itemList":[{"id":"r","domainType":2,"type":3}]})")
                                               << "A" << -1 << QString()
                                               << QByteArray(R"([true,false,true,[{"id":"r","domainType":2,)"
                                                             R"("realDomainType":2,"type":3,"folderId":"A"}],0,0,0])");
    // A search with success false delivers no items, but its page numbers 1, 4 and 40 still go
    // out.
    QTest::newRow("failed search") << 19
                                   << QByteArray(R"({"commonResponse":{"success":false},"itemList":[{"id":"r"}],)"
                                                 R"("currentPage":1,"totalPage":4,"totalCount":40})")
                                   << "A" << 0 << QString() << QByteArray(R"([true,false,true,[],1,4,40])");
    // A reply that is not an object fails with the message for content that cannot be read.
    QTest::newRow("search reply not an object") << 19 << QByteArray("[]") << "A" << 0 << QString()
                                                << QByteArray(R"({"LoadResFailed":[false,true,"平台返回的内容无法识别"]})");
    // Truncated JSON fails with the same message as a non-object.
    QTest::newRow("search reply cut short") << 19 << QByteArray(R"({"commonResponse":{"success":true},"itemL)") << "A"
                                            << 0 << QString()
                                            << QByteArray(R"({"LoadResFailed":[false,true,"平台返回的内容无法识别"]})");
    // An empty body fails with a different message, one for empty content.
    QTest::newRow("search reply empty") << 19 << QByteArray() << "A" << 0 << QString()
                                        << QByteArray(R"({"LoadResFailed":[false,true,"平台返回了空内容"]})");
    // Kind 18 lists links; latestFolder equals the folder, so the listing is current.
    QTest::newRow("favourites") << 18 << fixture("favourites.json") << "FAV" << 17 << "FAV"
                                << fixture("favourites-expected.json");
    // A link record takes linkResId and type from resourceInfo, listTime from its created text and
    // domainType 16 from the context, with isFavoritesRes false.
    QTest::newRow("link folder listing") << 18
                                         << QByteArray(R"({"resourceLinkList":[{"id":"l1","resourceInfo":{"id":"res1",)"
                                                       R"("resourceType":3,"created":"c"}}],"currentPage":0,)"
                                                       R"("totalPage":1,"totalCount":1})")
                                         << "L" << 16 << "L"
                                         << QByteArray(R"([false,false,false,[{"id":"l1","linkResId":"res1","type":3,)"
                                                       R"("isFavoritesRes":false,"domainType":16,"listTime":"c"}],0,1,1])");
    // When latestListFolderId names another folder, the listing is stale and nothing is emitted.
    QTest::newRow("stale link listing") << 18 << fixture("favourites.json") << "FAV" << 17 << "OTHER"
                                        << QByteArray("null");
    // Staleness wins over a bad body: no failure signal either.
    QTest::newRow("stale link listing not an object") << 18 << QByteArray("<html></html>") << "FAV" << 17 << "OTHER"
                                                      << QByteArray("null");
    // A current listing with a bad body fails with the cannot-be-read message.
    QTest::newRow("link listing not an object") << 18 << QByteArray("<html></html>") << "FAV" << 17 << "FAV"
                                                << QByteArray(R"({"LoadResFailed":[false,false,"平台返回的内容无法识别"]})");
}

void TestWebNetDispatch::resourceListing()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, reply);
    QFETCH(QString, folderId);
    QFETCH(int, domainType);
    QFETCH(QString, latestFolder);
    QFETCH(QByteArray, expected);

    // The dispatch compares the listing's folder with this to decide whether it is still current.
    latestListFolderId = latestFolder;
    // The list belongs to this test; the dispatch fills it through data.list, and clearResInfoList
    // frees its records at the end.
    SResInfoAry list;
    SResData data;
    data.list = &list;
    data.folderId = folderId;
    data.domainType = domainType;
    data.isAssetLib = true;
    data.isQueryVectorTextSearch = true;

    WebNet web;
    SignalRecorder recorder(&web);
    deliver(web, kind, reply, QVariant::fromValue(data));
    const QJsonValue want = parseJson(expected);
    if (want.isNull()) {
        QCOMPARE(recorder.count(), 0);
    } else {
        QCOMPARE(recorder.count(), 1);
        // Expected failures are written as objects, successes as plain argument arrays.
        const bool failure = want.isObject();
        const QJsonArray call = recorder.emissions()
                                    .value(failure ? "LoadResFailed" : "LoadResFinished")
                                    .toArray()
                                    .first()
                                    .toArray();
        const QJsonValue args = failure ? want[QStringLiteral("LoadResFailed")] : want;
        QVERIFY2(jsonMatches(call, args), qPrintable(QJsonDocument(call).toJson()));
    }
    // Frees whatever the dispatch put in the list, on success and on failure alike.
    clearResInfoList(list);
}

void TestWebNetDispatch::overlappingListingsReplaceTheList()
{
    // Two searches answered after one clear: the list ends with the page delivered last, and
    // the other page's records are freed, not dropped (AddressSanitizer reports a leak).
    m_server.route("POST", "/search/*", [](const FakePlatformServer::Request &request) {
        FakePlatformServer::Reply reply;
        // Path /1 answers after 50 ms with two items; path /2 answers after 250 ms with a failed
        // search and no items.
        const bool first = request.path.endsWith("/1");
        reply.delayMs = first ? 50 : 250;
        reply.body = first ? R"({"commonResponse":{"success":true},"itemList":[{"id":"a"},{"id":"b"}]})"
                           : R"({"commonResponse":{"success":false},"totalCount":0})";
        return reply;
    });
    // Both requests carry the same data, so both write into this one list.
    SResInfoAry list;
    SResData data;
    data.list = &list;
    WebNet web;
    QList<int> sizes;
    connect(&web, &WebNet::LoadResFinished, this,
            [&](bool, bool, bool, SResInfoAry *page, int, int, int) { sizes.append(page->size()); });
    // Both requests start at once, so the first reply is dispatched while the second is still
    // pending.
    web.startRequest(RES_SEARCH, WebNet::Verb::PostJson, m_server.baseUrl() + "/search/1", "{}",
                     new QVariant(QVariant::fromValue(data)), 5000);
    web.startRequest(RES_SEARCH, WebNet::Verb::PostJson, m_server.baseUrl() + "/search/2", "{}",
                     new QVariant(QVariant::fromValue(data)), 5000);
    // Waits until both listings have been delivered.
    QTRY_COMPARE(sizes.size(), 2);
    // After both deliveries the shared list holds exactly what the last delivery reported.
    QCOMPARE(list.size(), sizes.last()); // the page delivered last
    // Sorted, so the check holds in whichever order the replies land.
    std::sort(sizes.begin(), sizes.end());
    QCOMPARE(sizes, QList<int>({0, 2}));
    // Frees the records still held by the list.
    clearResInfoList(list);
}

// Creates the application object whose event loop the waits and spies depend on, then runs the
// private slots in order.
QTEST_MAIN(TestWebNetDispatch)
#include "tst_webnetdispatch.moc"
