#include "testinstalltree.h"

#include <QDir>
#include <QFile>
#include <QProcess>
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

bool writeProgram(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size()
           && file.setPermissions(file.permissions() | QFile::ExeOwner);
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
                               "password pw\\nready\\n'\n"
                               "echo 'request GET /planted/ordinary/request'\n"
                               "echo 'standin-platform: planted platform error'\n"
                               "while [ ! -e \"$PLATFORM_END\" ]; do sleep 0.1; done\n"
                               "[ \"$(cat \"$PLATFORM_END\")\" = kill ] && kill -KILL $$\n"
                               "exit 3\n")
               // The client logs an ordinary line and errors, tells how the web engine is
               // started, starts the viewer when there is one, then ends when the test says so.
               && writeProgram(build + QStringLiteral("/stage/bin/Launcher"),
                               "#!/bin/sh\n"
                               "echo $$ > \"$LAUNCHER_END.pid\"\n"
                               "echo 'planted ordinary client line'\n"
                               "echo '2026-01-01 [Critical] planted client error' >&2\n"
                               "echo '[7:7:ERROR:planted_engine.cc(1)] planted web engine error' >&2\n"
                               "printf '%s' \"${QTWEBENGINE_CHROMIUM_FLAGS-unset}\" > \"$LAUNCHER_END.flags\"\n"
                               "viewer=\"$(dirname \"$0\")/Clipdeck/Clipdeck\"\n"
                               "[ -x \"$viewer\" ] && setsid \"$viewer\" 300 &\n"
                               "while [ ! -e \"$LAUNCHER_END\" ]; do sleep 0.1; done\n")
               && QDir().mkpath(build + QStringLiteral("/stage/conf"))
               && QDir().mkpath(build + QStringLiteral("/stage/db"))
               && QFile::copy(TestInstallTree::shippedDatabasePath(), databasePath())
               && QFile::setPermissions(databasePath(), QFile::ReadOwner | QFile::WriteOwner);
    }
    bool ok() const { return m_ok; }
    QString path(const QString &relative) const { return m_dir.path() + QLatin1Char('/') + relative; }
    // A viewer for the Launcher to start: a program of its own (a copy of sleep), so that it is
    // found by its program file as the real one is.
    bool addViewer() const
    {
        const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        return !sleep.isEmpty() && QDir().mkpath(path(QStringLiteral("stage/bin/Clipdeck")))
               && QFile::copy(sleep, viewerPath());
    }
    QString viewerPath() const { return path(QStringLiteral("stage/bin/Clipdeck/Clipdeck")); }
    QString databasePath() const { return path(QStringLiteral("stage/db/ekolte.sqlitedb")); }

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
        return env;
    }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
};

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

// The running processes of a program file.
QList<qint64> processesOf(const QString &program)
{
    QList<qint64> pids;
    const QString wanted = QFileInfo(program).canonicalFilePath();
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number && !processEnded(pid)
            && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() == wanted)
            pids << pid;
    }
    return pids;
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
            waitForFinished(5000);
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
    void terminalShowsErrorsOnly_data();
    void terminalShowsErrorsOnly();
    void ctrlCEndsEverything();
    void platformEndIsToldAtOnce_data();
    void platformEndIsToldAtOnce();
    void webEngineAsksForNoMissingGpu_data();
    void webEngineAsksForNoMissingGpu();
};

void TestRunScript::terminalShowsErrorsOnly_data()
{
    QTest::addColumn<QString>("rate"); // STANDIN_RATE, empty: unset
    QTest::newRow("no rate") << QString();
    QTest::newRow("a rate of 2 MiB/s") << "2";
}

void TestRunScript::terminalShowsErrorsOnly()
{
    QFETCH(QString, rate);
    if (QStandardPaths::findExecutable(QStringLiteral("bash")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        QSKIP("scripts/run needs bash and python3");

    FakeBuild build;
    QVERIFY(build.ok());
    QProcessEnvironment env = build.environment();
    if (!rate.isEmpty())
        env.insert(QStringLiteral("STANDIN_RATE"), rate);

    QProcess run;
    run.setProcessEnvironment(env);
    QString terminal; // what scripts/run writes to its stderr
    connect(&run, &QProcess::readyReadStandardError, this,
            [&] { terminal += QString::fromUtf8(run.readAllStandardError()); });
    run.start(QStringLiteral(RUN_SCRIPT), QStringList());
    QVERIFY(run.waitForStarted(10000));

    // Both errors reach the terminal while the client runs.
    QTRY_VERIFY2_WITH_TIMEOUT(terminal.contains(QStringLiteral("[Critical] planted client error"))
                                  && terminal.contains(QStringLiteral("standin-platform: planted platform error")),
                              qPrintable(terminal), 30000);
    QVERIFY(writeProgram(build.path(QStringLiteral("launcher-end")), ""));
    QVERIFY(run.waitForFinished(30000));
    terminal += QString::fromUtf8(run.readAllStandardError());
    QCOMPARE(run.exitCode(), 0);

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
    if (!canRunScript())
        QSKIP("scripts/run needs bash, python3 and setsid");
    FakeBuild build;
    QVERIFY(build.ok());
    QVERIFY(build.addViewer());
    ScriptRun run(build.environment());
    QVERIFY(run.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(processesOf(build.viewerPath()).size() == 1, 30000);
    const QList<qint64> viewers = processesOf(build.viewerPath());
    const qint64 launcher = readText(build.path(QStringLiteral("launcher-end.pid"))).trimmed().toLongLong();
    const qint64 platform = readText(build.path(QStringLiteral("standin-args.txt.pid"))).trimmed().toLongLong();
    QVERIFY(launcher > 0 && platform > 0);

    run.pressCtrlC();
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 130);
    const bool viewerEnded = QTest::qWaitFor([&] { return processEnded(viewers.first()); }, 10000);
    if (!viewerEnded)
        ::kill(pid_t(viewers.first()), SIGKILL);
    QVERIFY2(viewerEnded, "the viewer is still running");
    QVERIFY(processEnded(launcher));
    QVERIFY(processEnded(platform));
}

void TestRunScript::platformEndIsToldAtOnce_data()
{
    QTest::addColumn<QByteArray>("end"); // what the platform is told
    QTest::addColumn<QString>("told");
    QTest::newRow("ends with status 3") << QByteArray("exit") << "the stand-in platform ended with status 3;";
    QTest::newRow("is killed") << QByteArray("kill") << "the stand-in platform ended with status 137 (SIGKILL);";
}

// A platform that ends while the client runs is told on the terminal at once, with its status.
void TestRunScript::platformEndIsToldAtOnce()
{
    QFETCH(QByteArray, end);
    QFETCH(QString, told);
    if (!canRunScript())
        QSKIP("scripts/run needs bash, python3 and setsid");
    FakeBuild build;
    QVERIFY(build.ok());
    ScriptRun run(build.environment());
    QVERIFY(run.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(build.path(QStringLiteral("launcher-end.pid"))), 30000);

    QVERIFY(writeProgram(build.path(QStringLiteral("platform-end")), end));
    QTRY_VERIFY2_WITH_TIMEOUT(run.terminal().contains(told), qPrintable(run.terminal()), 30000);
    QVERIFY(run.state() == QProcess::Running);
    // With the end of the platform's output (whose ordinary lines stay off the terminal else).
    const QString after = run.terminal().section(told, 1);
    QVERIFY2(after.contains(QStringLiteral("request GET /planted/ordinary/request")), qPrintable(run.terminal()));
    QVERIFY(writeProgram(build.path(QStringLiteral("launcher-end")), ""));
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitCode(), 0);
    QCOMPARE(run.terminal().count(QStringLiteral("the stand-in platform ended")), 1);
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
    if (!canRunScript())
        QSKIP("scripts/run needs bash, python3 and setsid");
    FakeBuild build;
    QVERIFY(build.ok());
    QProcessEnvironment env = build.environment();
    if (!ownFlags.isNull())
        env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), ownFlags);
    ScriptRun run(env);
    QVERIFY(run.waitForStarted(10000));
    QTRY_VERIFY2_WITH_TIMEOUT(run.terminal().contains(QStringLiteral("planted web engine error")),
                              qPrintable(run.terminal()), 30000);
    QVERIFY(writeProgram(build.path(QStringLiteral("launcher-end")), ""));
    QVERIFY(run.waitForFinished(30000));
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
