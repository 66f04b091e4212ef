// One file over HTTP in byte ranges: the requests one after the other, the checks of each
// reply before its body is written, and the end of each reply.

#include "download/downloadthread.h"

#include "download/downloadnaming.h"
#include "download/downloadtasksync.h"
#include "download/downloadthread_p.h"
#include "global.h"
#include "webnet.h"

#include <QDebug>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

#include <atomic>
#include <cerrno>

using namespace downloadworker;

namespace {

std::atomic_int s_stallTimeoutMs{DownloadThread::kStallTimeoutMs};

// One read of a reply: large enough to keep system calls few, small enough to stay out of the way.
constexpr int kReadBufferSize = 1 << 20;
// Bytes a reply may hold before it stops reading from the network.
constexpr qint64 kReplyBufferSize = 8 << 20;

// The platform away: the row waits for it. The platform answering others: the row's own fault.
QString stallText(bool platformAway)
{
    return QStringLiteral("平台%1秒未发送数据").arg((s_stallTimeoutMs + 999) / 1000)
           + (platformAway ? platformReturnPromise() : QStringLiteral(",请稍后重试"));
}

} // namespace

void DownloadThread::setStallTimeoutMsForTesting(int ms)
{
    s_stallTimeoutMs = ms > 0 ? ms : kStallTimeoutMs;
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
            if (!stalled) {
                failWith(mDownLoadTask, 0, QStringLiteral("平台多次未返回数据,请稍后重试"));
            } else {
                // A pause or a stop made while the platform is asked is kept.
                const bool platformAway = !WebNet::platformAnswers();
                if (keepGoing() && platformAway)
                    failUnanswered(mDownLoadTask, stallText(true));
                else if (keepGoing())
                    failWith(mDownLoadTask, 0, stallText(false));
            }
            break;
        }
        start = after;
        end = qMin(start + downloadChunkSize, file->fileSize - 1);
        ++curChunk;
        // A reply may bring its bytes with its end, after its last progress notice.
        updateTaskProgress();
        measureSpeed(taskProgress(mDownLoadTask));
        emit percentSign(mTaskId, true, target);
    }
    mCurrentFile = nullptr;
    if (mFile) {
        // The bytes under the partial file's name: none once it has lost its name.
        file->downloadedSize = QFileInfo::exists(partial) ? mFile->size() : 0;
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
    mQuietNoticed = false;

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
        } else if (mReply && mLastData.hasExpired(kQuietReplyMs)) {
            noticeQuietReply();
        }
    });
    connect(&watch, &QTimer::timeout, &loop, [this] { checkPartialFile(); });
    watch.start(qBound(10, stallMs / 4, kWatchIntervalMs));
    mLastData.start();
    mWaitLoop = &loop;
    if (mReply)
        loop.exec();
    mWaitLoop = nullptr;
    return true;
}

void DownloadThread::checkPartialFile()
{
    // On disks that let an open file lose its name (its folder deleted or moved by hand), the
    // reply would go on into a file nobody can reach and fail only at its end.
    if (!mReply || !mFile || !mCurrentFile || !keepGoing() || QFileInfo::exists(mFile->fileName()))
        return;
    qWarning() << "DownloadThread the partial file of" << mTaskId << "is gone:" << mFile->fileName();
    failFileGone(mCurrentFile->targetFileName);
    abortReply();
}

void DownloadThread::noticeQuietReply()
{
    // Nothing arrives: the row shows the bytes on disk, which the reply's own progress notices
    // may not have reported yet. Its speed counts the pause; a new figure, once a second, is
    // told when it differs (none once nothing came for the rate's span).
    const bool first = !mQuietNoticed;
    if (!first && mQuietFigure.isValid() && mQuietFigure.elapsed() < kSpeedWindowMs)
        return;
    mQuietNoticed = true;
    mQuietFigure.start();
    if (mCurrentFile && mReplyCheck == ReplyCheck::Accepted)
        mCurrentFile->downloadedSize = mReplyBase + mReplyWritten;
    updateTaskProgress();
    const qint64 progress = taskProgress(mDownLoadTask);
    mRate.add(progress);
    const QString speed = speedFigure();
    bool changed = false;
    {
        QMutexLocker locker(&downTaskFieldMutex());
        changed = mDownLoadTask->speed != speed;
        mDownLoadTask->speed = speed;
    }
    if (first || changed || progress != mLastProgress) {
        mLastProgress = progress;
        emit percentSign(mTaskId, false, QString());
    }
}

void DownloadThread::restartSpeed(qint64 progress)
{
    mRate.restart(progress);
    mSpeedClock.start();
    QMutexLocker locker(&downTaskFieldMutex());
    mDownLoadTask->speed.clear();
}

QString DownloadThread::speedFigure()
{
    const double rate = mRate.bytesPerSecond();
    return rate > 0 ? transferSpeedText(rate) : QString();
}

bool DownloadThread::measureSpeed(qint64 progress)
{
    mRate.add(progress);
    if (mSpeedClock.isValid() && mSpeedClock.elapsed() < kSpeedWindowMs)
        return false;
    const QString speed = speedFigure();
    mSpeedClock.start();
    QMutexLocker locker(&downTaskFieldMutex());
    mDownLoadTask->speed = speed;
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
            qWarning() << "DownloadThread" << mTaskId << "asked for bytes" << mRequestStart << "-" << mRequestEnd
                       << "with" << onDisk << "on disk, got Content-Range" << header;
            mReplyFailure = QStringLiteral("平台返回的数据范围与请求的不一致,请稍后重试");
        } else if (total != QLatin1String("*") && total.toLongLong() != expected) {
            qWarning() << "DownloadThread" << mTaskId << "file size" << total << "in Content-Range, not" << expected;
            mReplyFailure = QStringLiteral("平台返回的文件大小与之前获取的不一致,请稍后重试");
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
            mReplyFailure = QStringLiteral("平台返回的不是所请求的数据(HTTP 200),请稍后重试");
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
        mReplyFailure = httpStatusText(status);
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
    const qint64 written = mReplyWritten;
    while (mReply && mReply->bytesAvailable() > 0) {
        const qint64 n = mReply->read(mBuffer.data(), mBuffer.size());
        if (n <= 0)
            break;
        mLastData.start();
        mQuietNoticed = false;
        if (mReplyWritten + n > mReplyLimit) {
            qWarning() << "DownloadThread" << mTaskId << "reply body over" << mReplyLimit << "bytes, file size"
                       << mCurrentFile->fileSize;
            mReplyFailure = QStringLiteral("平台返回的数据比请求的多,请稍后重试");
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
    if (mReplyWritten > written)
        noteArrival();
}

void DownloadThread::noteArrival()
{
    // The speed takes the time of an arrival here, where its bytes come. The reply's progress
    // notices are thinned (bytes that come with its headers have none), so a slow reply's first
    // bytes would otherwise count from when the quiet after them was noticed, a second or more
    // late, and the first figures would read high.
    mCurrentFile->downloadedSize = mReplyBase + mReplyWritten;
    updateTaskProgress();
    mRate.add(taskProgress(mDownLoadTask));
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
    if (!mDownLoadTask)
        return;
    if (keepGoing()) {
        if (bytesRead > 0)
            mLastData.start();
        if (mCurrentFile && mReplyCheck == ReplyCheck::Accepted)
            mCurrentFile->downloadedSize = mReplyBase + mReplyWritten;
        updateTaskProgress();
        const qint64 progress = taskProgress(mDownLoadTask);
        // A slow task reports each new figure of its speed, a fast one every so many bytes.
        const bool measured = measureSpeed(progress);
        if (progress - mLastProgress > kProgressNoticeBytes || (measured && progress > mLastProgress)) {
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
            // The network worked: the platform's reply was not the data asked for.
            if (isGatewayStatus(code))
                failUnanswered(mDownLoadTask, unavailableText(code));
            else
                failWith(mDownLoadTask, 0, mReplyFailure);
        } else if (reply->error() == QNetworkReply::RemoteHostClosedError) {
            QMutexLocker locker(&downTaskFieldMutex());
            mDownLoadTask->errorKind = 6;
        } else if (noHttpAnswer(reply)) {
            failUnanswered(mDownLoadTask, noAnswerText());
        } else if (reply->error() != QNetworkReply::NoError) {
            failWith(mDownLoadTask, 0, transferFailureText(reply));
        } else if (mReplyCheck == ReplyCheck::Pending) {
            // Finished without a body: only a status that could have carried the range is let
            // through; the caller counts it as a request without data.
            if (code != 200 && code != 206)
                failWith(mDownLoadTask, 0, httpStatusText(code));
        }
    }
    if (mFile)
        mFile->flush();
    reply->disconnect(this);
    reply->deleteLater();
    if (mWaitLoop)
        mWaitLoop->quit();
}
