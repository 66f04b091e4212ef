// The viewer window's documents under Qt Quick Test: the real window from the program's
// resources with a real ResModel, the fake platform on loopback for the model's requests and
// the media stream, and a UDP peer standing for Launcher; the link runs on free ports.

#include "fakeplatformserver.h"
#include "launchparams.h"
#include "mediaclip.h"
#include "panelsupport.h"
#include "resmodel.h"
#include "waits.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QMediaPlayer>
#include <QNetworkDatagram>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtQuickTest>

#include <memory>

// What the test documents reach as "TestSupport".
class ViewerTestSupport : public QObject
{
    Q_OBJECT
    // The viewer's datagrams to Launcher, in order of arrival.
    Q_PROPERTY(QStringList datagrams READ datagrams NOTIFY datagramsChanged)
public:
    explicit ViewerTestSupport(QObject *parent = nullptr) : QObject(parent) {}

    void setEngine(QQmlEngine *engine) { m_engine = engine; }
    FakePlatformServer *server() { return &m_server; }

    bool startServer()
    {
        if (!m_server.start() || !m_peer.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress))
            return false;
        ResModel::setUdpPortsForTesting(m_peer.localPort(), 0);
        connect(&m_peer, &QUdpSocket::readyRead, this, [this] {
            while (m_peer.hasPendingDatagrams())
                m_datagrams << QString::fromUtf8(m_peer.receiveDatagram().data());
            emit datagramsChanged();
        });
        m_server.routeJson("GET", "/authorizeservice/api/userPrivilegeList",
                           R"({"itemList":[{"privilegeid":"PID_RESOURCE_OPERATER"}]})");
        m_server.routeJson("POST", "/resourcemanagerservice/api/resource/userCanOpearte",
                           R"({"results":[{"canOperate":true}]})");
        m_server.routeJson("GET", "/resourcemanagerservice/api/limitedWord", R"({"wordItemList":[]})");
        m_server.route("POST", "/resourcemanagerservice/api/resource/get", [this](const FakePlatformServer::Request &) {
            FakePlatformServer::Reply reply;
            reply.body = QJsonDocument(QJsonObject{{"resourcesList", QJsonArray{m_platformResource}}}).toJson();
            return reply;
        });
        m_server.routeJson("GET", "/resourcemanagerservice/api/resource/intelcatalogdata/*", R"({"success":true})");
        // The icon picture of a picture resource.
        m_server.routeFile(QStringLiteral("/media/icon.png"), pngPicture(80, 120, QColor(40, 120, 200)));
        return true;
    }

    // The viewer as the program entry builds it: launch parameters, the window, then the model
    // with the window, the start position, and last the model published to the documents.
    Q_INVOKABLE QObject *openViewer(const QString &query)
    {
        closeViewer();
        launchParams = LaunchParams();
        parseArgStrParam(query + QStringLiteral("&url=") + m_server.baseUrl());
        QQmlComponent component(m_engine, QUrl(QStringLiteral("qrc:/qml/VideoPlayer.qml")));
        m_window.reset(qobject_cast<QQuickWindow *>(component.create()));
        if (!m_window) {
            qWarning().noquote() << component.errorString();
            return nullptr;
        }
        m_model = std::make_unique<ResModel>(nullptr);
        qApp->installEventFilter(m_model.get());
        attachViewerWindow(m_window.get(), *m_model);
        m_engine->rootContext()->setContextProperty(QStringLiteral("ResModel"), m_model.get());
        return m_window.get();
    }

    Q_INVOKABLE void closeViewer()
    {
        // As the program ends: the window closes before it is destroyed.
        if (m_window)
            m_window->close();
        m_window.reset();
        if (m_model) {
            qApp->removeEventFilter(m_model.get());
            m_engine->rootContext()->setContextProperty(QStringLiteral("ResModel"), QVariant());
        }
        m_model.reset();
    }

    // A resource as the platform describes it, from the fixture folder.
    Q_INVOKABLE QJsonObject fixture(const QString &name) const
    {
        QFile file(QStringLiteral(TEST_FIXTURES_DIR "/clipdeck/window/") + name + QStringLiteral(".json"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // The fixtures name the platform by a placeholder address, and the clip as their stream:
        // a stream that fails to load would hold up every change of media for a second.
        const_cast<ViewerTestSupport *>(this)->serveClip();
        const QByteArray text = file.readAll().replace("http://platform.test", m_server.baseUrl().toUtf8());
        return QJsonDocument::fromJson(text).object();
    }

    // The platform's answer to requests of that method and path ("*" at the end: by prefix),
    // given after delayMs.
    Q_INVOKABLE void routeJson(const QString &method, const QString &path, const QString &json, int delayMs = 0)
    {
        FakePlatformServer::Reply reply;
        reply.body = json.toUtf8();
        reply.delayMs = delayMs;
        m_server.routeReply(method.toLatin1(), path, reply);
    }

    // The requests received since the last clear whose path starts with prefix: method, path,
    // query and the body as JSON.
    Q_INVOKABLE QVariantList requests(const QString &prefix) const
    {
        QVariantList found;
        for (const FakePlatformServer::Request &request : m_server.requests()) {
            if (!request.path.startsWith(prefix))
                continue;
            found << QVariantMap{{"method", QString::fromLatin1(request.method)},
                                 {"path", request.path},
                                 {"query", request.query.toString(QUrl::FullyDecoded)},
                                 {"body", QJsonDocument::fromJson(request.body).toVariant()}};
        }
        return found;
    }
    Q_INVOKABLE void clearRequests() { m_server.clearRequests(); }

    // The platform misbehaves on that path from now on, or for its next `times` requests:
    // "stall" (takes the request and never answers), "error" (500 with an HTML error page),
    // "page" (200 with a body that is not JSON); "" answers again.
    Q_INVOKABLE void setFault(const QString &path, const QString &kind, int times = -1)
    {
        static const QHash<QString, FakePlatformServer::Fault> faults{
            {QStringLiteral("stall"), FakePlatformServer::Fault::StallBeforeAnswer},
            {QStringLiteral("error"), FakePlatformServer::Fault::ServerErrorPage},
            {QStringLiteral("page"), FakePlatformServer::Fault::ErrorPageAs200},
        };
        m_server.setFault(path, faults.value(kind, FakePlatformServer::Fault::None), times);
    }
    Q_INVOKABLE void clearFaults() { m_server.clearFaults(); }
    // The model's time-out of one request: short only where the platform never answers, so that
    // a case sees it pass; 0 gives the model's own back.
    Q_INVOKABLE void setRequestTimeout(int ms)
    {
        m_model->setRequestTimeout(ms > 0 ? ms : ResModel::kDefaultRequestTimeoutMs);
    }

    // The resource that the platform's detail request answers with next.
    Q_INVOKABLE void setPlatformResource(const QJsonObject &resource) { m_platformResource = resource; }

    // The model's own load of the resource detail, as at start.
    Q_INVOKABLE void loadResourceDetail() { m_model->loadResourceDetail(); }

    // A second start of the viewer handing over its parameters, as the running viewer receives
    // them; returns once the hand-over's loads have answered.
    Q_INVOKABLE void handOver(const QString &query)
    {
        m_model->messageReceived(query + QStringLiteral("&url=") + m_server.baseUrl());
    }

    Q_INVOKABLE void emitKey(const QString &name)
    {
        const QByteArray signal = name.toLatin1() + "Pressed";
        QMetaObject::invokeMethod(m_model.get(), signal.constData());
    }

    Q_INVOKABLE void setTheme(int theme)
    {
        launchParams.theme = theme;
        emit m_model->currentTheme();
    }

    Q_INVOKABLE QString serverUrl() const { return m_server.baseUrl(); }

    QStringList datagrams() const { return m_datagrams; }
    Q_INVOKABLE void clearDatagrams()
    {
        m_datagrams.clear();
        emit datagramsChanged();
    }

    // The window position the model recorded at start.
    Q_INVOKABLE bool inInitPosition() const { return m_model && m_model->inInitPosition(); }

    Q_INVOKABLE bool mediaBackendLoads() const
    {
        QMediaPlayer player;
        return player.isAvailable();
    }

    // Serves the clip with byte ranges. Gives the folder address the resource names, or an
    // empty text with the reason in lastError().
    Q_INVOKABLE QString serveClip()
    {
        if (!m_clipUrl.isEmpty() || !m_lastError.isEmpty())
            return m_clipUrl;
        const QByteArray clip = makeMediaClip(QDir(m_dir.path()), &m_lastError);
        if (clip.isEmpty())
            return {};
        m_server.routeFile(QStringLiteral("/media/clip.mov"), clip);
        m_clipUrl = m_server.baseUrl() + QStringLiteral("/media");
        return m_clipUrl;
    }
    Q_INVOKABLE QString lastError() const { return m_lastError; }

    // The byte ranges the media requests asked for.
    Q_INVOKABLE QStringList mediaRanges() const
    {
        QStringList ranges;
        for (const FakePlatformServer::Request &request : m_server.requestsTo(QStringLiteral("/media/clip.mov")))
            ranges << QString::fromLatin1(request.header("range"));
        return ranges;
    }

signals:
    void datagramsChanged();

public:
    // The log lines since the last clear, also those of the documents' console.
    Q_INVOKABLE void clearLog()
    {
        s_lines.clear();
        // In front of the test runner's handler, which it may have installed anew.
        const QtMessageHandler previous = qInstallMessageHandler(&ViewerTestSupport::recordMessage);
        if (previous != &ViewerTestSupport::recordMessage)
            s_previousHandler = previous;
    }
    Q_INVOKABLE QStringList logLines() const { return s_lines; }

    // Records every message and hands it on to the test runner's handler.
    static void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        s_lines << text;
        if (s_previousHandler)
            s_previousHandler(type, context, text);
    }
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previousHandler = nullptr;

private:
    QQmlEngine *m_engine = nullptr;
    FakePlatformServer m_server;
    QJsonObject m_platformResource;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<ResModel> m_model;
    // Stands where Launcher listens, recording the viewer's datagrams.
    QUdpSocket m_peer;
    QStringList m_datagrams;
    QTemporaryDir m_dir;
    QString m_clipUrl;
    QString m_lastError;
};

class Setup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        // The viewer ends when its window closes; the test runner must not.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        m_support = std::make_unique<ViewerTestSupport>();
        if (!m_support->startServer())
            qFatal("the fake platform server did not start");
        m_panels = std::make_unique<PanelSupport>(m_support->server());
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {

        m_support->setEngine(engine);
        engine->rootContext()->setContextProperty(QStringLiteral("TestSupport"), m_support.get());
        engine->rootContext()->setContextProperty(QStringLiteral("PanelSupport"), m_panels.get());
        // The documents' bound for what must come (tryCompare, tryVerify, SignalSpy.wait).
        engine->rootContext()->setContextProperty(QStringLiteral("comesWithin"), kComesWithinMs);
    }

    void cleanupTestCase()
    {
        m_panels.reset();
        m_support.reset();
    }

private:
    std::unique_ptr<ViewerTestSupport> m_support;
    std::unique_ptr<PanelSupport> m_panels;
};

QUICK_TEST_MAIN_WITH_SETUP(viewerwindow, Setup)

#include "tst_viewerwindow.moc"
