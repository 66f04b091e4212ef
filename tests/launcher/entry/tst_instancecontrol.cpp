#include "instancecontrol.h"
#include "logcapture.h"
#include "programsmarker.h"
#include "singleinstance.h"

#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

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
    void restartedInstanceTakesOverListener();
    void takeOverGivesUpWhileOldInstanceStays();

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

// Runs the event loop through rounds single-shot timers of intervalMs, each started when the one
// before fired. A timer of the same interval started earlier and restarted the same way (as the
// take-over attempts are) is due before each of ours, so it has fired at least as often by then,
// however slowly the loop turns.
bool afterTimerRounds(int intervalMs, int rounds)
{
    int left = rounds;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setInterval(intervalMs);
    QObject::connect(&timer, &QTimer::timeout, [&left, &timer] {
        if (--left > 0)
            timer.start();
    });
    timer.start();
    return QTest::qWaitFor([&left] { return left <= 0; }, 30000);
}

// True when some instance listens under the name; takes nothing over.
bool someoneListens(const SingleInstance &instance)
{
    QLocalSocket probe;
    probe.connectToServer(instance.serverName());
    return probe.waitForConnected(200);
}

} // namespace

void TestInstanceControl::restartedInstanceTakesOverListener()
{
    LogCapture log;
    const QString key = uniqueKey("takeover");
    auto *old = new SingleInstance(key);
    QVERIFY(!old->isRunning()); // the old process listens

    SingleInstance restarted(key);
    takeOverListenerAfterRestart(&restarted, 20, 500);
    // Several attempts while the old one lives: none takes over.
    QVERIFY(afterTimerRounds(20, 5));
    QVERIFY(!log.contains(QStringLiteral("Launcher listens for hand-overs again after restart")));

    delete old; // the old process ends
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("Launcher listens for hand-overs again after restart")), 10000);
    QVERIFY(someoneListens(restarted));

    // A later start finds the restarted process and hands over to it.
    SingleInstance later(key);
    QVERIFY(later.isRunning());
}

void TestInstanceControl::takeOverGivesUpWhileOldInstanceStays()
{
    LogCapture log;
    const QString key = uniqueKey("giveup");
    auto *old = new SingleInstance(key);
    QVERIFY(!old->isRunning());

    SingleInstance restarted(key);
    takeOverListenerAfterRestart(&restarted, 10, 3);
    QTRY_VERIFY_WITH_TIMEOUT(
        log.contains(QStringLiteral("Launcher could not take over the single-instance listener after restart")), 10000);

    // It has stopped trying: once the old one is gone nobody listens.
    delete old;
    // An attempt still due would have come by now and taken the free name over.
    QVERIFY(afterTimerRounds(10, 3));
    QVERIFY(!someoneListens(restarted));
}

QTEST_GUILESS_MAIN(TestInstanceControl)
#include "tst_instancecontrol.moc"
