// The download lists of the tasks tab, as rows the views read one at a time.

#include "download/downloadmanager.h"

#include "database/database.h"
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
                                   QStringLiteral("percent")};

QString wholePercent(qint64 downloaded, qint64 size)
{
    const double percent = size == 0 ? 0.0 : double(downloaded) / double(size) * 100.0;
    return QString::number(qBound(0.0, percent, 100.0), 'f', 0);
}

} // namespace

TaskListRows *DownloadManager::downloadRows(const QString &statusList)
{
    if (!localDatabase)
        return new TaskListRows(kDownloadKeys, QStringLiteral("taskId"));
    // Drops listed records without a task id, as every lookup does.
    getDownLoadTaskFromTaskAryByTaskId(QString());
    QHash<QString, qint64> liveProgress;
    for (const DOWNLOAD_TASK *task : qAsConst(m_taskList)) {
        if (task)
            liveProgress.insert(task->TASKID, taskProgress(task));
    }
    const QList<DOWNLOAD_TASK> rows = localDatabase->loadDownloadListByStatus(m_tenantId, m_userId, statusList);
    auto *list = new TaskListRows(kDownloadKeys, QStringLiteral("taskId"), rows.size());
    QVector<QVariant> values(kDownloadKeys.size());
    for (const DOWNLOAD_TASK &row : rows) {
        values[0] = row.ID;
        values[1] = row.TASKID;
        values[2] = row.STATUS;
        values[3] = row.NAME;
        values[4] = row.FILESIZE;
        values[5] = row.PROGRESS;
        values[6] = row.CREATED;
        values[7] = row.FINISHED;
        values[8] = row.ERRORINFO;
        if (row.STATUS != DownloadFinished)
            values[9] = wholePercent(qMax(row.PROGRESS, liveProgress.value(row.TASKID, 0)), row.FILESIZE);
        else
            values[9] = QVariant();
        list->append(values);
    }
    return list;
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
