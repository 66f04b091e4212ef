// What the workers report: status changes, progress, and the end of a task, which decides
// whether it finished, renames a complete folder download and starts the next waiting tasks.

#include "download/downloadmanager.h"

#include "baseslotsclass.h"
#include "database/database.h"
#include "download/downloadmanager_p.h"
#include "download/downloadtasksync.h"
#include "download/downloadthread.h"
#include "global.h"

#include <QDebug>
#include <QMutexLocker>

using namespace downloadinternal;

namespace {

// Tasks above this size record their progress after each file.
constexpr qint64 kLargeTaskBytes = 10485760;
const QString kActTotalSizeNotice = QStringLiteral("actTotalFileSizeModifiedFinished");

} // namespace

void DownloadManager::noticeStatusChange(QString taskId, int status)
{
    qDebug() << "noticeStatusChange taskId:" << taskId << " status:" << status;
    updateTaskStatus2DB(taskId, status);
    emit statusChanged(taskId, status);
}

void DownloadManager::percentSlot(QString tskId, bool currentFileFinished, QString targetName)
{
    qDebug() << "downloadmanager percentSlot tskId:" << tskId;
    DOWNLOAD_TASK *task = listedTask(tskId);
    if (!task) {
        qDebug() << "downloadmanager percentSlot tskId:" << tskId
                 << " percent fail getDownLoadTaskFromTaskAryByTaskId is null";
        return;
    }
    const DOWNLOAD_TASK row = taskSnapshot(task);
    if (row.STATUS == DownloadDeleted) {
        qDebug() << tskId << " DOWNLOAD_TASK_STATUS_DELETE";
        return;
    }
    if (targetName == kActTotalSizeNotice) {
        qDebug() << tskId << " percentSlot actTotalFileSizeModifiedFinished:" << row.totalSize;
        if (isTopLevel(&row) || row.totalSize > kLargeTaskBytes) {
            updateActFileSizeToDb(tskId, row.totalSize);
            if (m_inRunningUi)
                emit refresh();
        }
        return;
    }
    const qint64 p = row.totalSize == 0 ? 0 : qMin<qint64>(100, row.PROGRESS * 100 / row.totalSize);
    // The speed it moves at, none while nothing comes.
    const QString speed = row.STATUS == Downloading ? row.speed : QString();
    if (m_inRunningUi)
        emit percentSign(tskId, row.RESOURCEID, QString::number(p), speed);
    if (row.totalSize > kLargeTaskBytes && currentFileFinished)
        updateDownLoadedFileSize2DB(row.ID, double(row.PROGRESS));
    if (isTopLevel(&row))
        emit startDownDragResSign(row.FOLDERRESID.isEmpty() ? row.RESOURCEID : row.FOLDERRESID, row.FAVID, row.NAME,
                                  false);
}

void DownloadManager::downloadFinishedSlot(QString taskId)
{
    {
        // A worker is done with its record: it may be freed or started again from here on.
        bool orphan = false;
        QMutexLocker locker(&downTaskWorkQueueMutex);
        const QList<DOWNLOAD_TASK *> held = downTaskHeldRecords.values();
        for (DOWNLOAD_TASK *task : held) {
            if (task->ID != taskId)
                continue;
            downTaskHeldRecords.remove(task);
            if (m_orphanRecords.removeAll(task) > 0) {
                delete task;
                orphan = true;
            }
        }
        // The task of an earlier login: its row is put back to waiting at the next login.
        if (orphan)
            return;
    }

    DOWNLOAD_TASK *task = listedOrStoredTask(taskId);
    if (!task) {
        qDebug() << "downloadmanager downloadFinishedSlot pTask is null:" << taskId;
        return;
    }
    const bool listed = m_taskList.contains(task);
    const bool topLevel = isTopLevel(task);
    const QString dragId = task->FOLDERRESID.isEmpty() ? task->RESOURCEID : task->FOLDERRESID;
    const int reported = taskStatus(task);

    if (reported == DownloadPaused) {
        emit statusChanged(task->ID, DownloadPaused);
        qDebug() << "downloadmanager downloadFinishedSlot status in pause return";
        // The row keeps the bytes on disk, which the worker may have added to after the pause.
        updateStatusAndDownLoadedFileSize2DB(task->ID, DownloadPaused, double(taskProgress(task)));
        if (topLevel)
            emit downloadFinished(task->ID, dragId, task->FAVID, task->NAME, false);
        if (!listed)
            delete task;
        return;
    }
    if (reported == DownloadDeleted) {
        qDebug() << "downloadmanager downloadFinishedSlot pTask is delete";
        if (topLevel)
            emit downloadFinished(task->ID, dragId, task->FAVID, task->NAME, false);
        // The worker has closed its files: what it wrote goes with the row.
        const DOWNLOAD_TASK gone = taskSnapshot(task);
        removePartialFiles(gone);
        deleteTask(task);
        deleteTaskFromDB(gone.ID);
        if (topLevel && !gone.FOLDERRESID.isEmpty())
            finishFolderLeftByDeletion(gone);
        if (m_inRunningUi)
            emit refresh();
        return;
    }

    {
        // Finished only when every file is complete: the measured total is reached by a task
        // the worker neither failed nor stopped short.
        QMutexLocker locker(&downTaskFieldMutex());
        const bool allBytes = task->filesComplete
                              || (task->totalSize > 1 ? task->PROGRESS >= task->totalSize
                                                      : task->FILESIZE > 1 && task->PROGRESS >= task->FILESIZE);
        if (task->STATUS == Downloading && allBytes) {
            task->STATUS = DownloadFinished;
            // The reason of an earlier attempt is no longer true.
            task->ERRORINFO.clear();
        }
    }
    const DOWNLOAD_TASK row = taskSnapshot(task);
    qDebug() << "downloadFinishedProcess tskId:" << row.TASKID << " downloadedTotalFileSize:" << row.PROGRESS;
    emit statusChanged(row.ID, row.STATUS);
    if (row.STATUS == DownloadFinished) {
        m_runningCount -= 1;
        m_finishedCount += 1;
    }

    if (topLevel && !row.FOLDERRESID.isEmpty()) {
        // The folder takes its finished name once, when every one of its files is there and no
        // row of it is still on its way: a file that failed is retried into the working folder,
        // where its partial file waits, and a row reused or added later writes there too.
        if (folderDownloadComplete(row, true))
            renameFinishedFolder(row);
        else if (row.STATUS == DownloadFailed)
            emit downloadFinished(row.ID, row.FOLDERRESID, row.FAVID, row.NAME, false);
    } else if (topLevel) {
        emit downloadFinished(row.ID, row.RESOURCEID, row.FAVID, row.NAME, row.STATUS == DownloadFinished);
    } else {
        updateStatusToServer(task);
    }

    const bool knownOutage = trackOutage(row);
    if ((row.STATUS == DownloadFailed || row.errorKind == 5) && !knownOutage) {
        const QString reason =
            row.errorKind == 1 ? QStringLiteral("下载文件失败,请检查网络文件是否存在或是否正确挂盘")
            : row.errorKind == 5
                ? QStringLiteral("【任务%1】多次获取下载信息失败,等后端转码流程完成,您再手动重试").arg(row.NAME)
                : row.ERRORINFO;
        // A row's reason is told once, and again when it changes: a platform that keeps refusing
        // is not told of at each automatic try.
        if (m_toldReasons.value(row.ID) != reason) {
            m_toldReasons.insert(row.ID, reason);
            showFailureToast(reason);
        }
    } else if (row.STATUS == DownloadFinished) {
        m_toldReasons.remove(row.ID);
    }

    // A failed row is written at once: left waiting in the table until the batch, it would be
    // started again by the next waiting tasks, fail again and again.
    if (topLevel || row.STATUS == DownloadFailed || m_runningCount < maxDownloadTaskCount || !listed) {
        writeFinalState(row);
        if (listed)
            deleteTask(task);
        else
            delete task;
    } else {
        handOverToBatchUpdate(task);
    }

    const bool active = m_baseSlots && m_baseSlots->isActiveWindow();
    if (getRunningTaskCount() < maxDownloadTaskCount) {
        startWaitingDownloadTasks();
        if (active || m_taskList.size() < maxDownloadTaskCount) {
            if (m_inRunningUi) {
                m_needRefresh = false;
                emit refresh();
            } else {
                m_needRefresh = true;
            }
        }
    } else {
        m_needRefresh = true;
    }
    // The counts must not wait for the window: a count left behind shows tasks that are gone.
    notifyCounts();
}

void DownloadManager::downThreadFinished(DownloadThread *t)
{
    if (!t) {
        qWarning() << "downThreadFinished t is null";
        return;
    }
    if (m_threadAry.removeOne(t))
        qDebug() << "downThreadFinished removeOne";
}

void DownloadManager::updateStatusToServer(DOWNLOAD_TASK *task)
{
    if (!task) {
        qDebug() << "downloadmanager updateStatusToServer pTask is null";
        return;
    }
    if (taskStatus(task) != DownloadFinished) {
        qDebug() << "downloadmanager updateStatusToServer fail return for:" << task->TASKID;
        return;
    }
    m_statusNet.updateStatusToServer(hostAddress + QStringLiteral("/downloadservice/api/downloadTask/update"),
                                     QJsonObject{{QStringLiteral("id"), task->TASKID},
                                                 {QStringLiteral("result"), 100},
                                                 {QStringLiteral("desc"), QStringLiteral("success")}});
}
