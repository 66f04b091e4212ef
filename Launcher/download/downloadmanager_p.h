#pragma once

// Helpers shared by the files of DownloadManager.

#include "database/tasks.h"
#include "download/downloadtasksync.h"

#include <QHash>
#include <QList>
#include <QString>

namespace downloadinternal {

// What a task that waits for the platform to answer (its clip application, the download
// targets) says in the running list.
inline const QString kPlatformWaitText = QStringLiteral("等待平台应答");

inline bool isTopLevel(const DOWNLOAD_TASK *task)
{
    return task->ID == task->TASKID;
}

// The whole percent a list shows of an unfinished task: the percents its bytes have reached,
// never rounded up, so a task one byte short shows 99; a failed task shows 99 at most, also
// when its bytes are all there; 0 while the size is not known.
inline QString unfinishedPercentText(qint64 downloaded, qint64 size, int status)
{
    if (size <= 0 || downloaded <= 0)
        return QStringLiteral("0");
    const qint64 reached = downloaded >= size ? 100 : downloaded * 100 / size;
    return QString::number(status == DownloadFailed ? qMin<qint64>(reached, 99) : reached);
}

// What the lists show of a task that has a record in memory: it is newer than its row.
struct LiveRow
{
    qint64 progress = 0;
    int status = -1;
    // Only while bytes arrive.
    QString speed;
};

inline QHash<QString, LiveRow> liveRowsOf(const QList<DOWNLOAD_TASK *> &records)
{
    QHash<QString, LiveRow> live;
    for (const DOWNLOAD_TASK *task : records) {
        if (!task)
            continue;
        const DOWNLOAD_TASK row = taskSnapshot(task);
        // A record that ended or goes is shown as its row is.
        if (row.STATUS < DownloadWaiting || row.STATUS > DownloadFailed)
            continue;
        live.insert(row.ID, {row.PROGRESS, row.STATUS, row.STATUS == Downloading ? row.speed : QString()});
    }
    return live;
}

} // namespace downloadinternal
