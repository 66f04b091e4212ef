#include "viewerlog.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

namespace {

QString &logFilePath()
{
    static QString path;
    return path;
}

QMutex &logMutex()
{
    static QMutex mutex;
    return mutex;
}

} // namespace

void setViewerLogFile(const QString &path)
{
    QMutexLocker locker(&logMutex());
    logFilePath() = path;
}

QString viewerLogFile()
{
    QMutexLocker locker(&logMutex());
    return logFilePath();
}

void viewerMessageHandler(QtMsgType, const QMessageLogContext &, const QString &message)
{
    // One open, write and close per message, so lines of different threads never interleave.
    QMutexLocker locker(&logMutex());
    QFile file(logFilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(message.toUtf8() + '\n');
    file.close();
}
