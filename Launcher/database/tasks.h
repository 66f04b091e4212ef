#pragma once

#include <QJsonArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

// One download task: a row of TSK_DOWNLOAD plus the fields a running task keeps in memory.
// A plain value: copies copy every field, the file list included.
struct DOWNLOAD_TASK
{
    QString ID;
    QString TENANTID;
    QString USERID;
    QString FOLDERRESID;
    int TOTALCOUNT = 0;
    QString TASKID;
    int STATUS = 1;
    int DOWNLOADSTATUS = 0;
    qint64 FILESIZE = 1;
    qint64 PROGRESS = 0;
    QString RESOURCEID;
    QString FAVID;
    QString CREATED;
    QString FINISHED;
    QString ERRORINFO;
    QString REQUESTID;
    QString TASKFILEINFO;
    QString NAME;
    QString HI_PATH;
    QString LOW_PATH;
    QString FOLDERPATH;
    int DOWNPART = 0;
    QString DOWNLOADPATH;
    int priority = 0; // PRIORITY
    // In memory only.
    QString speed;
    int fileInfoRetryCount = 0;
    int copyBlockSize = 1024;
    int errorKind = 0;
    qint64 totalSize = 0;
    QJsonArray fileList;
    // The folder the task's files go to, set when the manager queues it; when empty the
    // worker takes DOWNLOADPATH with FOLDERPATH below it.
    QString targetFolder;
    // Whether the task's file list, and with it its size, is known (lists only; FILESIZE is 1
    // until then).
    int sizeKnown = 0;
    // Set by the worker: every file of the task is complete on disk.
    bool filesComplete = false;
    // Set by the worker when the task failed because the platform gave no answer.
    bool platformUnreachable = false;
};
using DownLoadTask = DOWNLOAD_TASK;

enum DownloadTaskStatus {
    DownloadWaiting = 0,
    DownloadPreparing = 1,
    DownloadPaused = 2,
    Downloading = 3,
    DownloadFailed = 4,
    DownloadFinished = 5,
    DownloadDeleted = 6,
};

// One upload task: a row of TSK_UPLOAD plus the fields a running task keeps in memory.
// The record does not own its children; the upload manager owns every task it holds. A copy
// shares the child pointers of the original, and destroying a record only empties its list.
struct UPLOAD_TASK
{
    UPLOAD_TASK() = default;
    UPLOAD_TASK(const UPLOAD_TASK &) = default;
    UPLOAD_TASK(UPLOAD_TASK &&) = default;
    UPLOAD_TASK &operator=(const UPLOAD_TASK &) = default;
    UPLOAD_TASK &operator=(UPLOAD_TASK &&) = default;
    ~UPLOAD_TASK() { children.clear(); }

    QString ID;
    int STATUS = 0;
    int DOMAINTYPE = 0;
    int FILENAMERULE = 1;
    bool ISVASEPARATE = false;
    QString SOURCE;
    QString PARENTID;
    QString TARGETFOLDERID;
    QString DOMAINID;
    QString SCPINID;
    QString ERRORDESC;
    QString FILENAME;
    QString FILEPATH;
    QString RELATIVEFOLDER;
    QString PATH;
    int retryCount = 0;
    int CONCURRENTUP = 0;
    QStringList taskIds;
    QString speed = QStringLiteral("0 B/s");
    bool merging = false;
    int chunkCount = 0;
    qint64 TOTALUPLOADEDSIZE = 0;
    qint64 TOTALFILESIZE = 0;
    qint64 FILESIZE = 0;
    qint64 UPLOADEDSIZE = 0;
    QString CREATED;
    QString FINISHED;
    QString RESOURCEID;
    QString RESOURCENAME;
    int TYPE = 0;
    QString CCID;
    QString BATCHID;
    QString DESTFILEPATH;
    int ISOSS = 0;
    int STORAGETYPE = 0;
    QString DESTUNCPATH;
    QString DESTRELATIVEPATH;
    QString METADATAINFO;
    QString TASKINFO;
    QString EXTENSIONINFO;
    QString TAGS;
    QString CREATEUSERID;
    QString TENANTID;
    QString REALID;
    QString SOURCENAME;
    qint64 serverOffset = 0;
    // Set by the worker when the task failed because the platform gave no answer.
    bool platformUnreachable = false;
    // Modification time (ms) of the local file when the worker began sending it in this attempt.
    qint64 attemptFileTimeMs = -1;
    qint64 CHUNKSIZE = 0;
    QString LASTMODIFIED;
    QList<UPLOAD_TASK *> children;
};

enum UploadTaskStatus {
    UploadDeleted = 0,
    UploadFailed = 1,
    UploadWaiting = 2,
    UploadPaused = 3,
    Uploading = 4,
    UploadMerging = 5,
    UploadFinished = 6,
};

Q_DECLARE_METATYPE(DOWNLOAD_TASK *)
Q_DECLARE_METATYPE(UPLOAD_TASK *)
