/*
 * Formats every Qt message into one line, appends it to a log file in the folder given to init,
 * emits it through newLog and passes a colour-wrapped copy to the handler installed earlier. All
 * work runs under one mutex, so messages from any thread are written one at a time. Before each
 * write, prepareFile decides whether the open file can take the line. It closes the file at the
 * roll-over time or at the size limit, then opens the day's file or a new time-stamped one and
 * trims the folder to the file count.
 */
#include "logmanager.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

namespace {

// qInstallMessageHandler needs a free function, so this one forwards to the singleton; separate
// test instances never receive messages this way.
void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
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

// Gives a terminal colour escape for each level, put before the line that goes to the previous
// handler; handleMessage appends the reset escape after the line.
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

LogManager::~LogManager()
{
    QMutexLocker locker(&m_lock);
    m_file.close();
    if (m_previousHandler) {
        qInstallMessageHandler(m_previousHandler);
        m_previousHandler = nullptr;
    }
}

void LogManager::init(const QString &logFolder, int maxFileCount)
{
    QMutexLocker locker(&m_lock);
    m_logFolder = logFolder;
    m_maxFileCount = qMax(1, maxFileCount);
    // The first roll-over falls 24 hours after this call, not at midnight; prepareFile moves it on
    // by 24 hours from the message that passes it.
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
    m_nextRollOver = m_clock().addDays(1).toMSecsSinceEpoch();
}

void LogManager::setClock(std::function<QDateTime()> clock)
{
    QMutexLocker locker(&m_lock);
    m_clock = std::move(clock);
}

void LogManager::setLimits(qint64 sizeLimit, int maxFileCount)
{
    QMutexLocker locker(&m_lock);
    m_sizeLimit = qMax<qint64>(1, sizeLimit);
    m_maxFileCount = qMax(1, maxFileCount);
}

QString LogManager::currentFileName() const
{
    return m_file.fileName();
}

// Builds lines such as "[yyyy-MM-dd hh:mm:ss][Warning][0x<thread id in hex>][file.cpp:42]text";
// the file and the line number come from the message context.
QString LogManager::formatLine(QtMsgType type, const QMessageLogContext &context, const QString &msg,
                               const QDateTime &now)
{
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

    // If opening fails, prepareFile emits a warning through newLog and the file stays closed; the
    // line is still emitted and passed on, just not written.
    prepareFile(now);
    if (m_file.isOpen()) {
        m_file.write(line.toLocal8Bit());
        m_file.write("\n");
        m_file.flush();
    }
    emit newLog(type, line);

    // Runs only when init found a handler other than ours, so test instances skip it.
    if (m_previousHandler)
        m_previousHandler(type, context, colourPrefix(type) + line + QStringLiteral("\x1b[0m"));
}

void LogManager::prepareFile(const QDateTime &now)
{
    // Example: with the roll-over due at 10:00 and a message at 10:05, the file closes and the
    // next roll-over is 10:05 the next day; the new name takes the day of the message.
    if (now.toMSecsSinceEpoch() >= m_nextRollOver) {
        m_file.close();
        m_nextRollOver = now.addDays(1).toMSecsSinceEpoch();
    }
    // A full file is closed before the write, so a file exceeds m_sizeLimit by at most one line.
    if (m_file.isOpen() && m_file.size() >= m_sizeLimit)
        m_file.close();
    if (m_file.isOpen())
        return;

    QDir folder(m_logFolder);
    if (!folder.exists())
        folder.mkpath(QStringLiteral("."));

    const QString day = now.toString(QStringLiteral("yyyyMMdd"));
    QString name = QStringLiteral("%1/log_%2.txt").arg(m_logFolder, day);
    const QFileInfo existing(name);
    // The day's first file went with the old ones: the next takes the time too, so that the
    // names keep the order in which the files were made.
    const bool dayGoesOn = existing.exists()
                               ? existing.size() >= m_sizeLimit
                               : !folder.entryList({QStringLiteral("log_%1_??????.txt").arg(day)}, QDir::Files).isEmpty();
    // Example: when log_<day>.txt has reached the limit, or is gone while log_<day>_<hhmmss>.txt
    // files exist, the new file is log_<day>_<now as hhmmss>.txt; otherwise the plain day file is
    // opened for appending.
    if (dayGoesOn)
        name = QStringLiteral("%1/log_%2_%3.txt").arg(m_logFolder, day, now.toString(QStringLiteral("hhmmss")));

    m_file.setFileName(name);
    if (!m_file.open(QIODevice::Append | QIODevice::WriteOnly | QIODevice::Text)) {
        emit newLog(QtWarningMsg, QStringLiteral("Open log file error:") + m_file.errorString() + m_file.fileName());
        return;
    }
    removeOldFiles();
}

void LogManager::removeOldFiles()
{
    // Only our own files: the folder may be one the user keeps other things in. The names sort
    // as they were made (the day's first file before its "_hhmmss" successors).
    static const QRegularExpression ownName(QStringLiteral("^log_\\d{8}(_\\d{6})?\\.txt$"));
    const QFileInfoList files = QDir(m_logFolder).entryInfoList({QStringLiteral("log_*.txt")}, QDir::Files,
                                                                QDir::Name | QDir::Reversed);
    const QString current = QFileInfo(m_file).absoluteFilePath();
    // Each file ends at the size limit (give or take a line), so this also bounds the total.
    int kept = 1;
    // The open file counts as the first kept one, so with m_maxFileCount at 5 it stays along with
    // the four newest other matching files, and older ones are removed; names that ownName rejects
    // are never touched.
    for (const QFileInfo &file : files) {
        if (!ownName.match(file.fileName()).hasMatch() || file.absoluteFilePath() == current)
            continue;
        if (kept < m_maxFileCount) {
            ++kept;
            continue;
        }
        QFile::remove(file.absoluteFilePath());
    }
}

QString LogManager::richText(int msgType, const QString &log) const
{
    QString colour;
    switch (msgType) {
    case QtDebugMsg: colour = QStringLiteral("green"); break;
    case QtWarningMsg: colour = QStringLiteral("gold"); break;
    case QtInfoMsg: colour = QStringLiteral("blue"); break;
    // Critical, Fatal and any unknown type are shown in red.
    default: colour = QStringLiteral("red"); break;
    }
    return QStringLiteral("<span style='color:%1;'>").arg(colour) + log + QStringLiteral("</span>");
}
