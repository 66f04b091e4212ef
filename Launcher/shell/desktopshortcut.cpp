/*
 * Creates a desktop shortcut to a program file. createDesktopShortcut resolves the user's desktop
 * folder and passes it to createShortcutIn. That function builds the file name with
 * shortcutFileName and then, on Windows, makes a shell link with QFile::link; elsewhere it writes
 * a launcher entry through QSaveFile, whose commit puts the file in place only once the whole text
 * is written.
 */
#include "desktopshortcut.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef Q_OS_WIN
#include "desktopentry.h"

#include <QSaveFile>
#endif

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
    // An absolute target keeps the shortcut independent of the caller's working directory.
    const QString target = QFileInfo(targetFile).absoluteFilePath();
#ifdef Q_OS_WIN
    // QFile::link does not overwrite an existing file, so an old shortcut of the same name is
    // removed first.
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
                             .arg(DesktopEntry::stringValue(name), DesktopEntry::execValue(target));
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
