#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

// Every file and folder under base, hidden ones too, as paths relative to it, sorted.
inline QStringList entriesUnder(const QString &base)
{
    QStringList entries;
    QDirIterator it(base, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(base).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

// The running processes whose program is this file (read from /proc; empty elsewhere).
inline QList<qint64> processesOf(const QString &program)
{
    QList<qint64> pids;
    // An empty name would match every process whose program file is gone or out of reach.
    if (program.isEmpty())
        return pids;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() == program)
            pids << pid;
    }
    return pids;
}
