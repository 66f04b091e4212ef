#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "tasks.h"

class QSqlQuery;

// Names of the tables, of the settings and login columns the shell writes through the generic
// statements, and the keys of the fixed settings rows. Callers pass these constants; the store
// refuses any table or column name that is not a plain SQL identifier.
namespace DbName {
inline const QString TskDownload = QStringLiteral("TSK_DOWNLOAD");
inline const QString TskUpload = QStringLiteral("TSK_UPLOAD");
inline const QString ComSetting = QStringLiteral("COM_SETTING");
inline const QString CamLogin = QStringLiteral("CAM_LOGIN");

inline const QString Id = QStringLiteral("ID");
inline const QString TenantId = QStringLiteral("TENANTID");
inline const QString UserId = QStringLiteral("USERID");
inline const QString Content = QStringLiteral("CONTENT");
inline const QString UpdateTime = QStringLiteral("UPDATE_TIME");
inline const QString UserName = QStringLiteral("USERNAME");
inline const QString Password = QStringLiteral("PASSWORD");
inline const QString LoginTime = QStringLiteral("LOGINTIME");
inline const QString Type = QStringLiteral("TYPE");
inline const QString Remember = QStringLiteral("REMEMBER");
inline const QString AutoLogin = QStringLiteral("AUTOLOGIN");
inline const QString TaskId = QStringLiteral("TASKID");
inline const QString Status = QStringLiteral("STATUS");

inline const QString ThemeTenant = QStringLiteral("DefaultTenant-Admin-Theme");
inline const QString StartOnPowerTenant = QStringLiteral("DefaultTenant-Admin-StartOnPower");
inline const QString AdminUser = QStringLiteral("admin");
} // namespace DbName

// The local SQLite store "ekolte.sqlitedb": download and upload tasks, settings rows and the
// remembered login. The file ships with its tables; the store never creates a file or a table.
//
// GUI thread only. Every statement runs on one shared query, so no operation is re-entrant.
// Every value reaches SQL as a bound parameter.
//
// Return codes: add/update/del 1 ran, 0 failed, -1 not open; select 0 ran, 1 failed or not
// open; selectAll 0 ran, 1 failed, -1 not open.
class database
{
public:
    database();
    ~database();
    database(const database &) = delete;
    database &operator=(const database &) = delete;

    bool open(const QString &path);
    bool isOpen() const { return opened; }
    // Empty when the open file is a SQLite database holding the four tables; otherwise why not
    // (the driver's error, or the tables that are missing).
    QString checkTables();
    QSqlError error() const { return lastError; }

    int add(const QString &table, const QMap<QString, QString> &values);
    // An empty where map is a failed statement: nothing is changed.
    int update(const QString &table, const QMap<QString, QString> &where, const QMap<QString, QString> &set);
    // An empty where map deletes every row of the table.
    int del(const QString &table, const QMap<QString, QString> &where);
    // Reads the first matching row into record; a record passed empty stays empty when no row matches.
    int select(const QString &table, const QList<QString> &columns, const QMap<QString, QString> &where,
               QSqlRecord *record);
    int selectAll(const QString &table, const QList<QString> &columns, QList<QSqlRecord> &records);
    QString getStrValueByKey(const QString &table, const QString &tenantId, const QString &userId,
                             const QString &column);

    bool transaction();
    bool commit();

    // TSK_DOWNLOAD. A status list is a text of comma-separated codes such as "1,3"; an empty
    // list matches no row. Writes give 1 ran, 0 failed, -1 not open unless noted. The database
    // is shared by every account of the computer: what lists, starts, counts or deletes tasks
    // takes the tenant and user whose rows it acts on.
    int addDownloadTask(const DOWNLOAD_TASK &task);
    // One row per list index; all lists of equal length. False when not open or on failure,
    // in which case no row of the batch is kept.
    bool addDownloadTaskBatch(const QVariantList &ids, const QVariantList &tenantIds, const QVariantList &userIds,
                              const QVariantList &taskIds, const QVariantList &names,
                              const QVariantList &folderResIds, const QVariantList &statuses,
                              const QVariantList &createdTimes);
    // For each index, sets STATUS, DOWNLOADSTATUS, ERRORINFO, PROGRESS, FINISHED of the row with that ID.
    bool updateDownloadTaskBatch(const QVariantList &ids, const QVariantList &statuses,
                                 const QVariantList &downloadStatuses, const QVariantList &errorInfos,
                                 const QVariantList &progresses, const QVariantList &finishedTimes);
    int batchUpdateDownStaskToWaitByStatus(const QString &tenantId, const QString &userId, const QString &statusList);
    int deleteDownloadTaskListByStatus(const QString &tenantId, const QString &userId, const QString &statusList);
    // Single-row writes name the row by its ID, and only a row of the given user is touched:
    // several rows, of one user or of several, may share a TASKID.
    int raiseDownloadTaskPriority(const QString &tenantId, const QString &userId, const QString &id);
    // values: column name -> value; names are the program's own.
    int updateDownloadRow(const QString &tenantId, const QString &userId, const QString &id,
                          const QMap<QString, QVariant> &values);
    // The number of rows deleted (0 or 1), -1 when not open or on failure.
    int deleteDownloadRow(const QString &tenantId, const QString &userId, const QString &id);

    // A new record owned by the caller, or null.
    DOWNLOAD_TASK *createDownLoadTaskById(const QString &tenantId, const QString &userId, const QString &id);
    QList<DOWNLOAD_TASK> loadDownloadTaskByStatus(const QString &tenantId, const QString &userId,
                                                  const QString &statusList);
    // The same rows with only what the tasks tab shows: ID, TASKID, STATUS, NAME, FILESIZE,
    // PROGRESS, CREATED, FINISHED and ERRORINFO.
    QList<DOWNLOAD_TASK> loadDownloadListByStatus(const QString &tenantId, const QString &userId,
                                                  const QString &statusList);
    // ID and TASKID of the rows of loadDownloadListByStatus, in its order.
    QList<DOWNLOAD_TASK> loadDownloadListIds(const QString &tenantId, const QString &userId, const QString &statusList);
    // The user's row of a task id and ID with the columns of loadDownloadListByStatus; false when
    // there is none.
    bool loadDownloadListRow(const QString &tenantId, const QString &userId, const QString &taskId, const QString &id,
                             DOWNLOAD_TASK &row);
    QList<DOWNLOAD_TASK> loadDownloadTaskForDragList(const QString &tenantId, const QString &userId,
                                                     const QString &statusList);
    QStringList loadDownloadTaskIdsByStatus(const QString &tenantId, const QString &userId, const QString &statusList);
    int loadDownloadTaskTotalCountByStatus(const QString &tenantId, const QString &userId, const QString &statusList);
    QStringList loadAllErrorDownloadTskIds(const QString &tenantId, const QString &userId);
    // The user's failed tasks of table (DbName::TskDownload or DbName::TskUpload) whose stored
    // reason ends with ending, oldest first; of uploads, the top-level rows only.
    QStringList loadFailedTaskIdsByReasonEnding(const QString &table, const QString &tenantId,
                                                const QString &userId, const QString &ending);
    QStringList loadNeedDownFileInfoTaskIds(const QString &tenantId, const QString &userId);
    // At most maxDownloadTaskCount ids.
    QStringList loadWaitMaxDownloadTskIds(const QString &tenantId, const QString &userId);
    // The newest unfinished top-level task of the resource named name, or name with "(n)".
    QString loadUnfinishedDownloadTaskIdByResIdAndName(const QString &tenantId, const QString &userId,
                                                       const QString &resourceId, const QString &name, bool hiFile);
    // Every top-level task of the resource named name or name with "(n)" with a file of that
    // kind, newest first, with ID, TASKID, STATUS and the columns that make its local target.
    QList<DOWNLOAD_TASK> loadDownloadRowsOfResource(const QString &tenantId, const QString &userId,
                                                    const QString &resourceId, const QString &name, bool hiFile);
    // The unfinished top-level tasks named name or name with "(n)", with the columns that make
    // their local target (ID, TASKID, NAME, DOWNLOADPATH, FOLDERRESID, FOLDERPATH).
    QList<DOWNLOAD_TASK> loadUnfinishedDownloadTargets(const QString &tenantId, const QString &userId,
                                                       const QString &name);
    // Rows of the user's folder download in the listed states.
    int getFinishedDownLoadTaskCountByFolderId(const QString &tenantId, const QString &userId, const QString &folderResId);
    int getDownLoadTaskCountByFolderId(const QString &tenantId, const QString &userId, const QString &folderResId,
                                       const QString &statusList);
    // Of the user's top-level rows of the folder download folderResId: how many have finished and
    // the lowest TOTALCOUNT among them; false when there is no such row.
    bool folderDownloadTally(const QString &tenantId, const QString &userId, const QString &folderResId,
                             int *finished, int *lowestCount);
    // Lowers TOTALCOUNT of the user's top-level rows of the folder download folderResId made
    // with downloadPath by `by` (never below 0).
    int lowerFolderDownloadCount(const QString &tenantId, const QString &userId, const QString &folderResId,
                                 const QString &downloadPath, int by);
    // The user's rows that share a working folder: those of the folder download folderResId, or,
    // when it is empty, the rows of taskId without one; with ID, TASKID, STATUS, TOTALCOUNT and
    // the columns that make their local target (NAME, DOWNLOADPATH, FOLDERRESID, FOLDERPATH).
    QList<DOWNLOAD_TASK> loadDownloadRowsSharingFolder(const QString &tenantId, const QString &userId,
                                                       const QString &folderResId, const QString &taskId);
    // Gives the user's finished rows of a folder download another folder id.
    int renameFinishedFolderDownload(const QString &tenantId, const QString &userId, const QString &folderResId,
                                     const QString &newFolderResId);
    int getNotFinishedDownLoadTaskCountByTaskId(const QString &tenantId, const QString &userId, const QString &taskId);
    // IDs of the user's unfinished rows of a task id, newest first.
    QStringList loadUnfinishedDownloadIdsByTaskId(const QString &tenantId, const QString &userId, const QString &taskId);

    // TSK_UPLOAD. The user of an upload task is CREATEUSERID; a top-level task has the empty
    // text as PARENTID. The database is shared by every account of the computer: what lists,
    // starts, retries or deletes tasks takes the tenant and user whose rows it acts on. A source
    // is the origin of a task ("Launcher", "Import"); the empty source stands for every origin.
    // One list per column of the batch insert, one value per row; false when not open or on
    // failure, in which case no row of the batch is kept.
    bool addUploadTaskBatch(const QVariantList &ids, const QVariantList &types, const QVariantList &scpInIds,
                            const QVariantList &paths, const QVariantList &isVaSeparates, const QVariantList &parentIds,
                            const QVariantList &resourceIds, const QVariantList &resourceNames,
                            const QVariantList &ccids, const QVariantList &batchIds, const QVariantList &statuses,
                            const QVariantList &fileNames, const QVariantList &filePaths, const QVariantList &fileSizes,
                            const QVariantList &uploadedSizes, const QVariantList &tags,
                            const QVariantList &metadataInfos, const QVariantList &taskInfos,
                            const QVariantList &extensionInfos, const QVariantList &createdTimes,
                            const QVariantList &domainTypes, const QVariantList &targetFolderIds,
                            const QVariantList &tenantIds, const QVariantList &createUserIds,
                            const QVariantList &chunkSizes, const QVariantList &lastModifieds,
                            const QVariantList &relativeFolders, const QVariantList &sources,
                            const QVariantList &domainIds, const QVariantList &fileNameRules);
    int batchUpdateUploadStaskToStopByStatus(const QString &tenantId, const QString &userId, const QString &statusList);
    // STATUS 1 and the error text in the rows whose ID is listed.
    int batchUpdateUploadTaskErrorDescToDb(const QStringList &ids, const QString &errorDesc);
    // Gives each video with separated files among ids (top-level tasks) the size of all its
    // files in TOTALFILESIZE, so that its row shows it before the upload starts.
    int storeUploadJobTotalSizes(const QStringList &ids);
    int deleteTaskListByStatus(const QString &tenantId, const QString &userId, const QString &statusList,
                               const QString &source);
    int raiseUploadTaskPriority(const QString &id);

    // A new record owned by the caller, or null.
    UPLOAD_TASK *createUploadTaskById(const QString &id);
    QList<UPLOAD_TASK> loadUploadTaskByStatus(const QString &tenantId, const QString &userId, const QString &statusList,
                                              bool topLevelOnly, const QString &source);
    // The top-level rows of loadUploadTaskByStatus with only what the tasks tab shows: ID, STATUS,
    // FILENAME, FILEPATH, the sizes, ISVASEPARATE, CREATED, FINISHED, RESOURCENAME, PATH, RELATIVEFOLDER.
    QList<UPLOAD_TASK> loadUploadListByStatus(const QString &tenantId, const QString &userId, const QString &statusList,
                                              const QString &source);
    // The ids of the rows of loadUploadListByStatus, in its order.
    QStringList loadUploadListIds(const QString &tenantId, const QString &userId, const QString &statusList,
                                  const QString &source);
    // The user's row of an id with the columns of loadUploadListByStatus; false when there is none.
    bool loadUploadListRow(const QString &tenantId, const QString &userId, const QString &id, UPLOAD_TASK &row);
    int loadUploadTaskTotalCountByStatus(const QString &tenantId, const QString &userId, const QString &statusList);
    QStringList loadAllErrorUploadTskIds(const QString &tenantId, const QString &userId);
    // At most maxUploadTaskCount ids.
    QStringList loadStopMaxUploadTskIds(const QString &tenantId, const QString &userId);
    QStringList loadUploadTskIdsByParentId(const QString &parentId);
    QStringList loadIdsByStatus(const QString &tenantId, const QString &userId, const QString &status,
                                const QString &source);
    // idList: ids each in single quotes, joined by commas. {"id", "fileName", "fileSize"} per row.
    QList<QJsonObject> loadUploadTaskAppoinmentInfosByTaskIds(const QString &idList);

private:
    // Prepares sql on the shared query, binds values in placeholder order and runs it.
    bool run(const QString &sql, const QVariantList &values);
    // A write statement: 1 ran, 0 failed, -1 not open. Logs the statement when asked.
    int write(const QString &sql, const QVariantList &values, bool logStatement = true);
    // Runs a read and copies every row out of the shared query.
    bool readRows(const QString &sql, const QVariantList &values, QList<QSqlRecord> &rows);
    // The same, logging a failure as failLabel + "exec " + sql + " fail".
    bool readRowsOrLog(const QString &sql, const QVariantList &values, QList<QSqlRecord> &rows,
                       const QString &failLabel = QString());
    // Logs logLabel and the statement, then reads the first column of the first row as a count;
    // false when the read failed or gave no row.
    bool countRows(const QString &sql, const QVariantList &values, const char *logLabel, int *count);
    // Runs a prepared batch on the shared query inside a savepoint: all rows or none.
    bool execBatchAtomically(const QString &sql, const QList<QVariantList> &columns, const char *name);
    QStringList loadIds(const QString &sql, const QVariantList &values, const QString &failLabel);
    // Runs a read on rows, a query of its own that steps forward only, for the lists that read
    // thousands of rows without copying each into a record; logs the statement and any failure.
    bool readForward(QSqlQuery &rows, const QString &sql, const QVariantList &values);
    QList<DOWNLOAD_TASK> loadDownloadTasks(const QString &sql, const QVariantList &values);
    QList<DOWNLOAD_TASK> loadDownloadTasksByStatus(const QStringList &columns, const QString &tenantId,
                                                   const QString &userId, const QString &statusList);
    QList<UPLOAD_TASK> loadUploadTasksByStatus(const QStringList &columns, const QString &tenantId, const QString &userId,
                                               const QString &statusList, bool topLevelOnly, const QString &source);

    bool opened = false;
    QSqlDatabase connection;
    QSqlError lastError;
    QSqlQuery *query = nullptr;
};

// The process-wide store: created before main runs, opened by main, freed by the shell at exit
// and restart (the destructor sets this pointer to null).
extern database *localDatabase;
