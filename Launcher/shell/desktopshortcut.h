#pragma once

#include <QString>

// Desktop shortcut to a program: a ".lnk" shell link on Windows, a ".desktop" launcher file
// elsewhere. An existing shortcut of the same name is replaced.

// Creates the shortcut "<name>.lnk" / "<name>.desktop" in desktopFolder; false when the folder
// does not exist or the file cannot be written.
bool createShortcutIn(const QString &desktopFolder, const QString &name, const QString &targetFile);

// The same in the user's desktop folder; false (and nothing written) when there is none.
bool createDesktopShortcut(const QString &name, const QString &targetFile);

// File name of the shortcut for a name on this platform.
QString shortcutFileName(const QString &name);
