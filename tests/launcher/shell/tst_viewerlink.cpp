#include "baseslotsclass.h"
#include "framelesswindow.h"
#include "global.h"
#include "launcherobjects.h"
#include "logcapture.h"
#include "webnet.h"
#include "loginuser.h"
#include "sessionfixture.h"
#include "testinstalltree.h"
#include "waits.h"

#include <QApplication>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QScreen>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

// The UDP link to the viewer on its fixed ports: a small peer on 127.0.0.1:45456 receives
// what the shell sends and sends to the shell's 127.0.0.1:45454. Where another program holds
// one of the ports, the test skips.

using SessionFixture::Shell;

namespace {

constexpr quint16 kLauncherPort = 45454;
constexpr quint16 kViewerPort = 45456;

// The viewer's side of the link.
class Peer
{
public:
    bool bind() { return m_socket.bind(QHostAddress::LocalHost, kViewerPort, QUdpSocket::DontShareAddress); }

    // Everything the shell sent, in order, once at least atLeast datagrams have come (the
    // window system may report a change of the window a moment later): a marker the shell
    // sends last arrives after the rest.
    QStringList received(BaseSlotsClass *shell, int atLeast)
    {
        QStringList texts;
        const auto read = [&] {
            while (m_socket.hasPendingDatagrams())
                texts << QString::fromUtf8(m_socket.receiveDatagram().data());
        };
        (void)QTest::qWaitFor([&] {
            read();
            return texts.size() >= atLeast;
        }, kComesWithinMs);
        const bool running = viewerRunning;
        viewerRunning = true;
        shell->sendBroadcast(QStringLiteral("mark"));
        viewerRunning = running;
        const bool marked = QTest::qWaitFor([&] {
            read();
            return !texts.isEmpty() && texts.constLast() == QLatin1String("mark");
        }, kComesWithinMs);
        if (!marked)
            return {QStringLiteral("no marker")};
        texts.removeLast();
        return texts;
    }

    // Sends data, then a marker, and returns once the shell has read the marker, so the data
    // before it has been handled.
    void sendAndWait(const QByteArray &data)
    {
        LogCapture capture;
        send(data);
        send("mark");
        QTRY_VERIFY(capture.contains("Received IPv4 datagram: mark"));
    }

    void send(const QByteArray &data)
    {
        QUdpSocket sender;
        sender.writeDatagram(data, QHostAddress::LocalHost, kLauncherPort);
    }

private:
    QUdpSocket m_socket;
};

} // namespace

class TestViewerLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void nothingIsSentWhileNoViewerRuns();
    void followsTheMainWindow();
    void maximisingDocksTheViewer();
    void themeMinimiseAndExit();
    void receiveRules_data();
    void receiveRules();
    void downloadCommands_data();
    void downloadCommands();
    void severalDatagramsAtOnce();
    void senderMustBeLoopback();
    void portIsNotShared();
    // Runs the application's event loop.
    void exitEndsTheLoop();

private:
    QStringList received(int atLeast = 0) { return m_peer.received(m_shell->shell.get(), atLeast); }

    std::unique_ptr<TestInstallTree> m_tree;
    std::unique_ptr<Shell> m_shell;
    Peer m_peer;
};

void TestViewerLink::initTestCase()
{
    registerLauncherQmlTypes();
    BaseSlotsClass::setUdpPortsForTesting(kLauncherPort, kViewerPort);
    Q_INIT_RESOURCE(launcher_qml);
    if (!m_peer.bind())
        QSKIP("another program holds the viewer's UDP port 45456");
}

void TestViewerLink::init()
{
    m_tree = std::make_unique<TestInstallTree>();
    QVERIFY(SessionFixture::openDatabase(*m_tree));
    QVERIFY(SessionFixture::writeDocument(*m_tree));
    *loginUser = LoginUserInfo();
    loginUser->tenantId = QStringLiteral("org1");
    loginMode = 2;
    viewerRunning = false;
    m_shell = std::make_unique<Shell>(*m_tree);
    if (m_shell->shell->udpReceivePort() != kLauncherPort)
        QSKIP("another program holds Launcher's UDP port 45454");
    QVERIFY(m_shell->window);
    m_shell->window->setGeometry(30, 60, 1100, 730);
    m_shell->window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_shell->window));
    received();
}

void TestViewerLink::cleanup()
{
    m_shell.reset();
    m_tree.reset();
}

void TestViewerLink::nothingIsSentWhileNoViewerRuns()
{
    FramelessWindow *window = m_shell->window;
    window->setHeight(700);
    window->setWidth(1000);
    window->setPosition(40, 70);
    window->showMaximized();
    QTRY_VERIFY(window->windowStates() & Qt::WindowMaximized);
    QVERIFY(window->width() != QGuiApplication::primaryScreen()->geometry().width() - 458);
    m_shell->shell->qmLSlot("minimized");
    m_shell->shell->updateTheme(1);
    QCOMPARE(received(), QStringList());
}

void TestViewerLink::followsTheMainWindow()
{
    viewerRunning = true;
    BaseSlotsClass *shell = m_shell->shell.get();
    shell->heightChanged(800);
    QCOMPARE(received(), QStringList({"heightChanged:800", "movedPostion:1130,60"}));
    shell->widthChanged(1000);
    QCOMPARE(received(), QStringList({"widthChanged:1000", "movedPostion:1130,60"}));
    shell->positionChanged(-20, 5);
    QCOMPARE(received(), QStringList({"movedPostion:1080,5"}));
    shell->windowStateChanged(Qt::WindowNoState);
    shell->windowStateChanged(Qt::WindowMinimized);
    QCOMPARE(received(), QStringList({"normal", "normal"}));

    // Through the window itself.
    m_shell->window->setHeight(640);
    QCOMPARE(received(2), QStringList({"heightChanged:640", "movedPostion:1130,60"}));
}

void TestViewerLink::maximisingDocksTheViewer()
{
    viewerRunning = true;
    const int screenWidth = QGuiApplication::primaryScreen()->geometry().width();
    m_shell->shell->windowStateChanged(Qt::WindowMaximized);
    QCOMPARE(m_shell->window->width(), screenWidth - 458);
    const QStringList sent = received(2);
    QVERIFY2(sent.contains(QStringLiteral("widthChanged:%1").arg(screenWidth - 458)), qPrintable(sent.join(' ')));
    QVERIFY(!sent.contains(QStringLiteral("normal")));

    // A window as wide as the screen makes room before the viewer starts.
    m_shell->window->setWidth(screenWidth);
    m_shell->shell->shrinkForPlayer();
    QCOMPARE(m_shell->window->width(), screenWidth - 458);
    m_shell->shell->shrinkForPlayer();
    QCOMPARE(m_shell->window->width(), screenWidth - 458);
}

void TestViewerLink::themeMinimiseAndExit()
{
    viewerRunning = true;
    m_shell->shell->updateTheme(1);
    QCOMPARE(received(), QStringList({"currentThemeChange:1"}));
    m_shell->shell->qmLSlot("minimized");
    // The state change itself sends "normal"; the platform may report it after the call.
    const QStringList minimised = received();
    QCOMPARE(minimised.count(QStringLiteral("minimized")), 1);
    for (const QString &text : minimised)
        QVERIFY2(text == QLatin1String("minimized") || text == QLatin1String("normal"), qPrintable(text));
    // Exit ends no loop here (the test's application is not running one), but tells the viewer.
    m_shell->shell->qmLSlot("exit");
    QVERIFY(received().contains(QStringLiteral("closeWindow")));
    m_shell->shell->rebootApp();
    QVERIFY(received().contains(QStringLiteral("closeWindow")));
}

void TestViewerLink::receiveRules_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("closes");
    QTest::newRow("close") << QByteArray("close") << true;
    QTest::newRow("close cut at a zero byte") << QByteArray("close\0more", 10) << true;
    QTest::newRow("leading blank") << QByteArray(" close") << false;
    QTest::newRow("capital") << QByteArray("Close") << false;
    QTest::newRow("moved") << QByteArray("moved") << false;
    QTest::newRow("movable") << QByteArray("movable") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestViewerLink::receiveRules()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, closes);
    viewerRunning = true;
    QObject *toolBar = m_shell->named("panToolsBarCombObjectName");
    m_peer.sendAndWait(datagram);
    QCOMPARE(viewerRunning, !closes);
    // The tool bar is told on a later turn of the event loop.
    QTRY_COMPARE(toolBar->property("cleared").toInt(), closes ? 1 : 0);
    // After "close" the next window move sends nothing.
    m_shell->shell->positionChanged(1, 1);
    QCOMPARE(received().size(), closes ? 0 : 1);
}

void TestViewerLink::downloadCommands_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<bool>("accepted");
    const QByteArray download = "ekolt://downloadTask/cre?appId=a1&tenantId=org1&userId=u1";
    QTest::newRow("download command of the user") << download << true << true;
    QTest::newRow("after other characters") << "x " + download << true << true;
    QTest::newRow("another user's command") << QByteArray("ekolt://downloadTask/cre?appId=a1&tenantId=org1&userId=u2")
                                            << true << false;
    QTest::newRow("ingest command") << QByteArray("ekolt://transfertask/ingest?taskID=t1&tenantID=org1&userID=u1")
                                    << true << false;
    QTest::newRow("before a login") << download << false << false;
}

// A download command goes to the download manager alone, never an ingest.
void TestViewerLink::downloadCommands()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, loggedIn);
    QFETCH(bool, accepted);
    if (loggedIn) {
        QVERIFY(m_tree->addPortalLogin("org1", "u1", "n", true, false));
        QVERIFY(m_shell->shell->getLoginedUserInfo("org1", "u1", QString(), "transfer"));
    }
    QSignalSpy download(m_shell->shell.get(), &BaseSlotsClass::downloadCommandAccepted);
    QSignalSpy handOver(m_shell->shell.get(), &BaseSlotsClass::handOverAccepted);
    m_peer.sendAndWait(datagram);
    QCOMPARE(download.count(), accepted ? 1 : 0);
    if (accepted)
        QCOMPARE(download.first().first().toString(), QString::fromUtf8(datagram));
    QCOMPARE(handOver.count(), 0);
}

void TestViewerLink::severalDatagramsAtOnce()
{
    QVERIFY(m_tree->addPortalLogin("org1", "u1", "n", true, false));
    QVERIFY(m_shell->shell->getLoginedUserInfo("org1", "u1", QString(), "transfer"));
    QSignalSpy download(m_shell->shell.get(), &BaseSlotsClass::downloadCommandAccepted);
    // Sent before the shell gets to read any of them.
    for (int i = 0; i < 3; ++i)
        m_peer.send("ekolt://downloadTask/cre?appId=a" + QByteArray::number(i) + "&tenantId=org1&userId=u1");
    m_peer.sendAndWait("close");
    QCOMPARE(download.count(), 3);
}

void TestViewerLink::senderMustBeLoopback()
{
    QHostAddress outside;
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            outside = address;
    }
    if (outside.isNull())
        QSKIP("this machine has no non-loopback IPv4 address");
    viewerRunning = true;
    QUdpSocket sender;
    QVERIFY(sender.bind(outside, 0));
    QVERIFY(sender.writeDatagram("close", QHostAddress::LocalHost, kLauncherPort) > 0);
    m_peer.sendAndWait("moved");
    QVERIFY(viewerRunning);
    m_peer.send("close");
    QTRY_VERIFY(!viewerRunning);
}

void TestViewerLink::portIsNotShared()
{
    QUdpSocket intruder;
    QVERIFY(!intruder.bind(QHostAddress::LocalHost, kLauncherPort,
                           QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
}

// The window's exit signal: unmount, "closeWindow" to the viewer, the loop ends with 0 and
// the shared objects are left for main to free.
void TestViewerLink::exitEndsTheLoop()
{
    viewerRunning = true;
    LogCapture capture;
    QTimer::singleShot(0, m_shell->window, [this] {
        QMetaObject::invokeMethod(m_shell->window, "qmlSignal", Q_ARG(QString, QStringLiteral("exit")));
    });
    QTimer safety;
    connect(&safety, &QTimer::timeout, qApp, [] { qApp->exit(99); });
    safety.start(kComesWithinMs);
    QCOMPARE(qApp->exec(), 0);
    QVERIFY(capture.contains("unMount ret:"));
    QVERIFY(received().contains(QStringLiteral("closeWindow")));
    QVERIFY(sharedWebNet && localDatabase && loginUser);
}

QTEST_MAIN(TestViewerLink)
#include "tst_viewerlink.moc"
