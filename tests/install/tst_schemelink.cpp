#include "testinstalltree.h"
#include "waits.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// A link clicked in a browser: install registers the ekolt scheme in a private XDG tree, the
// system's own openers start the registered entry, and the running Launcher of an install tree
// whose path holds a space receives the link.

namespace {

constexpr int kTimeoutMs = kComesWithinMs;

const QString kIni = QStringLiteral("URL=http://127.0.0.1:9\n"
                                    "TWPXUrl=http://127.0.0.1:9/twpx\n"
                                    "loginMode=2\n"
                                    "OrgCode=tn1\n");

class SchemeTree : public TestInstallTree
{
public:
    SchemeTree()
        : TestInstallTree(kIni, QStringLiteral("ekolt link tree"))
    {
        m_ok = isValid() && m_home.isValid() && root().contains(QLatin1Char(' ')) && copyStagedProgram(QStringLiteral("Launcher"))
               && copyStagedProgram(QStringLiteral("install"))
               && QFile::copy(stageDir() + QStringLiteral("/data/eKOLTProtocol.sh"), path(QStringLiteral("data/eKOLTProtocol.sh")))
               && copyShippedDatabase() && makePrivateHome()
               // The user the link names asked this computer to log in automatically.
               && addPortalLogin(QStringLiteral("tn1"), QStringLiteral("u1"), QStringLiteral("用户一"), true, true);
    }
    bool ok() const { return m_ok; }

    // A private home (beside the tree: xdg-mime itself cannot take a home with a space), the
    // tree's runtime folder, and no desktop environment named.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = privateEnvironment();
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path() + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.path() + QStringLiteral("/.local/share"));
        for (const char *name : {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                 "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "LXQT_SESSION_CONFIG",
                                 "BROWSER"})
            env.remove(QString::fromLatin1(name));
        // No session bus: xdg-open's desktop detection asks it, and nothing is to start one.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        // xdg-open looks for a handler only when there is a display; Launcher runs offscreen.
        if (!env.contains(QStringLiteral("DISPLAY")) && !env.contains(QStringLiteral("WAYLAND_DISPLAY")))
            env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":99"));
        return env;
    }

private:
    QTemporaryDir m_home;
    bool m_ok = false;
};

// The running Launcher, ended with the case.
struct LauncherProcess
{
    QProcess process;
    QString log;
    ~LauncherProcess()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(kComesWithinMs)) {
            process.kill();
            process.waitForFinished(kComesWithinMs);
        }
    }
};

// Runs a program to its end; its exit code (-1 when it did not end) and its output. The output
// goes through a file: gio leaves the program it starts running, which would die writing to a
// closed pipe.
int runToEnd(const QString &program, const QStringList &arguments, const QProcessEnvironment &env, QString *output)
{
    QTemporaryDir dir;
    const QString outputFile = dir.filePath(QStringLiteral("output.txt"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(outputFile);
    process.setStandardErrorFile(outputFile, QIODevice::Append);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(kTimeoutMs);
    if (!finished) {
        process.kill();
        process.waitForFinished(kComesWithinMs);
    }
    QFile file(outputFile);
    *output = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    return finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

class TestSchemeLink : public QObject
{
    Q_OBJECT
private slots:
    void linkReachesRunningLauncher_data();
    void linkReachesRunningLauncher();
};

void TestSchemeLink::linkReachesRunningLauncher_data()
{
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QStringList>("arguments"); // the link follows
    QTest::addColumn<QString>("desktop");       // XDG_CURRENT_DESKTOP, empty: none

    QTest::newRow("xdg-open without a desktop environment") << "xdg-open" << QStringList() << QString();
    QTest::newRow("xdg-open on GNOME") << "xdg-open" << QStringList() << "GNOME";
    QTest::newRow("xdg-open on LXQt") << "xdg-open" << QStringList() << "LXQt";
    QTest::newRow("gio open") << "gio" << QStringList{"open"} << QString();
}

void TestSchemeLink::linkReachesRunningLauncher()
{
    QFETCH(QString, opener);
    QFETCH(QStringList, arguments);
    QFETCH(QString, desktop);

    const QString openerPath = QStandardPaths::findExecutable(opener);
    if (openerPath.isEmpty())
        QSKIP(qPrintable(opener + QStringLiteral(" is not installed (xdg-utils, libglib2.0-bin)")));
    // On GNOME xdg-open hands the link to gio.
    if (desktop == QLatin1String("GNOME") && QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty())
        QSKIP("gio is not installed (libglib2.0-bin)");

    SchemeTree tree;
    QVERIFY(tree.ok());
    const QProcessEnvironment env = tree.environment();

    QString output;
    QCOMPARE(runToEnd(tree.programDir() + QStringLiteral("/install"), {}, env, &output), 0);
    QVERIFY2(output.contains(QStringLiteral("execKOLTProtocolBat success")), qPrintable(output));

    LauncherProcess launcher;
    launcher.process.setProcessEnvironment(env);
    launcher.process.setProcessChannelMode(QProcess::MergedChannels);
    launcher.process.setWorkingDirectory(tree.root());
    connect(&launcher.process, &QProcess::readyRead, this,
            [&launcher] { launcher.log += QString::fromUtf8(launcher.process.readAll()); });
    launcher.process.start(tree.programDir() + QStringLiteral("/Launcher"), QStringList());
    QVERIFY(launcher.process.waitForStarted(kTimeoutMs));
    QTRY_VERIFY2_WITH_TIMEOUT(launcher.log.contains(QStringLiteral("tenantId:"))
                                  || launcher.process.state() == QProcess::NotRunning,
                              qPrintable(launcher.log), kTimeoutMs);
    QVERIFY2(launcher.process.state() == QProcess::Running, qPrintable(launcher.log));

    const QString link = QStringLiteral("ekolt://downloadTask/cre?appId=a1&userId=u1&tenantId=tn1&userName=%E7%94%A8");
    QProcessEnvironment openerEnv = env;
    if (!desktop.isEmpty())
        openerEnv.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), desktop);
    const int exitCode = runToEnd(openerPath, arguments + QStringList{link}, openerEnv, &output);
    QVERIFY2(exitCode == 0, qPrintable(QStringLiteral("%1 ended with %2: %3").arg(opener).arg(exitCode).arg(output)));

    // The started Launcher handed the link to the running one and ended.
    const QString received = QStringLiteral("DownloadManager messageReceived:  \"%1\"").arg(link);
    QTRY_VERIFY2_WITH_TIMEOUT(launcher.log.contains(received), qPrintable(launcher.log), kTimeoutMs);
    QVERIFY(launcher.process.state() == QProcess::Running);
}

QTEST_GUILESS_MAIN(TestSchemeLink)
#include "tst_schemelink.moc"
