/*
 * Starts, pauses, deletes, prioritises and retries upload tasks for the logged-in user, and tracks
 * each task from start to its final report. startUploadTasks takes a task from m_taskList or loads
 * it from the database, then checks its owner, status and local file. A task with a destination
 * goes to start(), which puts it on the shared work queue and creates UploadThread workers up to
 * maxUploadTaskCount. A task without a destination is first reserved through readUploadPath.
 * Workers report back through queued signals to uploadFinishedSlot, which saves the row and then
 * schedules a growing retry, records the task as waiting for the platform, or reports the failure.
 * The sets m_withWorkers, m_reserving, m_awaitingToken and m_usersTries, plus the m_outage and
 * m_outageTold state, keep a task from being queued twice and stop one outage from being reported
 * many times.
 */
#include "upload/uploadmanager.h"

#include "baseslotsclass.h"
#include "database/database.h"
#include "global.h"
#include "inlinefunctions.h"
#include "loginuser.h"
#include "platformreason.h"
#include "upload/uploadtaskfields.h"
#include "upload/uploadthread.h"

#include <QCollator>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMap>
#include <QMessageBox>
#include <QMutexLocker>
#include <QPointer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>
#include <QXmlStreamReader>
#include <QHostAddress>

#include <functional>
#include <memory>
#include <utility>
#include "upload/uploadinternal.h"

using namespace uploadinternal;

// Searches only the top-level entries of m_taskList, not their children, and returns null when no
// entry has this ID.
UPLOAD_TASK *UploadManager::findTopLevelTask(const QString &id) const
{
    for (UPLOAD_TASK *task : m_taskList) {
        if (task->ID == id)
            return task;
    }
    return nullptr;
}

// Checks each top-level task and then its children, so pause and delete also find the parts of a
// video with separated files. The first ID that matches wins.
UPLOAD_TASK *UploadManager::findTaskInList(const QString &id) const
{
    for (UPLOAD_TASK *task : m_taskList) {
        if (task->ID == id)
            return task;
        for (UPLOAD_TASK *child : task->children) {
            if (child->ID == id)
                return child;
        }
    }
    return nullptr;
}

// The task leaves m_taskList before it goes to freeTask, so the list never keeps a pointer that
// has been released.
void UploadManager::removeAndFreeTask(UPLOAD_TASK *task)
{
    m_taskList.removeOne(task);
    freeTask(task);
}

// Calls without the UI flag, so the file's recorded state and the paused status are kept as they
// are.
void UploadManager::startUpload(QString ids)
{
    startUpload(ids, false);
}

// A UI start is also a user's try: the file is recorded as it is now, and the user hears how the
// task ends.
void UploadManager::startUpload(QString ids, bool fromUi)
{
    startUploadTasks(ids, fromUi, fromUi);
}

// Progress is kept only when both the size and the modification second match the stored values.
// Otherwise the uploaded size goes back to 0 and the chunk size is worked out again, so a resumed
// transfer never mixes chunks of old and new content. Example: stored FILESIZE 1000, file now 1200
// bytes, so FILESIZE becomes 1200 and UPLOADEDSIZE becomes 0.
void UploadManager::recordFileAsItIs(UPLOAD_TASK *task, const QFileInfo &file)
{
    // Seconds since the epoch, as text, so it compares directly with the stored LASTMODIFIED
    // string.
    const QString modified = QString::number(file.lastModified().toSecsSinceEpoch());
    if (task->FILESIZE == file.size() && task->LASTMODIFIED == modified)
        return;
    qDebug() << "UploadManager the file changed, sent anew:" << task->ID << task->FILESIZE << file.size();
    task->FILESIZE = file.size();
    task->LASTMODIFIED = modified;
    task->CHUNKSIZE = uploadChunkSizeForFile(task->FILESIZE);
    setTaskUploadedSize(task, 0);
    // All four changed fields go to the database in one write, so after a restart the stored row
    // matches the task in memory.
    writeTask(task->ID,
              {{QStringLiteral("FILESIZE"), QString::number(task->FILESIZE)},
               {QStringLiteral("LASTMODIFIED"), modified},
               {QStringLiteral("CHUNKSIZE"), QString::number(task->CHUNKSIZE)},
               {QStringLiteral("UPLOADEDSIZE"), QStringLiteral("0")}},
              "recordFileAsItIs");
}

namespace {

// The database is shared by the computer's accounts: a list action touches the logged-in user's
// rows only.
bool ofLoginUser(const UPLOAD_TASK *task)
{
    // Both the tenant and the creating user must match; the same user ID under another tenant is
    // refused.
    return task->TENANTID == loginTenantId() && task->CREATEUSERID == loginUserId();
}

// Why a task's local file cannot be started, or nothing when it can.
QString startProblem(const QString &filePath)
{
    // Only the Readable case gives an empty string, and callers take an empty string to mean the
    // file may be started.
    switch (localFileState(filePath)) {
    case LocalFileState::Missing:
        return QStringLiteral("filePath file is not exists");
    case LocalFileState::Unreadable:
        return kUnreadableLocalFileText;
    case LocalFileState::Readable:
        break;
    }
    return QString();
}

} // namespace

// For each ID, a task not yet in m_taskList is loaded from the database. On every skip path before
// the append, a task loaded here goes to freeTask, while a listed one stays owned by the list.
// Once appended, the list owns it until removeAndFreeTask. When takeFileAsItIs is set, a changed
// file starts again from zero and the task counts as a user's try.
void UploadManager::startUploadTasks(const QString &ids, bool fromUi, bool takeFileAsItIs)
{
    qDebug() << "UploadManager start startUpload ids:" << ids;
    // An empty ID string starts nothing and logs nothing further.
    if (ids.isEmpty())
        return;
    // Collects whether any UI-started task is waiting on a reservation, so the message is shown
    // once after the loop rather than once per task.
    bool waitingForReservation = false;
    for (const QString &id : splitIds(ids)) {
        UPLOAD_TASK *task = findTopLevelTask(id);
        // Records who owns the task: only a task loaded in this pass is released when it is
        // skipped.
        const bool inList = task != nullptr;
        if (!task)
            task = localDatabase ? localDatabase->createUploadTaskById(id) : nullptr;
        if (!task) {
            qDebug() << "UploadManager startUpload taskid " + id + " get from db fail";
            continue;
        }
        // The database is shared by the computer's accounts: another user's file is never read,
        // failed or sent under this login.
        if (!ofLoginUser(task)) {
            qWarning() << "UploadManager startUpload task of another user refused:" << id;
            if (!inList)
                freeTask(task);
            continue;
        }
        // A finished, deleted or merging task has nothing to start; one under way is started.
        const int status = taskStatus(task);
        // An Uploading task is skipped only on a UI start. Retries and other internal starts go on
        // with it.
        if (status == UploadFinished || status == UploadDeleted || status == UploadMerging
            || (fromUi && status == Uploading)) {
            qDebug() << "UploadManager startUpload task neither waiting, paused nor failed, skip:" << id;
            if (!inList)
                freeTask(task);
            continue;
        }
        // Taken before the checks because recordFileAsItIs needs the size and time of this exact
        // file.
        const QFileInfo file(task->FILEPATH);
        const QString fileProblem = startProblem(task->FILEPATH);
        // The reason is always stored in the database. Only a listed task that no worker holds is
        // also marked failed in memory, because a held task gets its final status from the
        // worker's report.
        if (!fileProblem.isEmpty()) {
            qDebug() << "UploadManager startUpload " + task->FILEPATH + " is not a readable file";
            updateUploadTaskErrorDescToDb(id, fileProblem);
            if (!inList) {
                freeTask(task);
            } else if (!m_withWorkers.contains(id)) {
                setTaskStatus(task, UploadFailed);
                task->ERRORDESC = fileProblem;
            }
            continue;
        }
        // Only top-level tasks start. A child part is uploaded as part of its parent's children
        // list.
        if (!task->PARENTID.isEmpty()) {
            qWarning() << "UploadManager startUpload is not main file";
            if (!inList)
                freeTask(task);
            continue;
        }
        // A worker still holds this record: it reports the end first, then the task is started anew.
        if (m_withWorkers.contains(id)) {
            // Only the status changes here, in memory and in the database. The task is not queued,
            // so the worker keeps sole use of the record.
            if (fromUi && taskStatus(task) == UploadPaused) {
                setTaskStatus(task, UploadWaiting);
                updateTaskStatus2DB(id, UploadWaiting);
            }
            continue;
        }
        // Retries and UI starts pass this flag, so a file that changed since the last attempt is
        // sent again from the beginning.
        if (takeFileAsItIs) {
            recordFileAsItIs(task, file);
            // The user's own try: it no longer waits for the platform, and how it ends is told,
            // also when it fails as before.
            m_outage.forget(id);
            m_usersTries.insert(id);
        }
        // From here on m_taskList owns the task, and it is released only through
        // removeAndFreeTask.
        if (!inList)
            m_taskList.append(task);
        // Paused tasks become waiting only on a UI start. An internal start leaves a paused task's
        // status as it is.
        if (fromUi && taskStatus(task) == UploadPaused) {
            setTaskStatus(task, UploadWaiting);
            updateTaskStatus2DB(id, UploadWaiting);
        }
        // Children are rebuilt from the database on each start: the old ones are deleted, and the
        // total restarts at the parent's size. Example: a 100 MB parent with readable children of
        // 20 MB and 30 MB gives TOTALFILESIZE 150 MB. An unreadable child is left out of the sum
        // and only its reason is stored.
        if (isVideoWithSeparatedFiles(task) && !task->DESTFILEPATH.isEmpty()) {
            qDeleteAll(task->children);
            task->children.clear();
            task->TOTALFILESIZE = task->FILESIZE;
            const QStringList childIds = localDatabase ? localDatabase->loadUploadTskIdsByParentId(id) : QStringList();
            for (const QString &childId : childIds) {
                UPLOAD_TASK *child = localDatabase->createUploadTaskById(childId);
                if (!child)
                    continue;
                const QFileInfo childFile(child->FILEPATH);
                const QString childProblem = startProblem(child->FILEPATH);
                if (!childProblem.isEmpty()) {
                    qDebug() << "UploadManager startUpload for p:" + child->FILEPATH + " is not a readable file";
                    updateUploadTaskErrorDescToDb(childId, childProblem);
                    freeTask(child);
                    continue;
                }
                if (takeFileAsItIs)
                    recordFileAsItIs(child, childFile);
                // Each child takes the parent's storage type and destination paths, so all parts
                // go to the place reserved for the parent.
                child->ISOSS = task->ISOSS;
                child->STORAGETYPE = task->STORAGETYPE;
                child->DESTFILEPATH = task->DESTFILEPATH;
                child->DESTUNCPATH = task->DESTUNCPATH;
                child->DESTRELATIVEPATH = task->DESTRELATIVEPATH;
                task->TOTALFILESIZE += child->FILESIZE;
                task->children.append(child);
            }
            updatTotalSize2DB(id, task->TOTALFILESIZE);
        }
        // A known destination means the task can be sent now; without one, storage has to be
        // reserved first.
        if (!task->DESTFILEPATH.isEmpty()) {
            start(task);
            if (fromUi && m_inRunningUi)
                emit refresh();
        } else if (m_reserving.contains(id)) {
            // Its reservation is under way: the reply starts it.
            qDebug() << "UploadManager startUpload reservation under way:" << id;
            if (fromUi)
                waitingForReservation = true;
        } else {
            // Reserved alone now: its submission's group reservation leaves it out.
            dropFromParkedReservations(id);
            // Marking the task as reserving makes a second start, while the request is pending,
            // only wait for it (the branch above).
            m_reserving.insert(id);
            // When DOMAINTYPE is 1, DOMAINID is passed in place of TARGETFOLDERID as the fourth
            // argument; TARGETFOLDERID is always the last.
            readUploadPath(id, task->FILENAME, task->FILESIZE, task->DOMAINTYPE == 1 ? task->DOMAINID : task->TARGETFOLDERID,
                           task->DOMAINTYPE, task->TARGETFOLDERID);
        }
    }
    if (waitingForReservation)
        tellReservationWait();
    qDebug() << "UploadManager end startUpload ids:" << ids;
}

// True only for a waiting row whose reservation or upload token request is still pending, so only
// then is a platform answer what it waits for.
bool UploadManager::waitsForPlatformAnswer(const UPLOAD_TASK &row) const
{
    return row.STATUS == UploadWaiting && (m_reserving.contains(row.ID) || m_awaitingToken.contains(row.ID));
}

void UploadManager::tellReservationWait()
{
    showToast(QStringLiteral("任务正在向平台预约存储空间,等待平台应答,请稍候"));
}

// Three gates, in order: the upload token in workMode 1, a free slot counted under m_mutex, then
// queuing and creating a worker.
void UploadManager::start(UPLOAD_TASK *task)
{
    qDebug() << "UploadManager start id:" << task->ID << " fileName:" << task->FILENAME;
    // The ID is recorded only once. askForUploadToken sends at most one request at a time, and
    // uploadTokenAnswered calls start again for each recorded ID.
    if (workMode == 1 && strUploadToken.isEmpty()) {
        // Sent over HTTP only with the token; the platform's answer to it starts the task.
        if (!m_awaitingToken.contains(task->ID))
            m_awaitingToken.append(task->ID);
        askForUploadToken();
        return;
    }
    {
        QMutexLocker locker(&m_mutex);
        const int running = getRunningTaskCount();
        qDebug() << "canSubmitUploadTask submitTskCount:" << 1 << " runningTaskCount:" << running;
        // Example: maxUploadTaskCount 3 with 3 tasks running gives 4 > 3, so the task waits. The
        // status write and the signal happen only if it was not already waiting, so repeated
        // starts add no extra writes.
        if (running + 1 > ::maxUploadTaskCount) {
            if (taskStatus(task) != UploadWaiting) {
                setTaskStatus(task, UploadWaiting);
                updateTaskStatus2DB(task->ID, UploadWaiting);
                emit statusChanged(task->ID, UploadWaiting);
            }
            qDebug() << "超出设置支持同时上传任务数该任务将等待:" << task->ID;
            return;
        }
    }
    const int status = taskStatus(task);
    // Only failed or waiting tasks that no worker holds are queued. m_withWorkers marks the task
    // at once, and the queue check under the queue mutex is a second guard against queuing it
    // twice. wakeOne wakes one thread waiting on the condition.
    if ((status == UploadFailed || status == UploadWaiting) && !m_withWorkers.contains(task->ID)) {
        QMutexLocker locker(&uploadTaskWorkQueueMutex);
        if (!stringListContains(task->ID)) {
            uploadTaskWorkQueue.append(task);
            m_withWorkers.insert(task->ID);
            uploadTaskWorkQueueCondition.wakeOne();
            qDebug() << "UploadManager taskId:" << task->ID << " push to uploadTaskWorkQueue";
        }
    }
    // A restarted task uses the workers already running. New threads stop at maxUploadTaskCount,
    // however many tasks are queued.
    if (task->retryCount > 0 && !m_workerThreads.isEmpty())
        return;
    if (m_workerThreads.size() >= ::maxUploadTaskCount)
        return;
    // The manager's yield, restart and pause signals reach every worker connected here. The
    // worker's reports use queued connections, so those slots run in the manager's own thread.
    // Each worker is never more than one entry in m_workerThreads.
    auto *worker = new UploadThread;
    m_workerThreads.append(worker);
    connect(this, &UploadManager::yield, worker, &UploadThread::yield);
    connect(this, &UploadManager::reStartSign, worker, &UploadThread::reStartSlot);
    connect(this, &UploadManager::pauseSign, worker, &UploadThread::pauseSlot);
    connect(worker, &UploadThread::noticeStatusChange, this, &UploadManager::noticeStatusChange, Qt::QueuedConnection);
    connect(worker, &UploadThread::percentSign, this, &UploadManager::percentSlot, Qt::QueuedConnection);
    connect(worker, &UploadThread::uploadFinishedSlot, this, &UploadManager::uploadFinishedSlot, Qt::QueuedConnection);
    connect(worker, &UploadThread::uploadTaskToDbSig, this, &UploadManager::uploadTaskToDbSlot, Qt::QueuedConnection);
    connect(worker, &UploadThread::upThreadFinished, this, &UploadManager::upThreadFinished, Qt::QueuedConnection);
    connect(worker, &QThread::finished, worker, &UploadThread::tryDeleteThread);
    qDebug() << "UploadManager start new Thread tskId:" << task->ID << " useConcurrentUpload:" << task->CONCURRENTUP;
    worker->start(QThread::InheritPriority);
}

void UploadManager::startNextWaitingTasks(const QString &exceptId)
{
    // Only the logged-in user's stored IDs are loaded. exceptId is dropped so that a task just set
    // for a delayed retry is not started again at once.
    QStringList ids = localDatabase ? localDatabase->loadStopMaxUploadTskIds(loginTenantId(), loginUserId()) : QStringList();
    if (!exceptId.isEmpty())
        ids.removeAll(exceptId);
    if (!ids.isEmpty())
        startUpload(ids.join(QLatin1Char(',')), false);
}

// Each ID is looked up in the list, children included, or loaded from the database. A loaded row
// goes to freeTask at the end of that iteration. After the loop, the view is refreshed and waiting
// tasks may be started.
void UploadManager::pauseUpload(QString ids)
{
    qDebug() << "pauseUpload ids:" << ids;
    for (const QString &id : splitIds(ids)) {
        UPLOAD_TASK *task = findTaskInList(id);
        UPLOAD_TASK *loaded = nullptr;
        if (!task)
            task = loaded = localDatabase ? localDatabase->createUploadTaskById(id) : nullptr;
        if (!task)
            continue;
        const int status = taskStatus(task);
        if (!ofLoginUser(task) || status == UploadFinished || status == UploadDeleted || status == UploadPaused) {
            // Nothing to pause: it ended, is gone or is paused, or is another user's.
            qDebug() << "pauseUpload skip:" << id << status;
        } else if (!task->PARENTID.isEmpty() || status < UploadMerging) {
            if (isVideoWithSeparatedFiles(task) && localDatabase) {
                // Each child goes through this same function, so its own refresh and waiting-task
                // start also run once per child.
                for (const QString &childId : localDatabase->loadUploadTskIdsByParentId(id))
                    pauseUpload(childId);
            }
            setTaskStatus(task, UploadPaused);
            // Sent with the ID to every worker connected in start; the status and uploaded size
            // are then saved together.
            emit pauseSign(id);
            updateTaskStatusAndUpSize2DB(id, UploadPaused, taskUploadedSize(task));
            if (isVideoWithSeparatedFiles(task))
                percentSlot(task->ID, true);
        } else {
            qWarning() << "only can pause running status task for:" << id;
            showToast(QStringLiteral("任务【%1】正在入库中...,不能暂停").arg(task->FILENAME));
        }
        if (loaded)
            freeTask(loaded);
    }
    if (m_inRunningUi)
        emit refresh();
    // Example: with maxUploadTaskCount 3, one running task gives 1 < 2 and starts waiting tasks,
    // while two running tasks start none.
    if (getRunningTaskCount() < ::maxUploadTaskCount - 1)
        startNextWaitingTasks(QString());
}

// Each ID goes through deleteUploadTaskById. The count of deleted rows is used only for the log,
// and fromRunning changes nothing.
void UploadManager::deleteUploadTask(QString ids, bool fromRunning)
{
    qDebug() << "deleteUploadTask taskIds:" << ids;
    int deleted = 0;
    for (const QString &id : splitIds(ids)) {
        if (deleteUploadTaskById(id) != 0)
            ++deleted;
    }
    Q_UNUSED(fromRunning)
    qDebug() << "deleteUploadTask deleted:" << deleted;
    notifyCounts();
    if (m_inRunningUi)
        emit refresh();
    qDebug() << "deleteUploadTask return";
}

// Returns the database delete result. It returns 0 for an empty ID, no database, a missing row or
// another user's row. The row is checked in its own scope, so it is released before the recursion.
// Children are deleted first. A top-level task that a worker holds stays in the list marked
// deleted, and uploadFinishedSlot releases it when the worker reports.
int UploadManager::deleteUploadTaskById(const QString &id)
{
    qDebug() << "deleteUploadTaskById tskId:" << id;
    if (id.isEmpty() || !localDatabase)
        return 0;
    {
        const std::unique_ptr<UPLOAD_TASK> row(localDatabase->createUploadTaskById(id));
        if (!row || !ofLoginUser(row.get()))
            return 0;
    }
    for (const QString &childId : localDatabase->loadUploadTskIdsByParentId(id))
        deleteUploadTaskById(childId);
    // Dropping the reservation mark means a later start asks for a new reservation instead of
    // waiting for the old one.
    m_reserving.remove(id);
    // Whatever step the task is at, a deleted task is never sent or registered afterwards.
    if (UPLOAD_TASK *task = findTaskInList(id)) {
        setTaskStatus(task, UploadDeleted);
        // Children stay in their parent's children list. Only a top-level task with no worker can
        // be removed now.
        if (task->PARENTID.isEmpty() && !m_withWorkers.contains(id))
            removeAndFreeTask(task);
    }
    const int ret = localDatabase->del(DbName::TskUpload, {{DbName::Id, id}});
    qDebug() << "stopThreadAndDelTask deleteUploadTask db ret " << ret;
    return ret;
}

void UploadManager::clearUploadTaskByStatus(QString status, QString source)
{
    // Workers are stopped, each with a wait of at most 500 ms, unless the status string is exactly
    // "6".
    if (status != QLatin1String("6")) {
        for (UploadThread *worker : qAsConst(m_workerThreads)) {
            worker->stop();
            worker->wait(500);
        }
    }
    qDebug() << "clearUploadTaskByStatus status:" << status << " source:" << source;
    // The status string is a comma-separated list of codes. Only codes 4 and 5 mark listed tasks
    // deleted in memory. The database delete below gets the whole list.
    for (const QString &code : status.split(QLatin1Char(','))) {
        if (code != QLatin1String("4") && code != QLatin1String("5"))
            continue;
        const QStringList ids =
            localDatabase ? localDatabase->loadIdsByStatus(loginTenantId(), loginUserId(), code, source) : QStringList();
        for (const QString &id : ids) {
            // Only top-level tasks in m_taskList are marked deleted. Their separated-file children
            // have their rows removed through deleteUploadTaskById.
            UPLOAD_TASK *task = findTopLevelTask(id);
            if (!task)
                continue;
            if (isVideoWithSeparatedFiles(task)) {
                for (const QString &childId : localDatabase->loadUploadTskIdsByParentId(id))
                    deleteUploadTaskById(childId);
            }
            setTaskStatus(task, UploadDeleted);
        }
    }
    const int ret =
        localDatabase ? localDatabase->deleteTaskListByStatus(loginTenantId(), loginUserId(), status, source) : -1;
    qDebug() << "clearUploadTaskByStatus db ret " << ret;
    // Any status string containing the character 4 also drops the parked submissions.
    if (status.contains(QLatin1Char('4'))) {
        qDebug() << "clear submitUploadTaskToWaitList";
        m_parkedSubmissions.clear();
    }
    notifyCounts();
    if (m_inRunningUi)
        emit refresh();
    qDebug() << "clearUploadTaskByStatus return";
}

// Raises the stored priority only for the logged-in user's tasks whose status lies strictly
// between UploadDeleted and UploadFinished. Nothing starts here.
void UploadManager::priorityUpload(QString ids)
{
    qDebug() << "UploadManager priorityUpload ids:" << ids;
    if (!localDatabase)
        return;
    for (const QString &id : splitIds(ids)) {
        const UPLOAD_TASK *listed = findTaskInList(id);
        // Left null when the task is listed, so only a row loaded here is owned and released at
        // the end of the iteration.
        const std::unique_ptr<UPLOAD_TASK> stored(listed ? nullptr : localDatabase->createUploadTaskById(id));
        const UPLOAD_TASK *task = listed ? listed : stored.get();
        // A task that ended has no turn to come.
        if (task && ofLoginUser(task) && taskStatus(task) > UploadDeleted && taskStatus(task) < UploadFinished)
            localDatabase->raiseUploadTaskPriority(id);
    }
}

void UploadManager::retry()
{
    // Only the logged-in user's failed rows are loaded, and all of them are restarted in one call.
    const QStringList ids =
        localDatabase ? localDatabase->loadAllErrorUploadTskIds(loginTenantId(), loginUserId()) : QStringList();
    if (ids.isEmpty()) {
        // Nothing failed: tasks that wait for their reservation wait for the platform, not for a retry.
        if (!m_reserving.isEmpty())
            tellReservationWait();
        return;
    }
    retryTasks(ids.join(QLatin1Char(',')));
}

void UploadManager::retryTasks(const QString &ids)
{
    // Not a UI start, so Uploading tasks are not skipped and paused ones stay paused. Because
    // takeFileAsItIs is set, each ID counts as a user's try and a changed file starts again from
    // zero.
    startUploadTasks(ids, false, true);
    if (m_inRunningUi)
        emit refresh();
}

// Counts only top-level tasks that are uploading or merging. Children and waiting, paused or
// failed tasks take no slot. The thread count is only logged.
int UploadManager::getRunningTaskCount()
{
    int runningTaskCount = 0;
    for (const UPLOAD_TASK *task : qAsConst(m_taskList)) {
        const int status = taskStatus(task);
        if (task->PARENTID.isEmpty() && (status == Uploading || status == UploadMerging))
            ++runningTaskCount;
    }
    qDebug() << "UploadThread runningTaskCount:" << runningTaskCount << " threadCount:" << m_workerThreads.size();
    return runningTaskCount;
}

// When the last worker stops, the tasks still queued lose their m_withWorkers mark, and the queue
// is emptied under the same mutex start() uses. start() can then queue them again.
void UploadManager::upThreadFinished(UploadThread *t)
{
    if (!t) {
        qWarning() << "upThreadFinished removeOne thread is null";
        return;
    }
    qDebug() << "upThreadFinished removeOne thread";
    m_workerThreads.removeOne(t);
    if (!m_workerThreads.isEmpty())
        return;
    // Tasks still queued when the last worker stopped are nobody's: let them be started again.
    QMutexLocker locker(&uploadTaskWorkQueueMutex);
    for (const UPLOAD_TASK *task : qAsConst(uploadTaskWorkQueue)) {
        if (task)
            m_withWorkers.remove(task->ID);
    }
    uploadTaskWorkQueue.clear();
}

// Runs in the manager's thread for each task a worker gives up. The worker and user-try marks are
// cleared first, so every exit path leaves them cleared. A task marked deleted meanwhile is
// released here. Otherwise the final status is saved, and the task is either retried, recorded as
// waiting for the platform, or reported, before it leaves the list.
void UploadManager::uploadFinishedSlot(QString id)
{
    qDebug() << "UploadManager uploadFinishedSlot id:" << id << " t count:" << m_workerThreads.size();
    m_withWorkers.remove(id);
    // The user-try flag is kept before its mark is removed, because the outage rule below depends
    // on it.
    const bool usersTry = m_usersTries.remove(id);
    UPLOAD_TASK *task = findTopLevelTask(id);
    if (!task) {
        qDebug() << "UploadManager uploadFinishedSlot pTask is null";
        return;
    }
    int status = taskStatus(task);
    if (status == UploadDeleted) {
        removeAndFreeTask(task);
        qDebug() << "UploadManager uploadFinishedSlot pTask is delete";
        return;
    }
    if (status == Uploading) {
        // The worker left the file short of complete: a failure like any other, so the
        // restart is bounded and the task never keeps a slot while nobody works on it.
        qWarning() << "uploadFinishedSlot task still in runnning:" << id;
        setTaskStatus(task, UploadFailed);
        task->ERRORDESC = QStringLiteral("上传未完成");
        status = UploadFailed;
    }
    if (m_inRunningUi)
        emit statusChanged(task->ID, status);
    qDebug() << "UploadManager uploadFinishedSlot tskId:" << task->ID << " totalFileSize:" << task->FILESIZE;
    // The final status, the uploaded size, the finish time and the reason go to the database in
    // one write.
    writeTask(id,
              {{QStringLiteral("STATUS"), QString::number(status)},
               {QStringLiteral("UPLOADEDSIZE"), QString::number(taskUploadedSize(task))},
               {QStringLiteral("FINISHED"), nowText()},
               {QStringLiteral("ERRORDESC"), task->ERRORDESC}},
              "uploadFinishedSlot");
    // Runs on every failure of an import task, including failures that are retried below.
    if (task->SOURCE == kImportSource && (status == UploadFailed || status == UploadFinished))
        callBackIngest(task->ID, status == UploadFinished ? 6 : 11, QStringLiteral("success"));
    // A success ends an outage's silence, so the next failure caused by an unreachable platform is
    // reported again.
    if (status == UploadFinished)
        m_outageTold = false;
    if (status == UploadFailed) {
        // The first failure of an outage says so at once, not after the restarts; the restarts
        // and the other tasks of the outage say nothing more, unless the user tried them.
        if (task->platformUnreachable && (!m_outageTold || usersTry)) {
            m_outageTold = true;
            showToast(QStringLiteral("文件%1上传失败:%2").arg(task->FILENAME, task->ERRORDESC));
        }
        // Because the check uses <=, a retry still happens when retryCount equals
        // retryUploadMaxCount. The return keeps the failed task in m_taskList, which the retry
        // timer needs in order to find it.
        if (task->retryCount <= retryUploadMaxCount) {
            scheduleRetry(task);
            return;
        }
        qDebug() << "UploadManager 上传文件 tskId:" << task->ID << " fileName:" << task->FILENAME << "  失败";
        // After the last retry, an unreachable platform puts the task in m_outage to restart
        // later. Any other failure is reported unless m_outage is already waiting for the task.
        if (task->platformUnreachable) {
            m_outage.note(task->ID);
        } else if (!m_outage.isWaiting(task->ID)) {
            showToast(task->ERRORDESC.isEmpty()
                          ? QStringLiteral("文件%1上传失败").arg(task->FILENAME)
                          : QStringLiteral("文件%1上传失败:%2").arg(task->FILENAME, task->ERRORDESC));
        }
    }
    if (status == UploadFinished) {
        qDebug() << "uploadFinishedSlot id:" << id << " mTotalNeedToUpCount:" << runningCount();
    }
    if (isVideoWithSeparatedFiles(task)) {
        for (const UPLOAD_TASK *child : qAsConst(task->children))
            updateTaskStatus2DB(child->ID, status);
    }
    // A value copy is taken before the task is released, so refreshViewsAfterFinish gets the
    // task's values after its list entry is gone.
    const UPLOAD_TASK finished = *task;
    removeAndFreeTask(task);
    refreshViewsAfterFinish(&finished);
}

namespace {
// File-scope value in milliseconds, shared by every manager; only setRetryDelays changes it.
int firstRetryDelayMs = 10000;
} // namespace

// Values below 1 are raised to 1, for both the first retry delay and the outage probe period.
void UploadManager::setRetryDelays(int firstRetryMs, int outageProbeMs)
{
    firstRetryDelayMs = qMax(1, firstRetryMs);
    PlatformOutage::setProbeMsForTesting(qMax(1, outageProbeMs));
}

void UploadManager::scheduleRetry(UPLOAD_TASK *task)
{
    // Restarts spread out (10 s, 20 s, 40 s, 80 s by default): a platform that is down for a
    // minute does not use them all up at once.
    const int delay = int(qMin<qint64>(qint64(firstRetryDelayMs) << qMin(task->retryCount, 16), 300000));
    ++task->retryCount;
    const QString id = task->ID;
    qDebug() << "UploadManager tskId:" << id << " retryCount:" << task->retryCount << " in ms:" << delay;
    // The lambda captures the ID, not the pointer, because the task may be released before the
    // timer fires. Using this as the context means the timer is dropped if the manager is
    // destroyed.
    QTimer::singleShot(delay, this, [this, id] {
        UPLOAD_TASK *waiting = findTopLevelTask(id);
        // Paused, deleted or restarted by the user meanwhile: nothing to do.
        if (!waiting || taskStatus(waiting) != UploadFailed || m_withWorkers.contains(id))
            return;
        startUpload(id, false);
    });
    // The slot is free meanwhile.
    if (getRunningTaskCount() < ::maxUploadTaskCount)
        startNextWaitingTasks(id);
    if (m_inRunningUi)
        emit refresh();
    notifyCounts();
}

// True only when the task is not in the list and its stored row failed with a reason ending in the
// suffix that reservationFailed and uploadTokenFailed add.
bool UploadManager::waitsForPlatform(const QString &id) const
{
    // Deleted, retried by the user or finished meanwhile: it waits no longer.
    if (findTopLevelTask(id))
        return false;
    std::unique_ptr<UPLOAD_TASK> row(localDatabase ? localDatabase->createUploadTaskById(id) : nullptr);
    return row && row->STATUS == UploadFailed && row->ERRORDESC.endsWith(UploadThread::platformReturnPromise());
}

// Keeps the order of ids and drops each ID that waitsForPlatform no longer accepts.
QStringList UploadManager::outageStillWaiting(const QStringList &ids) const
{
    QStringList waiting;
    for (const QString &id : ids) {
        if (waitsForPlatform(id))
            waiting << id;
    }
    return waiting;
}

// Reads the failed rows whose reason ends with the platform suffix and records each one in
// m_outage, just as uploadFinishedSlot and failBeforeTransfer do during a run.
void UploadManager::restoreOutage()
{
    // The reason of an upload that failed for want of the platform says it goes on once the
    // platform answers: it waits again after a restart, as if it had failed in this run.
    const QStringList ids = localDatabase ? localDatabase->loadFailedTaskIdsByReasonEnding(
                                                DbName::TskUpload, m_tenantId, loginUserId(),
                                                UploadThread::platformReturnPromise())
                                          : QStringList();
    if (!ids.isEmpty())
        qDebug() << "UploadManager rows waiting for the platform:" << ids;
    for (const QString &id : ids)
        m_outage.note(id);
}

// m_outageTold is cleared so the first failure of the next outage is reported. Only the rows still
// waiting are restarted, as a non-UI start.
void UploadManager::resumeAfterOutage(const QStringList &ids)
{
    m_outageTold = false;
    const QStringList failed = outageStillWaiting(ids);
    qDebug() << "UploadManager the platform answers again, restarting:" << failed;
    if (!failed.isEmpty())
        startUpload(failed.join(QLatin1Char(',')), false);
    if (m_inRunningUi)
        emit refresh();
}

// A refusal fails the tasks with a plain reason that has no platform suffix, so they are not
// recorded as waiting. With no answer, the reason carries the status or gateway text and the
// suffix, so waitsForPlatform and restoreOutage recognise it later.
void UploadManager::reservationFailed(const QStringList &ids, bool platformUnreachable, int httpStatus)
{
    qWarning() << "预约空间失败 for:" << ids << " platform unreachable:" << platformUnreachable << httpStatus;
    if (!platformUnreachable) {
        failBeforeTransfer(ids, QStringLiteral("预约空间失败"), false);
        return;
    }
    // What came instead of the platform's answer: nothing, or its gateway's.
    failBeforeTransfer(ids,
                       QStringLiteral("预约空间失败:") + platformreason::ofStatusOrGateway(httpStatus)
                           + UploadThread::platformReturnPromise(),
                       true);
}

// The reasons are stored in one batch first, then the message is decided, then each task is
// released, reported failed, and recorded for the outage when needed. Example: with
// waitForPlatform true, m_outageTold already true and no user try, nothing is shown; the same call
// with a user try shows the reason.
void UploadManager::failBeforeTransfer(const QStringList &ids, const QString &reason, bool waitForPlatform,
                                       bool toldBefore)
{
    if (ids.isEmpty())
        return;
    if (localDatabase)
        localDatabase->batchUpdateUploadTaskErrorDescToDb(ids, reason);
    bool usersTry = false;
    for (const QString &id : ids)
        usersTry = m_usersTries.remove(id) || usersTry;
    // An outage is told once, as for the transfers that fail in it, unless the user tried them.
    if (!(toldBefore || (waitForPlatform && m_outageTold)) || usersTry)
        showToast(reason);
    // A failure that waits for the platform counts as the outage's report, so later failures in
    // the same outage stay silent.
    m_outageTold = m_outageTold || waitForPlatform;
    for (const QString &id : ids) {
        // A task started alone waits in the list for the answer; no worker holds it.
        UPLOAD_TASK *task = findTopLevelTask(id);
        if (task && !m_withWorkers.contains(id))
            removeAndFreeTask(task);
        emit statusChanged(id, UploadFailed);
        const std::unique_ptr<UPLOAD_TASK> row(localDatabase ? localDatabase->createUploadTaskById(id) : nullptr);
        if (row && row->SOURCE == kImportSource)
            callBackIngest(id, 11, QStringLiteral("success"));
        if (waitForPlatform)
            m_outage.note(id);
    }
}

void UploadManager::askForUploadToken()
{
    // Keeps one request outstanding. uploadTokenAnswered and tokenMissing clear the flag.
    if (m_tokenAsked)
        return;
    m_tokenAsked = true;
    m_tokenNet.loadUploadToken();
}

QStringList UploadManager::takeAwaitingToken()
{
    // Those that still wait for a start: neither paused, deleted nor handed on meanwhile.
    QStringList waiting;
    // The list is emptied before it is filtered. IDs that were paused, deleted or handed to a
    // worker meanwhile are dropped, and start() can add an ID again later.
    for (const QString &id : std::exchange(m_awaitingToken, {})) {
        const UPLOAD_TASK *task = findTopLevelTask(id);
        if (task && !m_withWorkers.contains(id)
            && (taskStatus(task) == UploadWaiting || taskStatus(task) == UploadFailed))
            waiting << id;
    }
    return waiting;
}

void UploadManager::uploadTokenAnswered()
{
    // An answer without a token fails the waiting tasks with waitForPlatform false, so they are
    // not recorded as waiting for the platform.
    if (strUploadToken.isEmpty()) {
        // The platform issues no token: its gateway is not set up for uploads over HTTP.
        tokenMissing(QStringLiteral("获取大文件认证失败,不允许上传文件,请检查后端网关配置"), false);
        return;
    }
    m_tokenAsked = false;
    // Clearing the last reported failure lets the next token failure be reported again.
    m_tokenFailureTold.clear();
    const QStringList ids = takeAwaitingToken();
    qDebug() << "UploadManager upload token came, starting:" << ids;
    for (const QString &id : ids) {
        if (UPLOAD_TASK *task = findTopLevelTask(id))
            start(task);
    }
}

void UploadManager::uploadTokenFailed(int httpStatus)
{
    // Missing, not refused: asked for again once the platform answers, and so are the tasks.
    m_tokenOutage.note(QStringLiteral("token"));
    // The reason ends with the platform suffix, so these tasks are restored as waiting after a
    // restart.
    tokenMissing(QStringLiteral("获取上传认证失败:") + platformreason::ofStatusOrGateway(httpStatus)
                     + UploadThread::platformReturnPromise(),
                 true);
}

void UploadManager::tokenMissing(const QString &reason, bool waitForPlatform)
{
    // Cleared first, so the next start() asks for the token again.
    m_tokenAsked = false;
    const QStringList ids = takeAwaitingToken();
    qWarning() << "UploadManager no upload token:" << reason << "for:" << ids;
    // Returning here leaves m_tokenFailureTold unchanged, so a failure with no tasks waiting does
    // not count as reported.
    if (ids.isEmpty())
        return;
    // Asked for again at each start, or each period while the platform answers all else: the
    // same failure is told once, unless the user tried.
    const bool toldBefore = reason == m_tokenFailureTold;
    m_tokenFailureTold = reason;
    failBeforeTransfer(ids, reason, waitForPlatform, toldBefore);
}
