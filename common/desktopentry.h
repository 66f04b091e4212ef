#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// Reading and writing the freedesktop desktop entries that stand in for the registry entries:
// the desktop shortcut, the ekolt scheme handler and the log-on start entry.
namespace DesktopEntry {

// A string value of the key file: backslashes and line breaks escaped.
QString stringValue(const QString &text);

// Whether text can stand in an Exec= value as it is: ASCII letters, digits and "/._+,:@-" only.
// Debian's xdg-open (without a desktop environment) splits Exec= at spaces and keeps quotes and
// backslashes, so only such a path starts there.
bool isPlainArgument(const QString &text);

// The Exec= value that starts program with the given trailing field codes (e.g. "%u"): a plain
// path as it is, any other in double quotes with the characters reserved inside quotes escaped,
// then the string-level escapes of the key file.
QString execValue(const QString &program, const QString &fieldCodes = QString());

// The arguments of an Exec= value as read from the file: string escapes undone, quoting
// resolved, "%%" turned into "%"; other field codes are kept as they are. Empty when the value
// is malformed (an unclosed quote).
QStringList splitExec(const QString &value);

// The keys of the [Desktop Entry] group of a file with their raw values; empty when the file
// cannot be read or has no such group.
QMap<QString, QString> readGroup(const QString &filePath);

// Writes text to filePath through a temporary file, unless the file already holds exactly that
// text. False when it cannot be written; *written tells whether the file was (re)written.
bool writeIfChanged(const QString &filePath, const QString &text, bool *written = nullptr);

} // namespace DesktopEntry
