/*
 * Reads Launcher.ini with a small parser of its own and turns it into the process-wide settings of
 * global.h. Two helpers can run before the application object exists: one finds the program file,
 * and one asks only whether software OpenGL is wanted. setProgramPaths must run before
 * readLauncherSettings, which builds the log and mount paths from installRoot.
 * readLauncherSettings also needs loginUser to exist. It returns false when URL, TWPXUrl,
 * loginMode or OrgCode is unusable; keys after the failing one then keep their start values from
 * global.cpp. On success it fills the remaining values with fallbacks and floors, and sizes the
 * global thread pool.
 */
#include "launchersettings.h"

#include "global.h"
#include "logmanager.h"
#include "loginuser.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTextStream>
#include <QThread>
#include <QThreadPool>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// 10 MiB, the lowest upload and download chunk size readLauncherSettings accepts.
constexpr qint64 kMinChunkSize = 10485760;

} // namespace

LauncherIni::LauncherIni(const QString &iniPath)
{
    QFile file(iniPath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray bytes = file.readAll();
    // A UTF-8 byte-order mark would otherwise become part of the first key, so that key would
    // never be found.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    bool topLevel = true;
    const QString text = QString::fromUtf8(bytes);
    for (const QStringRef &rawLine : text.splitRef(QLatin1Char('\n'))) {
        // Trimming also drops the '\r' of CRLF line ends, since lines are split on '\n' only.
        const QString line = rawLine.trimmed().toString();
        if (line.startsWith(QLatin1Char('['))) {
            // Only keys before any section or under [General] (in any letter case) are read. Every
            // other section is skipped to its end.
            topLevel = line.compare(QLatin1String("[General]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!topLevel || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        // Lines without '=' or with an empty key (a leading '=') are skipped.
        if (eq <= 0)
            continue;
        QString value = line.mid(eq + 1).trimmed();
        // One pair of surrounding quotes is stripped: uploadChunkSize = "20971520" yields
        // 20971520.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        m_values.insert(line.left(eq).trimmed(), value);
    }
}

QString LauncherIni::text(const QString &key) const
{
    return m_values.value(key);
}

qint64 LauncherIni::number(const QString &key, qint64 defaultValue) const
{
    const auto it = m_values.constFind(key);
    // A present but non-numeric value yields 0, not the default. toLongLong reports failure that
    // way.
    return it == m_values.constEnd() ? defaultValue : it->toLongLong();
}

int LauncherIni::integer(const QString &key, int defaultValue) const
{
    const auto it = m_values.constFind(key);
    // The same rule applies: loginMode=abc reads as 0, and readLauncherSettings then fails on it.
    return it == m_values.constEnd() ? defaultValue : it->toInt();
}

QString programFileBeforeApplication(const char *argv0)
{
#if defined(Q_OS_WIN)
    wchar_t buffer[32768];
    const DWORD size = GetModuleFileNameW(nullptr, buffer, DWORD(sizeof buffer / sizeof buffer[0]));
    // A result that fills the whole 32768-character buffer may be cut short, so it is rejected and
    // argv[0] is used instead.
    if (size > 0 && size < sizeof buffer / sizeof buffer[0])
        return QDir::fromNativeSeparators(QString::fromWCharArray(buffer, int(size)));
#elif defined(Q_OS_LINUX)
    // Resolving the /proc link gives the real program file even when it was started through a
    // symlink.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (!self.isEmpty())
        return self;
#endif
    // Elsewhere argv[0] is the best there is before the application object exists.
    return argv0 ? QFileInfo(QString::fromLocal8Bit(argv0)).absoluteFilePath() : QString();
}

bool softwareOpenGLRequested(const QString &programFile)
{
    if (programFile.isEmpty())
        return false;
    // The program at <root>/bin/x gives <root>/conf/Launcher.ini, the same file setProgramPaths
    // later sets as iniFilePath.
    QDir root = QFileInfo(programFile).absoluteDir();
    root.cdUp();
    const QString ini = root.filePath(QStringLiteral("conf/Launcher.ini"));
    return QFileInfo::exists(ini) && LauncherIni(ini).integer(QStringLiteral("UseSoftwareOpenGL"), 0) != 0;
}

QString rawIniValue(const QString &iniPath, const QString &key)
{
    // The file is read and parsed again on each call.
    return LauncherIni(iniPath).text(key);
}

void setProgramPaths(const QString &programDir)
{
    appPath = QDir(programDir).absolutePath();
    QDir root(appPath);
    root.cdUp();
    // The install root is the parent of the program directory. The ini file, the default log
    // folder and the mount point all hang below it.
    installRoot = root.absolutePath();
    iniFilePath = installRoot + QStringLiteral("/conf/Launcher.ini");
#ifdef Q_OS_WIN
    playerExePath = appPath + QStringLiteral("/Clipdeck/Clipdeck.exe");
#else
    playerExePath = appPath + QStringLiteral("/Clipdeck/Clipdeck");
#endif
    cpuArch = QSysInfo::currentCpuArchitecture();
    qDebug() << "cpuArch:" << cpuArch;
    qDebug() << "from Launcher.ini playerExePath :" << playerExePath;
}

bool readLauncherSettings(const QString &iniPath)
{
    // Read once; every key below is looked up in this one parse.
    const LauncherIni ini(iniPath);

    hostAddress = ini.text(QStringLiteral("URL"));
    if (hostAddress.isEmpty()) {
        qWarning() << "read hostAddress from Launcher.ini fail";
        return false;
    }
    qDebug() << "read hostAddress from Launcher.ini HOST_ADDRESS:" << hostAddress;

    logRecordToFile = ini.integer(QStringLiteral("logRecordToFile"), 0);
    if (logRecordToFile == 1) {
        const QString configured = ini.text(QStringLiteral("logRecordFilePath"));
        // A configured log folder is used only if it already exists as a folder; otherwise the log
        // goes to <root>/log.
        logRecordFilePath = (!configured.isEmpty() && QFileInfo(configured).isDir())
                                ? configured
                                : installRoot + QStringLiteral("/log");
        // Older log files beyond this count are removed; 0 or absent keeps the default.
        const int maxFiles = ini.integer(QStringLiteral("logRecordMaxFileCount"), 0);
        LogManager::instance()->init(logRecordFilePath, maxFiles > 0 ? maxFiles : LogManager::kMaxFileCount);
    }

    source = ini.text(QStringLiteral("source"));
    if (source.isEmpty())
        source = QStringLiteral("Launcher");

    twpxUrl = ini.text(QStringLiteral("TWPXUrl"));
    if (twpxUrl.isEmpty()) {
        qWarning() << "read twpxUrl from Launcher.ini fail";
        return false;
    }
    qDebug() << "read twpxUrl from Launcher.ini twpxUrl:" << twpxUrl;

    portalUrl = ini.text(QStringLiteral("portalUrl"));
    loginPageUrl = ini.text(QStringLiteral("loginPageUrl"));
    // The fallback login page is built from portalUrl as read just above.
    if (loginPageUrl.isEmpty())
        loginPageUrl = portalUrl + QStringLiteral("/wcm/verifyids.jsp");

    loginMode = ini.integer(QStringLiteral("loginMode"), 0);
    if (loginMode == 0) {
        qWarning() << "read loginMode from Launcher.ini fail";
        return false;
    }

    orgCode = ini.text(QStringLiteral("OrgCode"));
    if (orgCode.isEmpty()) {
        qWarning() << "read orgCode from Launcher.ini fail";
        return false;
    }
    // With loginMode 2, OrgCode is stored as the tenant id; with any other non-zero mode, it is
    // stored as the org code. loginUser is dereferenced without a check.
    if (loginMode == 2)
        loginUser->tenantId = orgCode;
    else
        loginUser->orgCode = orgCode;

    sourceSystem = ini.integer(QStringLiteral("sourceSystem"), 1);
    qDebug() << "read sourceSystem from Launcher.ini sourceSystem:" << sourceSystem;

    mountDisk = ini.text(QStringLiteral("mountDisk"));
    if (mountDisk.isEmpty())
        mountDisk = QStringLiteral("m");
    // With the default, the mount point is <root>/m.
    mountPoint = installRoot + QLatin1Char('/') + mountDisk;
    qDebug() << "launcher::mountPoint:" << mountPoint;
    // A folder left at the mount point by an earlier run would block the mount.
    if (QFileInfo(mountPoint).isDir() && !QDir().rmdir(mountPoint))
        qWarning() << "mkpath mountPoint fail:" << mountPoint;

    // main applies it before the application object exists, when Qt still takes it.
    useSoftwareOpenGL = ini.integer(QStringLiteral("UseSoftwareOpenGL"), 0);
    tabTo = ini.integer(QStringLiteral("tabTo"), 0);
    needResetToResLibHome = ini.integer(QStringLiteral("needResetToResLibHome"), 0);

    // Absent, non-numeric or smaller values all end up at the floor; 5242880 becomes 10485760.
    uploadChunkSize = qMax(kMinChunkSize, ini.number(QStringLiteral("uploadChunkSize"), kMinChunkSize));
    qDebug() << "read uploadChunkSize from Launcher.ini:" << uploadChunkSize;

    showDownPathDialog = ini.integer(QStringLiteral("showDownPathDialog"), 0);

    // Absent means 1 GiB; a configured value is floored at 10 MiB like the upload chunk.
    downloadChunkSize = qMax(kMinChunkSize,
                             ini.number(QStringLiteral("downloadChunkSize"), Q_INT64_C(1073741824)));
    qDebug() << "read downloadChunkSize from Launcher.ini:" << downloadChunkSize;

    retryUploadMaxCount = ini.integer(QStringLiteral("retryUploadMaxCount"), 3);
    configLoopWaitUploadTaskTimeInSec = ini.integer(QStringLiteral("loopWaitUploadTaskTimeInSec"), 10);
    // The working copy starts equal to the configured value, which stays kept apart in the config
    // variable.
    loopWaitUploadTaskTimeInSec = configLoopWaitUploadTaskTimeInSec;
    configLoopWaitDownloadTaskTimeInSec = ini.integer(QStringLiteral("loopWaitDownloadTaskTimeInSec"), 1);
    loopWaitDownloadTaskTimeInSec = configLoopWaitDownloadTaskTimeInSec;
    // Absent or any value below 30 gives 30.
    loopDownTaskFileMaxCount = qMax(30, ini.integer(QStringLiteral("loopDownTaskFileMaxCount"), 0));
    useStreamToDown = ini.integer(QStringLiteral("USE_STREAM_TO_DOWN"), 1);
    downloadTargetName = ini.text(QStringLiteral("downloadTargetName"));
    downloadAssetLibTargetName = ini.text(QStringLiteral("downloadAssetLibTargetName"));

    int configCurrentMaxUpNum = ini.integer(QStringLiteral("MAX_CURRENT_UPLOAD_NUM"), 0);
    if (configCurrentMaxUpNum == 0)
        configCurrentMaxUpNum = 5;
    const int cores = QThread::idealThreadCount();
    qDebug() << "system cup cupCores:" << cores;
    // Example: a configured 8 on a 4-core machine gives 4; absent or 0 first means 5.
    currentUploadNum = qMin(configCurrentMaxUpNum, cores);
    qDebug() << "from Launcher.ini currentUploadNum :" << currentUploadNum
             << " configCurrentMaxUpNum:" << configCurrentMaxUpNum;

    // Constant request header value, kept as a setting with its usual default.
    zebIgnoreHeader = ini.text(QStringLiteral("ZEBINGORE"));
    if (zebIgnoreHeader.isEmpty())
        zebIgnoreHeader = QStringLiteral("ZEB");
    tenantListSignKey = ini.text(QStringLiteral("TenantListSignKey"));
    if (tenantListSignKey.isEmpty())
        tenantListSignKey = QStringLiteral("Tn7vQk2");

    portalFAValue = ini.text(QStringLiteral("portalFAValue"));
    if (portalFAValue.isEmpty())
        portalFAValue = QStringLiteral("000000");

    privilegeBypassUserId = ini.text(QStringLiteral("privilegeBypassUserId"));
    if (privilegeBypassUserId.isEmpty())
        privilegeBypassUserId = QStringLiteral("admin");

    // This bounds every user of the global pool in the process, not only uploads.
    QThreadPool::globalInstance()->setMaxThreadCount(currentUploadNum);
    return true;
}
