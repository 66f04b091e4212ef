/*
 * Runs one start of the install program in one of two modes. When the program folder holds a
 * staged update it can apply, it copies that update's files over the program files, removes the
 * update folder and restarts Launcher. Otherwise it runs install mode. Install mode has the
 * registration script claim the URL scheme unless the scheme already names this Launcher, writes a
 * log-on start entry for the install program, and starts Launcher when a database setting is 1.
 * InstallPlatform supplies the platform-specific steps: reading the registered program, preparing
 * the script process and writing the log-on entry.
 */
#include "installer.h"

#include "database.h"
#include "installplatform.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QThread>

namespace Installer {

namespace {

// Gives a Launcher that asked for the update a moment to end.
constexpr unsigned long kUpdateDelayMs = 500;
// If the script has not started within 30 seconds it counts as failed. If it has not finished
// within the second limit it is killed.
constexpr int kScriptStartTimeoutMs = 30000;
constexpr int kScriptFinishTimeoutMs = 30000;
// Copying in 1 MiB chunks keeps large files from being read into memory whole.
constexpr qint64 kCopyChunk = 1024 * 1024;

QString installRoot(const QString &programFolder)
{
    // cleanPath resolves the "..", so a program folder /opt/app/bin gives /opt/app.
    return QDir::cleanPath(programFolder + QStringLiteral("/.."));
}

QString launcherPath(const QString &programFolder)
{
    return programFolder + QLatin1Char('/') + InstallFiles::Launcher;
}

bool startLauncher(const QString &programFolder, const QStringList &arguments)
{
    // The Launcher process is detached, so it keeps running after this program exits; the result
    // is false when it cannot be started.
    return QProcess::startDetached(launcherPath(programFolder), arguments);
}

// Writes the copy under a temporary name beside target and puts it in place only once it is
// complete, so a failed copy leaves the old file as it was.
bool copyOver(const QString &source, const QString &target, QString *error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = in.errorString();
        return false;
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        *error = out.errorString();
        return false;
    }
    // The update's own permissions, so programs stay executable.
    out.setPermissions(in.permissions());
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kCopyChunk);
        if (chunk.isEmpty()) {
            *error = in.errorString();
            // Cancelling makes the commit below fail, so the target keeps its old content after a
            // read error.
            out.cancelWriting();
            break;
        }
        // After a short write the loop stops and the commit below reports the outcome.
        if (out.write(chunk) != chunk.size())
            break;
    }
    if (!out.commit()) {
        // An error message already recorded from a failed read is kept over the commit's own
        // message; applyUpdate passes an empty string.
        if (error->isEmpty())
            *error = out.errorString();
        return false;
    }
    return true;
}

QString updateFolderPath(const QString &programFolder)
{
    return programFolder + QLatin1Char('/') + InstallFiles::UpdateFolder;
}

// The entries of the update folder that an update copies: regular files with a plain name.
// Links could pull in files from anywhere, and a name with a separator could land outside the
// program folder.
QFileInfoList updateFiles(const QDir &updateFolder, bool logSkipped)
{
    QFileInfoList files;
    const QFileInfoList entries = updateFolder.entryInfoList({InstallFiles::UpdateNameFilter},
                                                             QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (entry.isSymLink() || !entry.isFile() || name.contains(QLatin1Char('/'))
            || name.contains(QLatin1Char('\\'))) {
            if (logSkipped)
                qDebug().noquote() << "skip " + entry.filePath() + " (not a regular file)";
            continue;
        }
        files.append(entry);
    }
    return files;
}

// Whether this account can make and remove entries in folder, found by trying: file
// permissions, access lists and read-only mounts all have their say.
bool canChangeEntries(const QString &folder)
{
    QTemporaryFile probe(folder + QStringLiteral("/.install-probe-XXXXXX"));
    // Both steps must succeed: creating the randomly named file proves entries can be made, and
    // removing it proves they can be removed.
    return probe.open() && probe.remove();
}

} // namespace

void run(const QString &programFolder, InstallPlatform &platform)
{
    if (updateCanRun(programFolder))
        runUpdateMode(programFolder);
    else
        runInstallMode(programFolder, platform);
}

bool updateCanRun(const QString &programFolder)
{
    const QDir updateFolder(updateFolderPath(programFolder));
    if (!updateFolder.exists())
        return false;
    const QFileInfoList files = updateFiles(updateFolder, false);
    // In this case the program falls back to install mode, and the empty update folder stays where
    // it is.
    if (files.isEmpty()) {
        qWarning().noquote() << "update folder holds nothing to copy:" << updateFolder.path();
        return false;
    }
    // The update folder is removed once the update has run; where it cannot be, every later
    // log-on would be update mode again.
    for (const QString &folder : {programFolder, updateFolder.path()}) {
        if (!canChangeEntries(folder)) {
            QStringList names;
            for (const QFileInfo &file : files)
                names.append(file.fileName());
            qWarning().noquote() << "update not applied, no entry can be made or removed in" << folder
                                 << "- kept for a later attempt:" << names.join(QStringLiteral(", "));
            return false;
        }
    }
    return true;
}

void runUpdateMode(const QString &programFolder)
{
    // The wait comes before any copying, so the files of a Launcher that is still ending can be
    // replaced.
    QThread::msleep(kUpdateDelayMs);
    applyUpdate(programFolder);
    // Launcher is started whether or not every file was copied; the result of applyUpdate is not
    // used here.
    const bool started = startLauncher(programFolder, {});
    qInfo() << "start Launcher Result:" << started;
}

bool applyUpdate(const QString &programFolder)
{
    QDir updateFolder(updateFolderPath(programFolder));
    QStringList keptOld;
    for (const QFileInfo &entry : updateFiles(updateFolder, true)) {
        const QString name = entry.fileName();
        QString error;
        if (copyOver(entry.filePath(), programFolder + QLatin1Char('/') + name, &error)) {
            qDebug().noquote() << "copy " + entry.filePath() + " success";
        } else {
            qWarning().noquote() << "copy " + entry.filePath() + " fail:" << error;
            keptOld.append(name);
        }
    }
    // The update is applied once: a file that could not be copied keeps its old version.
    if (!keptOld.isEmpty())
        qWarning().noquote() << "kept old version:" << keptOld.join(QStringLiteral(", "));
    // The folder is removed even when some files kept their old version, so the same update is
    // never applied twice.
    if (!updateFolder.removeRecursively())
        qWarning().noquote() << "update folder not removed:" << updateFolder.path();
    return keptOld.isEmpty();
}

void runInstallMode(const QString &programFolder, InstallPlatform &platform)
{
    // A failed registration is only logged; the log-on entry and the start check below still run.
    if (!execKOLTProtocolBat(programFolder, platform))
        qWarning() << "execKOLTProtocolBat fail";

    const QString installProgram = programFolder + QLatin1Char('/') + InstallFiles::Install;
    qInfo() << "install.exe newPath:" << QDir::toNativeSeparators(installProgram);
    // The log-on entry points at this install program, so each log-on passes through run again and
    // picks up an update staged meanwhile.
    platform.writeLogOnStart(installProgram);

    database store;
    // A failed open is only logged, and the setting is still read below.
    if (!store.open(installRoot(programFolder) + QStringLiteral("/db/ekolte.sqlitedb")))
        qCritical() << "数据库连接失败！";
    const QString content = store.getStrValueByKey(DbName::ComSetting, DbName::StartOnPowerTenant,
                                                   DbName::AdminUser, DbName::Content);
    qDebug() << "---getSetting---" << "content" << content;
    bool isNumber = false;
    // Only text that parses as the integer 1 starts Launcher; "0", "yes" or an empty value do not.
    if (!content.isEmpty() && content.toInt(&isNumber) == 1 && isNumber) {
        const bool started = startLauncher(programFolder, {kStartArgument});
        qInfo() << "start Launcher Result:" << started;
    }
}

bool execKOLTProtocolBat(const QString &programFolder, InstallPlatform &platform)
{
    const QString registered = platform.registeredProtocolProgram();
    qDebug() << "URL:" << registered;
    const QString launcher = launcherPath(programFolder);
    qDebug() << "Launcher.exe path:" << launcher;
    // This is an exact string comparison, so any textual difference, such as other separators,
    // makes the script run again.
    if (registered == launcher) {
        qDebug() << "HKEY_CLASSES_ROOT\\eKOLT equals exists no need exe eKOLTProtocol.bat";
        return true;
    }

    // The script lives in the data folder of the install root, beside the program folder rather
    // than inside it.
    const QString script = installRoot(programFolder) + QStringLiteral("/data/") + InstallFiles::ProtocolScript;
    if (!QFileInfo(script).isFile()) {
        qDebug() << "eKOLTProtocol.bat file is not exists";
        return false;
    }

    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The platform sets the program and arguments that run the script for this Launcher path;
    // start() with no arguments uses them.
    platform.prepareRegistrationScript(process, script, launcher);
    process.start();
    if (!process.waitForStarted(kScriptStartTimeoutMs)) {
        qDebug() << "execKOLTProtocolBat fail:" << process.errorString();
        return false;
    }
    // Closing stdin lets a script that reads input see its end instead of waiting for it until the
    // time limit.
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(kScriptFinishTimeoutMs);
    // The output is read once, after the wait, from the single channel that merges standard output
    // and errors.
    const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
    if (!output.isEmpty())
        qDebug().noquote() << "eKOLTProtocol output:" << output;
    if (!finished) {
        qWarning() << "eKOLTProtocol did not end within" << kScriptFinishTimeoutMs << "ms";
        process.kill();
        // After the kill, a short wait lets the killed process end before the QProcess object is
        // destroyed.
        process.waitForFinished(1000);
        return false;
    }
    // A crash or any nonzero exit code counts as a failed registration.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning() << "eKOLTProtocol ended with" << process.exitStatus() << process.exitCode();
        return false;
    }
    qDebug() << "execKOLTProtocolBat success";
    return true;
}

} // namespace Installer
