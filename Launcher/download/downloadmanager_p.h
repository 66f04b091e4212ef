#pragma once

// Helpers shared by the files of DownloadManager.

#include "database/tasks.h"

#include <QDateTime>
#include <QString>

namespace downloadinternal {

inline QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

inline bool isTopLevel(const DOWNLOAD_TASK *task)
{
    return task->ID == task->TASKID;
}

} // namespace downloadinternal
