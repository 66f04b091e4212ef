#include "testinstalltree.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#ifndef RUN_SCRIPT
#error "RUN_SCRIPT must name scripts/run"
#endif

// scripts/run as a user meets it in the terminal, with stand-in programs in a temporary build
// folder: a stand-in platform and a Launcher that write planted lines to their logs.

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
               // The platform names itself, reports one error of its own and runs until ended.
               && writeProgram(build + QStringLiteral("/standin/standin-platform"),
                               "#!/bin/sh\n"
                               "echo \"args $*\" > \"$STANDIN_ARGS\"\n"
                               "printf 'url http://127.0.0.1:9\\ntenant sample-org\\nuser sample sample\\n"
                               "password pw\\nready\\n'\n"
                               "echo 'request GET /planted/ordinary/request'\n"
                               "echo 'standin-platform: planted platform error'\n"
                               "exec sleep 300\n")
               // The client logs an ordinary line and an error, then ends when the test says so.
               && writeProgram(build + QStringLiteral("/stage/bin/Launcher"),
                               "#!/bin/sh\n"
                               "echo 'planted ordinary client line'\n"
                               "echo '2026-01-01 [Critical] planted client error' >&2\n"
                               "while [ ! -e \"$LAUNCHER_END\" ]; do sleep 0.1; done\n")
               && QDir().mkpath(build + QStringLiteral("/stage/conf"))
               && QDir().mkpath(build + QStringLiteral("/stage/db"))
               && QFile::copy(TestInstallTree::shippedDatabasePath(), databasePath())
               && QFile::setPermissions(databasePath(), QFile::ReadOwner | QFile::WriteOwner);
    }
    bool ok() const { return m_ok; }
    QString path(const QString &relative) const { return m_dir.path() + QLatin1Char('/') + relative; }
    QString databasePath() const { return path(QStringLiteral("stage/db/ekolte.sqlitedb")); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("BUILD_DIR"), m_dir.path());
        env.insert(QStringLiteral("STANDIN_DATA"), path(QStringLiteral("standin-data")));
        env.insert(QStringLiteral("PATH"), path(QStringLiteral("tools:")) + env.value(QStringLiteral("PATH")));
        env.insert(QStringLiteral("STANDIN_ARGS"), path(QStringLiteral("standin-args.txt")));
        env.insert(QStringLiteral("LAUNCHER_END"), path(QStringLiteral("launcher-end")));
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

} // namespace

class TestRunScript : public QObject
{
    Q_OBJECT
private slots:
    void terminalShowsErrorsOnly_data();
    void terminalShowsErrorsOnly();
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

QTEST_GUILESS_MAIN(TestRunScript)
#include "tst_runscript.moc"
