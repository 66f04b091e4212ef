#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Kilobytes on a line of a process's status file ("VmRSS", "VmHWM"); -1 when it cannot be read.
inline qint64 procStatusKb(const char *key, const QString &statusFile = QStringLiteral("/proc/self/status"))
{
    QFile status(statusFile);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}
