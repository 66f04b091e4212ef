#include "download/downloadmanager.h"

#include "baseslotsclass.h"
#include "database/database.h"
#include "download/downloadnaming.h"
#include "download/downloadtasksync.h"
#include "download/downloadthread.h"
#include "global.h"
#include "inlinefunctions.h"
#include "loginuser.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>

#include <cmath>
#include <limits>

namespace {

// Tasks above this size record their progress after each file.
constexpr qint64 kLargeTaskBytes = 10485760;
const QString kActTotalSizeNotice = QStringLiteral("actTotalFileSizeModifiedFinished");

QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

bool isTopLevel(const DOWNLOAD_TASK *task)
{
    return task->ID == task->TASKID;
}

} // namespace

DownloadManager::DownloadManager(BaseSlotsClass *baseSlots, QObject *parent)
    : QObject(parent)
    , m_baseSlots(baseSlots)
    , m_updateTimer(new QTimer(this))
    , m_fileInfoTimer(new QTimer(this))
    , m_submitTimer(new QTimer(this))
    , m_outageTimer(new QTimer(this))
{
    qRegisterMetaType<DownLoadTask *>("DownLoadTask*");
    qRegisterMetaType<DownloadThread *>("DownloadThread*");
    if (m_baseSlots) {
        connect(m_baseSlots, &BaseSlotsClass::loginFinish, this, &DownloadManager::init, Qt::QueuedConnection);
        connect(m_baseSlots, &BaseSlotsClass::notifySettingDataSetChanged, this,
                &DownloadManager::receiveUpdateMaxDownloadCountNotify);
        connect(m_baseSlots, &BaseSlotsClass::mainWindowFocused, this, &DownloadManager::mainWindowFocused,
                Qt::QueuedConnection);
        connect(m_baseSlots, &BaseSlotsClass::mainWindowInForeground, this,
                &DownloadManager::mainWindowInForeground, Qt::QueuedConnection);
    }
    connect(m_fileInfoTimer, &QTimer::timeout, this, &DownloadManager::loopLoadFileInfoTask);
    connect(m_updateTimer, &QTimer::timeout, this, &DownloadManager::loopWaitUpdateDownTask);
    connect(m_submitTimer, &QTimer::timeout, this, &DownloadManager::loopWaitSubmitTask);
    connect(m_outageTimer, &QTimer::timeout, this, &DownloadManager::probeOutage);
    if (sharedWebNet) {
        connect(sharedWebNet, &WebNet::loadDownTaskByAppIdSig, this, &DownloadManager::loadDownTaskByAppIdSlot);
        connect(sharedWebNet, &WebNet::addDownloadApplicationSig, this, &DownloadManager::addDownloadApplicationSlot);
        connect(sharedWebNet, &WebNet::loadDownloadFileInfoRetSig, this,
                &DownloadManager::loadDownloadFileInfoRetSlot);
        connect(sharedWebNet, &WebNet::loadDownloadFileInfoByResIdRetSig, this,
                &DownloadManager::loadDownloadFileInfoByResIdRetSlot);
    }
}

DownloadManager::~DownloadManager()
{
    qDebug() << "~DownloadManager() be called";
    // Workers must not outlive the process-wide queue they read.
    for (DownloadThread *thread : qAsConst(m_threadAry))
        thread->stop();
    for (DownloadThread *thread : qAsConst(m_threadAry))
        thread->wait(5000);
}

// ---------------------------------------------------------------------------------------------
// Task store and creation

bool DownloadManager::addDownloadTask(QString hiPath, QString lowPath, int totalCount, QString folderPath,
                                      QString folderResId, QString resId, QString favId, QString name,
                                      QString downloadPath, bool part, double inpoint, double outpoint, bool hiFile,
                                      bool isAssetLib)
{
    qDebug() << "addDownloadTask resId: " << resId << "  resName:" << name << " hiFile:" << hiFile;
    auto *task = new DOWNLOAD_TASK;
    task->NAME = name;
    task->RESOURCEID = resId;
    task->DOWNLOADPATH = downloadPath;
    task->FAVID = favId;
    task->ID = task->TASKID = createUuidString();
    task->FOLDERRESID = folderResId;
    task->TOTALCOUNT = totalCount;
    task->STATUS = DownloadWaiting;
    task->FOLDERPATH = safeRelativePath(folderPath);
    if (loginUser) {
        task->TENANTID = loginUser->tenantId;
        task->USERID = loginUser->userId;
    }
    task->CREATED = now();
    task->DOWNPART = part ? 1 : 0;
    if (hiFile)
        task->HI_PATH = hiPath;
    else
        task->LOW_PATH = lowPath;
    if (!task->FOLDERRESID.isEmpty())
        beginFolderDownload(*task);
    // Two tasks never write one local file: a name taken in the target folder gets a number.
    task->NAME = uniqueLocalName(*task);

    const int r = localDatabase ? localDatabase->addDownloadTask(*task) : -1;
    qDebug() << "addDownloadTask ret " << r;
    if (r <= 0) {
        qWarning() << "addDownloadTask to DB fail ";
        delete task;
        return false;
    }
    notifyCounts();
    if (part) {
        const QString taskId = task->TASKID;
        delete task;
        const bool sent = sharedWebNet
                          && sharedWebNet->addDownloadApplication(createUuidString(), taskId, resId, name, inpoint,
                                                                  outpoint, hiFile, isAssetLib);
        // No application could be sent (no download target known): the clip would never be prepared.
        if (!sent)
            addDownloadApplicationSlot(taskId, false);
        return true;
    }
    tryToDownload(task, true);
    if (!m_taskList.contains(task))
        delete task;
    return true;
}

void DownloadManager::addDownloadTask(QStringList subTaskIdList, QString folderResId)
{
    if (!folderResId.isEmpty())
        folderResId += QLatin1Char('(')
                       + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss")) + QLatin1Char(')');
    const int pages = (subTaskIdList.size() + submitPageSize - 1) / submitPageSize;
    for (int page = 0; page < pages; ++page) {
        const QStringList ids = subTaskIdList.mid(page * submitPageSize, submitPageSize);
        if (page == 0) {
            addTaskToDb(ids, folderResId);
            continue;
        }
        m_waitSubmitTaskList.append(QJsonObject{{QStringLiteral("folderResId"), folderResId},
                                                {QStringLiteral("subTaskIdList"), ids.join(QLatin1Char(','))}});
    }
}

void DownloadManager::addTaskToDb(QStringList taskIdList, QString folderResId)
{
    QVariantList ids, tenantIds, userIds, taskIds, names, folderResIds, statuses, createdTimes;
    auto flush = [&] {
        if (ids.isEmpty())
            return;
        if (!localDatabase
            || !localDatabase->addDownloadTaskBatch(ids, tenantIds, userIds, taskIds, names, folderResIds, statuses,
                                                    createdTimes))
            qWarning() << "addDownloadTaskBatch fail";
        for (QVariantList *column : {&ids, &tenantIds, &userIds, &taskIds, &names, &folderResIds, &statuses,
                                     &createdTimes})
            column->clear();
    };
    for (int i = 0; i < taskIdList.size(); ++i) {
        const QString taskId = taskIdList.at(i);
        if (!taskId.isEmpty()) {
            const QString id = createUuidString();
            qDebug() << "addDownloadTask uuid:" << id << " taskId:" << taskId;
            ids << id;
            tenantIds << m_tenantId;
            userIds << m_userId;
            taskIds << taskId;
            names << taskId;
            folderResIds << folderResId;
            statuses << int(DownloadWaiting);
            createdTimes << now();
        }
        if ((i > 0 && i % batchRowCount == 0) || i == taskIdList.size() - 1)
            flush();
    }
    flush();
    notifyCounts();
}

DOWNLOAD_TASK *DownloadManager::listedTask(const QString &id)
{
    for (int i = 0; i < m_taskList.size();) {
        DOWNLOAD_TASK *task = m_taskList.at(i);
        if (!task) {
            ++i;
            continue;
        }
        if (task->TASKID.isEmpty()) {
            dropRecord(task);
            continue;
        }
        if (task->ID == id)
            return task;
        ++i;
    }
    return nullptr;
}

bool DownloadManager::listsResource(const QString &resId) const
{
    for (const DOWNLOAD_TASK *task : m_taskList) {
        if (task && task->RESOURCEID == resId)
            return true;
    }
    return false;
}

DOWNLOAD_TASK *DownloadManager::listedOrStoredTask(const QString &id)
{
    if (DOWNLOAD_TASK *task = listedTask(id))
        return task;
    return localDatabase ? localDatabase->createDownLoadTaskById(m_tenantId, m_userId, id) : nullptr;
}

bool DownloadManager::rowHeld(const QString &id) const
{
    QMutexLocker locker(&downTaskWorkQueueMutex);
    return downTaskRowHeld(id);
}

bool DownloadManager::isHeld(const DOWNLOAD_TASK *task) const
{
    QMutexLocker locker(&downTaskWorkQueueMutex);
    return downTaskHeldRecords.contains(const_cast<DOWNLOAD_TASK *>(task));
}

void DownloadManager::dropRecord(DOWNLOAD_TASK *task)
{
    m_taskList.removeAll(task);
    {
        QMutexLocker locker(&downTaskWorkQueueMutex);
        downTaskWorkQueue.removeAll(task);
        if (downTaskHeldRecords.contains(task)) {
            // Its worker still writes to it: freed when the worker's end report arrives.
            setTaskStatus(task, DownloadDeleted);
            m_orphanRecords.append(task);
            return;
        }
    }
    delete task;
}

void DownloadManager::deleteTask(DOWNLOAD_TASK *task)
{
    if (!task) {
        qDebug() << "DownloadManager deleteTask fail ";
        return;
    }
    dropRecord(task);
    qDebug() << "DownloadManager deleteTask success ";
}

QString DownloadManager::localFilePath(QString fileName) const
{
    return m_downloadPath + QLatin1Char('/') + fileName;
}

int DownloadManager::downloadedState(bool isFolder, bool isClip, bool keepFileName, QString resId, QString name,
                                     QString hiFileName, QString lowFileName, bool useHigh, QString extName,
                                     double rate, double scale, qint64 inFrame, qint64 outFrame) const
{
    if (isFolder)
        return QFileInfo::exists(finishedFolderPath(resId, name)) ? 2 : 0;
    const QString local = libraryLocalFileName(isClip, keepFileName, name, useHigh ? hiFileName : lowFileName,
                                               extName, int(rate), int(scale), inFrame, outFrame);
    // The name alone is no proof: another resource may have left a file of that name. The
    // database is asked only when such a file is there.
    if (!QFileInfo(m_downloadPath + QLatin1Char('/') + local).isFile())
        return 0;
    return resourceState(resId, local, useHigh, QString(), QString()).downloaded ? 2 : 0;
}

QString DownloadManager::finishedFolderPath(const QString &folderResId, const QString &folderName,
                                            const QString &baseFolder) const
{
    return (baseFolder.isEmpty() ? m_downloadPath : baseFolder) + QLatin1Char('/')
           + finishedFolderName(folderResId, folderName);
}

bool DownloadManager::folderDownloadUnderway(const QString &folderResId, const QString &path) const
{
    const QString base = path.isEmpty() ? m_downloadPath : QDir::fromNativeSeparators(path);
    return QFileInfo::exists(base + QLatin1Char('/') + safePathSegment(folderResId)) && localDatabase
           && localDatabase->getDownLoadTaskCountByFolderId(m_tenantId, m_userId, folderResId,
                                                            QStringLiteral("0,1,2,3"))
                  > 0;
}

DownloadManager::ResourceState DownloadManager::resourceState(const QString &resId, const QString &fileName,
                                                              bool hiFile, const QString &path,
                                                              const QString &folderId) const
{
    ResourceState state;
    if (!localDatabase)
        return state;
    // A file name is no proof: another resource may have had the same name, and names get numbers.
    const auto folderKey = [](const QString &folder) { return localNameKey(QDir::cleanPath(folder)); };
    const QString base = folderKey(path.isEmpty() ? m_downloadPath : QDir::fromNativeSeparators(path));
    const QList<DOWNLOAD_TASK> rows =
        localDatabase->loadDownloadRowsOfResource(m_tenantId, m_userId, resId, fileName, hiFile);
    for (const DOWNLOAD_TASK &row : rows) {
        if (row.FOLDERRESID != folderId || folderKey(baseFolderOf(row)) != base)
            continue;
        if (row.STATUS == DownloadFinished) {
            if (QFileInfo(targetFolderOf(row) + QLatin1Char('/') + safePathSegment(row.NAME)).isFile())
                state.downloaded = true;
        } else if (state.unfinishedId.isEmpty()) {
            state.unfinishedId = row.ID;
        }
    }
    return state;
}

QString DownloadManager::baseFolderOf(const DOWNLOAD_TASK &task) const
{
    return task.DOWNLOADPATH.isEmpty() ? m_downloadPath : QDir::fromNativeSeparators(task.DOWNLOADPATH);
}

QString DownloadManager::buildDownloadTargetPath(const DOWNLOAD_TASK *task) const
{
    // A folder download gathers all its files under the folder's working name, also in a
    // target folder of the user's choice, so that its last file can rename it whole.
    const QString base = baseFolderOf(*task);
    if (!task->FOLDERRESID.isEmpty())
        return base + QLatin1Char('/') + safePathSegment(task->FOLDERRESID);
    if (!isTopLevel(task))
        return base + QLatin1Char('/')
               + safePathSegment(sanitizeFileName(task->NAME) + QLatin1Char('(') + task->TASKID + QLatin1Char(')'));
    return base;
}

QString DownloadManager::targetFolderOf(const DOWNLOAD_TASK &task) const
{
    return QDir::cleanPath(buildDownloadTargetPath(&task) + safeRelativePath(task.FOLDERPATH));
}

QString DownloadManager::uniqueLocalName(const DOWNLOAD_TASK &task) const
{
    const QString folder = targetFolderOf(task);
    QSet<QString> taken;
    const QList<DOWNLOAD_TASK> unfinished =
        localDatabase ? localDatabase->loadUnfinishedDownloadTargets(task.TENANTID, task.USERID, task.NAME)
                      : QList<DOWNLOAD_TASK>();
    for (const DOWNLOAD_TASK &other : unfinished) {
        if (localNameKey(targetFolderOf(other)) == localNameKey(folder))
            taken.insert(localNameKey(safePathSegment(other.NAME)));
    }
    auto isFree = [&](const QString &name) {
        const QString segment = safePathSegment(name);
        return !taken.contains(localNameKey(segment)) && !QFileInfo::exists(folder + QLatin1Char('/') + segment);
    };
    QString name = task.NAME;
    for (int n = 1; !isFree(name); ++n)
        name = numberedName(task.NAME, n);
    return name;
}

void DownloadManager::removePartialFiles(const DOWNLOAD_TASK &task) const
{
    if (task.STATUS == DownloadFinished || task.TASKFILEINFO.isEmpty())
        return;
    // The names the worker gave the files, in the folder it was given.
    const QJsonArray entries = assignTargetFileNames(QJsonDocument::fromJson(task.TASKFILEINFO.toUtf8()).array(),
                                                     isTopLevel(&task), task.NAME);
    const QString folder = task.targetFolder.isEmpty() ? targetFolderOf(task) : task.targetFolder;
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        QString name = entry.value(QStringLiteral("targetFileName")).toString();
        if (name.isEmpty())
            name = safePathSegment(entry.value(QStringLiteral("fileName")).toString());
        const QString partial = partialFilePath(folder + QLatin1Char('/') + name, task.ID);
        if (QFile::exists(partial) && !QFile::remove(partial))
            qWarning() << "removePartialFiles cannot remove" << partial;
    }
}

void DownloadManager::beginFolderDownload(const DOWNLOAD_TASK &task)
{
    if (!localDatabase || QFileInfo::exists(buildDownloadTargetPath(&task))
        || localDatabase->getDownLoadTaskCountByFolderId(task.TENANTID, task.USERID, task.FOLDERRESID, QStringLiteral("0,1,2,3"))
               > 0)
        return;
    // A new download of the folder: the finished rows of an earlier one get a folder id of their
    // own, so that they count neither toward this download's end nor toward its rename.
    const QString earlier = task.FOLDERRESID + QLatin1Char('(')
                            + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss")) + QLatin1Char(')');
    const int r = localDatabase->renameFinishedFolderDownload(task.TENANTID, task.USERID, task.FOLDERRESID, earlier);
    qDebug() << "beginFolderDownload" << task.FOLDERRESID << "earlier rows now" << earlier << "ret" << r;
}

QString DownloadManager::createUuidString()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString DownloadManager::createDirRecursively(QString path)
{
    if (QFileInfo(path).isDir())
        return path;
    QDir().mkpath(path);
    return path;
}

bool DownloadManager::reNameDownloadFolderToFinished(QString folderResId, QString folderName, QString baseFolder)
{
    if (baseFolder.isEmpty())
        baseFolder = m_downloadPath;
    const QString oldPath = baseFolder + QLatin1Char('/') + safePathSegment(folderResId);
    const QString finished = finishedFolderName(folderResId, folderName);
    // An earlier copy of the folder kept under the finished name is left as it is; the number
    // goes into the folder's own name, never into the path above it.
    QString newPath = baseFolder + QLatin1Char('/') + finished;
    for (int n = 1; QFileInfo::exists(newPath); ++n)
        newPath = baseFolder + QLatin1Char('/') + numberedSegment(finished, n);
    qDebug() << "reNameDownloadFolderToFinished oldPathName:" << oldPath;
    return QDir().rename(oldPath, newPath);
}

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
    const QString speed = row.speed.isEmpty() ? QStringLiteral("1MB/s") : row.speed;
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
        removePartialFiles(taskSnapshot(task));
        const QString id = task->ID;
        deleteTask(task);
        deleteTaskFromDB(id);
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
        if (task->STATUS == Downloading && allBytes)
            task->STATUS = DownloadFinished;
    }
    const DOWNLOAD_TASK row = taskSnapshot(task);
    qDebug() << "downloadFinishedProcess tskId:" << row.TASKID << " downloadedTotalFileSize:" << row.PROGRESS;
    emit statusChanged(row.ID, row.STATUS);
    if (row.STATUS == DownloadFinished) {
        m_runningCount -= 1;
        m_finishedCount += 1;
    }

    if (topLevel && !row.FOLDERRESID.isEmpty()) {
        // Only this download of the folder counts: the user's own rows (an earlier download's
        // were given a name of their own when this one began).
        const int n = localDatabase ? localDatabase->getFinishedDownLoadTaskCountByFolderId(row.TENANTID, row.USERID,
                                                                                           row.FOLDERRESID)
                                    : 0;
        qDebug() << row.FOLDERRESID << " finished folderRes count:" << n << row.TOTALCOUNT;
        // The folder takes its finished name once, when every one of its files is there: a file
        // that failed is retried into the working folder, where its partial file waits.
        if (row.STATUS != DownloadFinished || n < row.TOTALCOUNT - 1) {
            if (row.STATUS == DownloadFailed)
                emit downloadFinished(row.ID, row.FOLDERRESID, row.FAVID, row.NAME, false);
        } else {
            emit downloadFinished(row.ID, row.FOLDERRESID, row.FAVID, row.NAME, true);
            static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
            const QStringList segments = row.FOLDERPATH.split(separators, Qt::SkipEmptyParts);
            if (segments.isEmpty()) {
                qWarning() << row.FOLDERRESID << " folderPath is empty";
            } else {
                bool renamed = false;
                for (int attempt = 0; attempt < 11 && !renamed; ++attempt)
                    renamed = reNameDownloadFolderToFinished(row.FOLDERRESID, segments.first(), baseFolderOf(row));
                if (!renamed)
                    qWarning() << row.FOLDERRESID << " reNameDownloadFolderToFinished:" << false
                               << " folderName:" << segments.first();
            }
        }
    } else if (topLevel) {
        emit downloadFinished(row.ID, row.RESOURCEID, row.FAVID, row.NAME, row.STATUS == DownloadFinished);
    } else {
        updateStatusToServer(task);
    }

    const bool knownOutage = trackOutage(row);
    if ((row.STATUS == DownloadFailed || row.errorKind == 5) && !knownOutage) {
        if (row.errorKind == 1)
            showFailureToast(QStringLiteral("下载文件失败,请检查网络文件是否存在或是否正确挂盘"));
        else if (row.errorKind == 5)
            showFailureToast(QStringLiteral("【任务%1】多次获取下载信息失败,等后端转码流程完成,您再手动重试").arg(row.NAME));
        else
            showFailureToast(row.ERRORINFO);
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

void DownloadManager::recycleNoUseTask()
{
    if (!m_threadAry.isEmpty())
        return;
    qDebug() << "DownloadManager begin recycleNoUseTask";
    const QList<DOWNLOAD_TASK *> tasks = m_taskList;
    for (DOWNLOAD_TASK *task : tasks) {
        if (task)
            dropRecord(task);
    }
    m_taskList.clear();
    qDebug() << "DownloadManager end recycleNoUseTask";
}

void DownloadManager::startSubmitLoop()
{
    m_submitTimer->start(loopWaitDownloadTaskTimeInSec * 1000);
}

void DownloadManager::loopWaitSubmitTask()
{
    if (m_waitSubmitTaskList.isEmpty()) {
        qDebug() << "down loopWaitSubmitTask list isEmpty mTimer stop";
        m_submitTimer->stop();
        m_submitTickCount = 0;
        loopWaitDownloadTaskTimeInSec = configLoopWaitDownloadTaskTimeInSec;
        return;
    }
    if (m_submitTickCount >= 12 && m_submitTickCount % 4 == 0) {
        m_submitTimer->stop();
        loopWaitDownloadTaskTimeInSec += 1;
        m_submitTimer->start(loopWaitDownloadTaskTimeInSec * 1000);
        qDebug() << "loopWaitSubmitTask stop then start to start:" << loopWaitDownloadTaskTimeInSec;
    }
    qDebug() << "---loopWaitSubmitTask---";
    m_submitTickCount += 1;
    const QJsonObject page = m_waitSubmitTaskList.takeFirst();
    if (!page.isEmpty())
        addTaskToDb(page.value(QStringLiteral("subTaskIdList")).toString().split(QLatin1Char(',')),
                    page.value(QStringLiteral("folderResId")).toString());
}

void DownloadManager::init()
{
    qDebug() << "DownloadManager init() be called";
    m_downloadPath = shellDownloadPath();
    m_tenantId = loginUser ? loginUser->tenantId : QString();
    m_userId = loginUser ? loginUser->userId : QString();
    if (sharedWebNet)
        sharedWebNet->loadDownLoadTargetId();
    m_threadAry.clear();
    m_outageTimer->stop();
    m_outageIds.clear();
    m_outageProbeId.clear();
    const int n = localDatabase ? localDatabase->batchUpdateDownStaskToWaitByStatus(m_tenantId, m_userId,
                                                                                    QStringLiteral("1,3"))
                                : 0;
    qDebug() << "init batchUpdate downCount:" << n;
    QList<DOWNLOAD_TASK *> queued;
    {
        QMutexLocker locker(&downTaskWorkQueueMutex);
        queued = downTaskWorkQueue;
        downTaskWorkQueue.clear();
    }
    for (DOWNLOAD_TASK *task : qAsConst(queued))
        dropRecord(task);
    startWaitingDownloadTasks();
    m_loginKnown = true;
    // The tab's counters and badge show at login, before any task panel is opened.
    notifyCounts();
    // Links that came before the login now run for the logged-in user.
    const QList<KoltProtocolParam> held = m_heldCommands;
    m_heldCommands.clear();
    for (const KoltProtocolParam &command : held) {
        m_koltProtocolParam = command;
        handleProtocolDownloadTask();
    }
}

void DownloadManager::logout()
{
    m_submitTimer->stop();
    const QList<QJsonObject> pages = m_waitSubmitTaskList;
    m_waitSubmitTaskList.clear();
    for (const QJsonObject &page : pages) {
        if (!page.isEmpty())
            addTaskToDb(page.value(QStringLiteral("subTaskIdList")).toString().split(QLatin1Char(',')),
                        page.value(QStringLiteral("folderResId")).toString());
    }
    qDebug() << "DownloadManager logout be invoked";
    for (DownloadThread *thread : qAsConst(m_threadAry))
        thread->stop();
    m_runningCount = 0;
    m_outageTimer->stop();
    m_outageIds.clear();
    m_outageProbeId.clear();
    loopWaitUpdateDownTask();
    recycleNoUseTask();
    m_loginKnown = false;
}

void DownloadManager::mainWindowFocused()
{
    qDebug() << "DownloadManager mainWindowFocused";
    if (m_needRefresh || getRunningTaskCount() > 0) {
        if (m_inRunningUi)
            emit refresh();
        else
            emit notifyTaskCount(m_runningCount, m_finishedCount);
    }
}

void DownloadManager::mainWindowInForeground()
{
    qDebug() << "DownloadManager mainWindowInForeground";
    if (m_needRefresh || getRunningTaskCount() > 0) {
        if (m_inRunningUi)
            emit refresh();
        else
            emit notifyTaskCount(m_runningCount, m_finishedCount);
    }
}

void DownloadManager::receiveUpdateMaxDownloadCountNotify()
{
    m_downloadPath = shellDownloadPath();
    qDebug() << "DownloadManager receiveUpdateMaxDownloadCountNotify() mDownloadPath:" << m_downloadPath;
}

QString DownloadManager::shellDownloadPath() const
{
    if (m_baseSlots)
        return QDir::fromNativeSeparators(m_baseSlots->getDownloadPath());
    // Without a shell (tests, tools) the shell's default folder.
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + QStringLiteral("/DownloadPath");
}

void DownloadManager::showToast(const QString &text)
{
    if (m_baseSlots)
        m_baseSlots->callQmlFunc("showToast", text);
    else
        qDebug() << "DownloadManager toast:" << text;
}

void DownloadManager::showFailureToast(const QString &text)
{
    if (m_baseSlots)
        m_baseSlots->callQmlFunc("showFailureToast", text);
    else
        qDebug() << "DownloadManager toast:" << text;
}

// ---------------------------------------------------------------------------------------------
// Applications and file information

DOWNLOAD_TASK *DownloadManager::track(DOWNLOAD_TASK *task)
{
    if (task && !m_taskList.contains(task))
        m_taskList.append(task);
    return task;
}

void DownloadManager::loadDownloadFilesByTskId(DOWNLOAD_TASK *task)
{
    const QJsonObject body{{QStringLiteral("requestId"), createUuidString()},
                           {QStringLiteral("taskId"), task->TASKID},
                           {QStringLiteral("isFolder"), !task->FOLDERRESID.isEmpty()}};
    qDebug() << "loadDownloadFilesByTskId taskId:" << task->TASKID;
    if (sharedWebNet)
        sharedWebNet->loadDownloadFilesByTskId(task->ID, QString::fromUtf8(QJsonDocument(body).toJson()));
}

void DownloadManager::loadDownloadFilesByResourceId(DOWNLOAD_TASK *task)
{
    const QJsonObject body{{QStringLiteral("idList"), QJsonArray{task->RESOURCEID}},
                           {QStringLiteral("isLow"), !task->LOW_PATH.isEmpty() || !dragUseHightCodeFile}};
    if (sharedWebNet)
        sharedWebNet->loadDownloadFilesByResourceId(task->ID, QString::fromUtf8(QJsonDocument(body).toJson()));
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

void DownloadManager::requestFileInfo(DOWNLOAD_TASK *task)
{
    if (task->DOWNPART != 0 || !isTopLevel(task))
        loadDownloadFilesByTskId(task);
    else
        loadDownloadFilesByResourceId(task);
}

void DownloadManager::loopLoadFileInfoTask()
{
    const QStringList ids = localDatabase ? localDatabase->loadNeedDownFileInfoTaskIds(m_tenantId, m_userId)
                                          : QStringList();
    if (ids.isEmpty()) {
        m_fileInfoTimer->stop();
        qDebug() << "loopLoadFileInfoTask stop";
        return;
    }
    for (const QString &id : ids) {
        DOWNLOAD_TASK *task = listedOrStoredTask(id);
        if (!task) {
            qWarning() << "loopLoadFileInfoTask load Task fail by:" << id;
            continue;
        }
        requestFileInfo(task);
        if (!m_taskList.contains(task))
            delete task;
    }
}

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
    if (files.isEmpty()) {
        const QString desc = jsonResult.value(QStringLiteral("desc")).toString();
        if (status < 101) {
            task->fileInfoRetryCount += 1;
            if (task->fileInfoRetryCount > loopDownTaskFileMaxCount) {
                track(task);
                {
                    QMutexLocker locker(&downTaskFieldMutex());
                    task->STATUS = DownloadWaiting;
                    task->ERRORINFO = desc;
                    task->errorKind = 5;
                }
                downloadFinishedSlot(task->ID);
                qWarning() << "loadDownloadFileInfo for max retryCount:" << taskId;
            } else if (!m_taskList.contains(task)) {
                delete task;
            }
            return;
        }
        track(task);
        {
            QMutexLocker locker(&downTaskFieldMutex());
            task->STATUS = DownloadFailed;
            task->DOWNLOADSTATUS = status;
            task->ERRORINFO = desc;
        }
        downloadFinishedSlot(task->ID);
        return;
    }

    track(task);
    takeFileList(task, files, [&jsonResult, status](DOWNLOAD_TASK *t) {
        t->RESOURCEID = jsonResult.value(QStringLiteral("resourceId")).toString();
        if (t->NAME.isEmpty())
            t->NAME = jsonResult.value(QStringLiteral("name")).toString();
        t->DOWNLOADSTATUS = status;
        t->FOLDERPATH = safeRelativePath(jsonResult.value(QStringLiteral("folderPath")).toString());
    });
}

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
        {
            QMutexLocker locker(&downTaskFieldMutex());
            task->STATUS = DownloadFailed;
            task->ERRORINFO = QStringLiteral("该资源文件未准备就绪或不存在");
        }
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
    return status == DownloadWaiting || status == DownloadPreparing || status == DownloadPaused;
}

void DownloadManager::takeFileList(DOWNLOAD_TASK *task, const QJsonArray &files,
                                   const std::function<void(DOWNLOAD_TASK *)> &setFields)
{
    // A listed size no file can have (negative, or beyond what the total can hold) makes the
    // total unknown (-1), which the lists show as such.
    qint64 total = 0;
    for (const QJsonValue &file : files) {
        const double size = file.toObject().value(QStringLiteral("fileSize")).toDouble();
        if (!(size >= 0) || size >= double(std::numeric_limits<qint64>::max())
            || qint64(size) > std::numeric_limits<qint64>::max() - total) {
            total = -1;
            break;
        }
        total += qint64(size);
    }
    const bool paused = taskStatus(task) == DownloadPaused;
    {
        QMutexLocker locker(&downTaskFieldMutex());
        if (setFields)
            setFields(task);
        task->FILESIZE = total;
        task->TASKFILEINFO = QString::fromUtf8(QJsonDocument(files).toJson(QJsonDocument::Indented));
        // A task the user paused meanwhile keeps its file list and stays paused.
        if (!paused)
            task->STATUS = DownloadPreparing;
    }
    updateTaskDataToDB(task);
    if (m_inRunningUi)
        emit refresh();
    if (!paused)
        startDownLoadThread(task);
}

void DownloadManager::addDownloadApplicationSlot(QString taskId, bool success)
{
    DOWNLOAD_TASK *task = listedOrStoredTask(taskId);
    if (!task) {
        qWarning() << "addDownloadApplicationSlot get task by taskId fail:" << taskId;
        return;
    }
    if (success) {
        tryToDownload(task, true);
    } else {
        updateTaskErrorInfo2DB(taskId, QStringLiteral("添加下载任务申请失败"));
        emit statusChanged(taskId, DownloadFailed);
    }
    if (!m_taskList.contains(task))
        delete task;
}

void DownloadManager::loadDownTaskByAppIdSlot(QJsonObject jsonResult)
{
    qDebug() << "loadDownTaskByAppId tskIdJsonObj:" << jsonResult;
    const QJsonObject folders = jsonResult.value(QStringLiteral("folderTaskId")).toObject();
    const QString ids = jsonResult.value(QStringLiteral("taskId")).toString();
    if (!ids.isEmpty() || !folders.isEmpty()) {
        m_loadTaskIdRetryCount = 0;
        // The same application opened again adds no rows: its unfinished tasks start again.
        QStringList restart;
        for (auto it = folders.constBegin(); it != folders.constEnd(); ++it) {
            const QStringList list = withoutUnfinished(it.value().toString().split(QLatin1Char(',')), &restart);
            addDownloadTask(list, it.key());
        }
        if (!ids.isEmpty()) {
            const QStringList list = withoutUnfinished(ids.split(QLatin1Char(',')), &restart);
            addDownloadTask(list, QString());
        }
        if (!restart.isEmpty())
            startDownload(restart, true);
        startWaitingDownloadTasks();
        startSubmitLoop();
        return;
    }
    m_loadTaskIdRetryCount += 1;
    if (m_loadTaskIdRetryCount > loopDownTaskFileMaxCount)
        showToast(QStringLiteral("多次获取文件夹下下载任务id失败"));
    else if (sharedWebNet)
        sharedWebNet->loadDownloadTaskIdListByApplicationId(m_koltProtocolParam.appId);
}

// ---------------------------------------------------------------------------------------------
// Link commands

void DownloadManager::parseEKOLTProtocolParam(QString link)
{
    qDebug() << "DownloadManager parseEKOLTProtocolParam link:" << link;
    parseDownloadLink(m_koltProtocolParam, link);
}

bool DownloadManager::protocolUserMatches() const
{
    const KoltProtocolParam &p = m_koltProtocolParam;
    return (p.tenantId.isEmpty() || p.tenantId == m_tenantId) && (p.userId.isEmpty() || p.userId == m_userId);
}

QStringList DownloadManager::withoutUnfinished(const QStringList &taskIds, QStringList *unfinishedRows) const
{
    QStringList fresh;
    QSet<QString> seen;
    for (const QString &taskId : taskIds) {
        if (taskId.isEmpty() || seen.contains(taskId))
            continue;
        seen.insert(taskId);
        const QStringList rows = localDatabase ? localDatabase->loadUnfinishedDownloadIdsByTaskId(m_tenantId, m_userId,
                                                                                                  taskId)
                                               : QStringList();
        if (rows.isEmpty())
            fresh << taskId;
        else
            *unfinishedRows << rows.first();
    }
    return fresh;
}

void DownloadManager::handleProtocolDownloadTask()
{
    if (!m_loginKnown) {
        // The link never names the login; it waits for the login and then runs for that user.
        qDebug() << "handleProtocolDownloadTask held until the login, appId:" << m_koltProtocolParam.appId;
        m_heldCommands.append(m_koltProtocolParam);
        m_koltProtocolParam.taskId.clear();
        return;
    }
    const QString ids = m_koltProtocolParam.taskId.trimmed();
    m_koltProtocolParam.taskId.clear();
    if (!protocolUserMatches()) {
        qWarning() << "handleProtocolDownloadTask link of another user refused, tenantId:"
                   << m_koltProtocolParam.tenantId << " userId:" << m_koltProtocolParam.userId;
        showToast(QStringLiteral("下载链接的用户不是当前登录用户"));
        return;
    }
    if (ids.isEmpty() || m_koltProtocolParam.containFolderRes.trimmed() == QLatin1String("1")) {
        if (sharedWebNet)
            sharedWebNet->loadDownloadTaskIdListByApplicationId(m_koltProtocolParam.appId);
        return;
    }
    QStringList restart;
    const QStringList fresh = withoutUnfinished(ids.split(QLatin1Char(',')), &restart);
    if (!restart.isEmpty())
        startDownload(restart, true);
    if (!fresh.isEmpty())
        addDownloadTask(fresh, QString());
    const QStringList waiting = localDatabase ? localDatabase->loadWaitMaxDownloadTskIds(m_tenantId, m_userId)
                                              : QStringList();
    startDownload(waiting, true);
    startSubmitLoop();
}

void DownloadManager::messageReceived(QString message)
{
    qDebug() << "DownloadManager messageReceived: " << message;
    if (message.isEmpty() || !message.contains(kDownloadLinkCommand))
        return;
    parseEKOLTProtocolParam(message);
    handleProtocolDownloadTask();
}
