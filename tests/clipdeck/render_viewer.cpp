// Renders the viewer window to a PNG file: the window started as the program starts it, from a
// launch string against the fake platform, showing a video resource between its in and out
// points while it plays a clip made with GStreamer, with its catalogue on the chosen tab. Run on
// a display (scripts/render-viewer runs it under Xvfb).
// Usage: render_viewer THEME TAB OUTPUT.png   (TAB: basic, voice, face or ocr)

#include "fakeplatformserver.h"
#include "launchparams.h"
#include "mediaclip.h"
#include "resmodel.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// Runs the event loop until the test holds or the time is up.
template <typename Test>
bool waitUntil(Test test, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!test() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return test();
}

void wait(int ms)
{
    waitUntil([] { return false; }, ms);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QHash<QString, QString> tabs{{"basic", "tabBtnInfoObjName"}, {"voice", "tabBtnVoiceObjName"},
                                       {"face", "tabBtnFaceObjName"}, {"ocr", "tabBtnOcrObjName"}};
    if (args.size() != 4 || (args.at(1) != QLatin1String("0") && args.at(1) != QLatin1String("1"))
        || !tabs.contains(args.at(2))) {
        std::fprintf(stderr, "usage: render_viewer THEME(0|1) TAB(basic|voice|face|ocr) OUTPUT.png\n");
        return 2;
    }
    const QString output = args.at(3);

    FakePlatformServer server;
    if (!server.start()) {
        std::fprintf(stderr, "render_viewer: the fake platform server did not start\n");
        return 1;
    }
    QTemporaryDir dir;
    QString error;
    const QByteArray clip = makeMediaClip(QDir(dir.path()), &error);
    if (clip.isEmpty())
        std::fprintf(stderr, "render_viewer: %s; the window shows no video\n", qPrintable(error));
    else
        server.routeFile(QStringLiteral("/media/clip.mov"), clip);

    const QJsonObject resource{
        {"id", "v1"}, {"name", "晚间新闻"}, {"type", 0}, {"duration", 100}, {"standardRate", 25}, {"standardScale", 1},
        {"files", QJsonArray{QJsonObject{{"isMain", 1}, {"fileType", 2}, {"fileTypeId", "LOW"},
                                         {"streamMediaPath", server.baseUrl() + "/media"}, {"fileName", "clip.mov"},
                                         {"width", 160}, {"height", 90}}}},
        {"ccid", "节目"}, {"hdFlag", 1}, {"usedSpace", 52428800}, {"created", "2026-12-01 20:00:00"},
        {"timeCode", "00:00:04:00"},
        {"metadata", QJsonArray{QJsonObject{{"attributeId", "正题名"}, {"value", "晚间新闻"}},
                                QJsonObject{{"attributeId", "文件格式"}, {"value", "MOV"}},
                                QJsonObject{{"attributeId", "描述"}, {"value", "一段描述：今晚的新闻和天气。"}}}}};
    server.routeJson("GET", "/authorizeservice/api/userPrivilegeList", R"({"itemList":[]})");
    server.routeJson("POST", "/resourcemanagerservice/api/resource/userCanOpearte", R"({"results":[{"canOperate":true}]})");
    server.routeJson("GET", "/resourcemanagerservice/api/limitedWord", R"({"wordItemList":[]})");
    server.routeJson("POST", "/resourcemanagerservice/api/resource/get",
                     QJsonDocument(QJsonObject{{"resourcesList", QJsonArray{resource}}}).toJson());
    // The catalogue of the window tests, its pictures served here too.
    QFile catalogue(QStringLiteral(TEST_FIXTURES_DIR "/clipdeck/window/catalogue.json"));
    if (!catalogue.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "render_viewer: cannot read %s\n", qPrintable(catalogue.fileName()));
        return 1;
    }
    server.routeJson("GET", "/resourcemanagerservice/api/resource/intelcatalogdata/*",
                     catalogue.readAll().replace("http://platform.test", server.baseUrl().toUtf8()));
    server.routeFile(QStringLiteral("/media/face.png"), pngPicture(53, 53, QColor(214, 170, 130)));

    // The start-up of the program: launch parameters, window, model, first loads.
    parseArgStrParam(QStringLiteral("pos=100|60&width=458&height=730&tenantId=t1&userId=u1&userName=Ann&url=")
                     + server.baseUrl()
                     + QStringLiteral("&resourceId=v1&isProductLib=1&inpoint=25&outpoint=90&theme=") + args.at(1));
    QQmlEngine engine;
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qml/VideoPlayer.qml")));
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
    if (!window) {
        std::fprintf(stderr, "render_viewer: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    // The link on free ports: Launcher orders of other programs on this machine stay out.
    ResModel::setUdpPortsForTesting(0, 0);
    ResModel model(nullptr);
    attachViewerWindow(window.get(), model);
    model.getUserPrivilege();
    model.userCanOpearte();
    engine.rootContext()->setContextProperty(QStringLiteral("ResModel"), &model);
    model.loadVersionInoList();
    model.loadResourceDetail();
    model.loadIntelCatalogdata(false);

    // A moment into the range, with a frame on screen.
    QObject *player = window->findChild<QObject *>(QStringLiteral("playerObjName"));
    if (!clip.isEmpty() && player) {
        if (!waitUntil([player] { return player->property("position").toLongLong() >= 1600; }, 10000))
            std::fprintf(stderr, "render_viewer: the clip did not play; the video area stays black\n");
        QMetaObject::invokeMethod(player, "pause");
    }
    // The tab as a click chooses it.
    if (QObject *tab = window->findChild<QObject *>(tabs.value(args.at(2)))) {
        tab->setProperty("checked", true);
        QMetaObject::invokeMethod(tab, "clicked");
    }
    wait(500);

    const QImage image = window->grabWindow();
    // The window goes before the model it reaches.
    window->close();
    window.reset();
    if (image.isNull() || !image.save(output)) {
        std::fprintf(stderr, "render_viewer: cannot write %s\n", qPrintable(output));
        return 1;
    }
    std::printf("%s\n", qPrintable(output));
    return 0;
}
