/*
 * Routes every Qt log message through one process-wide manager. init installs a handler that
 * forwards to handleMessage. Under one mutex, handleMessage formats the line, appends it to a file
 * in the log folder, emits newLog and passes a coloured copy to the handler that was installed
 * before. prepareFile opens the file on demand and starts a new one a day after the last rollover
 * or when the file reaches the size limit. The clock can be replaced, which drives both timestamps
 * and rollover, and richText wraps emitted lines in a colour by level.
 */
#include "logmanager.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace {

void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    // Forwards to the single manager; init installs this function as the Qt handler.
    LogManager::instance()->handleMessage(type, context, msg);
}

QString levelText(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return QStringLiteral("[Debug]");
    case QtWarningMsg: return QStringLiteral("[Warning]");
    case QtCriticalMsg: return QStringLiteral("[Critical]");
    case QtFatalMsg: return QStringLiteral("[Fatal]");
    case QtInfoMsg: return QStringLiteral("[Info]");
    }
    return QStringLiteral("[Unknown]");
}

QString colourPrefix(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return QStringLiteral("\x1b[32m");
    case QtWarningMsg: return QStringLiteral("\x1b[33m");
    case QtCriticalMsg: return QStringLiteral("\x1b[31m");
    case QtFatalMsg: return QStringLiteral("\x1b[0;31;40m");
    case QtInfoMsg: return QStringLiteral("\x1b[34m");
    }
    return QStringLiteral("\x1b[0m");
}

} // namespace

LogManager *LogManager::instance()
{
    static LogManager manager; // thread-safe on first use
    return &manager;
}

LogManager::LogManager(QObject *parent)
    : QObject(parent)
    , m_clock([] { return QDateTime::currentDateTime(); })
{
}

// Holds the lock so no message is written while the file closes, then gives Qt back the handler
// found at init.
LogManager::~LogManager()
{
    QMutexLocker locker(&m_lock);
    m_file.close();
    if (m_previousHandler) {
        qInstallMessageHandler(m_previousHandler);
        m_previousHandler = nullptr;
    }
}

void LogManager::init(const QString &logFolder)
{
    QMutexLocker locker(&m_lock);
    m_logFolder = logFolder;
    // Rollover is one day after this call, not at midnight: init at 10:30 rolls over at 10:30 the
    // next day.
    m_nextRollOver = m_clock().addDays(1).toMSecsSinceEpoch();
    // A second call must not keep our own handler as the previous one: it would call itself
    // under the (non-recursive) lock.
    const QtMessageHandler previous = qInstallMessageHandler(logMessageHandler);
    if (previous != logMessageHandler)
        m_previousHandler = previous;
}

void LogManager::setLogFolder(const QString &logFolder)
{
    QMutexLocker locker(&m_lock);
    m_logFolder = logFolder;
    // An open file is not closed here; the new folder is used at the next open, after a rollover
    // or when the size limit is reached.
    m_nextRollOver = m_clock().addDays(1).toMSecsSinceEpoch();
}

void LogManager::setClock(std::function<QDateTime()> clock)
{
    QMutexLocker locker(&m_lock);
    m_clock = std::move(clock);
}

QString LogManager::currentFileName() const
{
    return m_file.fileName();
}

QString LogManager::formatLine(QtMsgType type, const QMessageLogContext &context, const QString &msg,
                               const QDateTime &now)
{
    // The thread id is written in hex. File and line come from the message context, which Qt fills
    // in only when the build keeps them.
    return now.toString(QStringLiteral("[yyyy-MM-dd hh:mm:ss]")) + levelText(type)
           + QStringLiteral("[0x%1]").arg(reinterpret_cast<quintptr>(QThread::currentThreadId()), 0, 16)
           + QLatin1Char('[') + QString::fromUtf8(context.file) + QLatin1Char(':')
           + QString::number(context.line) + QLatin1Char(']') + msg;
}

void LogManager::handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    QMutexLocker locker(&m_lock);
    const QDateTime now = m_clock();
    const QString line = formatLine(type, context, msg, now);

    // Even when no file could be opened, the line is still emitted and forwarded.
    prepareFile(now);
    if (m_file.isOpen()) {
        m_file.write(line.toLocal8Bit());
        m_file.write("\n");
        // Flushed after each line, so written lines are not held back in a buffer.
        m_file.flush();
    }
    emit newLog(type, line);

    // The previous handler gets the line wrapped in an ANSI colour code and a reset.
    if (m_previousHandler)
        m_previousHandler(type, context, colourPrefix(type) + line + QStringLiteral("\x1b[0m"));
}

void LogManager::prepareFile(const QDateTime &now)
{
    if (now.toMSecsSinceEpoch() >= m_nextRollOver) {
        m_file.close();
        m_nextRollOver = now.addDays(1).toMSecsSinceEpoch();
    }
    // A file that reached the limit is closed, so a new name is chosen below.
    if (m_file.isOpen() && m_file.size() >= m_sizeLimit)
        m_file.close();
    if (m_file.isOpen())
        return;

    QDir folder(m_logFolder);
    if (!folder.exists())
        folder.mkpath(QStringLiteral("."));

    QString name = QStringLiteral("%1/log_%2.txt").arg(m_logFolder, now.toString(QStringLiteral("yyyyMMdd")));
    const QFileInfo existing(name);
    // When today's dated file is already full, a time-of-day suffix is added. Later overflows on
    // the same day each get a new timed name, because the check is always made on the dated file.
    if (existing.exists() && existing.size() >= m_sizeLimit)
        name = QStringLiteral("%1/log_%2_%3.txt")
                   .arg(m_logFolder, now.toString(QStringLiteral("yyyyMMdd")), now.toString(QStringLiteral("hhmmss")));

    m_file.setFileName(name);
    // Append keeps the earlier lines of the same day across restarts. The failure goes out through
    // newLog only, since this runs inside handleMessage under the lock.
    if (!m_file.open(QIODevice::Append | QIODevice::WriteOnly | QIODevice::Text))
        emit newLog(QtWarningMsg, QStringLiteral("Open log file error:") + m_file.errorString() + m_file.fileName());
}

QString LogManager::richText(int msgType, const QString &log) const
{
    QString colour;
    switch (msgType) {
    case QtDebugMsg: colour = QStringLiteral("green"); break;
    case QtWarningMsg: colour = QStringLiteral("gold"); break;
    case QtInfoMsg: colour = QStringLiteral("blue"); break;
    // Critical, fatal and any unknown level are shown in red.
    default: colour = QStringLiteral("red"); break;
    }
    return QStringLiteral("<span style='color:%1;'>").arg(colour) + log + QStringLiteral("</span>");
}
