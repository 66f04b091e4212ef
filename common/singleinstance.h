#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One running instance per program file and user. The first instance listens on a local
// socket; a later start hands its message over and exits.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // key defaults to one derived from the program file path and the user.
    explicit SingleInstance(const QString &key = QString(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when another instance listens. Otherwise this instance becomes the listener.
    bool isRunning();

    // Delivers text to the listening instance; true when it was received within timeoutMs.
    bool sendMessage(const QString &text, int timeoutMs = 5000);

    QString serverName() const { return m_serverName; }

    static QString defaultKey();

signals:
    void messageReceived(const QString &message);

private:
    void readConnection();
    bool listen();

    QString m_serverName;
    QLocalServer *m_server = nullptr;
};
