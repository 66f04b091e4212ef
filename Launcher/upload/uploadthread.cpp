/*
 * Runs one upload worker. run waits on the shared queue, takes the first task and claims it as
 * Uploading unless it was paused or deleted while queued. runTask then resets what the last
 * attempt left, skips sending when the resource already exists, and sends the children before the
 * parent through processUpload. It then checks that every file is still as recorded, and registers
 * the resource while the status is UploadMerging. processUpload checks the local file and then
 * copies it (workMode 0) or runs the chunk protocol (workMode 1). Status changes go through the
 * locked accessors because the manager may pause or delete the task at any time.
 */
#include "upload/uploadthread.h"

#include "global.h"
#include "inlinefunctions.h"
#include "transferspeed.h"
#include "upload/uploadtaskfields.h"

#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QMutexLocker>
#include <QNetworkAccessManager>

#include <cmath>

QWaitCondition uploadTaskWorkQueueCondition;

namespace {

// Each empty pass counts, including early wakes that find the queue already emptied by another
// worker. With the default 10000 ms wait, a worker leaves after 61 empty passes, about ten minutes
// if nothing wakes it.
const int kMaxIdlePolls = 60;
// Atomic because the static setter may run on any thread while workers read the value.
QAtomicInt idleWaitMs(10000);

// The file name split at its last dot, when that dot is not the first character.
void splitFileName(const QString &fileName, QString *stem, QString *extension)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    // dot > 0 keeps a leading dot in the stem: ".bashrc" gives stem ".bashrc" and no extension,
    // "a.tar.gz" gives "a.tar" and "gz", and "name." gives "name" and an empty extension.
    if (dot > 0) {
        *stem = fileName.left(dot);
        *extension = fileName.mid(dot + 1);
    } else {
        *stem = fileName;
        extension->clear();
    }
}

} // namespace

UploadThread::UploadThread(QObject *parent)
    : QThread(parent)
{
}

UploadThread::~UploadThread()
{
    qDebug() << "~UploadThread() be invoke mTaskId:" << mTaskId;
}

void UploadThread::stop()
{
    // The release store pairs with the acquire load in isStopping. wakeAll wakes every worker
    // waiting on the shared condition; the others find the queue empty and poll again.
    mCanceled.storeRelease(1);
    uploadTaskWorkQueueCondition.wakeAll();
}

void UploadThread::setIdleWaitMs(int ms)
{
    // Clamped to at least 1 ms, so 0 or a negative value waits 1 ms.
    idleWaitMs.storeRelease(qMax(1, ms));
}

void UploadThread::tryDeleteThread()
{
    qDebug() << "tryDeleteThread be invoke mTaskId:" << mTaskId;
    // The object is deleted by the event loop of the thread it belongs to, not by the loop in run.
    deleteLater();
}

// Does nothing; a pause reaches the worker only through the task's STATUS, which runTask reads
// between files.
void UploadThread::pauseSlot(QString)
{
}

void UploadThread::reStartSlot(QString)
{
}

void UploadThread::yield(QString)
{
}

void UploadThread::resume()
{
}

void UploadThread::run()
{
    // Created inside run, so the manager belongs to the worker thread; it is deleted at 218 on
    // that same thread.
    mNetManager = new QNetworkAccessManager;
    while (!isStopping()) {
        mTaskId.clear();
        UPLOAD_TASK *task = nullptr;
        bool heldBack = false;
        {
            QMutexLocker locker(&uploadTaskWorkQueueMutex);
            if (uploadTaskWorkQueue.isEmpty() && !isStopping())
                uploadTaskWorkQueueCondition.wait(&uploadTaskWorkQueueMutex, ulong(idleWaitMs.loadAcquire()));
            if (uploadTaskWorkQueue.isEmpty()) {
                qDebug() << "UploadThread uploadTaskWorkQueue isEmpty in sleep";
            } else if (!isStopping()) {
                // Taken under the queue mutex, so no two workers get the same entry. A null entry
                // is removed and counted as an empty poll.
                task = uploadTaskWorkQueue.takeFirst();
                if (task) {
                    mUploadTask = task;
                    mTaskId = task->ID;
                    // A task paused or deleted while it waited in the queue keeps that status.
                    heldBack = !claimTaskStatus(task, Uploading);
                }
            }
        }
        if (!task) {
            if (isStopping())
                break;
            qDebug() << "UploadThread mUploadTask isEmpty in sleep threadId:" << QThread::currentThreadId();
            if (++mIdleCount > kMaxIdlePolls)
                mCanceled.storeRelease(1);
            continue;
        }
        mIdleCount = 0;
        // A held-back task is not sent, but uploadFinishedSlot is still emitted for it, as for
        // every non-null task taken.
        if (!heldBack) {
            emit noticeStatusChange(mTaskId, Uploading);
            runTask(task);
        }
        emit uploadFinishedSlot(mTaskId);
    }
    delete mNetManager;
    mNetManager = nullptr;
    emit upThreadFinished(this);
    qDebug() << "UploadThread emit finished";
}

bool UploadThread::fileAsRecorded(const UPLOAD_TASK *task)
{
    const QFileInfo info(task->FILEPATH);
    if (!info.isFile() || info.size() != task->FILESIZE)
        return false;
    const QDateTime modified = info.lastModified();
    // The seconds are compared as decimal text, so LASTMODIFIED must hold the plain number with no
    // padding or fraction.
    if (QString::number(modified.toSecsSinceEpoch()) != task->LASTMODIFIED)
        return false;
    // Within the second recorded: a file saved again since this attempt began differs here.
    return task->attemptFileTimeMs < 0 || modified.toMSecsSinceEpoch() == task->attemptFileTimeMs;
}

QString UploadThread::fileChangedText(const UPLOAD_TASK *task)
{
    switch (localFileState(task->FILEPATH)) {
    case LocalFileState::Missing:
        return QStringLiteral("file is not exists");
    case LocalFileState::Unreadable:
        return kUnreadableLocalFileText;
    case LocalFileState::Readable:
        break;
    }
    // Reached only for a readable file, so the text given is that it changed after submission.
    return QStringLiteral("本地文件在提交后已被修改,请重新开始上传");
}

void UploadThread::runTask(UPLOAD_TASK *task)
{
    // Each attempt starts without the reason of the one before.
    task->platformUnreachable = false;
    task->ERRORDESC.clear();
    // -1 makes fileAsRecorded skip the millisecond check until processUpload records the time this
    // attempt starts from.
    task->attemptFileTimeMs = -1;
    for (UPLOAD_TASK *child : qAsConst(task->children)) {
        child->platformUnreachable = false;
        child->ERRORDESC.clear();
        child->attemptFileTimeMs = -1;
        // The status an earlier attempt left on a file (its video failed or was paused) is not
        // this attempt's: a file whose bytes are all sent is done, any other is to be sent.
        setTaskStatus(child, taskUploadedSize(child) < child->FILESIZE ? UploadWaiting : UploadMerging);
    }
    if (resourceExist(task->RESOURCEID)) {
        // The resource is marked finished only if the task is still Uploading; either way nothing
        // is sent.
        if (replaceTaskStatus(task, Uploading, UploadFinished))
            qDebug() << "resourceExist uploadFinished";
        return;
    }
    if (task->children.isEmpty()) {
        processUpload(task);
    } else {
        for (UPLOAD_TASK *child : qAsConst(task->children)) {
            // A pause or deletion of the video also holds for its remaining files.
            const int parentStatus = taskStatus(task);
            // Checked before each child, so a pause takes effect between files, not during one.
            if (parentStatus == UploadPaused || parentStatus == UploadDeleted)
                return;
            if (taskUploadedSize(child) < child->FILESIZE) {
                if (child->DESTFILEPATH.isEmpty()) {
                    child->DESTUNCPATH = task->DESTUNCPATH;
                    // A child with no destination of its own inherits the parent's.
                    child->DESTFILEPATH = task->DESTFILEPATH;
                    child->DESTRELATIVEPATH = task->DESTRELATIVEPATH;
                }
                processUpload(child);
            }
            emit percentSign(task->ID, true);
            // A failed child fails the parent but the loop goes on with the later children; the
            // last failed child's reason is the one that remains.
            if (taskStatus(child) == UploadFailed) {
                setTaskStatus(task, UploadFailed);
                task->ERRORDESC = QStringLiteral("文件") + child->FILENAME + QStringLiteral("上传失败");
                if (!child->ERRORDESC.isEmpty())
                    task->ERRORDESC += QStringLiteral(":") + child->ERRORDESC;
                task->platformUnreachable = child->platformUnreachable;
            }
        }
        // The parent file itself is sent only when no child failed.
        if (taskStatus(task) != UploadFailed)
            processUpload(task);
    }
    if (taskStatus(task) == UploadMerging) {
        // What was sent must be the files as they were recorded: a file changed meanwhile is
        // not registered.
        QList<UPLOAD_TASK *> files = task->children;
        // A copy of the list, with the parent checked last, so task->children is left unchanged.
        files.append(task);
        for (const UPLOAD_TASK *file : qAsConst(files)) {
            if (fileAsRecorded(file))
                continue;
            // Replaced only while still merging, so a pause or deletion that arrived meanwhile is
            // kept; the loop stops at the first changed file either way.
            if (replaceTaskStatus(task, UploadMerging, UploadFailed)) {
                task->ERRORDESC = file == task ? fileChangedText(file)
                                               : QStringLiteral("文件") + file->FILENAME + QStringLiteral("上传失败:")
                                                     + fileChangedText(file);
            }
            break;
        }
    }
    if (taskStatus(task) == UploadMerging)
        startAddResource(false);
}

void UploadThread::sendErrorRecordInfo()
{
    qDebug() << "UploadThread sendErrorRecordInfo";
    // mUploadTask is the task taken from the queue, so a child that fails here also marks its
    // parent failed.
    if (mUploadTask)
        setTaskStatus(mUploadTask, UploadFailed);
}

bool UploadThread::processUpload(UPLOAD_TASK *task)
{
    const QFileInfo info(task->FILEPATH);
    const LocalFileState state = localFileState(task->FILEPATH);
    if (state != LocalFileState::Readable) {
        qWarning() << "UploadThread processUpload file is not a readable file:" << task->FILEPATH;
        // A separated file fails itself too, so that its video names it and says why.
        setTaskStatus(task, UploadFailed);
        task->ERRORDESC = state == LocalFileState::Missing ? QStringLiteral("file is not exists")
                                                           : kUnreadableLocalFileText;
        sendErrorRecordInfo();
        return false;
    }
    // The file sent is the one recorded when the task was submitted (or last started by the
    // user): one changed since is not sent in its place.
    task->attemptFileTimeMs = -1;
    if (!fileAsRecorded(task)) {
        qWarning() << "UploadThread processUpload file changed:" << task->FILEPATH << info.size() << task->FILESIZE;
        setTaskStatus(task, UploadFailed);
        task->ERRORDESC = fileChangedText(task);
        sendErrorRecordInfo();
        return false;
    }
    task->attemptFileTimeMs = info.lastModified().toMSecsSinceEpoch();
    task->CHUNKSIZE = uploadChunkSizeForFile(task->FILESIZE);
    if (workMode == 0 && task->SOURCENAME.isEmpty())
        task->SOURCENAME = createSourceName(task);
    // Reports the state before anything is sent, with the chunk size and source name just set.
    emit uploadTaskToDbSig(task->ID, taskUploadedSize(task), taskStatus(task), task->REALID, task->SOURCENAME);

    if (workMode == 0) {
        copyFile(task);
        return true;
    }
    // Modes other than 0 and 1 send nothing and leave the status as it is.
    if (workMode != 1)
        return true;

    startAddFile(task);
    if (taskStatus(task) == UploadFailed) {
        sendErrorRecordInfo();
        return false;
    }
    // The chunk requests need the id that AddFile returns; without one the task fails before any
    // chunk is sent.
    if (task->REALID.isEmpty()) {
        task->ERRORDESC = QStringLiteral("AddFile return realId isEmpty");
        setTaskStatus(task, UploadFailed);
        sendErrorRecordInfo();
        return false;
    }
    runChunkLoop(task);
    return true;
}

// ---- speed

void UploadThread::addSpeedSample(qint64 bytes, qint64 elapsedMs)
{
    mSpeedSamples.append({bytes, elapsedMs});
    // Keeps only the newest mMaxSpeedSamples (5) samples, dropping the oldest first.
    while (mSpeedSamples.size() > mMaxSpeedSamples)
        mSpeedSamples.removeFirst();
}

void UploadThread::recordSpeed(UPLOAD_TASK *task, qint64 uploadedSize)
{
    // Bytes sent since the last sample over the time since the timer was last restarted; both are
    // reset below for the next sample.
    addSpeedSample(uploadedSize - mLastSampleBytes, mSpeedTimer.elapsed());
    setTaskSpeed(task, formatSpeed(computeUploadSpeed()));
    mSpeedTimer.restart();
    mLastSampleBytes = uploadedSize;
}

double UploadThread::computeUploadSpeed()
{
    if (mSpeedSamples.isEmpty())
        return 0;
    qint64 totalMs = 0;
    for (const SpeedSample &s : qAsConst(mSpeedSamples))
        totalMs += s.elapsedMs;
    double weighted = 0;
    double weights = 0;
    if (totalMs > 0) {
        for (const SpeedSample &s : qAsConst(mSpeedSamples)) {
            if (s.elapsedMs <= 0)
                continue;
            const double weight = double(s.elapsedMs) / double(totalMs);
            // Weights are elapsed/total, so the mean is total bytes over total time. For example,
            // (2000 B, 1000 ms) and (2000 B, 2000 ms) give 2000×1/3 + 1000×2/3 = 1333.3 B/s = 4000
            // B / 3 s. Samples with zero time are skipped, so the weights may sum to less than 1,
            // hence the division by weights.
            weighted += (double(s.bytes) * 1000.0 / double(s.elapsedMs)) * weight;
            weights += weight;
        }
    }
    double speed = weights > 0 ? weighted / weights : 0;
    // A speed of zero, or one equal to the last, gets 100 added: zero reports 100, and a second
    // 1333.3 in a row reports 1433.3.
    if (std::fabs(speed) < 1e-6 || std::fabs(speed - mLastSpeed) < 1e-6)
        speed += 100;
    mLastSpeed = speed;
    return speed;
}

QString UploadThread::formatSpeed(double x)
{
    return transferSpeedText(x);
}

// ---- storage names

QString UploadThread::sanitizeStorageName(const QString &name)
{
    // The name becomes a file name on the shared storage: no separators, no reserved characters.
    return sanitizeFileName(name).left(224);
}

QString UploadThread::createSourceName(const UPLOAD_TASK *task)
{
    QString stem;
    QString extension;
    splitFileName(task->FILENAME, &stem, &extension);
    // Rule 2 gives the file's stem and a uuid, and rule 3 gives the resource name and a uuid. Any
    // other rule gives a uuid and a kind chosen by extension, tried in the order video, audio,
    // picture, document, with ATTACHMENT when none matches.
    if (task->FILENAMERULE == 2)
        return sanitizeStorageName(stem) + QLatin1Char('_') + uuidString();
    if (task->FILENAMERULE == 3)
        return sanitizeStorageName(task->RESOURCENAME) + QLatin1Char('_') + uuidString();
    QString kind = QStringLiteral("ATTACHMENT");
    if (videoExtensions.contains(extension))
        kind = QStringLiteral("SDV");
    else if (audioExtensions.contains(extension))
        kind = QStringLiteral("MONO");
    else if (pictureExtensions.contains(extension))
        kind = QStringLiteral("IMAGE");
    else if (documentExtensions.contains(extension))
        kind = QStringLiteral("DOCUMENT");
    return uuidString() + QLatin1Char('_') + kind;
}

QString UploadThread::createTargetFileName(const UPLOAD_TASK *task)
{
    QString stem;
    QString extension;
    splitFileName(task->FILENAME, &stem, &extension);
    // For example, SOURCENAME "X_IMAGE" and file "a.png" give "X_IMAGE.png"; a file with no
    // extension gives "X_IMAGE." with a trailing dot.
    return QStringLiteral("%1.%2").arg(task->SOURCENAME, extension);
}
