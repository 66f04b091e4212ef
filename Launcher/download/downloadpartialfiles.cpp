// The partial file beside each target: opened for appending, filled by a copy from the shared
// storage, and renamed to the target once complete. A failed write names its cause.

#include "download/downloadthread.h"

#include "download/downloadnaming.h"
#include "download/downloadtasksync.h"
#include "download/downloadthread_p.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <cerrno>

using namespace downloadworker;

namespace downloadworker {

// localWriteFailure judges the target, not the partial file; a cause without its own words here (a
// name too long, a folder gone) gets the generic reason appended.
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

} // namespace downloadworker

QString DownloadThread::partialPath(const QString &target) const
{
    return partialFilePath(target, mTaskRowId);
}

QFile *DownloadThread::openFileForWrite(const QString &path, const QString &target)
{
    auto *file = new QFile(path);
    // errno is cleared first and read right after the failed open, so a value left by an earlier
    // call, or changed by a later one, is not reported.
    errno = 0;
    if (!file->open(QIODevice::ReadWrite | QIODevice::Append)) {
        const int openErrno = errno;
        // An empty target names the opened path itself; the caller owns the returned file.
        failWith(mDownLoadTask, 4, writeFailureText(target.isEmpty() ? path : target, openErrno, 1));
        delete file;
        return nullptr;
    }
    return file;
}

bool DownloadThread::finishFile(DownloadFileInfo *file)
{
    const QString partial = partialPath(file->targetFileName);
    // QFile::rename does not overwrite an existing file, so an older target goes first.
    if (QFileInfo::exists(file->targetFileName))
        QFile::remove(file->targetFileName);
    if (!QFile::rename(partial, file->targetFileName)) {
        // The folder may have been moved or deleted while the file downloaded: the task has the
        // bytes still there, none when the partial file went with its folder.
        failFileGone(file->targetFileName);
        const QFileInfo left(partial);
        file->downloadedSize = left.isFile() ? left.size() : 0;
        updateTaskProgress();
        emit percentSign(mTaskId, true, file->targetFileName);
        return false;
    }
    file->downloadedSize = file->fileSize;
    return true;
}

void DownloadThread::failFileGone(const QString &target)
{
    // With the folder there, error 0 lets localWriteFailure judge by path and disk; without it,
    // ENOENT yields FolderGone.
    const bool folderThere = QFileInfo(QFileInfo(target).absolutePath()).isDir();
    failWith(mDownLoadTask, 4, writeFailureText(target, folderThere ? 0 : ENOENT, 1));
}

qint64 DownloadThread::bytesOnDisk(const QString &target, qint64 listedSize) const
{
    const QFileInfo complete(target);
    // The complete file counts only when it reaches the listed size or no size is listed;
    // otherwise the partial file counts, 0 when it is absent. With a listed size of 100, a 60-byte
    // target and an 80-byte partial give 80.
    const qint64 bytes = complete.isFile() && (listedSize <= 0 || complete.size() >= listedSize)
                             ? complete.size()
                             : QFileInfo(partialPath(target)).size();
    return listedSize > 0 ? qMin(bytes, listedSize) : bytes;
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
    // A target of exactly the right size is taken as done and is not copied again; a target of
    // another size is replaced by finishFile later.
    if (complete.isFile() && complete.size() == file->fileSize) {
        file->downloadedSize = file->fileSize;
        updateTaskProgress();
        emit percentSign(mTaskId, true, target);
        return true;
    }

    const QString partialFile = partialPath(target);
    QFile partial(partialFile);
    // A partial file left by an earlier run is shown at once, before anything is copied.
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
    // The copy resumes where the partial file ends: a 3 MiB partial of a 10 MiB source starts
    // reading at byte 3145728, in 1 MiB blocks.
    source.seek(partial.size());

    const int block = copyBlockSizeFor(file->fileSize);
    {
        // The task's fields are written under the shared field mutex, as PROGRESS is below.
        QMutexLocker locker(&downTaskFieldMutex());
        mDownLoadTask->copyBlockSize = block;
    }
    QByteArray buffer(block, Qt::Uninitialized);
    while (!source.atEnd()) {
        // A stop leaves the partial file in place and records its size, so a later run resumes
        // from it.
        if (!keepGoing()) {
            file->downloadedSize = partial.size();
            return false;
        }
        // The source is checked before each block, since it may vanish while a copy is under way.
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
            // stillNeeded is what this file still lacks, so a disk-full judgement compares free
            // space with it.
            failWith(mDownLoadTask, 4, writeFailureText(target, writeErrno, file->fileSize - file->downloadedSize));
            return false;
        }
        file->downloadedSize += written;
        qint64 progress = 0;
        {
            QMutexLocker locker(&downTaskFieldMutex());
            mDownLoadTask->PROGRESS = qMin(mDownLoadTask->PROGRESS + written, mDownLoadTask->totalSize);
            progress = mDownLoadTask->PROGRESS;
        }
        measureSpeed(progress);
        emit percentSign(mTaskId, false, target);
        mLastProgress = progress;
    }
    emit percentSign(mTaskId, true, target);
    partial.close();
    // The size is read back from disk after close, and only an exact match with fileSize renames;
    // a short copy returns true with its partial file kept.
    file->downloadedSize = QFileInfo(partialFile).size();
    updateTaskProgress();
    if (file->downloadedSize == file->fileSize)
        return finishFile(file);
    return true;
}
