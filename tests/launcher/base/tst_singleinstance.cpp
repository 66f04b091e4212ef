/*
 * Checks that only one listener per key can run and that texts reach it. Most tests start the
 * probe program as a child process in its "listen", "send" or "ending" mode. They read the lines
 * it prints ("LISTENING <server name>", "MSG:<text>", "RUNNING", "FAILED …") and its exit code.
 * Others drive SingleInstance in this process. Listener owns one listening probe and keeps every
 * line it has read. sendWithProbe runs one sending probe to its end. Each test makes its own key
 * with newKey, so no two tests meet at the same socket or lock. The exit codes checked are 0 for
 * delivered, 1 for not delivered, 3 for another instance already listening and 4 for a failure.
 */
#include "singleinstance.h"
#include "waits.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <QUuid>
#include <QtTest>

#include <QLockFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

// A random UUID per call gives each test its own socket and lock names, apart from earlier runs
// that may have left files behind.
QString newKey()
{
    return QStringLiteral("tst-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A listening probe process and the lines it has printed.
class Listener
{
public:
    // Starting is asynchronous; callers wait with waitForLine. An empty runtimeFolder keeps the
    // inherited XDG_RUNTIME_DIR, and entries in variables overwrite inherited variables of the
    // same name.
    explicit Listener(const QString &key, const QString &runtimeFolder = QString(),
                      const QHash<QString, QString> &variables = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!runtimeFolder.isEmpty())
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
        for (auto it = variables.cbegin(); it != variables.cend(); ++it)
            env.insert(it.key(), it.value());
        m_process.setProcessEnvironment(env);
        m_process.setProgram(QStringLiteral(PROBE_PATH));
        m_process.setArguments({QStringLiteral("listen"), key});
        m_process.start();
    }
    ~Listener()
    {
        // The wait is bounded, so a probe that will not die cannot hang the test run.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kComesWithinMs);
        }
        // A killed listener leaves its socket file behind; don't litter the user's folder.
        for (const QString &line : qAsConst(m_lines)) {
            // "LISTENING " is 10 characters, so mid(10) is the server name the probe printed;
            // removeServer deletes the socket file under that name.
            if (line.startsWith(QLatin1String("LISTENING ")))
                QLocalServer::removeServer(line.mid(10));
        }
    }

    // Waits for the next line that starts with prefix; returns it, or a null string.
    QString waitForLine(const QString &prefix, int timeoutMs = kComesWithinMs)
    {
        // Every complete line is appended to m_lines, even one that does not match, so a later
        // call starts after it while lines() still shows it. chopped(1) drops the newline. An
        // empty prefix matches the first line of any kind. Lines already buffered are read before
        // the exit check, so output printed just before the probe ended is not lost.
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).chopped(1);
                m_lines << line;
                if (line.startsWith(prefix))
                    return line;
            }
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return QString();
            // qMax keeps the wait at 1 ms or more, so a remaining time of 0 never turns into an
            // immediate return that spins the loop.
            m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        }
    }

    QStringList lines() const { return m_lines; }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QStringList m_lines;
};

// The probe gets the time-out as its own argument. Ten more seconds are allowed for starting the
// process. Returns -1 if the probe did not finish in that time or crashed, otherwise its exit
// code.
int sendWithProbe(const QString &key, const QString &text, int timeoutMs = kComesWithinMs)
{
    QProcess process;
    process.start(QStringLiteral(PROBE_PATH), {QStringLiteral("send"), key, text, QString::number(timeoutMs)});
    if (!process.waitForFinished(timeoutMs + 10000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

// Mirrors QLocalServer on Unix: a relative server name lives in the temporary folder, an absolute
// one is the socket path itself.
QString fullSocketPath(const QString &serverName)
{
    return QDir::isAbsolutePath(serverName) ? serverName : QDir::tempPath() + QLatin1Char('/') + serverName;
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void handOver();
    void socketOnlyForTheUser();
    void staleSocketAfterKill();
    void noListener();
    void listenerThatNeverAnswers();
    void differentKeysDoNotMeet();
    void defaultKeyNamesProgramAndUser();
    void userNameVariablesDoNotMakeAnotherInstance_data();
    void userNameVariablesDoNotMakeAnotherInstance();
    void listenerThatCannotListenFails();
    void slowLiveInstanceKeepsItsSocket();
    void lockThatCannotBeTakenFails();
    void handOverToAnEndingInstance();
};

void TestSingleInstance::handOver()
{
    const QString key = newKey();
    Listener first(key);
    QVERIFY(!first.waitForLine(QStringLiteral("LISTENING ")).isNull());

    const QString link = QStringLiteral("ekolt://downloadTask/cre?guid=g1&appId=a1&userName=张三&taskId=t,1");
    QCOMPARE(sendWithProbe(key, link), 0);
    QCOMPARE(first.waitForLine(QStringLiteral("MSG:")), QStringLiteral("MSG:") + link);

    QCOMPARE(sendWithProbe(key, QStringLiteral("restartLauncher")), 0);
    QCOMPARE(first.waitForLine(QStringLiteral("MSG:")), QStringLiteral("MSG:restartLauncher"));

    // A second listener with the same key finds the first one running.
    Listener second(key);
    // Matching any line with an empty prefix makes sure "RUNNING" is the first thing the second
    // probe prints, not just some later line.
    QCOMPARE(second.waitForLine(QString()), QStringLiteral("RUNNING"));
    QVERIFY(second.process().waitForFinished(kComesWithinMs));
    QCOMPARE(second.process().exitCode(), 3);
    QCOMPARE(first.process().state(), QProcess::Running);
}

void TestSingleInstance::socketOnlyForTheUser()
{
#ifndef Q_OS_UNIX
    QSKIP("socket file permissions are a Unix matter");
#else
    const QString key = newKey();
    Listener listener(key);
    const QString line = listener.waitForLine(QStringLiteral("LISTENING "));
    QVERIFY(!line.isNull());
    const QString path = fullSocketPath(line.mid(int(qstrlen("LISTENING "))));

    struct stat st {};
    // The path is printed on failure so a wrong directory guess is visible in the log.
    QVERIFY2(::stat(QFile::encodeName(path).constData(), &st) == 0, qPrintable(path));
    QVERIFY(S_ISSOCK(st.st_mode));
    QCOMPARE(st.st_uid, ::getuid());
    // Masking with group and other bits must give 0: only the owner may read, write or connect.
    QCOMPARE(int(st.st_mode & (S_IRWXG | S_IRWXO)), 0);

    // The folder holding it is the user's own, so nobody else can put a socket of that name there.
    struct stat folder {};
    QVERIFY(::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &folder) == 0);
    QCOMPARE(folder.st_uid, ::getuid());
    QCOMPARE(int(folder.st_mode & (S_IWGRP | S_IWOTH)), 0);
#endif
}

void TestSingleInstance::staleSocketAfterKill()
{
    const QString key = newKey();
    Listener killed(key);
    const QString line = killed.waitForLine(QStringLiteral("LISTENING "));
    QVERIFY(!line.isNull());
    const QString path = fullSocketPath(line.mid(int(qstrlen("LISTENING "))));
    killed.process().kill(); // SIGKILL: the socket file stays behind
    QVERIFY(killed.process().waitForFinished(kComesWithinMs));
#ifdef Q_OS_UNIX
    QVERIFY(QFileInfo::exists(path));
#endif

    QElapsedTimer timer;
    timer.start();
    // A stale socket file with nobody behind it must give exit code 1, and within the 3000 ms the
    // probe was given, not hang.
    QCOMPARE(sendWithProbe(key, QStringLiteral("to nobody"), 3000), 1);
    // The probe's start and its time-out, with room for a machine whose every core is busy.
    QVERIFY(timer.elapsed() < 3000 + 10000);

    // The new listener must take over the name despite the file the killed one left.
    Listener next(key);
    QVERIFY(!next.waitForLine(QStringLiteral("LISTENING ")).isNull());
    QCOMPARE(sendWithProbe(key, QStringLiteral("after the crash")), 0);
    QCOMPARE(next.waitForLine(QStringLiteral("MSG:")), QStringLiteral("MSG:after the crash"));
}

void TestSingleInstance::noListener()
{
    SingleInstance instance(newKey());
    QElapsedTimer timer;
    timer.start();
    // At once, not at the time-out.
    QVERIFY(!instance.sendMessage(QStringLiteral("hello"), kComesWithinMs));
    QVERIFY(timer.elapsed() < kComesWithinMs);
}

void TestSingleInstance::listenerThatNeverAnswers()
{
    SingleInstance instance(newKey());
    // The server accepts at the system level but never reads or answers, so sendMessage must wait
    // out its full 1000 ms; 900 leaves room for timer granularity.
    QLocalServer mute;
    QVERIFY(mute.listen(instance.serverName()));
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!instance.sendMessage(QStringLiteral("hello"), 1000));
    QVERIFY(timer.elapsed() >= 900);
    QVERIFY(timer.elapsed() < 1000 + 10000);
}

void TestSingleInstance::differentKeysDoNotMeet()
{
    const QString keyA = newKey();
    const QString keyB = newKey();
    Listener a(keyA);
    const QString lineA = a.waitForLine(QStringLiteral("LISTENING "));
    QVERIFY(!lineA.isNull());

    // Only A listens; a text for key B must not be delivered to it, so the probe reports 1.
    QCOMPARE(sendWithProbe(keyB, QStringLiteral("for B"), 2000), 1);

    Listener b(keyB);
    const QString lineB = b.waitForLine(QStringLiteral("LISTENING "));
    QVERIFY(!lineB.isNull());
    QVERIFY(lineA != lineB);

    QCOMPARE(sendWithProbe(keyB, QStringLiteral("to B")), 0);
    QCOMPARE(sendWithProbe(keyA, QStringLiteral("to A")), 0);
    QCOMPARE(a.waitForLine(QStringLiteral("MSG:")), QStringLiteral("MSG:to A"));
    QCOMPARE(b.waitForLine(QStringLiteral("MSG:")), QStringLiteral("MSG:to B"));
    QVERIFY(!a.lines().contains(QStringLiteral("MSG:to B")));
    QVERIFY(!a.lines().contains(QStringLiteral("MSG:for B")));
}

void TestSingleInstance::defaultKeyNamesProgramAndUser()
{
    // defaultKey is the program's file path, then '|', then more. Two default instances share a
    // server name and a named key gives another one.
    QVERIFY(SingleInstance::defaultKey().startsWith(QCoreApplication::applicationFilePath() + QLatin1Char('|')));
    SingleInstance a;
    SingleInstance b;
    SingleInstance other(QStringLiteral("other"));
    QCOMPARE(a.serverName(), b.serverName());
    QVERIFY(a.serverName() != other.serverName());
}

void TestSingleInstance::userNameVariablesDoNotMakeAnotherInstance_data()
{
    QTest::addColumn<QString>("variable");
    QTest::newRow("USER") << "USER";
    QTest::newRow("USERNAME") << "USERNAME";
    QTest::newRow("HOME") << "HOME";
}

// The account is the process's own, not what the environment names.
void TestSingleInstance::userNameVariablesDoNotMakeAnotherInstance()
{
    QFETCH(QString, variable);
    const QString key = newKey();
    Listener first(key);
    QVERIFY(!first.waitForLine(QStringLiteral("LISTENING ")).isNull());

    // Only this variable is set to another value; the second probe must still find the first and
    // exit with 3.
    Listener second(key, QString(), {{variable, QStringLiteral("someone-else")}});
    QCOMPARE(second.waitForLine(QString()), QStringLiteral("RUNNING"));
    QVERIFY(second.process().waitForFinished(kComesWithinMs));
    QCOMPARE(second.process().exitCode(), 3);
}

// A socket path the system cannot take is an error, never "another instance runs".
void TestSingleInstance::listenerThatCannotListenFails()
{
#ifndef Q_OS_UNIX
    QSKIP("socket path length is a Unix matter");
#else
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A 120-character folder name pushes the socket path beyond the size of sockaddr_un's
    // sun_path, while owner-only rights leave the length as the only reason binding can fail.
    const QString runtime = dir.filePath(QString(120, QLatin1Char('r')));
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    Listener listener(newKey(), runtime);
    // The first line of any kind must be the failure, with exit code 4 rather than the 3 of
    // "running".
    const QString line = listener.waitForLine(QString());
    QVERIFY2(line.startsWith(QLatin1String("FAILED ")), qPrintable(line));
    QVERIFY(line.contains(QLatin1String("cannot listen")));
    QVERIFY(listener.process().waitForFinished(kComesWithinMs));
    QCOMPARE(listener.process().exitCode(), 4);
#endif
}

// A live instance that is slow to accept (its queue is full) keeps its socket file.
void TestSingleInstance::slowLiveInstanceKeepsItsSocket()
{
#ifndef Q_OS_LINUX
    QSKIP("fills a Unix socket's queue");
#else
    SingleInstance instance(newKey());
    // A short probe time-out, so acquire gives up quickly on the connect that the full queue never
    // completes.
    instance.setProbeTimeout(300);
    const QByteArray path = QFile::encodeName(instance.serverName());

    // A raw socket is bound at the instance's own server name and listens with backlog 0, but
    // nothing ever accepts on it.
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(server >= 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    QVERIFY(size_t(path.size()) < sizeof address.sun_path);
    ::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    QCOMPARE(::bind(server, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    QCOMPARE(::listen(server, 0), 0);
    // Never accepted: connect until the queue is full.
    QList<int> waiting;
    // Non-blocking clients connect until the kernel reports EAGAIN for a full queue, with 16
    // attempts at most; every descriptor is kept for closing.
    for (int i = 0; i < 16; ++i) {
        const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        const int rc = ::connect(client, reinterpret_cast<sockaddr *>(&address), sizeof address);
        waiting << client;
        if (rc != 0 && errno == EAGAIN)
            break;
    }

    // The socket could not be reached in time, yet acquire must treat its owner as alive and not
    // delete the file as stale.
    QCOMPARE(instance.acquire(), SingleInstance::Status::OtherInstance);
    QVERIFY(QFileInfo::exists(instance.serverName()));

    // Closing every client and the server and unlinking the path removes the socket that the test
    // made itself.
    for (int fd : qAsConst(waiting))
        ::close(fd);
    ::close(server);
    ::unlink(path.constData());
#endif
}

void TestSingleInstance::lockThatCannotBeTakenFails()
{
    SingleInstance instance(newKey());
#ifdef Q_OS_UNIX
    // On Unix the server name is a full path and the lock file sits beside it; elsewhere the name
    // is relative, so the lock goes in the temporary folder.
    QLockFile held(instance.serverName() + QStringLiteral(".lock"));
#else
    QLockFile held(QDir::tempPath() + QLatin1Char('/') + instance.serverName() + QStringLiteral(".lock"));
#endif
    QVERIFY(held.tryLock(0));
    // With the lock held elsewhere, acquire returns Failed, not OtherInstance, and errorString
    // names the lock.
    QCOMPARE(instance.acquire(), SingleInstance::Status::Failed);
    QVERIFY(instance.errorString().contains(QLatin1String("lock")));
    QVERIFY(!instance.isRunning()); // nor is that "running"
    held.unlock();
    // Once the lock is free, the same instance can take it and listen.
    QCOMPARE(instance.acquire(), SingleInstance::Status::Listening);
}

// The running instance ends with the text unread: the sender becomes the listener at once and
// serves the text itself.
void TestSingleInstance::handOverToAnEndingInstance()
{
    SingleInstance sender(newKey());
    QProcess ending;
    // The probe in "ending" mode listens on the sender's server name, prints its LISTENING line
    // and then ends without reading.
    ending.start(QStringLiteral(PROBE_PATH), {QStringLiteral("ending"), sender.serverName()});
    QVERIFY(ending.waitForReadyRead(kComesWithinMs));
    QVERIFY(ending.readLine().startsWith("LISTENING "));
    QElapsedTimer timer;
    timer.start();
    // At once, not at the time-out.
    QCOMPARE(int(sender.handOver(QStringLiteral("r2"), kComesWithinMs)), int(SingleInstance::Status::Listening));
    QVERIFY(timer.elapsed() < kComesWithinMs);
    // The ending probe must still exit cleanly with 0.
    QVERIFY(ending.waitForFinished(kComesWithinMs));
    QCOMPARE(ending.exitCode(), 0);
    // Calling acquire again on an instance that already listens reports Listening once more.
    QCOMPARE(int(sender.acquire()), int(SingleInstance::Status::Listening));
}

// A QCoreApplication without GUI is enough, and it is needed for applicationFilePath in
// defaultKeyNamesProgramAndUser.
QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
