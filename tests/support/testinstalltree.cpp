/*
 * Builds and fills the throwaway install tree a test runs programs in. The constructor lays out
 * the folders under a fresh temporary folder; the other methods put an ini file, programs and a
 * copy of the shipped database into it, and give an environment that keeps started programs inside
 * it. Database rows go through withDatabase, which opens a connection of its own for each call and
 * removes it afterward. The staged tree and shipped database paths come from the build as
 * TEST_STAGE_DIR and TEST_SHIPPED_DB, without which this file does not compile.
 */
#include "testinstalltree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QUuid>

#include <functional>

#ifndef TEST_STAGE_DIR
#error "TEST_STAGE_DIR must name the build's staged install tree"
#endif
#ifndef TEST_SHIPPED_DB
#error "TEST_SHIPPED_DB must name the build's shipped database"
#endif

// QTemporaryDir replaces the trailing XXXXXX with random characters, so two trees of the same test
// never share a folder.
TestInstallTree::TestInstallTree(const QString &iniText, const QString &folderName)
    : m_dir(QDir::tempPath() + QLatin1Char('/')
            + (folderName.isEmpty() ? QCoreApplication::applicationName() : folderName) + QStringLiteral("-XXXXXX"))
{
    // When the temporary folder could not be made, nothing is created and isValid() reports false.
    if (!m_dir.isValid())
        return;
    QDir root(m_dir.path());
    // mkpath makes missing parents too, so "bin/Clipdeck" also yields bin; conf has to exist
    // before writeIni below.
    for (const char *folder : {"conf", "db", "log", "temp", "data", "logo", "bin", "bin/Clipdeck"})
        root.mkpath(QString::fromLatin1(folder));
    // A null iniText writes no ini file while an empty one writes an empty file, so a test can set
    // up either case.
    if (!iniText.isNull())
        writeIni(iniText);
}

QString TestInstallTree::stageDir()
{
    return QStringLiteral(TEST_STAGE_DIR);
}

QString TestInstallTree::shippedDatabasePath()
{
    return QStringLiteral(TEST_SHIPPED_DB);
}

void TestInstallTree::writeIni(const QString &iniText) const
{
    QFile file(iniPath());
    // Truncate makes a shorter text replace a longer one wholly; a file that cannot be opened is
    // left as it is, with no report.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(iniText.toUtf8());
}

void TestInstallTree::removeIni() const
{
    QFile::remove(iniPath());
}

bool TestInstallTree::copyProgram(const QString &sourceFile, const QString &relativeTarget) const
{
    const QString target = programDir() + QLatin1Char('/') + relativeTarget;
    // Makes any subfolder that relativeTarget names.
    QDir().mkpath(QFileInfo(target).absolutePath());
    // QFile::copy does not overwrite an existing file, so an earlier copy is removed first.
    QFile::remove(target);
    // The copy gets the source's permissions plus the owner's execute bit, so it can be started
    // even when the source lacked that bit.
    return QFile::copy(sourceFile, target)
           && QFile::setPermissions(target, QFile::permissions(sourceFile) | QFile::ExeOwner);
}

bool TestInstallTree::copyStagedProgram(const QString &relativeProgram) const
{
    return copyProgram(stageDir() + QStringLiteral("/bin/") + relativeProgram, relativeProgram);
}

bool TestInstallTree::copyShippedDatabase() const
{
    // Removed first for the same reason: QFile::copy fails onto an existing file.
    QFile::remove(databasePath());
    // The copy is set to owner read and write only, so the programs under test can write to it
    // whatever the shipped file allows.
    return QFile::copy(shippedDatabasePath(), databasePath())
           && QFile::setPermissions(databasePath(), QFile::ReadOwner | QFile::WriteOwner);
}

bool TestInstallTree::makePrivateHome() const
{
    const QString run = path(QStringLiteral("run"));
    // Making home/.config also makes home. run is limited to its owner because XDG base directory
    // rules want a runtime folder that only its user can enter.
    return QDir().mkpath(path(QStringLiteral("home/.config"))) && QDir().mkpath(run)
           && QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QProcessEnvironment TestInstallTree::privateEnvironment() const
{
    // Starts from the test's own environment, so PATH and the like still hold; only the home,
    // config, runtime and platform entries are replaced.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), homeDir());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("home/.config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("run")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

namespace {

// Runs work on a connection of its own to the database file, then drops the connection.
bool withDatabase(const QString &path, const std::function<bool(QSqlDatabase &)> &work)
{
    // A fresh UUID name keeps this connection apart from the default one and from any other open
    // in the process.
    const QString name = QStringLiteral("testinstalltree-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // Short-circuits: work runs only when the file opened, and the result is false when either
        // step fails.
        ok = db.open() && work(db);
        db.close();
    }
    // The QSqlDatabase object left scope in the block above; removing the connection while it
    // still existed would make Qt warn that the connection is in use.
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace

bool TestInstallTree::addRow(const QString &table, const QMap<QString, QString> &columns) const
{
    return withDatabase(databasePath(), [&](QSqlDatabase &db) {
        // One "?" per column. QMap gives keys() and values in the same sorted order, so each bound
        // value lines up with its column: {"A":"1","B":"2"} gives insert into T(A,B) values(?,?)
        // with 1 then 2.
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        QSqlQuery query(db);
        // The table and column names go into the text as given; only the values are bound.
        query.prepare(QStringLiteral("insert into %1(%2) values(%3)")
                          .arg(table, QStringList(columns.keys()).join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
        for (const QString &value : columns)
            query.addBindValue(value);
        return query.exec();
    });
}

QList<QVariantMap> TestInstallTree::rows(const QString &table) const
{
    QList<QVariantMap> result;
    // The result of withDatabase is not checked, so an unopened file or a failed select just
    // leaves the list empty.
    withDatabase(databasePath(), [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("select * from %1").arg(table)))
            return false;
        while (query.next()) {
            QVariantMap row;
            // Each row maps field name to value; the map is sorted by key, so the table's column
            // order is not kept.
            const QSqlRecord record = query.record();
            for (int i = 0; i < record.count(); ++i)
                row.insert(record.fieldName(i), record.value(i));
            result.append(row);
        }
        return true;
    });
    return result;
}

bool TestInstallTree::addPortalLogin(const QString &tenantId, const QString &userId, const QString &userName,
                                     bool remember, bool autoLogin) const
{
    // ID gets a fresh UUID on each call, so repeated logins add separate rows; PASSWORD is empty
    // and LOGINTIME fixed, so only the arguments differ between rows.
    return addRow(QStringLiteral("CAM_LOGIN"), {{QStringLiteral("ID"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                                {QStringLiteral("TENANTID"), tenantId},
                                                {QStringLiteral("USERID"), userId},
                                                {QStringLiteral("USERNAME"), userName},
                                                {QStringLiteral("PASSWORD"), QString()},
                                                {QStringLiteral("LOGINTIME"), QStringLiteral("2026-01-01 08:00:00")},
                                                {QStringLiteral("TYPE"), QStringLiteral("0")},
                                                {QStringLiteral("REMEMBER"), remember ? "1" : "0"},
                                                {QStringLiteral("AUTOLOGIN"), autoLogin ? "1" : "0"}});
}
