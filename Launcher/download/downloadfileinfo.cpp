// The file lists of the tasks, asked of the platform until it has prepared them, and the reply
// to a clip's download application.

#include "download/downloadmanager.h"

#include "database/database.h"
#include "download/downloadmanager_p.h"
#include "download/downloadnaming.h"
#include "download/downloadtasksync.h"
#include "global.h"
#include "platformreason.h"

#include <QDebug>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QTimer>

#include <limits>
#include <utility>

using namespace downloadinternal;

// Asks the platform for a task's file list by its platform task id. Each call sends a fresh
// requestId, and isFolder is true when FOLDERRESID is set; the local ID goes alongside the body.
// Without sharedWebNet nothing is sent and the task stays as it was.
void DownloadManager::loadDownloadFilesByTskId(DOWNLOAD_TASK *task)
{
    const QJsonObject body{{QStringLiteral("requestId"), createUuidString()},
                           {QStringLiteral("taskId"), task->TASKID},
                           {QStringLiteral("isFolder"), !task->FOLDERRESID.isEmpty()}};
    qDebug() << "loadDownloadFilesByTskId taskId:" << task->TASKID;
    if (sharedWebNet)
        sharedWebNet->loadDownloadFilesByTskId(task->ID, QString::fromUtf8(QJsonDocument(body).toJson()));
}

// Asks by the single RESOURCEID; the reply is read with that same resource id as its key.
void DownloadManager::loadDownloadFilesByResourceId(DOWNLOAD_TASK *task)
{
    // isLow is false only when LOW_PATH is empty and dragUseHightCodeFile is set. In that case the
    // high files are asked for; in every other case the low ones.
    const QJsonObject body{{QStringLiteral("idList"), QJsonArray{task->RESOURCEID}},
                           {QStringLiteral("isLow"), !task->LOW_PATH.isEmpty() || !dragUseHightCodeFile}};
    if (sharedWebNet)
        sharedWebNet->loadDownloadFilesByResourceId(task->ID, QString::fromUtf8(QJsonDocument(body).toJson()));
}

void DownloadManager::requestFileInfo(DOWNLOAD_TASK *task)
{
    // Only a top-level task with DOWNPART 0 asks by resource id; a part download or any child asks
    // by task id.
    if (task->DOWNPART != 0 || !isTopLevel(task))
        loadDownloadFilesByTskId(task);
    else
        loadDownloadFilesByResourceId(task);
}

void DownloadManager::loopLoadFileInfoTask()
{
    // Without a database the list is empty, and the loop stops as if nothing were waiting.
    const QStringList ids = localDatabase ? localDatabase->loadNeedDownFileInfoTaskIds(m_tenantId, m_userId)
                                          : QStringList();
    // Stopping the timer ends the polling until something starts the timer again.
    if (ids.isEmpty()) {
        m_fileInfoTimer->stop();
        qDebug() << "loopLoadFileInfoTask stop";
        return;
    }
    for (const QString &id : ids) {
        // listedOrStoredTask returns either a task of m_taskList, which stays listed, or a record
        // read from storage, which the caller deletes after use. Hence every path here and in the
        // slots below ends by deleting a task m_taskList does not hold.
        DOWNLOAD_TASK *task = listedOrStoredTask(id);
        if (!task) {
            qWarning() << "loopLoadFileInfoTask load Task fail by:" << id;
            continue;
        }
        // A clip the platform has not taken yet has no files to ask for: it applies when started.
        if (!needsApplication(*task))
            requestFileInfo(task);
        if (!m_taskList.contains(task))
            delete task;
    }
}

// Handles the reply to a file list asked by task id. A reply for a task a worker holds, or one
// already started or ended, is ignored.
void DownloadManager::loadDownloadFileInfoRetSlot(QString taskId, QJsonObject jsonResult)
{
    qDebug() << "loadDownloadFileInfoRetSlot taskId:" << taskId << jsonResult;
    DOWNLOAD_TASK *task = listedOrStoredTask(taskId);
    if (!task) {
        qWarning() << "loadDownloadFileInfoRetSlot pTask is null for:" << taskId;
        return;
    }
    if (rowHeld(taskId) || !awaitsFileList(task)) {
        qDebug() << "loadDownloadFileInfoRetSlot task held by a worker or no longer waiting:" << taskId;
        if (!m_taskList.contains(task))
            delete task;
        return;
    }
    const int status = jsonResult.value(QStringLiteral("status")).toInt();
    const QJsonArray files = jsonResult.value(QStringLiteral("files")).toArray();
    // An empty list with a status under 101 means not ready yet: the task is left for a later
    // request until its retries pass loopDownTaskFileMaxCount. With a maximum of 3, the fourth
    // such reply ends it.
    if (files.isEmpty()) {
        const QString desc = jsonResult.value(QStringLiteral("desc")).toString();
        if (status < 101) {
            task->fileInfoRetryCount += 1;
            if (task->fileInfoRetryCount > loopDownTaskFileMaxCount) {
                track(task);
                // After the last retry the task goes back to DownloadWaiting with errorKind 5 and
                // the platform's desc, then ends through downloadFinishedSlot. If a worker took it
                // meanwhile, nothing is ended here.
                if (!changeUnlessHeld(task, [&desc](DOWNLOAD_TASK *t) {
                        t->STATUS = DownloadWaiting;
                        t->ERRORINFO = desc;
                        t->errorKind = 5;
                    }))
                    return;
                downloadFinishedSlot(task->ID);
                qWarning() << "loadDownloadFileInfo for max retryCount:" << taskId;
            } else if (!m_taskList.contains(task)) {
                delete task;
            }
            return;
        }
        // A status of 101 or more with no files fails the task at once. That status is kept in
        // DOWNLOADSTATUS and the platform's desc becomes the error.
        track(task);
        if (!changeUnlessHeld(task, [status, &desc](DOWNLOAD_TASK *t) {
                t->STATUS = DownloadFailed;
                t->DOWNLOADSTATUS = status;
                t->ERRORINFO = desc;
            }))
            return;
        downloadFinishedSlot(task->ID);
        return;
    }

    track(task);
    // RESOURCEID is taken from the reply and is empty when the reply has none. NAME only fills an
    // empty name, and folderPath passes through safeRelativePath before it becomes FOLDERPATH.
    takeFileList(task, files, [&jsonResult, status](DOWNLOAD_TASK *t) {
        t->RESOURCEID = jsonResult.value(QStringLiteral("resourceId")).toString();
        if (t->NAME.isEmpty())
            t->NAME = jsonResult.value(QStringLiteral("name")).toString();
        t->DOWNLOADSTATUS = status;
        t->FOLDERPATH = safeRelativePath(jsonResult.value(QStringLiteral("folderPath")).toString());
    });
}

// Handles the reply to a file list asked by resource id; the files sit under the task's RESOURCEID
// key. Unlike the task-id reply, an empty list fails the task at once, with no retries.
void DownloadManager::loadDownloadFileInfoByResIdRetSlot(QString taskId, QJsonObject jsonResult)
{
    qDebug() << "loadDownloadFileInfoByResIdRetSlot taskId:" << taskId << " jsonResult:" << jsonResult;
    DOWNLOAD_TASK *task = listedOrStoredTask(taskId);
    if (!task) {
        qWarning() << "loadDownloadFileInfoByResIdRetSlot pTask is null for:" << taskId;
        return;
    }
    if (rowHeld(taskId) || !awaitsFileList(task)) {
        qDebug() << "loadDownloadFileInfoByResIdRetSlot task held by a worker or no longer waiting:" << taskId;
        if (!m_taskList.contains(task))
            delete task;
        return;
    }
    track(task);
    const QJsonArray files = jsonResult.value(task->RESOURCEID).toArray();
    if (files.isEmpty()) {
        if (!changeUnlessHeld(task, [](DOWNLOAD_TASK *t) {
                t->STATUS = DownloadFailed;
                t->ERRORINFO = QStringLiteral("该资源文件未准备就绪或不存在");
            }))
            return;
        downloadFinishedSlot(task->ID);
        return;
    }
    takeFileList(task, files, nullptr);
}

bool DownloadManager::awaitsFileList(const DOWNLOAD_TASK *task) const
{
    // A second reply (the first request and the loop may both be answered) finds the task
    // started or ended.
    const int status = taskStatus(task);
    // True for DownloadWaiting, DownloadPreparing and DownloadPaused (0 to 2); a task downloading,
    // failed, finished or deleted takes no list.
    return status == DownloadWaiting || status == DownloadPreparing || status == DownloadPaused;
}

// Sums the listed sizes and stores the list, then writes the row and starts the download unless
// the task is paused. setFields, when given, runs first inside the same change, so FILESIZE and
// TASKFILEINFO always come from here.
void DownloadManager::takeFileList(DOWNLOAD_TASK *task, const QJsonArray &files,
                                   const std::function<void(DOWNLOAD_TASK *)> &setFields)
{
    // A listed size no file can have (negative, or beyond what the total can hold) makes the
    // total unknown (-1), which the lists show as such.
    qint64 total = 0;
    for (const QJsonValue &file : files) {
        // A missing fileSize reads as 0 and counts as an empty file. A fractional size is cut
        // down, so 100 and 250.5 make 350. NaN fails size >= 0 and makes the total -1 as well.
        const double size = file.toObject().value(QStringLiteral("fileSize")).toDouble();
        if (!(size >= 0) || size >= double(std::numeric_limits<qint64>::max())
            || qint64(size) > std::numeric_limits<qint64>::max() - total) {
            total = -1;
            break;
        }
        total += qint64(size);
    }
    // The list is kept as indented JSON text in TASKFILEINFO, whose presence needsApplication
    // checks.
    const QString fileInfo = QString::fromUtf8(QJsonDocument(files).toJson(QJsonDocument::Indented));
    bool paused = false;
    // A late copy of the list finds the task taken by a worker as it came: it is left alone.
    if (!changeUnlessHeld(task, [&](DOWNLOAD_TASK *t) {
            if (setFields)
                setFields(t);
            t->FILESIZE = total;
            t->TASKFILEINFO = fileInfo;
            // A task the user paused meanwhile keeps its file list and stays paused.
            paused = t->STATUS == DownloadPaused;
            if (!paused)
                t->STATUS = DownloadPreparing;
        })) {
        qDebug() << "takeFileList task taken by a worker meanwhile:" << task->ID;
        return;
    }
    // The row is written only after the in-memory change went through, and a refresh is sent only
    // while the UI runs.
    updateTaskDataToDB(task);
    if (m_inRunningUi)
        emit refresh();
    if (!paused)
        startDownLoadThread(task);
}

// ---------------------------------------------------------------------------------------------
// Clip applications

namespace {

// A clip's application the platform did not take, and why.
const QString kApplicationFailed = QStringLiteral("添加下载任务申请");

QString applicationFailure(const QString &reason)
{
    // needsApplication also uses the text for an empty reason as a prefix to recognise stored
    // failures, so the text for any reason must start with it.
    return platformreason::failed(kApplicationFailed, reason);
}

} // namespace

QString DownloadManager::platformWaitNotice()
{
    return QStringLiteral("资源下载%1，平台应答后将自动开始").arg(kPlatformWaitText);
}

QString DownloadManager::applicationText(const ClipApplication &application)
{
    // The six fields are kept as compact JSON in REQUESTID until the platform takes the
    // application; pendingApplication reads the same keys back.
    const QJsonObject object{{QStringLiteral("id"), application.id},
                             {QStringLiteral("name"), application.name},
                             {QStringLiteral("inpoint"), application.inpoint},
                             {QStringLiteral("outpoint"), application.outpoint},
                             {QStringLiteral("high"), application.high},
                             {QStringLiteral("assetLib"), application.assetLib}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

DownloadManager::ClipApplication DownloadManager::pendingApplication(const DOWNLOAD_TASK &task)
{
    ClipApplication application;
    // Missing keys fall back: name to the task's NAME, high to true, assetLib to false and both
    // points to 0. An empty or unparsable REQUESTID gives an empty object and no id, so the
    // application is not valid.
    const QJsonObject object = QJsonDocument::fromJson(task.REQUESTID.toUtf8()).object();
    application.id = object.value(QStringLiteral("id")).toString();
    application.name = object.value(QStringLiteral("name")).toString(task.NAME);
    application.inpoint = object.value(QStringLiteral("inpoint")).toDouble();
    application.outpoint = object.value(QStringLiteral("outpoint")).toDouble();
    application.high = object.value(QStringLiteral("high")).toBool(true);
    application.assetLib = object.value(QStringLiteral("assetLib")).toBool();
    application.valid = !application.id.isEmpty();
    return application;
}

bool DownloadManager::needsApplication(const DOWNLOAD_TASK &task)
{
    // Only a top-level task with a nonzero DOWNPART and no file list yet can need an application.
    if (!isTopLevel(&task) || task.DOWNPART == 0 || !task.TASKFILEINFO.isEmpty())
        return false;
    // A row an earlier version left failed at its application has none stored: it must not be
    // asked for as if the platform had it.
    return !task.REQUESTID.isEmpty() || task.ERRORINFO.startsWith(applicationFailure(QString()));
}

bool DownloadManager::waitsForPlatformAnswer(const QString &id) const
{
    // A task counts as waiting while it waits either for the targets or for the platform's answer
    // to its application.
    return m_awaitingTargets.contains(id) || m_applying.contains(id);
}

QSet<QString> DownloadManager::waitingForPlatformAnswer() const
{
    // Returns a copy: the union of both, each id once.
    QSet<QString> ids = m_applying;
    for (const QString &id : m_awaitingTargets)
        ids.insert(id);
    return ids;
}

void DownloadManager::noteWaitChanged(const QString &id)
{
    // Reports DownloadPreparing for the id whatever its stored status, so its row shows the wait.
    emit statusChanged(id, DownloadPreparing);
    if (m_inRunningUi)
        emit refresh();
}

DownloadManager::StartState DownloadManager::startStateOf(const QString &id)
{
    if (m_awaitingTargets.contains(id))
        return StartState::Waiting;
    // An id not queued for targets counts as failed only when its status is DownloadFailed;
    // applying, preparing or downloading all count as under way.
    return currentStatus(id) == DownloadFailed ? StartState::Failed : StartState::UnderWay;
}

void DownloadManager::askForTargets()
{
    // At most one targets request is out at a time; m_targetsAsked stays set until targetsLoaded
    // or answerMissing clears it.
    if (!sharedWebNet || m_targetsAsked)
        return;
    m_targetsAsked = true;
    sharedWebNet->loadDownLoadTargetId();
}

void DownloadManager::applyForClip(DOWNLOAD_TASK *task)
{
    const QString id = task->ID;
    const ClipApplication application = pendingApplication(*task);
    // Order matters here. An invalid application fails first, and an id already applying waits for
    // its answer. Without a target or network the id is queued once for the targets. Only after
    // all that does it move from the queue to m_applying and go out.
    if (!application.valid) {
        applicationFailed(id, applicationFailure(QStringLiteral("该任务缺少片段信息,请删除后重新下载")), false);
        return;
    }
    if (m_applying.contains(id))
        return; // its answer is on its way
    // An asset-library clip needs downloadAssetLibTargetId; any other clip needs downloadTargetId.
    const QString target = application.assetLib ? downloadAssetLibTargetId : downloadTargetId;
    if (target.isEmpty() || !sharedWebNet) {
        // The targets are on their way, or asked for again once the platform answers.
        qDebug() << "the clip waits for the download targets:" << id;
        if (!m_awaitingTargets.contains(id))
            m_awaitingTargets.append(id);
        // Once the targets are known to be missing, they are not asked for again from here.
        if (!m_targetsMissing)
            askForTargets();
        noteWaitChanged(id);
        return;
    }
    m_awaitingTargets.removeAll(id);
    m_applying.insert(id);
    sharedWebNet->addDownloadApplication(application.id, task->TASKID, task->RESOURCEID, application.name,
                                         application.inpoint, application.outpoint, application.high,
                                         application.assetLib);
    noteWaitChanged(id);
}

void DownloadManager::targetsLoaded()
{
    // Clears both flags, then takes the whole queue. The exchange leaves m_awaitingTargets empty,
    // so applyForClip can queue an id again without this loop reading it twice.
    m_targetsAsked = false;
    m_targetsMissing = false;
    const QStringList waiting = std::exchange(m_awaitingTargets, {});
    for (const QString &id : waiting) {
        DOWNLOAD_TASK *task = listedTask(id);
        // Paused or deleted meanwhile: started again, it applies then.
        if (!task || taskStatus(task) != DownloadPreparing)
            continue;
        const ClipApplication application = pendingApplication(*task);
        // A target still empty after the load fails the application instead of queueing it again.
        if ((application.assetLib ? downloadAssetLibTargetId : downloadTargetId).isEmpty())
            applicationFailed(id, applicationFailure(QStringLiteral("平台未提供下载目标")), false);
        else
            applyForClip(task);
    }
}

void DownloadManager::answerMissing(HttpAction action, const QString &context, const QString &reason, bool answered)
{
    // Only an application still awaited is acted on; a late report for an id already answered or
    // failed is ignored.
    if (action == ADD_DOWNLOAD_APPLICATION) {
        if (!m_applying.contains(context))
            return;
        qWarning() << "the download application got no usable answer:" << context << reason;
        // A platform that did not answer is waited for; one that answered what cannot be used
        // has failed the application, which a retry makes again.
        applicationFailed(context, applicationFailure(reason) + (answered ? QString() : platformReturnPromise()),
                          !answered);
        return;
    }
    // Only the application and target actions are handled; any other action is ignored.
    if (action != LOAD_DOWNLOAD_TARGET)
        return;
    // Clears the asked flag so the targets can be asked for again. Before the login is known, a
    // missing answer is not counted as an outage.
    m_targetsAsked = false;
    if (!m_loginKnown)
        return;
    // Without them no clip download can be prepared: the clips wait.
    qWarning() << "the download targets did not come; they are asked for again once the platform answers";
    m_targetsMissing = true;
    m_targetOutage.note(QStringLiteral("targets"));
}

void DownloadManager::applicationFailed(const QString &id, const QString &errorInfo, bool platformAway)
{
    // Both queues drop the id first, so a failure ends any wait for targets or an answer even when
    // the task itself is then left alone.
    m_applying.remove(id);
    m_awaitingTargets.removeAll(id);
    DOWNLOAD_TASK *task = listedOrStoredTask(id);
    if (!task) {
        qWarning() << "applicationFailed no task for:" << id;
        return;
    }
    const int status = taskStatus(task);
    // Only a task waiting or preparing is failed; any other status keeps what it has.
    if (status != DownloadWaiting && status != DownloadPreparing) {
        // Paused by the user meanwhile: it applies again when started.
        qDebug() << "applicationFailed task no longer starting:" << id << status;
        if (!m_taskList.contains(task))
            delete task;
        return;
    }
    track(task);
    {
        QMutexLocker locker(&downTaskFieldMutex());
        task->STATUS = DownloadFailed;
        task->ERRORINFO = errorInfo;
        // errorKind goes back to 0, so no earlier kind, such as the 5 of exhausted file-list
        // retries, stays with this failure.
        task->errorKind = 0;
        task->platformUnreachable = platformAway;
    }
    // Ends as every failed task ends: the row, the library's mark, the reason told once.
    downloadFinishedSlot(id);
}

void DownloadManager::addDownloadApplicationSlot(QString taskId, bool success)
{
    // Removes the id from m_applying and records whether it was there, which decides below whether
    // the wait change is reported.
    const bool awaited = m_applying.remove(taskId);
    DOWNLOAD_TASK *task = listedOrStoredTask(taskId);
    if (!task) {
        qWarning() << "addDownloadApplicationSlot get task by taskId fail:" << taskId;
        return;
    }
    if (!success) {
        // The stored copy is deleted before applicationFailed, which looks the task up again by
        // id.
        if (!m_taskList.contains(task))
            delete task;
        applicationFailed(taskId, applicationFailure(QString()), false);
        return;
    }
    // Taken: from now on the platform prepares the clip, and its files are asked for. The reason
    // of an earlier refusal is no longer true.
    writeRow(taskId,
             {{QStringLiteral("REQUESTID"), QStringLiteral("")}, {QStringLiteral("ERRORINFO"), QStringLiteral("")}},
             "addDownloadApplicationSlot ret ");
    {
        QMutexLocker locker(&downTaskFieldMutex());
        task->REQUESTID.clear();
        task->ERRORINFO.clear();
    }
    // A listed task still preparing goes on to wait for its file list; one paused or ended
    // meanwhile is left as it is.
    if (m_taskList.contains(task)) {
        if (taskStatus(task) == DownloadPreparing) {
            awaitFileList(task);
            if (awaited)
                noteWaitChanged(taskId);
        }
        return;
    }
    // A stored task is handed to tryToDownload, and the copy is deleted unless that call listed
    // it.
    tryToDownload(task, true);
    if (!m_taskList.contains(task))
        delete task;
}
