#pragma once

#include "database/tasks.h"

#include <QJsonArray>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QWaitCondition>

// What the download manager (GUI thread) and its workers share besides the work queue in
// global.h.
//
// The fields a worker changes while it holds a record (STATUS, PROGRESS, ERRORINFO, errorKind,
// speed, copyBlockSize, totalSize, fileList) are read and written under one lock on both sides.
QMutex &downTaskFieldMutex();

// Records that a worker has taken from downTaskWorkQueue and whose end report the manager has
// not handled yet. Guarded by downTaskWorkQueueMutex: a worker adds its record when it takes
// it, the manager removes it when it handles the end report. A held record is never freed and
// never handed to a second worker.
extern QSet<DOWNLOAD_TASK *> downTaskHeldRecords;
// Whether a held record has this ID. The caller holds downTaskWorkQueueMutex.
bool downTaskRowHeld(const QString &id);
// Woken when the queue gains a record or a worker is told to stop; waited on with
// downTaskWorkQueueMutex.
extern QWaitCondition downTaskWorkQueueCondition;

// Field accessors that take the field lock.
int taskStatus(const DOWNLOAD_TASK *task);
void setTaskStatus(DOWNLOAD_TASK *task, int status);
qint64 taskProgress(const DOWNLOAD_TASK *task);
qint64 taskTotalSize(const DOWNLOAD_TASK *task);
int taskErrorKind(const DOWNLOAD_TASK *task);
QString taskErrorInfo(const DOWNLOAD_TASK *task);
QString taskSpeed(const DOWNLOAD_TASK *task);
// Sets STATUS 4 with the failure's kind and text.
void failTask(DOWNLOAD_TASK *task, int errorKind, const QString &errorInfo);
// A copy of the record taken under the field lock.
DOWNLOAD_TASK taskSnapshot(const DOWNLOAD_TASK *task);

// The words that end the reason of a download's failure for want of the platform
// (PlatformOutage::returnPromise): the row waits for the platform and goes on once it answers.
QString platformReturnPromise();
bool waitsForPlatform(const QString &errorInfo);
