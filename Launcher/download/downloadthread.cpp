#include "download/downloadthread.h"

#include "download/downloadnaming.h"
#include "download/downloadtasksync.h"
#include "global.h"
#include "webnet.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <exception>

namespace {

std::atomic_int s_idlePollMs{10000};
std::atomic_int s_stallTimeoutMs{DownloadThread::kStallTimeoutMs};

// How often a wait on a request looks at the stop flag and the task's status.
constexpr int kWatchIntervalMs = 200;
// One read of a reply: large enough to keep system calls few, small enough to stay out of the way.
constexpr int kReadBufferSize = 1 << 20;
// Bytes a reply may hold before it stops reading from the network.
constexpr qint64 kReplyBufferSize = 8 << 20;

QString networkMessage(const QString &detail)
{
    return QStringLiteral("下载发生网络错误:\n%1,请稍后重试").arg(detail);
}

QString encoded(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

bool isHttpUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Sets STATUS 4 and the text; the failure kind only when one is given. An unanswered failure is
// started again by the manager once the platform answers.
void failWith(DOWNLOAD_TASK *task, int errorKind, const QString &errorInfo, bool unanswered = false)
{
    QMutexLocker locker(&downTaskFieldMutex());
    task->STATUS = DownloadFailed;
    if (errorKind >= 0)
        task->errorKind = errorKind;
    task->ERRORINFO = errorInfo;
    task->platformUnreachable = unanswered;
}

// A failure for want of an answer.
void failUnanswered(DOWNLOAD_TASK *task, const QString &errorInfo, int errorKind = 0)
{
    failWith(task, errorKind, errorInfo, true);
}

QString noAnswerText()
{
    return QStringLiteral("平台无应答,请检查网络,平台恢复后将自动继续下载");
}

QString unavailableText(int status)
{
    return QStringLiteral("平台暂不可用(HTTP %1),平台恢复后将自动继续下载").arg(status);
}

QString stallText()
{
    return QStringLiteral("平台%1秒未发送数据,平台恢复后将自动继续下载").arg((s_stallTimeoutMs + 999) / 1000);
}

// The platform's gateway saying that the platform is not there.
bool isGatewayStatus(int status)
{
    return status == 502 || status == 503 || status == 504;
}

// A reply that ended before any HTTP answer for want of a connection (refused, reset, timed
// out, no route, proxy down); neither a cancel of ours nor a TLS failure.
bool noHttpAnswer(const QNetworkReply *reply)
{
    const QNetworkReply::NetworkError error = reply->error();
    return !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() && error != QNetworkReply::NoError
           && error < QNetworkReply::ContentAccessDenied && error != QNetworkReply::OperationCanceledError
           && error != QNetworkReply::SslHandshakeFailedError;
}

// The "fileSize" of a file list entry; -1 when it names none.
qint64 listedSizeOf(const QJsonObject &entry)
{
    const QJsonValue value = entry.value(QStringLiteral("fileSize"));
    if (value.isDouble())
        return qint64(value.toDouble());
    bool ok = false;
    const qint64 size = value.toString().trimmed().toLongLong(&ok);
    return ok ? size : -1;
}

constexpr int kKindUnchanged = -1;

// The text of a failed write or open, naming its cause. A full disk is named as such: the user
// can free space and resume, the partial file being kept.
QString writeFailureText(const QString &target, int error, qint64 stillNeeded)
{
    const QString path = nativePath(target);
    const LocalFailure failure = localWriteFailure(target, error, stillNeeded);
    switch (failure) {
    case LocalFailure::DiskFull:
        return QStringLiteral("磁盘空间不足,写文件%1失败,请清理磁盘后重试").arg(path);
    case LocalFailure::NoPermission:
        return QStringLiteral("写文件%1失败,请检查权限").arg(path);
    case LocalFailure::Unknown:
        // No cause a user could act on: the system's own words stay for the support.
        return error ? QStringLiteral("写文件%1失败(%2)").arg(path, qt_error_string(error))
                     : QStringLiteral("写文件%1失败").arg(path);
    default:
        return QStringLiteral("写文件%1失败,%2").arg(path, localFailureReason(failure));
    }
}

} // namespace

DownloadThread::DownloadThread(QObject *parent)
    : QThread(parent)
{
}

DownloadThread::~DownloadThread()
{
    qDebug() << "~DownloadThread() be invoked";
    qDeleteAll(mFileList);
}

void DownloadThread::setIdlePollMsForTesting(int ms)
{
    s_idlePollMs = ms > 0 ? ms : 10000;
}

int DownloadThread::idlePollMs()
{
    return s_idlePollMs;
}

void DownloadThread::setStallTimeoutMsForTesting(int ms)
{
    s_stallTimeoutMs = ms > 0 ? ms : kStallTimeoutMs;
}

void DownloadThread::stop()
{
    qDebug() << "DownloadThread stop()";
    mCanceled = true;
    QMutexLocker locker(&downTaskWorkQueueMutex);
    downTaskWorkQueueCondition.wakeAll();
}

bool DownloadThread::keepGoing() const
{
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
        serve();
    } catch (const std::exception &e) {
        qCritical() << mTaskId << " exception: " << e.what();
        endTaskAfterException();
    } catch (...) {
        qCritical() << mTaskId << " not caught exception ";
        endTaskAfterException();
    }
    recycleDownloadFile();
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
        recycleDownloadFile();
        mDownLoadTask = nullptr;
        {
            QMutexLocker locker(&downTaskWorkQueueMutex);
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
                downTaskHeldRecords.insert(task);
                // The manager knows a task by its row: several rows may share a task id.
                mTaskId = task->ID;
                mTaskRowId = task->ID;
                mTaskName = task->NAME;
                mFolderResId = task->FOLDERRESID;
                setTaskStatus(task, Downloading);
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
                    allDone = allDone && file->downloadedSize >= file->fileSize;
                }
                updateTaskProgress();
            }
            {
                // Byte counts cannot tell an empty file done: the worker says so.
                QMutexLocker locker(&downTaskFieldMutex());
                mDownLoadTask->filesComplete = allDone && mDownLoadTask->STATUS == Downloading;
            }
            // From here on the record is the manager's again.
            mDownLoadTask = nullptr;
            emit downloadFinishedSign(mTaskId);
            continue;
        }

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

QString DownloadThread::partialPath(const QString &target) const
{
    return partialFilePath(target, mTaskRowId);
}

QString DownloadThread::targetFolderPath() const
{
    QMutexLocker locker(&downTaskFieldMutex());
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
    const bool topLevel = snapshot.ID == snapshot.TASKID;
    const QJsonArray entries = assignTargetFileNames(
        QJsonDocument::fromJson(snapshot.TASKFILEINFO.toUtf8()).array(), topLevel, mTaskName);
    {
        QMutexLocker locker(&downTaskFieldMutex());
        task->fileList = entries;
        task->totalSize = 0;
        task->PROGRESS = 0;
        task->platformUnreachable = false;
    }
    qDeleteAll(mFileList);
    mFileList.clear();

    // The copy sources of a top-level task, read once: every entry takes its source from them.
    const QString topLevelSource =
        (dragUseHightCodeFile && !snapshot.HI_PATH.isEmpty()) ? snapshot.HI_PATH : snapshot.LOW_PATH;
    const QString folder = targetFolderPath();
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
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
        QString name = entry.value(QStringLiteral("targetFileName")).toString();
        if (name.isEmpty())
            name = safePathSegment(entry.value(QStringLiteral("fileName")).toString());
        auto *file = new DownloadFileInfo;
        file->targetFileName = folder + QLatin1Char('/') + name;

        const QString fileName = entry.value(QStringLiteral("fileName")).toString();
        const QString relativePath = entry.value(QStringLiteral("relativePath")).toString();
        const QString s3Path = entry.value(QStringLiteral("s3Path")).toString();
        const QString pathId = entry.value(QStringLiteral("pathId")).toString();
        if (workMode == 0) {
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
        if (target.isFile() && target.size() >= file->fileSize)
            file->downloadedSize = file->fileSize;
        else if (partial.isFile())
            file->downloadedSize = qMin(partial.size(), file->fileSize);
        mFileList.append(file);
        {
            QMutexLocker locker(&downTaskFieldMutex());
            task->totalSize += file->fileSize;
        }
        updateTaskProgress();
    }
    emit percentSign(mTaskId, false, QStringLiteral("actTotalFileSizeModifiedFinished"));
    return mFileList.size() == entries.size();
}

QString DownloadThread::serviceUrl(const char *path, const QString &pathId, const QString &relativePath,
                                   const QString &fileName) const
{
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
    connect(&watch, &QTimer::timeout, &loop, [this, &loop] {
        if (!keepGoing())
            loop.quit();
    });
    watch.start(kWatchIntervalMs);
    timer.start(WebNet::effectiveTimeout(kSizeRequestTimeoutMs));
    if (!reply->isFinished())
        loop.exec();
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
    if (!reply || noHttpAnswer(reply))
        failUnanswered(mDownLoadTask, text + QLatin1Char(':') + noAnswerText(), kKindUnchanged);
    else if (isGatewayStatus(status))
        failUnanswered(mDownLoadTask, text + QLatin1Char(':') + unavailableText(status), kKindUnchanged);
    else
        failWith(mDownLoadTask, kKindUnchanged, why.isEmpty() ? text : text + QLatin1Char(':') + why);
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

QFile *DownloadThread::openFileForWrite(const QString &path, const QString &target)
{
    auto *file = new QFile(path);
    errno = 0;
    if (!file->open(QIODevice::ReadWrite | QIODevice::Append)) {
        const int openErrno = errno;
        failWith(mDownLoadTask, 4, writeFailureText(target.isEmpty() ? path : target, openErrno, 1));
        delete file;
        return nullptr;
    }
    return file;
}

bool DownloadThread::finishFile(DownloadFileInfo *file)
{
    const QString partial = partialPath(file->targetFileName);
    if (QFileInfo::exists(file->targetFileName))
        QFile::remove(file->targetFileName);
    if (!QFile::rename(partial, file->targetFileName)) {
        // The folder may have been moved or deleted while the file downloaded.
        const bool folderThere = QFileInfo(QFileInfo(file->targetFileName).absolutePath()).isDir();
        failWith(mDownLoadTask, 4, writeFailureText(file->targetFileName, folderThere ? 0 : ENOENT, 1));
        return false;
    }
    file->downloadedSize = file->fileSize;
    return true;
}

bool DownloadThread::downloadFile(DownloadFileInfo *file)
{
    const QString target = file->targetFileName;
    const QFileInfo complete(target);
    if (complete.isFile() && complete.size() >= file->fileSize) {
        file->downloadedSize = file->fileSize;
        updateTaskProgress();
        emit percentSign(mTaskId, true, target);
        return true;
    }

    const QString partial = partialPath(target);
    mFile = openFileForWrite(partial, target);
    if (!mFile)
        return false;
    // More than the file can hold is not a part of it.
    if (mFile->size() > file->fileSize)
        mFile->resize(0);
    file->downloadedSize = mFile->size();
    updateTaskProgress();
    emit percentSign(mTaskId, true, target);
    if (file->downloadedSize >= file->fileSize) {
        delete mFile;
        mFile = nullptr;
        return finishFile(file);
    }

    QUrl url;
    if (file->type == DownloadFileInfo::DirectUrl) {
        url = QUrl::fromUserInput(file->source.trimmed());
        if (!isHttpUrl(url)) {
            failWith(mDownLoadTask, 4, QStringLiteral("file url %1 invalid").arg(file->source));
            delete mFile;
            mFile = nullptr;
            return false;
        }
    } else {
        url = QUrl(serviceUrl("/downloadservice/api/downloadApplication/downloadFileByFullPathName", file->pathId,
                              file->relativePath, file->source)
                       + QStringLiteral("&fileSize=") + QString::number(file->fileSize),
                   QUrl::TolerantMode);
    }
    mUrl = url;
    netManager();
    mCurrentFile = file;

    int unproductive = 0;
    int curChunk = 0;
    qint64 start = mFile->size();
    qint64 end = qMin(start + downloadChunkSize, file->fileSize - 1);
    while (mFile && mFile->size() < file->fileSize && keepGoing()) {
        const qint64 before = mFile->size();
        if (!onDownload(curChunk, start, end))
            break;
        const bool stalled = mStalled;
        if (taskErrorKind(mDownLoadTask) == 6 && taskStatus(mDownLoadTask) == Downloading) {
            // The server closed the connection: continue on a freshly opened file.
            delete mFile;
            mFile = openFileForWrite(partial);
            if (!mFile)
                break;
            QMutexLocker locker(&downTaskFieldMutex());
            mDownLoadTask->errorKind = 0;
        }
        const qint64 after = mFile->size();
        file->downloadedSize = after;
        if (after > before) {
            unproductive = 0;
        } else if (++unproductive >= kMaxUnproductiveRequests && keepGoing()) {
            qWarning() << "DownloadThread no data for" << mTaskId << "after" << unproductive << "requests";
            if (stalled)
                failUnanswered(mDownLoadTask, stallText());
            else
                failWith(mDownLoadTask, 0, networkMessage(QStringLiteral("服务器多次未返回数据")));
            break;
        }
        start = after;
        end = qMin(start + downloadChunkSize, file->fileSize - 1);
        ++curChunk;
        emit percentSign(mTaskId, true, target);
    }
    mCurrentFile = nullptr;
    if (mFile) {
        file->downloadedSize = mFile->size();
        delete mFile;
        mFile = nullptr;
    }
    updateTaskProgress();
    emit percentSign(mTaskId, true, target);
    if (taskStatus(mDownLoadTask) != Downloading || mCanceled)
        return false;
    if (file->downloadedSize == file->fileSize)
        return finishFile(file);
    return true;
}

bool DownloadThread::onDownload(int curChunk, qint64 start, qint64 end)
{
    mLastProgress = taskProgress(mDownLoadTask);
    mLastSecond = 0;
    QNetworkRequest request(mUrl);
    request.setRawHeader("ZEBINGORE", zebIgnoreHeader.toUtf8());
    request.setRawHeader("User-Agent", "MyOwnBrowser 1.0");
    request.setRawHeader("Range", "bytes=" + QByteArray::number(start) + '-' + QByteArray::number(end));
    qDebug() << "DownloadThread onDownload tskId:" << mTaskId << "chunk:" << curChunk << "range:" << start << "-"
             << end;

    mRequestStart = start;
    mRequestEnd = end;
    mReplyBase = 0;
    mReplyWritten = 0;
    mReplyLimit = 0;
    mReplyCheck = ReplyCheck::Pending;
    mReplyFailure.clear();
    mStalled = false;

    QNetworkReply *reply = netManager()->get(request);
    if (!reply) {
        failWith(mDownLoadTask, 0, networkMessage(QStringLiteral("500")));
        return false;
    }
    if (mBuffer.size() != kReadBufferSize)
        mBuffer.resize(kReadBufferSize);
    // Data waits in the reply only until the file takes it; a slow disk holds the network back
    // instead of filling memory.
    reply->setReadBufferSize(kReplyBufferSize);
    mReply = reply;
    QEventLoop loop;
    connect(reply, &QNetworkReply::readyRead, this, &DownloadThread::httpReadyRead, Qt::DirectConnection);
    connect(reply, &QNetworkReply::downloadProgress, this, &DownloadThread::networkReplyProgress,
            Qt::DirectConnection);
    connect(reply, &QNetworkReply::finished, this, &DownloadThread::httpFinished, Qt::DirectConnection);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] { mLastData.start(); }, Qt::DirectConnection);
    // A stalled server sends no progress, so the stop flag and the status are also watched here,
    // and a reply that brings nothing for too long is given up: the next request resumes from
    // the bytes on disk.
    const int stallMs = s_stallTimeoutMs;
    QTimer watch;
    connect(&watch, &QTimer::timeout, &loop, [this, stallMs] {
        if (!keepGoing()) {
            abortReply();
        } else if (mReply && mLastData.hasExpired(stallMs)) {
            qWarning() << "DownloadThread no data for" << stallMs << "ms, giving up the request of" << mTaskId;
            mStalled = true;
            abortReply();
        }
    });
    watch.start(qBound(10, stallMs / 4, kWatchIntervalMs));
    mLastData.start();
    mDownloadTime.start();
    mWaitLoop = &loop;
    if (mReply)
        loop.exec();
    mWaitLoop = nullptr;
    return true;
}

void DownloadThread::checkRangeReply()
{
    const int status = mReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const qint64 expected = mCurrentFile->fileSize;
    const qint64 onDisk = mFile->size();
    if (status == 206) {
        static const QRegularExpression re(QStringLiteral("^bytes\\s+(\\d+)-(\\d+)/(\\d+|\\*)$"));
        const QByteArray header = mReply->rawHeader("Content-Range");
        const auto m = re.match(QString::fromLatin1(header).trimmed());
        const qint64 first = m.hasMatch() ? m.captured(1).toLongLong() : -1;
        const qint64 last = m.hasMatch() ? m.captured(2).toLongLong() : -1;
        const QString total = m.captured(3);
        if (!m.hasMatch() || first != onDisk || first != mRequestStart || last < first || last > mRequestEnd) {
            mReplyFailure = QStringLiteral("Content-Range %1").arg(QString::fromLatin1(header));
        } else if (total != QLatin1String("*") && total.toLongLong() != expected) {
            mReplyFailure = QStringLiteral("file size %1 not %2").arg(total).arg(expected);
        } else {
            mReplyLimit = last - first + 1;
            mReplyCheck = ReplyCheck::Accepted;
            return;
        }
    } else if (status == 200) {
        // The whole file, written from its first byte whatever was on disk; anything else sent
        // as 200 (a proxy's error page) is never a part of the file.
        const QVariant length = mReply->header(QNetworkRequest::ContentLengthHeader);
        if (!length.isValid() || length.toLongLong() != expected) {
            mReplyFailure = QStringLiteral("平台返回的不是所请求的数据(HTTP 200)");
        } else {
            if (onDisk > 0) {
                qDebug() << "DownloadThread whole file sent for a resumed request, restarting" << mTaskId;
                mFile->resize(0);
            }
            mReplyLimit = expected;
            mReplyCheck = ReplyCheck::Accepted;
            return;
        }
    } else {
        const QString reason = mReply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        mReplyFailure = QStringLiteral("HTTP %1 %2").arg(status).arg(reason).trimmed();
    }
    mReplyCheck = ReplyCheck::Rejected;
}

void DownloadThread::httpReadyRead()
{
    if (!mReply || !mFile || !mCurrentFile)
        return;
    if (mReplyCheck == ReplyCheck::Pending) {
        // An error reply may carry its reason in a header; its body is never written.
        if (!mReply->rawHeader("errorInfo").isEmpty())
            mReplyCheck = ReplyCheck::Rejected;
        else
            checkRangeReply();
        if (mReplyCheck == ReplyCheck::Rejected) {
            abortReply();
            return;
        }
        mReplyBase = mFile->size();
    }
    if (mReplyCheck != ReplyCheck::Accepted)
        return;
    while (mReply && mReply->bytesAvailable() > 0) {
        const qint64 n = mReply->read(mBuffer.data(), mBuffer.size());
        if (n <= 0)
            break;
        mLastData.start();
        if (mReplyWritten + n > mReplyLimit) {
            mReplyFailure = QStringLiteral("file size over %1").arg(mCurrentFile->fileSize);
            mReplyCheck = ReplyCheck::Rejected;
            abortReply();
            return;
        }
        errno = 0;
        if (mFile->write(mBuffer.constData(), n) != n) {
            const int writeErrno = errno;
            failWith(mDownLoadTask, 4,
                     writeFailureText(mCurrentFile->targetFileName, writeErrno,
                                      mCurrentFile->fileSize - mReplyBase - mReplyWritten));
            mReplyCheck = ReplyCheck::Rejected;
            abortReply();
            return;
        }
        mReplyWritten += n;
    }
}

void DownloadThread::abortReply()
{
    // Aborting emits finished at once; a finished reply needs nothing more.
    if (mReply && !mReply->isFinished())
        mReply->abort();
}

void DownloadThread::networkReplyProgress(qint64 bytesRead, qint64 totalBytes)
{
    Q_UNUSED(totalBytes)
    const qint64 elapsed = qMax<qint64>(1, mDownloadTime.elapsed());
    const double speed = qMax(0.0, double(bytesRead) * 1000.0 / double(elapsed));
    if (!mDownLoadTask)
        return;
    if (keepGoing()) {
        if (bytesRead > 0)
            mLastData.start();
        if (mCurrentFile && mReplyCheck == ReplyCheck::Accepted)
            mCurrentFile->downloadedSize = mReplyBase + mReplyWritten;
        updateTaskProgress();
        qint64 progress = 0;
        {
            QMutexLocker locker(&downTaskFieldMutex());
            mDownLoadTask->speed = downloadSpeedText(speed);
            progress = mDownLoadTask->PROGRESS;
        }
        if (progress - mLastProgress > kProgressNoticeBytes) {
            emit percentSign(mTaskId, false, QString());
            mLastProgress = progress;
        }
    } else {
        abortReply();
    }
}

void DownloadThread::httpFinished()
{
    QNetworkReply *reply = mReply;
    if (!reply)
        return;
    // Whatever is still buffered belongs to the file unless the reply was refused; bytes that
    // came before a failure stay for the next attempt. A reply without an HTTP answer has none.
    const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (mReplyCheck != ReplyCheck::Rejected && code != 0)
        httpReadyRead();
    mReply = nullptr;
    const int status = taskStatus(mDownLoadTask);
    if (mCanceled || status == DownloadPaused || status == DownloadDeleted || status == DownloadFailed) {
        // Paused, deleted, stopped, or already failed while writing.
    } else if (mStalled) {
        // A failed attempt like a cut connection: the caller asks again from the bytes on disk.
    } else {
        const QString errorInfo = QUrl::fromPercentEncoding(reply->rawHeader("errorInfo"));
        if (!errorInfo.isEmpty()) {
            failWith(mDownLoadTask, 0, networkMessage(errorInfo));
        } else if (!mReplyFailure.isEmpty()) {
            if (isGatewayStatus(code))
                failUnanswered(mDownLoadTask, unavailableText(code));
            else
                failWith(mDownLoadTask, 0, networkMessage(mReplyFailure));
        } else if (reply->error() == QNetworkReply::RemoteHostClosedError) {
            QMutexLocker locker(&downTaskFieldMutex());
            mDownLoadTask->errorKind = 6;
        } else if (noHttpAnswer(reply)) {
            failUnanswered(mDownLoadTask, noAnswerText());
        } else if (reply->error() != QNetworkReply::NoError) {
            failWith(mDownLoadTask, 0, networkMessage(reply->errorString()));
        } else if (mReplyCheck == ReplyCheck::Pending) {
            // Finished without a body: only a status that could have carried the range is let
            // through; the caller counts it as a request without data.
            if (code != 200 && code != 206)
                failWith(mDownLoadTask, 0, networkMessage(QStringLiteral("HTTP %1").arg(code)));
        }
    }
    if (mFile)
        mFile->flush();
    reply->disconnect(this);
    reply->deleteLater();
    if (mWaitLoop)
        mWaitLoop->quit();
}

bool DownloadThread::copyFile(DownloadFileInfo *file)
{
    const QString target = file->targetFileName;
    QFile source(file->source);
    if (!source.open(QIODevice::ReadOnly)) {
        failWith(mDownLoadTask, 3, QStringLiteral("read file %1 fail").arg(nativePath(file->source)));
        return false;
    }
    const QFileInfo complete(target);
    if (complete.isFile() && complete.size() == file->fileSize) {
        file->downloadedSize = file->fileSize;
        updateTaskProgress();
        emit percentSign(mTaskId, true, target);
        return true;
    }

    const QString partialFile = partialPath(target);
    QFile partial(partialFile);
    if (partial.exists()) {
        file->downloadedSize = qMin(partial.size(), file->fileSize);
        updateTaskProgress();
        emit percentSign(mTaskId, true, target);
    }
    errno = 0;
    if (!partial.open(QIODevice::ReadWrite | QIODevice::Append)) {
        const int openErrno = errno;
        failWith(mDownLoadTask, 2, writeFailureText(target, openErrno, 1));
        return false;
    }
    // A partial copy larger than its source is not a part of it.
    if (partial.size() > file->fileSize)
        partial.resize(0);
    file->downloadedSize = partial.size();
    updateTaskProgress();
    source.seek(partial.size());

    const int block = copyBlockSizeFor(file->fileSize);
    {
        QMutexLocker locker(&downTaskFieldMutex());
        mDownLoadTask->copyBlockSize = block;
    }
    QByteArray buffer(block, Qt::Uninitialized);
    while (!source.atEnd()) {
        if (!keepGoing()) {
            file->downloadedSize = partial.size();
            return false;
        }
        if (!QFileInfo::exists(file->source)) {
            failWith(mDownLoadTask, 1, QStringLiteral("源文件不存在"));
            return false;
        }
        const qint64 n = source.read(buffer.data(), block);
        if (n < 0) {
            failWith(mDownLoadTask, 3, QStringLiteral("read file %1 fail").arg(nativePath(file->source)));
            return false;
        }
        if (n == 0)
            break;
        errno = 0;
        const qint64 written = partial.write(buffer.constData(), n);
        if (written != n) {
            const int writeErrno = errno;
            failWith(mDownLoadTask, 4, writeFailureText(target, writeErrno, file->fileSize - file->downloadedSize));
            return false;
        }
        file->downloadedSize += written;
        const qint64 nowSecond = QDateTime::currentMSecsSinceEpoch() / 1000;
        qint64 progress = 0;
        {
            QMutexLocker locker(&downTaskFieldMutex());
            mDownLoadTask->PROGRESS = qMin(mDownLoadTask->PROGRESS + written, mDownLoadTask->totalSize);
            progress = mDownLoadTask->PROGRESS;
            const qint64 seconds = qMax<qint64>(1, nowSecond - mLastSecond);
            mDownLoadTask->speed = downloadSpeedText(double(qMax<qint64>(0, (progress - mLastProgress) / seconds)));
        }
        emit percentSign(mTaskId, false, target);
        mLastProgress = progress;
        mLastSecond = nowSecond;
    }
    emit percentSign(mTaskId, true, target);
    partial.close();
    file->downloadedSize = QFileInfo(partialFile).size();
    updateTaskProgress();
    if (file->downloadedSize == file->fileSize)
        return finishFile(file);
    return true;
}
