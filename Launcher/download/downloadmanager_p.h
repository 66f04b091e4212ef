#pragma once

// Helpers shared by the files of DownloadManager.

#include "database/tasks.h"

#include <QString>

namespace downloadinternal {

inline bool isTopLevel(const DOWNLOAD_TASK *task)
{
    return task->ID == task->TASKID;
}

} // namespace downloadinternal
