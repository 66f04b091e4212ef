// The file lists of the tasks, asked of the platform until it has prepared them, and the reply
// to a clip's download application.

#include "download/downloadmanager.h"

#include "database/database.h"
#include "download/downloadmanager_p.h"
#include "download/downloadnaming.h"
#include "download/downloadtasksync.h"
#include "global.h"

#include <QDebug>
#include <QJsonDocument>
#include <QTimer>

#include <limits>

using namespace downloadinternal;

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
