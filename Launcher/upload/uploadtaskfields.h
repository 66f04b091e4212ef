#pragma once

#include "database/tasks.h"

#include <QString>

// The manager (GUI thread) and a worker share a task record while the worker holds it: the
// worker writes STATUS, UPLOADEDSIZE and the speed text, the manager reads them and sets STATUS
// to pause or delete. These accessors take one short process-wide lock, so neither side reads a
// torn value and a status change can be made conditional on the current one.
int taskStatus(const UPLOAD_TASK *task);
void setTaskStatus(UPLOAD_TASK *task, int status);
// Sets status unless the task has been paused or deleted meanwhile; false when it has.
bool claimTaskStatus(UPLOAD_TASK *task, int status);
// Sets status only while the task still has the status expected; false otherwise.
bool replaceTaskStatus(UPLOAD_TASK *task, int expected, int status);
qint64 taskUploadedSize(const UPLOAD_TASK *task);
void setTaskUploadedSize(UPLOAD_TASK *task, qint64 size);
QString taskSpeed(const UPLOAD_TASK *task);
void setTaskSpeed(UPLOAD_TASK *task, const QString &speed);

// Whether the upload work queue holds a task with this id. The caller holds uploadTaskWorkQueueMutex.
bool stringListContains(const QString &id);
