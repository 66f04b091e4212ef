/*
 * Shared helpers for the download tests: the download service's route paths, repeatable file
 * bytes, a file reader, a builder for one file-list entry, and DownloadDbFixture.
 * DownloadDbFixture opens the process-wide store and a separate raw SQLite connection on a fresh
 * copy of the shipped database. open must run first, since every query helper goes through the raw
 * connection it adds and binds its values by position. resetDownloadQueue empties the shared
 * worker queue and held records between tests.
 */
#pragma once

#include "database/database.h"
#include "download/downloadtasksync.h"
#include "fakeplatformserver.h"
#include "global.h"
#include "loginuser.h"
#include "testinstalltree.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

// Paths of the download service the manager and the workers call.
namespace DownloadPaths {
inline const QString Targets = QStringLiteral("/vun/api/app/loadLocalDownloadTargetList");
inline const QString TaskIds = QStringLiteral("/downloadservice/api/downloadApplication/loadTaskIdListByApplicationId");
inline const QString FilesById = QStringLiteral("/downloadservice/api/downloadApplication/loadDownloadFilesById");
inline const QString FilesByRes = QStringLiteral("/downloadservice/api/downloadApplication/loadDownloadFilesByResIds");
inline const QString Application = QStringLiteral("/downloadservice/downloadApplication/addDownloadApplication");
inline const QString Report = QStringLiteral("/downloadservice/api/downloadTask/update");
inline const QString Size = QStringLiteral("/downloadservice/api/downloadApplication/getFileSizeByFullPathName");
inline const QString Data = QStringLiteral("/downloadservice/api/downloadApplication/downloadFileByFullPathName");
} // namespace DownloadPaths

// Deterministic file contents.
inline QByteArray downloadTestData(int size, int seed = 3)
{
    QByteArray data(size, Qt::Uninitialized);
    // A seeded linear congruential sequence, so the same size and seed always give the same bytes,
    // and different seeds give different contents of one size.
    quint32 x = quint32(seed) * 2654435761u + 1;
    for (int i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        // The char cast keeps bits 16 to 23 of the state as the byte.
        data[i] = char(x >> 16);
    }
    return data;
}

inline QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, which looks the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One entry of a task's file list, fetched through the download service.
inline QJsonObject serviceFileEntry(const QString &fileName, qint64 size, const QString &targetName = QString())
{
    // The size goes in as a double because JSON numbers are doubles; targetFileName falls back to
    // fileName when no target name is given.
    return QJsonObject{{QStringLiteral("pathId"), QStringLiteral("p1")},
                       {QStringLiteral("relativePath"), QStringLiteral("rel")},
                       {QStringLiteral("fileName"), fileName},
                       {QStringLiteral("fileSize"), double(size)},
                       {QStringLiteral("targetFileName"), targetName.isEmpty() ? fileName : targetName}};
}

// The process-wide store opened on a fresh copy of the shipped database in an install tree
// whose home holds the desktop download folder, plus a raw connection to look at the rows.
class DownloadDbFixture
{
public:
    bool open()
    {
        if (!tree.isValid() || !tree.copyShippedDatabase() || !tree.makePrivateHome())
            return false;
        // Both variables are set before the store opens, so code run after this finds its home and
        // configuration inside the tree. Any failed step returns false and skips the steps after
        // it.
        qputenv("HOME", tree.homeDir().toUtf8());
        qputenv("XDG_CONFIG_HOME", (tree.homeDir() + QStringLiteral("/.config")).toUtf8());
        // A null store counts as a failure.
        if (!localDatabase || !localDatabase->open(tree.databasePath()))
            return false;
        raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        raw.setDatabaseName(tree.databasePath());
        return raw.open();
    }
    QString downloadFolder() const { return tree.homeDir() + QStringLiteral("/Desktop/DownloadPath"); }

    bool exec(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(raw);
        q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        return q.exec();
    }
    QVariant scalar(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(raw);
        q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        // A failed query or a result with no row gives an invalid QVariant. count turns that into
        // 0, so a bad where clause reads as no rows.
        if (!q.exec() || !q.next())
            return QVariant();
        return q.value(0);
    }
    QList<QSqlRecord> rows(const QString &sql, const QVariantList &values = {})
    {
        QList<QSqlRecord> out;
        QSqlQuery q(raw);
        q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        // A failed exec gives an empty list, the same as a query that matches nothing.
        if (q.exec()) {
            while (q.next())
                out << q.record();
        }
        return out;
    }
    // The row of a task id, or an empty record.
    QSqlRecord row(const QString &taskId)
    {
        const QList<QSqlRecord> found = rows(QStringLiteral("select * from TSK_DOWNLOAD where TASKID=?"), {taskId});
        // When several rows share a task id, this takes the first row the query returns.
        return found.isEmpty() ? QSqlRecord() : found.first();
    }
    int count(const QString &where = QStringLiteral("1=1"), const QVariantList &values = {})
    {
        // where is pasted into the SQL text, and values fill its ? placeholders in order.
        return scalar(QStringLiteral("select count(*) from TSK_DOWNLOAD where ") + where, values).toInt();
    }
    // A row as the library or an application would have left it.
    bool insertTask(const QString &taskId, int status, const QString &fileInfo = QString(), const QString &id = QString(),
                    const QString &tenant = QStringLiteral("T1"), const QString &user = QStringLiteral("U1"),
                    const QString &created = QStringLiteral("2026-01-01 10:00:00"))
    {
        // Ten values fill ten placeholders. ID defaults to taskId, NAME is taskId, and the last
        // taskId builds RESOURCEID, so "p1" gives "res-p1". FILESIZE is 1 without file information
        // and 0 with it.
        return exec(QStringLiteral("insert into TSK_DOWNLOAD(ID,TENANTID,USERID,TASKID,STATUS,NAME,TASKFILEINFO,"
                                   "CREATED,FILESIZE,PROGRESS,FOLDERRESID,RESOURCEID,PRIORITY) "
                                   "values(?,?,?,?,?,?,?,?,?,0,'','res-'||?,0)"),
                    {id.isEmpty() ? taskId : id, tenant, user, taskId, status, taskId, fileInfo, created,
                     fileInfo.isEmpty() ? 1 : 0, taskId});
    }

    TestInstallTree tree;
    QSqlDatabase raw;
};

// Empties the shared queue and the held records between tests.
inline void resetDownloadQueue()
{
    // The lock is held across both clears, so no other holder of the mutex sees the queue emptied
    // while held records remain.
    QMutexLocker locker(&downTaskWorkQueueMutex);
    downTaskWorkQueue.clear();
    downTaskHeldRecords.clear();
}
