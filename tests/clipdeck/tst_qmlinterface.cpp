/*
 * Drives the resource model through QML, the way the viewer's views call it, with a fake platform
 * server answering every request and a temporary home directory receiving the desktop exports. One
 * inline QML item calls each invokable once and returns the results as one JSON object for a
 * single comparison. A second test loads the real window document, publishes the model to it and
 * checks the window properties that the model fills. initTestCase sets up the environment and
 * server routes once. init resets the launch record, privileges and request log before each test,
 * so request counts cover only that test.
 */
#include "fakeplatformserver.h"
#include "launchparams.h"
#include "logcapture.h"
#include "resmodel.h"
#include "viewersettings.h"

#include <QDir>
#include <QFile>
#include <QJSValue>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

// The model as the QML views reach it: every invokable called from QML through the window's
// "resModel", and the viewer's real window document with the functions the model calls.

namespace {

// Returns an empty object when the text is not a JSON object, so the comparison fails instead of
// crashing.
QJsonObject jsonObject(const QVariant &text)
{
    return QJsonDocument::fromJson(text.toString().toUtf8()).object();
}

// The typeof check lets the item load even when no ResModel is published. The calls run in order:
// "marked" is computed first because findCurIndexByCurNum and hightLightCurVoiceContentByCurNum
// use its items. sendBroadcast comes before inInitPosition so that the position query follows the
// broadcast.
const char kCaller[] = R"(
import QtQuick
Item {
    property var resModel: typeof ResModel !== "undefined" ? ResModel.model() : null
    function runAll() {
        var voices = [{"content": "阿阿", "rawcontent": "阿阿", "inPoint": 0, "outPoint": 1000,
                       "timeCodeRange": "00:00:00:00-00:00:01:00"}]
        var ocr = [{"inPoint": 0, "outPoint": 40, "ocrDetails": [{"type": "titles", "content": "阿"}]}]
        var marked = resModel.markVoiceContentByKeyword("阿", voices)
        var r = {}
        r.sameModel = resModel.model() === resModel
        r.versions = resModel.getVersionInoList()
        r.theme = resModel.getTheme()
        resModel.sendBroadcast("moved")
        r.inInitPosition = resModel.inInitPosition()
        r.initX = resModel.getInitPositionX()
        r.initY = resModel.getInitPositionY()
        resModel.setOnTop(true)
        resModel.loadResourceDetail()
        resModel.loadIntelCatalogdata(true)
        resModel.loadIntelCatalogdata()
        r.updateFace = resModel.updateFaceInfo({"id": "f1", "groupType": 2, "version": 1})
        r.removeOcr = resModel.removeOcrDetailContent("r1", [{"id": "o1", "index": 0}])
        r.removeFace = resModel.removeFaceCode("r1", "root1", [{"type": "ResourceInfoFace", "datalist": []}])
        r.updateBatch = resModel.updateIntelMetadataBatch("r1", [{"type": "ResourceInfoOcr", "datalist": []}])
        r.userId = resModel.getUserId()
        r.userFolders = resModel.loadUserFolderList()
        r.exportOcr = resModel.exportOcrInfoToDestop(ocr)
        r.exportSrt = resModel.exportVoiceContentToSrt(voices)
        r.exportTimeCode = resModel.exportContentWithTimeCodeToDestop("voiceContent.txt", voices)
        r.exportPlain = resModel.exportContentToDestop("voiceContent.txt", voices)
        r.exportEscape = resModel.exportContentToDestop("../voiceContent.txt", voices)
        r.markOcr = resModel.markOcrContentByKeyword("阿", ocr).matchedCount
        r.markVoice = marked.matchedCount
        r.curIndex = resModel.findCurIndexByCurNum(2, marked.items)
        r.highlight = resModel.hightLightCurVoiceContentByCurNum(2, "阿", marked.items[0])
        r.tree = resModel.loadResTreeByParentId(2, "p1")
        r.metadata = resModel.updateMetaData("r1", {"描述": "d"})
        r.frameToMs = resModel.frameToMs(30, 30000, 1001)
        r.frameToTimeCode3 = resModel.frameToTimeCode(93, 25, 1)
        r.frameToTimeCode1 = resModel.frameToTimeCode(93)
        r.msToTimeCode = resModel.msToTimeCode(41)
        r.isProductLib = resModel.isProductLib()
        resModel.userCanOpearte()
        r.privilege = resModel.getPrivilege()
        return JSON.stringify(r)
    }
}
)";

// A QML property as JSON; "var" properties hold script values.
QJsonValue propertyJson(QObject *object, const char *name)
{
    QVariant value = object->property(name);
    // A "var" property comes back as a QJSValue. Converting it to a variant first lets fromVariant
    // build real arrays and objects instead of a null value.
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        value = value.value<QJSValue>().toVariant();
    return QJsonValue::fromVariant(value);
}

} // namespace

class TestQmlInterface : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // HOME and XDG_CONFIG_HOME point into the temporary directory, so desktop exports and
        // settings land there. The Desktop folder must exist before anything is exported into it.
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_home.path() + "/.config").toUtf8());
        QVERIFY(QDir().mkpath(m_home.path() + "/Desktop"));
        // The link on free ports: other programs' datagrams never reach the model under test.
        ResModel::setUdpPortsForTesting(0, 0);
        QVERIFY(m_server.start());
        // A "*" method matches any verb, and a trailing "*" in a path matches any resource id. The
        // two fixture files supply the resource detail and catalogue data.
        m_server.routeJson("GET", "/authorizeservice/api/userPrivilegeList",
                           R"({"itemList":[{"privilegeid":"PID_RESOURCE_OPERATER"}]})");
        m_server.routeJson("POST", "/resourcemanagerservice/api/resource/userCanOpearte",
                           R"({"results":[{"canOperate":true}]})");
        m_server.routeFixture("POST", "/resourcemanagerservice/api/resource/get",
                              QStringLiteral(TEST_FIXTURES_DIR "/clipdeck/resourcedetail.json"));
        m_server.routeFixture("GET", "/resourcemanagerservice/api/resource/intelcatalogdata/*",
                              QStringLiteral(TEST_FIXTURES_DIR "/clipdeck/catalogue.json"));
        m_server.routeJson("*", "/resourcemanagerservice/api/resource/intelcatalogdata/remove", R"({"success":true})");
        m_server.routeJson("PUT", "/resourcemanagerservice/api/resource/intelcatalogdata/updateIntelMetadataBatch",
                           R"({"success":true})");
        m_server.routeJson("POST", "/resourcemanagerservice/api/metadata/value", R"({"results":[{"success":true}]})");
        m_server.routeJson("POST", "/resourcemanagerservice/api/resource/container/get",
                           R"({"containerList":[{"children":[{"id":"c1"}]}]})");
        m_server.routeJson("GET", "/resourcemanagerservice/api/user/folder", R"({"userFolderList":[{"id":"f1"}]})");
    }

    void init()
    {
        launchParams = LaunchParams();
        // The url value is the fake server's base address, so every request the model makes goes
        // to it.
        parseArgStrParam(QStringLiteral("tenantId=t1&userId=u1&userName=Ann&resourceId=r1&isProductLib=1&theme=1&url=")
                         + m_server.baseUrl());
        viewerPrivileges = ViewerPrivileges();
        m_server.clearRequests();
    }

    void everyInvokableAnswersFromQml()
    {
        QQmlEngine engine;
        QWindow window;
        // The window position equals the initial position, so inInitPosition is true and the
        // initial coordinates read back as 40 and 50.
        window.setPosition(40, 50);
        ResModel model(&window);
        model.setInitPosition(40, 50);
        // Publishing the model under "ResModel" makes the typeof check pass, and resModel becomes
        // ResModel.model().
        engine.rootContext()->setContextProperty(QStringLiteral("ResModel"), &model);
        QQmlComponent component(&engine);
        // The file URL only gives the inline text a base location for compiling.
        component.setData(kCaller, QUrl(QStringLiteral("file:///caller.qml")));
        std::unique_ptr<QObject> caller(component.create());
        QVERIFY2(caller, qPrintable(component.errorString()));

        QVariant text;
        // runAll returns a string, which is taken as a QVariant and parsed back into an object.
        QVERIFY(QMetaObject::invokeMethod(caller.get(), "runAll", Q_RETURN_ARG(QVariant, text)));
        const QJsonObject r = jsonObject(text);
        // frameToTimeCode(93, 25, 1) gives 3 seconds and 18 frames, and the one-argument call
        // gives the same text. "阿阿" holds two matches, so markVoice is 2. The second match is red
        // and the first is #A4A406. Match 2 lies in item 0, so curIndex is 0. The name containing
        // "../" is refused. getPrivilege reports all five flags as false.
        const QJsonObject expected{
            {"sameModel", true},
            {"versions", QJsonArray()},
            {"theme", 1},
            {"inInitPosition", true},
            {"initX", 40},
            {"initY", 50},
            {"updateFace", true},
            {"removeOcr", true},
            {"removeFace", true},
            {"updateBatch", true},
            {"userId", "u1"},
            {"userFolders", QJsonArray{QJsonObject{{"id", "f1"}}}},
            {"exportOcr", true},
            {"exportSrt", true},
            {"exportTimeCode", true},
            {"exportPlain", true},
            {"exportEscape", false},
            {"markOcr", 1},
            {"markVoice", 2},
            {"curIndex", 0},
            {"highlight", QStringLiteral("<font color='#A4A406'>阿</font><font color='red'>阿</font>")},
            {"tree", QJsonArray{QJsonObject{{"id", "c1"}}}},
            {"metadata", true},
            {"frameToMs", 1002},
            {"frameToTimeCode3", "00:00:03:18"},
            {"frameToTimeCode1", "00:00:03:18"},
            {"msToTimeCode", "00:00:00:02"},
            {"isProductLib", true},
            {"privilege", QJsonObject{{"downloadPower", false}, {"resourcesBasicOperation", false},
                                      {"resourceAdmin", false}, {"resourcesOperater", false},
                                      {"resourcesOperaternorPlus", false}}},
        };
        QCOMPARE(r, expected);
        QVERIFY(window.flags() & Qt::WindowStaysOnTopHint);
        // Counts only the requests since init cleared the server's log.
        QCOMPARE(m_server.requestCount(), 11);

        // The exports went to the desktop: the two text exports of one name side by side.
        const QStringList files = QDir(m_home.path() + "/Desktop").entryList(QDir::Files, QDir::Name);
        // The time-code export wrote voiceContent.txt first, so the plain export of the same name
        // became voiceContent(1).txt. The refused name wrote nothing.
        QCOMPARE(files, (QStringList{"OCRContent.txt", "voiceContent(1).txt", "voiceContent.srt", "voiceContent.txt"}));
        QFile ocr(m_home.path() + "/Desktop/OCRContent.txt");
        QVERIFY(ocr.open(QIODevice::ReadOnly));
        // The fixture's resource is a video at 25 frames per second.
        QCOMPARE(ocr.readAll(), "\xEF\xBB\xBF" + QStringLiteral("时码：00:00:00:00-00:00:00:01\n类型：标题\n内容：阿\n").toUtf8());
    }

    // The window document loads without errors, takes the model when it is published and keeps
    // what the model hands it.
    void windowDocument()
    {
        // Collects the QML warnings that are checked at the end.
        LogCapture log;
        QQmlEngine engine;
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qml/VideoPlayer.qml")));
        QCOMPARE(component.status(), QQmlComponent::Ready);
        std::unique_ptr<QObject> root(component.create());
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY(window);
        // The window is 458 wide, the same as the record's default width, since init's query gives
        // no width.
        QCOMPARE(window->width(), 458);
        QVERIFY(window->isVisible());
        QVERIFY(window->flags() & Qt::FramelessWindowHint);

        ResModel model(window);
        engine.rootContext()->setContextProperty(QStringLiteral("ResModel"), &model);
        // The model is published after the window was created, and the window's resModel property
        // still follows it.
        QCOMPARE(window->property("resModel").value<QObject *>(), &model);

        model.userCanOpearte();
        model.loadResourceDetail();
        model.loadIntelCatalogdata(false);
        model.loadIntelCatalogdata(true);
        // These checks come straight after the calls, so the model has pushed its results into the
        // window by the time each call returns.
        QCOMPARE(window->property("userCanEdit").toBool(), true);
        QCOMPARE(window->property("isProductLib").toBool(), true);
        const QJsonObject resInfo = propertyJson(window, "mResInfo").toObject();
        QCOMPARE(resInfo.value("id").toString(), QStringLiteral("r1"));
        QCOMPARE(resInfo.value("timeCode").toString(), QStringLiteral("00:01:40:00"));
        QCOMPARE(propertyJson(window, "mMetadata").toArray().size(), 1);
        QCOMPARE(propertyJson(window, "voiceInfoModelList").toArray().size(), 2);
        QCOMPARE(window->property("language").toString(), QStringLiteral("粤语"));
        QCOMPARE(propertyJson(window, "faceInfoModelList").toArray().size(), 1);
        QCOMPARE(propertyJson(window, "ocrInfoModelList").toArray().size(), 1);
        QCOMPARE(propertyJson(window, "ocrLogoInfoModelList").toArray().size(), 1);

        // Calling the window's own init function empties the voice and face lists that the model
        // filled.
        QVERIFY(QMetaObject::invokeMethod(window, "init"));
        QCOMPARE(propertyJson(window, "voiceInfoModelList").toArray().size(), 0);
        QCOMPARE(propertyJson(window, "faceInfoModelList").toArray().size(), 0);
        // Any QML warning fails the test, and the message lists them all.
        QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));
    }

private:
    // Stands in as the home directory for the whole test case and is removed when the test object
    // is destroyed.
    QTemporaryDir m_home;
    FakePlatformServer m_server;
};

QTEST_MAIN(TestQmlInterface)
#include "tst_qmlinterface.moc"
