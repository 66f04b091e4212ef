// The download queue: which task starts when, and the view commands that start, pause,
// prioritise and delete tasks. Tasks are named by their row's ID; every command acts on the
// logged-in user's rows only.

#include "download/downloadmanager.h"

#include "baseslotsclass.h"
#include "database/database.h"
#include "download/downloadmanager_p.h"
#include "download/downloadnaming.h"
#include "download/downloadtasksync.h"
#include "download/downloadthread.h"
#include "global.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QScopedPointer>
#include <QTimer>

#include <memory>
#include <utility>

using namespace downloadinternal;

namespace {

constexpr int kFileInfoLoopMs = 30000;

// The statuses each list action applies to; a finished or deleted row is never touched.
bool pausable(int status)
{
    return status == DownloadWaiting || status == DownloadPreparing || status == Downloading
           || status == DownloadFailed;
}

bool startable(int status)
{
    return status == DownloadWaiting || status == DownloadPaused || status == DownloadFailed;
}

bool unfinished(int status)
{
    return status >= DownloadWaiting && status <= DownloadFailed;
}

} // namespace

int DownloadManager::currentStatus(const QString &id)
{
    if (const DOWNLOAD_TASK *task = listedTask(id))
        return taskStatus(task);
    // A row that ended waits for the batch update: written first, the table tells its end.
    if (!m_waitUpdateTaskAry.isEmpty())
        loopWaitUpdateDownTask();
    const std::unique_ptr<DOWNLOAD_TASK> row(localDatabase ? localDatabase->createDownLoadTaskById(m_tenantId,
                                                                                                    m_userId, id)
                                                           : nullptr);
    return row ? row->STATUS : -1;
}

int DownloadManager::getRunningTaskCount()
{
    int runningTaskCount = 0;
    for (const DOWNLOAD_TASK *task : qAsConst(m_taskList)) {
        if (task && taskStatus(task) == Downloading)
            ++runningTaskCount;
    }
    qDebug() << "DownloadThread runningTaskCount:" << runningTaskCount;
    return runningTaskCount;
}

void DownloadManager::readCounts()
{
    // Counted from the table, the user's rows only: a count kept by hand drifts from the lists.
    if (localDatabase && m_loginKnown) {
        m_runningCount = localDatabase->loadDownloadTaskTotalCountByStatus(m_tenantId, m_userId,
                                                                           QStringLiteral("0,1,2,3,4"));
        m_finishedCount = localDatabase->loadDownloadTaskTotalCountByStatus(m_tenantId, m_userId,
                                                                            QStringLiteral("5"));
    }
}

void DownloadManager::notifyCounts()
{
    readCounts();
    emit notifyTaskCount(m_runningCount, m_finishedCount);
}

void DownloadManager::taskInDownloadRunning(bool inRunningUi)
{
    m_inRunningUi = inRunningUi;
}

bool DownloadManager::canSubmitDownloadTask(int count)
{
    int running = 0;
    {
        QMutexLocker locker(&downloadTaskCountMutex);
        running = getRunningTaskCount();
    }
    qDebug() << "canSubmitDownloadTask:" << count << ":" << running;
    return maxDownloadTaskCount >= count + running;
}

void DownloadManager::tryToDownload(DOWNLOAD_TASK *task, bool isAuto)
{
    if (!task) {
        qDebug() << "tryToDownload fail: pTask is null";
        return;
    }
    if (task->TASKID.isEmpty()) {
        qWarning() << "tryToDownload task without task id";
        return;
    }
    // One record per task in memory: a copy from the database gives way to the listed one.
    if (DOWNLOAD_TASK *listed = listedTask(task->ID))
        task = listed;
    else
        m_taskList.append(task);
    bool wasPreparing = false;
    if (!changeUnlessHeld(task, [isAuto, &wasPreparing](DOWNLOAD_TASK *t) {
            wasPreparing = t->STATUS == DownloadPreparing;
            if (!isAuto || !wasPreparing)
                t->STATUS = DownloadPreparing;
        })) {
        qDebug() << "tryToDownload task held by a worker:" << task->TASKID;
        return;
    }
    if (isAuto && wasPreparing) {
        qDebug() << "tryToDownload status in stop return for:" << task->TASKID << " isAuto:" << isAuto;
        return;
    }
    if (!task->TASKFILEINFO.isEmpty()) {
        startDownLoadThread(task);
        return;
    }
    if (needsApplication(*task)) {
        applyForClip(task);
        return;
    }
    awaitFileList(task);
}

void DownloadManager::awaitFileList(DOWNLOAD_TASK *task)
{
    emit startDownDragResSign(task->RESOURCEID, task->FAVID, task->NAME, isTopLevel(task) && task->DOWNPART != 0);
    // A new task asks at once; the loop asks again for those the platform has not prepared yet.
    requestFileInfo(task);
    if (!m_fileInfoTimer->isActive())
        m_fileInfoTimer->start(kFileInfoLoopMs);
}

void DownloadManager::startDownLoadThread(DOWNLOAD_TASK *task)
{
    const QString path = targetFolderOf(*task);
    qDebug() << "startDownLoadThread downloadPath:" << path;
    if (!QFileInfo(path).isDir())
        createDirRecursively(path);
    if (!QFileInfo(path).isDir()) {
        qCritical() << "startDownLoadThread mkdir fail downloadPath:" << path;
        const QString reason = localFailureReason(localWriteFailure(path, 0));
        const QString because = reason.isEmpty() ? QString() : QLatin1Char(',') + reason;
        const QString error = QStringLiteral("创建下载目标目录%1失败").arg(QDir::toNativeSeparators(path)) + because;
        updateTaskErrorInfo2DB(task->ID, error);
        {
            QMutexLocker locker(&downTaskFieldMutex());
            task->STATUS = DownloadFailed;
            task->ERRORINFO = error;
        }
        showToast(QStringLiteral("创建下载目标目录失败") + because);
        return;
    }
    {
        QMutexLocker locker(&downTaskFieldMutex());
        task->targetFolder = path;
    }
    bool queued = false;
    {
        // Looked at under the lock a worker takes records with: a record a worker took since
        // it was handed here is not queued a second time.
        QMutexLocker locker(&downTaskWorkQueueMutex);
        if (taskStatus(task) == DownloadPreparing && !downTaskWorkQueue.contains(task)
            && !downTaskHeldRecords.contains(task) && !downTaskRowHeld(task->ID)) {
            enqueue(task);
            downTaskWorkQueueCondition.wakeOne();
            queued = true;
        }
    }
    if (queued) {
        qDebug() << "DownloadManager taskId:" << task->ID << " push to downTaskWorkQueue";
        if (isTopLevel(task))
            emit startDownDragResSign(task->FOLDERRESID.isEmpty() ? task->RESOURCEID : task->FOLDERRESID,
                                      task->FAVID, task->NAME, false);
    }
    // One worker per task that may run, never more workers than the limit: idle workers of this
    // login take queued tasks as soon as they are woken.
    if (!canSubmitDownloadTask(1) || m_threadAry.size() >= maxDownloadTaskCount)
        return;
    auto *thread = new DownloadThread;
    thread->setTenantId(m_tenantId);
    m_threadAry.append(thread);
    connect(thread, &DownloadThread::noticeDescSignal, this, &DownloadManager::noticeDescSlot, Qt::QueuedConnection);
    connect(thread, &DownloadThread::noticeStatusChange, this, &DownloadManager::noticeStatusChange,
            Qt::QueuedConnection);
    connect(thread, &DownloadThread::percentSign, this, &DownloadManager::percentSlot, Qt::QueuedConnection);
    connect(thread, &DownloadThread::updateTaskDataToDB, this, &DownloadManager::updateTaskDataToDB,
            Qt::QueuedConnection);
    connect(thread, &DownloadThread::downloadFinishedSign, this, &DownloadManager::downloadFinishedSlot,
            Qt::QueuedConnection);
    connect(thread, &DownloadThread::downThreadFinished, this, &DownloadManager::downThreadFinished,
            Qt::QueuedConnection);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    qDebug() << "DownloadManager start new Thread tskId:" << task->ID;
    thread->start(QThread::InheritPriority);
}

void DownloadManager::enqueue(DOWNLOAD_TASK *task)
{
    // The caller holds downTaskWorkQueueMutex. Equal priorities keep their order.
    int at = downTaskWorkQueue.size();
    while (at > 0 && downTaskWorkQueue.at(at - 1)->priority < task->priority)
        --at;
    downTaskWorkQueue.insert(at, task);
}

void DownloadManager::startDownload(QStringList taskIdList)
{
    startDownload(taskIdList, false);
}

void DownloadManager::startDownload(QStringList taskIdList, bool isAuto)
{
    qDebug() << "startDownload taskIdList:" << taskIdList;
    int over = 0;
    bool waitsForPlatform = false;
    // A row that ended waits for the batch update: written first, the table tells its end.
    if (!isAuto && !m_waitUpdateTaskAry.isEmpty())
        loopWaitUpdateDownTask();
    for (const QString &id : qAsConst(taskIdList)) {
        DOWNLOAD_TASK *task = listedOrStoredTask(id);
        if (!task) {
            qWarning() << "startDownload create task fail:" << id;
            continue;
        }
        if (isAuto && taskStatus(task) != DownloadWaiting) {
            qDebug() << "startDownload task not in stop skip:" << id;
        } else if (!isAuto && (!startable(taskStatus(task)) || isHeld(task))) {
            // Already under way, or ended: nothing to start, and nothing waits.
            qDebug() << "startDownload task neither waiting, paused nor failed, skip:" << id;
            waitsForPlatform = waitsForPlatform || waitsForPlatformAnswer(id);
        } else {
            int running = 0;
            {
                QMutexLocker locker(&downloadTaskCountMutex);
                running = getRunningTaskCount();
            }
            qDebug() << "canSubmitDownloadTask:" << 1 << ":" << running;
            if (running + 1 > maxDownloadTaskCount) {
                ++over;
            } else {
                if (!isAuto) {
                    // The user's own try is told how it ends, also when it fails as before.
                    task->fileInfoRetryCount = 0;
                    m_toldReasons.remove(id);
                    m_outage.forget(id);
                }
                tryToDownload(task, isAuto);
                waitsForPlatform = waitsForPlatform || (!isAuto && m_awaitingTargets.contains(id));
            }
        }
        if (!m_taskList.contains(task))
            delete task;
    }
    if (!isAuto && over > 0)
        showToast(QStringLiteral("超出任务数【%1】,【%2】条任务排队").arg(maxDownloadTaskCount).arg(over));
    // A start that cannot go on before the platform answers says so rather than doing nothing.
    if (waitsForPlatform)
        showToast(platformWaitNotice());
}

void DownloadManager::startWaitingDownloadTasks()
{
    if (!localDatabase)
        return;
    const QStringList ids = localDatabase->loadWaitMaxDownloadTskIds(m_tenantId, m_userId);
    if (!ids.isEmpty())
        startDownload(ids, true);
}

void DownloadManager::pauseDownload(QStringList taskIdList)
{
    qDebug() << "pauseDownload taskIdList:" << taskIdList;
    for (const QString &id : qAsConst(taskIdList)) {
        if (!pausable(currentStatus(id))) {
            qDebug() << "pauseDownload task neither waiting, running nor failed, skip:" << id;
            continue;
        }
        // A clip waiting for the download targets waits no more; started again, it applies then.
        m_awaitingTargets.removeAll(id);
        if (DOWNLOAD_TASK *task = listedTask(id)) {
            setTaskStatus(task, DownloadPaused);
            updateStatusAndDownLoadedFileSize2DB(task->ID, DownloadPaused, double(taskProgress(task)));
        } else {
            updateTaskStatus2DB(id, DownloadPaused);
        }
    }
    emit refresh();
    if (getRunningTaskCount() < maxDownloadTaskCount)
        startWaitingDownloadTasks();
}

int DownloadManager::toRequestDeleteTask(QString taskId)
{
    qDebug() << "DownloadManager toRequestDeleteTask taskId:" << taskId;
    DOWNLOAD_TASK row;
    if (DOWNLOAD_TASK *task = listedTask(taskId)) {
        row = taskSnapshot(task);
        if (isHeld(task)) {
            // Its worker stops at its next look at the status and reports; the record and the
            // partial files go then.
            setTaskStatus(task, DownloadDeleted);
        } else {
            qDebug() << "DownloadManager toRequestDeleteTask deleteTask:" << taskId;
            // Out of the queue first: a worker that took it meanwhile holds it now.
            deleteTask(task);
            if (!rowHeld(taskId))
                removePartialFiles(row);
        }
    } else if (localDatabase) {
        const QScopedPointer<DOWNLOAD_TASK> stored(localDatabase->createDownLoadTaskById(m_tenantId, m_userId, taskId));
        if (stored) {
            row = *stored;
            // A record of an earlier login may still be held: its worker may still write.
            if (!rowHeld(taskId))
                removePartialFiles(row);
        }
    }
    const int r = deleteTaskFromDB(taskId);
    m_toldReasons.remove(taskId);
    // A late answer to its application finds nothing to go on with.
    m_awaitingTargets.removeAll(taskId);
    m_applying.remove(taskId);
    if (r > 0 && isTopLevel(&row) && !row.ID.isEmpty() && !row.FOLDERRESID.isEmpty()) {
        // A row of a library folder download: the folder can hold one file less.
        FolderLosingRows &folder = m_foldersLosingRows[{row.FOLDERRESID, row.DOWNLOADPATH}];
        if (folder.count++ == 0) {
            folder.row = row;
            folder.row.TASKFILEINFO.clear();
            folder.row.fileList = QJsonArray();
        }
    }
    return r;
}

void DownloadManager::settleFoldersLosingRows()
{
    const QMap<QPair<QString, QString>, FolderLosingRows> folders = std::exchange(m_foldersLosingRows, {});
    for (const FolderLosingRows &folder : folders) {
        const DOWNLOAD_TASK &row = folder.row;
        if (localDatabase)
            localDatabase->lowerFolderDownloadCount(row.TENANTID, row.USERID, row.FOLDERRESID, row.DOWNLOADPATH,
                                                    folder.count);
        // What is left of the folder may be all there: the user deleted a file that could not
        // be fetched.
        finishFolderLeftByDeletion(row);
    }
}

void DownloadManager::tryDeleteDownloadTask(QStringList taskIdList, bool fromRunning)
{
    qDebug() << "tryDeleteDownloadTask taskIdList:" << taskIdList;
    int deleted = 0;
    for (const QString &id : qAsConst(taskIdList)) {
        if (toRequestDeleteTask(id) > 0)
            ++deleted;
    }
    qDebug() << "tryDeleteDownloadTask deleted:" << deleted << " fromRunning:" << fromRunning;
    settleFoldersLosingRows();
    notifyCounts();
    emit refresh();
}

void DownloadManager::clearDownloadTaskByStatus(QString status, bool fromRunning)
{
    qDebug() << "clearDownloadTaskByStatus status:" << status;
    if (fromRunning) {
        for (DownloadThread *thread : qAsConst(m_threadAry))
            thread->stop();
    }
    const QStringList parts = status.split(QLatin1Char(','));
    for (const QString &part : parts) {
        bool ok = false;
        const int code = part.trimmed().toInt(&ok);
        if (!ok)
            continue;
        // Only this user's rows, and no record of them is left to a worker.
        const QStringList ids = localDatabase ? localDatabase->loadDownloadTaskIdsByStatus(m_tenantId, m_userId,
                                                                                            QString::number(code))
                                              : QStringList();
        const bool inTransaction = localDatabase && localDatabase->transaction();
        for (const QString &id : ids)
            toRequestDeleteTask(id);
        if (inTransaction)
            localDatabase->commit();
        const QList<DOWNLOAD_TASK *> listed = m_taskList;
        for (DOWNLOAD_TASK *task : listed) {
            if (m_taskList.contains(task) && taskStatus(task) == code && !isHeld(task))
                deleteTask(task);
        }
    }
    settleFoldersLosingRows();
    notifyCounts();
    emit refresh();
}

void DownloadManager::priorityDownload(QStringList taskIdList)
{
    qDebug() << "DownloadManager priorityDownload taskIdList:" << taskIdList;
    for (const QString &id : qAsConst(taskIdList)) {
        if (!unfinished(currentStatus(id)))
            continue;
        if (localDatabase)
            localDatabase->raiseDownloadTaskPriority(m_tenantId, m_userId, id);
        // A queued task moves ahead of the others at once: the workers take the queue in order.
        DOWNLOAD_TASK *task = listedTask(id);
        if (!task)
            continue;
        QMutexLocker locker(&downTaskWorkQueueMutex);
        task->priority += 1;
        if (downTaskWorkQueue.removeAll(task) > 0)
            enqueue(task);
    }
}

void DownloadManager::retry()
{
    const QStringList ids = localDatabase ? localDatabase->loadAllErrorDownloadTskIds(m_tenantId, m_userId)
                                          : QStringList();
    if (!ids.isEmpty())
        startDownload(ids, false);
    if (m_inRunningUi)
        emit refresh();
}

void DownloadManager::setOutageProbeMsForTesting(int ms)
{
    PlatformOutage::setProbeMsForTesting(ms);
}

bool DownloadManager::trackOutage(const DOWNLOAD_TASK &row)
{
    if (row.STATUS == DownloadFailed && row.platformUnreachable)
        return m_outage.note(row.ID);
    return false;
}

QStringList DownloadManager::storedFailedRows(const QStringList &ids)
{
    // Rows still waiting for the batch update are written first, so the table tells.
    if (!m_waitUpdateTaskAry.isEmpty())
        loopWaitUpdateDownTask();
    QStringList failed;
    for (const QString &id : ids) {
        if (listedTask(id))
            continue; // started again meanwhile
        const std::unique_ptr<DOWNLOAD_TASK> row(localDatabase ? localDatabase->createDownLoadTaskById(m_tenantId,
                                                                                                        m_userId, id)
                                                               : nullptr);
        if (row && row->STATUS == DownloadFailed && waitsForPlatform(row->ERRORINFO))
            failed << id;
    }
    return failed;
}

void DownloadManager::restoreOutage()
{
    // The reason of a row that failed for want of the platform says it goes on once the platform
    // answers: it waits again after a restart, as if it had failed in this run.
    const QStringList ids = localDatabase ? localDatabase->loadFailedTaskIdsByReasonEnding(
                                                DbName::TskDownload, m_tenantId, m_userId, platformReturnPromise())
                                          : QStringList();
    if (!ids.isEmpty())
        qDebug() << "DownloadManager rows waiting for the platform:" << ids;
    for (const QString &id : ids)
        m_outage.note(id);
}

void DownloadManager::resumeAfterOutage(const QStringList &ids)
{
    const QStringList failed = storedFailedRows(ids);
    qDebug() << "DownloadManager the platform answers again, restarting:" << failed;
    // Back to waiting: the automatic start takes them as slots free, in the usual order.
    for (const QString &id : failed)
        writeRow(id,
                 {{QStringLiteral("STATUS"), int(DownloadWaiting)}, {QStringLiteral("ERRORINFO"), QStringLiteral("")}},
                 "resumeAfterOutage ret ");
    if (failed.isEmpty())
        return;
    startWaitingDownloadTasks();
    notifyCounts();
    if (m_inRunningUi)
        emit refresh();
}
