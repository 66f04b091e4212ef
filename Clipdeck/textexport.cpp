/*
 * Builds the text of the speech and OCR exports from JSON lists and writes it to a new file on the
 * desktop. The text builders read fixed keys of each element, and their millisecond times go
 * through TimeCode. writeToDesktop checks the name, resolves the desktop folder, then repeats
 * uniqueFilePath and a new-only open until it holds a file it created itself. Missing keys read as
 * empty text or 0 instead of failing.
 */
#include "textexport.h"

#include "timecode.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>

namespace TextExport {

namespace {

// Milliseconds of a list element, cut toward zero to a whole number.
int msOf(const QJsonObject &item, const QString &key)
{
    // qBound keeps the double inside int's range before the cast, so a huge value becomes INT_MAX
    // instead of overflowing. A missing or non-numeric key reads as 0.
    return int(qBound(-2147483648.0, item.value(key).toDouble(), 2147483647.0));
}

} // namespace

QString ocrTypeName(const QString &key)
{
    if (key == QLatin1String("titles"))
        return QStringLiteral("标题");
    if (key == QLatin1String("subtitles"))
        return QStringLiteral("内容");
    if (key == QLatin1String("tv_logos"))
        return QStringLiteral("频道");
    if (key == QLatin1String("logos"))
        return QStringLiteral("角标");
    if (key == QLatin1String("introduce"))
        return QStringLiteral("人物介绍");
    if (key == QLatin1String("banner"))
        return QStringLiteral("条幅");
    return key;
}

QString uniqueFilePath(const QString &path)
{
    if (!QFileInfo::exists(path))
        return path;
    const QFileInfo info(path);
    const QString folder = info.path();
    const QString name = info.fileName();
    // The last dot splits off the suffix, so "a.tar.gz" has the base "a.tar" and the suffix "gz".
    // A name without a dot gets no suffix.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    QString base = dot < 0 ? name : name.left(dot);
    const QString suffix = dot < 0 ? QString() : name.mid(dot + 1);

    qint64 n = 1;
    static const QRegularExpression numbered(QStringLiteral("\\((\\d+)\\)$"));
    const QRegularExpressionMatch match = numbered.match(base);
    if (match.hasMatch()) {
        bool ok = false;
        const int number = match.captured(1).toInt(&ok);
        // A taken "report(3).txt" continues at "report(4).txt" rather than "report(3)(1).txt". A
        // number too large for int restarts the count at 1.
        n = ok ? qint64(number) + 1 : 1;
        base.chop(match.capturedLength(0));
    }
    // The loop stops at the first n with no file there, so a gap left by a deleted copy is filled
    // before higher numbers.
    for (;; ++n) {
        QString candidate = folder + QLatin1Char('/') + base + QLatin1Char('(') + QString::number(n) + QLatin1Char(')');
        if (!suffix.isEmpty())
            candidate += QLatin1Char('.') + suffix;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

QString desktopFolder()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return desktop.isEmpty() ? QDir::homePath() + QStringLiteral("/Desktop") : desktop;
}

bool isBareFileName(const QString &fileName)
{
    // Any "..", even inside a name such as "a..b", is refused, along with both path separators and
    // NUL.
    if (fileName.isEmpty() || fileName.contains(QLatin1String("..")) || fileName.contains(QLatin1Char('/'))
        || fileName.contains(QLatin1Char('\\')) || fileName.contains(QChar(0)))
        return false;
#ifdef Q_OS_WIN
    if (fileName.contains(QLatin1Char(':')))
        return false;
#endif
    return true;
}

bool writeToDesktop(const QString &fileName, const QString &text)
{
    if (!isBareFileName(fileName)) {
        qWarning() << "export refused file name:" << fileName;
        return false;
    }
    const QByteArray data = "\xEF\xBB\xBF" + text.toUtf8();
    QString path = desktopFolder() + QLatin1Char('/') + fileName;
    // Opening new-only keeps a file that appears between the check and the open; a few
    // rounds are enough for that race.
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = uniqueFilePath(path);
        QFile file(path);
        // NewOnly fails when the file exists. In that case the loop asks uniqueFilePath for the
        // next free name, while any other open failure ends the export. Text mode writes line ends
        // in the platform's form.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Text)) {
            if (QFileInfo::exists(path))
                continue;
            qWarning() << "export open fail:" << path << file.errorString();
            return false;
        }
        bool ok = file.write(data) == data.size();
        // flush runs even after a short write, and the error check comes after close because close
        // can still report a failed final write.
        ok = file.flush() && ok;
        file.close();
        ok = ok && file.error() == QFileDevice::NoError;
        if (!ok) {
            qWarning() << "export write fail:" << path << file.errorString();
            // The half-written file is deleted so that a later export does not step past it to a
            // numbered name.
            file.remove();
        }
        return ok;
    }
    return false;
}

QString srtText(const QJsonArray &voiceList)
{
    QString text;
    int i = 1;
    for (const QJsonValue &value : voiceList) {
        // Non-object entries are skipped without taking a number, so the cues stay numbered 1, 2,
        // 3 with no gaps.
        if (!value.isObject())
            continue;
        const QJsonObject item = value.toObject();
        const QString range = TimeCode::msToSrtTime(msOf(item, QStringLiteral("inPoint")))
                              + QStringLiteral(" --> ")
                              + TimeCode::msToSrtTime(msOf(item, QStringLiteral("outPoint")));
        // Each cue is its number, "start --> end" and its content, followed by a blank line. For
        // example, 1500 to 4000 ms gives "00:00:01,500 --> 00:00:04,000".
        text += QStringLiteral("%1\n%2\n%3\n\n").arg(QString::number(i), range,
                                                     item.value(QStringLiteral("content")).toString());
        ++i;
    }
    return text;
}

QString timeCodeText(const QJsonArray &voiceList)
{
    QString text;
    for (const QJsonValue &value : voiceList) {
        // Unlike srtText, this does not skip a non-object entry: it reads as an empty object and
        // adds two empty lines.
        const QJsonObject item = value.toObject();
        text += item.value(QStringLiteral("timeCodeRange")).toString() + QLatin1Char('\n')
                + item.value(QStringLiteral("rawcontent")).toString() + QLatin1Char('\n');
    }
    return text;
}

QString plainText(const QJsonArray &voiceList)
{
    QString text;
    for (const QJsonValue &value : voiceList)
        text += value.toObject().value(QStringLiteral("rawcontent")).toString();
    return text;
}

QString ocrText(const QJsonArray &ocrList, int type, int rate, int scale)
{
    QString text;
    for (const QJsonValue &value : ocrList) {
        const QJsonObject item = value.toObject();
        if (type == 0) {
            text += QStringLiteral("时码：")
                    + TimeCode::msToTimeCode(msOf(item, QStringLiteral("inPoint")), rate, scale)
                    + QLatin1Char('-')
                    + TimeCode::msToTimeCode(msOf(item, QStringLiteral("outPoint")), rate, scale)
                    + QLatin1Char('\n');
        }
        const QJsonArray details = item.value(QStringLiteral("ocrDetails")).toArray();
        for (int j = 0; j < details.size(); ++j) {
            const QJsonObject detail = details.at(j).toObject();
            const QString content = detail.value(QStringLiteral("content")).toString();
            // Type 0 labels only the first detail with its type name, and the later details of the
            // same item become indented lines. Any other type lists the bare contents one per
            // line.
            if (type == 0 && j == 0) {
                text += QStringLiteral("类型：") + ocrTypeName(detail.value(QStringLiteral("type")).toString())
                        + QLatin1Char('\n') + QStringLiteral("内容：") + content + QLatin1Char('\n');
            } else if (type == 0) {
                text += QStringLiteral("\t  ") + content + QLatin1Char('\n');
            } else {
                text += content + QLatin1Char('\n');
            }
        }
    }
    return text;
}

} // namespace TextExport
