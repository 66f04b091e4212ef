/*
 * Runs a worker thread that takes download records from the shared queue, turns each record's file
 * list into copy or HTTP jobs, and reports the end of each record to the manager. serve loops
 * until stopped or idle too long. It takes the first queued record still Preparing, marks it held
 * and Downloading, and builds mFileList with sizes through init. It then transfers file by file
 * while keepGoing holds. Shared task fields change only under downTaskFieldMutex. After
 * downloadFinishedSign the worker drops its pointer, because the manager owns the record again.
 */
#include "download/downloadthread.h"

#include "download/downloadnaming.h"
#include "download/downloadtasksync.h"
#include "download/downloadthread_p.h"
#include "global.h"
#include "platformreason.h"
#include "webnet.h"

#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <atomic>
#include <exception>

using namespace downloadworker;

namespace {

// Wait per empty-queue poll, 10 seconds by default. It is atomic because every worker thread reads
// it and setIdlePollMsForTesting changes it.
std::atomic_int s_idlePollMs{10000};

QString encoded(const QString &value)
{
    // Percent-encodes every character outside the unreserved set, so a "/" in a name becomes %2F
    // and stays inside one path segment or query value.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// The "fileSize" of a file list entry; -1 when it names none.
qint64 listedSizeOf(const QJsonObject &entry)
{
    const QJsonValue value = entry.value(QStringLiteral("fileSize"));
    if (value.isDouble())
        return qint64(value.toDouble());
    // A string value is trimmed first, so " 1024 " gives 1024. A missing or non-numeric value
    // fails toLongLong and yields -1.
    bool ok = false;
    const qint64 size = value.toString().trimmed().toLongLong(&ok);
    return ok ? size : -1;
}

// Passed as errorKind so failWith keeps the kind the record already has, since it writes the kind
// only when it is 0 or more.
constexpr int kKindUnchanged = -1;

} // namespace

namespace downloadworker {

QString networkMessage(const QString &detail)
{
    return QStringLiteral("下载发生网络错误:\n%1,请稍后重试").arg(detail);
}

bool isHttpUrl(const QUrl &url)
{
    // The scheme is lowered first, so "HTTPS" passes, while file: and relative addresses fail.
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Unlike failTask, this can leave errorKind untouched and also records whether the platform gave
// no answer, all under the field lock.
void failWith(DOWNLOAD_TASK *task, int errorKind, const QString &errorInfo, bool unanswered)
{
    QMutexLocker locker(&downTaskFieldMutex());
    task->STATUS = DownloadFailed;
    if (errorKind >= 0)
        task->errorKind = errorKind;
    task->ERRORINFO = errorInfo;
    // Overwritten on every failure, so a later failure with an answer clears an earlier no-answer
    // flag.
    task->platformUnreachable = unanswered;
}

void failUnanswered(DOWNLOAD_TASK *task, const QString &errorInfo, int errorKind)
{
    failWith(task, errorKind, errorInfo, true);
}

QString noAnswerText()
{
    // Ends with platformReturnPromise, so waitsForPlatform recognises the reason and the row waits
    // for the platform.
    return platformreason::noAnswer() + QStringLiteral(",请检查网络") + platformReturnPromise();
}

QString unavailableText(int status)
{
    return platformreason::unavailable(status) + platformReturnPromise();
}

// 302 gives the redirect text with "(HTTP 302)", and 404 or 410 gives the not-found text with its
// code. 503 gives the platform wording plus a retry hint without the code. Other codes, such as
// 403, give platformreason::ofStatus alone.
QString httpStatusText(int status)
{
    const QString code = QStringLiteral("(HTTP %1)").arg(status);
    if (status >= 300 && status < 400)
        return QStringLiteral("平台未返回文件数据,而是转向了其他地址") + code;
    if (status == 404 || status == 410)
        return QStringLiteral("平台上找不到该文件") + code;
    if (status >= 500)
        return platformreason::ofStatus(status) + QStringLiteral(",请稍后重试");
    return platformreason::ofStatus(status);
}

QString transferFailureText(const QNetworkReply *reply)
{
    // The reply broke off, or never became one: the connection failed, whatever status it began
    // with. The system's English stays out of the text.
    if (reply->error() == QNetworkReply::SslHandshakeFailedError)
        return networkMessage(QStringLiteral("无法与平台建立安全连接"));
    // Only the numeric QNetworkReply::NetworkError value is shown, never errorString().
    return networkMessage(QStringLiteral("连接异常中断(错误码%1)").arg(int(reply->error())));
}

bool isGatewayStatus(int status)
{
    return status == 502 || status == 503 || status == 504;
}

bool noHttpAnswer(const QNetworkReply *reply)
{
    const QNetworkReply::NetworkError error = reply->error();
    // True when no HTTP status arrived and the error is a network or proxy error, which
    // QNetworkReply numbers below ContentAccessDenied. Cancellations and TLS handshake failures
    // are left out, so they are not reported as the platform not answering.
    return !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() && error != QNetworkReply::NoError
           && error < QNetworkReply::ContentAccessDenied && error != QNetworkReply::OperationCanceledError
           && error != QNetworkReply::SslHandshakeFailedError;
}

} // namespace downloadworker

DownloadThread::DownloadThread(QObject *parent)
    : QThread(parent)
{
}

DownloadThread::~DownloadThread()
{
    qDebug() << "~DownloadThread() be invoked";
    // Frees any file entries that were not already recycled; run normally leaves the list empty.
    qDeleteAll(mFileList);
}

void DownloadThread::setIdlePollMsForTesting(int ms)
{
    // Zero or a negative value restores the 10 second default. The value is shared by all workers.
    s_idlePollMs = ms > 0 ? ms : 10000;
}

int DownloadThread::idlePollMs()
{
    return s_idlePollMs;
}

void DownloadThread::stop()
{
    qDebug() << "DownloadThread stop()";
    // The flag is set before the queue lock is taken and waiters are woken. A worker waiting in
    // serve therefore wakes, sees mCanceled and leaves its loop. A worker in a transfer notices it
    // through keepGoing.
    mCanceled = true;
    QMutexLocker locker(&downTaskWorkQueueMutex);
    downTaskWorkQueueCondition.wakeAll();
}

bool DownloadThread::keepGoing() const
{
    // A pause or delete from the manager changes STATUS away from Downloading, and that alone ends
    // the file loop and any size wait.
    return !mCanceled && mDownLoadTask && taskStatus(mDownLoadTask) == Downloading;
}

QNetworkAccessManager *DownloadThread::netManager()
{
    if (!mNetManager)
        mNetManager = new QNetworkAccessManager;
    return mNetManager;
}

void DownloadThread::run()
{
    try {
        // An exception that escapes serve fails the record in hand. In every case the file list
        // and network manager are freed on this thread before downThreadFinished is emitted.
        serve();
    } catch (const std::exception &e) {
        qCritical() << mTaskId << " exception: " << e.what();
        endTaskAfterException();
    } catch (...) {
        qCritical() << mTaskId << " not caught exception ";
        endTaskAfterException();
    }
    recycleDownloadFile();
    // Deleted here, on the thread whose netManager call created it.
    delete mNetManager;
    mNetManager = nullptr;
    emit downThreadFinished(this);
}

void DownloadThread::endTaskAfterException()
{
    // The task in hand is given back failed, so the manager neither waits for it forever nor
    // keeps this worker among the live ones.
    if (mDownLoadTask) {
        failWith(mDownLoadTask, 0, networkMessage(QStringLiteral("exception")));
        mDownLoadTask = nullptr;
        emit downloadFinishedSign(mTaskId);
    }
}

void DownloadThread::serve()
{
    while (!mCanceled) {
        // Clears the file entries and names left by the previous record before the next one is
        // taken.
        recycleDownloadFile();
        mDownLoadTask = nullptr;
        {
            QMutexLocker locker(&downTaskWorkQueueMutex);
            // Null records, records with an empty TASKID and records no longer Preparing are
            // dropped from the queue without being held. The loop stops at the first usable
            // record.
            while (!downTaskWorkQueue.isEmpty() && !mDownLoadTask) {
                DOWNLOAD_TASK *task = downTaskWorkQueue.takeFirst();
                if (!task || task->TASKID.isEmpty())
                    continue;
                // A task paused while it waited in the queue stays with the manager.
                if (taskStatus(task) != DownloadPreparing) {
                    qDebug() << "DownloadThread skip queued task not preparing:" << task->TASKID;
                    continue;
                }
                mDownLoadTask = task;
                // Inserted while the queue lock is still held, so the manager never finds a record
                // that is out of the queue but not yet held.
                downTaskHeldRecords.insert(task);
                // The manager knows a task by its row: several rows may share a task id.
                mTaskId = task->ID;
                mTaskRowId = task->ID;
                mTaskName = task->NAME;
                mFolderResId = task->FOLDERRESID;
                setTaskStatus(task, Downloading);
                restartSpeed(taskProgress(task));
                emit noticeStatusChange(mTaskId, Downloading);
            }
            if (!mDownLoadTask) {
                qDebug() << "DownloadThread downTaskWorkQueue is empty";
                if (!mCanceled)
                    downTaskWorkQueueCondition.wait(&downTaskWorkQueueMutex, s_idlePollMs);
            }
        }

        if (mDownLoadTask) {
            mIdleCount = 0;
            bool allDone = false;
            // If init fails, allDone stays false, and the record is reported with the failure
            // reason init stored.
            if (init()) {
                const int count = mFileList.size();
                allDone = true;
                for (int i = 0; i < count && allDone; ++i) {
                    if (!keepGoing()) {
                        allDone = false;
                        break;
                    }
                    DownloadFileInfo *file = mFileList.at(i);
                    allDone = file->type == DownloadFileInfo::Copy ? copyFile(file) : downloadFile(file);
                    // A transfer that returns true with fewer bytes than the file's size still
                    // counts as incomplete and stops the loop.
                    allDone = allDone && file->downloadedSize >= file->fileSize;
                }
                // Runs even after a pause or failure, so PROGRESS reflects the bytes actually
                // written.
                updateTaskProgress();
            }
            {
                // Byte counts cannot tell an empty file done: the worker says so.
                QMutexLocker locker(&downTaskFieldMutex());
                mDownLoadTask->filesComplete = allDone && mDownLoadTask->STATUS == Downloading;
            }
            // From here on the record is the manager's again.
            mDownLoadTask = nullptr;
            // Emitted only after the pointer is dropped, because the manager's slot may free the
            // record or queue it for another worker.
            emit downloadFinishedSign(mTaskId);
            continue;
        }

        // The count resets whenever a record is taken, so only kMaxIdlePolls consecutive empty
        // waits in a row end the thread.
        if (++mIdleCount > kMaxIdlePolls)
            mCanceled = true;
    }
}

void DownloadThread::recycleDownloadFile()
{
    for (DownloadFileInfo *file : qAsConst(mFileList))
        qDebug() << "DownloadThread recycleDownloadFile:" << file->source;
    qDeleteAll(mFileList);
    mFileList.clear();
    mCurrentFile = nullptr;
    mTaskId.clear();
    mTaskRowId.clear();
    mTaskName.clear();
    mFolderResId.clear();
}

QString DownloadThread::targetFolderPath() const
{
    QMutexLocker locker(&downTaskFieldMutex());
    // An explicit targetFolder wins. Otherwise the download path, with separators turned to '/',
    // is joined with FOLDERPATH passed through safeRelativePath.
    if (!mDownLoadTask->targetFolder.isEmpty())
        return mDownLoadTask->targetFolder;
    return QDir::fromNativeSeparators(mDownLoadTask->DOWNLOADPATH) + safeRelativePath(mDownLoadTask->FOLDERPATH);
}

void DownloadThread::updateTaskProgress()
{
    qint64 sum = 0;
    for (const DownloadFileInfo *file : qAsConst(mFileList))
        sum += qMin(file->downloadedSize, file->fileSize);
    QMutexLocker locker(&downTaskFieldMutex());
    mDownLoadTask->PROGRESS = sum;
}

bool DownloadThread::init()
{
    DOWNLOAD_TASK *task = mDownLoadTask;
    const DOWNLOAD_TASK snapshot = taskSnapshot(task);
    if (snapshot.TASKFILEINFO.isEmpty()) {
        failWith(task, kKindUnchanged, QStringLiteral("下载任务数据文件返回为空"));
        return false;
    }
    // A record is top-level when its row ID equals its TASKID; only then are target names assigned
    // for a top-level task and the copy source taken from HI_PATH or LOW_PATH.
    const bool topLevel = snapshot.ID == snapshot.TASKID;
    const QJsonArray entries = assignTargetFileNames(
        QJsonDocument::fromJson(snapshot.TASKFILEINFO.toUtf8()).array(), topLevel, mTaskName);
    qDeleteAll(mFileList);
    mFileList.clear();

    // The copy sources of a top-level task, read once: every entry takes its source from them.
    const QString topLevelSource =
        (dragUseHightCodeFile && !snapshot.HI_PATH.isEmpty()) ? snapshot.HI_PATH : snapshot.LOW_PATH;
    const QString folder = targetFolderPath();
    auto targetOf = [&folder](const QJsonObject &entry) {
        QString name = entry.value(QStringLiteral("targetFileName")).toString();
        if (name.isEmpty())
            name = safePathSegment(entry.value(QStringLiteral("fileName")).toString());
        return folder + QLatin1Char('/') + name;
    };
    // Until every file's size is known the task has the bytes on disk: a failure on the way
    // (a size the platform does not give) leaves the row showing what it holds.
    qint64 onDisk = 0;
    // Sums the bytes already on disk for each target before any size request, so a failure during
    // sizing still leaves a meaningful PROGRESS.
    for (const QJsonValue &value : entries)
        onDisk += bytesOnDisk(targetOf(value.toObject()), listedSizeOf(value.toObject()));
    {
        QMutexLocker locker(&downTaskFieldMutex());
        task->fileList = entries;
        // totalSize restarts at 0 and grows per file below, so it is the full total only once
        // every entry has been sized.
        task->totalSize = 0;
        task->PROGRESS = onDisk;
        task->platformUnreachable = false;
    }
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        // The folder is created on the first entry, so an empty file list creates no folder.
        if (!QFileInfo(folder).isDir()) {
            QDir().mkpath(folder);
            if (!QFileInfo(folder).isDir()) {
                const QString reason = localFailureReason(localWriteFailure(folder, 0));
                failWith(task, 0,
                         QStringLiteral("创建下载目标目录%1失败").arg(nativePath(folder))
                             + (reason.isEmpty() ? QString() : QLatin1Char(',') + reason));
                return false;
            }
        }
        auto *file = new DownloadFileInfo;
        file->targetFileName = targetOf(entry);

        const QString fileName = entry.value(QStringLiteral("fileName")).toString();
        const QString relativePath = entry.value(QStringLiteral("relativePath")).toString();
        const QString s3Path = entry.value(QStringLiteral("s3Path")).toString();
        const QString pathId = entry.value(QStringLiteral("pathId")).toString();
        if (workMode == 0) {
            // In workMode 0 every file is a local copy. A top-level task copies every entry from
            // the same HI_PATH or LOW_PATH source. Other tasks build
            // uncPath/relativePath/fileName, skipping a blank relativePath.
            QString source = topLevel ? topLevelSource
                                      : entry.value(QStringLiteral("uncPath")).toString() + QLatin1Char('/')
                                            + (relativePath.trimmed().isEmpty() ? QString() : relativePath + QLatin1Char('/'))
                                            + fileName;
            source = QUrl::fromLocalFile(QDir::fromNativeSeparators(source)).toLocalFile();
            const QFileInfo info(source);
            if (!info.isFile()) {
                delete file;
                failWith(task, 1, QStringLiteral("file %1 not exist").arg(nativePath(source)));
                return false;
            }
            file->type = DownloadFileInfo::Copy;
            file->source = source;
            file->fileSize = info.size();
        } else if (useStreamToDown == 1 && !s3Path.isEmpty()) {
            // The file's folder and name are path segments of the address, never its query or fragment.
            QString text = s3Path;
            if (!text.endsWith(QLatin1Char('/')))
                text += QLatin1Char('/');
            if (!relativePath.trimmed().isEmpty())
                text += QString::fromLatin1(QUrl::toPercentEncoding(relativePath, "/")) + QLatin1Char('/');
            text += encoded(fileName);
            const QUrl url(text, QUrl::TolerantMode);
            if (!isHttpUrl(url)) {
                delete file;
                failWith(task, 4, QStringLiteral("file url %1 invalid").arg(text));
                return false;
            }
            // On false, getFileSize has already recorded the failure on the task, unless the task
            // was paused or stopped meanwhile.
            if (!getFileSize(url, listedSizeOf(entry))) {
                delete file;
                return false;
            }
            file->type = DownloadFileInfo::DirectUrl;
            file->source = text;
            file->fileSize = mFileSize;
        } else {
            if (pathId.isEmpty()) {
                delete file;
                failWith(task, 0, QStringLiteral("http s3Path and pathId is empty"));
                return false;
            }
            file->type = DownloadFileInfo::ThroughService;
            file->source = fileName;
            file->relativePath = relativePath;
            file->pathId = pathId;
            if (!getFileSizeByFullPath(pathId, relativePath, fileName, listedSizeOf(entry))) {
                delete file;
                return false;
            }
            file->fileSize = mFileSize;
        }

        // Bytes already on disk: the whole target, or the partial file of an interrupted run.
        const QFileInfo target(file->targetFileName);
        const QFileInfo partial(partialPath(file->targetFileName));
        // Resume rule for a file of size 1000. A 1000-byte target counts as done. Without one, a
        // 400-byte partial file gives 400, and a 1200-byte partial file is capped at 1000.
        if (target.isFile() && target.size() >= file->fileSize)
            file->downloadedSize = file->fileSize;
        else if (partial.isFile())
            file->downloadedSize = qMin(partial.size(), file->fileSize);
        mFileList.append(file);
        QMutexLocker locker(&downTaskFieldMutex());
        task->totalSize += file->fileSize;
    }
    updateTaskProgress();
    // This notice makes the manager store the now complete totalSize as the row's FILESIZE for
    // top-level or large tasks.
    emit percentSign(mTaskId, false, QStringLiteral("actTotalFileSizeModifiedFinished"));
    // True only if every entry became a file job. An empty list yields true with nothing to
    // transfer.
    return mFileList.size() == entries.size();
}

QString DownloadThread::serviceUrl(const char *path, const QString &pathId, const QString &relativePath,
                                   const QString &fileName) const
{
    // Each query value is fully percent-encoded, so '&', '=' or '/' in a name cannot split the
    // query.
    return hostAddress + QLatin1String(path) + QStringLiteral("?tenantId=") + encoded(mTenantId)
           + QStringLiteral("&pathId=") + encoded(pathId) + QStringLiteral("&relativePath=") + encoded(relativePath)
           + QStringLiteral("&fileName=") + encoded(fileName);
}

QNetworkReply *DownloadThread::waitForSizeReply(QNetworkReply *reply)
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer watch;
    // Checks keepGoing every kWatchIntervalMs, so a pause or stop ends the wait before the
    // timeout.
    connect(&watch, &QTimer::timeout, &loop, [this, &loop] {
        if (!keepGoing())
            loop.quit();
    });
    watch.start(kWatchIntervalMs);
    timer.start(WebNet::effectiveTimeout(kSizeRequestTimeoutMs));
    if (!reply->isFinished())
        loop.exec();
    // An unfinished reply, whether from timeout or from a pause, is aborted and released. The
    // caller gets null, which failSizeRequest reports as no answer unless the task stopped.
    if (!reply->isFinished()) {
        qWarning() << "DownloadThread size request timeout:" << reply->url().toString(QUrl::RemoveQuery);
        reply->abort();
        reply->deleteLater();
        return nullptr;
    }
    return reply;
}

void DownloadThread::failSizeRequest(QNetworkReply *reply, const QString &why)
{
    // A worker that was stopped or a task paused meanwhile has not failed.
    if (!keepGoing())
        return;
    const QString text = QStringLiteral("获取文件大小失败");
    const int status = reply ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
    // Checked in order: no HTTP answer or a 502–504 gateway status marks the failure as
    // unanswered; then an explicit reason; then a status of 300 or more; then the plain text.
    if (!reply || noHttpAnswer(reply))
        failUnanswered(mDownLoadTask, text + QLatin1Char(':') + noAnswerText(), kKindUnchanged);
    else if (isGatewayStatus(status))
        failUnanswered(mDownLoadTask, text + QLatin1Char(':') + unavailableText(status), kKindUnchanged);
    else if (!why.isEmpty())
        failWith(mDownLoadTask, kKindUnchanged, text + QLatin1Char(':') + why);
    else if (status >= 300)
        failWith(mDownLoadTask, kKindUnchanged, text + QLatin1Char(':') + httpStatusText(status));
    else
        failWith(mDownLoadTask, kKindUnchanged, text);
}

bool DownloadThread::getFileSize(const QUrl &url, qint64 listedSize)
{
    QNetworkReply *reply = netManager()->head(QNetworkRequest(url));
    if (!reply)
        return false;
    reply = waitForSizeReply(reply);
    qint64 size = 0;
    bool known = false;
    if (reply && reply->error() == QNetworkReply::NoError) {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        size = length.toLongLong();
        // The listed size stands in only for a reply that names none.
        if (size < 1)
            size = listedSize;
        // An empty file is a file: a named length of 0 that the list agrees with.
        known = size > 0 || (length.isValid() && listedSize == 0);
    }
    // A missing listed size of -1 would be negative, so mFileSize is clamped to 0 even on failure.
    mFileSize = qMax<qint64>(0, size);
    if (!known)
        failSizeRequest(reply, QString());
    if (reply)
        reply->deleteLater();
    return known;
}

bool DownloadThread::getFileSizeByFullPath(const QString &pathId, const QString &relativePath, const QString &fileName,
                                           qint64 listedSize)
{
    const QUrl url(serviceUrl("/downloadservice/api/downloadApplication/getFileSizeByFullPathName", pathId,
                              relativePath, fileName),
                   QUrl::TolerantMode);
    QNetworkRequest request(url);
    request.setRawHeader("ZEBINGORE", zebIgnoreHeader.toUtf8());
    QNetworkReply *reply = netManager()->get(request);
    if (!reply)
        return false;
    reply = waitForSizeReply(reply);
    qint64 size = 0;
    bool known = false;
    QString why;
    if (reply) {
        // The body is read even on error, but a size is taken only from a reply without error
        // whose fileSize is a JSON number.
        const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
        const QJsonValue named = body.value(QStringLiteral("fileSize"));
        if (reply->error() == QNetworkReply::NoError && named.isDouble()) {
            size = qint64(named.toDouble());
            // A size of 0 is an empty file only when the file list says so too; otherwise the
            // platform has lost the file or cannot read it now.
            known = size > 0 || (size == 0 && listedSize == 0);
            if (size == 0 && !known)
                why = QStringLiteral("平台返回的文件为空,与文件列表不符");
        }
    }
    mFileSize = qMax<qint64>(0, size);
    if (!known)
        failSizeRequest(reply, why);
    if (reply)
        reply->deleteLater();
    return known;
}
