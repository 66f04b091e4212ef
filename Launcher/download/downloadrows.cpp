// Row writes of the download manager. Every write names the row by its ID and touches only a
// row of the logged-in user: several rows, of one user or of several, may share a TASKID.

#include "download/downloadmanager.h"

#include "database/database.h"
#include "download/downloadmanager_p.h"
#include "download/downloadtasksync.h"
#include "global.h"
#include "inlinefunctions.h"

#include <QDebug>
#include <QTimer>

using namespace downloadinternal;

namespace {

// Interval in milliseconds at which m_updateTimer is started once a row is handed over to the
// batch.
constexpr int kUpdateLoopMs = 10000;

} // namespace

// Every single-row write goes through here. With no database open it writes nothing and returns
// -1. Otherwise it returns what updateDownloadRow gives for the row keyed by tenant, user and row
// ID, and logs that result after the label.
int DownloadManager::writeRow(const QString &id, const QMap<QString, QVariant> &values, const char *label)
{
    const int r = localDatabase ? localDatabase->updateDownloadRow(m_tenantId, m_userId, id, values) : -1;
    qDebug() << label << r;
    return r;
}

// Deletes only the row with this ID under the logged-in tenant and user. Rows of other users that
// share its TASKID stay. Returns -1 without a database.
int DownloadManager::deleteTaskFromDB(QString id)
{
    const int r = localDatabase ? localDatabase->deleteDownloadRow(m_tenantId, m_userId, id) : -1;
    qDebug() << "deleteTaskFromDB db ret " << r;
    return r;
}

void DownloadManager::updateTaskStatus2DB(QString id, int status)
{
    writeRow(id, {{QStringLiteral("STATUS"), status}}, "updateTaskStatus2DB db status ret ");
}

void DownloadManager::updateActFileSizeToDb(QString id, qint64 size)
{
    writeRow(id, {{QStringLiteral("FILESIZE"), size}}, "updateActFileSizeToDb ret ");
}

void DownloadManager::updateDownLoadedFileSize2DB(QString id, double size)
{
    // The double is truncated to qint64 before it is stored, so 1023.9 is written as 1023.
    writeRow(id, {{QStringLiteral("PROGRESS"), qint64(size)}}, "updateDownLoadedFileSize2DB ret ");
}

void DownloadManager::updateStatusAndDownLoadedFileSize2DB(QString id, int status, double size)
{
    writeRow(id, {{QStringLiteral("STATUS"), status}, {QStringLiteral("PROGRESS"), qint64(size)}},
             "updateStatusAndDownLoadedFileSize2DB ret ");
}

// Always stores the failed status together with the text, whatever STATUS the in-memory record
// holds.
void DownloadManager::updateTaskErrorInfo2DB(QString id, QString errorInfo)
{
    writeRow(id, {{QStringLiteral("STATUS"), int(DownloadFailed)}, {QStringLiteral("ERRORINFO"), errorInfo}},
             "updateTaskErrorInfo db errorInfo ret ");
}

// Used when a task ends. It writes the fields a worker may have changed, plus a finish time from
// nowText(). Unlike updateTaskDataToDB, it leaves NAME, paths and the file list as they are.
void DownloadManager::writeFinalState(const DOWNLOAD_TASK &row)
{
    writeRow(row.ID,
             {{QStringLiteral("STATUS"), row.STATUS},
              {QStringLiteral("DOWNLOADSTATUS"), row.DOWNLOADSTATUS},
              {QStringLiteral("ERRORINFO"), row.ERRORINFO},
              {QStringLiteral("PROGRESS"), row.PROGRESS},
              {QStringLiteral("FINISHED"), nowText()}},
             "downloadFinishedSlot updateTaskStatus2DB db status ret ");
}

// Writes from a snapshot taken under the field lock, so the seven values belong to one moment even
// while a worker still holds the record.
void DownloadManager::updateTaskDataToDB(DownLoadTask *task)
{
    if (!task) {
        qCritical() << "updateTaskDataToDB  pTask is null";
        return;
    }
    const DOWNLOAD_TASK row = taskSnapshot(task);
    writeRow(row.ID,
             {{QStringLiteral("NAME"), row.NAME},
              {QStringLiteral("RESOURCEID"), row.RESOURCEID},
              {QStringLiteral("FOLDERPATH"), row.FOLDERPATH},
              {QStringLiteral("STATUS"), row.STATUS},
              {QStringLiteral("DOWNLOADSTATUS"), row.DOWNLOADSTATUS},
              {QStringLiteral("TASKFILEINFO"), row.TASKFILEINFO},
              {QStringLiteral("FILESIZE"), row.FILESIZE}},
             "downloadmanager updateTaskDataToDB ret ");
}

// The row is written before statusChanged is emitted, so a listener that reads the row back sees
// the new status and reason.
void DownloadManager::noticeDescSlot(DownLoadTask *task)
{
    if (!task)
        return;
    const DOWNLOAD_TASK row = taskSnapshot(task);
    qDebug() << "noticeDescSlot id:" << row.ID << " noticeDesc:" << row.ERRORINFO;
    writeRow(row.ID,
             {{QStringLiteral("NAME"), row.NAME},
              {QStringLiteral("STATUS"), row.STATUS},
              {QStringLiteral("ERRORINFO"), row.ERRORINFO}},
             "noticeDescSlot update to db ret ");
    emit statusChanged(row.ID, row.STATUS);
}

void DownloadManager::handOverToBatchUpdate(DOWNLOAD_TASK *task)
{
    // The values are taken now, so the record can go at once.
    const DOWNLOAD_TASK row = taskSnapshot(task);
    // The pending entry keeps the fields writeFinalState would write, without the finish time.
    // loopWaitUpdateDownTask stamps that time when it flushes.
    m_waitUpdateTaskAry.append({row.ID, row.STATUS, row.DOWNLOADSTATUS, row.ERRORINFO, row.PROGRESS});
    dropRecord(task);
    // QTimer::start on an active timer restarts it, so starting only when idle keeps each new
    // hand-over from pushing back the pending flush.
    if (!m_updateTimer->isActive())
        m_updateTimer->start(kUpdateLoopMs);
}

// Flushes all pending rows in one call. It stops the timer once fewer than maxDownloadTaskCount
// tasks run. While the limit is reached the timer keeps firing, so rows handed over later still
// get written.
void DownloadManager::loopWaitUpdateDownTask()
{
    qDebug() << "loopWaitUpdateDownTask count:" << m_waitUpdateTaskAry.size();
    if (!m_waitUpdateTaskAry.isEmpty()) {
        QVariantList ids, statuses, downloadStatuses, errorInfos, progresses, finishedTimes;
        // Every row of one flush gets the same finish time, the moment of the flush, not the
        // moment its task ended.
        const QString finished = nowText();
        for (const PendingRow &row : qAsConst(m_waitUpdateTaskAry)) {
            ids << row.id;
            statuses << row.status;
            downloadStatuses << row.downloadStatus;
            errorInfos << row.errorInfo;
            progresses << row.progress;
            finishedTimes << finished;
        }
        // The list is emptied before the write, so the rows of a batch that fails are not tried
        // again; r is only logged.
        m_waitUpdateTaskAry.clear();
        // One statement batch, committed on its own.
        const bool r = localDatabase
                       && localDatabase->updateDownloadTaskBatch(ids, statuses, downloadStatuses, errorInfos,
                                                                 progresses, finishedTimes);
        qDebug() << "loopWaitUpdateDownTask updateDownloadTaskBatch ret " << r;
        // Counts are sent after every non-empty flush, whether the write succeeded or not.
        notifyCounts();
    }
    // An empty flush still reaches this check, so the timer stops even when there was nothing to
    // write.
    if (m_runningCount < maxDownloadTaskCount) {
        m_updateTimer->stop();
        qDebug() << "loopWaitUpdateDownTask stoped";
    }
}
