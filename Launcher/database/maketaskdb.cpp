// Build tool: makes the shipped database file from the schema text.
// Usage: maketaskdb <schema.sql> <output.sqlitedb>

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTextStream>

// Splits the schema into statements by dropping each line whose trimmed text starts with "--" and
// then cutting at every ';'; pieces that are empty after trimming, such as the text after the last
// ';', are left out, so "create table t(a);\n-- note\ncreate index i on t(a);" gives two
// statements.
static QStringList statements(const QString &schema)
{
    QString code;
    for (const QString &line : schema.split(QLatin1Char('\n'))) {
        if (!line.trimmed().startsWith(QLatin1String("--")))
            code += line + QLatin1Char('\n');
    }
    QStringList result;
    for (const QString &part : code.split(QLatin1Char(';'))) {
        if (!part.trimmed().isEmpty())
            result << part.trimmed();
    }
    return result;
}

// Runs every statement inside one transaction on the connection named "maketaskdb", so either all
// of the schema is committed or none of it is.
static bool build(const QString &schemaPath, const QString &target, QString *error)
{
    QFile schemaFile(schemaPath);
    if (!schemaFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot read ") + schemaPath;
        return false;
    }
    const QString schema = QString::fromUtf8(schemaFile.readAll());
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maketaskdb"));
    db.setDatabaseName(target);
    if (!db.open()) {
        *error = db.lastError().text();
        return false;
    }
    // If the transaction cannot begin, ok is false, the loop stops before any statement and the
    // commit is skipped.
    bool ok = db.transaction();
    QSqlQuery query(db);
    for (const QString &statement : statements(schema)) {
        if (!ok)
            break;
        ok = query.exec(statement);
        // The loop stops at the first failing statement, so *error names that statement and its
        // SQL error.
        if (!ok)
            *error = statement + QStringLiteral(": ") + query.lastError().text();
    }
    ok = ok && db.commit();
    // The error is still empty only when beginning or committing the transaction failed, so the
    // connection's last error is used instead.
    if (!ok && error->isEmpty())
        *error = db.lastError().text();
    query.finish();
    db.close();
    return ok;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() != 3) {
        err << "usage: maketaskdb <schema.sql> <output.sqlitedb>\n";
        return 2;
    }
    const QString target = args.at(2);
    // The build writes to "<target>.part". A leftover part file from an earlier failed run is
    // removed first, so the schema always goes into an empty file.
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    QString error;
    const bool ok = build(args.at(1), partial, &error);
    // This runs after build has returned, so its database and query objects no longer hold the
    // named connection.
    QSqlDatabase::removeDatabase(QStringLiteral("maketaskdb"));
    // Replace the output only with a complete file, so a failed run leaves no half-made database.
    if (!ok || (QFile::exists(target) && !QFile::remove(target)) || !QFile::rename(partial, target)) {
        QFile::remove(partial);
        // When build succeeded but the old target could not be removed or the part file renamed,
        // the message falls back to "cannot write <target>".
        err << "maketaskdb: " << (error.isEmpty() ? QStringLiteral("cannot write ") + target : error) << '\n';
        return 1;
    }
    return 0;
}
