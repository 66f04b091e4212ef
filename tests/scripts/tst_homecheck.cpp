/*
 * Tests the home check in support/homecheck.cmake, which is run through cmake -P with STEP=record
 * before a test run and STEP=compare after it. Each data row builds a home in a temporary folder,
 * records its listing, then makes and removes entries and compares. The compare step must exit 0
 * when the row blames nothing. Otherwise it must exit 1 and name exactly one added or removed
 * entry, the blamed one. The listing file lives in a second temporary folder, so it never shows up
 * as a change in the home.
 */
#include "waits.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#ifndef HOME_CHECK
#error "HOME_CHECK must name tests/support/homecheck.cmake"
#endif

// home_before and home_after (support/homecheck.cmake) around a run, on a home of the case's own:
// the check fails on what the tests and their programs can have made, not on what the desktop's
// other programs make meanwhile.

namespace {

// An entry ending in '/' is made as a folder with its parents. Any other entry is made as an empty
// file after its parent folders are made.
bool makeEntry(const QString &home, const QString &entry)
{
    const QString path = home + QLatin1Char('/') + entry;
    if (entry.endsWith(QLatin1Char('/')))
        return QDir().mkpath(path);
    // The result of mkpath is ignored because a missing parent folder makes the open below fail,
    // and that result is returned.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

// Runs the check's step with HOME at home; its output in *output.
int runStep(const QString &home, const QString &list, const QString &step, QString *output)
{
    QProcess cmake;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    cmake.setProcessEnvironment(env);
    // Merging the channels lets the caller search one text, whether the script writes its report
    // to stdout or stderr.
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    cmake.start(QStringLiteral(CMAKE_COMMAND), {QStringLiteral("-DSTEP=") + step, QStringLiteral("-DLIST=") + list,
                                                QStringLiteral("-P"), QStringLiteral(HOME_CHECK)});
    // -1 on a timeout or a crash can never match the 0 or 1 that callers expect, so such a run
    // fails the case.
    if (!cmake.waitForFinished(kComesWithinMs))
        return -1;
    *output = QString::fromUtf8(cmake.readAll());
    return cmake.exitStatus() == QProcess::NormalExit ? cmake.exitCode() : -1;
}

} // namespace

class TestHomeCheck : public QObject
{
    Q_OBJECT
private slots:
    void blamesOnlyWhatTheTestsMake_data();
    void blamesOnlyWhatTheTestsMake();
};

void TestHomeCheck::blamesOnlyWhatTheTestsMake_data()
{
    QTest::addColumn<QStringList>("before"); // entries the home holds before the run
    QTest::addColumn<QStringList>("made");   // entries made during the run
    QTest::addColumn<QStringList>("gone");   // entries removed during the run
    QTest::addColumn<QString>("blamed");     // the change the check names; empty: it passes

    // This is the baseline home of an ordinary desktop, shared by the rows. Changes inside it by
    // unrelated programs must not be blamed.
    const QStringList desktopHome{".cache/", ".config/pulse/", ".local/share/", "Documents/"};
    QTest::newRow("nothing changes") << desktopHome << QStringList() << QStringList() << QString();
    // Even with many new entries and the removal of .config/pulse/, this row expects a pass,
    // because none of these changes come from the tests.
    QTest::newRow("other programs' caches and settings")
        << desktopHome
        << QStringList{".cache/gstreamer-1.0/", ".cache/mesa_shader_cache/", ".cache/fontconfig/",
                       ".config/vlc/", ".local/share/recently-used.xbel", "Music/",
                       // scripts/render-shell, which no test runs
                       ".cache/render_shell/"}
        << QStringList{".config/pulse/"} << QString();
    QTest::newRow("Qt's test-mode folder") << desktopHome << QStringList{".qttest/"} << QStringList()
                                           << "added   .qttest";
    QTest::newRow("a test program's settings") << desktopHome << QStringList{".config/tst_session.conf"}
                                               << QStringList() << "added   .config/tst_session.conf";
    QTest::newRow("the web engine data of Launcher") << desktopHome << QStringList{".local/share/Launcher/"}
                                                     << QStringList() << "added   .local/share/Launcher";
    QTest::newRow("the viewer's QML cache") << desktopHome << QStringList{".cache/Clipdeck/"} << QStringList()
                                            << "added   .cache/Clipdeck";
    QTest::newRow("the scheme handler")
        << desktopHome << QStringList{".local/share/applications/ekolt-launcher.desktop"} << QStringList()
        << "added   .local/share/applications/ekolt-launcher.desktop";
    QTest::newRow("the log-on entry") << desktopHome << QStringList{".config/autostart/ekolt-install.desktop"}
                                      << QStringList() << "added   .config/autostart/ekolt-install.desktop";
    // Desktop/notes.txt is made alongside the shortcut, yet only the .desktop file may be blamed.
    QTest::newRow("the desktop shortcut") << desktopHome + QStringList{"Desktop/"}
                                          << QStringList{"Desktop/协同客户端.desktop", "Desktop/notes.txt"}
                                          << QStringList() << "added   Desktop/协同客户端.desktop";
    // user-dirs.dirs is rewritten in the test so that 桌面 is the account's desktop folder. The
    // check must follow it and blame the folder made there.
    QTest::newRow("the download folder in the account's desktop folder")
        << desktopHome + QStringList{".config/user-dirs.dirs", "桌面/"} << QStringList{"桌面/DownloadPath/"}
        << QStringList() << "added   桌面/DownloadPath";
    QTest::newRow("a program's cache removed") << desktopHome + QStringList{".cache/standin-platform/"}
                                               << QStringList() << QStringList{".cache/standin-platform/"}
                                               << "removed .cache/standin-platform";
}

void TestHomeCheck::blamesOnlyWhatTheTestsMake()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, made);
    QFETCH(QStringList, gone);
    QFETCH(QString, blamed);
    QTemporaryDir home;
    QTemporaryDir work;
    QVERIFY(home.isValid() && work.isValid());
    for (const QString &entry : before)
        QVERIFY(makeEntry(home.path(), entry));
    // makeEntry left this file empty. Only rows that list it get the XDG_DESKTOP_DIR line pointing
    // at 桌面.
    QFile userDirs(home.filePath(QStringLiteral(".config/user-dirs.dirs")));
    if (userDirs.exists()) {
        QVERIFY(userDirs.open(QIODevice::WriteOnly));
        userDirs.write("# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/桌面\"\n");
        userDirs.close();
    }
    const QString list = work.filePath(QStringLiteral("home-before.txt"));
    QString output;
    // The record step must succeed first, or the compare step below has no listing to compare
    // against.
    QCOMPARE(runStep(home.path(), list, QStringLiteral("record"), &output), 0);

    for (const QString &entry : made)
        QVERIFY(makeEntry(home.path(), entry));
    // Each removed entry is a folder here, so removeRecursively deletes it along with everything
    // inside.
    for (const QString &entry : gone)
        QVERIFY(QDir(home.filePath(entry)).removeRecursively());
    const int status = runStep(home.path(), list, QStringLiteral("compare"), &output);
    QVERIFY2(status == (blamed.isEmpty() ? 0 : 1), qPrintable(output));
    if (!blamed.isEmpty()) {
        QVERIFY2(output.contains(blamed), qPrintable(output));
        // Counting the added and removed lines ensures the check names this one change and nothing
        // else from the row.
        QCOMPARE(output.count(QStringLiteral("  added ")) + output.count(QStringLiteral("  removed ")), 1);
    }
}

QTEST_GUILESS_MAIN(TestHomeCheck)
#include "tst_homecheck.moc"
