#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One running instance per program file and account (the uid; on Windows the account's SID). The first instance listens on a local
// socket; a later start hands its message over and exits.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // Outcome of the test-and-listen step.
    enum class Status {
        Listening,     // no other instance: this one now receives the hand-overs
        OtherInstance, // another instance listens (or is alive but slow to answer)
        Failed         // neither: the lock or the listener could not be set up, see errorString()
    };

    // key defaults to one derived from the program file path; the account is always part of it.
    explicit SingleInstance(const QString &key = QString(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // Tests for another instance and, when there is none, becomes the listener.
    Status acquire();
    // True only when another instance listens; a failure to listen is not "running".
    bool isRunning() { return acquire() == Status::OtherInstance; }
    QString errorString() const { return m_error; }

    // Delivers text to the listening instance; true when it was received within timeoutMs.
    bool sendMessage(const QString &text, int timeoutMs = 5000);
    // Delivers text to the running instance, or, when that instance ends before it has taken
    // the text, becomes the listener itself. OtherInstance: delivered; Listening: this instance
    // now listens and serves text itself; Failed: neither within timeoutMs (or see errorString()).
    Status handOver(const QString &text, int timeoutMs = 5000);

    QString serverName() const { return m_serverName; }

    static QString defaultKey();

    // How long the probe waits for a live instance to accept (tests shorten it).
    void setProbeTimeout(int ms) { m_probeTimeoutMs = ms; }

signals:
    void messageReceived(const QString &message);

private:
    void readConnection();
    bool listen();

    QString m_serverName;
    QString m_error;
    QLocalServer *m_server = nullptr;
    int m_probeTimeoutMs = 500;
};
