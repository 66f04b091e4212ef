#pragma once

#include <QHostAddress>
#include <QTcpSocket>

// A loopback TCP port bound and held by this process, never listened on. While it is held, a
// connection to it is refused and no other program can take it: the kernel gives it to no one
// who asks for any free port.
//
// forListening: a program told to listen on the port may bind it meanwhile. The hold then sets
// SO_REUSEADDR, which lets another socket with that option bind the port while neither listens;
// Qt's servers and Go's (rclone) set it. Without it the hold is exclusive.
class HeldPort
{
public:
    explicit HeldPort(bool forListening = false)
    {
        m_socket.bind(QHostAddress(QHostAddress::LocalHost), 0,
                      forListening ? QAbstractSocket::ReuseAddressHint : QAbstractSocket::DontShareAddress);
    }
    bool isValid() const { return m_socket.state() == QAbstractSocket::BoundState && port() != 0; }
    quint16 port() const { return m_socket.localPort(); }

private:
    QTcpSocket m_socket;
};
