/*
 * Links the model to the launcher over UDP. Datagrams taken from the receive socket under the
 * "player " prefix go one by one to handleDatagram, and sendBroadcast writes to the target address
 * at the launcher port. Theme changes and close requests act even while m_window is null. Every
 * other command waits in m_held as a closure that runs handleDatagram again with the same text.
 * m_lastHeight carries the last requested height from one datagram to the next.
 */
#include "resmodel.h"

#include "launchparams.h"
#include "linkdatagrams.h"

#include <QDebug>
#include <QUdpSocket>
#include <QWindow>

namespace {

// Parses base 10, so any text that is not a whole number, such as "12px" or an empty field, gives
// 0 instead of an error.
int readInt(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

void ResModel::setUdpPortsForTesting(quint16 launcherPort, quint16 viewerPort)
{
    s_launcherPort = launcherPort;
    s_viewerPort = viewerPort;
}

quint16 ResModel::udpReceivePort() const
{
    // QUdpSocket reports 0 here while the socket is not bound.
    return m_receiveSocket->localPort();
}

quint16 ResModel::udpSendPort() const
{
    return m_sendSocket->localPort();
}

void ResModel::sendBroadcast(const QString &msg)
{
    m_sendSocket->writeDatagram(msg.toUtf8(), m_targetAddress, m_launcherPort);
}

void ResModel::receiveBroadcast()
{
    for (const QString &text : takeLinkDatagrams(m_receiveSocket, QStringLiteral("player ")))
        handleDatagram(text);
}

void ResModel::handleDatagram(const QString &text)
{
    // Works on a copy of text and removes every occurrence of prefix, not only the leading one.
    auto valueOf = [&text](const QString &prefix) { return QString(text).remove(prefix); };
    // The theme is the model's own; the window reads it when it is built.
    if (text.startsWith(QLatin1String("currentThemeChange:"))) {
        launchParams.theme = readInt(valueOf(QStringLiteral("currentThemeChange:")));
        emit currentTheme();
        return;
    }
    if (text.startsWith(QLatin1String("closeWindow"))) {
        if (m_window) {
            m_window->close();
        } else {
            // Not built yet: what the window would have been handed is given up now, so that
            // nothing answered later shows it again.
            beginLaunch(true);
            m_closeWhenGiven = true;
        }
        return;
    }
    if (!m_window) {
        m_held.append([this, text] { handleDatagram(text); });
        return;
    }

    if (text.startsWith(QLatin1String("minimized"))) {
        m_window->showMinimized();
    } else if (text.startsWith(QLatin1String("normal"))) {
        m_window->setFlag(Qt::WindowStaysOnTopHint, true);
        m_window->showNormal();
        m_window->setVisibility(QWindow::Windowed);
        m_window->raise();
        m_window->requestActivate();
    } else if (text.startsWith(QLatin1String("movedPostion:"))) {
        // "movedPostion:120,80" gives the fields 120 and 80, so x becomes 120 and y becomes 80.
        // Any other field count leaves the window where it is.
        const QStringList fields = valueOf(QStringLiteral("movedPostion:")).split(QLatin1Char(','));
        if (fields.size() == 2) {
            m_window->setX(readInt(fields.at(0)));
            m_window->setY(readInt(fields.at(1)));
        }
    } else if (text.startsWith(QLatin1String("widthChanged:"))) {
        // The viewer keeps its own width.
    } else if (text.startsWith(QLatin1String("heightChanged:"))) {
        const int height = readInt(valueOf(QStringLiteral("heightChanged:")));
        // The window is resized only when the height differs from the last one received, but the
        // new value is stored either way.
        if (height != m_lastHeight)
            m_window->setHeight(height);
        m_lastHeight = height;
    } else {
        qDebug().noquote() << "player ignored datagram:" << text;
    }
}
