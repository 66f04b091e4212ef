#include "baseslotsclass.h"
#include "database/database.h"
#include "global.h"
#include "launcherobjects.h"
#include "loginuser.h"
#include "testinstalltree.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

#include <memory>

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
        registerLauncherQmlTypes();
        Q_INIT_RESOURCE(launcher_qml);
        Q_INIT_RESOURCE(launcher_png);
        BaseSlotsClass::setUdpPortsForTesting(0, 0);
        m_tree = std::make_unique<TestInstallTree>();
        if (!m_tree->copyShippedDatabase() || !localDatabase->open(m_tree->databasePath()))
            qFatal("cannot open a copy of the shipped database");
        installRoot = m_tree->root();
        appPath = m_tree->programDir();
        mountPoint = m_tree->path(QStringLiteral("m"));
        loginUser->tenantId = QStringLiteral("T1");
        loginUser->userId = QStringLiteral("U1");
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
        };
        for (const auto &property : properties) {
            QQmlEngine::setObjectOwnership(property.object, QQmlEngine::CppOwnership);
            context->setContextProperty(QString::fromLatin1(property.name), property.object);
        }
    }

    void cleanupTestCase()
    {
        m_objects.reset();
    }

private:
    std::unique_ptr<TestInstallTree> m_tree;
    std::unique_ptr<ShellObjects> m_objects;
    TestShell m_testShell;
};

QUICK_TEST_MAIN_WITH_SETUP(launcher_qml, QmlTestSetup)

#include "tst_qml.moc"
