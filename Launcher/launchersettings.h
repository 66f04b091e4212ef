#pragma once

#include <QString>

// Program folder, install root and the paths derived from them.
void setProgramPaths(const QString &programDir);

// Reads Launcher.ini into the process-wide values, in the order of its keys. Logs and returns
// false at the first required key that is missing or empty. Installs the file log as soon as
// logRecordToFile reads 1, prepares the mount point and sizes the global thread pool.
bool readLauncherSettings(const QString &iniPath);

// The text of a top-level INI value exactly as written, for values QSettings would split
// at commas. Returns a null string when the key is absent.
QString rawIniValue(const QString &iniPath, const QString &key);
