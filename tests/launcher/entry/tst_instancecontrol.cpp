#include "instancecontrol.h"
#include "logcapture.h"
#include "programsmarker.h"
#include "singleinstance.h"
#include "waits.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <memory>

#ifndef ARG_RECORDER
#error "ARG_RECORDER must name the argument recorder program"
#endif

// What the entry does once the event loop has returned, and how a restarted process takes the
// single-instance listener over from the one that restarted it.
class TestInstanceControl : public QObject
{
    Q_OBJECT
private slots:
    void exitCodeAfterEventLoop_data();
    void exitCodeAfterEventLoop();
    void restartThatCannotStartIsAFailure();
    void restartWaitsForTheOldInstance();
    void restartGivesWayToAnInstanceThatStays();

private:
    QString uniqueKey(const char *name) const
    {
        return QStringLiteral("entry-test-%1-%2").arg(QLatin1String(name)).arg(QCoreApplication::applicationPid());
    }
};

void TestInstanceControl::exitCodeAfterEventLoop_data()
{
    QTest::addColumn<int>("loopResult");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("startedWith"); // null: nothing started

    QTest::newRow("restart") << 773 << 0 << "restartLauncher\n";
    QTest::newRow("restart with automatic login") << 774 << 0 << "restartLauncherAutoLogin\n";
    QTest::newRow("ordinary exit") << 0 << 0 << QString();
    QTest::newRow("other result") << 5 << 5 << QString();
    QTest::newRow("just below") << 772 << 772 << QString();
    QTest::newRow("just above") << 775 << 775 << QString();
}

void TestInstanceControl::exitCodeAfterEventLoop()
{
    QFETCH(int, loopResult);
    QFETCH(int, exitCode);
    QFETCH(QString, startedWith);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString record = dir.filePath(QStringLiteral("args.txt"));
    qputenv("ENTRY_ARG_RECORD", record.toLocal8Bit());

    StartedProgramsMarker started;
    QVERIFY(started.isValid());
    QCOMPARE(::exitCodeAfterEventLoop(loopResult, QStringLiteral(ARG_RECORDER)), exitCode);
    // A recorder that was started, rightly or not, has written its record by the time it ended.
    QVERIFY(started.waitUntilEnded());
    if (startedWith.isNull()) {
        QVERIFY(!QFile::exists(record));
        return;
    }
    QVERIFY(QFile::exists(record));
    QFile file(record);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), startedWith);
}

void TestInstanceControl::restartThatCannotStartIsAFailure()
{
    QTemporaryDir dir;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Launcher restart could not start:")));
    QVERIFY(::exitCodeAfterEventLoop(773, dir.filePath(QStringLiteral("missing"))) != 0);
}

namespace {

// acquireAfterRestart on a thread of its own, as the restarted process's start-up runs it; the
// instance is handed back to the test's thread once the call returned.
class RestartRun
{
public:
    RestartRun(const QString &key, int intervalMs, int timeoutMs)
    {
        QThread *owner = QThread::currentThread();
        m_thread.reset(QThread::create([this, key, intervalMs, timeoutMs, owner] {
            m_instance = new SingleInstance(key);
            m_status = int(acquireAfterRestart(m_instance, intervalMs, timeoutMs));
            m_instance->moveToThread(owner);
        }));
        m_thread->start();
    }
    ~RestartRun()
    {
        m_thread->wait();
        delete m_instance;
    }
    bool returned() const { return m_thread->isFinished(); }
    SingleInstance::Status status() const { return SingleInstance::Status(m_status.load()); }
    SingleInstance *instance() const { return m_instance; }

private:
    std::unique_ptr<QThread> m_thread;
    SingleInstance *m_instance = nullptr;
    std::atomic_int m_status{-1};
};

// True when some instance listens under the name; takes nothing over.
bool someoneListens(const QString &serverName)
{
    QLocalSocket probe;
    probe.connectToServer(serverName);
    return probe.waitForConnected(kComesWithinMs);
}

} // namespace

// A restarted process waits while the old instance still listens, and takes over once it ended.
void TestInstanceControl::restartWaitsForTheOldInstance()
{
    LogCapture log;
    const QString key = uniqueKey("restart");
    const QString name = SingleInstance(key).serverName();
    // The old instance; each attempt of the restarted one reaches it as a connection.
    QLocalServer old;
    QVERIFY(old.listen(name));
    int attempts = 0;
    connect(&old, &QLocalServer::newConnection, [&] {
        while (QLocalSocket *socket = old.nextPendingConnection()) {
            ++attempts;
            socket->deleteLater();
        }
    });

    RestartRun restarted(key, 20, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(attempts >= 3, kComesWithinMs);
    QVERIFY(!restarted.returned());
    QVERIFY(log.contains(QStringLiteral("Launcher waits for the running instance to end")));

    old.close(); // the old process ends
    QTRY_VERIFY_WITH_TIMEOUT(restarted.returned(), kComesWithinMs);
    QCOMPARE(restarted.status(), SingleInstance::Status::Listening);
    QVERIFY(log.contains(QStringLiteral("Launcher listens for hand-overs after restart")));
    QVERIFY(someoneListens(name));
    // A later start finds the restarted process.
    SingleInstance later(key);
    QVERIFY(later.isRunning());
}

// An old instance that stays keeps the place: the restarted one gives up and does not listen.
void TestInstanceControl::restartGivesWayToAnInstanceThatStays()
{
    LogCapture log;
    const QString key = uniqueKey("stays");
    SingleInstance old(key);
    QCOMPARE(old.acquire(), SingleInstance::Status::Listening);

    RestartRun restarted(key, 10, 300);
    QTRY_VERIFY_WITH_TIMEOUT(restarted.returned(), kComesWithinMs);
    QCOMPARE(restarted.status(), SingleInstance::Status::OtherInstance);
    QVERIFY(log.contains(QStringLiteral("Launcher restart: the running instance did not end in time")));
    QVERIFY(!log.contains(QStringLiteral("Launcher listens for hand-overs after restart")));
    // The old one keeps listening: a later start still finds it.
    SingleInstance later(key);
    QCOMPARE(later.acquire(), SingleInstance::Status::OtherInstance);
}

QTEST_GUILESS_MAIN(TestInstanceControl)
#include "tst_instancecontrol.moc"
