#include "download/downloadnaming.h"

#include "inlinefunctions.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace {

bool onlyDots(const QString &name)
{
    for (const QChar c : name) {
        if (c != QLatin1Char('.'))
            return false;
    }
    return true;
}

} // namespace

QString localNameKey(const QString &name)
{
#ifdef Q_OS_WIN
    return name.toLower();
#else
    return name;
#endif
}

QString numberedName(const QString &name, int n)
{
    const QString mark = QStringLiteral("(%1)").arg(n);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name + mark : name.left(dot) + mark + name.mid(dot);
}

QString safePathSegment(const QString &name)
{
    const QString clean = sanitizeFileName(name);
    return onlyDots(clean) ? QLatin1Char('_') + clean : clean;
}

QString safeRelativePath(const QString &path)
{
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    QString result;
    const QStringList parts = path.split(separators, Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            continue;
        result += QLatin1Char('/') + safePathSegment(part);
    }
    return result;
}

QJsonArray assignTargetFileNames(const QJsonArray &entries, bool topLevel, const QString &taskName)
{
    QJsonArray result;
    QSet<QString> taken;
    int position = 0;
    for (const QJsonValue &value : entries) {
        ++position;
        QJsonObject entry = value.toObject();
        QString name = entry.value(QStringLiteral("targetFileName")).toString();
        if (topLevel || name.isEmpty())
            name = taskName;
        if (name.isEmpty())
            name = entry.value(QStringLiteral("fileName")).toString();
        name = safePathSegment(name);
        if (taken.contains(localNameKey(name))) {
            int n = position;
            QString candidate = numberedName(name, n);
            while (taken.contains(localNameKey(candidate)))
                candidate = numberedName(name, ++n);
            name = candidate;
        }
        taken.insert(localNameKey(name));
        entry.insert(QStringLiteral("targetFileName"), name);
        result.append(entry);
    }
    return result;
}

QString downloadSpeedText(double bytesPerSecond)
{
    double value = qMax(0.0, bytesPerSecond);
    QString unit = QStringLiteral("bytes/s");
    if (value >= 1048576) {
        value /= 1048576;
        unit = QStringLiteral("MB/s");
    } else if (value >= 1024) {
        value /= 1024;
        unit = QStringLiteral("KB/s");
    }
    return QStringLiteral("%1%2").arg(value, 3, 'f', 1).arg(unit);
}

int copyBlockSizeFor(qint64 sourceSize)
{
    if (sourceSize <= 1048575)
        return 1024;
    if (sourceSize < 31457280)
        return 1048576;
    if (sourceSize < 104857600)
        return 5242880;
    return 10485760;
}

QString partialFilePath(const QString &targetPath, const QString &taskRowId)
{
    return targetPath + QLatin1Char('.') + safePathSegment(taskRowId.left(8)) + QStringLiteral(".ekdownload");
}

QString libraryLocalFileName(bool isClip, bool keepFileName, const QString &name, const QString &chosenFileName,
                             const QString &extName, int rate, int scale, qint64 inFrame, qint64 outFrame)
{
    QString local;
    if (isClip) {
        const int dot = chosenFileName.lastIndexOf(QLatin1Char('.'));
        QString ext = dot > 0 ? chosenFileName.mid(dot) : extName;
        if (dot <= 0 && !ext.isEmpty() && !ext.startsWith(QLatin1Char('.')))
            ext.prepend(QLatin1Char('.'));
        const QString span = framesToTimecode(inFrame, rate, scale) + QLatin1Char('-')
                             + framesToTimecode(outFrame, rate, scale);
        local = name.endsWith(span) ? name + ext : name + QLatin1Char('-') + span + ext;
    } else {
        local = keepFileName ? chosenFileName : name + QLatin1Char('_') + chosenFileName;
    }
    return sanitizeFileName(local);
}
