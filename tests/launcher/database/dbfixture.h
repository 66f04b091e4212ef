#pragma once

#include <QMap>
#include <QScopedPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "database.h"
#include "testinstalltree.h"

// A store opened on a fresh copy of the shipped database (made by the build from the schema)
// in a temporary install tree, plus a second connection to look at the file directly.
class DbFixture
{
public:
    DbFixture()
    {
        if (!tree.isValid() || !tree.copyShippedDatabase())
            return;
        store.reset(new database);
        if (!store->open(tree.databasePath()))
            return;
        raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        raw.setDatabaseName(tree.databasePath());
        ready = raw.open();
    }
    ~DbFixture()
    {
        raw.close();
        raw = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    }

    // Runs a statement of the test itself on the raw connection.
    bool exec(const QString &sql)
    {
        QSqlQuery q(raw);
        return q.exec(sql);
    }
    QVariant scalar(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(raw);
        q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec() || !q.next())
            return QVariant();
        return q.value(0);
    }
    // The first column of every row of a read.
    QStringList column(const QString &sql)
    {
        QSqlQuery q(raw);
        QStringList values;
        if (q.exec(sql)) {
            while (q.next())
                values << q.value(0).toString();
        }
        return values;
    }
    int count(const QString &table) { return scalar(QStringLiteral("select count(*) from ") + table).toInt(); }

    TestInstallTree tree;
    QScopedPointer<database> store;
    QSqlDatabase raw;
    bool ready = false;
};

using Row = QMap<QString, QString>;
