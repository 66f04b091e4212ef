#include "database/database.h"
#include "desktopshortcut.h"
#include "global.h"
#include "instancecontrol.h"
#include "launcherobjects.h"
#include "launchersettings.h"
#include "singleinstance.h"
#include "terminationsignals.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QQmlApplicationEngine>

#include <memory>

namespace {

// Opens the local database and checks that it is the shipped one; the reason when not.
QString openLocalDatabase(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return QStringLiteral("no such file");
    if (!localDatabase->open(path)) {
        const QString reason = localDatabase->error().text();
        return reason.isEmpty() ? QStringLiteral("cannot open") : reason;
    }
    return localDatabase->checkTables();
}

} // namespace

int main(int argc, char *argv[])
{
    // The portal login window's web view shares the QML scene's GL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Qt takes this attribute only before the application object exists, so this one key is
    // read ahead of the full settings read, beside the program's own folder.
    const bool softwareOpenGL = softwareOpenGLRequested(programFileBeforeApplication(argc > 0 ? argv[0] : nullptr));
    if (softwareOpenGL)
        QCoreApplication::setAttribute(Qt::AA_UseSoftwareOpenGL);
    QApplication app(argc, argv);
    installQtTranslations(&app);
    if (softwareOpenGL)
        qDebug() << "UseSoftwareOpenGL applied";
    // Released early at a restart, so the new process need not wait for this one to exit.
    auto instance = std::make_unique<SingleInstance>();

    createDesktopShortcut(QStringLiteral("协同客户端"), QCoreApplication::applicationFilePath());

    QStringList args = app.arguments();
    args.removeFirst();
    const QString argStrParam = args.join(QString());
    qDebug() << "window main argStrParam:" << argStrParam;

    const bool inRestart = argStrParam == kRestartArgument;
    const bool inRestartAutoLogin = argStrParam == kRestartAutoLoginArgument;
    SingleInstance::Status status;
    if (inRestart || inRestartAutoLogin) {
        qDebug() << "Launcher inRestart:" << inRestart << " inRestartAutoLogin:" << inRestartAutoLogin;
        // The process that restarted us is still ending: never run beside it on the same database.
        status = acquireAfterRestart(instance.get());
    } else {
        status = instance->acquire();
    }
    switch (status) {
    case SingleInstance::Status::Listening:
        break;
    case SingleInstance::Status::Failed:
        qWarning().noquote() << "Launcher cannot become the single instance:" << instance->errorString();
        return -1;
    case SingleInstance::Status::OtherInstance:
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
    const QString databasePath = QDir(installRoot).filePath(QStringLiteral("db/ekolte.sqlitedb"));
    const QString databaseProblem = openLocalDatabase(databasePath);
    if (!databaseProblem.isEmpty()) {
        qWarning() << "数据库连接失败！";
        qWarning().noquote() << databasePath + QStringLiteral(": ") + databaseProblem;
        return -1;
    }
    if (!readLauncherSettings(iniFilePath))
        return -1;

    int loopResult = 0;
    {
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

        const bool ingestJob = !objects.uploadManager.koltProtocolParam().taskId.isEmpty();
        const bool downloadJob = !objects.downloadManager.koltProtocolParam().appId.isEmpty();
        const QString tab = ingestJob ? QStringLiteral("import") : QStringLiteral("download");
        if (!objects.baseSlots.getLoginedUserInfo(tenantId, userId, userName, tab))
            objects.baseSlots.splash(inRestartAutoLogin);

        // The link's jobs run only under the user the link names, now or after the login.
        if (downloadJob || ingestJob) {
            objects.baseSlots.runForLinkUser(tenantId, userId, [&objects, downloadJob, ingestJob] {
                if (downloadJob)
                    objects.downloadManager.handleProtocolDownloadTask();
                if (ingestJob)
                    objects.uploadManager.processEkoltProtocolParamToAddTsk();
            });
        }

        // The end of the desktop session or a Ctrl+C ends the program as its 退出 does.
        TerminationSignals termination(&objects.baseSlots);
        loopResult = app.exec();
    }
    // Nothing runs any more that could reach them.
    freeSharedObjects();

    if (!restartArgumentForLoopResult(loopResult).isNull())
        instance.reset();
    return exitCodeAfterEventLoop(loopResult, QCoreApplication::applicationFilePath());
}
