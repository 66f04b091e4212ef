/*
 * Turns names that come from the platform into local file and folder names, and says why a local
 * write failed. Lengths are measured in bytes of UTF-8, not in characters: leftBytes cuts text at
 * a byte budget, and shortenedName uses it to fit a name while keeping its extension and bracket
 * mark. safePathSegment, which the path, task, folder and library names all pass through, cleans
 * one segment before shortening it. assignTargetFileNames keeps names unique within a task with
 * numberedSegment, comparing them by localNameKey.
 */
#include "download/downloadnaming.h"

#include "inlinefunctions.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStorageInfo>
#include <QStringList>

#include <cerrno>

namespace {

// The longest path the file system takes, in bytes of UTF-8.
constexpr int kMaxPathBytes = 4095;

// An empty name counts as only dots too, so safePathSegment turns an empty result into "_".
bool onlyDots(const QString &name)
{
    for (const QChar c : name) {
        if (c != QLatin1Char('.'))
            return false;
    }
    return true;
}

int utf8Bytes(const QString &text)
{
    return text.toUtf8().size();
}

// The longest start of text within maxBytes of UTF-8; a character is never split.
QString leftBytes(const QString &text, int maxBytes)
{
    int bytes = 0;
    int i = 0;
    while (i < text.size()) {
        const ushort u = text.at(i).unicode();
        const bool pair = QChar::isHighSurrogate(u) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        // Each UTF-16 unit is sized as UTF-8 encodes it: a valid surrogate pair is 4 bytes, below
        // 0x80 one byte, below 0x800 two, otherwise three; with maxBytes 4, "aé中" stops before 中
        // (1 + 2 + 3 > 4) and keeps "aé".
        const int size = pair ? 4 : u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        i += pair ? 2 : 1;
    }
    return text.left(i);
}

} // namespace

QString shortenedName(const QString &name, int maxBytes)
{
    if (utf8Bytes(name) <= maxBytes)
        return name;
    // Kept whole: the extension and a mark in brackets before it or at the end, where
    // numberedName puts its number.
    int keepFrom = name.lastIndexOf(QLatin1Char('.'));
    // With no dot, or only a leading one as in ".profile", nothing counts as extension and the
    // whole name is the part to cut.
    if (keepFrom <= 0)
        keepFrom = name.size();
    // For "report(3).pdf" the kept tail becomes "(3).pdf"; a "(" at position 0 is not taken as a
    // mark.
    if (keepFrom > 0 && name.at(keepFrom - 1) == QLatin1Char(')')) {
        const int open = name.lastIndexOf(QLatin1Char('('), keepFrom - 1);
        if (open > 0)
            keepFrom = open;
    }
    // The tail gets at most half the budget, at most 127 bytes of 255, so a long extension still
    // leaves room for the stem, which takes the rest.
    const QString tail = leftBytes(name.mid(keepFrom), maxBytes / 2);
    return leftBytes(name.left(keepFrom), maxBytes - utf8Bytes(tail)) + tail;
}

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

QString numberedSegment(const QString &segment, int n)
{
    return shortenedName(numberedName(segment, n));
}

QString safePathSegment(const QString &name)
{
    QString clean = sanitizeFileName(name);
    // A line feed or a NUL in a file name breaks whatever reads it, a NUL even ends the name.
    for (QChar &c : clean) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    if (onlyDots(clean))
        clean.prepend(QLatin1Char('_'));
    return shortenedName(clean);
}

QString safeRelativePath(const QString &path)
{
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    QString result;
    // Empty parts from doubled separators are dropped, and ".." is dropped rather than resolved,
    // so "a\..\b//c" gives "/a/b/c".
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
        // A top-level task names its file after itself; an empty task name falls back to the
        // entry's fileName.
        if (topLevel || name.isEmpty())
            name = taskName;
        if (name.isEmpty())
            name = entry.value(QStringLiteral("fileName")).toString();
        name = safePathSegment(name);
        // Numbering starts at the entry's position, not at 1: three entries all cleaned to "x.mp4"
        // become "x.mp4", "x(2).mp4" and "x(3).mp4", and a number already taken is counted up.
        if (taken.contains(localNameKey(name))) {
            int n = position;
            QString candidate = numberedSegment(name, n);
            while (taken.contains(localNameKey(candidate)))
                candidate = numberedSegment(name, ++n);
            name = candidate;
        }
        taken.insert(localNameKey(name));
        entry.insert(QStringLiteral("targetFileName"), name);
        result.append(entry);
    }
    return result;
}

int copyBlockSizeFor(qint64 sourceSize)
{
    // Up to 1 MiB less one byte copies in 1 KiB blocks, under 30 MiB in 1 MiB blocks, under 100
    // MiB in 5 MiB blocks, and anything larger in 10 MiB blocks.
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
    // Row id "abcdef123456" and target "/d/a.mp4" give "/d/a.mp4.abcdef12.ekdownload".
    const QString suffix = QLatin1Char('.') + safePathSegment(taskRowId.left(8)) + QStringLiteral(".ekdownload");
    // With no "/" in targetPath, slash is -1: the whole text is the name and nothing comes before
    // it.
    const int slash = targetPath.lastIndexOf(QLatin1Char('/'));
    const QString name = targetPath.mid(slash + 1);
    if (utf8Bytes(name + suffix) <= kMaxNameBytes)
        return targetPath + suffix;
    // Two long names of one task may share their start: the digest keeps their partial files apart.
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5).toHex().left(16));
    // The cut name leaves room for the suffix, the 16 hex digits of the digest and the "~" before
    // them.
    return targetPath.left(slash + 1) + leftBytes(name, kMaxNameBytes - utf8Bytes(suffix) - digest.size() - 1)
           + QLatin1Char('~') + digest + suffix;
}

QString finishedFolderName(const QString &folderResId, const QString &folderName)
{
    return shortenedName(safePathSegment(folderResId) + QLatin1Char('_') + safePathSegment(folderName));
}

LocalFailure localWriteFailure(const QString &path, int error, qint64 stillNeeded)
{
    switch (error) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return LocalFailure::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
        return LocalFailure::NoPermission;
    case ENAMETOOLONG:
        return LocalFailure::NameTooLong;
    case ENOENT:
        return LocalFailure::FolderGone;
    default:
        break;
    }
    // Nothing said why: judged by the path, the nearest folder that is there, and its disk.
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (utf8Bytes(absolute) > kMaxPathBytes)
        return LocalFailure::NameTooLong;
    const QStringList segments = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &segment : segments) {
        if (utf8Bytes(segment) > kMaxNameBytes)
            return LocalFailure::NameTooLong;
    }
    // Climbs to the nearest folder that exists; at the root, absolutePath returns the path itself,
    // which ends the climb.
    QString existing = QFileInfo(absolute).absolutePath();
    while (!QFileInfo::exists(existing)) {
        const QString up = QFileInfo(existing).absolutePath();
        if (up == existing)
            break;
        existing = up;
    }
    const QFileInfo folder(existing);
    if (folder.isDir() && !folder.isWritable())
        return LocalFailure::NoPermission;
    const QStorageInfo storage(existing);
    // qMax makes a zero or negative stillNeeded still count as a full disk when not one byte is
    // free.
    if (storage.isValid() && storage.bytesAvailable() < qMax<qint64>(1, stillNeeded))
        return LocalFailure::DiskFull;
    return LocalFailure::Unknown;
}

QString localFailureReason(LocalFailure failure)
{
    switch (failure) {
    case LocalFailure::DiskFull:
        return QStringLiteral("磁盘空间不足");
    case LocalFailure::NoPermission:
        return QStringLiteral("没有写入权限");
    case LocalFailure::NameTooLong:
        return QStringLiteral("文件名或路径过长");
    case LocalFailure::FolderGone:
        return QStringLiteral("下载目录已不存在");
    case LocalFailure::Unknown:
        break;
    }
    return QString();
}

QString libraryLocalFileName(bool isClip, bool keepFileName, const QString &name, const QString &chosenFileName,
                             const QString &extName, int rate, int scale, qint64 inFrame, qint64 outFrame)
{
    // "." or ".." would make a hidden file of every name made from it.
    const QString shownName = !name.isEmpty() && onlyDots(name) ? QLatin1Char('_') + name : name;
    QString local;
    if (isClip) {
        // A chosen name with a dot past its first character gives the extension, so "clip.mov"
        // gives ".mov"; otherwise extName is used, "mp4" becoming ".mp4".
        const int dot = chosenFileName.lastIndexOf(QLatin1Char('.'));
        QString ext = dot > 0 ? chosenFileName.mid(dot) : extName;
        if (dot <= 0 && !ext.isEmpty() && !ext.startsWith(QLatin1Char('.')))
            ext.prepend(QLatin1Char('.'));
        const QString span = framesToTimecode(inFrame, rate, scale) + QLatin1Char('-')
                             + framesToTimecode(outFrame, rate, scale);
        // A name that already ends with this range gets only the extension, so the range is not
        // written twice.
        local = shownName.endsWith(span) ? shownName + ext : shownName + QLatin1Char('-') + span + ext;
    } else {
        local = keepFileName ? chosenFileName : shownName + QLatin1Char('_') + chosenFileName;
    }
    return safePathSegment(local);
}
