/*
 * Holds the state shared by the download manager and its workers. One mutex guards the task
 * fields, and each accessor locks it for a single read or write. failTask and taskSnapshot change
 * or copy several fields under one lock, so no reader sees them half-updated. The held-record set
 * and its wait condition live here, but callers lock them with downTaskWorkQueueMutex.
 */
#include "download/downloadtasksync.h"

#include "platformoutage.h"

#include <QMutexLocker>

QMutex &downTaskFieldMutex()
{
    // A function-local static is created on first use, so every caller in every file gets the same
    // mutex whatever the static initialisation order.
    static QMutex mutex;
    return mutex;
}

QSet<DOWNLOAD_TASK *> downTaskHeldRecords;
QWaitCondition downTaskWorkQueueCondition;

bool downTaskRowHeld(const QString &id)
{
    for (const DOWNLOAD_TASK *task : qAsConst(downTaskHeldRecords)) {
        if (task && task->ID == id)
            return true;
    }
    return false;
}

int taskStatus(const DOWNLOAD_TASK *task)
{
    QMutexLocker locker(&downTaskFieldMutex());
    return task->STATUS;
}

void setTaskStatus(DOWNLOAD_TASK *task, int status)
{
    QMutexLocker locker(&downTaskFieldMutex());
    task->STATUS = status;
}

qint64 taskProgress(const DOWNLOAD_TASK *task)
{
    QMutexLocker locker(&downTaskFieldMutex());
    return task->PROGRESS;
}

qint64 taskTotalSize(const DOWNLOAD_TASK *task)
{
    QMutexLocker locker(&downTaskFieldMutex());
    return task->totalSize;
}

int taskErrorKind(const DOWNLOAD_TASK *task)
{
    QMutexLocker locker(&downTaskFieldMutex());
    return task->errorKind;
}

QString taskErrorInfo(const DOWNLOAD_TASK *task)
{
    QMutexLocker locker(&downTaskFieldMutex());
    return task->ERRORINFO;
}

QString taskSpeed(const DOWNLOAD_TASK *task)
{
    QMutexLocker locker(&downTaskFieldMutex());
    return task->speed;
}

void failTask(DOWNLOAD_TASK *task, int errorKind, const QString &errorInfo)
{
    QMutexLocker locker(&downTaskFieldMutex());
    task->STATUS = DownloadFailed;
    task->errorKind = errorKind;
    task->ERRORINFO = errorInfo;
}

DOWNLOAD_TASK taskSnapshot(const DOWNLOAD_TASK *task)
{
    QMutexLocker locker(&downTaskFieldMutex());
    return *task;
}

QString platformReturnPromise()
{
    return PlatformOutage::returnPromise(QStringLiteral("下载"));
}

bool waitsForPlatform(const QString &errorInfo)
{
    // Matches only a reason that ends with the exact promise text; anything appended after it
    // defeats the match.
    return errorInfo.endsWith(platformReturnPromise());
}
