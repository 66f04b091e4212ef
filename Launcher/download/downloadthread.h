#pragma once

#include "database/tasks.h"
#include "transferspeed.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QThread>
#include <QUrl>

#include <atomic>

class QEventLoop;
class QFile;
class QNetworkAccessManager;
class QNetworkReply;

// One file of the task in hand.
struct DownloadFileInfo
{
    enum Type { ThroughService = 0, DirectUrl = 1, Copy = 2 };
    int type = ThroughService;
    QString source;       // ThroughService: file name; DirectUrl: the URL; Copy: the local source path
    QString pathId;       // ThroughService: storage path id
    QString relativePath; // ThroughService: folder below the storage path
    QString targetFileName; // full local target path
    qint64 fileSize = 0;
    qint64 downloadedSize = 0;
};

// A download worker: takes tasks from downTaskWorkQueue one after the other and fetches every
// file of a task into its folder, over HTTP in byte ranges or as a copy from the shared
// storage. Data goes to a partial file beside the target as it arrives and the partial file
// becomes the target only when it is complete; an interrupted file resumes from the bytes on
// disk. The worker reports by signals (queued at the manager) and never decides that a task
// has finished: the manager compares PROGRESS with the sizes.
//
// The object lives on the thread that made it; run() and every request run on the worker's own
// thread, with its own network access manager.
// The run loop and the task's file list are in downloadthread.cpp, the range requests in
// downloadranges.cpp, the partial files and the copy in downloadpartialfiles.cpp.
class DownloadThread : public QThread
{
    Q_OBJECT
public:
    explicit DownloadThread(QObject *parent = nullptr);
    ~DownloadThread() override;

    // The tenant named in download-service addresses.
    void setTenantId(const QString &tenantId) { mTenantId = tenantId; }
    // Ends the run loop at the next check; a request in flight is given up.
    void stop();

    // Tests shorten the idle poll (10000 ms) and the retry budget of unproductive requests.
    static void setIdlePollMsForTesting(int ms);
    static int idlePollMs();
    // A range request that brings no byte for this long is given up and asked again (tests
    // shorten it; 0 or less restores the default).
    static constexpr int kStallTimeoutMs = 60000;
    static void setStallTimeoutMsForTesting(int ms);
    // A range request that brings no byte for this long shows the bytes on disk; its speed goes
    // on with the pause counted (TransferRate) and is none once nothing came for its span.
    static constexpr int kQuietReplyMs = 1000;
    // Range requests in a row that bring no data before a file fails.
    static constexpr int kMaxUnproductiveRequests = 3;
    // Empty polls in a row after which an idle worker ends.
    static constexpr int kMaxIdlePolls = 60;
    // Time-out of the size requests, in milliseconds.
    static constexpr int kSizeRequestTimeoutMs = 180000;
    // Progress notices during a range request: one when this many bytes have come since the last.
    static constexpr qint64 kProgressNoticeBytes = 512000;
    // A task's speed takes a new figure at most this often; a moving task reports at this pace too.
    static constexpr int kSpeedWindowMs = 1000;

signals:
    // Tasks are named by their row's ID.
    void noticeDescSignal(DownLoadTask *pTask);
    void noticeStatusChange(QString id, int status);
    void percentSign(QString id, bool currentFileFinished, QString targetName);
    void updateTaskDataToDB(DownLoadTask *pTask);
    void downloadFinishedSign(QString id);
    void downThreadFinished(DownloadThread *thread);

protected:
    void run() override;

private slots:
    void httpReadyRead();
    void networkReplyProgress(qint64 bytesRead, qint64 totalBytes);
    void httpFinished();

private:
    enum class ReplyCheck { Pending, Accepted, Rejected };

    // The run loop: serves tasks until stopped or idle too long.
    void serve();
    void endTaskAfterException();
    bool init();
    bool downloadFile(DownloadFileInfo *file);
    bool copyFile(DownloadFileInfo *file);
    bool onDownload(int curChunk, qint64 start, qint64 end);
    // listedSize: the size the task's file list gives, -1 when it gives none.
    bool getFileSize(const QUrl &url, qint64 listedSize);
    bool getFileSizeByFullPath(const QString &pathId, const QString &relativePath, const QString &fileName,
                               qint64 listedSize);
    // Fails the task for a size request that brought no size.
    void failSizeRequest(QNetworkReply *reply, const QString &why);
    // Opens a partial file for appending; a failure names target (path when empty) and its cause.
    QFile *openFileForWrite(const QString &path, const QString &target = QString());
    // Renames the complete partial file to the target; false (and the task failed) when it cannot.
    bool finishFile(DownloadFileInfo *file);
    // Fails the task for the partial file of target that is no longer where it was written: its
    // folder was deleted or moved, or the file itself.
    void failFileGone(const QString &target);
    // Ends the reply in flight once its partial file is gone: what it would still bring has no
    // name on disk.
    void checkPartialFile();
    // Bytes of a file of the task on disk, complete or partial; at most listedSize when it is
    // above 0.
    qint64 bytesOnDisk(const QString &target, qint64 listedSize) const;
    void recycleDownloadFile();
    QString targetFolderPath() const;
    QString partialPath(const QString &target) const;
    void updateTaskProgress();
    bool keepGoing() const;
    QNetworkAccessManager *netManager();
    void abortReply();
    // Runs a size request and returns its reply once finished, or null after the time-out.
    QNetworkReply *waitForSizeReply(QNetworkReply *reply);
    // Reports the progress on disk of a reply that brings nothing for a while, and its speed
    // again whenever that changes (down to none).
    void noticeQuietReply();
    // Tells the task's speed that the bytes of the reply written so far have come now.
    void noteArrival();
    // The task's speed (TransferRate). restartSpeed measures afresh from progress; measureSpeed
    // records progress and takes a new figure once kSpeedWindowMs have passed since the last,
    // and then returns true.
    void restartSpeed(qint64 progress);
    bool measureSpeed(qint64 progress);
    // The speed text of the rate now; empty when there is none.
    QString speedFigure();
    // Checks the status and the Content-Range of the reply in flight before its body is written.
    void checkRangeReply();
    QString serviceUrl(const char *path, const QString &pathId, const QString &relativePath,
                       const QString &fileName) const;

    QString mTaskId;    // the record's ID, named in the signals
    QString mTaskRowId; // the record's ID: names the partial files of the task
    QString mTaskName;
    QString mFolderResId;
    QString mTenantId;
    int mIdleCount = 0;
    std::atomic_bool mCanceled{false};
    DOWNLOAD_TASK *mDownLoadTask = nullptr;
    qint64 mFileSize = 0;
    qint64 mLastProgress = 0;
    QElapsedTimer mSpeedClock; // since the speed's last figure
    TransferRate mRate;
    QList<DownloadFileInfo *> mFileList;
    QUrl mUrl;
    QNetworkAccessManager *mNetManager = nullptr;
    QNetworkReply *mReply = nullptr;
    QFile *mFile = nullptr;
    DownloadFileInfo *mCurrentFile = nullptr;

    // The range request in flight.
    qint64 mRequestStart = 0;   // first byte asked for
    qint64 mRequestEnd = 0;     // last byte asked for
    qint64 mReplyBase = 0;      // file size when the reply's body began
    qint64 mReplyWritten = 0;   // body bytes of this reply written to the file
    qint64 mReplyLimit = 0;     // body bytes this reply may bring
    ReplyCheck mReplyCheck = ReplyCheck::Pending;
    QString mReplyFailure;      // why the reply was refused, for the failure text
    QElapsedTimer mLastData;    // since the reply last brought bytes
    bool mStalled = false;      // the reply was given up for bringing nothing
    bool mQuietNoticed = false; // a reply bringing nothing has been reported as such
    QElapsedTimer mQuietFigure; // since the speed's last figure while nothing comes
    QByteArray mBuffer;         // one read of the reply, reused
    QEventLoop *mWaitLoop = nullptr; // the wait of the request in flight
};
