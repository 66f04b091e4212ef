/*
 * Runs the staged Launcher as a real child process inside a throwaway install tree, and checks
 * what it logs and how it exits. LauncherTree prepares the tree: the settings text, a copy of the
 * program, the shipped database if asked for, and a private home. LauncherRun starts one process
 * in that tree and collects its merged output into a growing text that has and waitFor search.
 * Hand-over tests start a second LauncherRun with a link as its argument, then wait until the
 * first process logs that link. They call waitForHandOvers first, because a second start only
 * succeeds once the running instance takes deliveries. Each LauncherRun kills its process when it
 * leaves scope, so a failed check leaves no Launcher running.
 */
#include "testinstalltree.h"
#include "waits.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <signal.h>
#endif

// The Launcher program run from a temporary install tree: start-up checks, the single-instance
// hand-over and the instance started by a restart.

namespace {

// What the program does here takes a few seconds alone and many times that with every core
// busy: the bound of a start, an end or a hand-over is far beyond both.
constexpr int kStartTimeoutMs = 120000;

// Settings text that passes every start-up check. Both URLs point at the loopback address, so no
// outside host is reached. Tests append keys to it, such as mountDisk or UseSoftwareOpenGL,
// instead of writing their own.
const QString kValidIni = QStringLiteral("URL=http://127.0.0.1:9\n"
                                         "TWPXUrl=http://127.0.0.1:9/twpx\n"
                                         "loginMode=1\n"
                                         "OrgCode=org1\n");

// Log line of the start link, the last one before the event loop runs.
QString startLinkLine(const QString &tenantId, const QString &userId, const QString &userName)
{
    // With empty arguments this gives tenantId: "" then two spaces, userId: "", two spaces,
    // userName: "". That is the line of a start without a link.
    return QStringLiteral("tenantId: \"%1\"  userId: \"%2\"  userName: \"%3\"").arg(tenantId, userId, userName);
}

// An install tree with the staged Launcher, a private home, config and runtime folder (so
// neither the developer's desktop nor a running Launcher is touched).
class LauncherTree : public TestInstallTree
{
public:
    // withDatabase false leaves the database out. startupFailures relies on this for its rows that
    // supply no database or build an odd file in its place.
    explicit LauncherTree(const QString &ini = kValidIni, bool withDatabase = true)
        : TestInstallTree(ini)
    {
        // && short-circuits, so once a step fails the later steps are not tried and ok() reports
        // false.
        m_ok = isValid() && copyStagedProgram(QStringLiteral("Launcher"))
               && (!withDatabase || copyShippedDatabase()) && makePrivateHome();
    }
    // The user tn1/u1 logs in automatically, so links naming that user are acted on.
    bool withAutomaticLogin() { return m_ok && addPortalLogin("tn1", "u1", "用户一", true, true); }
    bool ok() const { return m_ok; }
    // The path LauncherRun starts. startsAndPreparesTree also expects it in the Exec line of the
    // desktop entry.
    QString program() const { return programDir() + QStringLiteral("/Launcher"); }

private:
    bool m_ok = false;
};

// One Launcher process; killed when it goes out of scope.
class LauncherRun
{
public:
    // Starts the process at once. args follow the program name, and each entry of variables
    // overrides the same name in the tree's private environment. If the start fails, m_pid stays 0
    // and the state stays NotRunning, so waitFor gives up on its next poll.
    LauncherRun(const LauncherTree &tree, const QStringList &args = {}, const QHash<QString, QString> &variables = {})
    {
        // Merged channels put stdout and stderr into one stream, so output() searches both.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = tree.privateEnvironment();
        for (auto it = variables.cbegin(); it != variables.cend(); ++it)
            env.insert(it.key(), it.value());
        m_process.setProcessEnvironment(env);
        // Relative paths the program opens resolve inside the tree, not in the test's own
        // directory.
        m_process.setWorkingDirectory(tree.root());
        // readyRead only fires while the test's event loop runs, as it does in the qWait calls.
        // output() drains what is still buffered, so text that arrives between polls is not lost.
        QObject::connect(&m_process, &QProcess::readyRead,
                         [this] { m_output += QString::fromUtf8(m_process.readAll()); });
        m_process.start(tree.program(), args);
        if (m_process.waitForStarted(kStartTimeoutMs))
            m_pid = m_process.processId();
    }
    ~LauncherRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            // If a test left the process stopped with pause, resume sends SIGCONT before the kill.
            resume();
            m_process.kill();
            // The wait is bounded by kComesWithinMs, so a process that will not end cannot hold up
            // the test.
            m_process.waitForFinished(kComesWithinMs);
        }
    }

    QString output()
    {
        // The text only grows, so has() matches anything logged since the start, including lines
        // that came before an earlier wait.
        m_output += QString::fromUtf8(m_process.readAll());
        return m_output;
    }
    bool has(const QString &text) { return output().contains(text); }

    // Waits, with the event loop running, until the text has been logged.
    bool waitFor(const QString &text, int timeoutMs = kStartTimeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        // Polls every 20 ms through QTest::qWait, which keeps readyRead filling m_output. It gives
        // up once the timeout passes or the process has ended, then checks one last time, so text
        // logged just before the exit still counts.
        while (!has(text)) {
            if (timer.elapsed() > timeoutMs || m_process.state() == QProcess::NotRunning)
                return has(text);
            QTest::qWait(20);
        }
        return true;
    }
    bool waitForExit(int timeoutMs = kStartTimeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        // Returns false only on timeout. After an exit of any kind it drains the output once more,
        // so callers can read the final lines.
        while (m_process.state() != QProcess::NotRunning) {
            if (timer.elapsed() > timeoutMs)
                return false;
            QTest::qWait(20);
        }
        output();
        return true;
    }
    // Only Running counts. A process still Starting, or one that has ended, is not running, and
    // that ends the loop in waitForHandOvers.
    bool running() const { return m_process.state() == QProcess::Running; }
    int exitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    qint64 pid() const { return m_pid; }
    // On Unix terminate sends SIGTERM, so the program ends through its own shutdown rather than
    // being killed.
    void terminate()
    {
        m_process.terminate();
        m_process.waitForFinished(kStartTimeoutMs);
    }

#ifdef Q_OS_UNIX
    // SIGSTOP freezes the process without closing anything it holds, so a second start still
    // reaches it but gets no answer. m_paused lets resume and the destructor send SIGCONT only
    // when it is needed.
    void pause() { ::kill(pid_t(pid()), SIGSTOP); m_paused = true; }
    void resume()
    {
        if (m_paused)
            ::kill(pid_t(pid()), SIGCONT);
        m_paused = false;
    }
#else
    // Without pause there is nothing to undo.
    void resume() {}
#endif

private:
    QProcess m_process;
    // Everything read so far from the merged channels.
    QString m_output;
    // Stays 0 unless the start succeeded within the timeout.
    qint64 m_pid = 0;
    bool m_paused = false;
};

// A text without a link, which the task managers only log.
const QString kProbe = QStringLiteral("probe");

// The line the running instance logs when its DownloadManager gets a hand-over. For example,
// receivedLine("probe") gives DownloadManager messageReceived: followed by two spaces and "probe".
// The two spaces must match exactly.
QString receivedLine(const QString &message)
{
    return QStringLiteral("DownloadManager messageReceived:  \"%1\"").arg(message);
}

// Waits until the running instance takes hand-overs. Right after its start line it may still be
// busy building its window or opening the portal page, on a busy machine for longer than the 5 s
// a second start waits for the delivery; second starts hand it a probe until one is delivered
// (the probes of earlier ones may still arrive).
bool waitForHandOvers(LauncherRun &run, const LauncherTree &tree)
{
    QElapsedTimer timer;
    timer.start();
    // Each pass starts a fresh second Launcher with the probe and waits for it to end. Other
    // passes retry until the running instance ends or kStartTimeoutMs passes. This is why probes
    // from failed attempts may still show up in the log later.
    while (run.running() && timer.elapsed() < kStartTimeoutMs) {
        LauncherRun probe(tree, {kProbe});
        // A normal exit with code 0 means the running instance accepted the delivery. Only then is
        // its log checked for the probe.
        if (probe.waitForExit() && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return run.waitFor(receivedLine(kProbe));
    }
    return false;
}

QString logFolderText(const LauncherTree &tree)
{
    QString text;
    // For a missing folder entryList is empty. An unreadable file adds nothing. So an empty result
    // means no file log was written.
    const QDir dir(tree.path(QStringLiteral("log")));
    for (const QString &name : dir.entryList(QDir::Files)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

} // namespace

// Each slot builds its own tree, so runs share no settings, database or running instance.
class TestLauncherStartup : public QObject
{
    Q_OBJECT
private slots:
    void startupFailures_data();
    void startupFailures();
    void startsAndPreparesTree_data();
    void startsAndPreparesTree();
    void startLinkNamesTheUser_data();
    void startLinkNamesTheUser();
    void secondStartHandsOver_data();
    void secondStartHandsOver();
    void secondStartWithoutArgumentSendsNothing();
    void handOverNotDeliveredFails();
    void restartedInstanceTakesOverHandOvers_data();
    void restartedInstanceTakesOverHandOvers();
    void softwareOpenGLFromTheProgramsOwnPath();
    void signalEndsAsItsExit_data();
    void signalEndsAsItsExit();
};

void TestLauncherStartup::startupFailures_data()
{
    QTest::addColumn<QString>("ini");          // null: no settings file
    QTest::addColumn<QString>("database");     // "file", "none" or "folder"
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("notExpected");
    QTest::addColumn<bool>("inLogFile");

    // Each row expects exactly one of these texts, and others() lists the rest as texts that must
    // be absent. Each row therefore also shows which check stopped the start first.
    const QString noIni = QStringLiteral("Launcher.ini file is not exists");
    const QString noDb = QStringLiteral("数据库连接失败！");
    const QString noUrl = QStringLiteral("read hostAddress from Launcher.ini fail");
    const QString noTwpx = QStringLiteral("read twpxUrl from Launcher.ini fail");
    const QString noMode = QStringLiteral("read loginMode from Launcher.ini fail");
    const QString noOrg = QStringLiteral("read orgCode from Launcher.ini fail");
    const QStringList all = {noIni, noDb, noUrl, noTwpx, noMode, noOrg};
    auto others = [&](const QString &t) { QStringList l = all; l.removeAll(t); return l; };

    QTest::newRow("settings file missing, no database") << QString() << "none" << noIni << others(noIni) << false;
    QTest::newRow("settings file missing") << QString() << "file" << noIni << others(noIni) << false;
    QTest::newRow("database missing") << kValidIni << "none" << noDb << others(noDb) << false;
    QTest::newRow("database missing is told before a missing key")
        << "TWPXUrl=x\nloginMode=1\n" << "none" << noDb << others(noDb) << false;
    QTest::newRow("database path is a folder") << kValidIni << "folder" << noDb << others(noDb) << false;
    QTest::newRow("database of random bytes") << kValidIni << "random" << noDb << others(noDb) << false;
    QTest::newRow("empty database file") << kValidIni << "empty" << noDb << others(noDb) << false;
    QTest::newRow("database without the task tables") << kValidIni << "other" << noDb << others(noDb) << false;
    QTest::newRow("URL empty") << "URL=\nTWPXUrl=x\nloginMode=1\nOrgCode=o\n" << "file" << noUrl << others(noUrl)
                               << false;
    // The text has neither URL nor TWPXUrl, yet only the URL failure shows: the first failing key
    // check ends the start.
    QTest::newRow("URL is told before TWPXUrl") << "loginMode=1\n" << "file" << noUrl << others(noUrl) << false;
    QTest::newRow("TWPXUrl empty") << "URL=u\nTWPXUrl=\nloginMode=1\nOrgCode=o\n" << "file" << noTwpx
                                   << others(noTwpx) << false;
    QTest::newRow("loginMode absent") << "URL=u\nTWPXUrl=x\nOrgCode=o\n" << "file" << noMode << others(noMode)
                                      << false;
    QTest::newRow("loginMode 0") << "URL=u\nTWPXUrl=x\nloginMode=0\nOrgCode=o\n" << "file" << noMode
                                 << others(noMode) << false;
    QTest::newRow("loginMode not a number") << "URL=u\nTWPXUrl=x\nloginMode=abc\nOrgCode=o\n" << "file" << noMode
                                            << others(noMode) << false;
    QTest::newRow("OrgCode empty in login mode 2") << "URL=u\nTWPXUrl=x\nloginMode=2\nOrgCode=\n" << "file"
                                                   << noOrg << others(noOrg) << false;
    QTest::newRow("OrgCode absent") << "URL=u\nTWPXUrl=x\nloginMode=1\n" << "file" << noOrg << others(noOrg)
                                    << false;
    // logRecordToFile=1 is read before the missing TWPXUrl stops the start, so a file log already
    // exists. Every other row expects the log folder to be empty.
    QTest::newRow("file log already holds the failure")
        << "URL=u\nlogRecordToFile=1\nloginMode=1\nOrgCode=o\n" << "file" << noTwpx << others(noTwpx) << true;
}

void TestLauncherStartup::startupFailures()
{
    QFETCH(QString, ini);
    QFETCH(QString, database);
    QFETCH(QString, expected);
    QFETCH(QStringList, notExpected);
    QFETCH(bool, inLogFile);

    // Only "file" copies the shipped database. The other cases start without one, and the cases
    // that need it build their odd file below.
    LauncherTree tree(ini, database == QLatin1String("file"));
    QVERIFY(tree.ok());
    // "folder" puts a directory where the database file belongs.
    if (database == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(tree.databasePath()));
    // Files that are not the shipped database: the check names the file and the reason.
    QString reason;
    if (database == QLatin1String("random") || database == QLatin1String("empty")) {
        QFile file(tree.databasePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (database == QLatin1String("random")) {
            QByteArray noise(4096, '\0');
            for (int i = 0; i < noise.size(); ++i)
                noise[i] = char((i * 7919 + 13) % 251);
            file.write(noise);
            reason = QStringLiteral("file is not a database");
        } else {
            // "empty" leaves a zero-length file, and the expected reason names all four tables the
            // check requires.
            reason = QStringLiteral("missing tables: TSK_DOWNLOAD, TSK_UPLOAD, COM_SETTING, CAM_LOGIN");
        }
    } else if (database == QLatin1String("other")) {
        QVERIFY(tree.copyShippedDatabase());
        // "other" starts from the shipped database and drops one table through a separately named
        // connection, so the test's own database connection is not touched.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        db.setDatabaseName(tree.databasePath());
        QVERIFY(db.open());
        QSqlQuery(db).exec(QStringLiteral("drop table COM_SETTING"));
        db.close();
        // The last handle is dropped before removeDatabase, which avoids Qt's warning about a
        // connection still in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        reason = QStringLiteral("missing tables: COM_SETTING");
    }

    LauncherRun run(tree);
    QVERIFY(run.waitForExit());
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 255); // -1
    const QString output = run.output();
    QVERIFY2(output.contains(expected), qPrintable(output));
    for (const QString &text : notExpected)
        QVERIFY2(!output.contains(text), qPrintable(text));
    // No start line: the failure ended the program before it got that far.
    QVERIFY(!output.contains(QStringLiteral("tenantId:")));
    if (!reason.isEmpty()) {
        const QString detail = tree.databasePath() + QStringLiteral(": ");
        const int at = output.indexOf(expected);
        // Start of the line after the failure. That line must begin with the database path and a
        // colon, then name the reason. For "other" it ends with missing tables: COM_SETTING.
        const int next = output.indexOf(QLatin1Char('\n'), at) + 1;
        QVERIFY2(output.mid(next).startsWith(detail), qPrintable(output));
        QVERIFY2(output.mid(next).section(QLatin1Char('\n'), 0, 0).contains(reason), qPrintable(output));
    }
    // A failure reaches a file log only when the settings asked for one before the failing check.
    if (inLogFile)
        QVERIFY2(logFolderText(tree).contains(expected), qPrintable(logFolderText(tree)));
    else
        QVERIFY(logFolderText(tree).isEmpty());
}

void TestLauncherStartup::startsAndPreparesTree_data()
{
    QTest::addColumn<bool>("withDesktop");
    QTest::addColumn<bool>("mountFolderHasFile");
    QTest::newRow("desktop, empty mount folder") << true << false;
    QTest::newRow("no desktop, mount folder in use") << false << true;
}

void TestLauncherStartup::startsAndPreparesTree()
{
    QFETCH(bool, withDesktop);
    QFETCH(bool, mountFolderHasFile);

    // The test creates the folder z inside the tree, which mountDisk=z refers to.
    LauncherTree tree(kValidIni + QStringLiteral("mountDisk=z\n"));
    QVERIFY(tree.ok());
    const QString desktop = tree.homeDir() + QStringLiteral("/Desktop");
    if (withDesktop)
        QVERIFY(QDir().mkpath(desktop));
    QVERIFY(QDir().mkpath(tree.path(QStringLiteral("z"))));
    // With a file inside, the folder stays and the program logs that mkpath failed. When the
    // folder is empty, the program removes it.
    if (mountFolderHasFile) {
        QFile file(tree.path(QStringLiteral("z/left.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    LauncherRun run(tree);
    // The empty start line is what a start without a link logs.
    QVERIFY2(run.waitFor(startLinkLine(QString(), QString(), QString())), qPrintable(run.output()));
    QVERIFY(run.has(QStringLiteral("appPath: \"%1\"").arg(tree.programDir())));
    QVERIFY(run.has(QStringLiteral("iniFilePath: \"%1\"").arg(tree.iniPath())));
    QCOMPARE(QFileInfo::exists(tree.path(QStringLiteral("z"))), mountFolderHasFile);
    QCOMPARE(run.has(QStringLiteral("mkpath mountPoint fail:")), mountFolderHasFile);
    QVERIFY(!run.has(QStringLiteral("Launcher inRestart:")));

#ifndef Q_OS_WIN
    const QString shortcut = desktop + QStringLiteral("/协同客户端.desktop");
    QCOMPARE(QFileInfo::exists(shortcut), withDesktop);
    // The desktop entry appears only when the private home already has a Desktop folder.
    if (withDesktop) {
        QFile file(shortcut);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The tree's path is plain, so it stands unquoted.
        QVERIFY(QString::fromUtf8(file.readAll()).contains(QStringLiteral("Exec=%1\n").arg(tree.program())));
    } else {
        // Without a Desktop folder, the program does not create one.
        QVERIFY(!QFileInfo::exists(desktop));
    }
#endif
    // The event loop runs: a hand-over from a second start reaches it.
    QVERIFY2(waitForHandOvers(run, tree), qPrintable(run.output()));
    // Plain text is handed over and logged like a link, and the running instance stays up
    // afterwards.
    LauncherRun second(tree, {QStringLiteral("hello")});
    QVERIFY(second.waitForExit());
    QCOMPARE(second.exitCode(), 0);
    QVERIFY2(run.waitFor(receivedLine(QStringLiteral("hello"))), qPrintable(run.output()));
    QVERIFY(run.running());
}

void TestLauncherStartup::startLinkNamesTheUser_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("line");

    // The percent-encoded userName appears decoded in the start line.
    QTest::newRow("download link")
        << QStringList{"ekolt://downloadTask/cre?appId=a1&userId=u1&tenantId=tn1&userName=%E5%BC%A0%E4%B8%89"}
        << startLinkLine("tn1", "u1", "张三");
    QTest::newRow("ingest link")
        << QStringList{"ekolt://transfertask/ingest?taskID=t1&userID=u2&tenantID=tn2&userName=li"}
        << startLinkLine("tn2", "u2", "li");
    QTest::newRow("both commands: download wins, arguments joined")
        << QStringList{"ekolt://transfertask/ingest?taskID=t9&userID=u9&tenantID=tn9",
                       "ekolt://downloadTask/cre?userId=u1&tenantId=tn1&userName=bob"}
        << startLinkLine("tn1", "u1", "bob");
    QTest::newRow("no command") << QStringList{"hello"} << startLinkLine(QString(), QString(), QString());
}

void TestLauncherStartup::startLinkNamesTheUser()
{
    QFETCH(QStringList, args);
    QFETCH(QString, line);
    LauncherTree tree;
    QVERIFY(tree.ok());
    LauncherRun run(tree, args);
    // Waits for the start line, then checks its fields. The arguments are also logged joined with
    // nothing between them, which matters for the row with two arguments.
    QVERIFY2(run.waitFor(QStringLiteral("tenantId:")), qPrintable(run.output()));
    QVERIFY2(run.has(line), qPrintable(run.output()));
    QVERIFY(run.has(QStringLiteral("window main argStrParam: \"%1\"").arg(args.join(QString()))));
}

void TestLauncherStartup::secondStartHandsOver_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("variable"); // set to another name for the second start
    QTest::newRow("download link") << "ekolt://downloadTask/cre?appId=a1&userId=u1&tenantId=tn1" << QString();
    QTest::newRow("ingest link") << "ekolt://transfertask/ingest?taskID=t1&userID=u1&tenantID=tn1" << QString();
    // The same account under other names is the same instance.
    QTest::newRow("other USER") << "ekolt://downloadTask/cre?appId=a1&userId=u1&tenantId=tn1" << "USER";
    QTest::newRow("other USERNAME") << "ekolt://downloadTask/cre?appId=a1&userId=u1&tenantId=tn1" << "USERNAME";
}

void TestLauncherStartup::secondStartHandsOver()
{
    QFETCH(QString, link);
    QFETCH(QString, variable);
    LauncherTree tree;
    // Automatic login of tn1/u1 lets the first instance act on links that name that user.
    QVERIFY(tree.withAutomaticLogin());
    // USER and USERNAME get one shared name, so each row of the second start can change exactly
    // one of them.
    LauncherRun first(tree, {}, {{QStringLiteral("USER"), QStringLiteral("first")},
                                 {QStringLiteral("USERNAME"), QStringLiteral("first")}});
    QVERIFY2(first.waitFor(QStringLiteral("tenantId:")), qPrintable(first.output()));
    QVERIFY2(waitForHandOvers(first, tree), qPrintable(first.output()));

    QHash<QString, QString> variables{{QStringLiteral("USER"), QStringLiteral("first")},
                                      {QStringLiteral("USERNAME"), QStringLiteral("first")}};
    if (!variable.isEmpty())
        variables.insert(variable, QStringLiteral("second"));
    LauncherRun second(tree, {link}, variables);
    QVERIFY(second.waitForExit());
    QVERIFY2(second.exitCode() == 0, qPrintable(second.output()));
    // The second start logs its own pid and that an instance is running, then exits with 0 without
    // reaching the start line.
    QVERIFY(second.has(QStringLiteral("---main msg--- Launcher is in Running %1.").arg(second.pid())));
    QVERIFY(!second.has(QStringLiteral("tenantId:")));

    // Both managers of the first instance must log the link.
    QVERIFY2(first.waitFor(receivedLine(link)), qPrintable(first.output()));
    QVERIFY(first.waitFor(QStringLiteral("UploadManager messageReceived:  \"%1\"").arg(link)));
    QVERIFY(first.running());
}

void TestLauncherStartup::secondStartWithoutArgumentSendsNothing()
{
    LauncherTree tree;
    QVERIFY(tree.withAutomaticLogin());
    LauncherRun first(tree);
    QVERIFY(first.waitFor(QStringLiteral("tenantId:")));
    QVERIFY2(waitForHandOvers(first, tree), qPrintable(first.output()));

    LauncherRun empty(tree);
    QVERIFY(empty.waitForExit());
    QCOMPARE(empty.exitCode(), 0);
    // A second start without an argument only logs that the link is empty, and still exits with 0.
    QVERIFY(empty.has(QStringLiteral("window main get ekolt from argv[1] is empty")));

    // Besides the probes, a later hand-over is the first and only message the running instance
    // sees.
    const QString link = QStringLiteral("ekolt://downloadTask/cre?appId=a2&userId=u1&tenantId=tn1");
    LauncherRun later(tree, {link});
    QVERIFY(later.waitForExit());
    QCOMPARE(later.exitCode(), 0);
    QVERIFY(first.waitFor(QStringLiteral("UploadManager messageReceived:  \"%1\"").arg(link)));
    const QString output = first.output();
    // Every DownloadManager line minus the probe lines must leave exactly one: the link. So the
    // empty start handed nothing over.
    QCOMPARE(output.count(QStringLiteral("DownloadManager messageReceived:")) - output.count(receivedLine(kProbe)), 1);
    QVERIFY(output.contains(receivedLine(link)));
}

void TestLauncherStartup::handOverNotDeliveredFails()
{
#ifndef Q_OS_UNIX
    QSKIP("needs a way to stall the running instance");
#else
    LauncherTree tree;
    QVERIFY(tree.ok());
    LauncherRun first(tree);
    QVERIFY(first.waitFor(QStringLiteral("tenantId:")));
    first.pause(); // still listening, never answers

    QElapsedTimer timer;
    timer.start();
    LauncherRun second(tree, {QStringLiteral("ekolt://downloadTask/cre?appId=a1")});
    QVERIFY(second.waitForExit());
    // Resumed right after the second start ends, so the first process is not left stopped.
    first.resume();
    QVERIFY2(second.exitCode() != 0, qPrintable(second.output()));
    QVERIFY(second.has(QStringLiteral("window main hand-over to the running Launcher failed")));
    // At least 4.5 s shows the second start waited for the delivery, close to the 5 s named at
    // waitForHandOvers, before it failed.
    QVERIFY(timer.elapsed() >= 4500); // waited for the delivery
    QVERIFY(!second.has(QStringLiteral("tenantId:")));
#endif
}

void TestLauncherStartup::restartedInstanceTakesOverHandOvers_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("flags");
    QTest::newRow("restart") << "restartLauncher" << "Launcher inRestart: true  inRestartAutoLogin: false";
    QTest::newRow("restart with automatic login")
        << "restartLauncherAutoLogin" << "Launcher inRestart: false  inRestartAutoLogin: true";
}

void TestLauncherStartup::restartedInstanceTakesOverHandOvers()
{
    QFETCH(QString, argument);
    QFETCH(QString, flags);
    LauncherTree tree;
    QVERIFY(tree.withAutomaticLogin());
    LauncherRun old(tree);
    QVERIFY(old.waitFor(QStringLiteral("tenantId:")));
    QVERIFY2(waitForHandOvers(old, tree), qPrintable(old.output()));

    // Started while the old process still runs: it waits, and never starts beside it.
    LauncherRun restarted(tree, {argument});
    // The restarted process logs its flags and waits while the old one runs. It neither hands over
    // nor exits.
    QVERIFY2(restarted.waitFor(QStringLiteral("Launcher waits for the running instance to end")),
             qPrintable(restarted.output()));
    QVERIFY(restarted.has(flags));
    // The old one is still the instance: a link handed over now reaches it, and by then the
    // restarted one has not started.
    const QString first = QStringLiteral("ekolt://downloadTask/cre?appId=a2&userId=u1&tenantId=tn1");
    LauncherRun meanwhile(tree, {first});
    QVERIFY(meanwhile.waitForExit());
    QCOMPARE(meanwhile.exitCode(), 0);
    QVERIFY(old.waitFor(receivedLine(first)));
    // Still no start line, so the restarted process has not started beside the old one.
    QVERIFY2(!restarted.has(QStringLiteral("tenantId:")), qPrintable(restarted.output()));
    QVERIFY(restarted.running());

    // Ending the old instance lets the restarted process start. It then takes hand-overs itself
    // and never reports an instance already running.
    old.terminate();
    QVERIFY2(restarted.waitFor(QStringLiteral("tenantId:")), qPrintable(restarted.output()));
    QVERIFY(restarted.has(QStringLiteral("Launcher listens for hand-overs after restart")));
    QVERIFY(!restarted.has(QStringLiteral("Launcher is in Running")));

    QVERIFY2(waitForHandOvers(restarted, tree), qPrintable(restarted.output()));
    const QString link = QStringLiteral("ekolt://downloadTask/cre?appId=a3&userId=u1&tenantId=tn1");
    LauncherRun later(tree, {link});
    QVERIFY(later.waitForExit());
    QCOMPARE(later.exitCode(), 0);
    QVERIFY(restarted.waitFor(receivedLine(link)));
}

// Started through a link in another folder, so argv[0] names no install tree: the setting is
// still found beside the program itself.
void TestLauncherStartup::softwareOpenGLFromTheProgramsOwnPath()
{
#ifndef Q_OS_LINUX
    QSKIP("starts the program through a symbolic link");
#else
    // UseSoftwareOpenGL=1 must be read from the settings beside the real program, even though
    // argv[0] names the link in another folder.
    LauncherTree tree(kValidIni + QStringLiteral("UseSoftwareOpenGL=1\n"));
    QVERIFY(tree.ok());
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString link = elsewhere.filePath(QStringLiteral("Launcher"));
    QVERIFY(QFile::link(tree.program(), link));

    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(tree.privateEnvironment());
    process.setWorkingDirectory(elsewhere.path());
    process.start(link, {QStringLiteral("restartLauncher")});
    QVERIFY(process.waitForStarted(kComesWithinMs));
    QString output;
    const bool applied = QTest::qWaitFor(
        [&] {
            output += QString::fromUtf8(process.readAll());
            // Stops polling once the paths are logged or the process has ended. The check below
            // requires the applied line by then.
            return output.contains(QStringLiteral("appPath:")) || process.state() == QProcess::NotRunning;
        },
        kStartTimeoutMs);
    // The process is killed in either case, since only its log matters.
    process.kill();
    process.waitForFinished(kComesWithinMs);
    QVERIFY2(applied && output.contains(QStringLiteral("UseSoftwareOpenGL applied")), qPrintable(output));
#endif
}

void TestLauncherStartup::signalEndsAsItsExit_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("ignoredAtStart"); // started with the signal ignored (nohup, a script's background job)
#ifdef Q_OS_UNIX
    QTest::newRow("SIGTERM: the desktop session ends") << int(SIGTERM) << false;
    QTest::newRow("SIGINT: Ctrl+C in its terminal") << int(SIGINT) << false;
    QTest::newRow("SIGHUP: its terminal closes") << int(SIGHUP) << false;
    QTest::newRow("SIGINT ignored at start") << int(SIGINT) << true;
#endif
}

// Ended from outside, a logged-in Launcher runs its window's exit sequence (the task queues
// keep what waits, the shell unmounts and tells the viewer to close) and exits with 0; a signal
// it was started with ignored stays ignored.
void TestLauncherStartup::signalEndsAsItsExit()
{
#ifndef Q_OS_UNIX
    QSKIP("Unix signals");
#else
    QFETCH(int, signal);
    QFETCH(bool, ignoredAtStart);
    LauncherTree tree;
    QVERIFY(tree.withAutomaticLogin());
    // An ignored signal stays ignored across exec. Ignoring it in the test process just for the
    // start gives the child the state nohup would give it, and the test's own handling is restored
    // right afterwards.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before = {};
    if (ignoredAtStart)
        QVERIFY(::sigaction(signal, &ignore, &before) == 0);
    LauncherRun run(tree);
    if (ignoredAtStart)
        ::sigaction(signal, &before, nullptr);
    QVERIFY2(run.waitFor(QStringLiteral("tenantId:")), qPrintable(run.output()));
    // A hand-over is read in the event loop: the program is fully started.
    QVERIFY2(waitForHandOvers(run, tree), qPrintable(run.output()));
    const auto handedOver = [&](const QString &message) {
        LauncherRun second(tree, {message});
        return second.waitForExit() && run.waitFor(receivedLine(message));
    };

    // When the child was started with the signal ignored, it must keep running and still take
    // hand-overs. SIGTERM then ends it, and the remaining checks apply to that end.
    QVERIFY(::kill(pid_t(run.pid()), signal) == 0);
    if (ignoredAtStart) {
        QVERIFY2(handedOver(QStringLiteral("after the signal")), qPrintable(run.output()));
        QVERIFY(run.running());
        QVERIFY(!run.has(QStringLiteral("Launcher ends on signal")));
        QVERIFY(::kill(pid_t(run.pid()), SIGTERM) == 0);
        signal = SIGTERM;
    }
    QVERIFY(run.waitForExit());
    const QString output = run.output();
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, qPrintable(output));
    // The log names the number of the signal that ended it, for example 15 for SIGTERM on Linux.
    QVERIFY2(output.contains(QStringLiteral("Launcher ends on signal %1").arg(signal)), qPrintable(output));
    // The window's exit sequence, then the shell's.
    const int queues = output.indexOf(QStringLiteral("start UploadManager logout be invoked"));
    const int shell = output.indexOf(QStringLiteral("Call the c++ qmLSlot with message: \"exit\""));
    QVERIFY2(queues >= 0 && shell > queues, qPrintable(output));
#endif
}

// The test itself needs no GUI application: it only starts processes and reads their output.
QTEST_GUILESS_MAIN(TestLauncherStartup)
#include "tst_launcherstartup.moc"
