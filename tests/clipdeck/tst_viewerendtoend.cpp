// The viewer window against the stand-in platform program: the window and its model built as
// the program entry builds them, on the stand-in's sample clip; the documents in
// viewerendtoend/ drive it and read what the stand-in kept in its data folder.

#include "../launcher/standin/standinprocess.h"
#include "launchparams.h"
#include "resmodel.h"
#include "waits.h"

#include <QGuiApplication>
#include <QJsonObject>
#include <QMediaPlayer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtQuickTest>

#include <memory>

// What the test documents reach as "Standin".
class StandinViewer : public QObject
{
    Q_OBJECT
public:
    ~StandinViewer() override
    {
        closeViewer();
        m_platform.stop();
    }

    void setEngine(QQmlEngine *engine) { m_engine = engine; }

    // Starts the stand-in on its own data folder; false (with the reason) when it cannot run here.
    bool start()
    {
        if (!m_data.isValid() || !m_launcher.bind(QHostAddress::LocalHost, 0)) {
            m_problem = QStringLiteral("no temporary folder or no UDP port");
            return false;
        }
        ResModel::setUdpPortsForTesting(m_launcher.localPort(), 0);
        if (!StandInProcess::canRun() || !m_platform.start(m_data.path())) {
            m_problem = QStringLiteral("the stand-in platform did not start: it makes its sample media with gst-launch-1.0");
            return false;
        }
        return true;
    }

    Q_INVOKABLE QString problem() const { return m_problem; }

    Q_INVOKABLE bool mediaBackendLoads() const
    {
        QMediaPlayer player;
        return player.isAvailable();
    }

    // The viewer on resourceId as Launcher starts it, loaded as the program entry loads it.
    Q_INVOKABLE QObject *openViewer(const QString &resourceId)
    {
        closeViewer();
        launchParams = LaunchParams();
        parseArgStrParam(QStringLiteral("pos=40|50&width=800&height=730&tenantId=%1&userId=%2&userName=sample"
                                        "&resourceId=%3&isProductLib=1&theme=0&url=%4")
                             .arg(m_platform.tenant(), m_platform.userId(), resourceId, m_platform.url()));
        QQmlComponent component(m_engine, QUrl(QStringLiteral("qrc:/qml/VideoPlayer.qml")));
        m_window.reset(qobject_cast<QQuickWindow *>(component.create()));
        if (!m_window) {
            qWarning().noquote() << component.errorString();
            return nullptr;
        }
        m_model = std::make_unique<ResModel>(nullptr);
        qApp->installEventFilter(m_model.get());
        attachViewerWindow(m_window.get(), *m_model);
        m_model->getUserPrivilege();
        m_model->userCanOpearte();
        m_engine->rootContext()->setContextProperty(QStringLiteral("ResModel"), m_model.get());
        m_model->loadVersionInoList();
        m_model->loadResourceDetail();
        m_model->loadIntelCatalogdata(false);
        return m_window.get();
    }

    Q_INVOKABLE void closeViewer()
    {
        if (m_window)
            m_window->close();
        m_window.reset();
        if (m_model) {
            qApp->removeEventFilter(m_model.get());
            m_engine->rootContext()->setContextProperty(QStringLiteral("ResModel"), QVariant());
        }
        m_model.reset();
    }

    // What the stand-in keeps of a resource's catalogue (speech, faces, texts).
    Q_INVOKABLE QJsonObject savedCatalogue(const QString &resourceId) const
    {
        return m_platform.library().value(QStringLiteral("catalogue")).toObject().value(resourceId).toObject();
    }

private:
    QQmlEngine *m_engine = nullptr;
    QTemporaryDir m_data;
    StandInProcess m_platform;
    QUdpSocket m_launcher; // stands for Launcher's end of the viewer link
    QString m_problem;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<ResModel> m_model;
};

class Setup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        QGuiApplication::setQuitOnLastWindowClosed(false);
        m_support = std::make_unique<StandinViewer>();
        m_started = m_support->start();
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        m_support->setEngine(engine);
        engine->rootContext()->setContextProperty(QStringLiteral("Standin"), m_support.get());
        engine->rootContext()->setContextProperty(QStringLiteral("StandinStarted"), m_started);
        // The documents' bound for what must come (tryCompare, tryVerify, SignalSpy.wait).
        engine->rootContext()->setContextProperty(QStringLiteral("comesWithin"), kComesWithinMs);
    }

    void cleanupTestCase() { m_support.reset(); }

private:
    std::unique_ptr<StandinViewer> m_support;
    bool m_started = false;
};

QUICK_TEST_MAIN_WITH_SETUP(viewerendtoend, Setup)

#include "tst_viewerendtoend.moc"
