#include "launchparams.h"
#include "resmodel.h"
#include "singleinstance.h"
#include "viewerlog.h"
#include "viewersettings.h"

#include <QAccessible>
#include <QApplication>
#include <QDate>
#include <QDebug>
#include <QEventLoop>
#include <QMediaPlayer>
#include <QOpenGLContext>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

#include <memory>

namespace {

// How long a loading video may hold back the catalogue request.
constexpr int kFirstFrameBoundMs = 1000;

// Building the catalogue pages holds the GUI thread, which the player needs to bring its first
// frame to the screen: a video that is still starting gets that long, within the bound, before
// the catalogue is asked for.
void waitForFirstFrame(QQuickWindow *window, int boundMs)
{
    auto *player = window->findChild<QMediaPlayer *>(QStringLiteral("playerObjName"));
    if (!player || player->source().isEmpty() || player->error() != QMediaPlayer::NoError)
        return;
    QEventLoop loop;
    // A frame in the video output shows with the window's next frame.
    auto frameReady = [&] {
        QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit,
                         Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    };
    QVideoSink *sink = player->videoSink();
    if (sink) {
        if (sink->videoFrame().isValid())
            return;
        QObject::connect(sink, &QVideoSink::videoFrameChanged, &loop, frameReady);
    }
    QObject::connect(player, &QMediaPlayer::mediaStatusChanged, &loop, [&](QMediaPlayer::MediaStatus status) {
        // Nothing to show: a failure, an empty or ended medium, or sound alone.
        if (status == QMediaPlayer::InvalidMedia || status == QMediaPlayer::NoMedia || status == QMediaPlayer::EndOfMedia
            || (status == QMediaPlayer::LoadedMedia && !player->hasVideo()))
            loop.quit();
    });
    QObject::connect(player, &QMediaPlayer::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(window, &QWindow::visibleChanged, &loop, &QEventLoop::quit);
    QTimer::singleShot(boundMs, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    // Qt takes the rounding policy only before the application object exists.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::RoundPreferFloor);
    QApplication app(argc, argv);

    QString argStrParam = joinArguments(app.arguments());
    qDebug().noquote() << "main argStrParam:" << argStrParam;

    const QString installRoot = viewerInstallRoot(QCoreApplication::applicationDirPath());
    viewerSettings = readViewerSettings(installRoot + QStringLiteral("/conf/Launcher.ini"));
    if (viewerSettings.logRecordToFile == 1) {
        setViewerLogFile(viewerLogFilePath(viewerSettings, installRoot, QDate::currentDate()));
        qInstallMessageHandler(viewerMessageHandler);
    }

    if (argStrParam.isEmpty())
        argStrParam = QString::fromLatin1(kSampleLaunchParams);
    const QString query = queryString(argStrParam);

    // A second start hands its parameters to the running viewer and ends; when that viewer ends
    // before it has taken them (its window had just been closed), this start shows them itself.
    SingleInstance instance;
    if (instance.acquire() == SingleInstance::Status::OtherInstance) {
        LaunchParams handed;
        readLaunchParams(query, handed);
        qDebug().noquote() << "app isRunning resourceId:" << handed.resourceId;
        if (instance.handOver(query, 5000) != SingleInstance::Status::Listening)
            return 0;
        qDebug() << "the running viewer ended before it took the parameters";
    }
    parseArgStrParam(query);

    // The staged program under test keeps off the link's fixed ports: "launcher,viewer".
    const QStringList testPorts = qEnvironmentVariable("CLIPDECK_TEST_UDP_PORTS").split(QLatin1Char(','));
    if (testPorts.size() == 2)
        ResModel::setUdpPortsForTesting(testPorts.at(0).toUShort(), testPorts.at(1).toUShort());
    // The model gets its window once it is built; until then it keeps what it hands the window.
    auto model = std::make_unique<ResModel>(nullptr);
    app.installEventFilter(model.get());
    // The model keeps a hand-over at once and serves it from the event loop: its loads wait for
    // platform replies in nested loops, which must not run inside the single-instance socket's
    // own signal. A second start that arrives while the start-up's loads wait is served at once,
    // and those loads stop.
    QObject::connect(&instance, &SingleInstance::messageReceived, model.get(), &ResModel::takeHandOver);

    // The window's documents are loaded on the engine's loader thread while this thread waits
    // for the first loads and the OpenGL driver, and the window is built once they are compiled:
    // the player then mostly has its media when the window draws its first frame, and the two
    // start together.
    QQmlEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("ResModel"), model.get());
    QQmlComponent component(&engine);
    std::unique_ptr<QObject> root;
    QQuickWindow *window = nullptr;
    auto buildWindow = [&] {
        if (component.status() != QQmlComponent::Ready || root)
            return;
        root.reset(component.create());
        window = qobject_cast<QQuickWindow *>(root.get());
        if (window)
            attachViewerWindow(window, *model);
    };
    QObject::connect(&component, &QQmlComponent::statusChanged, &component, buildWindow);
    auto waitForLoad = [](QQmlComponent &loading) {
        if (!loading.isLoading())
            return;
        QEventLoop loop;
        QObject::connect(&loading, &QQmlComponent::statusChanged, &loop, &QEventLoop::quit);
        loop.exec();
    };
    // The loader thread imports the window's modules first, while this thread connects the
    // accessibility bridge to the session bus (which every window's first item would otherwise
    // wait for) and asks for the first loads. It then compiles the documents while the loads
    // wait, and the window is built and shown as soon as they are compiled, in the loads' own
    // waits: a platform that is slow to answer, or does not answer, still gets a window that
    // shows it loads. The model keeps what it hands the window until then.
    QQmlComponent modules(&engine, QUrl(QStringLiteral("qrc:/qml/Imports.qml")), QQmlComponent::Asynchronous);
    bool windowAsked = false;
    auto loadWindow = [&] {
        if (windowAsked || modules.isLoading())
            return;
        windowAsked = true;
        component.loadUrl(QUrl(QStringLiteral("qrc:/qml/VideoPlayer.qml")), QQmlComponent::Asynchronous);
    };
    QObject::connect(&modules, &QQmlComponent::statusChanged, &modules, loadWindow);
    QAccessible::isActive();
    loadWindow();

    // The start-up's loads belong to the first opening: they stop once a hand-over or a retry
    // has begun its own, or the window has been closed.
    const quint64 startUp = model->launch();
    auto current = [&] { return model->launch() == startUp; };
    model->getUserPrivilege();
    if (current() && launchParams.isProductLib != 0)
        model->userCanOpearte();
    // The version words serve every opening, but none once the window is closed or to close.
    if (window ? window->isVisible() : !model->closeWaitsForWindow())
        model->loadVersionInoList();
    if (current())
        model->loadResourceDetail();
    waitForLoad(modules);
    loadWindow();
    // Building the window asks the platform whether OpenGL may run on the render thread, which
    // loads the OpenGL driver and makes a trial context. Asked here, that work overlaps the
    // documents' compilation on the loader thread instead of holding up the build; the answer
    // is kept.
    if (QQuickWindow::graphicsApi() == QSGRendererInterface::OpenGL)
        QOpenGLContext::supportsThreadedOpenGL();
    waitForLoad(component);
    if (!window) {
        qDebug().noquote() << "component create error info:" << component.errorString();
        return -1;
    }
    if (current())
        waitForFirstFrame(window, kFirstFrameBoundMs);
    if (current())
        model->loadIntelCatalogdata(false);

    // Closing the window ends the viewer, also while the first loads waited (the event loop would
    // then never end), unless a hand-over came as it closed: one that is kept and whose turn has
    // not come shows the window again.
    int result = 0;
    for (;;) {
        model->serveHandOver();
        if (!window->isVisible())
            break;
        result = app.exec();
    }
    app.removeEventFilter(model.get());
    model.reset();
    root.reset();
    return result;
}
