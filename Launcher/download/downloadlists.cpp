// What the tasks tab and the drag list show of the downloads.

#include "download/downloadmanager.h"

#include "database/database.h"
#include "download/downloadmanager_p.h"
#include "download/downloadtasksync.h"
#include "global.h"
#include "inlinefunctions.h"

#include <QDebug>
#include <QHash>

namespace {

const QString kRunningStatuses = QStringLiteral("0,1,2,3,4");

} // namespace

QJsonArray DownloadManager::buildDownloadList(const QString &statusList)
{
    if (!localDatabase)
        return QJsonArray();
    const QHash<QString, downloadinternal::LiveRow> live = liveRows();
    const QList<DOWNLOAD_TASK> rows = localDatabase->loadDownloadListByStatus(m_tenantId, m_userId, statusList);
    // The finished list may hold every task the user ever downloaded.
    JsonListWriter items(rows.size());
    for (const DOWNLOAD_TASK &row : rows) {
        items.beginItem();
        items.addText("id", row.ID);
        items.addText("taskId", row.TASKID);
        // Most rows have no record in memory: a finished list never has.
        const auto found = live.isEmpty() ? live.constEnd() : live.constFind(row.ID);
        const downloadinternal::LiveRow *now = found == live.constEnd() ? nullptr : &found.value();
        const int status = now ? now->status : row.STATUS;
        items.addNumber("status", status);
        items.addText("name", row.NAME);
        items.addNumber("fileSize", row.FILESIZE);
        items.addNumber("downloadedSize", row.PROGRESS);
        items.addText("created", row.CREATED);
        items.addText("finished", row.FINISHED);
        items.addText("errorInfo", row.ERRORINFO);
        if (status != DownloadFinished) {
            // FILESIZE is a stand-in until the file list is known: the view says so.
            items.addBool("sizeKnown", row.sizeKnown != 0);
            const qint64 downloaded = qMax(row.PROGRESS, now ? now->progress : 0);
            items.addText("percent", downloadinternal::unfinishedPercentText(downloaded, row.FILESIZE, status));
            items.addText("speed", now ? now->speed : QString());
            if ((status == DownloadWaiting || status == DownloadPreparing) && waitsForPlatformAnswer(row.ID))
                items.addText("waitText", downloadinternal::kPlatformWaitText);
        }
        items.endItem();
    }
    return items.finish("download list");
}

QHash<QString, downloadinternal::LiveRow> DownloadManager::liveRows()
{
    // Rows that ended wait for the batch update: written first, the table tells their end.
    if (!m_waitUpdateTaskAry.isEmpty())
        loopWaitUpdateDownTask();
    // Drops listed records without a task id, as every lookup does.
    listedTask(QString());
    return downloadinternal::liveRowsOf(m_taskList);
}

QJsonObject DownloadManager::getDownloadingList()
{
    const QJsonObject result{{QStringLiteral("list"), buildDownloadList(kRunningStatuses)},
                             {QStringLiteral("runningCount"), QString::number(m_runningCount)},
                             {QStringLiteral("finishedCount"), QString::number(m_finishedCount)}};
    qDebug() << "getDownloadingList jsonObjRet:" << result;
    return result;
}

QJsonArray DownloadManager::getDownloadedList()
{
    const QJsonArray list = buildDownloadList(QStringLiteral("5"));
    m_finishedCount = list.size();
    return list;
}

QJsonArray DownloadManager::loadDownloadTaskForDragList()
{
    QJsonArray list;
    if (!localDatabase)
        return list;
    const QList<DOWNLOAD_TASK> rows = localDatabase->loadDownloadTaskForDragList(m_tenantId, m_userId, kRunningStatuses);
    for (const DOWNLOAD_TASK &row : rows) {
        list.append(QJsonObject{{QStringLiteral("id"), row.ID},
                                {QStringLiteral("name"), row.NAME},
                                {QStringLiteral("status"), row.STATUS},
                                {QStringLiteral("fileSize"), double(row.FILESIZE)},
                                {QStringLiteral("downloadedSize"), double(row.PROGRESS)},
                                {QStringLiteral("errorInfo"), row.ERRORINFO},
                                {QStringLiteral("percent"),
                                 downloadinternal::unfinishedPercentText(row.PROGRESS, row.FILESIZE, row.STATUS)}});
    }
    return list;
}

