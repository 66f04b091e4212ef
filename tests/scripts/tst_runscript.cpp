#include "localfiles.h"
#include "testinstalltree.h"
#include "waits.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>
#include <unistd.h>

#ifndef RUN_SCRIPT
#error "RUN_SCRIPT must name scripts/run"
#endif

// scripts/run as a user meets it in the terminal, with stand-in programs in a temporary build
// folder: a stand-in platform and a Launcher that write planted lines to their logs, and a
// viewer that the Launcher starts in a session of its own, as the real one is started.

namespace {

// A bound for what the script and its programs do, long enough for a machine whose cores are
// all busy.
constexpr int kWaitMs = kComesWithinMs;

bool writeProgram(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size()
           && file.setPermissions(file.permissions() | QFile::ExeOwner);
}

// Tells a stand-in program how to end: the file appears with its whole text at once, so that a
// program that finds it never reads it half written.
bool tell(const QString &path, const QByteArray &text)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A process that has ended: gone, or a zombie nobody collected yet.
bool processEnded(qint64 pid)
{
    const QString stat = readText(QStringLiteral("/proc/%1/stat").arg(pid));
    return stat.isEmpty() || stat.section(QLatin1String(") "), 1).startsWith(QLatin1Char('Z'));
}

// The build folder scripts/run expects, with the stand-in programs; cmake does nothing.
class FakeBuild
{
public:
    FakeBuild()
    {
        const QString build = m_dir.path();
        m_ok = m_dir.isValid() && writeProgram(build + QStringLiteral("/CMakeCache.txt"), "")
               && writeProgram(build + QStringLiteral("/tools/cmake"), "#!/bin/sh\nexit 0\n")
               // The platform names itself, reports one error of its own and runs until ended, or
               // until the test has it end with a status or be killed.
               && writeProgram(build + QStringLiteral("/standin/standin-platform"),
                               "#!/bin/sh\n"
                               "echo $$ > \"$STANDIN_ARGS.pid\"\n"
                               "echo \"args $*\" > \"$STANDIN_ARGS\"\n"
                               "printf 'url http://127.0.0.1:9\\ntenant sample-org\\nuser sample sample\\n"
                               "display-name 示例用户\\npassword pw\\nready\\n'\n"
                               "echo 'request GET /planted/ordinary/request'\n"
                               "echo 'standin-platform: planted platform error'\n"
                               "while [ ! -e \"$PLATFORM_END\" ]; do sleep 0.1; done\n"
                               "[ \"$(cat \"$PLATFORM_END\")\" = kill ] && kill -KILL $$\n"
                               "exit 3\n")
               // The client logs an ordinary line and errors on its console and tells how the
               // web engine is started. Unless the test has it end at once (as one that cannot
               // start, saying what the test has it say), it writes a line of its own log, starts
               // the viewer when there is one, and runs until the test has it end with a status,
               // be killed or restart: as the real one after a logout, it then starts a process
               // of itself, detached in a session of its own, and ends once that one runs (the
               // real one's start returns once the new program runs), or, told "restart-late",
               // only once that one has ended. The restarted one is told how to end through
               // files of its own (launcher-end.restarted).
               && writeProgram(build + QStringLiteral("/stage/bin/Launcher"),
                               "#!/bin/sh\n"
                               "end=\"$LAUNCHER_END\"\n"
                               "[ \"${1:-}\" = restartLauncher ] && end=\"$LAUNCHER_END.restarted\"\n"
                               "echo $$ > \"$end.pid\"\n"
                               "echo 'planted ordinary client line'\n"
                               "echo '2026-01-01 [Critical] planted client error' >&2\n"
                               "echo '[7:7:ERROR:planted_engine.cc(1)] planted web engine error' >&2\n"
                               "printf '%s' \"${QTWEBENGINE_CHROMIUM_FLAGS-unset}\" > \"$end.flags\"\n"
                               "finish() {\n"
                               "    how=\"$(cat \"$end\")\"\n"
                               "    [ \"$how\" = kill ] && kill -KILL $$\n"
                               "    case \"$how\" in restart*)\n"
                               "        restarted=\"$LAUNCHER_END.restarted.pid\"\n"
                               "        (setsid \"$0\" restartLauncher &)\n"
                               "        while [ ! -s \"$restarted\" ]; do sleep 0.1; done\n"
                               "        if [ \"$how\" = restart-late ]; then\n"
                               "            while kill -0 \"$(cat \"$restarted\")\" 2>/dev/null; do sleep 0.1; done\n"
                               "        fi\n"
                               "        exit 0;;\n"
                               "    esac\n"
                               "    exit \"${how:-0}\"\n"
                               "}\n"
                               "[ -e \"$end\" ] && { cat \"$end.says\" >&2; finish; }\n"
                               // Its own log is written some time after its start, as the real
                               // one's is: the script takes a log for the one it started by a
                               // time after the start, which the kernel gives in ticks of 10 ms
                               // and a file's time in coarser steps than a shell takes to write.
                               "sleep 0.1\n"
                               "echo \"[2026-01-01 10:00:00][Debug][0x1][main.cpp:1]planted own log line${1:+ of $1}\" "
                               ">> \"$(dirname \"$0\")/../log/log_20260101.txt\"\n"
                               "viewer=\"$(dirname \"$0\")/Clipdeck/Clipdeck\"\n"
                               // Only the viewer runs in the background: a program that
                               // outlives the Launcher goes to the script's watcher.
                               "if [ -x \"$viewer\" ]; then setsid sh -c "
                               "'echo \"(Clipdeck:1): GStreamer-WARNING **: planted viewer warning\" >&2; "
                               "exec \"$0\" 300' \"$viewer\" & fi\n"
                               "while [ ! -e \"$end\" ]; do sleep 0.1; done\n"
                               "finish\n")
               && QDir().mkpath(build + QStringLiteral("/stage/conf"))
               && QDir().mkpath(build + QStringLiteral("/stage/db"))
               && QDir().mkpath(build + QStringLiteral("/stage/log"))
               && QFile::copy(TestInstallTree::shippedDatabasePath(), databasePath())
               && QFile::setPermissions(databasePath(), QFile::ReadOwner | QFile::WriteOwner);
    }
    // A viewer or a restarted Launcher that the script did not end (the case failed) ends with
    // the case.
    ~FakeBuild()
    {
        for (const qint64 pid : viewers())
            ::kill(pid_t(pid), SIGKILL);
        const qint64 restarted = pidIn(QStringLiteral("launcher-end.restarted.pid"));
        if (restarted > 0 && !processEnded(restarted))
            ::kill(pid_t(restarted), SIGKILL);
    }
    bool ok() const { return m_ok; }
    QString path(const QString &relative) const { return m_dir.path() + QLatin1Char('/') + relative; }
    // A viewer for the Launcher to start: a program of its own (a copy of sleep), so that it is
    // found by its program file as the real one is. Its process first writes a warning of its
    // media framework to the console it has from the Launcher.
    bool addViewer() const
    {
        const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        return !sleep.isEmpty() && QDir().mkpath(path(QStringLiteral("stage/bin/Clipdeck")))
               && QFile::copy(sleep, viewerPath());
    }
    QString viewerPath() const { return path(QStringLiteral("stage/bin/Clipdeck/Clipdeck")); }
    // The running viewers; none without a viewer program (an empty path would match every
    // process whose program file is gone).
    QList<qint64> viewers() const
    {
        const QString program = QFileInfo(viewerPath()).canonicalFilePath();
        return program.isEmpty() ? QList<qint64>() : processesOf(program);
    }
    // The process id a stand-in program wrote to the file at relative; 0 when there is none.
    qint64 pidIn(const QString &relative) const { return readText(path(relative)).trimmed().toLongLong(); }
    QString databasePath() const { return path(QStringLiteral("stage/db/ekolte.sqlitedb")); }
    // The client's console output of the run (build/stage/log/run-<time>.log).
    QString clientOutput() const
    {
        const QDir log(path(QStringLiteral("stage/log")));
        const QStringList runs = log.entryList({QStringLiteral("run-*.log")}, QDir::Files);
        return runs.size() == 1 ? readText(log.filePath(runs.first())) : QString();
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("BUILD_DIR"), m_dir.path());
        env.insert(QStringLiteral("STANDIN_DATA"), path(QStringLiteral("standin-data")));
        env.insert(QStringLiteral("PATH"), path(QStringLiteral("tools:")) + env.value(QStringLiteral("PATH")));
        env.insert(QStringLiteral("STANDIN_ARGS"), path(QStringLiteral("standin-args.txt")));
        env.insert(QStringLiteral("LAUNCHER_END"), path(QStringLiteral("launcher-end")));
        env.insert(QStringLiteral("PLATFORM_END"), path(QStringLiteral("platform-end")));
        env.remove(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"));
        env.insert(QStringLiteral("TMPDIR"), m_dir.path());
        // The client may start without a display: it draws off screen.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
};

// Whether the terminal shows the script's insides: bash's own lines (a job line of a program that
// a signal ended, an error of the script) name the script's line.
bool showsScriptInsides(const QString &terminal)
{
    return terminal.contains(QRegularExpression(QStringLiteral(": line [0-9]+: ")));
}

// scripts/run in a process group of its own, as a shell runs a command in the foreground: a
// Ctrl+C in the terminal is SIGINT to that group.
class ScriptRun : public QProcess
{
public:
    explicit ScriptRun(const QProcessEnvironment &env)
    {
        setProcessEnvironment(env);
        connect(this, &QProcess::readyReadStandardError, this,
                [this] { m_terminal += QString::fromUtf8(readAllStandardError()); });
        start(QStringLiteral(RUN_SCRIPT), QStringList());
    }
    ~ScriptRun() override
    {
        if (state() != QProcess::NotRunning) {
            ::kill(-pid_t(processId()), SIGKILL);
            waitForFinished(kComesWithinMs);
        }
    }
    // What scripts/run wrote to its stderr so far.
    QString terminal()
    {
        m_terminal += QString::fromUtf8(readAllStandardError());
        return m_terminal;
    }
    void pressCtrlC() { ::kill(-pid_t(processId()), SIGINT); }

protected:
    void setupChildProcess() override { ::setpgid(0, 0); }

private:
    QString m_terminal;
};

bool canRunScript()
{
    return !QStandardPaths::findExecutable(QStringLiteral("bash")).isEmpty()
           && !QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty()
           && !QStandardPaths::findExecutable(QStringLiteral("setsid")).isEmpty();
}

} // namespace

class TestRunScript : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void terminalShowsErrorsOnly_data();
    void terminalShowsErrorsOnly();
    void ctrlCEndsEverything();
    void platformEndIsToldAtOnce_data();
    void platformEndIsToldAtOnce();
    void launcherFailureIsTold_data();
    void launcherFailureIsTold();
    void restartedLauncherIsWatched_data();
    void restartedLauncherIsWatched();
    void rememberedLoginNamesTheUserAsThePortal();
    void secondRunTouchesNothing();
    void sampleLibraryNoteOnlyWhenMade_data();
    void sampleLibraryNoteOnlyWhenMade();
    void displayIsNeeded_data();
    void displayIsNeeded();
    void webEngineAsksForNoMissingGpu_data();
    void webEngineAsksForNoMissingGpu();
};

void TestRunScript::init()
{
    if (!canRunScript())
        QSKIP("scripts/run needs bash, python3 and setsid");
}

void TestRunScript::terminalShowsErrorsOnly_data()
{
    QTest::addColumn<QString>("rate"); // STANDIN_RATE, empty: unset
    QTest::newRow("no rate") << QString();
    QTest::newRow("a rate of 2 MiB/s") << "2";
}

void TestRunScript::terminalShowsErrorsOnly()
{
    QFETCH(QString, rate);

    FakeBuild build;
    QVERIFY(build.ok());
    QProcessEnvironment env = build.environment();
    if (!rate.isEmpty())
        env.insert(QStringLiteral("STANDIN_RATE"), rate);
    ScriptRun run(env);
    QVERIFY(run.waitForStarted(kWaitMs));

    // Both errors reach the terminal while the client runs.
    QTRY_VERIFY2_WITH_TIMEOUT(
        run.terminal().contains(QStringLiteral("[Critical] planted client error"))
            && run.terminal().contains(QStringLiteral("standin-platform: planted platform error")),
        qPrintable(run.terminal()), kWaitMs);
    QVERIFY(tell(build.path(QStringLiteral("launcher-end")), ""));
    QVERIFY(run.waitForFinished(kWaitMs));
    const QString terminal = run.terminal();
    QVERIFY2(run.exitCode() == 0, qPrintable(terminal + build.clientOutput()));

    // Ordinary output stays in the logs, which came before the errors in the same files.
    QVERIFY2(!terminal.contains(QStringLiteral("planted ordinary")), qPrintable(terminal));
    QVERIFY2(!terminal.contains(QStringLiteral("/planted/ordinary/request")), qPrintable(terminal));
    const QString out = QString::fromUtf8(run.readAllStandardOutput());
    QVERIFY2(out.contains(QStringLiteral("stand-in platform at http://127.0.0.1:9")), qPrintable(out));

    // The rate is handed to the platform.
    const QString args = readText(build.path(QStringLiteral("standin-args.txt")));
    QCOMPARE(args.contains(QStringLiteral("--rate ") + rate), !rate.isEmpty());
}

// Ctrl+C in the terminal ends the trial: Launcher, the viewer it started in a session of its
// own, the stand-in platform and the script itself.
void TestRunScript::ctrlCEndsEverything()
{
    FakeBuild build;
    QVERIFY(build.ok());
    QVERIFY(build.addViewer());
    ScriptRun run(build.environment());
    QVERIFY(run.waitForStarted(kWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(build.viewers().size() == 1, kWaitMs);
    const QList<qint64> viewers = build.viewers();
    const qint64 launcher = readText(build.path(QStringLiteral("launcher-end.pid"))).trimmed().toLongLong();
    const qint64 platform = readText(build.path(QStringLiteral("standin-args.txt.pid"))).trimmed().toLongLong();
    QVERIFY(launcher > 0 && platform > 0);

    run.pressCtrlC();
    QVERIFY(run.waitForFinished(kWaitMs));
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 130);
    QVERIFY2(QTest::qWaitFor([&] { return processEnded(viewers.first()); }, kWaitMs), "the viewer is still running");
    QVERIFY(processEnded(launcher));
    QVERIFY(processEnded(platform));
    QVERIFY2(!showsScriptInsides(run.terminal()), qPrintable(run.terminal()));
}

void TestRunScript::platformEndIsToldAtOnce_data()
{
    QTest::addColumn<QByteArray>("end"); // what the platform is told
    QTest::addColumn<QString>("told");
    QTest::newRow("ends with status 3") << QByteArray("exit") << "the stand-in platform ended with status 3;";
    QTest::newRow("is killed") << QByteArray("kill") << "the stand-in platform ended with status 137 (SIGKILL);";
}

// A platform that ends while the client runs is told on the terminal at once, with its status
// and the end of its output, in the script's own words only.
void TestRunScript::platformEndIsToldAtOnce()
{
    QFETCH(QByteArray, end);
    QFETCH(QString, told);
    FakeBuild build;
    QVERIFY(build.ok());
    ScriptRun run(build.environment());
    QVERIFY(run.waitForStarted(kWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(build.path(QStringLiteral("launcher-end.pid"))), kWaitMs);

    QVERIFY(tell(build.path(QStringLiteral("platform-end")), end));
    // The end of the platform's output (whose ordinary lines stay off the terminal else) is
    // written after the line that tells the end.
    const QString lastLine = QStringLiteral("request GET /planted/ordinary/request");
    QTRY_VERIFY2_WITH_TIMEOUT(run.terminal().section(told, 1).contains(lastLine), qPrintable(run.terminal()),
                              kWaitMs);
    QVERIFY(run.state() == QProcess::Running);
    QVERIFY2(!showsScriptInsides(run.terminal()), qPrintable(run.terminal()));
    QVERIFY(tell(build.path(QStringLiteral("launcher-end")), ""));
    QVERIFY(run.waitForFinished(kWaitMs));
    QCOMPARE(run.exitCode(), 0);
    QCOMPARE(run.terminal().count(QStringLiteral("the stand-in platform ended")), 1);
}

void TestRunScript::launcherFailureIsTold_data()
{
    QTest::addColumn<QByteArray>("end");    // what Launcher is told: an exit status, or "kill"
    QTest::addColumn<bool>("atOnce");       // ends before it writes its own log, as one that cannot start
    QTest::addColumn<QByteArray>("says");   // what it says then
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QString>("shown");     // a line of the end shown, which the terminal shows else not
    QTest::addColumn<bool>("needsSession"); // the terminal says that the client needs a graphical session
    const QString ownLog = QStringLiteral("[main.cpp:1]planted own log line");
    const QByteArray noDisplay = "qt.qpa.xcb: could not connect to display :77\n"
                                 "This application failed to start because no Qt platform plugin could be "
                                 "initialized. Reinstalling the application may fix this problem.\n";
    QTest::newRow("ends with status 3")
        << QByteArray("3") << false << QByteArray() << 3 << "Launcher ended with status 3;" << ownLog << false;
    QTest::newRow("is killed") << QByteArray("kill") << false << QByteArray() << 137
                               << "Launcher ended with status 137 (SIGKILL);" << ownLog << false;
    QTest::newRow("cannot start") << QByteArray("1") << true << QByteArray() << 1 << "Launcher ended with status 1;"
                                  << "planted ordinary client line" << false;
    QTest::newRow("cannot open its display") << QByteArray("1") << true << noDisplay << 1
                                             << "Launcher ended with status 1;"
                                             << "could not connect to display :77" << true;
}

// A Launcher that fails is told with the end of what it wrote itself, not its viewer's output
// on the same console nor an earlier run's log, and the script ends with its status.
void TestRunScript::launcherFailureIsTold()
{
    QFETCH(QByteArray, end);
    QFETCH(bool, atOnce);
    QFETCH(QByteArray, says);
    QFETCH(int, status);
    QFETCH(QString, told);
    QFETCH(QString, shown);
    QFETCH(bool, needsSession);
    FakeBuild build;
    QVERIFY(build.ok());
    QVERIFY(build.addViewer());
    const QString earlierLog = build.path(QStringLiteral("stage/log/log_20251231.txt"));
    QVERIFY(tell(earlierLog, "[2025-12-31 10:00:00][Debug][0x1][main.cpp:1]planted earlier run\n"));
    const QString launcherEnd = build.path(QStringLiteral("launcher-end"));
    if (atOnce) {
        QVERIFY(tell(launcherEnd + QStringLiteral(".says"), says));
        QVERIFY(tell(launcherEnd, end));
    }

    ScriptRun run(build.environment());
    QVERIFY(run.waitForStarted(kWaitMs));
    if (!atOnce) {
        // The viewer runs, and its warning follows Launcher's lines on their console.
        QTRY_VERIFY_WITH_TIMEOUT(build.viewers().size() == 1, kWaitMs);
        QVERIFY2(build.clientOutput().contains(QStringLiteral("planted viewer warning")),
                 qPrintable(build.clientOutput()));
        QVERIFY(tell(launcherEnd, end));
    }
    QVERIFY(run.waitForFinished(kWaitMs));
    const QString terminal = run.terminal();
    QVERIFY2(terminal.contains(told), qPrintable(terminal));
    QVERIFY2(terminal.section(told, 1).contains(shown), qPrintable(terminal));
    QVERIFY2(!terminal.contains(QStringLiteral("planted viewer warning")), qPrintable(terminal));
    QVERIFY2(!terminal.contains(QStringLiteral("planted earlier run")), qPrintable(terminal));
    QCOMPARE(terminal.contains(QStringLiteral("the client needs a graphical session")), needsSession);
    QVERIFY2(!showsScriptInsides(terminal), qPrintable(terminal));
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), status);
    // The viewer its Launcher could not close is ended too.
    QTRY_VERIFY_WITH_TIMEOUT(build.viewers().isEmpty(), kWaitMs);
}

void TestRunScript::restartedLauncherIsWatched_data()
{
    QTest::addColumn<QByteArray>("end"); // what the restarted Launcher is told; null: Ctrl+C instead
    QTest::addColumn<bool>("atOnce");    // it ends at once, before the one that restarted it has ended
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("told"); // empty: nothing
    QTest::addColumn<QString>("shown"); // a line of the end shown after told
    const QString ownLog = QStringLiteral("planted own log line of restartLauncher");
    const QString saysAtOnce = QStringLiteral("planted restart failure");
    const QString restarted = QStringLiteral("the Launcher that 注销 restarted into ended with ");
    QTest::newRow("is killed") << QByteArray("kill") << false << 137 << restarted + "status 137 (SIGKILL);" << ownLog;
    QTest::newRow("ends with status 3") << QByteArray("3") << false << 3 << restarted + "status 3;" << ownLog;
    QTest::newRow("ends well") << QByteArray("") << false << 0 << QString() << QString();
    QTest::newRow("Ctrl+C") << QByteArray() << false << 130 << QString() << QString();
    QTest::newRow("ends with status 3 at once") << QByteArray("3") << true << 3 << restarted + "status 3;"
                                                << saysAtOnce;
    QTest::newRow("ends with status 5 at once") << QByteArray("5") << true << 5 << restarted + "status 5;"
                                                << saysAtOnce;
}

// A Launcher that the trial's Launcher restarts into (after a logout) is watched as the first one
// is: its failure is told, as the restarted one's, with its status and the end of its own log (of
// its console output when it could not start), the script ends with its status, also when the
// first one ends after it, and Ctrl+C ends it.
void TestRunScript::restartedLauncherIsWatched()
{
    QFETCH(QByteArray, end);
    QFETCH(bool, atOnce);
    QFETCH(int, status);
    QFETCH(QString, told);
    QFETCH(QString, shown);
    FakeBuild build;
    QVERIFY(build.ok());
    const QString restartedEnd = build.path(QStringLiteral("launcher-end.restarted"));
    if (atOnce) {
        QVERIFY(tell(restartedEnd + QStringLiteral(".says"), "planted restart failure\n"));
        QVERIFY(tell(restartedEnd, end));
    }
    ScriptRun run(build.environment());
    QVERIFY(run.waitForStarted(kWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(build.pidIn(QStringLiteral("launcher-end.pid")) > 0, kWaitMs);
    // The first one has written its own log some clock ticks before it restarts, as a running
    // Launcher has: the script tells whose log it is by the start time the kernel gives, in ticks
    // of 10 ms.
    const QString firstLog = build.path(QStringLiteral("stage/log/log_20260101.txt"));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(firstLog)
                                 && QFileInfo(firstLog).lastModified().msecsTo(QDateTime::currentDateTime()) > 50,
                             kWaitMs);
    QVERIFY(tell(build.path(QStringLiteral("launcher-end")), atOnce ? "restart-late" : "restart"));
    QTRY_VERIFY_WITH_TIMEOUT(build.pidIn(QStringLiteral("launcher-end.restarted.pid")) > 0, kWaitMs);
    const qint64 restarted = build.pidIn(QStringLiteral("launcher-end.restarted.pid"));
    if (!atOnce) {
        // The first one has ended; the trial goes on with the restarted one.
        QTRY_VERIFY_WITH_TIMEOUT(processEnded(build.pidIn(QStringLiteral("launcher-end.pid"))), kWaitMs);
        QVERIFY2(run.state() == QProcess::Running, qPrintable(run.terminal()));
        if (end.isNull())
            run.pressCtrlC();
        else
            QVERIFY(tell(restartedEnd, end));
    }
    QVERIFY2(run.waitForFinished(kWaitMs), qPrintable(run.terminal() + build.clientOutput()));
    const QString terminal = run.terminal();
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QVERIFY2(run.exitCode() == status, qPrintable(QString::number(run.exitCode()) + QLatin1Char('\n') + terminal));
    QVERIFY(processEnded(restarted));
    const bool endTold = terminal.contains(QStringLiteral("Launcher ended"))
                         || terminal.contains(QStringLiteral("restarted into ended"));
    QVERIFY2(!endTold || !told.isEmpty(), qPrintable(terminal));
    if (!told.isEmpty()) {
        QVERIFY2(terminal.contains(told), qPrintable(terminal));
        QVERIFY2(terminal.section(told, 1).contains(shown), qPrintable(terminal));
    }
    QVERIFY2(!showsScriptInsides(terminal), qPrintable(terminal));
}

// The automatic login that the script remembers names the sample user by the display name that a
// login through the portal page shows; the terminal gives the login name the portal page asks for.
void TestRunScript::rememberedLoginNamesTheUserAsThePortal()
{
    FakeBuild build;
    QVERIFY(build.ok());
    ScriptRun run(build.environment());
    QVERIFY(run.waitForStarted(kWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(build.pidIn(QStringLiteral("launcher-end.pid")) > 0, kWaitMs);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("remembered"));
        db.setDatabaseName(build.databasePath());
        QVERIFY(db.open());
        QSqlQuery query(QStringLiteral("select USERID, USERNAME, AUTOLOGIN from CAM_LOGIN"), db);
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("sample"));
        QCOMPARE(query.value(1).toString(), QStringLiteral("示例用户"));
        QCOMPARE(query.value(2).toString(), QStringLiteral("1"));
        QVERIFY(!query.next());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("remembered"));
    QVERIFY(tell(build.path(QStringLiteral("launcher-end")), ""));
    QVERIFY(run.waitForFinished(kWaitMs));
    QCOMPARE(run.exitCode(), 0);
    const QString out = QString::fromUtf8(run.readAllStandardOutput());
    QVERIFY2(out.contains(QStringLiteral("sample user: sample, password pw")), qPrintable(out));
}

// A second scripts/run on the same build folder says that the trial runs already and ends: it
// starts no stand-in platform, leaves Launcher.ini and the staged database alone and ends
// nothing of the first, which goes on.
void TestRunScript::secondRunTouchesNothing()
{
    FakeBuild build;
    QVERIFY(build.ok());
    ScriptRun first(build.environment());
    QVERIFY(first.waitForStarted(kWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(build.pidIn(QStringLiteral("launcher-end.pid")) > 0, kWaitMs);
    const qint64 launcher = build.pidIn(QStringLiteral("launcher-end.pid"));
    const qint64 platform = build.pidIn(QStringLiteral("standin-args.txt.pid"));
    const QString settings = build.path(QStringLiteral("stage/conf/Launcher.ini"));
    QVERIFY(tell(settings, "planted settings\n"));
    QFile database(build.databasePath());
    QVERIFY(database.open(QIODevice::ReadOnly));
    const QByteArray rows = database.readAll();
    database.close();

    ScriptRun second(build.environment());
    QVERIFY(second.waitForStarted(kWaitMs));
    QVERIFY(second.waitForFinished(kWaitMs));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 1);
    QVERIFY2(second.terminal().contains(QStringLiteral("the trial already runs")), qPrintable(second.terminal()));
    QVERIFY2(QString::fromUtf8(second.readAllStandardOutput()).isEmpty(), "the second run started something");
    QCOMPARE(readText(settings), QStringLiteral("planted settings\n"));
    QCOMPARE(build.pidIn(QStringLiteral("standin-args.txt.pid")), platform);
    QCOMPARE(build.pidIn(QStringLiteral("launcher-end.pid")), launcher);
    QVERIFY(database.open(QIODevice::ReadOnly));
    QCOMPARE(database.readAll(), rows);
    QVERIFY(!processEnded(launcher));
    QVERIFY(!processEnded(platform));
    QCOMPARE(first.state(), QProcess::Running);

    QVERIFY(tell(build.path(QStringLiteral("launcher-end")), ""));
    QVERIFY(first.waitForFinished(kWaitMs));
    QCOMPARE(first.exitCode(), 0);
    QVERIFY2(!first.terminal().contains(QStringLiteral("Launcher ended")), qPrintable(first.terminal()));
}

void TestRunScript::sampleLibraryNoteOnlyWhenMade_data()
{
    QTest::addColumn<bool>("library"); // the data folder holds a library already
    QTest::newRow("a fresh data folder") << false;
    QTest::newRow("a data folder with its library") << true;
}

// The terminal says that the sample library is made only at the start that makes it.
void TestRunScript::sampleLibraryNoteOnlyWhenMade()
{
    QFETCH(bool, library);
    FakeBuild build;
    QVERIFY(build.ok());
    if (library)
        QVERIFY(QDir().mkpath(build.path(QStringLiteral("standin-data")))
                && tell(build.path(QStringLiteral("standin-data/library.json")), "{}"));
    ScriptRun run(build.environment());
    QVERIFY(run.waitForStarted(kWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(build.pidIn(QStringLiteral("launcher-end.pid")) > 0, kWaitMs);
    QVERIFY(tell(build.path(QStringLiteral("launcher-end")), ""));
    QVERIFY(run.waitForFinished(kWaitMs));
    QCOMPARE(run.exitCode(), 0);
    const QString out = QString::fromUtf8(run.readAllStandardOutput());
    QVERIFY2(out.contains(QStringLiteral("starting the stand-in platform")), qPrintable(out));
    QCOMPARE(out.contains(QStringLiteral("makes the sample library in ") + build.path(QStringLiteral("standin-data"))),
             !library);
}

void TestRunScript::displayIsNeeded_data()
{
    QTest::addColumn<QString>("display");  // DISPLAY; null: unset
    QTest::addColumn<QString>("wayland");  // WAYLAND_DISPLAY; null: unset
    QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM; null: unset
    QTest::addColumn<bool>("starts");
    QTest::newRow("no display") << QString() << QString() << QString() << false;
    QTest::newRow("an X display") << ":0" << QString() << QString() << true;
    QTest::newRow("a Wayland display") << QString() << "wayland-0" << QString() << true;
    QTest::newRow("a Qt platform of the user's") << QString() << QString() << "offscreen" << true;
}

// Without a display the client cannot show a window: the script says that it needs a graphical
// session and starts nothing.
void TestRunScript::displayIsNeeded()
{
    QFETCH(QString, display);
    QFETCH(QString, wayland);
    QFETCH(QString, platform);
    QFETCH(bool, starts);
    FakeBuild build;
    QVERIFY(build.ok());
    QProcessEnvironment env = build.environment();
    const QList<QPair<QString, QString>> variables = {{QStringLiteral("DISPLAY"), display},
                                                      {QStringLiteral("WAYLAND_DISPLAY"), wayland},
                                                      {QStringLiteral("QT_QPA_PLATFORM"), platform}};
    for (const auto &variable : variables) {
        env.remove(variable.first);
        if (!variable.second.isNull())
            env.insert(variable.first, variable.second);
    }
    ScriptRun run(env);
    QVERIFY(run.waitForStarted(kWaitMs));
    if (starts) {
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(build.path(QStringLiteral("launcher-end.pid"))), kWaitMs);
        QVERIFY(tell(build.path(QStringLiteral("launcher-end")), ""));
    }
    QVERIFY(run.waitForFinished(kWaitMs));
    QCOMPARE(run.exitCode(), starts ? 0 : 1);
    QCOMPARE(run.terminal().contains(QStringLiteral("the client needs a graphical session")), !starts);
    QCOMPARE(QFileInfo::exists(build.path(QStringLiteral("standin-args.txt"))), starts);
}

void TestRunScript::webEngineAsksForNoMissingGpu_data()
{
    QTest::addColumn<QString>("ownFlags"); // QTWEBENGINE_CHROMIUM_FLAGS of the user; null: unset
    QTest::newRow("no flags of the user's") << QString();
    QTest::newRow("flags of the user's") << "--lang=zh-CN";
}

// Without a GPU the web engine is started without asking for one, with the user's own flags
// kept; its real errors still reach the terminal.
void TestRunScript::webEngineAsksForNoMissingGpu()
{
    QFETCH(QString, ownFlags);
    FakeBuild build;
    QVERIFY(build.ok());
    QProcessEnvironment env = build.environment();
    if (!ownFlags.isNull())
        env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), ownFlags);
    ScriptRun run(env);
    QVERIFY(run.waitForStarted(kWaitMs));
    QTRY_VERIFY2_WITH_TIMEOUT(run.terminal().contains(QStringLiteral("planted web engine error")),
                              qPrintable(run.terminal()), kWaitMs);
    QVERIFY(tell(build.path(QStringLiteral("launcher-end")), ""));
    QVERIFY(run.waitForFinished(kWaitMs));
    QCOMPARE(run.exitCode(), 0);

    const bool gpu = !QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System).isEmpty();
    QStringList expected;
    if (!ownFlags.isNull())
        expected << ownFlags;
    if (!gpu)
        expected << QStringLiteral("--disable-gpu");
    const QString flags = readText(build.path(QStringLiteral("launcher-end.flags")));
    QCOMPARE(flags, expected.isEmpty() ? QStringLiteral("unset") : expected.join(QLatin1Char(' ')));
}

QTEST_GUILESS_MAIN(TestRunScript)
#include "tst_runscript.moc"
