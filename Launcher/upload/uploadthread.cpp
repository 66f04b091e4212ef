#include "upload/uploadthread.h"

#include "global.h"
#include "inlinefunctions.h"
#include "upload/uploadform.h"
#include "upload/uploadtaskfields.h"
#include "webnet.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

#include <cmath>

QWaitCondition uploadTaskWorkQueueCondition;

namespace {

const int kMaxIdlePolls = 60;
QAtomicInt idleWaitMs(10000);

const QString kNoTokenText = QStringLiteral("获取用户信息失败,请重新登陆");
const QString kAuthFailedText = QStringLiteral("认证失败！");

// The file name split at its last dot, when that dot is not the first character.
void splitFileName(const QString &fileName, QString *stem, QString *extension)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) {
        *stem = fileName.left(dot);
        *extension = fileName.mid(dot + 1);
    } else {
        *stem = fileName;
        extension->clear();
    }
}

// The text of FILENAME from its last dot on, or nothing.
QString dottedExtension(const QString &fileName)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? fileName.mid(dot) : QString();
}

QString percentEncoded(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// The bytes of one chunk of the file as recorded; the file may hold fewer now.
qint64 recordedChunkBytes(const UPLOAD_TASK *task, int chunk)
{
    return qBound<qint64>(0, task->FILESIZE - qint64(chunk) * task->CHUNKSIZE, task->CHUNKSIZE);
}

} // namespace

QByteArray getChunk(const QString &filePath, qint64 chunk, qint64 chunkSize)
{
    QByteArray data;
    appendChunk(filePath, chunk, chunkSize, &data);
    return data;
}

qint64 appendChunk(const QString &filePath, qint64 chunk, qint64 chunkSize, QByteArray *target, qint64 expected)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "getChunk open fail!" << file.errorString();
        return -1;
    }
    if (!file.seek(chunk * chunkSize))
        return 0;
    const qint64 wanted =
        expected >= 0 ? expected : qBound<qint64>(0, file.size() - chunk * chunkSize, chunkSize);
    const int start = target->size();
    // Grow within the reserved room: a buffer kept across chunks is not allocated again.
    if (target->capacity() < start + wanted + 1024)
        target->reserve(int(start + wanted + 1024));
    target->resize(int(start + wanted));
    qint64 got = 0;
    while (got < wanted) {
        const qint64 n = file.read(target->data() + start + got, wanted - got);
        if (n <= 0)
            break;
        got += n;
    }
    target->resize(int(start + got));
    return got;
}

qint64 getLastChunkSize(const QString &filePath, qint64 chunkSize)
{
    const qint64 size = QFileInfo(filePath).size();
    if (size <= 0 || chunkSize <= 0)
        return 0;
    const qint64 rest = size % chunkSize;
    return rest == 0 ? chunkSize : rest;
}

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
    mCanceled.storeRelease(1);
    uploadTaskWorkQueueCondition.wakeAll();
}

void UploadThread::setIdleWaitMs(int ms)
{
    idleWaitMs.storeRelease(qMax(1, ms));
}

void UploadThread::tryDeleteThread()
{
    qDebug() << "tryDeleteThread be invoke mTaskId:" << mTaskId;
    deleteLater();
}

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

void UploadThread::failUnanswered(UPLOAD_TASK *task, const HttpResult &reply)
{
    setTaskStatus(task, UploadFailed);
    task->ERRORDESC = noAnswerText(reply);
    task->platformUnreachable = true;
}

bool UploadThread::fileAsRecorded(const UPLOAD_TASK *task)
{
    const QFileInfo info(task->FILEPATH);
    if (!info.isFile() || info.size() != task->FILESIZE)
        return false;
    const QDateTime modified = info.lastModified();
    if (QString::number(modified.toSecsSinceEpoch()) != task->LASTMODIFIED)
        return false;
    // Within the second recorded: a file saved again since this attempt began differs here.
    return task->attemptFileTimeMs < 0 || modified.toMSecsSinceEpoch() == task->attemptFileTimeMs;
}

QString UploadThread::fileChangedText(const UPLOAD_TASK *task)
{
    if (!QFileInfo(task->FILEPATH).isFile())
        return QStringLiteral("file is not exists");
    return QStringLiteral("本地文件在提交后已被修改,请重新开始上传");
}

void UploadThread::runTask(UPLOAD_TASK *task)
{
    // Each attempt starts without the reason of the one before.
    task->platformUnreachable = false;
    task->ERRORDESC.clear();
    task->attemptFileTimeMs = -1;
    for (UPLOAD_TASK *child : qAsConst(task->children)) {
        child->platformUnreachable = false;
        child->ERRORDESC.clear();
        child->attemptFileTimeMs = -1;
    }
    if (resourceExist(task->RESOURCEID)) {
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
            if (parentStatus == UploadPaused || parentStatus == UploadDeleted)
                return;
            if (taskUploadedSize(child) < child->FILESIZE) {
                if (child->DESTFILEPATH.isEmpty()) {
                    child->DESTUNCPATH = task->DESTUNCPATH;
                    child->DESTFILEPATH = task->DESTFILEPATH;
                    child->DESTRELATIVEPATH = task->DESTRELATIVEPATH;
                }
                processUpload(child);
            }
            emit percentSign(task->ID, true);
            if (taskStatus(child) == UploadFailed) {
                setTaskStatus(task, UploadFailed);
                task->ERRORDESC = QStringLiteral("文件") + child->FILENAME + QStringLiteral("上传失败");
                if (!child->ERRORDESC.isEmpty())
                    task->ERRORDESC += QStringLiteral(":") + child->ERRORDESC;
                task->platformUnreachable = child->platformUnreachable;
            }
        }
        if (taskStatus(task) != UploadFailed)
            processUpload(task);
    }
    if (taskStatus(task) == UploadMerging) {
        // What was sent must be the files as they were recorded: a file changed meanwhile is
        // not registered.
        QList<UPLOAD_TASK *> files = task->children;
        files.append(task);
        for (const UPLOAD_TASK *file : qAsConst(files)) {
            if (fileAsRecorded(file))
                continue;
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
    if (mUploadTask)
        setTaskStatus(mUploadTask, UploadFailed);
}

bool UploadThread::processUpload(UPLOAD_TASK *task)
{
    const QFileInfo info(task->FILEPATH);
    if (!info.isFile()) {
        qWarning() << "UploadThread processUpload file is not exists:" << task->FILEPATH;
        task->ERRORDESC = QStringLiteral("file is not exists");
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
    emit uploadTaskToDbSig(task->ID, taskUploadedSize(task), taskStatus(task), task->REALID, task->SOURCENAME);

    if (workMode == 0) {
        copyFile(task);
        return true;
    }
    if (workMode != 1)
        return true;

    startAddFile(task);
    if (taskStatus(task) == UploadFailed) {
        sendErrorRecordInfo();
        return false;
    }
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
    while (mSpeedSamples.size() > mMaxSpeedSamples)
        mSpeedSamples.removeFirst();
}

void UploadThread::recordSpeed(UPLOAD_TASK *task, qint64 uploadedSize)
{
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
            weighted += (double(s.bytes) * 1000.0 / double(s.elapsedMs)) * weight;
            weights += weight;
        }
    }
    double speed = weights > 0 ? weighted / weights : 0;
    if (std::fabs(speed) < 1e-6 || std::fabs(speed - mLastSpeed) < 1e-6)
        speed += 100;
    mLastSpeed = speed;
    return speed;
}

QString UploadThread::formatSpeed(double x)
{
    if (x < 1024)
        return QString::number(x, 'f', 0) + QStringLiteral(" B/s");
    if (x < 1048576)
        return QString::number(x / 1024, 'f', 1) + QStringLiteral(" KB/s");
    return QString::number(x / 1048576, 'f', 1) + QStringLiteral(" MB/s");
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
    return QStringLiteral("%1.%2").arg(task->SOURCENAME, extension);
}

void UploadThread::createAddFileRequest(UPLOAD_TASK *task, MultipartForm *form)
{
    const QString size = QString::number(task->FILESIZE);
    const QByteArray fingerprint =
        QCryptographicHash::hash((task->DESTFILEPATH + task->FILENAME + size + task->LASTMODIFIED).toUtf8(),
                                 QCryptographicHash::Md5)
            .toHex();
    form->addText("batchId", task->BATCHID);
    form->addText("userId", task->TENANTID + task->CREATEUSERID);
    form->addText("storeType", QString::number(task->STORAGETYPE));
    form->addText("fileId", task->ID);
    form->addText("fileName", task->FILENAME);
    form->addText("resourceName", task->RESOURCENAME);
    form->addText("filePath", task->DESTFILEPATH);
    form->addText("fileSize", size);
    form->addText("fileLastmodify", task->LASTMODIFIED);
    form->addText("nameType", QString::number(task->FILENAMERULE));
    form->addText("f", QString::fromLatin1(fingerprint));
}

void UploadThread::startAddFile(UPLOAD_TASK *task)
{
    // What the platform holds is known per file; nothing carries over from the file before.
    hasUpChunkList.clear();
    task->serverOffset = 0;
    if (strUploadToken.isEmpty()) {
        setTaskStatus(task, UploadFailed);
        task->ERRORDESC = kNoTokenText;
        return;
    }
    QByteArray buffer;
    MultipartForm form(&buffer);
    createAddFileRequest(task, &form);
    const HttpResult reply = sendForm(WebNet::platformUrl(QStringLiteral("%1/plupload/plupload/addFile")), &form);
    qDebug() << "UploadThread addFile httpStatus:" << reply.status << " result:" << reply.body;

    if (noAnswer(reply))
        return failUnanswered(task, reply);
    bool isObject = false;
    const QJsonObject object = replyObject(reply.body, &isObject);
    if (!isObject) {
        setTaskStatus(task, UploadFailed);
        task->ERRORDESC = reply.body.isEmpty() ? QStringLiteral("addFile HTTP %1").arg(reply.status)
                                               : QString::fromUtf8(reply.body);
        return;
    }
    if (reply.status == 200 && object.value(QStringLiteral("code")).toInt(-1) == 0) {
        const QJsonObject result = object.value(QStringLiteral("result")).toObject();
        task->REALID = result.value(QStringLiteral("realId")).toString();
        task->SOURCENAME = result.value(QStringLiteral("sourceName")).toString();
        const int state = result.value(QStringLiteral("status")).toString().toInt();
        if (task->REALID.isEmpty())
            return;
        task->serverOffset = 0;
        if (state >= 2) {
            hasUpChunkList.clear();
            if (task->STORAGETYPE != 0)
                getOffSize(task);
            else
                getChunkRecord(task);
        }
        return;
    }
    setTaskStatus(task, UploadFailed);
    task->ERRORDESC = reply.status == 403 ? kAuthFailedText : object.value(QStringLiteral("msg")).toString();
}

bool UploadThread::resumeQuery(UPLOAD_TASK *task, const QString &url, const char *label, QJsonObject *object)
{
    if (strUploadToken.isEmpty()) {
        setTaskStatus(task, UploadFailed);
        task->ERRORDESC = kNoTokenText;
        return false;
    }
    QNetworkRequest request = uploadServiceRequest(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("text/html;charset=UTF-8"));
    const HttpResult reply = send("GET", request, QByteArray());
    qDebug() << "UploadThread" << label << "httpStatus:" << reply.status << " result:" << reply.body;
    if (noAnswer(reply)) {
        failUnanswered(task, reply);
        return false;
    }
    if (reply.status != 200) {
        setTaskStatus(task, UploadFailed);
        task->ERRORDESC = reply.status == 403 ? kAuthFailedText : QString::fromUtf8(reply.body);
        return false;
    }
    *object = replyObject(reply.body);
    if (object->value(QStringLiteral("code")).toInt(0) != 0) {
        setTaskStatus(task, UploadFailed);
        task->ERRORDESC = QString::fromUtf8(reply.body);
        return false;
    }
    return true;
}

void UploadThread::getChunkRecord(UPLOAD_TASK *task)
{
    QJsonObject object;
    if (!resumeQuery(task,
                     WebNet::platformUrl(QStringLiteral("%1/plupload/plupload/getChunkRecord?fileId="))
                         + percentEncoded(task->REALID),
                     "getChunkRecord", &object))
        return;
    const QString msg = object.value(QStringLiteral("msg")).toString();
    if (msg == QLatin1String("finished"))
        task->serverOffset = task->FILESIZE;
    else if (!msg.isEmpty())
        hasUpChunkList = msg.split(QLatin1Char(','));
}

QString UploadThread::createGetOffsizeRequest(const UPLOAD_TASK *task)
{
    return QStringLiteral("plupload/plupload/checkExists?") + QStringLiteral("filePath=")
           + percentEncoded(task->DESTFILEPATH) + QStringLiteral("&fileId=") + percentEncoded(task->REALID)
           + QStringLiteral("&fileName=") + percentEncoded(task->FILENAME) + QStringLiteral("&chunkSize=")
           + QString::number(task->CHUNKSIZE) + QStringLiteral("&nameType=") + QString::number(task->FILENAMERULE);
}

void UploadThread::getOffSize(UPLOAD_TASK *task)
{
    QJsonObject object;
    if (!resumeQuery(task, WebNet::platformUrl(QStringLiteral("%1/")) + createGetOffsizeRequest(task), "checkExists",
                     &object))
        return;
    bool ok = false;
    qint64 offset = object.value(QStringLiteral("msg")).toString().toLongLong(&ok);
    if (!ok || offset < 0)
        offset = 0;
    task->serverOffset = qMin(offset, task->FILESIZE);
    setTaskUploadedSize(task, task->serverOffset);
}

qint64 UploadThread::computeChunkUploadedSize(const UPLOAD_TASK *task, int chunk)
{
    if (!task) {
        qDebug() << "computeChunkUploadedSize return 0";
        return 0;
    }
    if (chunk < task->chunkCount - 1)
        return task->CHUNKSIZE;
    return getLastChunkSize(task->FILEPATH, task->CHUNKSIZE);
}

void UploadThread::runChunkLoop(UPLOAD_TASK *task)
{
    const bool complete = task->serverOffset >= task->FILESIZE;
    // A pause or deletion made while the file was announced holds.
    if (!claimTaskStatus(task, complete ? UploadMerging : Uploading))
        return;
    if (complete)
        setTaskUploadedSize(task, task->FILESIZE);
    emit uploadTaskToDbSig(task->ID, taskUploadedSize(task), taskStatus(task), task->REALID, task->SOURCENAME);
    if (complete)
        return;

    mChunkList.clear();
    task->chunkCount = int((task->FILESIZE + task->CHUNKSIZE - 1) / task->CHUNKSIZE);
    const int firstChunk = int(task->serverOffset / task->CHUNKSIZE);
    // The chunks below the first one are held by the platform (the offset query said so).
    qint64 done = qint64(firstChunk) * task->CHUNKSIZE;
    for (int n = firstChunk; n < task->chunkCount; ++n) {
        const QString number = QString::number(n);
        if (hasUpChunkList.contains(number))
            done += computeChunkUploadedSize(task, n);
        else
            mChunkList.append(number);
    }
    setTaskUploadedSize(task, done);
    mLastSampleBytes = done;
    mSpeedTimer.start();

    for (const QString &entry : qAsConst(mChunkList)) {
        if (taskStatus(task) != Uploading)
            return;
        if (!fileAsRecorded(task)) {
            if (replaceTaskStatus(task, Uploading, UploadFailed))
                task->ERRORDESC = fileChangedText(task);
            return;
        }
        const UPLOAD_RERELT result = mUpload2(task, entry);
        if (!result.success) {
            // A pause or deletion made while the chunk was under way is kept.
            if (replaceTaskStatus(task, Uploading, UploadFailed)) {
                task->ERRORDESC = result.message;
                task->platformUnreachable = result.noAnswer;
            }
            return;
        }
        const qint64 uploaded = taskUploadedSize(task) + computeChunkUploadedSize(task, entry.toInt());
        setTaskUploadedSize(task, uploaded);
        recordSpeed(task, uploaded);
        emit percentSign(task->ID, true);
    }
    if (taskUploadedSize(task) >= task->FILESIZE)
        replaceTaskStatus(task, Uploading, UploadMerging);
}

int UploadThread::createUpload2Request(UPLOAD_TASK *task, int chunk, MultipartForm *form)
{
    form->addText("filePath", task->DESTFILEPATH);
    form->addText("fileId", task->REALID);
    form->addText("fileName", task->SOURCENAME + dottedExtension(task->FILENAME));
    form->addText("resourceName", task->RESOURCENAME);
    form->addText("storeType", QString::number(task->STORAGETYPE));
    form->addText("nameType", QString::number(task->FILENAMERULE));
    form->addText("fileSize", QString::number(task->FILESIZE));
    form->addText("chunkSize", QString::number(task->CHUNKSIZE));
    form->addText("chunk", QString::number(chunk));
    form->addText("chunks", QString::number(task->chunkCount));
    return form->addFileChunk("file", task->FILENAME, task->FILEPATH, chunk, task->CHUNKSIZE,
                              recordedChunkBytes(task, chunk));
}

UPLOAD_RERELT UploadThread::mUpload2(UPLOAD_TASK *task, const QString &chunk)
{
    UPLOAD_RERELT result;
    result.realId = task->REALID;
    result.chunk = chunk.toInt();
    HttpResult reply;
    {
        MultipartForm form(&mBodyBuffer);
        result.chunkBytes = createUpload2Request(task, result.chunk, &form);
        // A chunk that cannot be read in full is not sent: the platform would store it short.
        if (result.chunkBytes != recordedChunkBytes(task, result.chunk)) {
            result.message = result.chunkBytes < 0 ? QStringLiteral("无法读取本地文件,请检查文件是否存在及读取权限")
                                                   : QStringLiteral("本地文件读取不完整,文件可能已被修改");
            qWarning() << "UploadThread upload2 chunk" << chunk << "read" << result.chunkBytes << "of"
                       << recordedChunkBytes(task, result.chunk);
            return result;
        }
        QNetworkRequest request = uploadServiceRequest(WebNet::platformUrl(QStringLiteral("%1/plupload/plupload/upload2")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, form.contentType());
        reply = postDirect(request, form.finish());
    }
    bool isObject = false;
    const QJsonObject object = replyObject(reply.body, &isObject);
    // Only a JSON reply with code 0 confirms that the chunk arrived.
    if (reply.status == 200 && isObject && object.value(QStringLiteral("code")).toInt(-1) == 0) {
        result.success = true;
        result.message = QStringLiteral("success");
    } else if (reply.status == 403) {
        result.message = kAuthFailedText;
    } else if (reply.stalled) {
        result.noAnswer = true;
        result.message = QStringLiteral("上传长时间无进展,平台恢复后将自动继续上传");
    } else if (noAnswer(reply)) {
        result.noAnswer = true;
        result.message = noAnswerText(reply);
    } else {
        result.message = QStringLiteral("分片上传文件失败%1！").arg(reply.status);
    }
    if (!result.success)
        qWarning() << "UploadThread upload2 chunk" << chunk << "httpStatus:" << reply.status << " result:" << reply.body;
    return result;
}
