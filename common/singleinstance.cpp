#include "singleinstance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

#ifdef Q_OS_WIN
#include <windows.h>
#include <sddl.h>
#else
#include <unistd.h>
#endif

namespace {

// The account the process runs under, as the system knows it; never the environment, which
// a start can set to anything.
QString currentAccount()
{
#ifdef Q_OS_WIN
    QString account;
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        QByteArray buffer(int(size), '\0');
        LPWSTR sid = nullptr;
        if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)
            && ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER *>(buffer.data())->User.Sid, &sid)) {
            account = QString::fromWCharArray(sid);
            LocalFree(sid);
        }
        CloseHandle(token);
    }
    if (account.isEmpty()) {
        wchar_t name[257];
        DWORD length = 257;
        if (GetUserNameW(name, &length) && length > 0)
            account = QString::fromWCharArray(name, int(length) - 1);
    }
    return account;
#else
    return QString::number(::getuid());
#endif
}

// Folder of the socket and its lock file. On Unix the user's runtime folder (owned by the user,
// mode 0700): in the shared temp folder another user could take the name first and receive
// our messages or keep us from listening.
QString socketFolder()
{
#ifdef Q_OS_UNIX
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return runtime;
#endif
    return QDir::tempPath();
}

// Message frame: 32-bit length, UTF-8 text; the receiver answers one byte.
constexpr char kAck = 'A';

} // namespace

QString SingleInstance::defaultKey()
{
    return QCoreApplication::applicationFilePath() + QLatin1Char('|') + currentAccount();
}

SingleInstance::SingleInstance(const QString &key, QObject *parent)
    : QObject(parent)
{
    const QString source = key.isEmpty() ? defaultKey() : key + QLatin1Char('|') + currentAccount();
    const QByteArray hash = QCryptographicHash::hash(source.toUtf8(), QCryptographicHash::Sha1).toHex().left(20);
    const QString base = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("app")
                                                                       : QCoreApplication::applicationName();
    m_serverName = base + QLatin1Char('-') + QString::fromLatin1(hash);
#ifdef Q_OS_UNIX
    m_serverName = socketFolder() + QLatin1Char('/') + m_serverName;
#endif
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

SingleInstance::Status SingleInstance::acquire()
{
    if (m_server && m_server->isListening())
        return Status::Listening;
    m_error.clear();

    // Serialise the test-and-listen step between instances starting at the same moment.
    const QString lockPath =
        socketFolder() + QLatin1Char('/') + QFileInfo(m_serverName).fileName() + QStringLiteral(".lock");
    QLockFile lock(lockPath);
    lock.setStaleLockTime(10000);
    if (!lock.tryLock(5000)) {
        m_error = QStringLiteral("cannot take the single-instance lock %1 (error %2)").arg(lockPath).arg(int(lock.error()));
        return Status::Failed;
    }

    QLocalSocket probe;
    probe.connectToServer(m_serverName);
    if (probe.waitForConnected(m_probeTimeoutMs)) {
        probe.disconnectFromServer();
        return Status::OtherInstance;
    }
    switch (probe.error()) {
    case QLocalSocket::ServerNotFoundError:
    case QLocalSocket::ConnectionRefusedError:
        break; // nobody listens: a socket file left here belongs to a crashed instance
    case QLocalSocket::SocketAccessError:
        m_error = QStringLiteral("cannot reach %1: %2").arg(m_serverName, probe.errorString());
        return Status::Failed;
    default:
        // Somebody holds the name but did not accept in time: never take a live instance's socket.
        return Status::OtherInstance;
    }
    return listen() ? Status::Listening : Status::Failed;
}

bool SingleInstance::listen()
{
    delete m_server;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::readConnection);
    if (m_server->listen(m_serverName))
        return true;
    if (m_server->serverError() == QAbstractSocket::AddressInUseError) {
        // Nobody answered the probe, so the socket file is stale.
        QLocalServer::removeServer(m_serverName);
        if (m_server->listen(m_serverName))
            return true;
    }
    m_error = QStringLiteral("cannot listen on %1: %2").arg(m_serverName, m_server->errorString());
    delete m_server;
    m_server = nullptr;
    return false;
}

bool SingleInstance::sendMessage(const QString &text, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    auto remaining = [&] { return qMax(1, timeoutMs - int(timer.elapsed())); };

    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(remaining()))
        return false;

    QByteArray frame;
    QDataStream out(&frame, QIODevice::WriteOnly);
    out << text.toUtf8();
    socket.write(frame);
    if (!socket.waitForBytesWritten(remaining()))
        return false;
    while (socket.bytesAvailable() < 1) {
        if (timer.elapsed() >= timeoutMs || !socket.waitForReadyRead(remaining()))
            return false;
    }
    char ack = 0;
    return socket.getChar(&ack) && ack == kAck;
}

SingleInstance::Status SingleInstance::handOver(const QString &text, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (sendMessage(text, int(qMax<qint64>(1, deadline.remainingTime()))))
            return Status::OtherInstance;
        // Not taken: the instance may have ended meanwhile, its socket closed with the text unread.
        const Status status = acquire();
        if (status != Status::OtherInstance)
            return status;
        if (deadline.hasExpired())
            return Status::Failed;
        QThread::msleep(50);
    }
}

void SingleInstance::readConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            QDataStream in(socket);
            in.startTransaction();
            QByteArray payload;
            in >> payload;
            if (!in.commitTransaction())
                return; // wait for the rest of the frame
            socket->putChar(kAck);
            socket->flush();
            emit messageReceived(QString::fromUtf8(payload));
        });
    }
}
