/*
 * Guards the fields of an upload task record that a worker and the manager both touch (status,
 * uploaded bytes, speed text) with one process-wide mutex, so neither side reads a half-written
 * value. The claim and replace variants test and set the status in one locked step, so a pause or
 * deletion set by the manager in between is never overwritten.
 */
#include "upload/uploadtaskfields.h"

#include "global.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QBasicMutex fieldMutex;
}

int taskStatus(const UPLOAD_TASK *task)
{
    QMutexLocker locker(&fieldMutex);
    return task->STATUS;
}

void setTaskStatus(UPLOAD_TASK *task, int status)
{
    QMutexLocker locker(&fieldMutex);
    task->STATUS = status;
}

bool claimTaskStatus(UPLOAD_TASK *task, int status)
{
    QMutexLocker locker(&fieldMutex);
    // Only paused and deleted are protected: any other status, failed or finished included, is
    // overwritten.
    if (task->STATUS == UploadPaused || task->STATUS == UploadDeleted)
        return false;
    task->STATUS = status;
    return true;
}

bool replaceTaskStatus(UPLOAD_TASK *task, int expected, int status)
{
    QMutexLocker locker(&fieldMutex);
    // Compare-and-set, e.g. replaceTaskStatus(task, Uploading, UploadFinished) leaves a task
    // paused meanwhile as paused and returns false.
    if (task->STATUS != expected)
        return false;
    task->STATUS = status;
    return true;
}

qint64 taskUploadedSize(const UPLOAD_TASK *task)
{
    QMutexLocker locker(&fieldMutex);
    return task->UPLOADEDSIZE;
}

void setTaskUploadedSize(UPLOAD_TASK *task, qint64 size)
{
    QMutexLocker locker(&fieldMutex);
    task->UPLOADEDSIZE = size;
}

QString taskSpeed(const UPLOAD_TASK *task)
{
    QMutexLocker locker(&fieldMutex);
    return task->speed;
}

void setTaskSpeed(UPLOAD_TASK *task, const QString &speed)
{
    QMutexLocker locker(&fieldMutex);
    task->speed = speed;
}

bool stringListContains(const QString &id)
{
    // Reads the queue without fieldMutex, relying on the caller's queue lock; null entries are
    // skipped and ids must match exactly.
    for (const UPLOAD_TASK *task : qAsConst(uploadTaskWorkQueue)) {
        if (task && task->ID == id)
            return true;
    }
    return false;
}
