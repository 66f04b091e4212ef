// Statements on TSK_DOWNLOAD for the download manager and the library's duplicate check.

#include "database.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

#include "global.h"
#include "sqlhelpers.h"

using namespace sqlhelpers;

namespace {

// Caps every download list except the finished one; loadDownloadTasksByStatus binds it as the last
// "limit ?" value.
const int downloadListLimit = 500;

// The part of a file name before its last ".", where a number "(n)" goes.
QString nameStem(const QString &name)
{
    // Cuts at the last dot. "report.pdf" gives "report", "archive.tar.gz" gives "archive.tar", a
    // name without a dot is returned whole, and ".bashrc" gives the empty stem.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

// name itself, or name with "(n)" before its last "." (or at its end).
bool isNameOrNumbered(const QString &candidate, const QString &name)
{
    // An exact match needs no parsing; everything below accepts only stem + "(" + digits + ")" +
    // extension.
    if (candidate == name)
        return true;
    const QString stem = nameStem(name);
    // Whatever follows the stem, dot included: ".pdf" for "report.pdf", the empty text when the
    // name has no dot.
    const QString extension = name.mid(stem.size());
    // The size test demands at least one character between the parentheses, because "(" and ")"
    // add two characters to the name. With "report.pdf" (10 characters), "report().pdf" has 12 <
    // 13 and fails, while "report(2).pdf" has 13 and goes on.
    if (candidate.size() < name.size() + 3 || !candidate.startsWith(stem + QLatin1Char('('))
        || !candidate.endsWith(QLatin1Char(')') + extension))
        return false;
    // The text between "(" and ")": it starts after the stem and "(", and is as long as the
    // candidate minus the name minus the two parentheses. For "report(12).pdf" that is mid(7, 14 -
    // 10 - 2) = "12".
    const QString number = candidate.mid(stem.size() + 1, candidate.size() - name.size() - 2);
    // A leading zero is refused, so "report(02).pdf" and "report(0).pdf" do not count as numbered
    // forms of "report.pdf".
    if (number.startsWith(QLatin1Char('0')))
        return false;
    // Only ASCII digits pass; "report(a).pdf" or "report(1b).pdf" is rejected here.
    for (const QChar c : number) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Compared as text with the caller's status list, so only the exact text "5" selects the uncapped,
// finished-ordered branch; any other list, even one containing 5, is capped and ordered by status.
const QString finishedOnly = QStringLiteral("5");

// Every stored column.
const QStringList allColumns = {
    QStringLiteral("ID"), QStringLiteral("TENANTID"), QStringLiteral("USERID"), QStringLiteral("TASKID"),
    QStringLiteral("STATUS"), QStringLiteral("DOWNLOADSTATUS"), QStringLiteral("FILESIZE"), QStringLiteral("PROGRESS"),
    QStringLiteral("RESOURCEID"), QStringLiteral("FAVID"), QStringLiteral("CREATED"), QStringLiteral("FINISHED"),
    QStringLiteral("ERRORINFO"), QStringLiteral("REQUESTID"), QStringLiteral("TASKFILEINFO"), QStringLiteral("NAME"),
    QStringLiteral("FOLDERRESID"), QStringLiteral("DOWNPART"), QStringLiteral("DOWNLOADPATH"), QStringLiteral("LOW_PATH"),
    QStringLiteral("HI_PATH"), QStringLiteral("FOLDERPATH"), QStringLiteral("TOTALCOUNT"), QStringLiteral("PRIORITY")};

// The columns the download lists show.
const QStringList listColumns = {
    QStringLiteral("ID"), QStringLiteral("TENANTID"), QStringLiteral("USERID"), QStringLiteral("FOLDERRESID"),
    QStringLiteral("FOLDERPATH"), QStringLiteral("TASKID"), QStringLiteral("STATUS"), QStringLiteral("DOWNLOADSTATUS"),
    QStringLiteral("FILESIZE"), QStringLiteral("PROGRESS"), QStringLiteral("RESOURCEID"), QStringLiteral("FAVID"),
    QStringLiteral("CREATED"), QStringLiteral("FINISHED"), QStringLiteral("ERRORINFO"), QStringLiteral("REQUESTID"),
    QStringLiteral("TASKFILEINFO"), QStringLiteral("NAME")};

// What the tasks tab shows of a download, without the file list a list of thousands need not read.
const QStringList shownColumns = {QStringLiteral("ID"),       QStringLiteral("TASKID"),   QStringLiteral("STATUS"),
                                  QStringLiteral("NAME"),     QStringLiteral("FILESIZE"), QStringLiteral("PROGRESS"),
                                  QStringLiteral("CREATED"),  QStringLiteral("FINISHED"), QStringLiteral("ERRORINFO")};

// What the drag list reads per row: no user, task or path columns, since that list only shows and
// reorders the user's top-level tasks.
const QStringList dragColumns = {QStringLiteral("ID"),     QStringLiteral("NAME"),     QStringLiteral("FILESIZE"),
                                 QStringLiteral("STATUS"), QStringLiteral("PROGRESS"), QStringLiteral("ERRORINFO")};

// Reads the selected columns of a statement's rows into download records.
RowReader<DOWNLOAD_TASK> downloadReader(const QSqlRecord &shape)
{
    // The reader is built from the column shape of one statement and then reused for every row of
    // it, as loadDownloadTasks does. SIZEKNOWN is not a stored column but the alias computed by
    // the list statements.
    RowReader<DOWNLOAD_TASK> reader(shape);
    reader.text("ID", &DOWNLOAD_TASK::ID)
        .text("TENANTID", &DOWNLOAD_TASK::TENANTID)
        .text("USERID", &DOWNLOAD_TASK::USERID)
        .text("FOLDERRESID", &DOWNLOAD_TASK::FOLDERRESID)
        .number("TOTALCOUNT", &DOWNLOAD_TASK::TOTALCOUNT)
        .text("TASKID", &DOWNLOAD_TASK::TASKID)
        .number("STATUS", &DOWNLOAD_TASK::STATUS)
        .number("DOWNLOADSTATUS", &DOWNLOAD_TASK::DOWNLOADSTATUS)
        .number("FILESIZE", &DOWNLOAD_TASK::FILESIZE)
        .number("PROGRESS", &DOWNLOAD_TASK::PROGRESS)
        .text("RESOURCEID", &DOWNLOAD_TASK::RESOURCEID)
        .text("FAVID", &DOWNLOAD_TASK::FAVID)
        .text("CREATED", &DOWNLOAD_TASK::CREATED)
        .text("FINISHED", &DOWNLOAD_TASK::FINISHED)
        .text("ERRORINFO", &DOWNLOAD_TASK::ERRORINFO)
        .text("REQUESTID", &DOWNLOAD_TASK::REQUESTID)
        .text("TASKFILEINFO", &DOWNLOAD_TASK::TASKFILEINFO)
        .text("NAME", &DOWNLOAD_TASK::NAME)
        .text("HI_PATH", &DOWNLOAD_TASK::HI_PATH)
        .text("LOW_PATH", &DOWNLOAD_TASK::LOW_PATH)
        .text("FOLDERPATH", &DOWNLOAD_TASK::FOLDERPATH)
        .number("DOWNPART", &DOWNLOAD_TASK::DOWNPART)
        .text("DOWNLOADPATH", &DOWNLOAD_TASK::DOWNLOADPATH)
        .number("PRIORITY", &DOWNLOAD_TASK::priority)
        .number("SIZEKNOWN", &DOWNLOAD_TASK::sizeKnown);
    return reader;
}

} // namespace

// Writes one full row through named placeholders on the shared query instead of run(), so the
// column list, the placeholders and the bindValue calls below must stay in step. PRIORITY is not
// among the columns written.
int database::addDownloadTask(const DOWNLOAD_TASK &task)
{
    // Not open gives -1 before anything is prepared; a failed prepare gives 0, like a failed exec.
    if (!opened)
        return -1;
    const QString sql = QStringLiteral(
        "insert into TSK_DOWNLOAD(ID,TENANTID,USERID,TASKID,STATUS,DOWNLOADSTATUS,FILESIZE,PROGRESS,RESOURCEID,FAVID,"
        "CREATED,FINISHED,ERRORINFO,REQUESTID,TASKFILEINFO,NAME,FOLDERRESID,DOWNPART,DOWNLOADPATH,LOW_PATH,HI_PATH,"
        "FOLDERPATH,TOTALCOUNT) values(:ID,:TENANTID,:USERID,:TASKID,:STATUS,:DOWNLOADSTATUS,:FILESIZE,:PROGRESS,"
        ":RESOURCEID,:FAVID,:CREATED,:FINISHED,:ERRORINFO,:REQUESTID,:TASKFILEINFO,:NAME,:FOLDERRESID,:DOWNPART,"
        ":DOWNLOADPATH,:LOW_PATH,:HI_PATH,:FOLDERPATH,:TOTALCOUNT)");
    // Logs the statement text only; the bound values are not printed.
    qDebug().noquote() << sql;
    if (!query->prepare(sql))
        return 0;
    query->bindValue(QStringLiteral(":ID"), text(task.ID));
    query->bindValue(QStringLiteral(":TENANTID"), text(task.TENANTID));
    query->bindValue(QStringLiteral(":USERID"), text(task.USERID));
    query->bindValue(QStringLiteral(":TASKID"), text(task.TASKID));
    query->bindValue(QStringLiteral(":STATUS"), task.STATUS);
    query->bindValue(QStringLiteral(":DOWNLOADSTATUS"), task.DOWNLOADSTATUS);
    query->bindValue(QStringLiteral(":FILESIZE"), task.FILESIZE);
    query->bindValue(QStringLiteral(":PROGRESS"), task.PROGRESS);
    query->bindValue(QStringLiteral(":RESOURCEID"), text(task.RESOURCEID));
    query->bindValue(QStringLiteral(":FAVID"), text(task.FAVID));
    query->bindValue(QStringLiteral(":CREATED"), text(task.CREATED));
    query->bindValue(QStringLiteral(":FINISHED"), text(task.FINISHED));
    query->bindValue(QStringLiteral(":ERRORINFO"), text(task.ERRORINFO));
    query->bindValue(QStringLiteral(":REQUESTID"), text(task.REQUESTID));
    query->bindValue(QStringLiteral(":TASKFILEINFO"), text(task.TASKFILEINFO));
    query->bindValue(QStringLiteral(":NAME"), text(task.NAME));
    query->bindValue(QStringLiteral(":FOLDERRESID"), text(task.FOLDERRESID));
    query->bindValue(QStringLiteral(":DOWNPART"), task.DOWNPART);
    query->bindValue(QStringLiteral(":DOWNLOADPATH"), text(task.DOWNLOADPATH));
    query->bindValue(QStringLiteral(":LOW_PATH"), text(task.LOW_PATH));
    query->bindValue(QStringLiteral(":HI_PATH"), text(task.HI_PATH));
    query->bindValue(QStringLiteral(":FOLDERPATH"), text(task.FOLDERPATH));
    query->bindValue(QStringLiteral(":TOTALCOUNT"), task.TOTALCOUNT);
    // 1 when the row was inserted, 0 on any failure such as a duplicate ID the table refuses.
    return query->exec() ? 1 : 0;
}

// The lists are handed over in the order of the "?" placeholders, one list per column;
// execBatchAtomically keeps either every row of the batch or none.
bool database::addDownloadTaskBatch(const QVariantList &ids, const QVariantList &tenantIds, const QVariantList &userIds,
                                    const QVariantList &taskIds, const QVariantList &names,
                                    const QVariantList &folderResIds, const QVariantList &statuses,
                                    const QVariantList &createdTimes)
{
    return execBatchAtomically(
        QStringLiteral("insert into TSK_DOWNLOAD(ID,TENANTID,USERID,TASKID,NAME,FOLDERRESID,STATUS,CREATED) "
                       "values(?,?,?,?,?,?,?,?)"),
        {ids, tenantIds, userIds, taskIds, names, folderResIds, statuses, createdTimes}, "addDownloadTaskBatch");
}

// ids comes last in the column list because "where ID=?" is the last placeholder of the statement;
// every list must have one value per row.
bool database::updateDownloadTaskBatch(const QVariantList &ids, const QVariantList &statuses,
                                       const QVariantList &downloadStatuses, const QVariantList &errorInfos,
                                       const QVariantList &progresses, const QVariantList &finishedTimes)
{
    return execBatchAtomically(
        QStringLiteral("update TSK_DOWNLOAD set STATUS=?,DOWNLOADSTATUS=?,ERRORINFO=?,PROGRESS=?,FINISHED=? where ID=?"),
        {statuses, downloadStatuses, errorInfos, progresses, finishedTimes, ids}, "updateDownloadTaskBatch");
}

// The bound values follow the placeholders: the new STATUS first, then tenant and user, then one
// value per code of the list. For "1,3" the values are waiting, tenant, user, 1, 3.
int database::batchUpdateDownStaskToWaitByStatus(const QString &tenantId, const QString &userId, const QString &statusList)
{
    const QList<int> codes = statusCodes(statusList);
    return write(QStringLiteral("update TSK_DOWNLOAD set STATUS=? where TENANTID=? and USERID=? and ")
                     + inCondition(QStringLiteral("STATUS"), codes.size()),
                 QVariantList{int(DownloadWaiting), text(tenantId), text(userId)} + statusValues(codes));
}

// Deletes every row of the user in the listed states; an empty list matches no row and deletes
// nothing.
int database::deleteDownloadTaskListByStatus(const QString &tenantId, const QString &userId, const QString &statusList)
{
    const QList<int> codes = statusCodes(statusList);
    return write(QStringLiteral("delete from TSK_DOWNLOAD where TENANTID=? and USERID=? and ")
                     + inCondition(QStringLiteral("STATUS"), codes.size()),
                 QVariantList{text(tenantId), text(userId)} + statusValues(codes));
}

// Adds one to PRIORITY each call, so repeated raises stack; the waiting and file-info lists order
// by PRIORITY desc. Logging is off for this statement.
int database::raiseDownloadTaskPriority(const QString &tenantId, const QString &userId, const QString &id)
{
    return write(QStringLiteral("update TSK_DOWNLOAD set PRIORITY=PRIORITY+? where ID=? and TENANTID=? and USERID=?"),
                 {1, text(id), text(tenantId), text(userId)}, false);
}

// An empty map returns 0 before the store is checked, so even a closed store gives 0 here, not -1.
int database::updateDownloadRow(const QString &tenantId, const QString &userId, const QString &id,
                                const QMap<QString, QVariant> &values)
{
    if (values.isEmpty())
        return 0;
    // The column names are pasted into the statement text while the values are bound. QMap
    // iterates in key order, so each "name=?" and its value are appended in the same order and
    // stay paired.
    QStringList assignments;
    QVariantList bound;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        // Column names come from the program only, never from a row or a reply.
        assignments << it.key() + QStringLiteral("=?");
        bound << it.value();
    }
    // The row key is bound after the assignments because the where clause follows the set list in
    // the text.
    bound << text(id) << text(tenantId) << text(userId);
    return write(QStringLiteral("update TSK_DOWNLOAD set ") + assignments.join(QLatin1Char(','))
                     + QStringLiteral(" where ID=? and TENANTID=? and USERID=?"),
                 bound);
}

// Unlike write(), this returns the count of rows removed rather than 1, so a caller can tell a
// deleted row (1) from a missing one (0).
int database::deleteDownloadRow(const QString &tenantId, const QString &userId, const QString &id)
{
    if (!opened)
        return -1;
    // The rows deleted: the callers count what went.
    if (!run(QStringLiteral("delete from TSK_DOWNLOAD where ID=? and TENANTID=? and USERID=?"),
             {text(id), text(tenantId), text(userId)}))
        return -1;
    // Read from the shared query right after run(), before any other statement can replace its
    // result.
    return query->numRowsAffected();
}

// Reads every stored column of the user's row with that ID into a heap record the caller must
// delete; null when not open, on failure or when no row matches.
DOWNLOAD_TASK *database::createDownLoadTaskById(const QString &tenantId, const QString &userId, const QString &id)
{
    if (!opened)
        return nullptr;
    const QString sql = QStringLiteral("select ") + allColumns.join(QLatin1Char(','))
                        + QStringLiteral(" from TSK_DOWNLOAD where TENANTID=? and USERID=? and ID=?");
    qDebug().noquote() << sql;
    QList<QSqlRecord> rows;
    if (!readRows(sql, {text(tenantId), text(userId), text(id)}, rows) || rows.isEmpty())
        return nullptr;
    auto *task = new DOWNLOAD_TASK;
    // Only the first row is used; the reader takes its shape from that same record.
    downloadReader(rows.first()).read(rows.first(), *task);
    return task;
}

// Reads through a forward-only query of its own, so the shared query stays free and rows are not
// first copied into records. A failure and an empty result both give an empty list.
QList<DOWNLOAD_TASK> database::loadDownloadTasks(const QString &sql, const QVariantList &values)
{
    QList<DOWNLOAD_TASK> tasks;
    QSqlQuery rows(connection);
    if (!readForward(rows, sql, values))
        return tasks;
    // The record of the active result carries the selected column names; the reader is made once
    // from it and applied to every row.
    const RowReader<DOWNLOAD_TASK> reader = downloadReader(rows.record());
    while (rows.next()) {
        // Appends an empty record and fills it in place, so no row is copied a second time.
        tasks.append(DOWNLOAD_TASK());
        reader.read(rows, tasks.last());
    }
    return tasks;
}

QList<DOWNLOAD_TASK> database::loadDownloadTaskByStatus(const QString &tenantId, const QString &userId,
                                                        const QString &statusList)
{
    return loadDownloadTasksByStatus(listColumns, tenantId, userId, statusList);
}

QList<DOWNLOAD_TASK> database::loadDownloadListByStatus(const QString &tenantId, const QString &userId,
                                                        const QString &statusList)
{
    // A running task's size is known once its file list is: until then FILESIZE is a stand-in.
    if (statusList == finishedOnly)
        return loadDownloadTasksByStatus(shownColumns, tenantId, userId, statusList);
    // SIZEKNOWN is 1 for a row whose TASKFILEINFO holds text and 0 for the empty text. Null makes
    // the comparison null, so such a row does not count as having its size known either.
    return loadDownloadTasksByStatus(shownColumns + QStringList{QStringLiteral("(TASKFILEINFO<>'') as SIZEKNOWN")},
                                     tenantId, userId, statusList);
}

// Shared by the list loaders; the column set is the only thing that differs between them. For
// "1,3" the values are tenant, user, 1, 3 and then the limit 500.
QList<DOWNLOAD_TASK> database::loadDownloadTasksByStatus(const QStringList &columns, const QString &tenantId,
                                                         const QString &userId, const QString &statusList)
{
    const QList<int> codes = statusCodes(statusList);
    QString sql = QStringLiteral("select ") + columns.join(QLatin1Char(','))
                  + QStringLiteral(" from TSK_DOWNLOAD where TENANTID=? and USERID=? and ")
                  + inCondition(QStringLiteral("STATUS"), codes.size());
    QVariantList values = QVariantList{text(tenantId), text(userId)} + statusValues(codes);
    // The finished list shows every task, the most recently finished first; the other lists are capped.
    if (statusList == finishedOnly) {
        sql += QStringLiteral(" order by FINISHED desc");
    } else {
        sql += QStringLiteral(" order by STATUS desc,CREATED desc limit ?");
        values << downloadListLimit;
    }
    return loadDownloadTasks(sql, values);
}

// Uses the same builder as loadDownloadListByStatus, so the ids come in exactly its order and
// under its cap.
QList<DOWNLOAD_TASK> database::loadDownloadListIds(const QString &tenantId, const QString &userId,
                                                   const QString &statusList)
{
    return loadDownloadTasksByStatus({QStringLiteral("ID"), QStringLiteral("TASKID")}, tenantId, userId, statusList);
}

// The unary plus before TENANTID and USERID stops SQLite from using an index on those columns,
// which leaves the TASKID index as the one it picks. The tenant and user still filter the row.
bool database::loadDownloadListRow(const QString &tenantId, const QString &userId, const QString &taskId,
                                   const QString &id, DOWNLOAD_TASK &row)
{
    // Found by the TASKID index; the user's index would scan every row of the user.
    const QList<DOWNLOAD_TASK> rows =
        loadDownloadTasks(QStringLiteral("select ") + shownColumns.join(QLatin1Char(','))
                              + QStringLiteral(",(TASKFILEINFO<>'') as SIZEKNOWN from TSK_DOWNLOAD "
                                               "where TASKID=? and ID=? and +TENANTID=? and +USERID=?"),
                          {text(taskId), text(id), text(tenantId), text(userId)});
    // An ID names at most one row; the first row is taken, and a miss returns false with row
    // unchanged.
    if (rows.isEmpty())
        return false;
    row = rows.first();
    return true;
}

// ID=TASKID keeps only top-level tasks; the list is newest first and, unlike the tasks lists, has
// no limit.
QList<DOWNLOAD_TASK> database::loadDownloadTaskForDragList(const QString &tenantId, const QString &userId,
                                                           const QString &statusList)
{
    const QList<int> codes = statusCodes(statusList);
    return loadDownloadTasks(QStringLiteral("select ") + dragColumns.join(QLatin1Char(','))
                                 + QStringLiteral(" from TSK_DOWNLOAD where TENANTID=? and USERID=? and ID=TASKID and ")
                                 + inCondition(QStringLiteral("STATUS"), codes.size())
                                 + QStringLiteral(" order by CREATED desc"),
                             QVariantList{text(tenantId), text(userId)} + statusValues(codes));
}

// Every matching ID, newest first, with no cap.
QStringList database::loadDownloadTaskIdsByStatus(const QString &tenantId, const QString &userId, const QString &statusList)
{
    const QList<int> codes = statusCodes(statusList);
    return loadIds(QStringLiteral("select ID from TSK_DOWNLOAD where TENANTID=? and USERID=? and ")
                       + inCondition(QStringLiteral("STATUS"), codes.size()) + QStringLiteral(" order by CREATED desc"),
                   QVariantList{text(tenantId), text(userId)} + statusValues(codes),
                   QStringLiteral("loadDownloadTaskIdsByStatus "));
}

// count(ID) counts only rows whose ID is not null. On a failed read the warning is logged and 0 is
// returned, the same as when no row matches.
int database::loadDownloadTaskTotalCountByStatus(const QString &tenantId, const QString &userId, const QString &statusList)
{
    const QList<int> codes = statusCodes(statusList);
    const QString sql = QStringLiteral("select count(ID) from TSK_DOWNLOAD where TENANTID=? and USERID=? and ")
                        + inCondition(QStringLiteral("STATUS"), codes.size());
    int count = 0;
    if (!countRows(sql, QVariantList{text(tenantId), text(userId)} + statusValues(codes),
                   "loadDownloadTaskTotalCountByStatus sql:", &count))
        qWarning() << "loadDownloadTaskTotalCountByStatus return 0";
    return count;
}

// Failed rows oldest first, so a retry pass follows the order in which the tasks were made.
QStringList database::loadAllErrorDownloadTskIds(const QString &tenantId, const QString &userId)
{
    return loadIds(QStringLiteral("select ID from TSK_DOWNLOAD where TENANTID=? and USERID=? and STATUS=? "
                                  "order by CREATED asc"),
                   {text(tenantId), text(userId), int(DownloadFailed)}, QStringLiteral("loadAllErrorDownloadTskIds "));
}

// Waiting or preparing rows whose file list has not been fetched (null or the empty text); raised
// tasks come first, then the newest.
QStringList database::loadNeedDownFileInfoTaskIds(const QString &tenantId, const QString &userId)
{
    return loadIds(QStringLiteral("select ID from TSK_DOWNLOAD where TENANTID=? and USERID=? and STATUS in (?,?) "
                                  "and (TASKFILEINFO is null or TASKFILEINFO=?) order by PRIORITY desc,CREATED desc"),
                   {text(tenantId), text(userId), int(DownloadWaiting), int(DownloadPreparing), QStringLiteral("")},
                   QStringLiteral("loadNeedDownFileInfoTaskIds "));
}

// In SQLite's descending order, non-empty TASKFILEINFO text comes before the empty text and nulls
// come last; after that the smallest files and then the oldest. With maxDownloadTaskCount at 0 or
// below, the limit is 0 and no id is returned.
QStringList database::loadWaitMaxDownloadTskIds(const QString &tenantId, const QString &userId)
{
    // A prioritised task starts first, then those whose file list is known. A negative limit
    // would mean "no limit" to SQLite.
    return loadIds(QStringLiteral("select ID from TSK_DOWNLOAD where TENANTID=? and USERID=? and STATUS=? "
                                  "order by PRIORITY desc,TASKFILEINFO desc,FILESIZE asc,CREATED asc limit ?"),
                   {text(tenantId), text(userId), int(DownloadWaiting), qMax(0, maxDownloadTaskCount)},
                   QStringLiteral("loadAllPauseAndStopDownloadTskIds "));
}

// The closed store gives the empty text, as does no match or a failed read, since the read result
// is not checked.
QString database::loadUnfinishedDownloadTaskIdByResIdAndName(const QString &tenantId, const QString &userId,
                                                             const QString &resourceId, const QString &name, bool hiFile)
{
    if (!opened)
        return QString();
    // Only tasks that have a path for the asked kind of file count; a null or empty path column
    // drops the row.
    const QString pathColumn = hiFile ? QStringLiteral("HI_PATH") : QStringLiteral("LOW_PATH");
    // instr(NAME,stem)=1 is a prefix test that narrows rows in SQL. For "clip.mp4" it keeps
    // "clip.mp4", "clip(2).mp4" and also "clipboard.mp4"; the loop below drops the last one.
    const QString sql = QStringLiteral("select ID,NAME from TSK_DOWNLOAD where TENANTID=? and USERID=? and ID=TASKID "
                                       "and STATUS<>? and RESOURCEID=? and instr(NAME,?)=1 and ")
                        + pathColumn + QStringLiteral("<>? order by CREATED desc");
    QList<QSqlRecord> rows;
    readRowsOrLog(sql, {text(tenantId), text(userId), int(DownloadFinished), text(resourceId), text(nameStem(name)),
                        QStringLiteral("")},
                  rows);
    // The task may have got a numbered name when it was made, beside another file of its name.
    for (const QSqlRecord &row : qAsConst(rows)) {
        // Rows arrive newest first, so the first row that passes is the newest matching task.
        if (isNameOrNumbered(row.value(1).toString(), name))
            return row.value(0).toString();
    }
    return QString();
}

QList<DOWNLOAD_TASK> database::loadDownloadRowsOfResource(const QString &tenantId, const QString &userId,
                                                          const QString &resourceId, const QString &name, bool hiFile)
{
    // The same prefix narrowing as loadUnfinishedDownloadTaskIdByResIdAndName, but finished tasks
    // are kept and every exact or numbered match is returned.
    const QString pathColumn = hiFile ? QStringLiteral("HI_PATH") : QStringLiteral("LOW_PATH");
    QList<DOWNLOAD_TASK> tasks;
    const QList<DOWNLOAD_TASK> rows = loadDownloadTasks(
        QStringLiteral("select ID,TASKID,STATUS,NAME,DOWNLOADPATH,FOLDERRESID,FOLDERPATH from TSK_DOWNLOAD where "
                       "TENANTID=? and USERID=? and ID=TASKID and RESOURCEID=? and instr(NAME,?)=1 and ")
            + pathColumn + QStringLiteral("<>? order by CREATED desc"),
        {text(tenantId), text(userId), text(resourceId), text(nameStem(name)), QStringLiteral("")});
    for (const DOWNLOAD_TASK &row : rows) {
        if (isNameOrNumbered(row.NAME, name))
            tasks.append(row);
    }
    return tasks;
}

QList<DOWNLOAD_TASK> database::loadUnfinishedDownloadTargets(const QString &tenantId, const QString &userId,
                                                             const QString &name)
{
    QList<DOWNLOAD_TASK> tasks;
    // No resource or path filter: any unfinished top-level task whose name is the given name or a
    // numbered form of it, in no set order.
    const QList<DOWNLOAD_TASK> rows = loadDownloadTasks(
        QStringLiteral("select ID,TASKID,NAME,DOWNLOADPATH,FOLDERRESID,FOLDERPATH from TSK_DOWNLOAD where TENANTID=? "
                       "and USERID=? and ID=TASKID and STATUS<>? and instr(NAME,?)=1"),
        {text(tenantId), text(userId), int(DownloadFinished), text(nameStem(name))});
    for (const DOWNLOAD_TASK &row : rows) {
        if (isNameOrNumbered(row.NAME, name))
            tasks.append(row);
    }
    return tasks;
}

int database::getFinishedDownLoadTaskCountByFolderId(const QString &tenantId, const QString &userId,
                                                     const QString &folderResId)
{
    // The one-code status list is made from the finished state, so the count covers finished rows
    // of the folder only.
    return getDownLoadTaskCountByFolderId(tenantId, userId, folderResId, QString::number(DownloadFinished));
}

// Counts rows of every level whose FOLDERRESID matches; 0 both when none match and when the read
// fails.
int database::getDownLoadTaskCountByFolderId(const QString &tenantId, const QString &userId,
                                             const QString &folderResId, const QString &statusList)
{
    const QList<int> codes = statusCodes(statusList);
    const QString sql = QStringLiteral("select count(*) from TSK_DOWNLOAD where TENANTID=? and USERID=? and FOLDERRESID=? "
                                       "and ")
                        + inCondition(QStringLiteral("STATUS"), codes.size());
    int count = 0;
    countRows(sql, QVariantList{text(tenantId), text(userId), text(folderResId)} + statusValues(codes),
              "getDownLoadTaskCountByFolderId sql:", &count);
    return count;
}

bool database::folderDownloadTally(const QString &tenantId, const QString &userId, const QString &folderResId,
                                   int *finished, int *lowestCount)
{
    QList<QSqlRecord> rows;
    // An aggregate without grouping always gives one row, so "no rows" is seen as count(*)=0 and
    // returns false with both outputs untouched. count(case ...) counts only finished rows, since
    // the case gives null otherwise. Null TOTALCOUNT counts as 0: with totals 10, 10 and 8 and two
    // finished rows, the outputs are 2 and 8.
    if (!readRows(QStringLiteral("select count(*),count(case when STATUS=? then 1 end),min(ifnull(TOTALCOUNT,0)) from "
                                 "TSK_DOWNLOAD where TENANTID=? and USERID=? and FOLDERRESID=? and ID=TASKID"),
                  {int(DownloadFinished), text(tenantId), text(userId), text(folderResId)}, rows)
        || rows.isEmpty() || rows.first().value(0).toInt() == 0)
        return false;
    *finished = rows.first().value(1).toInt();
    *lowestCount = rows.first().value(2).toInt();
    return true;
}

int database::lowerFolderDownloadCount(const QString &tenantId, const QString &userId, const QString &folderResId,
                                       const QString &downloadPath, int by)
{
    // Null TOTALCOUNT counts as 0 and the result is floored at 0: 3 lowered by 5 gives 0. A null
    // DOWNLOADPATH matches the empty downloadPath.
    return write(QStringLiteral("update TSK_DOWNLOAD set TOTALCOUNT=max(ifnull(TOTALCOUNT,0)-?,0) where TENANTID=? and "
                                "USERID=? and FOLDERRESID=? and ID=TASKID and ifnull(DOWNLOADPATH,'')=?"),
                 {by, text(tenantId), text(userId), text(folderResId), text(downloadPath)});
}

QList<DOWNLOAD_TASK> database::loadDownloadRowsSharingFolder(const QString &tenantId, const QString &userId,
                                                             const QString &folderResId, const QString &taskId)
{
    // Shared head of both statements; only the where tail differs.
    const QString columns = QStringLiteral("select ID,TASKID,STATUS,TOTALCOUNT,NAME,DOWNLOADPATH,FOLDERRESID,FOLDERPATH "
                                           "from TSK_DOWNLOAD where TENANTID=? and USERID=? and ");
    // With a folder id, every row of that folder download is returned, of any level and any state.
    if (!folderResId.isEmpty())
        return loadDownloadTasks(columns + QStringLiteral("FOLDERRESID=?"),
                                 {text(tenantId), text(userId), text(folderResId)});
    // Without one, the rows of the task that have no folder id, whether null or empty.
    return loadDownloadTasks(columns + QStringLiteral("TASKID=? and ifnull(FOLDERRESID,'')=''"),
                             {text(tenantId), text(userId), text(taskId)});
}

// Only finished rows move to the new id; unfinished rows of the same folder keep the old one.
int database::renameFinishedFolderDownload(const QString &tenantId, const QString &userId, const QString &folderResId,
                                           const QString &newFolderResId)
{
    return write(QStringLiteral("update TSK_DOWNLOAD set FOLDERRESID=? where TENANTID=? and USERID=? and FOLDERRESID=? "
                                "and STATUS=?"),
                 {text(newFolderResId), text(tenantId), text(userId), text(folderResId), int(DownloadFinished)});
}

// Lists rows of every level under the task id, newest first, with no cap.
QStringList database::loadUnfinishedDownloadIdsByTaskId(const QString &tenantId, const QString &userId,
                                                     const QString &taskId)
{
    return loadIds(QStringLiteral("select ID from TSK_DOWNLOAD where TENANTID=? and USERID=? and TASKID=? and STATUS<>? "
                                  "order by CREATED desc"),
                   {text(tenantId), text(userId), text(taskId), int(DownloadFinished)},
                   QStringLiteral("loadUnfinishedDownloadIdsByTaskId "));
}

// Rows of the task id in any state but finished; 0 when none, or when the read fails.
int database::getNotFinishedDownLoadTaskCountByTaskId(const QString &tenantId, const QString &userId,
                                                      const QString &taskId)
{
    const QString sql =
        QStringLiteral("select count(*) from TSK_DOWNLOAD where TENANTID=? and USERID=? and TASKID=? and STATUS<>?");
    int count = 0;
    countRows(sql, {text(tenantId), text(userId), text(taskId), int(DownloadFinished)},
              "getDownLoadTaskCountByTaskId sql:", &count);
    return count;
}
