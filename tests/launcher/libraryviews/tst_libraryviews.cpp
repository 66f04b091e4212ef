#include "baseslotsclass.h"
#include "database/database.h"
#include "fakeplatformserver.h"
#include "global.h"
#include "launcherobjects.h"
#include "loginuser.h"
#include "qmltestobjects.h"
#include "testinstalltree.h"
#include "webnet.h"

#include <QJsonDocument>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtQuickTest>

#include <memory>

// The platform the library views talk to, and the switches the documents need around it.
// Exposed to the test documents as "TestPlatform".
class TestPlatform : public QObject
{
    Q_OBJECT
public:
    explicit TestPlatform(FakePlatformServer *server, BaseSlotsClass *shell)
        : m_server(server)
        , m_shell(shell)
    {
    }

    // Answers a JSON text on method and path ("*" suffix: by prefix).
    Q_INVOKABLE void routeJson(const QString &method, const QString &path, const QString &json)
    {
        m_server->routeJson(method.toLatin1(), path, json.toUtf8());
    }

    // The folder listing answers the children kept for the asked parent id.
    Q_INVOKABLE void setFolders(const QVariantMap &childrenByParent)
    {
        const QJsonObject folders = QJsonObject::fromVariantMap(childrenByParent);
        m_server->route("POST", QStringLiteral("/resourcemanagerservice/api/resource/container/get"),
                        [folders](const FakePlatformServer::Request &request) {
                            const QString parentId =
                                QJsonDocument::fromJson(request.body).object().value("parentId").toString();
                            const QJsonObject list{{"children", folders.value(parentId).toArray()}};
                            FakePlatformServer::Reply reply;
                            reply.body = QJsonDocument(QJsonObject{{"containerList", QJsonArray{list}}})
                                             .toJson(QJsonDocument::Compact);
                            return reply;
                        });
    }

    // Requests to a path so far: {method, target, body (parsed when JSON), query}.
    Q_INVOKABLE QVariantList requests(const QString &path) const
    {
        QVariantList out;
        for (const FakePlatformServer::Request &request : m_server->requestsTo(path))
            out.append(describeRequest(request));
        return out;
    }

    Q_INVOKABLE void clearRequests() { m_server->clearRequests(); }
    Q_INVOKABLE void clearRoutes() { m_server->clearRoutes(); }

    // The window a test document made becomes the shell's main window until it is destroyed.
    Q_INVOKABLE void adoptWindow(QObject *window)
    {
        m_shell->adoptMainWindowForTesting(qobject_cast<QQuickWindow *>(window));
    }

    Q_INVOKABLE void login() { emit m_shell->loginFinish(); }
    Q_INVOKABLE void setCurrentTab(int tab) { m_shell->updateCurrentTab(tab); }

private:
    FakePlatformServer *m_server;
    BaseSlotsClass *m_shell;
};

// Runs the library views' test documents in the real main window over the real models, with
// the fake platform behind the request layer and a real task database.
class LibraryViewsSetup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        m_tree = std::make_unique<TestInstallTree>();
        prepareLauncherForQmlTests(*m_tree);
        if (!m_server.start())
            qFatal("cannot start the fake platform");
        hostAddress = m_server.baseUrl();
        WebNet::setTimeoutCapForTesting(3000);
        WebNet::setMountControlAddress(QStringLiteral("127.0.0.1"), m_server.port());
        loginMode = 0;
        systemType = 2; // both libraries shown
        loginUser->tenantId = QStringLiteral("t1");
        loginUser->userId = QStringLiteral("u1");
        loginUser->userName = QStringLiteral("用户一");
        m_objects = std::make_unique<ShellObjects>(m_tree->root());
        m_platform = std::make_unique<TestPlatform>(&m_server, &m_objects->baseSlots);
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        m_objects->expose(engine->rootContext(), {{"TestPlatform", m_platform.get()}});
    }

    void cleanupTestCase()
    {
        m_platform.reset();
        m_objects.reset();
        WebNet::setTimeoutCapForTesting(0);
    }

private:
    FakePlatformServer m_server;
    std::unique_ptr<TestInstallTree> m_tree;
    std::unique_ptr<ShellObjects> m_objects;
    std::unique_ptr<TestPlatform> m_platform;
};

QUICK_TEST_MAIN_WITH_SETUP(launcher_libraryviews, LibraryViewsSetup)

#include "tst_libraryviews.moc"
