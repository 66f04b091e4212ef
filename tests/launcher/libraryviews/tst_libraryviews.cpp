#include "baseslotsclass.h"
#include "database/database.h"
#include "fakeplatformserver.h"
#include "global.h"
#include "launcherobjects.h"
#include "loginuser.h"
#include "testinstalltree.h"
#include "webnet.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtQuickTest>

#include <QMutex>

#include <memory>
#include <utility>

namespace {

// Warnings of the QML documents ("qrc:" or "file:" locations), recorded for the test documents.
QMutex warningsMutex;
QStringList qmlWarnings;
QtMessageHandler previousHandler = nullptr;

void recordQmlWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && (message.startsWith(QLatin1String("qrc:")) || message.startsWith(QLatin1String("file:")))) {
        QMutexLocker locker(&warningsMutex);
        qmlWarnings.append(message);
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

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

    // Answers a JSON text with a status on method and path ("*" suffix: by prefix); a later
    // call for the same method and path replaces the answer.
    Q_INVOKABLE void routeJson(const QString &method, const QString &path, const QString &json, int status = 200)
    {
        const QString key = method + QLatin1Char(' ') + path;
        FakePlatformServer::Reply reply;
        reply.status = status;
        reply.body = json.toUtf8();
        QMutexLocker locker(&m_answersMutex);
        const bool known = m_answers.contains(key);
        m_answers.insert(key, reply);
        if (!known)
            m_server->route(method.toLatin1(), path, [this, key](const FakePlatformServer::Request &) {
                QMutexLocker answerLocker(&m_answersMutex);
                return m_answers.value(key);
            });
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
        for (const FakePlatformServer::Request &r : m_server->requestsTo(path)) {
            const QJsonDocument body = QJsonDocument::fromJson(r.body);
            QVariantMap query;
            for (const auto &item : r.query.queryItems(QUrl::FullyDecoded))
                query.insert(item.first, item.second);
            out.append(QVariantMap{{"method", QString::fromLatin1(r.method)},
                                   {"target", QString::fromLatin1(r.rawTarget)},
                                   {"body", body.isNull() ? QVariant(QString::fromUtf8(r.body)) : body.toVariant()},
                                   {"query", query}});
        }
        return out;
    }

    Q_INVOKABLE void clearRequests() { m_server->clearRequests(); }
    Q_INVOKABLE void clearRoutes()
    {
        m_server->clearRoutes();
        QMutexLocker locker(&m_answersMutex);
        m_answers.clear();
    }

    // The window a test document made becomes the shell's main window until it is destroyed.
    Q_INVOKABLE void adoptWindow(QObject *window)
    {
        m_shell->adoptMainWindowForTesting(qobject_cast<QQuickWindow *>(window));
    }

    Q_INVOKABLE void login() { emit m_shell->loginFinish(); }

    // A folder the user may write to.
    Q_INVOKABLE QString writableFolder() const { return m_folder.path(); }

    // QML warnings since the last call.
    Q_INVOKABLE QStringList takeQmlWarnings()
    {
        QMutexLocker locker(&warningsMutex);
        return std::exchange(qmlWarnings, QStringList());
    }
    Q_INVOKABLE void setCurrentTab(int tab) { m_shell->updateCurrentTab(tab); }

private:
    FakePlatformServer *m_server;
    BaseSlotsClass *m_shell;
    QTemporaryDir m_folder;
    QMutex m_answersMutex; // the server's handlers read the answers on its thread
    QHash<QString, FakePlatformServer::Reply> m_answers;
};

struct LibraryObjects
{
    explicit LibraryObjects(const QString &root)
        : resModel(&baseSlots, &treeModel, &assetTreeModel, root + QLatin1Char('/'), &downloadManager)
    {
    }
    BaseSlotsClass baseSlots{nullptr, nullptr};
    UploadManager uploadManager{&baseSlots};
    DownloadManager downloadManager{&baseSlots};
    QTreeModel treeModel{&baseSlots};
    AssetTreeModel assetTreeModel{&baseSlots};
    QresModel resModel;
};

// Runs the library views' test documents in the real main window over the real models, with
// the fake platform behind the request layer and a real task database.
class LibraryViewsSetup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        previousHandler = qInstallMessageHandler(recordQmlWarnings);
        registerLauncherQmlTypes();
        Q_INIT_RESOURCE(launcher_qml);
        BaseSlotsClass::setUdpPortsForTesting(0, 0);
        if (!m_server.start())
            qFatal("cannot start the fake platform");
        hostAddress = m_server.baseUrl();
        WebNet::setTimeoutCapForTesting(3000);
        WebNet::setMountControlAddress(QStringLiteral("127.0.0.1"), m_server.port());
        loginMode = 0;
        systemType = 2; // both libraries shown
        m_tree = std::make_unique<TestInstallTree>();
        if (!m_tree->copyShippedDatabase() || !localDatabase->open(m_tree->databasePath()))
            qFatal("cannot open a copy of the shipped database");
        installRoot = m_tree->root();
        appPath = m_tree->programDir();
        mountPoint = m_tree->path(QStringLiteral("m"));
        loginUser->tenantId = QStringLiteral("t1");
        loginUser->userId = QStringLiteral("u1");
        loginUser->userName = QStringLiteral("用户一");
        m_objects = std::make_unique<LibraryObjects>(m_tree->root());
        m_platform = std::make_unique<TestPlatform>(&m_server, &m_objects->baseSlots);
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        QQmlContext *context = engine->rootContext();
        const struct
        {
            const char *name;
            QObject *object;
        } properties[] = {
            {"QTreeModel", &m_objects->treeModel},
            {"AssetTreeModel", &m_objects->assetTreeModel},
            {"QresModel", &m_objects->resModel},
            {"QUploadModel", &m_objects->uploadManager},
            {"DownloadManager", &m_objects->downloadManager},
            {"BaseSlotsClass", &m_objects->baseSlots},
            {"TestPlatform", m_platform.get()},
        };
        for (const auto &property : properties) {
            QQmlEngine::setObjectOwnership(property.object, QQmlEngine::CppOwnership);
            context->setContextProperty(QString::fromLatin1(property.name), property.object);
        }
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
    std::unique_ptr<LibraryObjects> m_objects;
    std::unique_ptr<TestPlatform> m_platform;
};

QUICK_TEST_MAIN_WITH_SETUP(launcher_libraryviews, LibraryViewsSetup)

#include "tst_libraryviews.moc"
