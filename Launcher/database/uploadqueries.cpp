// Statements on TSK_UPLOAD for the upload manager.

#include "database.h"

#include <QDebug>
#include <QJsonValue>
#include <QSqlError>
#include <QSqlQuery>

#include "global.h"
#include "sqlhelpers.h"

using namespace sqlhelpers;

namespace {

// Caps every list but the finished one at 500 rows; it is bound as the last value, after all
// condition values.
const int uploadListLimit = 500;
// Compared with the whole status list as a string, so only a list of exactly "6" (UploadFinished)
// takes the uncapped, newest-finished-first order; a list such as "5,6" is capped and sorted like
// any other.
const QString finishedOnly = QStringLiteral("6");
// Ids per statement of the reservation lookup, well below SQLite's limit of bound parameters.
const int idsPerStatement = 500;

// Every column of TSK_UPLOAD but PRIORITY.
const QStringList storedColumns = {
    QStringLiteral("ID"), QStringLiteral("TYPE"), QStringLiteral("SCPINID"), QStringLiteral("PATH"),
    QStringLiteral("ISVASEPARATE"), QStringLiteral("PARENTID"), QStringLiteral("RESOURCEID"),
    QStringLiteral("RESOURCENAME"), QStringLiteral("CCID"), QStringLiteral("BATCHID"), QStringLiteral("STATUS"),
    QStringLiteral("FILENAME"), QStringLiteral("FILEPATH"), QStringLiteral("FILESIZE"), QStringLiteral("UPLOADEDSIZE"),
    QStringLiteral("TAGS"), QStringLiteral("METADATAINFO"), QStringLiteral("TASKINFO"), QStringLiteral("EXTENSIONINFO"),
    QStringLiteral("CREATED"), QStringLiteral("DOMAINTYPE"), QStringLiteral("TARGETFOLDERID"), QStringLiteral("TENANTID"),
    QStringLiteral("CREATEUSERID"), QStringLiteral("CHUNKSIZE"), QStringLiteral("LASTMODIFIED"),
    QStringLiteral("RELATIVEFOLDER"), QStringLiteral("SOURCE"), QStringLiteral("DOMAINID"), QStringLiteral("FILENAMERULE"),
    QStringLiteral("REALID"), QStringLiteral("SOURCENAME"), QStringLiteral("TOTALFILESIZE"),
    QStringLiteral("TOTALUPLOADEDSIZE"), QStringLiteral("FINISHED"), QStringLiteral("DESTFILEPATH"),
    QStringLiteral("ERRORDESC"), QStringLiteral("DESTRELATIVEPATH"), QStringLiteral("DESTUNCPATH"), QStringLiteral("ISOSS"),
    QStringLiteral("STORAGETYPE"), QStringLiteral("CONCURRENTUP")};

// Works on its own copy of columns and drops every occurrence of each name in left. Names absent
// from columns are passed over, and the list passed in is never changed.
QStringList without(QStringList columns, const QStringList &left)
{
    for (const QString &column : left)
        columns.removeAll(column);
    return columns;
}

// The lookup by id reads every stored column but the uploaded total of the task with its children.
const QStringList byIdColumns = without(storedColumns, {QStringLiteral("TOTALUPLOADEDSIZE")});
// The upload lists leave out what they do not show.
const QStringList listColumns =
    without(storedColumns, {QStringLiteral("DOMAINTYPE"), QStringLiteral("LASTMODIFIED"), QStringLiteral("STORAGETYPE")});
// What the tasks tab shows of an upload, without the long texts a list of thousands need not read.
const QStringList shownColumns = {
    QStringLiteral("ID"), QStringLiteral("STATUS"), QStringLiteral("FILENAME"), QStringLiteral("FILEPATH"),
    QStringLiteral("FILESIZE"), QStringLiteral("UPLOADEDSIZE"), QStringLiteral("TOTALFILESIZE"),
    QStringLiteral("TOTALUPLOADEDSIZE"), QStringLiteral("ISVASEPARATE"), QStringLiteral("CREATED"),
    QStringLiteral("FINISHED"), QStringLiteral("RESOURCENAME"), QStringLiteral("PATH"), QStringLiteral("RELATIVEFOLDER"),
    QStringLiteral("ERRORDESC")};

// " and SOURCE=?" with its value for a task origin; nothing for the empty one, which stands for
// every origin (the lists that show the user's uploads wherever they came from).
QString sourceCondition(const QString &source, QVariantList &values)
{
    if (source.isEmpty())
        return QString();
    // The value is appended after whatever the caller has bound so far. Callers must bind the
    // values of earlier conditions first and append those of later conditions only after this
    // call, so values stay in placeholder order.
    values << text(source);
    return QStringLiteral(" and SOURCE=?");
}

// Reads the selected columns of a statement's rows into upload records.
RowReader<UPLOAD_TASK> uploadReader(const QSqlRecord &shape)
{
    // The reader is built against the shape of the record the statement returns, so one mapping
    // fits the by-id, list and shown column sets alike.
    RowReader<UPLOAD_TASK> reader(shape);
    // Only a stored 1 makes ISVASEPARATE true; 0, NULL (read as 0) or any other number leaves it
    // false. The same mapping serves every statement of this file, whichever column set it
    // selected.
    reader.text("ID", &UPLOAD_TASK::ID)
        .number("STATUS", &UPLOAD_TASK::STATUS)
        .number("DOMAINTYPE", &UPLOAD_TASK::DOMAINTYPE)
        .number("FILENAMERULE", &UPLOAD_TASK::FILENAMERULE)
        .convert("ISVASEPARATE", [](UPLOAD_TASK &task, const QVariant &value) { task.ISVASEPARATE = value.toLongLong() == 1; })
        .text("SOURCE", &UPLOAD_TASK::SOURCE)
        .text("PARENTID", &UPLOAD_TASK::PARENTID)
        .text("TARGETFOLDERID", &UPLOAD_TASK::TARGETFOLDERID)
        .text("DOMAINID", &UPLOAD_TASK::DOMAINID)
        .text("SCPINID", &UPLOAD_TASK::SCPINID)
        .text("ERRORDESC", &UPLOAD_TASK::ERRORDESC)
        .text("FILENAME", &UPLOAD_TASK::FILENAME)
        .text("FILEPATH", &UPLOAD_TASK::FILEPATH)
        .text("RELATIVEFOLDER", &UPLOAD_TASK::RELATIVEFOLDER)
        .text("PATH", &UPLOAD_TASK::PATH)
        .number("CONCURRENTUP", &UPLOAD_TASK::CONCURRENTUP)
        .number("TOTALUPLOADEDSIZE", &UPLOAD_TASK::TOTALUPLOADEDSIZE)
        .number("TOTALFILESIZE", &UPLOAD_TASK::TOTALFILESIZE)
        .number("FILESIZE", &UPLOAD_TASK::FILESIZE)
        .number("UPLOADEDSIZE", &UPLOAD_TASK::UPLOADEDSIZE)
        .text("CREATED", &UPLOAD_TASK::CREATED)
        .text("FINISHED", &UPLOAD_TASK::FINISHED)
        .text("RESOURCEID", &UPLOAD_TASK::RESOURCEID)
        .text("RESOURCENAME", &UPLOAD_TASK::RESOURCENAME)
        .number("TYPE", &UPLOAD_TASK::TYPE)
        .text("CCID", &UPLOAD_TASK::CCID)
        .text("BATCHID", &UPLOAD_TASK::BATCHID)
        .text("DESTFILEPATH", &UPLOAD_TASK::DESTFILEPATH)
        .number("ISOSS", &UPLOAD_TASK::ISOSS)
        .number("STORAGETYPE", &UPLOAD_TASK::STORAGETYPE)
        .text("DESTUNCPATH", &UPLOAD_TASK::DESTUNCPATH)
        .text("DESTRELATIVEPATH", &UPLOAD_TASK::DESTRELATIVEPATH)
        .text("METADATAINFO", &UPLOAD_TASK::METADATAINFO)
        .text("TASKINFO", &UPLOAD_TASK::TASKINFO)
        .text("EXTENSIONINFO", &UPLOAD_TASK::EXTENSIONINFO)
        .text("TAGS", &UPLOAD_TASK::TAGS)
        .text("CREATEUSERID", &UPLOAD_TASK::CREATEUSERID)
        .text("TENANTID", &UPLOAD_TASK::TENANTID)
        .text("REALID", &UPLOAD_TASK::REALID)
        .text("SOURCENAME", &UPLOAD_TASK::SOURCENAME)
        // Older rows may hold the chunk size as a floating-point number.
        .convert("CHUNKSIZE", [](UPLOAD_TASK &task, const QVariant &value) { task.CHUNKSIZE = qint64(value.toDouble()); })
        .text("LASTMODIFIED", &UPLOAD_TASK::LASTMODIFIED);
    // Returned by value; callers build it once per statement and reuse it for every row.
    return reader;
}

} // namespace

// Each list is one column, and element i of every list forms row i. All thirty lists must
// therefore have the same length and follow the order of the column names. PRIORITY, the totals,
// the destination columns and FINISHED are among the columns not named, so new rows take the
// table's defaults there.
bool database::addUploadTaskBatch(
    const QVariantList &ids, const QVariantList &types, const QVariantList &scpInIds, const QVariantList &paths,
    const QVariantList &isVaSeparates, const QVariantList &parentIds, const QVariantList &resourceIds,
    const QVariantList &resourceNames, const QVariantList &ccids, const QVariantList &batchIds,
    const QVariantList &statuses, const QVariantList &fileNames, const QVariantList &filePaths,
    const QVariantList &fileSizes, const QVariantList &uploadedSizes, const QVariantList &tags,
    const QVariantList &metadataInfos, const QVariantList &taskInfos, const QVariantList &extensionInfos,
    const QVariantList &createdTimes, const QVariantList &domainTypes, const QVariantList &targetFolderIds,
    const QVariantList &tenantIds, const QVariantList &createUserIds, const QVariantList &chunkSizes,
    const QVariantList &lastModifieds, const QVariantList &relativeFolders, const QVariantList &sources,
    const QVariantList &domainIds, const QVariantList &fileNameRules)
{
    return execBatchAtomically(
        QStringLiteral("insert into TSK_UPLOAD(ID,TYPE,SCPINID,PATH,ISVASEPARATE,PARENTID,RESOURCEID,RESOURCENAME,CCID,"
                       "BATCHID,STATUS,FILENAME,FILEPATH,FILESIZE,UPLOADEDSIZE,TAGS,METADATAINFO,TASKINFO,EXTENSIONINFO,"
                       "CREATED,DOMAINTYPE,TARGETFOLDERID,TENANTID,CREATEUSERID,CHUNKSIZE,LASTMODIFIED,RELATIVEFOLDER,"
                       "SOURCE,DOMAINID,FILENAMERULE)values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
        {ids,          types,         scpInIds,        paths,         isVaSeparates,  parentIds,
         resourceIds,  resourceNames, ccids,           batchIds,      statuses,       fileNames,
         filePaths,    fileSizes,     uploadedSizes,   tags,          metadataInfos,  taskInfos,
         extensionInfos, createdTimes, domainTypes,    targetFolderIds, tenantIds,    createUserIds,
         chunkSizes,   lastModifieds, relativeFolders, sources,       domainIds,      fileNameRules},
        "addUploadTaskBatch");
}

// Every row of this tenant and user whose status is in the list becomes UploadWaiting (2),
// children included. The new status is the first bound value, so the status codes follow the
// tenant and user values; a list holding UploadPaused (3), for instance, turns paused uploads into
// waiting ones.
int database::batchUpdateUploadStaskToStopByStatus(const QString &tenantId, const QString &userId, const QString &statusList)
{
    const QList<int> codes = statusCodes(statusList);
    return write(QStringLiteral("update TSK_UPLOAD set STATUS=? where TENANTID=? and CREATEUSERID=? and ")
                     + inCondition(QStringLiteral("STATUS"), codes.size()),
                 QVariantList{int(UploadWaiting), text(tenantId), text(userId)} + statusValues(codes));
}

// Returns -1 when the database is closed, 1 when the batch went through and 0 when it did not;
// every listed id gets UploadFailed (1) and the same description.
int database::batchUpdateUploadTaskErrorDescToDb(const QStringList &ids, const QString &errorDesc)
{
    if (!opened)
        return -1;
    // One row per id, all or none, however many files the failed reservation covered.
    QVariantList statuses, descs, idValues;
    // Three lists of equal length, one entry per id: ids {a, b} give two updates, each setting
    // STATUS 1 and errorDesc.
    for (const QString &id : ids) {
        statuses << int(UploadFailed);
        descs << text(errorDesc);
        idValues << text(id);
    }
    return execBatchAtomically(QStringLiteral("update TSK_UPLOAD set STATUS=?,ERRORDESC=? where ID=?"),
                               {statuses, descs, idValues}, "batchUpdateUploadTaskErrorDescToDb")
               ? 1
               : 0;
}

// Each listed job's TOTALFILESIZE becomes the sum of FILESIZE over its own row and its direct
// children: a job of 10 bytes with children of 20 and 30 stores 60. Only top-level rows with
// ISVASEPARATE=1 change. Other ids in the list are passed over, and grandchildren are not counted.
int database::storeUploadJobTotalSizes(const QStringList &ids)
{
    // An empty list returns before an id condition with no placeholders is built.
    if (ids.isEmpty())
        return 0;
    QVariantList values;
    for (const QString &id : ids)
        values << text(id);
    return write(QStringLiteral("update TSK_UPLOAD set TOTALFILESIZE=(select sum(f.FILESIZE) from TSK_UPLOAD f "
                                "where f.ID=TSK_UPLOAD.ID or f.PARENTID=TSK_UPLOAD.ID) "
                                "where ISVASEPARATE=1 and PARENTID='' and ")
                     + inCondition(QStringLiteral("ID"), ids.size()),
                 values);
}

// Deletes rows at every level, children included, whose status is in the list; an empty source
// deletes whatever their origin. Values run tenant, user, status codes, then the source, matching
// the placeholders.
int database::deleteTaskListByStatus(const QString &tenantId, const QString &userId, const QString &statusList,
                                     const QString &source)
{
    const QList<int> codes = statusCodes(statusList);
    QVariantList values = QVariantList{text(tenantId), text(userId)} + statusValues(codes);
    const QString sql = QStringLiteral("delete from TSK_UPLOAD where TENANTID=? and CREATEUSERID=? and ")
                        + inCondition(QStringLiteral("STATUS"), codes.size()) + sourceCondition(source, values);
    return write(sql, values);
}

// Adds 1 per call, so repeated calls keep raising the task. The id queries sort by PRIORITY
// descending, which puts it ahead of others of its status.
int database::raiseUploadTaskPriority(const QString &id)
{
    return write(QStringLiteral("update TSK_UPLOAD set PRIORITY=PRIORITY+? where ID=?"), {1, text(id)}, false);
}

// Returns a new record the caller owns and must delete. It returns nullptr when the database is
// closed, the read fails or no row has the id. TOTALUPLOADEDSIZE is not selected, nor PRIORITY,
// for which the record has no field.
UPLOAD_TASK *database::createUploadTaskById(const QString &id)
{
    if (!opened)
        return nullptr;
    // The statement text is logged in full before it runs.
    const QString sql = QStringLiteral("select ") + byIdColumns.join(QLatin1Char(','))
                        + QStringLiteral(" from TSK_UPLOAD where ID=?");
    qDebug().noquote() << sql;
    QList<QSqlRecord> rows;
    if (!readRows(sql, {text(id)}, rows) || rows.isEmpty())
        return nullptr;
    auto *task = new UPLOAD_TASK;
    // Only the first row is read.
    uploadReader(rows.first()).read(rows.first(), *task);
    return task;
}

QList<UPLOAD_TASK> database::loadUploadTaskByStatus(const QString &tenantId, const QString &userId,
                                                    const QString &statusList, bool topLevelOnly, const QString &source)
{
    // Full records of the list columns; with topLevelOnly false, children come too.
    return loadUploadTasksByStatus(listColumns, tenantId, userId, statusList, topLevelOnly, source);
}

QList<UPLOAD_TASK> database::loadUploadListByStatus(const QString &tenantId, const QString &userId,
                                                    const QString &statusList, const QString &source)
{
    // The tasks tab's lean rows, always top-level only.
    return loadUploadTasksByStatus(shownColumns, tenantId, userId, statusList, true, source);
}

// Builds one select from the chosen columns and conditions. Values are appended in placeholder
// order: tenant, user, status codes, the source if any, the empty parent id, then the limit. A
// closed database or failed read returns an empty list, the same as no match.
QList<UPLOAD_TASK> database::loadUploadTasksByStatus(const QStringList &columns, const QString &tenantId,
                                                     const QString &userId, const QString &statusList,
                                                     bool topLevelOnly, const QString &source)
{
    QList<UPLOAD_TASK> tasks;
    if (!opened)
        return tasks;
    const QList<int> codes = statusCodes(statusList);
    QVariantList values = QVariantList{text(tenantId), text(userId)} + statusValues(codes);
    QString sql = QStringLiteral("select ") + columns.join(QLatin1Char(','))
                  + QStringLiteral(" from TSK_UPLOAD where TENANTID=? and CREATEUSERID=? and ")
                  + inCondition(QStringLiteral("STATUS"), codes.size()) + sourceCondition(source, values);
    // Top-level means PARENTID equal to the empty string; a NULL PARENTID never equals it in SQL
    // and is left out.
    if (topLevelOnly) {
        sql += QStringLiteral(" and PARENTID=?");
        values << QStringLiteral("");
    }
    // The finished list shows every task, the most recently finished first; the other lists are capped.
    if (statusList == finishedOnly) {
        sql += QStringLiteral(" order by FINISHED desc");
    } else {
        // Highest status first, so Uploading (4) precedes Waiting (2) and Failed (1). Ties go to
        // the smallest file, then the oldest, with at most 500 rows.
        sql += QStringLiteral(" order by STATUS desc,FILESIZE asc,CREATED asc limit ?");
        values << uploadListLimit;
    }
    qDebug().noquote() << "loadUploadTaskByStatus sql:" << sql;
    QSqlQuery rows(connection);
    if (!readForward(rows, sql, values))
        return tasks;
    // Built from the result's own record, so it maps exactly the columns selected, once for all
    // rows.
    const RowReader<UPLOAD_TASK> reader = uploadReader(rows.record());
    while (rows.next()) {
        // Appends a default record and fills it in place. Fields the reader has no mapping for,
        // such as speed, retryCount or children, keep the struct's defaults.
        tasks.append(UPLOAD_TASK());
        reader.read(rows, tasks.last());
    }
    return tasks;
}

QStringList database::loadUploadListIds(const QString &tenantId, const QString &userId, const QString &statusList,
                                       const QString &source)
{
    // Reuses the list query with only the ID column, so the ids come in the same order, and under
    // the same 500 cap, as loadUploadListByStatus for the same arguments.
    QStringList ids;
    const QList<UPLOAD_TASK> rows =
        loadUploadTasksByStatus({QStringLiteral("ID")}, tenantId, userId, statusList, true, source);
    ids.reserve(rows.size());
    for (const UPLOAD_TASK &row : rows)
        ids.append(row.ID);
    return ids;
}

// Reads one row of the shown columns, and only if it belongs to this tenant and user, so another
// user's id returns false. row is written only when a row was found; on false it keeps what it
// held.
bool database::loadUploadListRow(const QString &tenantId, const QString &userId, const QString &id, UPLOAD_TASK &row)
{
    QSqlQuery rows(connection);
    if (!readForward(rows,
                     QStringLiteral("select ") + shownColumns.join(QLatin1Char(','))
                         + QStringLiteral(" from TSK_UPLOAD where ID=? and TENANTID=? and CREATEUSERID=?"),
                     {text(id), text(tenantId), text(userId)})
        || !rows.next())
        return false;
    uploadReader(rows.record()).read(rows, row);
    return true;
}

// Counts top-level rows only and, unlike the lists, has no cap. When the count fails, the warning
// is logged and 0 returned.
int database::loadUploadTaskTotalCountByStatus(const QString &tenantId, const QString &userId, const QString &statusList)
{
    const QList<int> codes = statusCodes(statusList);
    const QString sql = QStringLiteral("select count(ID) from TSK_UPLOAD where TENANTID=? and CREATEUSERID=? and PARENTID=? and ")
                        + inCondition(QStringLiteral("STATUS"), codes.size());
    int count = 0;
    if (!countRows(sql, QVariantList{text(tenantId), text(userId), QStringLiteral("")} + statusValues(codes),
                   "loadUploadTaskTotalCountByStatus sql:", &count))
        qWarning() << "loadUploadTaskTotalCountByStatus return 0";
    return count;
}

// Failed top-level ids, highest priority first, then oldest, then smallest; the list is not
// capped.
QStringList database::loadAllErrorUploadTskIds(const QString &tenantId, const QString &userId)
{
    return loadIds(QStringLiteral("select ID from TSK_UPLOAD where TENANTID=? and CREATEUSERID=? and PARENTID=? "
                                  "and STATUS=? order by PRIORITY desc,CREATED asc,FILESIZE asc"),
                   {text(tenantId), text(userId), QStringLiteral(""), int(UploadFailed)},
                   QStringLiteral("loadAllPauseUploadTskIds "));
}

// Waiting top-level ids in start order: highest priority, then smallest file, then oldest. A
// maxUploadTaskCount of 3 gives at most three ids; 0 or below gives none.
QStringList database::loadStopMaxUploadTskIds(const QString &tenantId, const QString &userId)
{
    // A negative limit would mean "no limit" to SQLite.
    return loadIds(QStringLiteral("select ID from TSK_UPLOAD where TENANTID=? and CREATEUSERID=? and PARENTID=? "
                                  "and STATUS=? order by PRIORITY desc,FILESIZE asc,CREATED asc limit ?"),
                   {text(tenantId), text(userId), QStringLiteral(""), int(UploadWaiting), qMax(0, maxUploadTaskCount)},
                   QStringLiteral("loadStopMaxUploadTskIds "));
}

// Direct children of the given parent only, in no set order.
QStringList database::loadUploadTskIdsByParentId(const QString &parentId)
{
    return loadIds(QStringLiteral("select ID from TSK_UPLOAD where PARENTID=?"), {text(parentId)},
                   QStringLiteral("loadUploadTskIdsByParentId "));
}

// Ids at every level, children included, for the listed statuses. Unless source is empty, they
// come from that one origin only.
QStringList database::loadIdsByStatus(const QString &tenantId, const QString &userId, const QString &status,
                                      const QString &source)
{
    const QList<int> codes = statusCodes(status);
    QVariantList values = QVariantList{text(tenantId), text(userId)} + statusValues(codes);
    const QString sql = QStringLiteral("select ID from TSK_UPLOAD where TENANTID=? and CREATEUSERID=? and ")
                        + inCondition(QStringLiteral("STATUS"), codes.size()) + sourceCondition(source, values);
    return loadIds(sql, values, QStringLiteral("loadIdsByStatus "));
}

// Returns id, file name and size for each id found, in chunk order; ids with no row are simply
// missing. A closed database or an empty list gives an empty result.
QList<QJsonObject> database::loadUploadTaskAppoinmentInfosByTaskIds(const QString &idList)
{
    QList<QJsonObject> infos;
    if (!opened)
        return infos;
    const QStringList ids = quotedIds(idList);
    // Splits the ids into statements of up to 500: 1200 ids run as 500, 500 and 200.
    for (int first = 0; first < ids.size(); first += idsPerStatement) {
        const QStringList part = ids.mid(first, idsPerStatement);
        const QString sql = QStringLiteral("select ID,FILENAME,FILESIZE from TSK_UPLOAD where ")
                            + inCondition(QStringLiteral("ID"), part.size());
        qDebug().noquote() << sql;
        QVariantList values;
        for (const QString &id : part)
            values << id;
        QList<QSqlRecord> rows;
        const bool ok = readRows(sql, values, rows);
        // The member query is finished and cleared after every chunk, whether or not the read
        // worked.
        query->finish();
        query->clear();
        // A failed chunk discards the rows of earlier chunks too, so the result is all or nothing.
        if (!ok)
            return QList<QJsonObject>();
        for (const QSqlRecord &row : rows) {
            QJsonObject info;
            info.insert(QStringLiteral("id"), row.value(QStringLiteral("ID")).toString());
            info.insert(QStringLiteral("fileName"), row.value(QStringLiteral("FILENAME")).toString());
            info.insert(QStringLiteral("fileSize"), QJsonValue(row.value(QStringLiteral("FILESIZE")).toLongLong()));
            infos.append(info);
        }
    }
    return infos;
}
