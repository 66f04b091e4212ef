/*
 * Reads chunks of a local file into a reused request body and drives the chunked upload of one
 * task to the platform. startAddFile announces the file and takes the platform's realId and source
 * name. When the platform reports status 2 or more, it asks what the platform already holds:
 * getChunkRecord fills hasUpChunkList with chunk numbers, and getOffSize sets serverOffset to a
 * byte offset. runChunkLoop counts those bytes as done, sends each missing chunk in order through
 * mUpload2, and moves the task to merging once the count reaches the file size. hasUpChunkList and
 * serverOffset are shared between these calls and are reset at each startAddFile, so it has to run
 * before runChunkLoop for every file.
 */
#include "upload/uploadthread.h"

#include "global.h"
#include "upload/uploadform.h"
#include "upload/uploadtaskfields.h"
#include "webnet.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QNetworkRequest>
#include <QUrl>

#include <cerrno>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// The user-facing failure texts: the first is used when no upload token is held, the second when
// the platform answers 403.
const QString kNoTokenText = QStringLiteral("获取用户信息失败,请重新登陆");
const QString kAuthFailedText = QStringLiteral("认证失败！");

// The add-file request and the resume queries need the upload token fetched at login; without
// it the task fails with the text that sends the user to log in again.
bool checkUploadToken(UPLOAD_TASK *task)
{
    if (!uploadToken().isEmpty())
        return true;
    setTaskStatus(task, UploadFailed);
    task->ERRORDESC = kNoTokenText;
    return false;
}

// The text of FILENAME from its last dot on, or nothing.
QString dottedExtension(const QString &fileName)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? fileName.mid(dot) : QString();
}

// Every text value placed in a query string passes through here, so characters such as '&', '=' or
// '/' in a path or name are escaped and cannot split or end a parameter.
QString percentEncoded(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// The bytes of one chunk of the file as recorded; the file may hold fewer now.
qint64 recordedChunkBytes(const UPLOAD_TASK *task, int chunk)
{
    // Worked through: with FILESIZE 10 and CHUNKSIZE 4, chunk 0 gives 4 and chunk 2 gives 10 - 8 =
    // 2. Chunk 3 gives -2, which is clamped to 0.
    return qBound<qint64>(0, task->FILESIZE - qint64(chunk) * task->CHUNKSIZE, task->CHUNKSIZE);
}

} // namespace

// Returns an empty array both when the file cannot be opened and when nothing could be read, so
// callers cannot tell these cases apart.
QByteArray getChunk(const QString &filePath, qint64 chunk, qint64 chunkSize)
{
    QByteArray data;
    appendChunk(filePath, chunk, chunkSize, &data);
    return data;
}

// Appends after what target already holds. It returns -1 when the file cannot be opened, 0 when
// the seek fails, and otherwise the bytes actually read. A negative expected takes the length from
// the file's current size, so a file that has shrunk yields a shorter result.
qint64 appendChunk(const QString &filePath, qint64 chunk, qint64 chunkSize, QByteArray *target, qint64 expected)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "getChunk open fail!" << file.errorString();
        return -1;
    }
    if (!file.seek(chunk * chunkSize))
        return 0;
    // Worked through with a file of 10 bytes, a chunk size of 4 and chunk 2: wanted is 10 - 8 = 2.
    const qint64 wanted =
        expected >= 0 ? expected : qBound<qint64>(0, file.size() - chunk * chunkSize, chunkSize);
    const int start = target->size();
    // Grow within the reserved room: a buffer kept across chunks is not allocated again.
    if (target->capacity() < start + wanted + 1024)
        target->reserve(int(start + wanted + 1024));
    // The array is first sized to the full wanted length so the file can be read straight into its
    // storage. The later resize trims it to what was read, so a short read leaves no filler bytes
    // in the body.
    target->resize(int(start + wanted));
    qint64 got = 0;
    // A single read may return fewer bytes than asked for, so reads repeat until the chunk is
    // full. A result of zero or less, meaning end of file or an error, ends the loop.
    while (got < wanted) {
        const qint64 n = file.read(target->data() + start + got, wanted - got);
        if (n <= 0)
            break;
        got += n;
    }
    target->resize(int(start + got));
    return got;
}

// Readable only for a regular file that opens for reading. An empty path, or a path that exists
// but is not a file (a folder, for example), gives Missing.
LocalFileState localFileState(const QString &filePath)
{
    const QFileInfo info(filePath);
    if (info.isFile()) {
        QFile file(filePath);
        return file.open(QIODevice::ReadOnly) ? LocalFileState::Readable : LocalFileState::Unreadable;
    }
    if (filePath.isEmpty() || info.exists())
        return LocalFileState::Missing;
#ifdef Q_OS_UNIX
    // Not found because a folder on the way may not be entered: the file may well be there.
    struct stat buffer;
    if (::stat(QFile::encodeName(filePath).constData(), &buffer) != 0 && errno == EACCES)
        return LocalFileState::Unreadable;
#endif
    return LocalFileState::Missing;
}

// Uses the file's current size on disk. For example, 10 bytes in chunks of 4 gives 2, while 8
// bytes gives 4 rather than 0. An empty or missing file, or a chunk size of 0, gives 0.
qint64 getLastChunkSize(const QString &filePath, qint64 chunkSize)
{
    const qint64 size = QFileInfo(filePath).size();
    if (size <= 0 || chunkSize <= 0)
        return 0;
    const qint64 rest = size % chunkSize;
    return rest == 0 ? chunkSize : rest;
}

// platformUnreachable marks the task as failed for lack of any answer, as opposed to being refused
// by the platform.
void UploadThread::failUnanswered(UPLOAD_TASK *task, const HttpResult &reply)
{
    setTaskStatus(task, UploadFailed);
    task->ERRORDESC = noAnswerText(reply);
    task->platformUnreachable = true;
}

// The "f" value is the hex MD5 of destination path, name, size and last-modified time joined
// together. It changes whenever any of these four changes.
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

// Announces the file to the platform. On success it stores REALID and SOURCENAME, and from status
// 2 up it runs one of the two resume queries. On failure it sets UploadFailed with a reason.
void UploadThread::startAddFile(UPLOAD_TASK *task)
{
    // What the platform holds is known per file; nothing carries over from the file before.
    hasUpChunkList.clear();
    task->serverOffset = 0;
    if (!checkUploadToken(task))
        return;
    QByteArray buffer;
    MultipartForm form(&buffer);
    createAddFileRequest(task, &form);
    const HttpResult reply = sendForm(WebNet::platformUrl(QStringLiteral("%1/plupload/plupload/addFile")), &form);
    qDebug() << "UploadThread addFile httpStatus:" << reply.status << " result:" << reply.body;

    // An empty or unanswered reply fails the task as unreachable before the body is parsed.
    if (noAnswer(reply))
        return failUnanswered(task, reply);
    bool isObject = false;
    const QJsonObject object = replyObject(reply.body, &isObject);
    if (!isObject) {
        setTaskStatus(task, UploadFailed);
        task->ERRORDESC = answerFailureText(reply.status, false);
        return;
    }
    // A missing "code" reads as -1, so only an explicit 0 with status 200 counts as accepted.
    if (reply.status == 200 && object.value(QStringLiteral("code")).toInt(-1) == 0) {
        const QJsonObject result = object.value(QStringLiteral("result")).toObject();
        task->REALID = result.value(QStringLiteral("realId")).toString();
        task->SOURCENAME = result.value(QStringLiteral("sourceName")).toString();
        const int state = result.value(QStringLiteral("status")).toString().toInt();
        if (task->REALID.isEmpty())
            return;
        task->serverOffset = 0;
        // From status 2 up, the platform is asked what it holds. Storage type 0 asks for the chunk
        // record; every other type asks for a byte offset.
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
    // A 403 gets the authentication text; any other refusal shows the platform's own "msg".
    task->ERRORDESC = reply.status == 403 ? kAuthFailedText : object.value(QStringLiteral("msg")).toString();
}

// Shared GET for both resume queries. It returns true only for status 200 with a "code" of 0 or no
// code at all. Whenever it returns false, the task has already been marked failed and given an
// error text.
bool UploadThread::resumeQuery(UPLOAD_TASK *task, const QString &url, const char *label, QJsonObject *object)
{
    if (!checkUploadToken(task))
        return false;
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
        task->ERRORDESC = reply.status == 403 ? kAuthFailedText : answerFailureText(reply.status, true);
        return false;
    }
    *object = replyObject(reply.body);
    // Unlike addFile, an absent "code" reads as 0 here and passes.
    if (object->value(QStringLiteral("code")).toInt(0) != 0) {
        setTaskStatus(task, UploadFailed);
        // The raw reply body becomes the error text the user sees.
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
    // "finished" means the whole file is held. Any other text is read as a comma list such as
    // "0,1,4". An empty msg leaves the list that startAddFile cleared.
    const QString msg = object.value(QStringLiteral("msg")).toString();
    if (msg == QLatin1String("finished"))
        task->serverOffset = task->FILESIZE;
    else if (!msg.isEmpty())
        hasUpChunkList = msg.split(QLatin1Char(','));
}

// Returns a path relative to the platform root; getOffSize puts the base URL in front of it. Every
// text value is percent-encoded.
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
    // Text that is not a number, or a negative offset, counts as nothing held. An offset above
    // FILESIZE is cut to FILESIZE; for example, "12000" for a 10000-byte file gives 10000, which
    // marks the upload complete.
    qint64 offset = object.value(QStringLiteral("msg")).toString().toLongLong(&ok);
    if (!ok || offset < 0)
        offset = 0;
    task->serverOffset = qMin(offset, task->FILESIZE);
    setTaskUploadedSize(task, task->serverOffset);
}

// All chunks but the last count as a full CHUNKSIZE; the last takes its size from the file on
// disk. This relies on chunkCount, which runChunkLoop sets before any call.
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
    // When the platform holds every byte, nothing is sent and the task goes straight to merging.
    const bool complete = task->serverOffset >= task->FILESIZE;
    // A pause or deletion made while the file was announced holds.
    if (!claimTaskStatus(task, complete ? UploadMerging : Uploading))
        return;
    if (complete)
        setTaskUploadedSize(task, task->FILESIZE);
    // The status and the starting size are saved before any chunk is sent.
    emit uploadTaskToDbSig(task->ID, taskUploadedSize(task), taskStatus(task), task->REALID, task->SOURCENAME);
    if (complete)
        return;

    mChunkList.clear();
    // Rounds up: 10 bytes in chunks of 4 gives 3 chunks.
    task->chunkCount = int((task->FILESIZE + task->CHUNKSIZE - 1) / task->CHUNKSIZE);
    // The offset is rounded down to a whole chunk. With an offset of 9 and a chunk size of 4, the
    // first chunk is 2 and done starts at 8, so the partly held chunk is sent again in full.
    const int firstChunk = int(task->serverOffset / task->CHUNKSIZE);
    // The chunks below the first one are held by the platform (the offset query said so).
    qint64 done = qint64(firstChunk) * task->CHUNKSIZE;
    for (int n = firstChunk; n < task->chunkCount; ++n) {
        const QString number = QString::number(n);
        // Chunks the platform lists are counted as done and skipped; the rest are queued in order.
        // For example, with 3 chunks of 4 bytes over a 10-byte file and a list of "0,2", done is 4
        // + 2 = 6 and only "1" is queued.
        if (hasUpChunkList.contains(number))
            done += computeChunkUploadedSize(task, n);
        else
            mChunkList.append(number);
    }
    setTaskUploadedSize(task, done);
    // The starting count is the baseline for the speed samples, so bytes already held are not
    // counted as speed.
    mLastSampleBytes = done;
    mSpeedTimer.start();

    for (const QString &entry : qAsConst(mChunkList)) {
        // The status is checked before each chunk, so a pause or deletion takes effect between
        // chunks.
        if (taskStatus(task) != Uploading)
            return;
        // The local file is checked against the recorded one before each chunk, so a file changed
        // during the upload fails the task instead of mixing old and new bytes.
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
        // Adds this chunk's share to the running count; the last chunk's share is read from the
        // file on disk.
        const qint64 uploaded = taskUploadedSize(task) + computeChunkUploadedSize(task, entry.toInt());
        setTaskUploadedSize(task, uploaded);
        recordSpeed(task, uploaded);
        emit percentSign(task->ID, true);
    }
    // Merging starts only when the count reaches FILESIZE; otherwise the task is left as
    // Uploading.
    if (taskUploadedSize(task) >= task->FILESIZE)
        replaceTaskStatus(task, Uploading, UploadMerging);
}

// The part's file name is the platform's SOURCENAME plus the local extension. For example, "abc"
// and "report.v2.pdf" give "abc.pdf". Returns the chunk bytes read, or -1 when the file cannot be
// opened.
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

// Builds the chunk's body in mBodyBuffer, which is reused from chunk to chunk, and posts it.
// success is set only when the platform's reply confirms the chunk.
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
            // -1 means the file could not be opened. Any other mismatch means it held fewer bytes
            // than recorded.
            result.message = result.chunkBytes < 0 ? kUnreadableLocalFileText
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
        // A 403 gets the authentication text.
        result.message = kAuthFailedText;
    } else if (reply.stalled) {
        // A platform that answers others is not away: the stall is this file's own failure.
        result.noAnswer = !WebNet::platformAnswers();
        result.message = result.noAnswer ? QStringLiteral("上传长时间无进展") + platformReturnPromise()
                                         : QStringLiteral("上传长时间无进展");
    } else if (noAnswer(reply)) {
        // No answer at all marks the failure as the platform being unreachable.
        result.noAnswer = true;
        result.message = noAnswerText(reply);
    } else {
        // Any other answer gets a text chosen by its status and by whether the body was JSON.
        result.message = answerFailureText(reply.status, isObject);
    }
    if (!result.success)
        qWarning() << "UploadThread upload2 chunk" << chunk << "httpStatus:" << reply.status << " result:" << reply.body;
    return result;
}
