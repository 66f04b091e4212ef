#pragma once

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QObject>
#include <QString>

#include <functional>

// Writes every Qt message as one line into the day's log file and hands a coloured copy to
// the handler installed before it. Files roll over 24 hours after init (and every 24 hours
// after that) and when they reach the size limit; only the newest few log files are kept.
class LogManager : public QObject
{
    Q_OBJECT
public:
    static LogManager *instance();

    // Stores the log folder and the number of log files to keep, and installs the message
    // handler. Called once by main.
    void init(const QString &logFolder, int maxFileCount = kMaxFileCount);

    // Handles one message; the installed handler calls this on the logging thread.
    void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &msg);

    Q_INVOKABLE QString richText(int msgType, const QString &log) const;

    static QString formatLine(QtMsgType type, const QMessageLogContext &context, const QString &msg,
                              const QDateTime &now);

    // Test seams: a separate instance with its own folder and clock, and no handler installed.
    explicit LogManager(QObject *parent = nullptr);
    ~LogManager() override;
    void setLogFolder(const QString &logFolder);
    void setClock(std::function<QDateTime()> clock);
    void setLimits(qint64 sizeLimit, int maxFileCount);
    QString currentFileName() const;

    static constexpr qint64 kSizeLimit = 62914560;
    // With the size limit, at most about 300 MiB of logs in the folder.
    static constexpr int kMaxFileCount = 5;

signals:
    void newLog(int msgType, const QString &log);

private:
    void prepareFile(const QDateTime &now);
    void removeOldFiles();

    QtMessageHandler m_previousHandler = nullptr;
    QFile m_file;
    QString m_logFolder;
    QMutex m_lock;
    qint64 m_nextRollOver = 0;
    qint64 m_sizeLimit = kSizeLimit;
    int m_maxFileCount = kMaxFileCount;
    std::function<QDateTime()> m_clock;
};
