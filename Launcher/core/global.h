#pragma once

// Process-wide values of Launcher: the Launcher.ini settings (written once at start-up, read
// everywhere without a lock), the values other components set at run time, the extension
// filter strings and the shared work queues with their mutexes.

#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QString>

struct DOWNLOAD_TASK;
struct UPLOAD_TASK;

// Launcher.ini values, in reading order.
extern QString hostAddress;
extern int logRecordToFile;
extern QString logRecordFilePath;
extern QString source;
extern QString twpxUrl;
extern QString loginPageUrl;
extern int loginMode;
extern QString orgCode;
extern int sourceSystem;
extern QString mountDisk;
extern QString mountPoint;
extern int useSoftwareOpenGL;
extern int tabTo;
extern int needResetToResLibHome;
extern qint64 uploadChunkSize;
extern int showDownPathDialog;
extern qint64 downloadChunkSize;
extern int retryUploadMaxCount;
extern int configLoopWaitUploadTaskTimeInSec;
extern int loopWaitUploadTaskTimeInSec;
extern int configLoopWaitDownloadTaskTimeInSec;
extern int loopWaitDownloadTaskTimeInSec;
extern int loopDownTaskFileMaxCount;
extern int useStreamToDown;
extern QString downloadTargetName;
extern QString downloadAssetLibTargetName;
extern int currentUploadNum;
extern QString portalUrl;
// Two-factor field of the direct portal login, a deployment value.
extern QString portalFAValue;
// The built-in user whom the library's download and drag checks never stop, a deployment value.
extern QString privilegeBypassUserId;
// Value of the constant ZEBINGORE request header, kept as a setting.
extern QString zebIgnoreHeader;
// Signing constant of the tenant-list request; the tenant service knows the same value.
extern QString tenantListSignKey;

// Derived at start-up.
extern QString appPath;
extern QString installRoot;
extern QString iniFilePath;
extern QString cpuArch;
extern QString playerExePath;

// Set by other components at run time.
extern int maxUploadTaskCount;
extern int maxDownloadTaskCount;
extern int workMode;
extern bool dragUseHightCodeFile;
extern int themeNumber;
extern int securityMode;
extern QString appKey;
extern QString appSecret;
extern QString projectId;
extern QString strUploadToken;
// The upload token as the worker threads read it: the GUI thread sets it again when the platform
// issues it after the start (the start-up got none), while workers may be sending.
QString uploadToken();
void setUploadToken(const QString &token);
extern QString downloadTargetId;
extern QString downloadAssetLibTargetId;
extern QString domainIds;
extern QString latestListFolderId;
extern bool hasClearDownTask;
extern bool useKnn;
extern int systemType;
extern bool viewerRunning;
extern QString customerLoginCookie;

// Mount configuration, filled from the environment values.
extern QJsonObject mountConfig;
extern QString mountType;
extern QString mountName;
extern QString mountRemote;
extern QString mountS3AccessKeyId;
extern QString mountS3SecretAccessKey;
extern QString mountSmbUser;
extern QString mountSmbHost;

// Uploader identity, copied at login.
extern QString uploaderUserId;
extern QString uploaderUserName;
extern QString uploaderShowUserName;

// Extension filter strings.
extern const QString audioExtensions;
extern const QString documentExtensions;
extern const QString pictureExtensions;
extern const QString videoExtensions;

// Work queues shared between the managers (GUI thread) and their worker threads.
extern QList<DOWNLOAD_TASK *> downTaskWorkQueue;
extern QMutex downTaskWorkQueueMutex;
extern QMutex downloadTaskCountMutex;
extern QList<UPLOAD_TASK *> uploadTaskWorkQueue;
extern QMutex uploadTaskWorkQueueMutex;
