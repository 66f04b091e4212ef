/*
 * Turns program paths and strings into the escaped text of desktop entry key files and back, and
 * reads and writes those files. execValue escapes in two layers: first the escapes used inside
 * double quotes, then the string escapes of stringValue. splitExec undoes them in reverse order:
 * unescapeString first, then quoting. readGroup returns the still-escaped values of the [Desktop
 * Entry] group for a caller to pass to splitExec. writeIfChanged replaces a file only when its
 * bytes differ.
 */
#include "desktopentry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace DesktopEntry {

namespace {

const QLatin1Char kBackslash('\\');
const QLatin1Char kQuote('"');

bool reservedInQuotes(QChar c)
{
    // These are the four characters the desktop entry specification requires to be
    // backslash-escaped inside a double-quoted Exec argument.
    return c == kQuote || c == QLatin1Char('`') || c == QLatin1Char('$') || c == kBackslash;
}

// The string-level escapes of a key file value.
QString unescapeString(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A lone backslash at the very end is kept as it is, so the read of the next character
        // never runs past the end.
        if (c != kBackslash || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's': out += QLatin1Char(' '); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case '\\': out += kBackslash; break;
        // An unknown escape keeps both characters, so a\q stays a\q, while a\sb became "a b"
        // above.
        default: out += c; out += next; break;
        }
    }
    return out;
}

} // namespace

QString stringValue(const QString &value)
{
    QString text = value;
    // Backslashes must be doubled first; done after the other replacements, the backslash of each
    // new \n escape would be doubled as well.
    text.replace(kBackslash, QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    text.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    return text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
}

bool isPlainArgument(const QString &text)
{
    static const QString kPunctuation = QStringLiteral("/._+,:@-");
    // Empty text is not plain, so execValue writes an empty program as an empty quoted pair.
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // This compares UTF-16 code units, so any non-ASCII letter makes the text non-plain and it
        // gets quoted.
        const bool alphanumeric = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
        if (!alphanumeric && !kPunctuation.contains(c))
            return false;
    }
    return true;
}

QString execValue(const QString &program, const QString &fieldCodes)
{
    if (isPlainArgument(program))
        return fieldCodes.isEmpty() ? program : program + QLatin1Char(' ') + fieldCodes;
    QString quoted(kQuote);
    for (const QChar c : program) {
        if (reservedInQuotes(c))
            quoted += kBackslash;
        // A literal percent is doubled so it is not read as a field code; splitExec turns "%%"
        // back into one.
        if (c == QLatin1Char('%'))
            quoted += c;
        quoted += c;
    }
    quoted += kQuote;
    if (!fieldCodes.isEmpty())
        quoted += QLatin1Char(' ') + fieldCodes;
    // Trace for program a\b: the loop builds "a\\b" (the backslash escaped inside quotes), and
    // stringValue then doubles both backslashes to "a\\\\b". A plain path skips this step because
    // it holds no backslash or line break.
    return stringValue(quoted);
}

QStringList splitExec(const QString &value)
{
    const QString text = unescapeString(value);
    QStringList args;
    QString current;
    bool inArgument = false;
    bool inQuotes = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            if (c == kQuote) {
                inQuotes = false;
            } else if (c == kBackslash && i + 1 < text.size() && reservedInQuotes(text.at(i + 1))) {
                current += text.at(++i);
            } else if (c == QLatin1Char('%') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('%')) {
                current += c;
                ++i;
            } else {
                current += c;
            }
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inArgument)
                args << current;
            current.clear();
            inArgument = false;
        } else if (c == kQuote) {
            inQuotes = true;
            // Marking the argument as started here keeps an empty quoted pair "" as an empty
            // argument.
            inArgument = true;
        } else if (c == QLatin1Char('%') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('%')) {
            current += c;
            inArgument = true;
            ++i;
        } else {
            current += c;
            inArgument = true;
        }
    }
    // An unclosed quote gives an empty list rather than a partial one.
    if (inQuotes)
        return {};
    if (inArgument)
        args << current;
    return args;
}

QMap<QString, QString> readGroup(const QString &filePath)
{
    QMap<QString, QString> values;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    bool inGroup = false;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        // Trimming also drops a carriage return left at the end of a CRLF line.
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Any other group header ends the group; only the exact header turns collection back
            // on.
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        // A repeated key keeps its first value.
        if (inGroup && equals > 0) {
            const QString key = line.left(equals).trimmed();
            if (!values.contains(key))
                values.insert(key, line.mid(equals + 1).trimmed());
        }
    }
    return values;
}

bool writeIfChanged(const QString &filePath, const QString &text, bool *written)
{
    if (written)
        *written = false;
    const QByteArray bytes = text.toUtf8();
    QFile existing(filePath);
    // The file is left untouched when its bytes already match; a missing file simply fails to open
    // and is written.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
        return true;
    existing.close();
    // The parent folder is created first, since QSaveFile cannot make a file in a folder that is
    // not there.
    if (!QDir().mkpath(QFileInfo(filePath).absolutePath()))
        return false;
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return false;
    if (written)
        *written = true;
    return true;
}

} // namespace DesktopEntry
