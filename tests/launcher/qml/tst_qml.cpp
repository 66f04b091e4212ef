#include "baseslotsclass.h"
#include "database/database.h"
#include "fakeplatformserver.h"
#include "global.h"
#include "launcherobjects.h"
#include "loginuser.h"
#include "testinstalltree.h"
#include "webnet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlContext>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QQmlEngine>
#include <QtQuickTest>

#include <memory>

// Warnings that name one of the program's QML documents, kept for the tests that want none.
static QStringList qmlWarnings;
static QtMessageHandler previousHandler = nullptr;

static void recordQmlWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.contains(QLatin1String("qrc:/qml/")))
        qmlWarnings << message;
    if (previousHandler)
        previousHandler(type, context, message);
}

// Test-only switches the QML tests use to put the shell's process-wide state where a case
// needs it. Exposed as "TestShell".
class TestShell : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    Q_INVOKABLE void setMountAvailable(bool on) { rcloneCanMount = on; }
    Q_INVOKABLE void setLoginUser(const QString &tenantId, const QString &userId)
    {
        loginUser->tenantId = tenantId;
        loginUser->userId = userId;
    }
    Q_INVOKABLE QString installRoot() const { return ::installRoot; }
    // A small file below the install root; its path.
    Q_INVOKABLE QString makeFile(const QString &name)
    {
        const QString path = ::installRoot + QStringLiteral("/media/") + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("data") == 4 ? path : QString();
    }
    Q_INVOKABLE QStringList qmlWarnings() const { return ::qmlWarnings; }
    Q_INVOKABLE void clearQmlWarnings() { ::qmlWarnings.clear(); }

    // A statement on the task database the application objects use; the first value of the
    // first row of a query, or whether a change went through.
    Q_INVOKABLE QVariant sql(const QString &statement, const QVariantList &values = {})
    {
        QSqlQuery query(QSqlDatabase::database(QStringLiteral("qml_test_raw")));
        query.prepare(statement);
        for (const QVariant &value : values)
            query.addBindValue(value);
        if (!query.exec())
            return QVariant();
        if (query.isSelect())
            return query.next() ? query.value(0) : QVariant();
        return true;
    }
};

// The fake platform as the QML tests see it: canned JSON replies by path and what arrived.
class TestPlatform : public QObject
{
    Q_OBJECT
public:
    explicit TestPlatform(FakePlatformServer *server) : m_server(server) {}

    Q_INVOKABLE void routeJson(const QString &method, const QString &path, const QJsonValue &reply)
    {
        const QByteArray body = reply.isArray() ? QJsonDocument(reply.toArray()).toJson(QJsonDocument::Compact)
                                                : QJsonDocument(reply.toObject()).toJson(QJsonDocument::Compact);
        m_server->routeJson(method.toLatin1(), path, body);
    }
    // The folder tree service: the children of each parent id, as the tree request reads them.
    Q_INVOKABLE void routeFolderTree(const QJsonObject &childrenByParent)
    {
        m_server->route("POST", QStringLiteral("/resourcemanagerservice/api/resource/container/get"),
                        [childrenByParent](const FakePlatformServer::Request &request) {
                            const QString parentId =
                                QJsonDocument::fromJson(request.body).object().value(QLatin1String("parentId")).toString();
                            const QJsonObject root{{QStringLiteral("children"), childrenByParent.value(parentId).toArray()}};
                            FakePlatformServer::Reply reply;
                            reply.body = QJsonDocument(QJsonObject{{QStringLiteral("containerList"), QJsonArray{root}}})
                                             .toJson(QJsonDocument::Compact);
                            return reply;
                        });
    }
    Q_INVOKABLE int requestCount(const QString &path) const { return m_server->requestsTo(path).size(); }
    Q_INVOKABLE QStringList requestBodies(const QString &path) const
    {
        QStringList bodies;
        for (const FakePlatformServer::Request &request : m_server->requestsTo(path))
            bodies << QString::fromUtf8(request.body);
        return bodies;
    }
    Q_INVOKABLE void clear()
    {
        m_server->clearRoutes();
        m_server->clearRequests();
    }

private:
    FakePlatformServer *m_server;
};

// The application objects the documents use, over a copy of the shipped database in a
// temporary install tree, shared by every test document.
struct ShellObjects
{
    explicit ShellObjects(const QString &root)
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

// Runs the QML test documents of this folder against Launcher's own QML types and resources.
class QmlTestSetup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        previousHandler = qInstallMessageHandler(recordQmlWarnings);
        registerLauncherQmlTypes();
        Q_INIT_RESOURCE(launcher_qml);
        Q_INIT_RESOURCE(launcher_images);
        BaseSlotsClass::setUdpPortsForTesting(0, 0);
        m_tree = std::make_unique<TestInstallTree>();
        if (!m_tree->copyShippedDatabase() || !localDatabase->open(m_tree->databasePath()))
            qFatal("cannot open a copy of the shipped database");
        installRoot = m_tree->root();
        appPath = m_tree->programDir();
        mountPoint = m_tree->path(QStringLiteral("m"));
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("qml_test_raw"));
        raw.setDatabaseName(m_tree->databasePath());
        if (!raw.open())
            qFatal("cannot open the test database");
        loginUser->tenantId = QStringLiteral("T1");
        loginUser->userId = QStringLiteral("U1");
        // The platform's requests go to the fake platform.
        if (!m_server.start())
            qFatal("cannot start the fake platform");
        hostAddress = m_server.baseUrl();
        sharedWebNet = new WebNet;
        m_objects = std::make_unique<ShellObjects>(m_tree->root());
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
            {"TestShell", &m_testShell},
            {"TestPlatform", &m_testPlatform},
        };
        for (const auto &property : properties) {
            QQmlEngine::setObjectOwnership(property.object, QQmlEngine::CppOwnership);
            context->setContextProperty(QString::fromLatin1(property.name), property.object);
        }
    }

    void cleanupTestCase()
    {
        m_objects.reset();
        delete sharedWebNet;
        sharedWebNet = nullptr;
    }

private:
    std::unique_ptr<TestInstallTree> m_tree;
    std::unique_ptr<ShellObjects> m_objects;
    FakePlatformServer m_server;
    TestShell m_testShell;
    TestPlatform m_testPlatform{&m_server};
};

QUICK_TEST_MAIN_WITH_SETUP(launcher_qml, QmlTestSetup)

#include "tst_qml.moc"
