/*
 * Fills the program's global settings from Launcher.ini. setProgramPaths must run first, because
 * the log folder and the mount point default to folders under installRoot. URL, TWPXUrl, loginMode
 * and OrgCode are required: reading stops with false at the first one missing. Other keys fall
 * back to defaults, and the chunk sizes and file count have floors. A raw line reader recovers
 * values that QSettings returns split at commas. Reading ends by sizing the global thread pool.
 */
#include "launchersettings.h"

#include "global.h"
#include "logmanager.h"
#include "loginuser.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSysInfo>
#include <QTextStream>
#include <QThread>
#include <QThreadPool>

namespace {

// The floor for both the upload and the download chunk size.
constexpr qint64 kMinChunkSize = 10485760;

QString readString(const QSettings &ini, const QString &key)
{
    const QVariant v = ini.value(key);
    // An unquoted value with a comma comes back as a list; keep the text as written.
    if (v.type() == QVariant::StringList)
        return rawIniValue(ini.fileName(), key);
    return v.toString();
}

} // namespace

// Returns the first matching line at top level or in [General], skipping ; and # comments and
// stripping one pair of surrounding quotes. It returns a null string when the file cannot be
// opened or the key is absent.
QString rawIniValue(const QString &iniPath, const QString &key)
{
    QFile file(iniPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QTextStream in(&file);
    in.setCodec("UTF-8");
    // Starts true so that keys before any section header count.
    bool topLevel = true;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            topLevel = line.compare(QLatin1String("[General]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!topLevel || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        // An index of 0 or -1 skips lines with an empty key and lines without '='.
        if (eq <= 0 || line.left(eq).trimmed() != key)
            continue;
        QString value = line.mid(eq + 1).trimmed();
        // The size check keeps a lone quote from being stripped to a negative length.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return QString();
}

void setProgramPaths(const QString &programDir)
{
    // For example, a program folder /opt/x/bin gives installRoot /opt/x and the ini path
    // /opt/x/conf/Launcher.ini.
    appPath = QDir(programDir).absolutePath();
    QDir root(appPath);
    root.cdUp();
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

// Settings read before a failing required key stay assigned; later ones are not read.
bool readLauncherSettings(const QString &iniPath)
{
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.setIniCodec("UTF-8");

    hostAddress = readString(ini, QStringLiteral("URL"));
    if (hostAddress.isEmpty()) {
        qWarning() << "read hostAddress from Launcher.ini fail";
        return false;
    }
    qDebug() << "read hostAddress from Launcher.ini HOST_ADDRESS:" << hostAddress;

    // Only the value 1 turns file logging on; a configured path is used only when it is an
    // existing folder.
    logRecordToFile = ini.value(QStringLiteral("logRecordToFile"), 0).toInt();
    if (logRecordToFile == 1) {
        const QString configured = readString(ini, QStringLiteral("logRecordFilePath"));
        logRecordFilePath = (!configured.isEmpty() && QFileInfo(configured).isDir())
                                ? configured
                                : installRoot + QStringLiteral("/log");
        LogManager::instance()->init(logRecordFilePath);
    }

    source = readString(ini, QStringLiteral("source"));
    if (source.isEmpty())
        source = QStringLiteral("Launcher");

    twpxUrl = readString(ini, QStringLiteral("TWPXUrl"));
    if (twpxUrl.isEmpty()) {
        qWarning() << "read twpxUrl from Launcher.ini fail";
        return false;
    }
    qDebug() << "read twpxUrl from Launcher.ini twpxUrl:" << twpxUrl;

    portalUrl = readString(ini, QStringLiteral("portalUrl"));
    loginPageUrl = readString(ini, QStringLiteral("loginPageUrl"));
    if (loginPageUrl.isEmpty())
        loginPageUrl = portalUrl + QStringLiteral("/wcm/verifyids.jsp");

    // toInt gives 0 for a missing or non-numeric value, so both of these fail here.
    loginMode = ini.value(QStringLiteral("loginMode"), 0).toInt();
    if (loginMode == 0) {
        qWarning() << "read loginMode from Launcher.ini fail";
        return false;
    }

    orgCode = readString(ini, QStringLiteral("OrgCode"));
    if (orgCode.isEmpty()) {
        qWarning() << "read orgCode from Launcher.ini fail";
        return false;
    }
    // loginUser must exist before this call; mode 2 stores the code as the tenant id, and every
    // other non-zero mode stores it as orgCode.
    if (loginMode == 2)
        loginUser->tenantId = orgCode;
    else
        loginUser->orgCode = orgCode;

    sourceSystem = ini.value(QStringLiteral("sourceSystem"), 1).toInt();
    qDebug() << "read sourceSystem from Launcher.ini sourceSystem:" << sourceSystem;

    mountDisk = readString(ini, QStringLiteral("mountDisk"));
    if (mountDisk.isEmpty())
        mountDisk = QStringLiteral("m");
    mountPoint = installRoot + QLatin1Char('/') + mountDisk;
    qDebug() << "launcher::mountPoint:" << mountPoint;
    // A folder left at the mount point by an earlier run would block the mount.
    if (QFileInfo(mountPoint).isDir() && !QDir().rmdir(mountPoint))
        qWarning() << "mkpath mountPoint fail:" << mountPoint;

    // main applies it before the application object exists, when Qt still takes it.
    useSoftwareOpenGL = ini.value(QStringLiteral("UseSoftwareOpenGL"), 0).toInt();
    tabTo = ini.value(QStringLiteral("tabTo"), 0).toInt();
    needResetToResLibHome = ini.value(QStringLiteral("needResetToResLibHome"), 0).toInt();

    // Values below the floor are raised to it: 5000000 becomes 10485760, and a missing key gives
    // 10485760 as well.
    uploadChunkSize = qMax(kMinChunkSize, ini.value(QStringLiteral("uploadChunkSize"), kMinChunkSize).toLongLong());
    qDebug() << "read uploadChunkSize from Launcher.ini:" << uploadChunkSize;

    showDownPathDialog = ini.value(QStringLiteral("showDownPathDialog"), 0).toInt();

    // When the key is missing the default is 1073741824 bytes; values below the floor are raised
    // to it, as for uploads.
    downloadChunkSize = qMax(kMinChunkSize,
                             ini.value(QStringLiteral("downloadChunkSize"), Q_INT64_C(1073741824)).toLongLong());
    qDebug() << "read downloadChunkSize from Launcher.ini:" << downloadChunkSize;

    retryUploadMaxCount = ini.value(QStringLiteral("retryUploadMaxCount"), 3).toInt();
    // The working value starts as a copy of the configured one, and so does the download wait
    // below.
    configLoopWaitUploadTaskTimeInSec = ini.value(QStringLiteral("loopWaitUploadTaskTimeInSec"), 10).toInt();
    loopWaitUploadTaskTimeInSec = configLoopWaitUploadTaskTimeInSec;
    configLoopWaitDownloadTaskTimeInSec = ini.value(QStringLiteral("loopWaitDownloadTaskTimeInSec"), 1).toInt();
    loopWaitDownloadTaskTimeInSec = configLoopWaitDownloadTaskTimeInSec;
    // A missing key or any value below 30 gives 30.
    loopDownTaskFileMaxCount = qMax(30, ini.value(QStringLiteral("loopDownTaskFileMaxCount"), 0).toInt());
    useStreamToDown = ini.value(QStringLiteral("USE_STREAM_TO_DOWN"), 1).toInt();
    downloadTargetName = readString(ini, QStringLiteral("downloadTargetName"));
    downloadAssetLibTargetName = readString(ini, QStringLiteral("downloadAssetLibTargetName"));

    // A missing key or 0 means 5; the result is then capped by the cores, so a setting of 8 on 4
    // cores gives 4.
    int configCurrentMaxUpNum = ini.value(QStringLiteral("MAX_CURRENT_UPLOAD_NUM"), 0).toInt();
    if (configCurrentMaxUpNum == 0)
        configCurrentMaxUpNum = 5;
    const int cores = QThread::idealThreadCount();
    qDebug() << "system cup cupCores:" << cores;
    currentUploadNum = qMin(configCurrentMaxUpNum, cores);
    qDebug() << "from Launcher.ini currentUploadNum :" << currentUploadNum
             << " configCurrentMaxUpNum:" << configCurrentMaxUpNum;

    // Constant request header value, kept as a setting with its usual default.
    zebIgnoreHeader = readString(ini, QStringLiteral("ZEBINGORE"));
    if (zebIgnoreHeader.isEmpty())
        zebIgnoreHeader = QStringLiteral("ZEB");
    tenantListSignKey = readString(ini, QStringLiteral("TenantListSignKey"));
    if (tenantListSignKey.isEmpty())
        tenantListSignKey = QStringLiteral("Tn7vQk2");

    // Work run on the global pool then runs at most currentUploadNum at a time.
    QThreadPool::globalInstance()->setMaxThreadCount(currentUploadNum);
    return true;
}
