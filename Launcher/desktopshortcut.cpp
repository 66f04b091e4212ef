#include "desktopshortcut.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef Q_OS_WIN
#include <QSaveFile>
#endif

namespace {

#ifndef Q_OS_WIN
// Exec= value: the path in double quotes with the characters desktop entries reserve
// inside quotes escaped, then the string-level escapes of the key file itself.
QString desktopExecValue(const QString &path)
{
    QString quoted;
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
}

// A string value of the key file: no line breaks, backslashes escaped.
QString desktopStringValue(QString text)
{
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
}
#endif

} // namespace

QString shortcutFileName(const QString &name)
{
#ifdef Q_OS_WIN
    return name + QStringLiteral(".lnk");
#else
    return name + QStringLiteral(".desktop");
#endif
}

bool createShortcutIn(const QString &desktopFolder, const QString &name, const QString &targetFile)
{
    if (desktopFolder.isEmpty() || !QFileInfo(desktopFolder).isDir())
        return false;
    const QString linkPath = QDir(desktopFolder).filePath(shortcutFileName(name));
    const QString target = QFileInfo(targetFile).absoluteFilePath();
#ifdef Q_OS_WIN
    QFile::remove(linkPath);
    return QFile::link(target, linkPath);
#else
    QSaveFile file(linkPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=%1\n"
                                        "Exec=%2\n"
                                        "Terminal=false\n")
                             .arg(desktopStringValue(name), desktopExecValue(target));
    file.write(text.toUtf8());
    if (!file.commit())
        return false;
    // Desktop environments only start launcher files that are marked executable.
    return QFile::setPermissions(linkPath, QFile::permissions(linkPath) | QFile::ExeOwner);
#endif
}

bool createDesktopShortcut(const QString &name, const QString &targetFile)
{
    return createShortcutIn(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation), name,
                            targetFile);
}
