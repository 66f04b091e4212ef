#include "../standin/standinprocess.h"
#include "inprocesslauncher.h"
#include "terminationsignals.h"
#include "localfiles.h"
#include "testdata.h"
#include "waits.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <signal.h>
#include <unistd.h>

// A Launcher ended from outside (the desktop session's end sends SIGTERM) while 城市晨景 is open
// in the real Clipdeck: its objects and real main window as the program builds them against the
// stand-in platform program, with the signal handling the program entry installs, and the viewer
// started by the library's play operation on a link of free ports.

namespace {

constexpr int kTimeoutMs = kComesWithinMs;

// Whether a program holds the UDP port on 127.0.0.1 (read from the system's table, so the test
// never takes it from the viewer itself).
bool udpPortHeld(quint16 port)
{
    QFile table(QStringLiteral("/proc/net/udp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray local = "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0') + ' ';
    return table.readAll().contains(local);
}

} // namespace

class TestSignalEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sigtermClosesTheViewer();

private:
    QString viewerProgram() const
    {
        return m_launcher.tree().programDir() + QStringLiteral("/Clipdeck/Clipdeck");
    }

    QTemporaryDir m_dataDir;
    StandInProcess m_standin;
    quint16 m_viewerPort = 0;
    InProcessLauncher m_launcher;
};

void TestSignalEnd::initTestCase()
{
    QVERIFY(m_dataDir.isValid());
    if (!StandInProcess::canRun())
        QSKIP("the stand-in platform makes its sample media with gst-launch-1.0, which is not installed");
    QVERIFY(m_standin.start(m_dataDir.path()));
    QVERIFY(m_launcher.makeTree(m_standin.url(), m_standin.tenant(), m_standin.userId()));
    QVERIFY(m_launcher.tree().copyStagedProgram(QStringLiteral("Clipdeck/Clipdeck")));
    m_viewerPort = freeUdpPort();
    QVERIFY(m_launcher.start(0, m_viewerPort));
    qputenv("CLIPDECK_TEST_UDP_PORTS",
            QByteArray::number(m_launcher.objects().baseSlots.udpReceivePort()) + ',' + QByteArray::number(m_viewerPort));
    m_launcher.objects().baseSlots.splash(false);
    QTRY_COMPARE_WITH_TIMEOUT(loginUser->userId, m_standin.userId(), kTimeoutMs);
}

void TestSignalEnd::cleanupTestCase()
{
    if (m_launcher.hasTree()) {
        for (qint64 pid : processesOf(viewerProgram()))
            ::kill(pid_t(pid), SIGKILL);
    }
    m_launcher.stop();
    m_standin.stop();
}

void TestSignalEnd::sigtermClosesTheViewer()
{
    // The library's play operation on the clip as its list shows it.
    const QString clip = QStringLiteral("res-clip-city");
    m_launcher.objects().resModel.onPlayResObj(
        QJsonObject{{QStringLiteral("id"), clip},
                    {QStringLiteral("rootId"), clip},
                    {QStringLiteral("name"), QStringLiteral("城市晨景")},
                    {QStringLiteral("type"), 0},
                    {QStringLiteral("streamMediaPath"), m_standin.url() + QStringLiteral("/media/") + clip}},
        false);
    QVERIFY(viewerRunning);
    QTRY_COMPARE_WITH_TIMEOUT(processesOf(viewerProgram()).size(), 1, kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(udpPortHeld(m_viewerPort), kTimeoutMs);

    // As the program entry installs it, then the signal from outside.
    TerminationSignals termination(&m_launcher.objects().baseSlots);
    QTimer::singleShot(0, this, [] { ::kill(::getpid(), SIGTERM); });
    QTimer safety;
    connect(&safety, &QTimer::timeout, qApp, [] { qApp->exit(99); });
    safety.start(kTimeoutMs);
    QCOMPARE(qApp->exec(), 0);

    // The viewer got "closeWindow" and closed itself.
    QTRY_VERIFY_WITH_TIMEOUT(processesOf(viewerProgram()).isEmpty(), kTimeoutMs);
}

QTEST_MAIN(TestSignalEnd)
#include "tst_signalend.moc"
