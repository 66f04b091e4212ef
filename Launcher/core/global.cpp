/*
 * Defines the process-wide values declared in global.h with their start values. Almost all of them
 * are plain variables with no lock, so they are written at start-up and read freely afterwards.
 * The upload token is the one value behind a lock: uploadToken() and setUploadToken() go through a
 * read-write lock so worker threads can read it while the GUI thread replaces it. The work queues
 * and their mutexes are also defined here; callers take the matching mutex around each queue
 * access themselves.
 */
#include "global.h"

#include <QReadWriteLock>

QString hostAddress;
int logRecordToFile = 0;
QString logRecordFilePath;
// These defaults are the same fallbacks that readLauncherSettings applies. A value therefore holds
// even when readLauncherSettings returns early, before reaching its key.
QString source = QStringLiteral("Launcher");
QString twpxUrl;
QString loginPageUrl;
int loginMode = 0;
QString orgCode;
int sourceSystem = 1;
QString mountDisk = QStringLiteral("m");
QString mountPoint;
int useSoftwareOpenGL = 0;
int tabTo = 0;
int needResetToResLibHome = 0;
// 10485760 bytes is 10 MiB, the same floor readLauncherSettings enforces. downloadChunkSize below
// starts at 1 GiB, its default there.
qint64 uploadChunkSize = 10485760;
int showDownPathDialog = 0;
qint64 downloadChunkSize = 1073741824;
int retryUploadMaxCount = 3;
int configLoopWaitUploadTaskTimeInSec = 10;
int loopWaitUploadTaskTimeInSec = 10;
int configLoopWaitDownloadTaskTimeInSec = 1;
int loopWaitDownloadTaskTimeInSec = 1;
int loopDownTaskFileMaxCount = 30;
int useStreamToDown = 1;
QString downloadTargetName;
QString downloadAssetLibTargetName;
// Replaced at start-up by the configured count, 5 when that is 0 or absent, capped at the
// machine's ideal thread count.
int currentUploadNum = 5;
QString portalUrl;
QString portalFAValue = QStringLiteral("000000");
QString privilegeBypassUserId = QStringLiteral("admin");
QString zebIgnoreHeader = QStringLiteral("ZEB");
QString tenantListSignKey = QStringLiteral("Tn7vQk2");

QString appPath;
QString installRoot;
QString iniFilePath;
QString cpuArch;
QString playerExePath;

int maxUploadTaskCount = 12;
int maxDownloadTaskCount = 12;
int workMode = 0;
bool dragUseHightCodeFile = true;
int themeNumber = 1;
int securityMode = 0;
QString appKey;
QString appSecret;
QString projectId;
// Accessed under uploadTokenLock by the two functions below.
QString strUploadToken;
namespace {
// A read-write lock lets many workers read the token at once, while a write waits for all of them
// and blocks them.
QReadWriteLock uploadTokenLock;
} // namespace

QString uploadToken()
{
    QReadLocker locker(&uploadTokenLock);
    // The returned copy is taken while the read lock is held, so a caller never sees a
    // half-replaced string.
    return strUploadToken;
}

void setUploadToken(const QString &token)
{
    QWriteLocker locker(&uploadTokenLock);
    strUploadToken = token;
}
QString downloadTargetId;
QString downloadAssetLibTargetId;
QString domainIds;
QString latestListFolderId;
bool hasClearDownTask = false;
bool useKnn = false;
int systemType = 0;
bool viewerRunning = false;
QString customerLoginCookie;

QJsonObject mountConfig;
QString mountType;
QString mountName;
QString mountRemote;
QString mountS3AccessKeyId;
QString mountS3SecretAccessKey;
QString mountSmbUser;
QString mountSmbHost;

QString uploaderUserId;
QString uploaderUserName;
QString uploaderShowUserName;

const QString audioExtensions = QStringLiteral(".mp3 .s48 .wav .m4a .flac");
const QString documentExtensions = QStringLiteral(
    ".doc .docx .ppt .pptx .xls .xlsx .pdf .vsd .pot .pps .rtf .wps .et .dps .epub .txt .log .xml");
const QString pictureExtensions = QStringLiteral(
    ".gif .jpg .png .jpeg .bmp .tif .nef .raf .cr2 .dng .pef .orf .x3f .mrw .crw .mef .raw .orf .x3f "
    ".sr2 .arw .psd");
const QString videoExtensions = QStringLiteral(
    ".ts .flv .asf .avi .wm .wmp .wmv .ram .rm .rmvb .rp .rpm .rt .smi .smil .m1v .m2p .m2t .m2ts .m2v "
    ".mp2v .mpe .mpeg .mpg .mpv2 .pss .pva .tp .tpr .m4b .m4p .m4v .mp4 .mpeg4 .3g2 .3gp .3gp2 .3gpp "
    ".mov .qt .f4v .hlv .ifo .vob .amv .bik .csf .divx .evo .ivm .mkv .mod .mts .ogm .pmp .scm .tod "
    ".vp6 .webm .xlmv .mkv .mxf .gxf .dat .dv .dav");

// The queues hold raw task pointers. Each queue is meant to be touched only while its mutex is
// locked.
QList<DOWNLOAD_TASK *> downTaskWorkQueue;
QMutex downTaskWorkQueueMutex;
QMutex downloadTaskCountMutex;
QList<UPLOAD_TASK *> uploadTaskWorkQueue;
QMutex uploadTaskWorkQueueMutex;
