#pragma once

#include <QDebug>
#include <QNetworkDatagram>
#include <QStringList>
#include <QUdpSocket>

// The texts of every datagram queued on one end of the viewer link, in order: a datagram left
// queued would wait for the next one to arrive. A text ends at its first NUL byte and is read
// as UTF-8. Only programs on this computer may talk to the link: datagrams from elsewhere are
// dropped. logPrefix names the end in the log.
inline QStringList takeLinkDatagrams(QUdpSocket *socket, const QString &logPrefix = QString())
{
    QStringList texts;
    while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (!datagram.isValid())
            break;
        if (!datagram.senderAddress().isLoopback()) {
            qWarning().noquote() << logPrefix + QStringLiteral("dropped datagram from a non-loopback sender:")
                                 << datagram.senderAddress().toString();
            continue;
        }
        QByteArray data = datagram.data();
        const int zero = data.indexOf('\0');
        if (zero >= 0)
            data.truncate(zero);
        texts.append(QString::fromUtf8(data));
        qDebug().noquote() << logPrefix + QStringLiteral("Received IPv4 datagram: ") + texts.last();
    }
    return texts;
}
