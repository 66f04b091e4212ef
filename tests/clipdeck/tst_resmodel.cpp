/*
 * Tests ResModel against a FakePlatformServer, which answers on a local port with routed replies
 * and records every request, and a RecorderWindow, which logs each window function the model calls
 * along with its arguments. Before every test, init resets the global launchParams and
 * viewerPrivileges, points launchParams.url at the server, and builds a new recorder and model, so
 * each test starts with no routes, requests or calls. A test installs routes, calls a model method
 * and then compares the recorded requests (method, path, query, headers, body) and window calls.
 * Most loads and edits return only after their reply is handled, so the checks can follow the call
 * directly. The hand-over tests drive messageReceived and takeHandOver, and the key tests install
 * the model as an application event filter.
 */
#include "fakeplatformserver.h"
#include "launchparams.h"
#include "logcapture.h"
#include "recorderwindow.h"
#include "resmodel.h"
#include "viewersettings.h"
#include "waits.h"

#include <QFile>
#include <QMetaMethod>
#include <QQuickItem>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

// ResModel against the fake platform: its QML interface, the requests of every load, edit and
// folder query with their headers and bodies, the reply rules, the waits, the hand-over of a
// second start and the key relay.

namespace {

// Paths the model requests, matched by the server routes and compared with Request::path.
// kCataloguePath ends in a slash because the resource id and user id follow as two path segments,
// as in kCataloguePath + "r1/u1".
const QString kPrivilegePath = QStringLiteral("/authorizeservice/api/userPrivilegeList");
const QString kCanOperatePath = QStringLiteral("/resourcemanagerservice/api/resource/userCanOpearte");
const QString kWordPath = QStringLiteral("/resourcemanagerservice/api/limitedWord");
const QString kDetailPath = QStringLiteral("/resourcemanagerservice/api/resource/get");
const QString kCataloguePath = QStringLiteral("/resourcemanagerservice/api/resource/intelcatalogdata/");
const QString kRemovePath = QStringLiteral("/resourcemanagerservice/api/resource/intelcatalogdata/remove");
const QString kBatchPath = QStringLiteral("/resourcemanagerservice/api/resource/intelcatalogdata/updateIntelMetadataBatch");
const QString kMetadataPath = QStringLiteral("/resourcemanagerservice/api/metadata/value");
const QString kContainerPath = QStringLiteral("/resourcemanagerservice/api/resource/container/get");
const QString kUserFolderPath = QStringLiteral("/resourcemanagerservice/api/user/folder");
// Two spellings of the JSON content type, compared byte for byte. The start-up POSTs, the metadata
// update and both folder queries send this one; the remove requests and the batch update send
// kJsonUTF8.
const QByteArray kJsonUtf8 = "application/json; charset=utf-8";
const QByteArray kJsonUTF8 = "application/json;charset=UTF-8";

// Builds the path of a file in the clipdeck folder under TEST_FIXTURES_DIR. The build has to
// define that macro as a string literal, because it is joined to the next literal at compile time.
QString fixture(const char *name)
{
    return QStringLiteral(TEST_FIXTURES_DIR "/clipdeck/") + QLatin1String(name);
}

QJsonValue json(const QByteArray &text)
{
    // QJsonDocument parses only an object or an array at top level. Wrapping the text in brackets
    // and taking the first element back lets a bare object or array literal parse the same way.
    return QJsonDocument::fromJson("[" + text + "]").array().first();
}

QJsonObject bodyOf(const FakePlatformServer::Request &request)
{
    // Parses a recorded body as a JSON object. A body that is not an object gives an empty object,
    // so the comparison against the expected object fails.
    return QJsonDocument::fromJson(request.body).object();
}

QString queryValue(const FakePlatformServer::Request &request, const QString &key)
{
    // Reads a query item fully decoded, so the value the model meant to send is compared whatever
    // encoding it used. Tests that care about the encoding itself check rawTarget instead.
    return request.query.queryItemValue(key, QUrl::FullyDecoded);
}

QJsonObject allPrivileges(bool value)
{
    // The five flags that ResModel::getPrivilege reports, all set to one value. Tests start from
    // all false and switch single flags on.
    return QJsonObject{{"downloadPower", value}, {"resourcesBasicOperation", value}, {"resourceAdmin", value},
                       {"resourcesOperater", value}, {"resourcesOperaternorPlus", value}};
}

} // namespace

// Each private slot is a test. A slot ending in _data supplies the rows of the slot with the same
// base name, and QtTest runs that slot once per row, with init before it and cleanup after it.
class TestResModel : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before all tests, so the server keeps one port for the whole run. Every request
    // sends the header value set here as ZEBINGORE, and several tests compare it.
    void initTestCase()
    {
        QVERIFY(m_server.start());
        viewerSettings.requestHeader = QStringLiteral("ZEB-test");
        // The link on free ports: other programs' datagrams never reach the model under test.
        ResModel::setUdpPortsForTesting(0, 0);
    }

    void init()
    {
        // Routes and recorded requests from the previous test are dropped, so requestCount and
        // requests() count only this test's traffic.
        m_server.clearRoutes();
        m_server.clearRequests();
        // launchParams and viewerPrivileges are globals that the model reads. Resetting them keeps
        // one test's launch values, such as outpoint, theme or a handed-over resource, out of the
        // next test.
        viewerPrivileges = ViewerPrivileges();
        launchParams = LaunchParams();
        launchParams.url = m_server.baseUrl();
        launchParams.tenantId = QStringLiteral("t1");
        launchParams.userId = QStringLiteral("u1");
        launchParams.userName = QStringLiteral("Ann");
        launchParams.resourceId = QStringLiteral("r1");
        // isProductLib() reports true only for 1; smallOperations checks this with 2.
        launchParams.isProductLib = 1;
        m_recorder = std::make_unique<RecorderWindow>();
        // The recorder must have built its window, or the model below would have nothing to call.
        QVERIFY(m_recorder->window());
        // The model gets the recorder's window when it is built, so its window calls reach the
        // recorder from the first load on.
        m_model = std::make_unique<ResModel>(m_recorder->window());
    }

    // The model is destroyed before the recorder, so it never outlives the window it was given.
    void cleanup()
    {
        m_model.reset();
        m_recorder.reset();
    }

    // Pins what QML can reach on ResModel. Only methods ResModel declares itself are counted,
    // because methodOffset skips the inherited ones. They are split by kind and compared as
    // signatures in declaration order, so adding, removing, renaming or reordering a signal, slot
    // or invokable fails here. A method with a default argument appears twice, once without that
    // argument, as loadIntelCatalogdata() does.
    void metaObjectInterface()
    {
        const QMetaObject &mo = ResModel::staticMetaObject;
        // 49 = 7 signals + 2 slots + 40 invokables, matching the three lists below; ResModel
        // declares no properties.
        QCOMPARE(mo.methodCount() - mo.methodOffset(), 49);
        QCOMPARE(mo.propertyCount() - mo.propertyOffset(), 0);
        QStringList signalNames, slotNames, invokables;
        for (int i = mo.methodOffset(); i < mo.methodCount(); ++i) {
            const QMetaMethod m = mo.method(i);
            const QString signature = QString::fromLatin1(m.methodSignature());
            if (m.methodType() == QMetaMethod::Signal)
                signalNames << signature;
            else if (m.methodType() == QMetaMethod::Slot)
                slotNames << signature;
            else
                invokables << signature;
        }
        QCOMPARE(signalNames, (QStringList{"currentTheme()", "escPressed()", "spacePressed()", "leftPressed()",
                                           "rightPressed()", "upPressed()", "downPressed()"}));
        QCOMPARE(slotNames, (QStringList{"messageReceived(QString)", "receiveBroadcast()"}));
        QCOMPARE(invokables,
                 (QStringList{"getVersionInoList()", "model()", "getTheme()", "sendBroadcast(QString)",
                              "inInitPosition()", "getInitPositionX()", "getInitPositionY()", "setOnTop(bool)",
                              "loadResourceDetail()", "loadIntelCatalogdata(bool)", "loadIntelCatalogdata()",
                              "updateFaceInfo(QJsonObject)", "removeOcrDetailContent(QString,QJsonArray)",
                              "removeFaceCode(QString,QString,QJsonArray)",
                              "updateIntelMetadataBatch(QString,QJsonArray)",
                              "updateFaceInfo(QJsonObject,QJSValue)",
                              "removeOcrDetailContent(QString,QJsonArray,QJSValue)",
                              "removeFaceCode(QString,QString,QJsonArray,QJSValue)",
                              "updateIntelMetadataBatch(QString,QJsonArray,QJSValue)", "reloadResource()",
                              "getUserId()", "loadUserFolderList()",
                              "exportOcrInfoToDestop(QJsonArray)", "exportVoiceContentToSrt(QJsonArray)",
                              "exportContentWithTimeCodeToDestop(QString,QJsonArray)",
                              "exportContentToDestop(QString,QJsonArray)",
                              "markOcrContentByKeyword(QString,QJsonArray)",
                              "markVoiceContentByKeyword(QString,QJsonArray)",
                              "findCurIndexByCurNum(int,QJsonArray)",
                              "hightLightCurVoiceContentByCurNum(int,QString,QJsonObject)",
                              "loadResTreeByParentId(int,QString)", "updateMetaData(QString,QJsonObject)",
                              "updateMetaData(QString,QJsonObject,QJSValue)",
                              "frameToMs(int,int,int)", "frameToTimeCode(int,int,int)", "frameToTimeCode(int)",
                              "msToTimeCode(int)", "isProductLib()", "userCanOpearte()", "getPrivilege()"}));
    }

    // The loads of a start, in their order, with their addresses, headers and bodies, and what
    // reaches the window.
    void startupLoads()
    {
        // The five start-up replies. outpoint 250 is set before the detail load so that the detail
        // check below can see it merged into the reply.
        routeStartup();
        launchParams.outpoint = 250;
        // The calls follow the start-up order, and each returns after its reply is handled, so the
        // five requests are recorded in this same order.
        m_model->getUserPrivilege();
        m_model->userCanOpearte();
        m_model->loadVersionInoList();
        m_model->loadResourceDetail();
        m_model->loadIntelCatalogdata(false);

        const QList<FakePlatformServer::Request> requests = m_server.requests();
        QCOMPARE(requests.size(), 5);
        const QList<QPair<QByteArray, QString>> expected{{"GET", kPrivilegePath}, {"POST", kCanOperatePath},
                                                          {"GET", kWordPath}, {"POST", kDetailPath},
                                                          {"GET", kCataloguePath + "r1/u1"}};
        // Only the two POST requests carry a content type. The GETs send none, which shows as an
        // empty QByteArray.
        const QList<QByteArray> contentTypes{QByteArray(), kJsonUtf8, QByteArray(), kJsonUtf8, QByteArray()};
        for (int i = 0; i < requests.size(); ++i) {
            QCOMPARE(requests.at(i).method, expected.at(i).first);
            QCOMPARE(requests.at(i).path, expected.at(i).second);
            // Every request carries the header value set in initTestCase.
            QCOMPARE(requests.at(i).header("ZEBINGORE"), QByteArray("ZEB-test"));
            QCOMPARE(requests.at(i).header("content-type"), contentTypes.at(i));
        }
        QCOMPARE(queryValue(requests.at(0), "domainType"), QStringLiteral("3"));
        QCOMPARE(queryValue(requests.at(0), "notNeedGroupPrivilege"), QStringLiteral("true"));
        QCOMPARE(queryValue(requests.at(0), "tenantId"), QStringLiteral("t1"));
        QCOMPARE(queryValue(requests.at(0), "userIds"), QStringLiteral("u1"));
        // The edit-right body names the single resource, the tenant and user from launchParams,
        // and the fixed operation edit.
        QCOMPARE(bodyOf(requests.at(1)), json(R"({"resourceIds":["r1"],"tenantId":"t1","userId":"u1","operation":"edit"})")
                                             .toObject());
        // The version words are asked for by a non-ASCII id. queryValue shows the decoded id, and
        // rawTarget shows that it left the model as percent-encoded UTF-8 rather than raw bytes.
        QCOMPARE(queryValue(requests.at(2), "id"), QStringLiteral("版本说明"));
        QVERIFY(requests.at(2).rawTarget.contains("%E7%89%88%E6%9C%AC%E8%AF%B4%E6%98%8E"));
        QCOMPARE(bodyOf(requests.at(3)),
                 json(R"({"idList":["r1"],"tenantId":"t1","userId":"u1","toDetail":true,"loadMetadata":true,
                          "loadFiles":true,"loadFileStreamMediaInfo":true,"loadAllBasicInfo":true})")
                     .toObject());
        // The detail body contains no blank at all, so the model sends compact JSON rather than
        // indented JSON.
        QCOMPARE(requests.at(3).body.indexOf(' '), -1);
        // The catalogue query is compared as raw text, order included: empty in and out points and
        // frames, page 1 with size 0, and the title filter that a type 0 resource gets without the
        // logo flag.
        QCOMPARE(QString::fromUtf8(requests.at(4).rawTarget.mid(requests.at(4).rawTarget.indexOf('?'))),
                 QStringLiteral("?loadType=faceInfo,voiceInfo,ocrInfo&inPoint=&outPoint=&startFrame=&endFrame="
                                "&pageIndex=1&pageSize=0&type=subtitles,titles,introduce,banner"));

        // The privilege and words loads make no window call. The catalogue load calls setVoiceInfo
        // and setFaceInfo twice, first with empty lists before its request (catalogueFilter checks
        // those arguments) and then with the parsed lists, and ends with setOcrInfo.
        QCOMPARE(m_recorder->callNames(),
                 (QStringList{"setUserCanEdit", "setResoureInfo", "setVoiceInfo", "setFaceInfo", "setVoiceInfo",
                              "setFaceInfo", "setOcrInfo"}));
        QCOMPARE(m_recorder->lastArgs("setUserCanEdit"), QJsonArray{true});
        // The start-up route lists PID_DOWNLOAD and PID_RESOURCE_ADMIN, so exactly those two flags
        // are true.
        QCOMPARE(m_model->getPrivilege(), QJsonObject({{"downloadPower", true}, {"resourcesBasicOperation", false},
                                                       {"resourceAdmin", true}, {"resourcesOperater", false},
                                                       {"resourcesOperaternorPlus", false}}));
        // getVersionInoList gives the ids of wordItemList in reply order.
        QCOMPARE(m_model->getVersionInoList(), (QJsonArray{"w1", "w2"}));

        const QJsonObject detail = m_recorder->lastArgs("setResoureInfo").at(0).toObject();
        QCOMPARE(detail.value("name").toString(), QStringLiteral("晚间新闻"));
        QCOMPARE(detail.value("timeCode").toString(), QStringLiteral("00:01:40:00"));
        QCOMPARE(detail.value("markPoint").toBool(), true);
        // A launch point that is not zero is written into the detail as text and replaces the
        // reply's value; outpoint 250 here shows this. markPoint becomes true once a point is set.
        QCOMPARE(detail.value("outpoint").toString(), QStringLiteral("250"));
        QCOMPARE(detail.value("inpoint").toString(), QStringLiteral("7")); // the reply's own stays
        // Width and height come from the file chosen in the fixture's file list; resourceDetail
        // covers which file is chosen.
        QCOMPARE(detail.value("width").toInt(), 1920);
        QCOMPARE(detail.value("height").toInt(), 1080);
        QCOMPARE(detail.value("metadata").toArray().size(), 1);
        // type is read from the fixture's resource. The catalogue filter depends on it, as
        // catalogueFilter shows.
        QCOMPARE(m_model->resourceType(), 0);

        // setVoiceInfo gets two arguments: the voice list and a language label derived from the
        // first item's language code, as the language test maps them.
        const QJsonArray voice = m_recorder->lastArgs("setVoiceInfo");
        QCOMPARE(voice.at(1).toString(), QStringLiteral("粤语"));
        // Each voice item is rebuilt. inPoint and outPoint stay numbers in milliseconds, content
        // is copied to rawcontent, and three match counters are added at zero. timeCodeRange uses
        // 25 frames per second: 1000 ms is 00:00:01:00, and 2520.9 ms is 2 s plus 520.9 ms, which
        // at 40 ms per frame is 13 frames, giving 00:00:02:13.
        QCOMPARE(voice.at(0).toArray().at(0).toObject(),
                 json(R"({"id":"v1","inPoint":1000,"outPoint":2520.9,"timeCodeRange":"00:00:01:00-00:00:02:13",
                          "content":"ab","rawcontent":"ab","matchCount":0,"startMatchIndex":0,"endMatchIndex":0})")
                     .toObject());
        // A number is not an id; missing points read 0.
        QCOMPARE(voice.at(0).toArray().at(1).toObject().value("id").toString(), QString());
        QCOMPARE(voice.at(0).toArray().at(1).toObject().value("timeCodeRange").toString(),
                 QStringLiteral("00:00:00:00-00:00:00:00"));
        // Face items keep the rootId given in the catalogue fixture.
        QCOMPARE(m_recorder->lastArgs("setFaceInfo").at(0).toArray().at(0).toObject().value("rootId").toString(),
                 QStringLiteral("root1"));
        QCOMPARE(m_recorder->lastArgs("setOcrInfo").at(0).toArray().size(), 1);
    }

    // Rows pin how privilege ids become flags. An id still matches with blanks around it, but only
    // with exact capitals. An id that matches no flag, or one that is not text, is ignored, and a
    // reply that is not JSON leaves every flag false.
    void privileges_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QJsonObject>("expected");
        QTest::newRow("all five")
            << QByteArray(R"({"itemList":[{"privilegeid":"PID_DOWNLOAD"},{"privilegeid":"PID_RESOURCE_OPERATER"},
                            {"privilegeid":"PID_RESOURCE_ADMIN"},{"privilegeid":"PID_RESOURCE_OPERATERNOR"},
                            {"privilegeid":"PID_RESOURCE_OPERATERNORPLUS"}]})")
            << allPrivileges(true);
        QJsonObject download = allPrivileges(false);
        download["downloadPower"] = true;
        QTest::newRow("blanks around the id") << QByteArray(R"({"itemList":[{"privilegeid":" PID_DOWNLOAD "}]})")
                                              << download;
        QTest::newRow("case matters") << QByteArray(R"({"itemList":[{"privilegeid":"pid_download"}]})")
                                      << allPrivileges(false);
        QJsonObject plus = allPrivileges(false);
        plus["resourcesOperaternorPlus"] = true;
        // PID_RESOURCE_OPERATERNORPLUS begins with the ids of two other flags, yet it sets only
        // its own, so ids are compared whole and not by prefix.
        QTest::newRow("longest id only") << QByteArray(R"({"itemList":[{"privilegeid":"PID_RESOURCE_OPERATERNORPLUS"},
                                                        {"privilegeid":"PID_OTHER"},{"privilegeid":7}]})")
                                         << plus;
        QTest::newRow("not JSON") << QByteArray("<html>error</html>") << allPrivileges(false);
    }
    void privileges()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QJsonObject, expected);
        // A new model reports all flags false, so each row measures only the effect of its one
        // reply.
        QCOMPARE(m_model->getPrivilege(), allPrivileges(false));
        m_server.routeJson("GET", kPrivilegePath, reply);
        m_model->getUserPrivilege();
        QCOMPARE(m_model->getPrivilege(), expected);
    }

    // A later privilege request replaces the flags of an earlier one: nothing carries over.
    void privilegesDoNotCarryOver()
    {
        m_server.routeJson("GET", kPrivilegePath, R"({"itemList":[{"privilegeid":"PID_DOWNLOAD"},
                                                     {"privilegeid":"PID_RESOURCE_ADMIN"}]})");
        m_model->getUserPrivilege();
        QCOMPARE(m_model->getPrivilege().value("resourceAdmin").toBool(), true);
        // The empty list must clear resourceAdmin, which the first reply set.
        m_server.routeJson("GET", kPrivilegePath, R"({"itemList":[]})");
        m_model->getUserPrivilege();
        QCOMPARE(m_model->getPrivilege(), allPrivileges(false));
    }

    // calls holds the argument array of every setUserCanEdit call. A boolean canOperate in the
    // first result gives one call with that value, and the text "true" gives false. An empty
    // results list or a non-JSON reply gives no call at all, leaving the window as it was.
    void editRight_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QJsonArray>("calls"); // arguments of setUserCanEdit calls
        QTest::newRow("may edit") << QByteArray(R"({"results":[{"canOperate":true}]})") << QJsonArray{QJsonArray{true}};
        QTest::newRow("may not") << QByteArray(R"({"results":[{"canOperate":false}]})") << QJsonArray{QJsonArray{false}};
        QTest::newRow("text is not a boolean") << QByteArray(R"({"results":[{"canOperate":"true"}]})")
                                               << QJsonArray{QJsonArray{false}};
        QTest::newRow("no results") << QByteArray(R"({"results":[]})") << QJsonArray{};
        QTest::newRow("error page") << QByteArray("Bad Gateway") << QJsonArray{};
    }
    void editRight()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QJsonArray, calls);
        m_server.routeJson("POST", kCanOperatePath, reply);
        m_model->userCanOpearte();
        // Gathers the args of every recorded window call. This load calls only setUserCanEdit, so
        // the whole list is compared with the row.
        QJsonArray actual;
        for (const QJsonValue &call : m_recorder->calls())
            actual.append(call.toObject().value("args"));
        QCOMPARE(actual, calls);
    }

    // Each row holds one resource object, which the test wraps in resourcesList. The columns give
    // the launch in and out points, the expected keys and values in the setResoureInfo object,
    // keys that must be absent, and resourceType, standardRate and standardScale after the load.
    void resourceDetail_data()
    {
        QTest::addColumn<QByteArray>("resource");
        QTest::addColumn<int>("inpoint");
        QTest::addColumn<int>("outpoint");
        QTest::addColumn<QJsonObject>("expected");
        QTest::addColumn<QStringList>("absent");
        QTest::addColumn<QList<int>>("state"); // type, rate, scale afterwards

        // A file with fileType 2 supplies width and height even though a main file follows it. At
        // the default 25 frames per second, duration 25 reads as one second.
        QTest::newRow("stream file before main file")
            << QByteArray(R"({"type":1,"duration":25,"files":[{"fileType":2,"width":10,"height":20},
                                                       {"isMain":1,"width":30,"height":40}]})")
            << 0 << 0 << json(R"({"width":10,"height":20,"markPoint":false,"timeCode":"00:00:01:00"})").toObject()
            << QStringList{"inpoint", "outpoint"} << QList<int>{1, 25, 1};
        // A main file (isMain 1) listed first wins over a later stream file. Only the keys that
        // file has are copied, so no height is set here.
        QTest::newRow("main file before stream file")
            << QByteArray(R"({"files":[{"isMain":1,"width":30},{"fileType":2,"width":10,"height":20}]})") << 0 << 0
            << json(R"({"width":30})").toObject() << QStringList{"height"} << QList<int>{0, 25, 1};
        // A file that is neither main nor fileType 2 is never used, so neither size key is set.
        QTest::newRow("no file qualifies")
            << QByteArray(R"({"files":[{"fileType":1,"width":30,"height":40}]})") << 0 << 0 << QJsonObject()
            << QStringList{"width", "height"} << QList<int>{0, 25, 1};
        // An out point alone sets markPoint and outpoint. inpoint stays absent because neither the
        // launch nor the reply has one.
        QTest::newRow("out point only")
            << QByteArray(R"({"files":[]})") << 0 << 250 << json(R"({"markPoint":true,"outpoint":"250"})").toObject()
            << QStringList{"inpoint"} << QList<int>{0, 25, 1};
        // The launch inpoint 100 replaces the reply's "1", and both points are written as text.
        QTest::newRow("both points")
            << QByteArray(R"({"inpoint":"1"})") << 100 << 250
            << json(R"({"markPoint":true,"inpoint":"100","outpoint":"250"})").toObject() << QStringList{}
            << QList<int>{0, 25, 1};
        // Rate 30000 over scale 1001 is stored as given. Duration 1799.7 frames at that rate reads
        // as exactly one minute.
        QTest::newRow("29.97")
            << QByteArray(R"({"type":0,"duration":1799.7,"standardRate":30000,"standardScale":1001})") << 0 << 0
            << json(R"({"timeCode":"00:01:00:00","standardRate":30000})").toObject() << QStringList{}
            << QList<int>{0, 30000, 1001};
        // standardRate 0 leaves the model at 25 over 1, while the detail keeps the reply's 0.
        // Duration 50 at 25 frames per second is two seconds, and type 3 is kept.
        QTest::newRow("no rate, no scale")
            << QByteArray(R"({"type":3,"duration":50,"standardRate":0})") << 0 << 0
            << json(R"({"timeCode":"00:00:02:00","standardRate":0})").toObject() << QStringList{}
            << QList<int>{3, 25, 1};
        // A type given as text is not read, so resourceType stays 0. With no duration, the time
        // code is all zeros.
        QTest::newRow("type not a whole number")
            << QByteArray(R"({"type":"1"})") << 0 << 0 << json(R"({"timeCode":"00:00:00:00"})").toObject()
            << QStringList{} << QList<int>{0, 25, 1};
    }
    // Only the keys named in a row are checked, so other fields of the detail object may differ.
    void resourceDetail()
    {
        QFETCH(QByteArray, resource);
        QFETCH(int, inpoint);
        QFETCH(int, outpoint);
        QFETCH(QJsonObject, expected);
        QFETCH(QStringList, absent);
        QFETCH(QList<int>, state);
        launchParams.inpoint = inpoint;
        launchParams.outpoint = outpoint;
        m_server.routeJson("POST", kDetailPath, R"({"resourcesList":[)" + resource + "]}");
        m_model->loadResourceDetail();
        const QJsonArray args = m_recorder->lastArgs("setResoureInfo");
        QCOMPARE(args.size(), 1);
        const QJsonObject detail = args.at(0).toObject();
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(detail.value(it.key()), it.value());
        for (const QString &key : absent)
            QVERIFY2(!detail.contains(key), qPrintable(key));
        QCOMPARE((QList<int>{m_model->resourceType(), m_model->standardRate(), m_model->standardScale()}), state);
    }

    void emptyDetailChangesNothing()
    {
        // Type 3 and rate 50 differ from the start values, so any reset by the empty reply would
        // show.
        m_server.routeJson("POST", kDetailPath, R"({"resourcesList":[{"type":3,"standardRate":50}]})");
        m_model->loadResourceDetail();
        QCOMPARE(m_model->resourceType(), 3);
        m_recorder->clear();
        // An empty resourcesList makes no window call and leaves the previous resource's type and
        // rate in place.
        m_server.routeJson("POST", kDetailPath, R"({"resourcesList":[]})");
        m_model->loadResourceDetail();
        QCOMPARE(m_recorder->calls().size(), 0);
        QCOMPARE(m_model->resourceType(), 3);
        QCOMPARE(m_model->standardRate(), 50);
    }

    // A resource without files is still passed to the window, and the gap is logged. The log text
    // is matched as part of a line.
    void missingFilesAreLogged()
    {
        LogCapture log;
        m_server.routeJson("POST", kDetailPath, R"({"resourcesList":[{"id":"r1"}]})");
        m_model->loadResourceDetail();
        QVERIFY(log.contains("loadResourceDetail files isEmpty"));
        QCOMPARE(m_recorder->callNames(), QStringList{"setResoureInfo"});
    }

    // The type query item depends on the loaded resource type and the logo flag. A type 0 resource
    // asks for the title categories, or the logo categories with the flag; other types, and no
    // loaded resource, send no type item. The flag alone decides whether setOcrLogoInfo or
    // setOcrInfo receives the OCR list.
    void catalogueFilter_data()
    {
        QTest::addColumn<int>("type"); // -1: no resource loaded yet
        QTest::addColumn<bool>("logo");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("setter");
        QTest::newRow("video titles") << 0 << false << "subtitles,titles,introduce,banner" << "setOcrInfo";
        QTest::newRow("video logos") << 0 << true << "tv_logos,logos" << "setOcrLogoInfo";
        QTest::newRow("audio logos") << 1 << true << QString() << "setOcrLogoInfo";
        QTest::newRow("picture") << 3 << false << QString() << "setOcrInfo";
        QTest::newRow("nothing loaded") << -1 << false << QString() << "setOcrInfo";
    }
    void catalogueFilter()
    {
        QFETCH(int, type);
        QFETCH(bool, logo);
        QFETCH(QString, filter);
        QFETCH(QString, setter);
        // A row with type -1 loads no detail, so the model still has its start type.
        if (type >= 0) {
            m_server.routeJson("POST", kDetailPath, R"({"resourcesList":[{"type":)" + QByteArray::number(type) + "}]}");
            m_model->loadResourceDetail();
        }
        m_server.routeFixture("GET", kCataloguePath + "*", fixture("catalogue.json"));
        // clear drops the detail load's window calls, so the list checked below holds only the
        // catalogue load's calls.
        m_recorder->clear();
        m_model->loadIntelCatalogdata(logo);
        const FakePlatformServer::Request request = m_server.requests().constLast();
        // hasQueryItem tells an absent item from an empty one. queryValue gives empty text for
        // both, and QString compares null and empty as equal.
        QCOMPARE(request.query.hasQueryItem("type"), !filter.isNull());
        QCOMPARE(queryValue(request, "type"), filter);
        QCOMPARE(m_recorder->callNames(),
                 (QStringList{"setVoiceInfo", "setFaceInfo", "setVoiceInfo", "setFaceInfo", setter}));
        // The lists are emptied before the request.
        QCOMPARE(m_recorder->calls().at(0).toObject().value("args"), (QJsonArray{QJsonArray(), QStringLiteral("普通话")}));
        QCOMPARE(m_recorder->calls().at(1).toObject().value("args"), QJsonArray{QJsonArray()});
        // o1 is the first OCR id in the catalogue fixture, so the right setter received the parsed
        // list.
        QCOMPARE(m_recorder->lastArgs(setter).at(0).toArray().at(0).toObject().value("id").toString(), "o1");
    }

    // The first voice item's language code becomes the label passed as setVoiceInfo's second
    // argument. Codes match only with exact case, and anything else gives the default label. Only
    // the first item counts, even when a later item has a known code.
    void language_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("label");
        QTest::newRow("en") << QByteArray(R"({"voiceInfo":[{"language":"en"}]})") << QStringLiteral("英语");
        QTest::newRow("cn-en") << QByteArray(R"({"voiceInfo":[{"language":"cn-en"}]})") << QStringLiteral("中、英双语");
        QTest::newRow("hk") << QByteArray(R"({"voiceInfo":[{"language":"hk"}]})") << QStringLiteral("粤语");
        QTest::newRow("case matters") << QByteArray(R"({"voiceInfo":[{"language":"EN"}]})") << QStringLiteral("普通话");
        QTest::newRow("first element decides")
            << QByteArray(R"({"voiceInfo":[{"content":"a"},{"language":"en"}]})") << QStringLiteral("普通话");
    }
    void language()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, label);
        m_server.routeJson("GET", kCataloguePath + "*", reply);
        // The overload without an argument loads without the logo flag, which is why
        // emptyCatalogue sees setOcrInfo called.
        m_model->loadIntelCatalogdata();
        QCOMPARE(m_recorder->lastArgs("setVoiceInfo").at(1).toString(), label);
    }

    // A reply that is an array rather than an object leaves every list empty and the label at its
    // default, yet each setter is still called.
    void emptyCatalogue()
    {
        m_server.routeJson("GET", kCataloguePath + "*", "[1,2]");
        m_model->loadIntelCatalogdata();
        QCOMPARE(m_recorder->lastArgs("setVoiceInfo"), (QJsonArray{QJsonArray(), QStringLiteral("普通话")}));
        QCOMPARE(m_recorder->lastArgs("setFaceInfo"), QJsonArray{QJsonArray()});
        QCOMPARE(m_recorder->lastArgs("setOcrInfo"), QJsonArray{QJsonArray()});
    }

    // Ids and words reach the address percent-encoded: they cannot add segments or keys.
    void addressesEncodeValues()
    {
        // Each value contains a character with meaning in a URL: & would add a query key, / would
        // add path segments, and ? or # would start a query or a fragment.
        launchParams.tenantId = QStringLiteral("t&userIds=evil");
        launchParams.userId = QStringLiteral("u/../x");
        launchParams.resourceId = QStringLiteral("r?a=1#b");
        // Any method on any path answers {}, so only the requests matter in this test.
        m_server.routeJson("*", "*", "{}");
        m_model->getUserPrivilege();
        m_model->loadIntelCatalogdata();
        m_model->loadUserFolderList();
        const QList<FakePlatformServer::Request> requests = m_server.requests();
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests.at(0).path, kPrivilegePath);
        QCOMPARE(queryValue(requests.at(0), "tenantId"), launchParams.tenantId);
        QCOMPARE(queryValue(requests.at(0), "userIds"), launchParams.userId);
        // A single userIds item proves that the & in the tenant value did not split off a second
        // key.
        QCOMPARE(requests.at(0).query.allQueryItemValues("userIds").size(), 1);
        // Both ids are percent-encoded inside the path, so the resource and user stay the last two
        // segments.
        QVERIFY(requests.at(1).rawTarget.startsWith(
            "/resourcemanagerservice/api/resource/intelcatalogdata/r%3Fa%3D1%23b/u%2F..%2Fx?loadType="));
        QCOMPARE(queryValue(requests.at(2), "tenantId"), launchParams.tenantId);
        QCOMPARE(queryValue(requests.at(2), "userId"), launchParams.userId);
    }

    void unreachablePlatform()
    {
        // Requests to this address get no usable reply. The loads that feed the window make no
        // call, the edits return false and the folder list comes back empty.
        launchParams.url = QStringLiteral("http://127.0.0.1:1");
        m_model->getUserPrivilege();
        m_model->userCanOpearte();
        m_model->loadResourceDetail();
        QCOMPARE(m_recorder->calls().size(), 0);
        QCOMPARE(m_model->updateMetaData("r1", QJsonObject()), false);
        QCOMPARE(m_model->removeFaceCode("r1", "root", QJsonArray()), false);
        QCOMPARE(m_model->loadUserFolderList(), QJsonArray());
    }

    // Rows pin editSucceeded's text rule. A reply succeeds when it contains the lower-case word
    // success anywhere, even inside another word or a value, unless it is a JSON object whose
    // success member is the boolean false. A text "false" and a false inside an array do not count
    // as failure.
    void editReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("result");
        QTest::newRow("success true") << QByteArray(R"({"success":true})") << true;
        QTest::newRow("inside a longer word") << QByteArray("unsuccessful") << true;
        QTest::newRow("in a value") << QByteArray(R"({"message":"success"})") << true;
        QTest::newRow("capitals only") << QByteArray("SUCCESS") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("success false") << QByteArray(R"({"success":false,"message":"no success"})") << false;
        QTest::newRow("success false with blanks") << QByteArray("{ \"success\" : false }") << false;
        QTest::newRow("success text false") << QByteArray(R"({"success":"false"})") << true;
        QTest::newRow("array with false") << QByteArray(R"([{"success":false}])") << true;
    }
    // The static rule is checked first. Then all four edit calls run against routes that answer
    // with the row's reply, and each must return the rule's result. The four recorded requests
    // show that none was skipped.
    void editReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, result);
        QCOMPARE(ResModel::editSucceeded(reply), result);
        m_server.routeJson("*", kRemovePath, reply);
        m_server.routeJson("*", kBatchPath, reply);
        QCOMPARE(m_model->removeFaceCode("r1", "root1", QJsonArray()), result);
        QCOMPARE(m_model->removeOcrDetailContent("r1", QJsonArray()), result);
        QCOMPARE(m_model->updateFaceInfo(QJsonObject()), result);
        QCOMPARE(m_model->updateIntelMetadataBatch("r1", QJsonArray()), result);
        QCOMPARE(m_server.requestCount(), 4);
    }

    // Every route answers with success, so the bodies below show what each edit sends.
    void editRequests()
    {
        m_server.routeJson("*", "*", R"({"success":true})");
        const QJsonArray faceList = json(R"([{"type":"ResourceInfoFace","datalist":[{"id":"f1"}]}])").toArray();
        QVERIFY(m_model->removeFaceCode("res1", "root1", faceList));
        const QJsonArray ocrTexts = json(R"([{"id":"o1","index":1}])").toArray();
        QVERIFY(m_model->removeOcrDetailContent("res1", ocrTexts));
        const QJsonObject face = json(R"({"id":"f1","faceId":"p1","faceName":"张三","groupType":1.5,"imageUrl":"u",
                                          "faceDetails":[{"startFrame":1,"endFrame":2}],"resourceId":"res2",
                                          "rootId":"root2","score":90,"sumDuration":"20","version":1,
                                          "imageTimestamp":5,"extra":"x"})")
                                     .toObject();
        QVERIFY(m_model->updateFaceInfo(face));
        const QJsonArray changes = json(R"([{"type":"ResourceInfoVoice","datalist":[{"id":"v1","content":"新"}]}])").toArray();
        QVERIFY(m_model->updateIntelMetadataBatch("res1", changes));

        const QList<FakePlatformServer::Request> requests = m_server.requests();
        QCOMPARE(requests.size(), 4);
        QCOMPARE(requests.at(0).method, QByteArray("POST"));
        QCOMPARE(requests.at(0).path, kRemovePath);
        QCOMPARE(requests.at(0).header("content-type"), kJsonUTF8);
        // removeFaceCode sends the list unchanged, together with tenant, root, resource, operator
        // id and user name.
        QCOMPARE(bodyOf(requests.at(0)), QJsonObject({{"datalist", faceList}, {"tenantId", "t1"}, {"rootId", "root1"},
                                                      {"resourceId", "res1"}, {"operatorId", "u1"},
                                                      {"userName", "Ann"}}));
        QCOMPARE(requests.at(1).method, QByteArray("POST"));
        QCOMPARE(requests.at(1).path, kRemovePath);
        QCOMPARE(requests.at(1).header("content-type"), kJsonUTF8);
        // removeOcrDetailContent wraps the OCR items in one entry of type ResourceInfoOcr and
        // sends no tenant or user name.
        QCOMPARE(bodyOf(requests.at(1)),
                 QJsonObject({{"datalist", QJsonArray{QJsonObject{{"type", "ResourceInfoOcr"}, {"datalist", ocrTexts}}}},
                              {"resourceId", "res1"}, {"operatorId", "u1"}}));
        // updateFaceInfo uses PUT on the batch path with no content type and rebuilds the face.
        // groupType 1.5 becomes 0 and sumDuration "20" becomes 0. imageTimestamp becomes empty
        // text and imageLocation is added empty. The unknown key extra is dropped, and rootId
        // moves to the top level next to a copy of resourceId.
        QCOMPARE(requests.at(2).method, QByteArray("PUT"));
        QCOMPARE(requests.at(2).path, kBatchPath);
        QCOMPARE(requests.at(2).header("content-type"), QByteArray());
        const QJsonObject record = json(R"({"faceDetails":[{"startFrame":1,"endFrame":2}],"faceId":"p1",
                                            "faceName":"张三","groupType":0,"id":"f1","imageLocation":"",
                                            "imageTimestamp":"","imageUrl":"u","resourceId":"res2","score":90,
                                            "sumDuration":0,"version":1})")
                                       .toObject();
        QCOMPARE(bodyOf(requests.at(2)),
                 QJsonObject({{"datalist", QJsonArray{QJsonObject{{"type", "ResourceInfoFace"},
                                                                  {"datalist", QJsonArray{record}}}}},
                              {"tenantId", "t1"}, {"resourceId", "res2"}, {"rootId", "root2"}, {"operatorId", "u1"},
                              {"userName", "Ann"}}));
        QCOMPARE(requests.at(3).method, QByteArray("PUT"));
        QCOMPARE(requests.at(3).header("content-type"), kJsonUTF8);
        // updateIntelMetadataBatch sends the changes unchanged. Like the OCR removal, it sends no
        // tenant or user name.
        QCOMPARE(bodyOf(requests.at(3)), QJsonObject({{"datalist", changes}, {"resourceId", "res1"}, {"operatorId", "u1"}}));
        for (const FakePlatformServer::Request &request : requests)
            QCOMPARE(request.header("ZEBINGORE"), QByteArray("ZEB-test"));
    }

    // A metadata update is judged by the first element of results alone: its success must be the
    // boolean true. A later result, a text value or the bare word does not count.
    void metadataUpdate_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("result");
        QTest::newRow("first result succeeded") << QByteArray(R"({"results":[{"success":true},{"success":false}]})") << true;
        QTest::newRow("no results") << QByteArray(R"({"results":[]})") << false;
        QTest::newRow("text is not a boolean") << QByteArray(R"({"results":[{"success":"true"}]})") << false;
        QTest::newRow("first result failed") << QByteArray(R"({"results":[{"success":false},{"success":true}]})") << false;
        QTest::newRow("word only") << QByteArray("success") << false;
    }
    void metadataUpdate()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, result);
        m_server.routeJson("POST", kMetadataPath, reply);
        // The double blank inside the value shows that the text reaches the body unchanged.
        const QJsonObject metadata{{QStringLiteral("描述"), QStringLiteral("新的  描述")}};
        QCOMPARE(m_model->updateMetaData("r1", metadata), result);
        QCOMPARE(m_server.requestCount(), 1);
        const FakePlatformServer::Request request = m_server.requests().first();
        QCOMPARE(request.header("content-type"), kJsonUtf8);
        // The body is a single entry: addOrUpdate 1, type 0, the resource id in a list, and the
        // metadata object as dynamicData.
        QCOMPARE(bodyOf(request),
                 QJsonObject({{"resourceDynamicDataList",
                               QJsonArray{QJsonObject{{"addOrUpdate", 1}, {"type", 0}, {"resourceIdList", QJsonArray{"r1"}},
                                                      {"dynamicData", metadata}}}}}));
    }

    // An empty resource id returns false before any request is made and logs the reason.
    void metadataWithoutIdSendsNothing()
    {
        LogCapture log;
        QCOMPARE(m_model->updateMetaData(QString(), QJsonObject{{"描述", "x"}}), false);
        QCOMPARE(m_server.requestCount(), 0);
        QVERIFY(log.contains("resId isEmpty"));
    }

    // recursively is false for domain types 0 and 1, and true for 2 and for a negative type. The
    // result is the children of the first container only, so container b is ignored. No children,
    // an empty list or an array reply give an empty array.
    void folderTree_data()
    {
        QTest::addColumn<int>("domainType");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("recursively");
        QTest::addColumn<QJsonArray>("result");
        const QByteArray children = R"({"containerList":[{"id":"a","children":[{"id":"c1"},{"id":"c2"}]},{"id":"b"}]})";
        QTest::newRow("public") << 0 << children << false << json(R"([{"id":"c1"},{"id":"c2"}])").toArray();
        QTest::newRow("project") << 1 << children << false << json(R"([{"id":"c1"},{"id":"c2"}])").toArray();
        QTest::newRow("personal") << 2 << children << true << json(R"([{"id":"c1"},{"id":"c2"}])").toArray();
        QTest::newRow("negative") << -1 << children << true << json(R"([{"id":"c1"},{"id":"c2"}])").toArray();
        QTest::newRow("empty list") << 0 << QByteArray(R"({"containerList":[]})") << false << QJsonArray();
        QTest::newRow("no children") << 0 << QByteArray(R"({"containerList":[{"id":"a"}]})") << false << QJsonArray();
        QTest::newRow("array reply") << 0 << QByteArray(R"([{"containerList":[]}])") << false << QJsonArray();
    }
    void folderTree()
    {
        QFETCH(int, domainType);
        QFETCH(QByteArray, reply);
        QFETCH(bool, recursively);
        QFETCH(QJsonArray, result);
        m_server.routeJson("POST", kContainerPath, reply);
        // The parent id contains a blank, which shows that it goes into the JSON body unchanged.
        QCOMPARE(m_model->loadResTreeByParentId(domainType, QStringLiteral("p 1")), result);
        const FakePlatformServer::Request request = m_server.requests().first();
        QCOMPARE(request.header("content-type"), kJsonUtf8);
        // Besides the parent and the ids, every body carries the fixed metadata filter and
        // operation new.
        QCOMPARE(bodyOf(request), QJsonObject({{"metadataFilter", QJsonArray{QJsonObject{{"选题状态", "进行中"}}}},
                                               {"operation", "new"}, {"parentId", "p 1"},
                                               {"recursively", recursively}, {"tenantId", "t1"}, {"userId", "u1"}}));
    }

    // userFolderList of an object reply is returned as it is. A missing list or an array reply
    // gives an empty array.
    void userFolders_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QJsonArray>("result");
        QTest::newRow("folders") << QByteArray(R"({"userFolderList":[{"id":"f1"},{"id":"f2"}]})")
                                 << json(R"([{"id":"f1"},{"id":"f2"}])").toArray();
        QTest::newRow("no list") << QByteArray(R"({"other":1})") << QJsonArray();
        QTest::newRow("array reply") << QByteArray(R"([{"userFolderList":[{"id":"f1"}]}])") << QJsonArray();
    }
    void userFolders()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QJsonArray, result);
        m_server.routeJson("GET", kUserFolderPath, reply);
        QCOMPARE(m_model->loadUserFolderList(), result);
        const FakePlatformServer::Request request = m_server.requests().first();
        QCOMPARE(request.header("content-type"), kJsonUtf8);
        // The query is fixed apart from tenant and user, and it is compared as raw text, order
        // included.
        QCOMPARE(QString::fromUtf8(request.rawTarget),
                 QStringLiteral("/resourcemanagerservice/api/user/folder?type=1&recursively=true&tenantId=t1&userId=u1"));
    }

    // The stalled route never answers, so only the model's time-out can end the wait. The empty
    // result and the log line show that the time-out path ran.
    void requestTimesOut()
    {
        LogCapture log;
        FakePlatformServer::Reply stall;
        stall.stall = true;
        m_server.routeReply("GET", kUserFolderPath, stall);
        // The time-out is set before the request starts; 200 ms keeps the test short.
        m_model->setRequestTimeout(200);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(m_model->loadUserFolderList(), QJsonArray());
        // It ends with its time-out, with room for a machine whose every core is busy.
        QVERIFY(timer.elapsed() < 10000);
        QVERIFY(log.contains("request timed out:"));
    }

    // A request started while another waits: each returns its own complete reply, whichever
    // finishes first.
    void nestedWaits_data()
    {
        // Delays, in milliseconds, of the outer folder reply and the inner container reply.
        QTest::addColumn<int>("outerDelay");
        QTest::addColumn<int>("innerDelay");
        QTest::newRow("outer finishes last") << 400 << 0;
        QTest::newRow("outer finishes first") << 0 << 400;
    }
    void nestedWaits()
    {
        QFETCH(int, outerDelay);
        QFETCH(int, innerDelay);
        FakePlatformServer::Reply outer;
        outer.body = R"({"userFolderList":[{"id":"outer"}]})";
        outer.delayMs = outerDelay;
        m_server.routeReply("GET", kUserFolderPath, outer);
        FakePlatformServer::Reply inner;
        inner.body = R"({"containerList":[{"children":[{"id":"inner"}]}]})";
        inner.delayMs = innerDelay;
        m_server.routeReply("POST", kContainerPath, inner);
        // The rerouted copy of outer answers after 50 ms, so it is still pending when the timer
        // starts the inner request at 20 ms.
        if (outerDelay == 0) // let the outer request reach the server before the inner starts
            m_server.routeReply("GET", kUserFolderPath, [&] { FakePlatformServer::Reply r = outer; r.delayMs = 50; return r; }());

        QJsonArray innerResult;
        // The timer fires inside the outer request's wait, so the inner request runs nested in
        // that wait.
        QTimer::singleShot(20, this, [&] { innerResult = m_model->loadResTreeByParentId(2, "p"); });
        const QJsonArray outerResult = m_model->loadUserFolderList();
        // innerResult is written by the timer's lambda. QTRY_COMPARE keeps the event loop running
        // until the value matches.
        QTRY_COMPARE(innerResult, json(R"([{"id":"inner"}])").toArray());
        QCOMPARE(outerResult, json(R"([{"id":"outer"}])").toArray());
    }

    // Each relayed key and the one signal it must raise. Any other key raises none of them.
    void keyRelay_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("signal");
        QTest::newRow("space") << int(Qt::Key_Space) << "spacePressed";
        QTest::newRow("escape") << int(Qt::Key_Escape) << "escPressed";
        QTest::newRow("left") << int(Qt::Key_Left) << "leftPressed";
        QTest::newRow("right") << int(Qt::Key_Right) << "rightPressed";
        QTest::newRow("up") << int(Qt::Key_Up) << "upPressed";
        QTest::newRow("down") << int(Qt::Key_Down) << "downPressed";
        QTest::newRow("other key") << int(Qt::Key_A) << QString();
    }
    void keyRelay()
    {
        QFETCH(int, key);
        QFETCH(QString, signal);
        QQuickWindow *window = m_recorder->window();
        // The window must be active and the text field focused, so that the click travels the
        // normal delivery path the filter watches.
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        auto *field = window->findChild<QQuickItem *>("field");
        QVERIFY(field && field->hasActiveFocus());

        // The model relays keys as an application-wide event filter. It is removed right after the
        // click, so it sees no events from other tests.
        qApp->installEventFilter(m_model.get());
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        QStringList names{"spacePressed", "escPressed", "leftPressed", "rightPressed", "upPressed", "downPressed"};
        for (const QString &name : names) {
            // Spies are built from meta-methods looked up by name, so one list of names drives
            // both the spies and the check below.
            const int index = m_model->metaObject()->indexOfSignal(QMetaObject::normalizedSignature(qPrintable(name + "()")));
            spies.push_back(std::make_unique<QSignalSpy>(m_model.get(), m_model->metaObject()->method(index)));
        }
        QTest::keyClick(window, Qt::Key(key));
        qApp->removeEventFilter(m_model.get());
        // Only the spy named in the row counts one. A row with an empty signal expects zero from
        // every spy.
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(spies.at(i)->count(), names.at(i) == signal ? 1 : 0);
        // The key is not consumed: the text field with the focus still gets it.
        if (key == Qt::Key_Space)
            QCOMPARE(field->property("text").toString(), QStringLiteral(" "));
        // The letter also reaches the focused field unchanged.
        if (key == Qt::Key_A)
            QCOMPARE(field->property("text").toString(), QStringLiteral("a"));
    }

    void smallOperations()
    {
        launchParams.theme = 1;
        launchParams.isProductLib = 2;
        // model() returns the model itself, and C++ ownership keeps the JavaScript engine from
        // deleting it.
        QCOMPARE(m_model->model(), m_model.get());
        QCOMPARE(QJSEngine::objectOwnership(m_model.get()), QJSEngine::CppOwnership);
        QCOMPARE(m_model->getTheme(), 1);
        QCOMPARE(m_model->getUserId(), QStringLiteral("u1"));
        // isProductLib() reads launchParams when called, so changing the global changes the result
        // at once.
        QCOMPARE(m_model->isProductLib(), false);
        launchParams.isProductLib = 1;
        QCOMPARE(m_model->isProductLib(), true);
        // No words have been loaded yet, so the list is empty.
        QCOMPARE(m_model->getVersionInoList(), QJsonArray());
        // At the default 25 frames per second, 93 frames are 3 seconds (75 frames) and 18 frames
        // left over.
        QCOMPARE(m_model->frameToTimeCode(93), QStringLiteral("00:00:03:18"));
        QCOMPARE(m_model->msToTimeCode(1000), QStringLiteral("00:00:01:00"));
        // frameToMs and the three-argument frameToTimeCode take their own rate and scale rather
        // than the loaded resource's. 30 frames at 30000/1001 give 1002 ms.
        QCOMPARE(m_model->frameToMs(30, 30000, 1001), 1002);
        QCOMPARE(m_model->frameToTimeCode(1799, 30000, 1001), QStringLiteral("00:01:00:00"));

        QQuickWindow *window = m_recorder->window();
        window->setPosition(300, 200);
        // The caller supplies the start position. inInitPosition compares the window's current
        // position with it, so moving away and back flips the answer.
        m_model->setInitPosition(window->x(), window->y());
        QCOMPARE(m_model->getInitPositionX(), 300);
        QCOMPARE(m_model->getInitPositionY(), 200);
        QVERIFY(m_model->inInitPosition());
        window->setPosition(350, 200);
        QVERIFY(!m_model->inInitPosition());
        window->setPosition(300, 200);
        QVERIFY(m_model->inInitPosition());

        // setOnTop sets or clears the stays-on-top flag on the model's window.
        m_model->setOnTop(true);
        QVERIFY(window->flags() & Qt::WindowStaysOnTopHint);
        m_model->setOnTop(false);
        QVERIFY(!(window->flags() & Qt::WindowStaysOnTopHint));

        // A model with no window reports that it is not at its start position and ignores
        // setOnTop.
        ResModel detached(nullptr);
        QVERIFY(!detached.inInitPosition());
        detached.setOnTop(true); // no window: nothing happens
    }

    // The time codes without a rate follow the last loaded resource.
    void timeCodesFollowTheResource()
    {
        // With 30000/1001 loaded, 30 frames read as one second and 1000 ms stay one second.
        m_server.routeJson("POST", kDetailPath, R"({"resourcesList":[{"standardRate":30000,"standardScale":1001}]})");
        m_model->loadResourceDetail();
        QCOMPARE(m_model->frameToTimeCode(30), QStringLiteral("00:00:01:00"));
        QCOMPARE(m_model->msToTimeCode(1000), QStringLiteral("00:00:01:00"));
        // A negative rate falls back to 25 frames per second, so 50 frames are two seconds.
        m_server.routeJson("POST", kDetailPath, R"({"resourcesList":[{"standardRate":-5,"standardScale":1}]})");
        m_model->loadResourceDetail();
        QCOMPARE(m_model->frameToTimeCode(50), QStringLiteral("00:00:02:00"));
    }

    // messageReceived takes a launch string of key=value pairs, updates launchParams and runs a
    // new start. The three messages check what carries over from one start to the next.
    void handOver()
    {
        routeStartup();
        QSignalSpy themes(m_model.get(), &ResModel::currentTheme);
        const QString base = m_server.baseUrl();
        // Another resource, another theme, no points.
        launchParams.inpoint = 10;
        m_model->messageReceived(QStringLiteral("pos=1|2&tenantId=t1&userId=u1&url=%1&resourceId=r2&isProductLib=1&theme=1")
                                     .arg(base));
        // theme 1 differs from the start's 0, so currentTheme is emitted once.
        QCOMPARE(themes.count(), 1);
        QCOMPARE(launchParams.inpoint, 0);
        // The window is initialised again and the edit right is withdrawn (false) before it is
        // asked for anew. The version words are not requested, as the paths below show.
        QCOMPARE(m_recorder->callNames(),
                 (QStringList{"init", "setUserCanEdit", "setUserCanEdit", "setResoureInfo", "setVoiceInfo",
                              "setFaceInfo", "setVoiceInfo", "setFaceInfo", "setOcrInfo"}));
        QCOMPARE(m_recorder->calls().at(1).toObject().value("args"), QJsonArray{false});
        QStringList paths;
        for (const FakePlatformServer::Request &request : m_server.requests())
            paths << request.path;
        QCOMPARE(paths, (QStringList{kPrivilegePath, kCanOperatePath, kDetailPath, kCataloguePath + "r2/u1"}));
        // The edit-right request names the new resource r2.
        QCOMPARE(bodyOf(m_server.requests().at(1)).value("resourceIds"), QJsonValue(QJsonArray{"r2"}));

        // The same user and resource again: the edit right stays, the theme is unchanged.
        m_recorder->clear();
        m_server.clearRequests();
        // Same tenant, user, resource and theme: no currentTheme, no edit-right request and no
        // setUserCanEdit call.
        m_model->messageReceived(QStringLiteral("tenantId=t1&userId=u1&url=%1&resourceId=r2&isProductLib=1&theme=1").arg(base));
        QCOMPARE(themes.count(), 1);
        QVERIFY(!m_recorder->callNames().contains("setUserCanEdit"));
        QCOMPARE(m_server.requestsTo(kCanOperatePath).size(), 0);

        // Another user of the asset library: the right is withdrawn and not asked for.
        m_recorder->clear();
        m_server.clearRequests();
        // User u2 with isProductLib 0 gets a single setUserCanEdit false and no request. theme 0
        // differs from 1, so currentTheme fires again.
        m_model->messageReceived(QStringLiteral("tenantId=t1&userId=u2&url=%1&resourceId=r2&isProductLib=0&theme=0").arg(base));
        QCOMPARE(themes.count(), 2);
        QCOMPARE(m_recorder->lastArgs("setUserCanEdit"), QJsonArray{false});
        QCOMPARE(m_recorder->callNames().count("setUserCanEdit"), 1);
        QCOMPARE(m_server.requestsTo(kCanOperatePath).size(), 0);
    }

    // Two quick hand-overs, the first with a slow detail reply: the viewer ends on the second
    // resource with its own detail, catalogue, edit right and privileges.
    void repliesBelongToTheirLaunch()
    {
        const QString base = m_server.baseUrl();
        // The privilege reply depends on the user: u1 gets download, and any other user gets
        // resource admin.
        m_server.route("GET", kPrivilegePath, [](const FakePlatformServer::Request &request) {
            FakePlatformServer::Reply reply;
            const bool first = request.query.queryItemValue("userIds") == QLatin1String("u1");
            reply.body = first ? R"({"itemList":[{"privilegeid":"PID_DOWNLOAD"}]})"
                               : R"({"itemList":[{"privilegeid":"PID_RESOURCE_ADMIN"}]})";
            return reply;
        });
        // canOperate is true only for r1, so a final false shows that r2's reply was used.
        m_server.route("POST", kCanOperatePath, [](const FakePlatformServer::Request &request) {
            FakePlatformServer::Reply reply;
            const bool first = bodyOf(request).value("resourceIds").toArray().first() == QLatin1String("r1");
            reply.body = QJsonDocument(QJsonObject{{"results", QJsonArray{QJsonObject{{"canOperate", first}}}}}).toJson();
            return reply;
        });
        // The detail echoes the requested id and holds r1's reply for 800 ms, which leaves time
        // for the second start.
        m_server.route("POST", kDetailPath, [](const FakePlatformServer::Request &request) {
            FakePlatformServer::Reply reply;
            const QString id = bodyOf(request).value("idList").toArray().first().toString();
            reply.body = QJsonDocument(QJsonObject{{"resourcesList", QJsonArray{QJsonObject{{"id", id}, {"type", 0}}}}})
                             .toJson();
            reply.delayMs = id == QLatin1String("r1") ? 800 : 0;
            return reply;
        });
        // The catalogue echoes the resource id, taken from the second-to-last path segment, as a
        // face name and an OCR id.
        m_server.route("GET", kCataloguePath + "*", [](const FakePlatformServer::Request &request) {
            FakePlatformServer::Reply reply;
            const QString id = request.path.section(QLatin1Char('/'), -2, -2);
            reply.body = QJsonDocument(QJsonObject{{"faceInfo", QJsonArray{QJsonObject{{"faceName", id}}}},
                                                   {"ocrInfo", QJsonArray{QJsonObject{{"id", id}}}}})
                             .toJson();
            return reply;
        });

        // The second start arrives while the first waits for its detail.
        QObject handOver;
        // Only on the first detail request, a queued messageReceived for u2 and r2 is posted. It
        // runs inside the first start's wait for its detail.
        connect(&m_server, &FakePlatformServer::requestReceived, &handOver, [&](const QString &path) {
            if (path == kDetailPath && m_server.requestsTo(kDetailPath).size() == 1)
                QMetaObject::invokeMethod(m_model.get(), "messageReceived", Qt::QueuedConnection,
                                          Q_ARG(QString, QStringLiteral("tenantId=t1&userId=u2&url=%1&resourceId=r2"
                                                                        "&isProductLib=1&theme=0").arg(base)));
        });
        m_model->messageReceived(
            QStringLiteral("tenantId=t1&userId=u1&url=%1&resourceId=r1&isProductLib=1&theme=0").arg(base));
        // The catalogue is the last load of a start, so its request for r2 and u2 marks the second
        // start as done.
        QTRY_COMPARE(m_server.requestsTo(kCataloguePath + "r2/u2").size(), 1);
        // Both detail requests went out; the first one's late reply was dropped.
        QCOMPARE(m_server.requestsTo(kDetailPath).size(), 2);
        // The first start never asks for its catalogue once its detail belongs to an older launch.
        QCOMPARE(m_server.requestsTo(kCataloguePath + "r1/u1").size(), 0);
        // Only r2's detail reaches the window, and only once.
        QCOMPARE(m_recorder->lastArgs("setResoureInfo").at(0).toObject().value("id").toString(), QStringLiteral("r2"));
        QCOMPARE(m_recorder->callNames().count("setResoureInfo"), 1);
        QCOMPARE(m_recorder->lastArgs("setFaceInfo"), json(R"([[{"faceName":"r2"}]])").toArray());
        QCOMPARE(m_recorder->lastArgs("setOcrInfo"), json(R"([[{"id":"r2"}]])").toArray());
        QCOMPARE(m_recorder->lastArgs("setUserCanEdit"), QJsonArray{false});
        QJsonObject privileges = allPrivileges(false);
        privileges.insert("resourceAdmin", true);
        // The privileges follow the second user, so only resourceAdmin is set.
        QCOMPARE(m_model->getPrivilege(), privileges);
        QCOMPARE(launchParams.resourceId, QStringLiteral("r2"));
    }

    // Hand-overs as the single-instance link delivers them: kept at once, the last one wins and
    // is served once from the event loop; one whose turn has not come yet can be served at once.
    void handOversKeptAndServed()
    {
        routeStartup();
        const QString base = m_server.baseUrl();
        // takeHandOver only stores the launch string. No request goes out until the event loop
        // runs.
        m_model->takeHandOver(QStringLiteral("tenantId=t1&userId=u1&url=%1&resourceId=r2&theme=0").arg(base));
        m_model->takeHandOver(QStringLiteral("tenantId=t1&userId=u1&url=%1&resourceId=r3&theme=0").arg(base));
        QCOMPARE(m_server.requestCount(), 0);
        // r3 replaced the stored r2, and a single start ran for it.
        QTRY_COMPARE(m_server.requestsTo(kCataloguePath + "r3/u1").size(), 1);
        QCOMPARE(m_server.requestsTo(kCataloguePath + "r2/u1").size(), 0);
        // A served hand-over begins with the window's init call.
        QCOMPARE(m_recorder->callNames().first(), QStringLiteral("init"));
        // With nothing stored, serveHandOver returns false.
        QVERIFY(!m_model->serveHandOver());

        m_model->takeHandOver(QStringLiteral("tenantId=t1&userId=u1&url=%1&resourceId=r4&theme=0").arg(base));
        // Served directly, the hand-over returns true and runs its start before returning.
        QVERIFY(m_model->serveHandOver());
        QCOMPARE(m_server.requestsTo(kCataloguePath + "r4/u1").size(), 1);
        // Its queued turn finds nothing left to serve.
        m_server.clearRequests();
        QSignalSpy marker(m_model.get(), &ResModel::currentTheme);
        // The marker is queued after the stored turn. By the time the spy sees it, that turn has
        // run and found nothing, so no request was made.
        QMetaObject::invokeMethod(m_model.get(), &ResModel::currentTheme, Qt::QueuedConnection);
        QVERIFY(marker.wait(kComesWithinMs));
        QCOMPARE(m_server.requestCount(), 0);
    }

    // Closing the window gives up the load that waits for it, the resource's or the version
    // words': nothing of the resource reaches the window, and the caller goes on at once. A
    // hand-over shows the closed window again.
    void closingGivesUpTheWaitingLoad_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("resource") << kDetailPath;
        QTest::newRow("version words") << kWordPath;
    }
    void closingGivesUpTheWaitingLoad()
    {
        QFETCH(QString, path);
        routeStartup();
        // The route stalls before answering, so the load is still waiting for the platform when
        // the close arrives.
        m_server.setFault(path, FakePlatformServer::Fault::StallBeforeAnswer, 1);
        QWindow *window = m_recorder->window();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // On the first request the close is queued, so it runs inside the model's wait. The
        // single-shot connection keeps the hand-over's later requests from closing the window
        // again.
        connect(
            &m_server, &FakePlatformServer::requestReceived, window,
            [window] { QMetaObject::invokeMethod(window, &QWindow::close, Qt::QueuedConnection); },
            Qt::SingleShotConnection);
        QElapsedTimer timer;
        timer.start();
        if (path == kDetailPath)
            m_model->loadResourceDetail();
        else
            m_model->loadVersionInoList();
        // Giving up ends the wait well within half the request time-out.
        QVERIFY(timer.elapsed() < m_model->requestTimeout() / 2);
        QVERIFY(!window->isVisible());
        QCOMPARE(m_server.requestCount(), 1);
        QVERIFY(!m_recorder->callNames().contains("setResoureInfo"));
        // No failure is shown either: the load is dropped, not reported as failed.
        QVERIFY(!m_recorder->callNames().contains("setLoadFailed"));

        // A hand-over after the close shows the window again, with its own resource shown once and
        // no failure.
        m_model->messageReceived(
            QStringLiteral("tenantId=t1&userId=u1&url=%1&resourceId=r2&theme=0").arg(m_server.baseUrl()));
        QVERIFY(window->isVisible());
        QCOMPARE(m_recorder->callNames().count("setResoureInfo"), 1);
        QCOMPARE(m_recorder->callNames().count("setLoadFailed"), 0);
    }

    // A hand-over while the start-up's version words wait keeps them: they serve every opening.
    void handOverKeepsTheVersionWords()
    {
        routeStartup();
        FakePlatformServer::Reply words;
        words.body = R"({"wordItemList":[{"id":"w1"},{"id":"w2"}]})";
        // The words reply waits 300 ms. The hand-over is taken as soon as the words request
        // arrives, so it comes in during that wait.
        words.delayMs = 300;
        m_server.routeReply("GET", kWordPath, words);
        connect(
            &m_server, &FakePlatformServer::requestReceived, m_model.get(),
            [this] {
                m_model->takeHandOver(QStringLiteral("tenantId=t1&userId=u1&url=%1&resourceId=r2&theme=0")
                                          .arg(m_server.baseUrl()));
            },
            Qt::SingleShotConnection);
        // When loadVersionInoList returns, the hand-over has already been served: r2's catalogue
        // was requested and the words still arrived.
        m_model->loadVersionInoList();
        QCOMPARE(m_server.requestsTo(kCataloguePath + "r2/u1").size(), 1);
        QCOMPARE(m_model->getVersionInoList(), (QJsonArray{"w1", "w2"}));
    }

    // A plain QWindow has none of the functions the model calls. The loads still make their three
    // requests and carry on without a window call.
    void windowWithoutFunctions()
    {
        QWindow plain;
        ResModel model(&plain);
        routeStartup();
        model.userCanOpearte();
        model.loadResourceDetail();
        model.loadIntelCatalogdata(true);
        QCOMPARE(m_server.requestCount(), 3);
    }

    // The start-up loads may finish before the window is built: what they hand the window
    // reaches it once it is given, in order and once; later calls go straight to it.
    void loadsBeforeTheWindow()
    {
        routeStartup();
        // Built without a window, the model keeps the window calls of its loads until it is given
        // one.
        ResModel model(nullptr);
        model.getUserPrivilege();
        model.userCanOpearte();
        model.loadVersionInoList();
        model.loadResourceDetail();
        QCOMPARE(m_server.requestCount(), 4);
        QCOMPARE(m_recorder->calls().size(), 0);
        // setWindow delivers the kept calls in their order. The privilege and words loads kept
        // none.
        model.setWindow(m_recorder->window());
        QCOMPARE(m_recorder->callNames(), (QStringList{"setUserCanEdit", "setResoureInfo"}));
        QCOMPARE(m_recorder->lastArgs("setUserCanEdit"), QJsonArray{true});
        QCOMPARE(m_recorder->lastArgs("setResoureInfo").at(0).toObject().value("id").toString(), QStringLiteral("r1"));
        // Giving the same window again replays nothing, because kept calls are delivered only
        // once.
        model.setWindow(m_recorder->window());
        QCOMPARE(m_recorder->calls().size(), 2);
        // With a window set, calls go straight to it.
        model.loadIntelCatalogdata(false);
        QCOMPARE(m_recorder->callNames(), (QStringList{"setUserCanEdit", "setResoureInfo", "setVoiceInfo", "setFaceInfo",
                                                       "setVoiceInfo", "setFaceInfo", "setOcrInfo"}));
    }

    void closeOrderBeforeTheWindow_data()
    {
        QTest::addColumn<bool>("handOver"); // another opening comes after the close order
        QTest::newRow("closed") << false;
        QTest::newRow("opened again") << true;
    }
    // Launcher's close order comes while the window is still being built and a load waits for
    // the platform (Launcher ends as the viewer starts): the load is given up, the window is
    // closed as soon as it is given and nothing of that opening reaches it. An opening handed
    // over after the order shows the window with its own resource.
    void closeOrderBeforeTheWindow()
    {
        QFETCH(bool, handOver);
        routeStartup();
        // The resource asked for, a moment late.
        m_server.route("POST", kDetailPath, [](const FakePlatformServer::Request &request) {
            // Answers with the fixture's first resource, its id replaced by the requested one,
            // after 500 ms.
            QFile file(fixture("resourcedetail.json"));
            QJsonObject answer;
            if (file.open(QIODevice::ReadOnly))
                answer = QJsonDocument::fromJson(file.readAll()).object();
            QJsonObject resource = answer.value("resourcesList").toArray().first().toObject();
            resource.insert("id", bodyOf(request).value("idList").toArray().first());
            answer.insert("resourcesList", QJsonArray{resource});
            FakePlatformServer::Reply reply;
            reply.body = QJsonDocument(answer).toJson();
            reply.delayMs = 500;
            return reply;
        });
        ResModel model(nullptr);
        // When the detail request arrives, launcher sends closeWindow to the model's UDP receive
        // port while the load is still waiting.
        QUdpSocket launcher;
        connect(
            &m_server, &FakePlatformServer::requestReceived, &launcher,
            [&] { launcher.writeDatagram("closeWindow", QHostAddress::LocalHost, model.udpReceivePort()); },
            Qt::SingleShotConnection);
        LogCapture log;
        model.loadResourceDetail();
        // The log shows that the datagram was read during the wait, before the load returned.
        QVERIFY(log.contains("player Received IPv4 datagram: closeWindow"));
        if (handOver) {
            model.messageReceived(
                QStringLiteral("tenantId=t1&userId=u1&url=%1&resourceId=r2&theme=0").arg(m_server.baseUrl()));
        }
        QWindow *window = m_recorder->window();
        // Once the window is given, it is closed unless an opening followed, and only that
        // opening's resource r2 is shown.
        model.setWindow(window);
        QCOMPARE(window->isVisible(), handOver);
        QStringList shown;
        for (const QJsonValue &call : m_recorder->calls()) {
            if (call.toObject().value("name").toString() == QLatin1String("setResoureInfo"))
                shown << call.toObject().value("args").toArray().at(0).toObject().value("id").toString();
        }
        QCOMPARE(shown, handOver ? QStringList{"r2"} : QStringList());
    }

    // A window whose function declares its parameter type gets the argument converted.
    void typedWindowFunction()
    {
        // Inline QML builds a window whose setUserCanEdit declares its parameter as bool and
        // records the type and value it received.
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nWindow { property string got: \"\"\n"
                          "function setUserCanEdit(can: bool) { got = typeof can + \":\" + can } }",
                          QUrl(QStringLiteral("file:///typed.qml")));
        std::unique_ptr<QObject> root(component.create());
        auto *window = qobject_cast<QWindow *>(root.get());
        QVERIFY2(window, qPrintable(component.errorString()));
        ResModel model(window);
        m_server.routeJson("POST", kCanOperatePath, R"({"results":[{"canOperate":true}]})");
        model.userCanOpearte();
        // boolean:true shows that a JavaScript boolean arrived, not text or a number.
        QCOMPARE(window->property("got").toString(), QStringLiteral("boolean:true"));
    }

private:
    // The replies of a full start: two privileges, the edit right true for r1, two version words,
    // and the detail and catalogue fixtures. The catalogue route's * accepts any resource and
    // user.
    void routeStartup()
    {
        m_server.routeJson("GET", kPrivilegePath, R"({"itemList":[{"privilegeid":"PID_DOWNLOAD"},
                                                     {"privilegeid":"PID_RESOURCE_ADMIN"}]})");
        m_server.routeJson("POST", kCanOperatePath, R"({"results":[{"resourceId":"r1","canOperate":true}]})");
        m_server.routeJson("GET", kWordPath, R"({"wordItemList":[{"id":"w1"},{"id":"w2"}]})");
        m_server.routeFixture("POST", kDetailPath, fixture("resourcedetail.json"));
        m_server.routeFixture("GET", kCataloguePath + "*", fixture("catalogue.json"));
    }

    // Declared before the recorder and model, so it is destroyed after them and outlives every
    // request the model makes.
    FakePlatformServer m_server;
    std::unique_ptr<RecorderWindow> m_recorder;
    std::unique_ptr<ResModel> m_model;
};

// Creates the application object and runs the test slots in declaration order.
QTEST_MAIN(TestResModel)
#include "tst_resmodel.moc"
