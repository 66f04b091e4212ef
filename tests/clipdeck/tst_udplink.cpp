/*
 * Checks ResModel's UDP handling with a QWindow attached. Datagrams sent from m_peer to the
 * model's receive port move, resize, hide, minimise or restore the window and change the theme,
 * and sendBroadcast output is read back on m_launcher. init drains m_launcher, resets launchParams
 * and builds a fresh 458×500 window at 100,100, a model for it and a spy on currentTheme.
 * Datagrams are handled later in the event loop, so cases that expect no change send a theme
 * datagram afterwards and wait for its signal.
 */
#include "launchparams.h"
#include "logcapture.h"
#include "resmodel.h"
#include "waits.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QWindow>
#include <QtTest>

// The viewer's side of the UDP link against a small peer on loopback that stands where
// Launcher listens and sends. The link runs on free ports; one case checks the fixed ones.

class TestUdpLink : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_launcher.bind(QHostAddress::LocalHost, 0));
        // Receive port 0 makes each model bind a free port; the setting stays in force for every
        // later model until changed again.
        ResModel::setUdpPortsForTesting(m_launcher.localPort(), 0);
    }

    void init()
    {
        // Leftover datagrams from an earlier case are discarded, so receiveAsLauncher only counts
        // new ones.
        while (m_launcher.hasPendingDatagrams())
            m_launcher.receiveDatagram();
        // Theme datagrams write to launchParams, which is shared state; resetting it keeps cases
        // apart.
        launchParams = LaunchParams();
        m_window = std::make_unique<QWindow>();
        m_window->setFlags(Qt::FramelessWindowHint | Qt::Dialog);
        m_window->setGeometry(100, 100, 458, 500);
        m_window->show();
        m_model = std::make_unique<ResModel>(m_window.get());
        QVERIFY(m_model->isListening());
        m_themes = std::make_unique<QSignalSpy>(m_model.get(), &ResModel::currentTheme);
    }
    void cleanup()
    {
        // Torn down in reverse order: the spy watches the model, and the model works on the
        // window.
        m_themes.reset();
        m_model.reset();
        m_window.reset();
    }

    void datagrams_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("moved") << QByteArray("movedPostion:1200,80") << QRect(1200, 80, 458, 500);
        // A move needs exactly two fields; one or three leave the window where it was.
        QTest::newRow("moved, one field") << QByteArray("movedPostion:10") << QRect(100, 100, 458, 500);
        QTest::newRow("moved, three fields") << QByteArray("movedPostion:1,2,3") << QRect(100, 100, 458, 500);
        // A field that isn't a number counts as 0, so the window moves to x 0.
        QTest::newRow("moved, words") << QByteArray("movedPostion:a,50") << QRect(0, 50, 458, 500);
        // The explicit length 23 keeps the bytes after the zero in the datagram, and only the part
        // before it is read.
        QTest::newRow("moved, text after a zero byte") << QByteArray("movedPostion:5,6\0junk,7", 23)
                                                       << QRect(5, 6, 458, 500);
        // heightFollowsTheLastReceived shows that a height equal to the last one received is
        // ignored; this row expects 730 to count as such from the start.
        QTest::newRow("height as at start") << QByteArray("heightChanged:730") << QRect(100, 100, 458, 500);
        QTest::newRow("height") << QByteArray("heightChanged:640") << QRect(100, 100, 458, 640);
        QTest::newRow("width is not followed") << QByteArray("widthChanged:900") << QRect(100, 100, 458, 500);
        QTest::newRow("unknown") << QByteArray("hello") << QRect(100, 100, 458, 500);
    }
    void datagrams()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QRect, geometry);
        send(datagram);
        sendMarker();
        QCOMPARE(m_window->geometry(), geometry);
        // The window must stay shown after any of these datagrams.
        QVERIFY(m_window->isVisible());
    }

    // Orders that arrive before the window is built wait for it and are then served in their
    // order; the theme is taken at once.
    void ordersBeforeTheWindow()
    {
        // The fixture model is dropped so it can't also react, and this model is built with no
        // window.
        m_model.reset();
        ResModel model(nullptr);
        QSignalSpy themes(&model, &ResModel::currentTheme);
        auto sendToModel = [&](const QByteArray &datagram) {
            QCOMPARE(m_peer.writeDatagram(datagram, QHostAddress::LocalHost, model.udpReceivePort()), datagram.size());
        };
        sendToModel("movedPostion:1200,80");
        sendToModel("heightChanged:640");
        sendToModel("movedPostion:900,70");
        sendToModel("currentThemeChange:1");
        // The theme datagram was sent last, so its signal also shows that the three window orders
        // before it were read while no window was set.
        QTRY_COMPARE(themes.count(), 1);
        QCOMPARE(launchParams.theme, 1);
        QCOMPARE(m_window->geometry(), QRect(100, 100, 458, 500));
        model.setWindow(m_window.get());
        // Replaying in order gives the later move, 900,70, together with height 640.
        QCOMPARE(m_window->geometry(), QRect(900, 70, 458, 640));
        // Served once: a later order goes straight to the window.
        m_window->setPosition(10, 20);
        sendToModel("heightChanged:500");
        // The theme datagram again marks that the height order before it was handled.
        sendToModel("currentThemeChange:0");
        QTRY_COMPARE(themes.count(), 2);
        // Only the height changed, so the queue was not replayed over the new position.
        QCOMPARE(m_window->geometry(), QRect(10, 20, 458, 500));
        QVERIFY(m_window->isVisible());
    }

    // Only a change of the height against the last one received is applied.
    void heightFollowsTheLastReceived()
    {
        send("heightChanged:640");
        sendMarker();
        // The window is resized locally. The repeated 640 equals the last value received, so it is
        // ignored and 600 stays.
        m_window->setHeight(600);
        send("heightChanged:640");
        sendMarker();
        QCOMPARE(m_window->height(), 600);
    }

    void themeChange()
    {
        send("currentThemeChange:1");
        QVERIFY(m_themes->wait(kComesWithinMs));
        QCOMPARE(m_model->getTheme(), 1);
        // A repeated theme value still emits the signal.
        send("currentThemeChange:1");
        QVERIFY(m_themes->wait(kComesWithinMs));
        QCOMPARE(m_themes->count(), 2);
        // A value that isn't a number is read as theme 0.
        send("currentThemeChange:dark");
        QVERIFY(m_themes->wait(kComesWithinMs));
        QCOMPARE(m_model->getTheme(), 0);
    }

    void closeByPrefix()
    {
        // closeWindowNow is expected to act as a close order and hide the window.
        send("closeWindowNow");
        QTRY_VERIFY(!m_window->isVisible());
    }

    void minimiseAndNormal()
    {
        // Stays-on-top is cleared first, so the check after normalize shows that restoring sets it
        // again.
        m_window->setFlag(Qt::WindowStaysOnTopHint, false);
        send("minimized");
        QTRY_COMPARE(m_window->windowState(), Qt::WindowMinimized);
        send("normalize");
        QTRY_COMPARE(m_window->windowState(), Qt::WindowNoState);
        QVERIFY(m_window->flags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(m_window->visibility(), QWindow::Windowed);
    }

    // Datagrams queued before the viewer reads are all handled on one notification.
    void readsEveryPendingDatagram()
    {
        LogCapture log;
        send("movedPostion:7,8");
        send("heightChanged:444");
        // Called directly, before the event loop could read either datagram, so one call must take
        // both.
        m_model->receiveBroadcast();
        QCOMPARE(m_window->geometry(), QRect(7, 8, 458, 444));
        // Each datagram read writes one log line with this prefix.
        QCOMPARE(log.count("player Received IPv4 datagram:"), 2);
    }

    void sendsToLauncher()
    {
        m_model->sendBroadcast(QStringLiteral("close"));
        m_model->sendBroadcast(QStringLiteral("移动"));
        // Non-ASCII text must come through intact as UTF-8.
        QCOMPARE(receiveAsLauncher(m_launcher, 2), (QStringList{"close", QStringLiteral("移动")}));
    }

    // The viewer's port is not shared: another program cannot bind it beside the viewer.
    void portIsExclusive()
    {
        QUdpSocket intruder;
        // Even with sharing and reuse requested, binding the viewer's port fails on loopback and
        // on the any-IPv4 address.
        QVERIFY(!intruder.bind(QHostAddress::LocalHost, m_model->udpReceivePort(),
                               QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint));
        QVERIFY(!intruder.bind(QHostAddress::AnyIPv4, m_model->udpReceivePort(),
                               QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint));
    }

    void portTakenLeavesTheRestWorking()
    {
        m_model.reset();
        QUdpSocket holder;
        QVERIFY(holder.bind(QHostAddress::LocalHost, 0));
        // holder keeps that port busy, so the model's bind must fail.
        ResModel::setUdpPortsForTesting(m_launcher.localPort(), holder.localPort());
        LogCapture log;
        ResModel model(m_window.get());
        // The free-port setting is restored straight after construction, before any check can
        // return early.
        ResModel::setUdpPortsForTesting(m_launcher.localPort(), 0);
        QVERIFY(log.contains("player udpSocket bind port fail"));
        QVERIFY(!model.isListening());
        // Frame conversion and sending still work with the failed receive socket; 25 frames give
        // one second.
        QCOMPARE(model.frameToTimeCode(25), QStringLiteral("00:00:01:00"));
        model.sendBroadcast(QStringLiteral("moved"));
        QCOMPARE(receiveAsLauncher(m_launcher, 1), QStringList{"moved"});
    }

    // The real link: the viewer listens on 127.0.0.1:45456 and sends to 45454.
    void fixedPorts()
    {
        m_model.reset();
        QUdpSocket launcher;
        // DontShareAddress makes this bind fail if anything else holds the port, so the case is
        // skipped instead of giving a false result.
        if (!launcher.bind(QHostAddress::LocalHost, ResModel::kLauncherPort, QAbstractSocket::DontShareAddress))
            QSKIP("another program holds Launcher's UDP port 45454");
        ResModel::setUdpPortsForTesting(ResModel::kLauncherPort, ResModel::kViewerPort);
        ResModel model(m_window.get());
        ResModel::setUdpPortsForTesting(m_launcher.localPort(), 0);
        if (!model.isListening())
            QSKIP("another program holds the viewer's UDP port 45456");
        QCOMPARE(model.udpReceivePort(), ResModel::kViewerPort);
        QSignalSpy themes(&model, &ResModel::currentTheme);
        QVERIFY(m_peer.writeDatagram("currentThemeChange:1", QHostAddress::LocalHost, ResModel::kViewerPort) > 0);
        QVERIFY(themes.wait(kComesWithinMs));
        model.sendBroadcast(QStringLiteral("movable"));
        QCOMPARE(receiveAsLauncher(launcher, 1), QStringList{"movable"});
    }

private:
    // Collects datagrams until count have arrived or kComesWithinMs passes. A timeout is not
    // reported here; the caller's compare shows what came.
    static QStringList receiveAsLauncher(QUdpSocket &launcher, int count)
    {
        QStringList received;
        (void)QTest::qWaitFor([&] {
            while (launcher.hasPendingDatagrams())
                received << QString::fromUtf8(launcher.receiveDatagram().data());
            return received.size() >= count;
        }, kComesWithinMs);
        return received;
    }
    void send(const QByteArray &datagram)
    {
        // Comparing the written size catches a send that failed or was cut short.
        QCOMPARE(m_peer.writeDatagram(datagram, QHostAddress::LocalHost, m_model->udpReceivePort()), datagram.size());
    }
    // A theme datagram after the one under test: once its signal arrived, the one before has
    // been handled too.
    void sendMarker()
    {
        const int before = m_themes->count();
        send("currentThemeChange:0");
        QTRY_COMPARE(m_themes->count(), before + 1);
    }

    // Sends every datagram the model is meant to receive.
    QUdpSocket m_peer;
    // Stands in for the launcher's receiving end, on the free loopback port that every model is
    // pointed at.
    QUdpSocket m_launcher;
    std::unique_ptr<QWindow> m_window;
    std::unique_ptr<ResModel> m_model;
    std::unique_ptr<QSignalSpy> m_themes;
};

// QTEST_MAIN sets up a GUI application, which the QWindow built for each case needs.
QTEST_MAIN(TestUdpLink)
#include "tst_udplink.moc"
