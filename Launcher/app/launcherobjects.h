#pragma once

#include "baseslotsclass.h"
#include "download/downloadmanager.h"
#include "qresmodel.h"
#include "treeView/assettreemodel.h"
#include "treeView/qtreemodel.h"
#include "upload/uploadmanager.h"

class QApplication;
class QCoreApplication;
class QQmlApplicationEngine;
class SingleInstance;

// Registers the window type of the main window document (FramelessWindow in "an.window" 1.0)
// and the pictures rendered at build time.
void registerLauncherQmlTypes();

// Qt's own texts, the labels and buttons of its dialogs among them, in the client's language:
// the client speaks Chinese, whatever the machine's locale; its file dialogs write dates as the
// client's lists do and open with every column of their details in sight, each column's texts
// but the names whole, and the names of their side bar whole. Called once the application object
// exists, before any window.
void installQtTranslations(QCoreApplication *application);

// Frees the process-wide request object, result list, database and login record and sets their
// pointers to null. Called once the event loop has ended and the objects below are gone, so no
// timer, queued call or destructor can reach them afterwards.
void freeSharedObjects();

// The long-lived objects the QML interface drives, built in this order and destroyed in the
// reverse order before the engine. Each is set as a context property of the engine's root
// context; hand-over messages of the single instance reach both task managers, queued.
struct LauncherObjects
{
    LauncherObjects(QApplication *application, QQmlApplicationEngine *engine, SingleInstance *instance,
                    const QString &installRootPath);
    ~LauncherObjects();

    BaseSlotsClass baseSlots;
    UploadManager uploadManager;
    DownloadManager downloadManager;
    QTreeModel treeModel;
    AssetTreeModel assetTreeModel;
    QresModel resModel;
};
