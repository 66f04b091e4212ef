#include "database/database.h"
#include "desktopshortcut.h"
#include "global.h"
#include "instancecontrol.h"
#include "launcherobjects.h"
#include "launchersettings.h"
#include "singleinstance.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QSettings>

#include <memory>

namespace {

// Qt takes AA_UseSoftwareOpenGL only before the application object exists, so this one key is
// read ahead of the full settings read, from the file beside the program folder.
void applySoftwareOpenGLSetting(const char *programFile)
{
    if (!programFile)
        return;
    QDir root = QFileInfo(QString::fromLocal8Bit(programFile)).absoluteDir();
    root.cdUp();
    const QString ini = root.filePath(QStringLiteral("conf/Launcher.ini"));
    if (!QFileInfo::exists(ini))
        return;
    const QSettings settings(ini, QSettings::IniFormat);
    if (settings.value(QStringLiteral("UseSoftwareOpenGL"), 0).toInt() != 0)
        QCoreApplication::setAttribute(Qt::AA_UseSoftwareOpenGL);
}

} // namespace

int main(int argc, char *argv[])
{
    // The portal login window's web view shares the QML scene's GL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    applySoftwareOpenGLSetting(argc > 0 ? argv[0] : nullptr);
    QApplication app(argc, argv);
    // Released early at a restart, so the new process can take over the hand-overs.
    auto instance = std::make_unique<SingleInstance>();

    createDesktopShortcut(QStringLiteral("协同客户端"), QCoreApplication::applicationFilePath());

    QStringList args = app.arguments();
    args.removeFirst();
    const QString argStrParam = args.join(QString());
    qDebug() << "window main argStrParam:" << argStrParam;

    const bool inRestart = argStrParam == kRestartArgument;
    const bool inRestartAutoLogin = argStrParam == kRestartAutoLoginArgument;
    if (inRestart || inRestartAutoLogin) {
        qDebug() << "Launcher inRestart:" << inRestart << " inRestartAutoLogin:" << inRestartAutoLogin;
        // The process that restarted us may not have let go of the listener yet.
        takeOverListenerAfterRestart(instance.get());
    } else if (instance->isRunning()) {
        qDebug().noquote() << "---main msg---"
                           << QStringLiteral("Launcher is in Running %1.").arg(QCoreApplication::applicationPid());
        if (argStrParam.isEmpty()) {
            qDebug() << "window main get ekolt from argv[1] is empty";
            return 0;
        }
        if (!instance->sendMessage(argStrParam, 5000)) {
            qWarning() << "window main hand-over to the running Launcher failed";
            return 1;
        }
        return 0;
    }

    registerLauncherQmlTypes();

    QQmlApplicationEngine engine;

    setProgramPaths(QCoreApplication::applicationDirPath());
    qDebug() << "appPath:" << appPath;
    qDebug() << "iniFilePath:" << iniFilePath;
    if (!QFileInfo::exists(iniFilePath)) {
        qWarning() << "Launcher.ini file is not exists";
        return -1;
    }
    if (!localDatabase->open(QDir(installRoot).filePath(QStringLiteral("db/ekolte.sqlitedb")))) {
        qWarning() << "数据库连接失败！";
        return -1;
    }
    if (!readLauncherSettings(iniFilePath))
        return -1;

    // setProgramPaths has made installRoot absolute.
    LauncherObjects objects(&app, &engine, instance.get(), installRoot + QLatin1Char('/'));

    objects.baseSlots.prepareStartup();
    objects.baseSlots.initUI();

    QString tenantId;
    QString userId;
    QString userName;
    if (argStrParam.contains(kDownloadLinkCommand)) {
        objects.downloadManager.parseEKOLTProtocolParam(argStrParam);
        const KoltProtocolParam &param = objects.downloadManager.koltProtocolParam();
        tenantId = param.tenantId;
        userId = param.userId;
        userName = param.userName;
    } else if (argStrParam.contains(kIngestLinkCommand)) {
        objects.uploadManager.parseEKOLTProtocolParam(argStrParam);
        const KoltProtocolParam &param = objects.uploadManager.koltProtocolParam();
        tenantId = param.tenantId;
        userId = param.userId;
        userName = param.userName;
    }
    qDebug() << "tenantId:" << tenantId << " userId:" << userId << " userName:" << userName;

    // Login of the link's user, else the remembered or portal login, goes here.

    if (!objects.downloadManager.koltProtocolParam().appId.isEmpty())
        objects.downloadManager.handleProtocolDownloadTask();
    if (!objects.uploadManager.koltProtocolParam().taskId.isEmpty())
        objects.uploadManager.processEkoltProtocolParamToAddTsk();

    const int loopResult = app.exec();
    if (!restartArgumentForLoopResult(loopResult).isNull())
        instance.reset();
    return exitCodeAfterEventLoop(loopResult, QCoreApplication::applicationFilePath());
}
