// The download lists of the tasks tab, as rows the views read one at a time.

#include "download/downloadmanager.h"

#include "database/database.h"
#include "download/downloadmanager_p.h"
#include "download/downloadtasksync.h"
#include "global.h"
#include "tasklistrows.h"

#include <QHash>

namespace {

const QString kListedRunningStatuses = QStringLiteral("0,1,2,3,4");

// Keys and values as in the JSON download list.
const QStringList kDownloadKeys = {QStringLiteral("id"),       QStringLiteral("taskId"),         QStringLiteral("status"),
                                   QStringLiteral("name"),     QStringLiteral("fileSize"),       QStringLiteral("downloadedSize"),
                                   QStringLiteral("created"),  QStringLiteral("finished"),       QStringLiteral("errorInfo"),
                                   QStringLiteral("sizeKnown"), QStringLiteral("percent")};

} // namespace

TaskListRows *DownloadManager::downloadRows(const QString &statusList)
{
    if (!localDatabase)
        return new TaskListRows(kDownloadKeys, QStringLiteral("id"));
    // Drops listed records without a task id, as every lookup does.
    listedTask(QString());
    QHash<QString, qint64> liveProgress;
    for (const DOWNLOAD_TASK *task : qAsConst(m_taskList)) {
        if (task)
            liveProgress.insert(task->ID, taskProgress(task));
    }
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
    // A row is found by its TASKID, which has an index, and its ID.
    auto read = [liveProgress, tenantId, userId](const QString &id, const QString &taskId) {
        QVector<QVariant> values;
        DOWNLOAD_TASK row;
        if (!localDatabase || !localDatabase->loadDownloadListRow(tenantId, userId, taskId, id, row))
            return values;
        QVariant sizeKnown;
        QVariant percent;
        // FILESIZE is a stand-in until the file list is known: the view says so.
        if (row.STATUS != DownloadFinished) {
            sizeKnown = row.sizeKnown != 0;
            percent = downloadinternal::unfinishedPercentText(qMax(row.PROGRESS, liveProgress.value(row.ID, 0)),
                                                             row.FILESIZE, row.STATUS);
        }
        values = {row.ID,       row.TASKID,  row.STATUS,   row.NAME,      row.FILESIZE, row.PROGRESS,
                  row.CREATED,  row.FINISHED, row.ERRORINFO, sizeKnown,    percent};
        return values;
    };
    return new TaskListRows(kDownloadKeys, QStringLiteral("id"), ids, read, taskIds);
}

QObject *DownloadManager::downloadingRows()
{
    TaskListRows *list = downloadRows(kListedRunningStatuses);
    list->setCounts(m_runningCount, m_finishedCount);
    return list;
}

QObject *DownloadManager::downloadedRows()
{
    TaskListRows *list = downloadRows(QStringLiteral("5"));
    m_finishedCount = list->count();
    return list;
}
