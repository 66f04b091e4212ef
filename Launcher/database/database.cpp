/*
 * Wraps one SQLite connection, opened on an existing file, behind a single shared QSqlQuery that
 * the statement helpers prepare, bind positionally and run in turn. The map-based methods check
 * table and column names with isIdentifier before splicing them into SQL, and values are bound to
 * placeholders. Results follow mixed conventions. Writes return -1 when closed, 0 on refused input
 * or failure and 1 on success; select returns 0 on success and 1 otherwise, and selectAll returns
 * -1 when closed. localDatabase points at the store made before main and is cleared when that
 * object is destroyed.
 */
#include "database.h"

#include <QDebug>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include "sqlhelpers.h"

using namespace sqlhelpers;

// Made during static initialisation; the destructor sets it back to null when this object goes.
database *localDatabase = new database;

database::database() = default;

database::~database()
{
    opened = false;
    delete query;
    query = nullptr;
    const QString name = connection.connectionName();
    if (connection.isValid()) {
        connection.close();
        connection = QSqlDatabase();
        // Drop the registration too, so that a later store can register the default connection again.
        QSqlDatabase::removeDatabase(name);
    }
    if (localDatabase == this)
        localDatabase = nullptr;
}

bool database::open(const QString &path)
{
    // A second call keeps the first connection and ignores path.
    if (opened)
        return true;
    // The file ships with the installation; opening must never create it.
    if (!QFileInfo(path).isFile())
        return false;
    // Registered under Qt's default connection name, which the destructor removes again.
    connection = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    connection.setDatabaseName(path);
    if (!connection.open()) {
        qDebug() << "database open error.";
        lastError = connection.lastError();
        return false;
    }
    opened = true;
    query = new QSqlQuery(connection);
    return true;
}

QString database::checkTables()
{
    // Reports lastError's text when open failed, else "not open"; an empty result means all four
    // tables exist.
    if (!opened)
        return lastError.text().isEmpty() ? QStringLiteral("not open") : lastError.text();
    QList<QSqlRecord> rows;
    if (!readRows(QStringLiteral("select name from sqlite_master where type='table'"), {}, rows)) {
        lastError = query->lastError();
        return lastError.text().isEmpty() ? QStringLiteral("cannot read the table list") : lastError.text();
    }
    QStringList present;
    for (const QSqlRecord &row : qAsConst(rows))
        present << row.value(0).toString();
    QStringList missing;
    for (const QString &table : {DbName::TskDownload, DbName::TskUpload, DbName::ComSetting, DbName::CamLogin}) {
        if (!present.contains(table))
            missing << table;
    }
    return missing.isEmpty() ? QString() : QStringLiteral("missing tables: ") + missing.join(QStringLiteral(", "));
}

namespace {

bool allIdentifiers(const QString &table, const QList<QString> &columns)
{
    if (!isIdentifier(table))
        return false;
    for (const QString &column : columns) {
        if (!isIdentifier(column))
            return false;
    }
    return true;
}

// "A=?<sep>B=?" over the map's keys in ascending order.
QString assignments(const QMap<QString, QString> &map, const QString &separator)
{
    QStringList parts;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        parts << it.key() + QStringLiteral("=?");
    return parts.join(separator);
}

// The map's values as texts, in ascending key order.
QVariantList textValues(const QMap<QString, QString> &map)
{
    QVariantList values;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        values << text(it.value());
    return values;
}

} // namespace

int database::add(const QString &table, const QMap<QString, QString> &values)
{
    if (!opened)
        return -1;
    if (values.isEmpty() || !allIdentifiers(table, values.keys()))
        return 0;
    // An empty map or a bad name was refused with 0 above. Keys come out of the QMap in ascending
    // order and textValues walks the same order, so each column meets its value: {B:"2", A:"1"}
    // gives "insert into T(A,B) values(...)" with two placeholders, bound to "1" then "2" through
    // text().
    return write(QStringLiteral("insert into ") + table + QLatin1Char('(') + values.keys().join(QLatin1Char(','))
                     + QStringLiteral(") values(") + placeholders(values.size()) + QLatin1Char(')'),
                 textValues(values));
}

int database::update(const QString &table, const QMap<QString, QString> &where, const QMap<QString, QString> &set)
{
    if (!opened)
        return -1;
    // Without a condition this would rewrite every row.
    if (where.isEmpty() || set.isEmpty() || !allIdentifiers(table, where.keys() + set.keys()))
        return 0;
    // The set values are bound before the where values, matching the order of the placeholders:
    // set {B:"2"} with where {A:"1"} gives "update T set B=? where A=?", bound to "2" then "1".
    return write(QStringLiteral("update ") + table + QStringLiteral(" set ") + assignments(set, QStringLiteral(","))
                     + QStringLiteral(" where ") + assignments(where, QStringLiteral(" and ")),
                 textValues(set) + textValues(where));
}

int database::del(const QString &table, const QMap<QString, QString> &where)
{
    if (!opened)
        return -1;
    if (!allIdentifiers(table, where.keys()))
        return 0;
    QString sql = QStringLiteral("delete from ") + table;
    // Unlike update, an empty where deletes every row of the table.
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + assignments(where, QStringLiteral(" and "));
    return write(sql, textValues(where));
}

int database::select(const QString &table, const QList<QString> &columns, const QMap<QString, QString> &where,
                     QSqlRecord *record)
{
    // Here 0 means success; 1 covers a closed store, a null record, no columns, no condition, a
    // bad name and a failed query.
    if (!opened || !record || columns.isEmpty() || where.isEmpty() || !allIdentifiers(table, columns + where.keys()))
        return 1;
    const QString sql = QStringLiteral("select ") + QStringList(columns).join(QLatin1Char(',')) + QStringLiteral(" from ")
                        + table + QStringLiteral(" where ") + assignments(where, QStringLiteral(" and "));
    qDebug().noquote() << sql;
    QList<QSqlRecord> rows;
    if (!readRows(sql, textValues(where), rows))
        return 1;
    // With no matching row the record is left as it was and the result is still 0.
    if (!rows.isEmpty())
        *record = rows.first();
    return 0;
}

int database::selectAll(const QString &table, const QList<QString> &columns, QList<QSqlRecord> &records)
{
    if (!opened)
        return -1;
    if (columns.isEmpty() || !allIdentifiers(table, columns))
        return 1;
    const QString sql = QStringLiteral("select ") + QStringList(columns).join(QLatin1Char(',')) + QStringLiteral(" from ") + table;
    // readRows appends, so records keeps whatever it held before.
    return readRows(sql, {}, records) ? 0 : 1;
}

QString database::getStrValueByKey(const QString &table, const QString &tenantId, const QString &userId,
                                   const QString &column)
{
    if (!opened || !allIdentifiers(table, {column}))
        return QString();
    const QString sql = QStringLiteral("select ") + column + QStringLiteral(" from ") + table
                        + QStringLiteral(" where TENANTID=? and USERID=?");
    qDebug().noquote() << "getStrValueByKey sql:" << sql;
    QList<QSqlRecord> rows;
    // A failed query, no matching row and an empty stored value all give an empty string.
    if (!readRows(sql, {text(tenantId), text(userId)}, rows) || rows.isEmpty())
        return QString();
    return rows.first().value(0).toString();
}

bool database::transaction()
{
    // False without an open store; execBatchAtomically's savepoints nest inside a transaction
    // opened here.
    return opened && connection.transaction();
}

bool database::commit()
{
    return opened && connection.commit();
}

bool database::execBatchAtomically(const QString &sql, const QList<QVariantList> &columns, const char *name)
{
    if (!opened)
        return false;
    // columns holds one list per placeholder, each with one value per row. Lists of different
    // lengths refuse the batch, and zero rows leave the store untouched but still return true.
    const int rows = columns.isEmpty() ? 0 : columns.first().size();
    bool ok = true;
    for (const QVariantList &column : columns) {
        if (column.size() != rows)
            ok = false;
    }
    if (ok && rows > 0) {
        qDebug().noquote() << sql;
        // A savepoint nests inside the manager's open transaction and starts one when none is
        // open, so a batch that fails part-way leaves none of its rows behind.
        ok = query->exec(QStringLiteral("SAVEPOINT launcher_batch"));
        if (ok) {
            ok = query->prepare(sql);
            if (ok) {
                for (const QVariantList &column : columns)
                    query->addBindValue(batchValues(column));
                ok = query->execBatch();
            }
            if (!ok)
                qDebug() << name << "error:" << query->lastError().text();
            // The batch statement is finished and its bindings cleared before the shared query
            // runs RELEASE, whose outcome decides the result.
            query->finish();
            query->clear();
            if (ok)
                ok = query->exec(QStringLiteral("RELEASE launcher_batch"));
            if (!ok) {
                // On any failure after the savepoint opened, its changes are rolled back and the
                // savepoint released, leaving any surrounding transaction as it was.
                query->exec(QStringLiteral("ROLLBACK TO launcher_batch"));
                query->exec(QStringLiteral("RELEASE launcher_batch"));
            }
            query->clear();
        }
    }
    qDebug().noquote() << QString::fromLatin1(name) + QStringLiteral(" result:") << ok;
    return ok;
}

bool database::run(const QString &sql, const QVariantList &values)
{
    // Every helper runs through this one shared query, so a later call discards an earlier result
    // set; values bind to the ? placeholders in order. Callers check opened first, since the query
    // exists only after open.
    if (!query->prepare(sql))
        return false;
    for (const QVariant &value : values)
        query->addBindValue(value);
    return query->exec();
}

int database::write(const QString &sql, const QVariantList &values, bool logStatement)
{
    if (!opened)
        return -1;
    if (logStatement)
        qDebug().noquote() << sql;
    return run(sql, values) ? 1 : 0;
}

bool database::readRows(const QString &sql, const QVariantList &values, QList<QSqlRecord> &rows)
{
    if (!opened || !run(sql, values))
        return false;
    // Rows are appended to the list, and finish() releases the result set once all are read; an
    // empty result still counts as success.
    while (query->next())
        rows.append(query->record());
    query->finish();
    return true;
}

bool database::readRowsOrLog(const QString &sql, const QVariantList &values, QList<QSqlRecord> &rows,
                             const QString &failLabel)
{
    if (!opened)
        return false;
    if (readRows(sql, values, rows))
        return true;
    qDebug().noquote() << failLabel + QStringLiteral("exec ") + sql + QStringLiteral(" fail") << query->lastError().text();
    return false;
}

bool database::countRows(const QString &sql, const QVariantList &values, const char *logLabel, int *count)
{
    if (!opened)
        return false;
    qDebug().noquote() << logLabel << sql;
    QList<QSqlRecord> rows;
    if (!readRows(sql, values, rows) || rows.isEmpty())
        return false;
    *count = rows.first().value(0).toInt();
    return true;
}

QStringList database::loadIds(const QString &sql, const QVariantList &values, const QString &failLabel)
{
    QStringList ids;
    if (!opened)
        return ids;
    qDebug().noquote() << sql;
    QList<QSqlRecord> rows;
    // A failed query is logged by readRowsOrLog and gives an empty list.
    readRowsOrLog(sql, values, rows, failLabel);
    for (const QSqlRecord &row : rows)
        ids << row.value(0).toString();
    return ids;
}

QStringList database::loadFailedTaskIdsByReasonEnding(const QString &table, const QString &tenantId,
                                                     const QString &userId, const QString &ending)
{
    const bool uploads = table == DbName::TskUpload;
    if (!uploads && table != DbName::TskDownload) {
        qWarning() << "loadFailedTaskIdsByReasonEnding unknown table:" << table;
        return {};
    }
    // The tables name the user and the reason differently; a file of an upload goes with its task.
    const QString user = uploads ? QStringLiteral("CREATEUSERID") : DbName::UserId;
    const QString reason = uploads ? QStringLiteral("ERRORDESC") : QStringLiteral("ERRORINFO");
    // Only uploads restrict to rows whose PARENTID is empty, the top-level tasks.
    const QString topLevel = uploads ? QStringLiteral(" and PARENTID=''") : QString();
    // STATUS is compared with the failed value of the table's own status enum. The ending is bound
    // three times, for the length check and both sides of the suffix test: with ending "X1" and
    // reason "abcX1", length 5 ≥ 2 and substr(reason, -2) is "X1", so the task is listed, oldest
    // first.
    const int failed = uploads ? int(UploadFailed) : int(DownloadFailed);
    // Compared as text: LIKE would read "%" and "_" in the ending as patterns.
    return loadIds(QStringLiteral("select ID from %1 where TENANTID=? and %2=? and STATUS=?%3 "
                                  "and length(%4)>=length(?) and substr(%4,-length(?))=? order by CREATED asc")
                       .arg(table, user, topLevel, reason),
                   {text(tenantId), text(userId), failed, ending, ending, ending},
                   QStringLiteral("loadFailedTaskIdsByReasonEnding "));
}

bool database::readForward(QSqlQuery &rows, const QString &sql, const QVariantList &values)
{
    if (!opened)
        return false;
    qDebug().noquote() << sql;
    // Forward-only is set before prepare and exec, so a large result need not be kept in memory.
    // The caller's own query is used, so the shared one stays free.
    rows.setForwardOnly(true);
    bool ok = rows.prepare(sql);
    if (ok) {
        for (const QVariant &value : values)
            rows.addBindValue(value);
        ok = rows.exec();
    }
    if (!ok)
        qDebug().noquote() << QStringLiteral("exec ") + sql + QStringLiteral(" fail") << rows.lastError().text();
    // On success the rows are positioned before the first record, and the caller steps through
    // them with next().
    return ok;
}
