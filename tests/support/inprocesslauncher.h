#pragma once

#include "baseslotsclass.h"
#include "database/database.h"
#include "global.h"
#include "launcherobjects.h"
#include "launchersettings.h"
#include "loginuser.h"
#include "testinstalltree.h"
#include "webNet/webnet.h"

#include <QApplication>
#include <QProcessEnvironment>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <memory>

inline void initLauncherDocumentsOnce()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(launcher_qml);
        registerLauncherQmlTypes();
        return true;
    }();
    Q_UNUSED(done)
}

// Launcher in the test process against a platform at an address: an install tree whose settings
// name the platform, the shipped database with a remembered automatic login of one user, and
// Launcher's objects and main window built as the program entry builds them, without the single
// instance. The test adds to the tree what else it needs before start().
class InProcessLauncher
{
public:
    ~InProcessLauncher() { stop(); }

    bool makeTree(const QString &url, const QString &tenant, const QString &userId)
    {
        m_tree = std::make_unique<TestInstallTree>(
            QStringLiteral("URL=%1\nTWPXUrl=%1/twpx\nloginMode=2\nOrgCode=%2\nportalUrl=%1\nlogRecordToFile=0\n")
                .arg(url, tenant));
        if (!m_tree->isValid() || !m_tree->copyShippedDatabase() || !m_tree->makePrivateHome()
            || !m_tree->addPortalLogin(tenant, userId, QStringLiteral("sample"), true, true))
            return false;
        const QProcessEnvironment env = m_tree->privateEnvironment();
        for (const QString &key : {QStringLiteral("HOME"), QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("XDG_RUNTIME_DIR")})
            qputenv(key.toUtf8().constData(), env.value(key).toUtf8());
        qputenv("QT_QUICK_BACKEND", "software");
        return true;
    }

    bool hasTree() const { return m_tree != nullptr; }
    TestInstallTree &tree() const { return *m_tree; }

    // The program's start, on the viewer link's ports given (0: any free one); the shared objects
    // are made again after a stop() as a new process makes them.
    bool start(quint16 receivePort = 0, quint16 viewerPort = 0)
    {
        initLauncherDocumentsOnce();
        if (!localDatabase)
            localDatabase = new database;
        if (!loginUser)
            loginUser = new LoginUserInfo;
        if (!sharedWebNet)
            sharedWebNet = new WebNet(nullptr);
        if (!resInfoResultList)
            resInfoResultList = new SResInfoAry;
        BaseSlotsClass::setUdpPortsForTesting(receivePort, viewerPort);
        setProgramPaths(m_tree->programDir());
        if (!localDatabase->open(m_tree->databasePath()) || !readLauncherSettings(iniFilePath))
            return false;
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_objects = std::make_unique<LauncherObjects>(qobject_cast<QApplication *>(QCoreApplication::instance()),
                                                      m_engine.get(), nullptr, installRoot + QLatin1Char('/'));
        m_objects->baseSlots.prepareStartup();
        m_objects->baseSlots.initUI();
        return window() != nullptr;
    }

    // As the program's end: its objects, then the shared ones.
    void stop()
    {
        if (!m_engine)
            return;
        m_objects.reset();
        m_engine.reset();
        freeSharedObjects();
    }

    LauncherObjects &objects() { return *m_objects; }
    QQuickWindow *window() const { return m_objects ? m_objects->baseSlots.mainWindow() : nullptr; }

private:
    std::unique_ptr<TestInstallTree> m_tree;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    std::unique_ptr<LauncherObjects> m_objects;
};
