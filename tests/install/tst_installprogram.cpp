/*
 * Runs the install program end to end in temporary trees and checks what it leaves behind. Each
 * test builds an InstallTree: a copy of the staged install program, the argument-recording program
 * copied in under the name Launcher, the shipped scheme script, the shipped settings database and
 * a private home. It then changes the database row, the script, an existing desktop entry or the
 * LauncherUpdate folder, and calls runInstall once or twice. The checks read install's merged log,
 * the desktop entries, the program folder's files and the argument record. Launcher's record is
 * polled with QTRY because it can appear after install has returned.
 */
#include "desktopentry.h"
#include "readpermissionsapply.h"
#include "testinstalltree.h"
#include "waits.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#ifndef ARG_RECORDER
#error "ARG_RECORDER must name the stand-in program that records its arguments"
#endif

// The install program run from temporary install trees: a stand-in Launcher records the
// arguments it is started with, and a private home takes the desktop entries.

namespace {

// The single argument install passes to Launcher in install mode; the record holds one argument
// per line, so checks compare it with a trailing newline.
const QString kStartArgument = QStringLiteral("install exe start Launcher arguments");
// Logged when the scheme entry already matches this tree, in which case the registration script is
// not run.
const QString kNoScriptRun = QStringLiteral("HKEY_CLASSES_ROOT\\eKOLT equals exists no need exe eKOLTProtocol.bat");
const QString kScriptRan = QStringLiteral("execKOLTProtocolBat success");
const QString kScriptFailed = QStringLiteral("execKOLTProtocolBat fail");
// Logged only when install actually starts Launcher; tests that expect no start search for the
// prefix "start Launcher Result" instead.
const QString kStarted = QStringLiteral("start Launcher Result: true");

// A file that cannot be opened reads as an empty array, so a missing file fails a content
// comparison instead of stopping the test.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Parent folders are made first, so callers can write into update subfolders directly; true only
// when every byte was written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The file is opened ReadWrite because setFileTime needs an open handle; the tests back-date
// entries this way so that any rewrite shows as a changed time.
bool setModified(const QString &path, const QDateTime &time)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime);
}

class InstallTree : public TestInstallTree
{
public:
    // && stops at the first failed step, so m_ok is true only when all of them succeeded; the
    // recorder is installed as Launcher so that install's start of Launcher writes the record.
    InstallTree()
    {
        m_ok = isValid() && copyStagedProgram(QStringLiteral("install"))
               && copyProgram(QStringLiteral(ARG_RECORDER), QStringLiteral("Launcher"))
               && QFile::copy(stageDir() + QStringLiteral("/data/eKOLTProtocol.sh"), scriptPath())
               && copyShippedDatabase() && makePrivateHome();
    }
    bool ok() const { return m_ok; }

    QString scriptPath() const { return path(QStringLiteral("data/eKOLTProtocol.sh")); }
    QString launcher() const { return programDir() + QStringLiteral("/Launcher"); }
    QString installProgram() const { return programDir() + QStringLiteral("/install"); }
    QString updateFolder() const { return programDir() + QStringLiteral("/LauncherUpdate"); }
    QString schemeEntry() const { return homeDir() + QStringLiteral("/.local/share/applications/ekolt-launcher.desktop"); }
    QString autostartEntry() const { return homeDir() + QStringLiteral("/.config/autostart/ekolt-install.desktop"); }
    QString argRecord() const { return path(QStringLiteral("launcher-args.txt")); }

    // install and its children inherit this environment, and schemeHandlerIsTheDefault reuses it
    // so xdg-mime sees the same home.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = privateEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), homeDir() + QStringLiteral("/.local/share"));
        // Tells the recorder which file to write, the same one argRecord() reads.
        env.insert(QStringLiteral("ENTRY_ARG_RECORD"), argRecord());
        // A fixed locale keeps the log's text independent of the host, so the string checks hold.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        // xdg-mime then keeps to the files of the private home.
        for (const char *name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
            env.remove(QString::fromLatin1(name));
        return env;
    }

    // Runs install to its end, under a normal account's file permissions; its log lines.
    QString runInstall() const
    {
        PermissionsApplyingProcess process;
        process.setProcessEnvironment(environment());
        // Merged channels put lines written to stdout or stderr into one text, where the tests
        // look for both.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(installProgram(), QStringList());
        // A run that outlasts the bound returns a text without any expected line, so the caller's
        // QVERIFY2 fails and prints it.
        if (!process.waitForFinished(kComesWithinMs))
            return QStringLiteral("install did not end");
        const QString output = QString::fromUtf8(process.readAll());
        // A crash or non-zero exit is reported in front of the log, which is kept so the failing
        // check still shows it.
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return QStringLiteral("install ended with %1\n").arg(process.exitCode()) + output;
        return output;
    }

    // Writes the start-on-power row.
    bool setStartOnPower(const QString &content) const
    {
        // Inner scope: the QSqlDatabase handle must be destroyed before removeDatabase, or Qt
        // reports the connection as still in use.
        bool ok = false;
        {
            // A named connection keeps the test's default connection untouched; content goes in as
            // raw text, so rows such as "true" or "" can be written to check that only "1" counts.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("startOnPower"));
            db.setDatabaseName(databasePath());
            if (db.open()) {
                QSqlQuery query(db);
                query.prepare(QStringLiteral("insert into COM_SETTING(TENANTID, USERID, CONTENT, UPDATE_TIME) "
                                             "values(?, ?, ?, ?)"));
                query.addBindValue(QStringLiteral("DefaultTenant-Admin-StartOnPower"));
                query.addBindValue(QStringLiteral("admin"));
                query.addBindValue(content);
                query.addBindValue(QStringLiteral("2024-01-01 00:00:00"));
                ok = query.exec();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("startOnPower"));
        return ok;
    }

    // The arguments Launcher was started with, one a line; null when it was not started.
    QString launcherArguments() const
    {
        // The exists check separates "never started" (null) from "started with no arguments" (an
        // existing, empty record).
        if (!QFileInfo::exists(argRecord()))
            return QString();
        return QString::fromUtf8(readAll(argRecord()));
    }

    // The first Exec argument of a desktop entry after checking its kind.
    static QStringList execOf(const QString &entryPath)
    {
        // Returns the whole split Exec line, for example {launcher, "%u"}; an entry whose Type is
        // not Application gives an empty list, so value(0) is then an empty string.
        const QMap<QString, QString> values = DesktopEntry::readGroup(entryPath);
        if (values.value(QStringLiteral("Type")) != QLatin1String("Application"))
            return {};
        return DesktopEntry::splitExec(values.value(QStringLiteral("Exec")));
    }

private:
    bool m_ok = false;
};

} // namespace

// Every slot builds its own InstallTree, so the cases share no files and can run in any order.
class TestInstallProgram : public QObject
{
    Q_OBJECT
private slots:
    void installWritesEntriesOnce();
    void schemeHandlerIsTheDefault();
    void startOnPower_data();
    void startOnPower();
    void registrationRepaired_data();
    void registrationRepaired();
    void registrationFailureDoesNotStopTheRun_data();
    void registrationFailureDoesNotStopTheRun();
    void updateAppliesRegularFilesOnly();
    void failedCopyKeepsOldFileAndEndsUpdate();
    void updateThatCannotRunLeavesInstallMode_data();
    void updateThatCannotRunLeavesInstallMode();
};

// The first run must register the scheme, write both entries and start Launcher; the second run
// must touch neither entry.
void TestInstallProgram::installWritesEntriesOnce()
{
    InstallTree tree;
    QVERIFY(tree.ok());
    QVERIFY(tree.setStartOnPower(QStringLiteral("1")));

    QString output = tree.runInstall();
    QVERIFY2(output.contains(kScriptRan), qPrintable(output));
    const QStringList schemeExec = InstallTree::execOf(tree.schemeEntry());
    QCOMPARE(schemeExec, (QStringList{tree.launcher(), QStringLiteral("%u")}));
    QVERIFY(DesktopEntry::readGroup(tree.schemeEntry())
                .value(QStringLiteral("MimeType"))
                .split(QLatin1Char(';'))
                .contains(QStringLiteral("x-scheme-handler/ekolt")));
    // The autostart entry runs install itself with no arguments, which is how later log-ons come
    // back into install mode.
    QCOMPARE(InstallTree::execOf(tree.autostartEntry()), QStringList{tree.installProgram()});
    QTRY_COMPARE_WITH_TIMEOUT(tree.launcherArguments(), kStartArgument + QLatin1Char('\n'), kComesWithinMs);

    // Entries that match are left alone.
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    QVERIFY(setModified(tree.schemeEntry(), old));
    QVERIFY(setModified(tree.autostartEntry(), old));
    // The record is removed so the second run's start of Launcher is seen on its own.
    QVERIFY(QFile::remove(tree.argRecord()));
    output = tree.runInstall();
    QVERIFY2(output.contains(kNoScriptRun), qPrintable(output));
    QVERIFY(!output.contains(kScriptRan));
    // Both sides are compared in whole seconds, since the file system may not keep finer times.
    QCOMPARE(QFileInfo(tree.schemeEntry()).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
    QCOMPARE(QFileInfo(tree.autostartEntry()).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
    QTRY_COMPARE_WITH_TIMEOUT(tree.launcherArguments(), kStartArgument + QLatin1Char('\n'), kComesWithinMs);
}

void TestInstallProgram::schemeHandlerIsTheDefault()
{
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        QSKIP("xdg-mime is not installed");
    InstallTree tree;
    QVERIFY(tree.ok());
    const QString output = tree.runInstall();
    QVERIFY2(output.contains(kScriptRan), qPrintable(output));

    QProcess query;
    query.setProcessEnvironment(tree.environment());
    // xdg-mime reads its associations from the private home because the same environment is passed
    // in.
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/ekolt")});
    QVERIFY(query.waitForFinished(kComesWithinMs));
    QCOMPARE(QString::fromUtf8(query.readAllStandardOutput()).trimmed(), QStringLiteral("ekolt-launcher.desktop"));
}

void TestInstallProgram::startOnPower_data()
{
    // A null content leaves the table without a row, while the empty text still writes one.
    QTest::addColumn<QString>("content"); // null: no row
    QTest::addColumn<bool>("withDatabase");
    QTest::addColumn<bool>("started");

    QTest::newRow("1") << "1" << true << true;
    QTest::newRow("0") << "0" << true << false;
    QTest::newRow("empty text") << "" << true << false;
    // Only the text "1" starts Launcher; the rows 0, empty and true must all give no start.
    QTest::newRow("the word true") << "true" << true << false;
    QTest::newRow("no row") << QString() << true << false;
    QTest::newRow("no database") << QString() << false << false;
}

void TestInstallProgram::startOnPower()
{
    QFETCH(QString, content);
    QFETCH(bool, withDatabase);
    QFETCH(bool, started);

    InstallTree tree;
    QVERIFY(tree.ok());
    // isNull rather than isEmpty, so the "empty text" row still writes a row.
    if (!content.isNull())
        QVERIFY(tree.setStartOnPower(content));
    // Without the database file install cannot read the setting; the check below expects the
    // failure line exactly in that row.
    if (!withDatabase)
        QVERIFY(QFile::remove(tree.databasePath()));

    const QString output = tree.runInstall();
    QVERIFY2(output.contains(QStringLiteral("---getSetting---")), qPrintable(output));
    QCOMPARE(output.contains(QStringLiteral("数据库连接失败！")), !withDatabase);
    // The rest of install mode ran all the same.
    QCOMPARE(InstallTree::execOf(tree.schemeEntry()).value(0), tree.launcher());
    QCOMPARE(InstallTree::execOf(tree.autostartEntry()), QStringList{tree.installProgram()});
    if (started) {
        QVERIFY(output.contains(kStarted));
        QTRY_COMPARE_WITH_TIMEOUT(tree.launcherArguments(), kStartArgument + QLatin1Char('\n'), kComesWithinMs);
    } else {
        // install has ended; a start would have been logged before it did.
        QVERIFY(!output.contains(QStringLiteral("start Launcher Result")));
        QVERIFY(tree.launcherArguments().isNull());
        // Opening a missing file with SQLite would create it, so a failed read must not leave a
        // new database behind.
        if (!withDatabase)
            QVERIFY2(!QFileInfo::exists(tree.databasePath()), "the database file must not be created");
    }
}

void TestInstallProgram::registrationRepaired_data()
{
    // The placeholders are replaced with the tree's Launcher path before the entry is written.
    QTest::addColumn<QString>("entry"); // @L@: the tree's Launcher, @U@: the same in upper case
    QTest::addColumn<bool>("scriptRuns");

    // Each row but the last differs from what install writes (another path, other letter case, no
    // scheme MimeType or a quoted Exec), so the script must run again.
    QTest::newRow("another tree's Launcher")
        << "[Desktop Entry]\nType=Application\nExec=\"/opt/old/bin/Launcher\" %u\nMimeType=x-scheme-handler/ekolt;\n"
        << true;
    QTest::newRow("this Launcher in other letter case")
        << "[Desktop Entry]\nType=Application\nExec=\"@U@\" %u\nMimeType=x-scheme-handler/ekolt;\n" << true;
    QTest::newRow("no scheme type")
        << "[Desktop Entry]\nType=Application\nExec=\"@L@\" %u\nMimeType=text/plain;\n" << true;
    // Written by earlier versions: xdg-open without a desktop environment cannot start it.
    QTest::newRow("this Launcher quoted")
        << "[Desktop Entry]\nType=Application\nExec=\"@L@\" %u\nMimeType=x-scheme-handler/ekolt;\n" << true;
    QTest::newRow("this Launcher unquoted")
        << "[Desktop Entry]\nType=Application\nExec=@L@ %u\nMimeType=x-scheme-handler/ekolt;\n" << false;
}

void TestInstallProgram::registrationRepaired()
{
    QFETCH(QString, entry);
    QFETCH(bool, scriptRuns);

    InstallTree tree;
    QVERIFY(tree.ok());
    // QString::replace returns a reference, so the chained calls apply both substitutions to
    // entry.
    entry.replace(QStringLiteral("@L@"), tree.launcher()).replace(QStringLiteral("@U@"), tree.launcher().toUpper());
    QVERIFY(writeFile(tree.schemeEntry(), entry.toUtf8()));

    const QString output = tree.runInstall();
    QCOMPARE(output.contains(kScriptRan), scriptRuns);
    QCOMPARE(output.contains(kNoScriptRun), !scriptRuns);
    // Whatever the starting entry, afterwards its Exec starts this tree's Launcher.
    QCOMPARE(InstallTree::execOf(tree.schemeEntry()).value(0), tree.launcher());
}

void TestInstallProgram::registrationFailureDoesNotStopTheRun_data()
{
    // An empty script means the shipped script is removed and nothing is written in its place.
    QTest::addColumn<QByteArray>("script"); // empty: no script
    QTest::addColumn<QString>("reason");

    QTest::newRow("no script") << QByteArray() << "eKOLTProtocol.bat file is not exists";
    QTest::newRow("script fails") << QByteArray("echo cannot register >&2\nexit 3\n") << "cannot register";
    // The script kills its own shell, so install sees an abnormal end instead of an exit code.
    QTest::newRow("script killed") << QByteArray("kill -9 $$\n") << "eKOLTProtocol ended with";
}

void TestInstallProgram::registrationFailureDoesNotStopTheRun()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, reason);

    InstallTree tree;
    QVERIFY(tree.ok());
    QVERIFY(tree.setStartOnPower(QStringLiteral("1")));
    // The shipped script is removed first; the row's script, if any, then takes its place.
    QVERIFY(QFile::remove(tree.scriptPath()));
    if (!script.isEmpty())
        QVERIFY(writeFile(tree.scriptPath(), script));

    const QString output = tree.runInstall();
    QVERIFY2(output.contains(reason), qPrintable(output));
    QVERIFY(output.contains(kScriptFailed));
    QVERIFY(!output.contains(kScriptRan));
    // A failed registration leaves no scheme entry, yet the autostart entry and Launcher's start
    // still follow.
    QVERIFY(!QFileInfo::exists(tree.schemeEntry()));
    QCOMPARE(InstallTree::execOf(tree.autostartEntry()), QStringList{tree.installProgram()});
    QTRY_COMPARE_WITH_TIMEOUT(tree.launcherArguments(), kStartArgument + QLatin1Char('\n'), kComesWithinMs);
}

void TestInstallProgram::updateAppliesRegularFilesOnly()
{
    InstallTree tree;
    QVERIFY(tree.ok());
    QVERIFY(tree.setStartOnPower(QStringLiteral("1")));
    const QString bin = tree.programDir();
    const QString update = tree.updateFolder();
    // The old Launcher is not executable: the new one must bring its own permissions.
    QVERIFY(QFile::remove(tree.launcher()));
    QVERIFY(writeFile(tree.launcher(), "#!/bin/sh\nexit 0\n"));
    QVERIFY(writeFile(bin + QStringLiteral("/lib.dat"), "old"));
    QVERIFY(writeFile(tree.path(QStringLiteral("secret.txt")), "outside"));

    QVERIFY(QDir().mkpath(update));
    QVERIFY(QFile::copy(QStringLiteral(ARG_RECORDER), update + QStringLiteral("/Launcher")));
    QVERIFY(writeFile(update + QStringLiteral("/lib.dat"), "new"));
    QVERIFY(writeFile(update + QStringLiteral("/README"), "read me"));
    QVERIFY(writeFile(update + QStringLiteral("/.hidden.txt"), "hidden"));
    QVERIFY(writeFile(update + QStringLiteral("/x.y/inner.txt"), "in a folder"));
    // A name holding a backslash, like the hidden file, subfolder, links and pipe below, must not
    // reach the program folder.
    QVERIFY(writeFile(update + QStringLiteral("/a\\b.txt"), "separator"));
#ifdef Q_OS_UNIX
    QVERIFY(QFile::link(tree.path(QStringLiteral("secret.txt")), update + QStringLiteral("/link.txt")));
    QVERIFY(QFile::link(tree.path(QStringLiteral("conf")), update + QStringLiteral("/folderlink.d")));
    // mkfifo returns 0 on success; the pipe is a named pipe, not a regular file, and must be
    // skipped.
    QCOMPARE(::mkfifo(QFile::encodeName(update + QStringLiteral("/pipe.txt")).constData(), 0600), 0);
#endif

    const QString output = tree.runInstall();
    QVERIFY2(output.contains(QStringLiteral("copy ") + update + QStringLiteral("/lib.dat success")), qPrintable(output));
    QCOMPARE(readAll(tree.launcher()), readAll(QStringLiteral(ARG_RECORDER)));
    QCOMPARE(readAll(bin + QStringLiteral("/lib.dat")), QByteArray("new"));
    QCOMPARE(readAll(bin + QStringLiteral("/README")), QByteArray("read me"));
    // Nothing else arrived, and no temporary copy was left behind.
    QStringList names = QDir(bin).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    // Only the three regular, non-hidden update files joined the programs the tree already held;
    // the update folder is gone once applied.
    QCOMPARE(names, (QStringList{"Clipdeck", "Launcher", "README", "install", "lib.dat"}));
    QVERIFY(!QFileInfo::exists(update));
    // The links' targets outside the update folder keep their content and existence.
    QCOMPARE(readAll(tree.path(QStringLiteral("secret.txt"))), QByteArray("outside"));
    QVERIFY(QFileInfo::exists(tree.path(QStringLiteral("conf"))));

    // Update mode does nothing else, and starts Launcher without arguments.
    // Started with no arguments: the record is there and empty (an empty text compares equal to
    // the null one of a program that has not run).
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(tree.argRecord()), kComesWithinMs);
    QCOMPARE(tree.launcherArguments(), QString(""));
    // No settings line shows that update mode skipped install mode's steps.
    QVERIFY(!output.contains(QStringLiteral("---getSetting---")));
    QVERIFY(!QFileInfo::exists(tree.schemeEntry()));
    QVERIFY(!QFileInfo::exists(tree.autostartEntry()));
}

void TestInstallProgram::failedCopyKeepsOldFileAndEndsUpdate()
{
    InstallTree tree;
    QVERIFY(tree.ok());
    QVERIFY(tree.setStartOnPower(QStringLiteral("0")));
    const QString bin = tree.programDir();
    const QString update = tree.updateFolder();
    // A folder in the way of lib.dat: the copy cannot be put in place.
    QVERIFY(writeFile(bin + QStringLiteral("/lib.dat/old.txt"), "old"));
    QVERIFY(writeFile(update + QStringLiteral("/lib.dat"), "new"));
    QVERIFY(writeFile(update + QStringLiteral("/other.dat"), "other"));

    QString output = tree.runInstall();
    QVERIFY2(output.contains(QStringLiteral("copy ") + update + QStringLiteral("/lib.dat fail")), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("kept old version: lib.dat")), qPrintable(output));
    QCOMPARE(readAll(bin + QStringLiteral("/lib.dat/old.txt")), QByteArray("old"));
    // other.dat is still applied: one failed copy does not stop the others.
    QCOMPARE(readAll(bin + QStringLiteral("/other.dat")), QByteArray("other"));
    // The update is over all the same.
    QStringList names = QDir(bin).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    QCOMPARE(names, (QStringList{"Clipdeck", "Launcher", "install", "lib.dat", "other.dat"}));
    // Started with no arguments: the record is there and empty (an empty text compares equal to
    // the null one of a program that has not run).
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(tree.argRecord()), kComesWithinMs);
    QCOMPARE(tree.launcherArguments(), QString(""));

    // The next log-on is install mode again: it writes the entries and keeps to the
    // start-on-power choice.
    QVERIFY(QFile::remove(tree.argRecord()));
    output = tree.runInstall();
    QVERIFY2(output.contains(QStringLiteral("---getSetting---")), qPrintable(output));
    QVERIFY2(!output.contains(QStringLiteral("start Launcher Result")), qPrintable(output));
    QVERIFY(QFileInfo::exists(tree.schemeEntry()));
    QVERIFY(QFileInfo::exists(tree.autostartEntry()));
    QVERIFY(tree.launcherArguments().isNull());
}

void TestInstallProgram::updateThatCannotRunLeavesInstallMode_data()
{
    // Paths may hold one subfolder level; the expected listing keeps only the first part of each.
    QTest::addColumn<QStringList>("updateFiles"); // relative to the update folder
    QTest::addColumn<QString>("readOnlyFolder");  // "bin", "update" or none
    QTest::addColumn<QString>("reason");

    const QString notApplied = QStringLiteral("update not applied, no entry can be made or removed in");
    QTest::newRow("program folder read-only") << QStringList{"lib.dat", "x.dat"} << "bin" << notApplied;
    QTest::newRow("update folder read-only") << QStringList{"lib.dat"} << "update" << notApplied;
    // Left behind by an update that could not remove its folder.
    QTest::newRow("empty update folder") << QStringList() << QString() << "update folder holds nothing to copy";
    QTest::newRow("only a subfolder") << QStringList{"x.y/inner.txt"} << QString()
                                      << "update folder holds nothing to copy";
}

// An update that cannot run keeps its files for a later attempt and leaves the run in install
// mode: the entries are written and the start-on-power choice followed.
void TestInstallProgram::updateThatCannotRunLeavesInstallMode()
{
    QFETCH(QStringList, updateFiles);
    QFETCH(QString, readOnlyFolder);
    QFETCH(QString, reason);

    // Running as root, install would ignore the read-only folder, so those rows cannot be shown.
    if (!readOnlyFolder.isEmpty() && !PermissionsApplyingProcess::appliesPermissions())
        QSKIP("root cannot give up its permission override for the programs it starts here");
    InstallTree tree;
    QVERIFY(tree.ok());
    QVERIFY(tree.setStartOnPower(QStringLiteral("1")));
    const QString bin = tree.programDir();
    const QString update = tree.updateFolder();
    QVERIFY(writeFile(bin + QStringLiteral("/lib.dat"), "old"));
    QVERIFY(QDir().mkpath(update));
    for (const QString &name : updateFiles)
        QVERIFY(writeFile(update + QLatin1Char('/') + name, "new " + name.toUtf8()));
    // With no read-only folder the update path is picked but never changed, since the permission
    // calls below depend on readOnlyFolder.
    const QString locked = readOnlyFolder == QLatin1String("bin") ? bin : update;
    const QFile::Permissions permissions = QFile::permissions(locked);
    if (!readOnlyFolder.isEmpty())
        QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));

    const QString output = tree.runInstall();
    // Permissions are restored before any check can end the test, so the temporary tree can still
    // be removed.
    if (!readOnlyFolder.isEmpty())
        QVERIFY(QFile::setPermissions(locked, permissions));
    QVERIFY2(output.contains(reason), qPrintable(output));
    // Nothing was applied and the update is there as it was.
    QCOMPARE(readAll(bin + QStringLiteral("/lib.dat")), QByteArray("old"));
    QVERIFY(!QFileInfo::exists(bin + QStringLiteral("/x.dat")));
    for (const QString &name : updateFiles)
        QCOMPARE(readAll(update + QLatin1Char('/') + name), "new " + name.toUtf8());
    QStringList names = QDir(update).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    QStringList expected;
    // For example "x.y/inner.txt" expects the folder name "x.y" in the listing.
    for (const QString &name : updateFiles)
        expected.append(name.section(QLatin1Char('/'), 0, 0));
    QCOMPARE(names, expected);
    // Install mode ran.
    QVERIFY2(output.contains(QStringLiteral("---getSetting---")), qPrintable(output));
    QCOMPARE(InstallTree::execOf(tree.schemeEntry()).value(0), tree.launcher());
    QCOMPARE(InstallTree::execOf(tree.autostartEntry()), QStringList{tree.installProgram()});
    // Install mode started Launcher with its start argument, as start-on-power is "1".
    QTRY_COMPARE_WITH_TIMEOUT(tree.launcherArguments(), kStartArgument + QLatin1Char('\n'), kComesWithinMs);
}

QTEST_GUILESS_MAIN(TestInstallProgram)
#include "tst_installprogram.moc"
