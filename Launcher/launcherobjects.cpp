/*
 * Builds the launcher's long-lived objects on one object and hands them to QML by context property
 * names that the QML looks up. Messages from the single-instance listener are queued to both
 * transfer managers.
 */
#include "launcherobjects.h"

#include "framelesswindow.h"
#include "singleinstance.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlEngine>

namespace {

void setContextProperty(QQmlApplicationEngine *engine, const QString &name, QObject *object)
{
    // The objects live on main's stack; QML must never collect them when an invokable such as
    // model() hands one out.
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    engine->rootContext()->setContextProperty(name, object);
}

} // namespace

void registerLauncherQmlTypes()
{
    registerFramelessWindowType();
}

// Members are built in declaration order. Most take &baseSlots, and resModel receives treeModel,
// assetTreeModel and downloadManager, so those must be declared before it.
LauncherObjects::LauncherObjects(QApplication *application, QQmlApplicationEngine *engine,
                                 SingleInstance *instance, const QString &installRootPath)
    : baseSlots(application, engine)
    , uploadManager(&baseSlots)
    , downloadManager(&baseSlots)
    , treeModel(&baseSlots)
    , assetTreeModel(&baseSlots)
    , resModel(&baseSlots, &treeModel, &assetTreeModel, installRootPath, &downloadManager)
{
    // Without a single-instance object no messages are forwarded.
    if (instance) {
        // Queued, so each manager's slot runs later from the event loop of its own thread, not
        // inside the listener's emit.
        QObject::connect(instance, &SingleInstance::messageReceived, &downloadManager,
                         &DownloadManager::messageReceived, Qt::QueuedConnection);
        QObject::connect(instance, &SingleInstance::messageReceived, &uploadManager,
                         &UploadManager::messageReceived, Qt::QueuedConnection);
    }
    // These names are what the QML refers to; renaming one here breaks its lookups there.
    setContextProperty(engine, QStringLiteral("QTreeModel"), &treeModel);
    setContextProperty(engine, QStringLiteral("AssetTreeModel"), &assetTreeModel);
    setContextProperty(engine, QStringLiteral("QresModel"), &resModel);
    setContextProperty(engine, QStringLiteral("QUploadModel"), &uploadManager);
    setContextProperty(engine, QStringLiteral("DownloadManager"), &downloadManager);
    setContextProperty(engine, QStringLiteral("BaseSlotsClass"), &baseSlots);
}
