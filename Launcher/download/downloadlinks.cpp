// Download links and the task ids of download applications: the rows they add, a page at a
// time by the submit loop, for the logged-in user only.

#include "download/downloadmanager.h"

#include "database/database.h"
#include "download/downloadmanager_p.h"
#include "global.h"
#include "inlinefunctions.h"
#include "submitpoll.h"

#include <QDateTime>
#include <QDebug>
#include <QSet>
#include <QTimer>

using namespace downloadinternal;

// Rows of a folder download get the folder id with the current time appended, so they stay apart
// from rows of any earlier download of the same folder. The first page is written at once and the
// rest wait in m_waitSubmitTaskList for the submit loop; with 250 ids and a page size of 100,
// pages is (250 + 99) / 100 = 3, so one page is written now and two are queued. An empty list
// makes no page.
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
        // The ids travel comma-joined and are split back when the loop takes the page.
        m_waitSubmitTaskList.append(QJsonObject{{QStringLiteral("folderResId"), folderResId},
                                                {QStringLiteral("subTaskIdList"), ids.join(QLatin1Char(','))}});
    }
}

// Each id becomes a waiting row whose name is its task id, under a fresh uuid and the logged-in
// tenant and user.
void DownloadManager::addTaskToDb(QStringList taskIdList, QString folderResId)
{
    QVariantList ids, tenantIds, userIds, taskIds, names, folderResIds, statuses, createdTimes;
    auto flush = [&] {
        if (ids.isEmpty())
            return;
        // A batch that fails is only logged: its columns are still cleared, so those rows are
        // dropped, not retried.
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
        // An empty id adds no row, but its index still counts toward the batch boundary.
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
            createdTimes << nowText();
        }
        // The first flush comes at i equal to batchRowCount, so it carries up to batchRowCount + 1
        // rows; with 50, that is ids 0 to 50. Later batches carry up to batchRowCount. The last
        // index always flushes.
        if ((i > 0 && i % batchRowCount == 0) || i == taskIdList.size() - 1)
            flush();
    }
    // Writes nothing when the loop already flushed everything, or when the list was empty.
    flush();
    notifyCounts();
}

void DownloadManager::startSubmitLoop()
{
    m_submitTimer->start(loopWaitDownloadTaskTimeInSec * 1000);
}

// Only when submitPollTick lets this tick through is one queued page taken, oldest first.
void DownloadManager::loopWaitSubmitTask()
{
    if (!submitPollTick(m_submitTimer, m_submitTickCount, loopWaitDownloadTaskTimeInSec,
                        configLoopWaitDownloadTaskTimeInSec, m_waitSubmitTaskList.isEmpty(), QStringLiteral("down ")))
        return;
    const QJsonObject page = m_waitSubmitTaskList.takeFirst();
    if (!page.isEmpty())
        addTaskToDb(page.value(QStringLiteral("subTaskIdList")).toString().split(QLatin1Char(',')),
                    page.value(QStringLiteral("folderResId")).toString());
}

void DownloadManager::loadDownTaskByAppIdSlot(QJsonObject jsonResult)
{
    qDebug() << "loadDownTaskByAppId tskIdJsonObj:" << jsonResult;
    // folderTaskId maps each folder resource id to its comma-separated task ids; taskId holds ids
    // outside any folder.
    const QJsonObject folders = jsonResult.value(QStringLiteral("folderTaskId")).toObject();
    const QString ids = jsonResult.value(QStringLiteral("taskId")).toString();
    if (!ids.isEmpty() || !folders.isEmpty()) {
        // A useful answer resets the retry count. Every list shares one restart list, so each
        // unfinished row is started once, after all new rows are added.
        m_loadTaskIdRetryCount = 0;
        // The same application opened again adds no rows: its unfinished tasks start again.
        QStringList restart;
        for (auto it = folders.constBegin(); it != folders.constEnd(); ++it) {
            const QStringList list = withoutUnfinished(it.value().toString().split(QLatin1Char(',')), &restart);
            // A list that the filter emptied still comes here, and then adds nothing.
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
    // An empty answer asks again by the same application id, until more than
    // loopDownTaskFileMaxCount failures in a row end in a toast.
    m_loadTaskIdRetryCount += 1;
    if (m_loadTaskIdRetryCount > loopDownTaskFileMaxCount)
        showToast(QStringLiteral("多次获取文件夹下下载任务id失败"));
    else if (sharedWebNet)
        sharedWebNet->loadDownloadTaskIdListByApplicationId(m_koltProtocolParam.appId);
}

void DownloadManager::parseEKOLTProtocolParam(QString link)
{
    qDebug() << "DownloadManager parseEKOLTProtocolParam link:" << link;
    parseDownloadLink(m_koltProtocolParam, link);
}

// An empty tenant or user in the link matches whoever is logged in.
bool DownloadManager::protocolUserMatches() const
{
    const KoltProtocolParam &p = m_koltProtocolParam;
    return (p.tenantId.isEmpty() || p.tenantId == m_tenantId) && (p.userId.isEmpty() || p.userId == m_userId);
}

// Empty and repeated ids are skipped. An id with no unfinished row is returned as new; otherwise
// its first unfinished row id goes to unfinishedRows. For "a,a,,b", where b has an unfinished row
// r1, the result is ["a"] and r1 is added. Without a database, every id counts as new.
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
    // The whole parameter set is held, then its ids are cleared, so this call consumes them.
    if (!m_loginKnown) {
        // The link never names the login; it waits for the login and then runs for that user.
        qDebug() << "handleProtocolDownloadTask held until the login, appId:" << m_koltProtocolParam.appId;
        m_heldCommands.append(m_koltProtocolParam);
        m_koltProtocolParam.taskId.clear();
        return;
    }
    const QString ids = m_koltProtocolParam.taskId.trimmed();
    // The ids are taken out before the user check, so a refused link leaves none behind.
    m_koltProtocolParam.taskId.clear();
    if (!protocolUserMatches()) {
        qWarning() << "handleProtocolDownloadTask link of another user refused, tenantId:"
                   << m_koltProtocolParam.tenantId << " userId:" << m_koltProtocolParam.userId;
        showToast(QStringLiteral("下载链接的用户不是当前登录用户"));
        return;
    }
    // When the link names no ids or marks folder resources, the ids are asked for by application
    // id instead.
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
    // After the link's own rows, the waiting rows read from the database are started too.
    const QStringList waiting = localDatabase ? localDatabase->loadWaitMaxDownloadTskIds(m_tenantId, m_userId)
                                              : QStringList();
    startDownload(waiting, true);
    startSubmitLoop();
}

void DownloadManager::messageReceived(QString message)
{
    qDebug() << "DownloadManager messageReceived: " << message;
    // Any other message, and an empty one, is ignored.
    if (message.isEmpty() || !message.contains(kDownloadLinkCommand))
        return;
    parseEKOLTProtocolParam(message);
    handleProtocolDownloadTask();
}
