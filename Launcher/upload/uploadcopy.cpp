/*
 * Copies a task's file into a shared folder instead of sending it over HTTP, resuming from
 * whatever the target already holds. isShareUncPath checks that the share root, meaning the
 * destination with its relative part removed, is a folder that can be reached. copyFile then
 * creates the destination folder, opens the target for appending, and copies in blocks whose size
 * grows with the file, updating progress and speed after each block. The task status is the shared
 * signal: the copy stops between blocks once the task is no longer Uploading, and moves it to
 * UploadMerging when the target reaches the source size.
 */
#include "upload/uploadthread.h"

#include "inlinefunctions.h"
#include "upload/uploadtaskfields.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

// Worked through: a destination of "//srv/share/a/b/" with relative path "a/b" leaves the root
// "//srv/share/". A relative path that is empty or "/" leaves the root as given.
bool UploadThread::isShareUncPath(const QString &uncPath, const QString &relativePath)
{
    if (uncPath.startsWith(QLatin1String("http")))
        return false;
    QString relative = QDir::fromNativeSeparators(relativePath);
    if (!relative.endsWith(QLatin1Char('/')))
        relative += QLatin1Char('/');
    QString root = QDir::fromNativeSeparators(uncPath);
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    if (relative != QLatin1String("/"))
        root.remove(relative);
    const bool exists = !root.isEmpty() && QFileInfo(root).isDir();
    qDebug() << root << (exists ? " isShareUncPath exists" : " isShareUncPath not exists");
    return exists;
}

bool UploadThread::copyFile(UPLOAD_TASK *task)
{
    QString folder = QDir::fromNativeSeparators(task->DESTUNCPATH);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    auto fail = [task](const QString &text) {
        setTaskStatus(task, UploadFailed);
        task->ERRORDESC = text;
        return false;
    };
    // The share root must exist before the destination folder is created under it.
    if (!isShareUncPath(folder, task->DESTRELATIVEPATH))
        return fail(QStringLiteral("请共享目录"));
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        return fail(QStringLiteral("访问共享目录失败"));

    // The name may hold text from the platform; it never leaves the reserved folder.
    const QString targetPath = folder + sanitizeFileName(createTargetFileName(task));
    QFile source(task->FILEPATH);
    // An empty source file counts as unreadable.
    if (source.size() == 0 || !source.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("read srcFile %1 fail").arg(task->FILEPATH));
    QFile target(targetPath);
    // Append keeps the bytes already in the target, so its length is where the copy resumes.
    if (!target.open(QIODevice::ReadWrite | QIODevice::Append))
        return fail(QStringLiteral("访问共享目录失败"));

    const qint64 sourceSize = source.size();
    // A target longer than the source is not a partial copy of it: start again.
    if (target.size() > sourceSize && !target.resize(0))
        return fail(QStringLiteral("write to %1 fail").arg(targetPath));
    setTaskUploadedSize(task, target.size());
    emit percentSign(task->ID, true);
    // A target as long as the source means the copy is already done.
    if (target.size() == sourceSize) {
        setTaskStatus(task, UploadMerging);
        return true;
    }
    // Reading starts at the target's length, so each byte is copied once.
    source.seek(target.size());

    // Block size by source size: under 1 MiB, 1 KiB; under 30 MiB, 1 MiB; under 100 MiB, 5 MiB;
    // otherwise 10 MiB.
    qint64 blockSize = 10485760;
    if (sourceSize < 1048576)
        blockSize = 1024;
    else if (sourceSize < 31457280)
        blockSize = 1048576;
    else if (sourceSize < 104857600)
        blockSize = 5242880;

    if (!isStopping() && !claimTaskStatus(task, Uploading))
        return false; // paused or deleted while the copy was set up
    mLastSampleBytes = taskUploadedSize(task);
    mSpeedTimer.start();

    while (!source.atEnd()) {
        // On pause or deletion, the bytes written so far are recorded for a later resume.
        if (taskStatus(task) != Uploading) {
            setTaskUploadedSize(task, target.size());
            return false;
        }
        // The source is checked before every block, so a file removed mid-copy fails the task.
        if (!QFileInfo::exists(task->FILEPATH))
            return fail(QStringLiteral("srcFile %1 is not exists").arg(task->FILEPATH));
        const QByteArray block = source.read(blockSize);
        if (block.isEmpty())
            break;
        if (target.write(block) != block.size()) {
            fail(QStringLiteral("write to %1 fail").arg(targetPath));
            continue;
        }
        setTaskUploadedSize(task, target.size());
        recordSpeed(task, target.size());
        emit percentSign(task->ID, false);
        // The copy stops at the size recorded for the task, even if the file has grown since.
        if (target.size() >= task->FILESIZE)
            break;
    }
    target.flush();
    setTaskUploadedSize(task, target.size());
    emit percentSign(task->ID, true);
    // A status changed during the last block is kept, not overwritten by merging.
    if (taskStatus(task) != Uploading)
        return false;
    return replaceTaskStatus(task, Uploading, UploadMerging);
}
