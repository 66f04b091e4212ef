// The download lists of the tasks tab, as rows the views read one at a time.

#include "download/downloadmanager.h"

#include "database/database.h"
#include "download/downloadmanager_p.h"
#include "download/downloadtasksync.h"
#include "global.h"
#include "tasklistrows.h"

#include <QHash>
#include <QSet>

namespace {

const QString kListedRunningStatuses = QStringLiteral("0,1,2,3,4");

// Keys and values as in the JSON download list.
const QStringList kDownloadKeys = {QStringLiteral("id"),       QStringLiteral("taskId"),         QStringLiteral("status"),
                                   QStringLiteral("name"),     QStringLiteral("fileSize"),       QStringLiteral("downloadedSize"),
                                   QStringLiteral("created"),  QStringLiteral("finished"),       QStringLiteral("errorInfo"),
                                   QStringLiteral("sizeKnown"), QStringLiteral("percent"),        QStringLiteral("speed"),
                                   QStringLiteral("waitText")};

} // namespace

TaskListRows *DownloadManager::downloadRows(const QString &statusList)
{
    if (!localDatabase)
        return new TaskListRows(kDownloadKeys, QStringLiteral("id"));
    const QHash<QString, downloadinternal::LiveRow> live = liveRows();
    // A finished list may hold many thousand tasks: only the ids are read now, and each row when
    // the view first draws it.
    const QList<DOWNLOAD_TASK> listed = localDatabase->loadDownloadListIds(m_tenantId, m_userId, statusList);
    QStringList ids;
    QStringList taskIds;
    ids.reserve(listed.size());
    taskIds.reserve(listed.size());
    for (const DOWNLOAD_TASK &row : listed) {
        ids.append(row.ID);
        taskIds.append(row.TASKID);
    }
    const QString tenantId = m_tenantId;
    const QString userId = m_userId;
    const QSet<QString> waiting = waitingForPlatformAnswer();
    // A row is found by its TASKID, which has an index, and its ID.
    auto read = [live, tenantId, userId, waiting](const QString &id, const QString &taskId) {
        QVector<QVariant> values;
        DOWNLOAD_TASK row;
        if (!localDatabase || !localDatabase->loadDownloadListRow(tenantId, userId, taskId, id, row))
            return values;
        const downloadinternal::LiveRow now = live.value(row.ID);
        const int status = now.status >= 0 ? now.status : row.STATUS;
        QVariant sizeKnown;
        QVariant percent;
        QVariant speed;
        QVariant waitText;
        // FILESIZE is a stand-in until the file list is known: the view says so.
        if (status != DownloadFinished) {
            sizeKnown = row.sizeKnown != 0;
            percent = downloadinternal::unfinishedPercentText(qMax(row.PROGRESS, now.progress), row.FILESIZE, status);
            speed = now.speed;
            if ((status == DownloadWaiting || status == DownloadPreparing) && waiting.contains(row.ID))
                waitText = downloadinternal::kPlatformWaitText;
        }
        values = {row.ID,      row.TASKID,   status,    row.NAME,  row.FILESIZE, row.PROGRESS,
                  row.CREATED, row.FINISHED, row.ERRORINFO,       sizeKnown, percent,      speed, waitText};
        return values;
    };
    return new TaskListRows(kDownloadKeys, QStringLiteral("id"), ids, read, taskIds);
}

QObject *DownloadManager::downloadingRows()
{
    TaskListRows *list = downloadRows(kListedRunningStatuses);
    // The counts of the same moment as the rows: the view shows them together.
    readCounts();
    list->setCounts(m_runningCount, m_finishedCount);
    return list;
}

QObject *DownloadManager::downloadedRows()
{
    TaskListRows *list = downloadRows(QStringLiteral("5"));
    m_finishedCount = list->count();
    return list;
}
