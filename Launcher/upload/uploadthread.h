#pragma once

#include "database/tasks.h"

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

class MultipartForm;
class QNetworkAccessManager;
class QNetworkRequest;

// Woken whenever the manager appends to uploadTaskWorkQueue, so an idle worker takes the task
// at once instead of at the end of its poll. Waited on with uploadTaskWorkQueueMutex held.
extern QWaitCondition uploadTaskWorkQueueCondition;

// Result of one chunk request.
struct UPLOAD_RERELT
{
    QString realId;
    int chunk = 0;
    int chunkBytes = 0;
    bool success = false;
    bool noAnswer = false; // the platform did not answer (no reply, or its gateway's 502 to 504)
    QString message;
};

// Bytes of one chunk of a file; empty when the file cannot be opened.
QByteArray getChunk(const QString &filePath, qint64 chunk, qint64 chunkSize);
// The same, appended to target; returns the number of bytes appended, -1 when the file cannot be
// opened. With expected set, that many bytes are read (fewer when the file now holds fewer).
qint64 appendChunk(const QString &filePath, qint64 chunk, qint64 chunkSize, QByteArray *target, qint64 expected = -1);
// Bytes of the last chunk of the file as it is now.
qint64 getLastChunkSize(const QString &filePath, qint64 chunkSize);

// What a local source file is to this process: a regular file it can open for reading; nothing
// at the path, or something other than a file; or a file it may not read, or a path in a folder
// it may not enter (where it cannot tell whether a file is there at all).
enum class LocalFileState { Readable, Missing, Unreadable };
LocalFileState localFileState(const QString &filePath);
// The reason given for a source file that is there but cannot be read.
inline const QString kUnreadableLocalFileText = QStringLiteral("无法读取本地文件,请检查文件是否存在及读取权限");

// An upload worker: takes tasks from uploadTaskWorkQueue one at a time, checks whether the
// resource exists, sends the file (children first) in chunks over HTTP or copies it into the
// reserved shared folder, registers the resource, and reports each step by queued signals.
// Every request blocks this thread for at most 180000 ms.
class UploadThread : public QThread
{
    Q_OBJECT
public:
    explicit UploadThread(QObject *parent = nullptr);
    ~UploadThread() override;

    // The worker finishes the task in hand, then leaves its loop.
    void stop();
    bool isStopping() const { return mCanceled.loadAcquire() != 0; }

    // Milliseconds an idle worker waits for a task before it counts an empty poll.
    static void setIdleWaitMs(int ms);
    // Milliseconds a chunk request may go without sending or receiving a byte before it is
    // given up as stalled (60 s).
    static void setStallTimeoutMs(int ms);

    // Speed measurement: a time-weighted mean of the last samples, in bytes per second.
    void addSpeedSample(qint64 bytes, qint64 elapsedMs);
    double computeUploadSpeed();
    // Worded as in the download list (transferSpeedText).
    static QString formatSpeed(double bytesPerSecond);

    // Storage names.
    static QString createSourceName(const UPLOAD_TASK *task);
    static QString sanitizeStorageName(const QString &name);
    static QString createTargetFileName(const UPLOAD_TASK *task);

    // Request texts.
    static QString createGetOffsizeRequest(const UPLOAD_TASK *task);
    static QString createResourceAddRequest(const UPLOAD_TASK *task);
    static QJsonObject createResourceFileInfo(const UPLOAD_TASK *task);
    static qint64 computeChunkUploadedSize(const UPLOAD_TASK *task, int chunk);
    // Whether the root of the shared folder is reachable.
    static bool isShareUncPath(const QString &uncPath, const QString &relativePath);

    // The words that end the reason of an upload that failed for want of the platform
    // (PlatformOutage::returnPromise): the row waits for the platform and goes on once it answers.
    static QString platformReturnPromise();

public slots:
    void tryDeleteThread();
    void pauseSlot(QString tskId);
    void reStartSlot(QString tskId);
    void yield(QString fromTskId);
    void resume();

signals:
    void noticeStatusChange(QString id, int status);
    void uploadTaskToDbSig(QString id, qlonglong uploadedSize, int status, QString realId, QString sourceName);
    void percentSign(QString id, bool currentChunkFinished);
    void uploadFinishedSlot(QString id);
    void upThreadFinished(UploadThread *thread);

protected:
    void run() override;

private:
    struct HttpResult
    {
        int status = 0;
        QByteArray body;
        bool stalled = false; // nothing went either way for the stall time
    };
    struct SpeedSample
    {
        qint64 bytes = 0;
        qint64 elapsedMs = 0;
    };

    void runTask(UPLOAD_TASK *task);
    // Whether the local file is still the one recorded for the task (size and modification
    // time) and the one this attempt began to send.
    static bool fileAsRecorded(const UPLOAD_TASK *task);
    static QString fileChangedText(const UPLOAD_TASK *task);
    bool processUpload(UPLOAD_TASK *task);
    void sendErrorRecordInfo();
    void recordSpeed(UPLOAD_TASK *task, qint64 uploadedSize);

    // Copy mode (uploadcopy.cpp).
    bool copyFile(UPLOAD_TASK *task);

    // The chunk protocol (uploadchunks.cpp).
    // The task failed because the platform did not answer: the reason says so.
    static void failUnanswered(UPLOAD_TASK *task, const HttpResult &reply);
    void startAddFile(UPLOAD_TASK *task);
    void createAddFileRequest(UPLOAD_TASK *task, MultipartForm *form);
    // One GET of the resume queries; false (the task failed with its reason) unless the reply
    // is a 200 whose JSON code is 0, which is then in *object.
    bool resumeQuery(UPLOAD_TASK *task, const QString &url, const char *label, QJsonObject *object);
    void getChunkRecord(UPLOAD_TASK *task);
    void getOffSize(UPLOAD_TASK *task);
    void runChunkLoop(UPLOAD_TASK *task);
    UPLOAD_RERELT mUpload2(UPLOAD_TASK *task, const QString &chunk);
    int createUpload2Request(UPLOAD_TASK *task, int chunk, MultipartForm *form);

    // Registration (uploadregistration.cpp).
    bool resourceExist(const QString &resourceId);
    void startAddResource(bool isRetry);

    // Requests and their replies (uploadrequests.cpp).
    // One blocking request with the worker's access manager; status 0 and the bytes read so
    // far after the time-out or a network failure.
    HttpResult send(const QByteArray &verb, const QNetworkRequest &request, const QByteArray &body);
    HttpResult sendForm(const QString &url, MultipartForm *form);
    // The same for a large body, on a connection of its own: the access manager hands an
    // upload to its network thread in 32 KiB pieces, each a round trip through this thread,
    // which halves the throughput of chunk uploads.
    HttpResult postDirect(const QNetworkRequest &request, const QByteArray &body);
    QNetworkRequest uploadServiceRequest(const QString &url) const;
    // The body of a reply as a JSON object; isObject says whether it was one.
    static QJsonObject replyObject(const QByteArray &body, bool *isObject = nullptr);
    static bool noAnswer(const HttpResult &reply);
    static QString noAnswerText(const HttpResult &reply);
    // Why an answer of the platform is not the one asked for, in the user's words: an error
    // status, or a body that cannot be read (readable false) or that says no.
    static QString answerFailureText(int status, bool readable);

    QAtomicInt mCanceled;
    int mIdleCount = 0;
    QNetworkAccessManager *mNetManager = nullptr;
    QString mTaskId;
    UPLOAD_TASK *mUploadTask = nullptr;
    QStringList mChunkList;
    QByteArray mBodyBuffer; // the chunk request bodies, built in place
    QStringList hasUpChunkList;
    QElapsedTimer mSpeedTimer;
    qint64 mLastSampleBytes = 0;
    QList<SpeedSample> mSpeedSamples;
    int mMaxSpeedSamples = 5;
    double mLastSpeed = 0;
};

Q_DECLARE_METATYPE(UploadThread *)
