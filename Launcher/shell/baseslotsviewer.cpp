// The UDP link to the viewer: the main window's geometry out, "close" and download commands in.

#include "baseslotsclass.h"

#include "koltprotocolparam.h"
#include "global.h"
#include "linkdatagrams.h"

#include <QDebug>
#include <QGuiApplication>
#include <QMetaEnum>
#include <QQuickWindow>
#include <QScreen>
#include <QUdpSocket>

namespace {

quint16 s_launcherPort = 45454;
quint16 s_viewerPort = 45456;
// The viewer's window width: it docks in the space left at the right of the main window.
constexpr int kViewerWidth = 458;

const QString kDownloadCommandMark = QStringLiteral("ekolt://downloadTask");

} // namespace

void BaseSlotsClass::setUdpPortsForTesting(quint16 launcherPort, quint16 viewerPort)
{
    s_launcherPort = launcherPort;
    s_viewerPort = viewerPort;
}

quint16 BaseSlotsClass::udpReceivePort() const
{
    return m_udpReceiver ? m_udpReceiver->localPort() : 0;
}

void BaseSlotsClass::setupUdp()
{
    m_udpReceiver = new QUdpSocket(this);
    m_udpSender = new QUdpSocket(this);
    // Loopback only and no address sharing: no other process can take the port beside us
    // and read the viewer's or a companion program's datagrams.
    if (!m_udpReceiver->bind(QHostAddress::LocalHost, s_launcherPort, QUdpSocket::DontShareAddress))
        qWarning() << "udpSocket bind port fail" << m_udpReceiver->errorString();
    else
        connect(m_udpReceiver, &QUdpSocket::readyRead, this, &BaseSlotsClass::receiveBroadcast);
    m_udpSender->bind(QHostAddress(QHostAddress::Any), 0);
}

void BaseSlotsClass::receiveBroadcast()
{
    for (const QString &text : takeLinkDatagrams(m_udpReceiver)) {
        if (text == QLatin1String("moved"))
            continue;
        if (text.contains(kDownloadCommandMark)) {
            // A download command goes to the download manager alone: a datagram never starts
            // an ingest, whatever else its text holds.
            if (!text.contains(kDownloadLinkCommand))
                continue;
            KoltProtocolParam ids;
            parseDownloadLink(ids, text);
            runForLinkUser(ids.tenantId, ids.userId, [this, text] { emit downloadCommandAccepted(text); });
            continue;
        }
        if (text == QLatin1String("close") && m_panToolsBar) {
            viewerRunning = false;
            QMetaObject::invokeMethod(m_panToolsBar, "clearAllChecked", Qt::QueuedConnection);
        }
    }
}

void BaseSlotsClass::sendBroadcast(QString msg)
{
    if (!viewerRunning || !m_udpSender)
        return;
    m_udpSender->writeDatagram(msg.toUtf8(), m_viewerAddress, s_viewerPort);
}

void BaseSlotsClass::sendWindowPosition()
{
    if (!m_mainWindow)
        return;
    sendBroadcast(QStringLiteral("movedPostion:%1,%2")
                      .arg(m_mainWindow->x() + m_mainWindow->width())
                      .arg(m_mainWindow->y()));
}

void BaseSlotsClass::heightChanged(int height)
{
    sendBroadcast(QStringLiteral("heightChanged:") + QString::number(height));
    sendWindowPosition();
}

void BaseSlotsClass::widthChanged(int width)
{
    sendBroadcast(QStringLiteral("widthChanged:") + QString::number(width));
    sendWindowPosition();
}

void BaseSlotsClass::positionChanged(int x, int y)
{
    const int width = m_mainWindow ? m_mainWindow->width() : 0;
    sendBroadcast(QStringLiteral("movedPostion:%1,%2").arg(x + width).arg(y));
}

void BaseSlotsClass::windowStateChanged(Qt::WindowState windowState)
{
    qDebug() << "windowStateChanged windowState:"
             << QMetaEnum::fromType<Qt::WindowState>().valueToKey(windowState);
    if (!viewerRunning)
        return;
    if (windowState == Qt::WindowMaximized) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        if (m_mainWindow && screen)
            m_mainWindow->setWidth(screen->geometry().width() - kViewerWidth);
        return;
    }
    sendBroadcast(QStringLiteral("normal"));
}

void BaseSlotsClass::shrinkForPlayer()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!m_mainWindow || !screen)
        return;
    const int screenWidth = screen->geometry().width();
    if (m_mainWindow->width() == screenWidth)
        m_mainWindow->setWidth(screenWidth - kViewerWidth);
}
