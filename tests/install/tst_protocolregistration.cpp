/*
 * Checks the DesktopEntry helpers that split Exec values, read the [Desktop Entry] group, write a
 * file only when its text changes, and quote program paths. It also runs the staged registration
 * shell script and reads back the entry that script wrote. Data-driven slots pair a _data method
 * that adds rows with a slot of the same name that fetches them. ScriptRun owns a temporary home,
 * so the entry and any link the script makes are removed when it goes out of scope.
 */
#include "desktopentry.h"
#include "testinstalltree.h"
#include "waits.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// The desktop entries that stand in for the registry entries, and the shipped registration
// script that writes the ekolt scheme handler.

namespace {

// The file name the script must write under XDG_DATA_HOME/applications; programPaths also requires
// it to be the only file there.
const QString kEntryId = QStringLiteral("ekolt-launcher.desktop");

// Path of the script in the staged tree; scriptDefaultsToItsOwnTree copies it into a fresh tree
// instead of running it in place.
QString stagedScript()
{
    return TestInstallTree::stageDir() + QStringLiteral("/data/eKOLTProtocol.sh");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Parent folders are created first, so paths inside subfolders work.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Runs the script with a private home; the xdg-mime of the machine, if any, writes there too.
struct ScriptRun
{
    // Removed with the struct, taking the entry and any link with it.
    QTemporaryDir home;
    // Stays -1 when the run times out or the script does not exit normally, so checks against 0 or
    // 2 fail.
    int exitCode = -1;
    // Standard output and error together, shown on failure.
    QString output;

    // Follows the XDG_DATA_HOME set in run().
    QString entryPath() const { return home.path() + QStringLiteral("/data/applications/") + kEntryId; }

    void run(const QString &script, const QStringList &arguments)
    {
        // Starts from the full system environment so PATH still finds the tools the script calls;
        // only the home and XDG folders are redirected.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        // With no desktop named, xdg tools take their generic path.
        for (const char *name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
            env.remove(QString::fromLatin1(name));
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        // Run through /bin/sh, so the script needs no executable bit.
        process.start(QStringLiteral("/bin/sh"), QStringList{script} + arguments);
        // On timeout QVERIFY fails and returns before exitCode is set.
        QVERIFY(process.waitForFinished(kComesWithinMs));
        exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        output = QString::fromUtf8(process.readAll());
    }
};

} // namespace

// Each private slot is a test case; a slot ending in _data supplies rows for the slot of the same
// name.
class TestProtocolRegistration : public QObject
{
    Q_OBJECT
private slots:
    void splitExec_data();
    void splitExec();
    void readGroupTakesTheEntryGroupOnly();
    void writeIfChangedLeavesEqualFile();
    void programPaths_data();
    void programPaths();
    void scriptDefaultsToItsOwnTree();
    void scriptRefusesBadPaths_data();
    void scriptRefusesBadPaths();
};

void TestProtocolRegistration::splitExec_data()
{
    // The C++ escapes are removed first: row "escaped quote inside quotes" is the file text
    // "a\\"b", string unescaping gives "a\"b", and quote rules give a"b.
    QTest::addColumn<QString>("value"); // as it stands in the file
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("plain") << "foo %u" << QStringList{"foo", "%u"};
    // Quotes keep the inner space, and the double space between arguments adds no empty argument.
    QTest::newRow("quoted with spaces") << "\"/opt/my app/run\"  %U" << QStringList{"/opt/my app/run", "%U"};
    QTest::newRow("escaped quote inside quotes") << "\"a\\\\\"b\"" << QStringList{"a\"b"};
    // File text "a\\\\b": string unescaping leaves a\\b inside the quotes, and the quote rule
    // leaves a\b.
    QTest::newRow("escaped backslash inside quotes") << "\"a\\\\\\\\b\"" << QStringList{"a\\b"};
    QTest::newRow("dollar and backtick") << "\"\\\\$x\\\\`y\"" << QStringList{"$x`y"};
    QTest::newRow("doubled percent") << "\"100%%\" 50%%" << QStringList{"100%", "50%"};
    // \s becomes a space at the string level, which then splits like any unquoted space.
    QTest::newRow("string escape for a space splits") << "a\\sb" << QStringList{"a", "b"};
    // An unclosed quote rejects the whole value rather than returning a partial list.
    QTest::newRow("unclosed quote") << "\"/opt/app %u" << QStringList{};
    QTest::newRow("empty") << "" << QStringList{};
}

void TestProtocolRegistration::splitExec()
{
    QFETCH(QString, value);
    QFETCH(QStringList, arguments);
    QCOMPARE(DesktopEntry::splitExec(value), arguments);
}

// readGroup must ignore keys in groups before and after [Desktop Entry], trim spaces around '=',
// keep the first of duplicate keys, and return an empty map for a missing file.
void TestProtocolRegistration::readGroupTakesTheEntryGroupOnly()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("e.desktop"));
    writeFile(path, "# comment\n"
                    "[Other]\nExec=wrong\n"
                    "[Desktop Entry]\n"
                    "Name = 协同客户端\n"
                    "Exec=right %u\n"
                    "Exec=second\n"
                    "[Desktop Action new]\nMimeType=nope\n");
    const QMap<QString, QString> values = DesktopEntry::readGroup(path);
    QCOMPARE(values.value(QStringLiteral("Exec")), QStringLiteral("right %u"));
    QCOMPARE(values.value(QStringLiteral("Name")), QStringLiteral("协同客户端"));
    QVERIFY(!values.contains(QStringLiteral("MimeType")));
    QVERIFY(DesktopEntry::readGroup(dir.filePath(QStringLiteral("missing.desktop"))).isEmpty());
}

// writeIfChanged creates the missing autostart folder and returns true in all three calls. The
// written flag and the modification time show whether the file was touched.
void TestProtocolRegistration::writeIfChangedLeavesEqualFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("autostart/a.desktop"));
    bool written = false;
    QVERIFY(DesktopEntry::writeIfChanged(path, QStringLiteral("x\n"), &written));
    QVERIFY(written);
    // Backdated an hour, so a rewrite would visibly move the time.
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    QVERIFY(DesktopEntry::writeIfChanged(path, QStringLiteral("x\n"), &written));
    QVERIFY(!written);
    // Compared in whole seconds, so sub-second precision of the stored time does not matter.
    QCOMPARE(QFileInfo(path).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
    QVERIFY(DesktopEntry::writeIfChanged(path, QStringLiteral("y\n"), &written));
    QVERIFY(written);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("y\n"));
}

// Program paths with the characters a desktop entry must escape: what the program writes reads
// back as the path; the shell script's entry starts the path, through a link of a plain path
// when xdg-open could not take the path itself.
void TestProtocolRegistration::programPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("plain");
    // Dots and dashes alone keep a path plain.
    QTest::newRow("plain") << "/opt/ekolt-2.1/bin/Launcher" << true;
    QTest::newRow("spaces") << "/opt/my tools/bin/Launcher" << false;
    QTest::newRow("quote, backtick, dollar") << "/opt/a\"b`c$HOME/bin/Launcher" << false;
    QTest::newRow("backslashes") << "/opt/a\\b\\\\c\\/Launcher" << false;
    QTest::newRow("percent signs") << "/opt/100%/%u/Launcher" << false;
    QTest::newRow("glob characters") << "/opt/a*b?/[c]/Launcher" << false;
    QTest::newRow("Chinese and a semicolon") << "/opt/协同 客户端;x/Launcher" << false;
    // A leading dash could read as an option, and a trailing space vanishes unless quoted.
    QTest::newRow("leading dash, trailing space") << "/-n /Launcher " << false;
}

void TestProtocolRegistration::programPaths()
{
    QFETCH(QString, path);
    QFETCH(bool, plain);

    QCOMPARE(DesktopEntry::isPlainArgument(path), plain);
    // The value must hold no line break and must split back to exactly the path and %u.
    const QString value = DesktopEntry::execValue(path, QStringLiteral("%u"));
    QVERIFY2(!value.contains(QLatin1Char('\n')), qPrintable(value));
    QCOMPARE(DesktopEntry::splitExec(value), (QStringList{path, QStringLiteral("%u")}));
    // A plain path stands unquoted, so every opener takes it.
    QCOMPARE(value == path + QStringLiteral(" %u"), plain);

    ScriptRun script;
    script.run(stagedScript(), {path});
    QVERIFY2(script.exitCode == 0, qPrintable(script.output));
    const QMap<QString, QString> entry = DesktopEntry::readGroup(script.entryPath());
    QCOMPARE(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
    QCOMPARE(entry.value(QStringLiteral("MimeType")), QStringLiteral("x-scheme-handler/ekolt;"));
    const QString exec = entry.value(QStringLiteral("Exec"));
    const QStringList arguments = DesktopEntry::splitExec(exec);
    // The script always writes a plain, unquoted program followed by %u.
    QCOMPARE(arguments.size(), 2);
    QCOMPARE(arguments.at(1), QStringLiteral("%u"));
    const QString program = arguments.at(0);
    QVERIFY2(DesktopEntry::isPlainArgument(program), qPrintable(exec));
    QCOMPARE(exec, program + QStringLiteral(" %u"));
    if (plain) {
        QCOMPARE(program, path);
    } else {
        // For "/opt/my tools/bin/Launcher" the Exec is "<home>/data/ekolt/Launcher %u", a symbolic
        // link to that path.
        QCOMPARE(program, script.home.path() + QStringLiteral("/data/ekolt/Launcher"));
        QCOMPARE(QFileInfo(program).symLinkTarget(), path);
    }
    // No temporary file is left beside the entry or the link.
    QCOMPARE(QDir(QFileInfo(script.entryPath()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QStringList{kEntryId});
    // QDir::System is needed because the link points at a path that does not exist, and broken
    // links are listed only with it.
    if (!plain)
        QCOMPARE(QDir(QFileInfo(program).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                                     | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("Launcher")});
}

// With no argument, the script must take Launcher from the program folder of the tree it sits in.
// The expected path is canonical, with links resolved.
void TestProtocolRegistration::scriptDefaultsToItsOwnTree()
{
    TestInstallTree tree;
    QVERIFY(tree.isValid());
    const QString script = tree.path(QStringLiteral("data/eKOLTProtocol.sh"));
    QVERIFY(QFile::copy(stagedScript(), script));

    ScriptRun run;
    run.run(script, {});
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    const QString launcher = QDir(tree.programDir()).canonicalPath() + QStringLiteral("/Launcher");
    const QMap<QString, QString> entry = DesktopEntry::readGroup(run.entryPath());
    QCOMPARE(DesktopEntry::splitExec(entry.value(QStringLiteral("Exec"))), (QStringList{launcher, "%u"}));
}

// A relative path and a path whose line break would inject a second Exec line must both end the
// script with code 2 and leave no entry.
void TestProtocolRegistration::scriptRefusesBadPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("relative") << "bin/Launcher";
    QTest::newRow("line break") << "/opt/a\nExec=/bin/evil/Launcher";
}

void TestProtocolRegistration::scriptRefusesBadPaths()
{
    QFETCH(QString, path);
    ScriptRun run;
    run.run(stagedScript(), {path});
    QCOMPARE(run.exitCode, 2);
    QVERIFY(!QFileInfo::exists(run.entryPath()));
}

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestProtocolRegistration)
#include "tst_protocolregistration.moc"
