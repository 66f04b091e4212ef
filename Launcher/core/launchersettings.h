#pragma once

#include <QHash>
#include <QString>

// Launcher.ini as written: UTF-8 (a byte-order mark is skipped), one "key=value" a line, keys
// before any section or under [General]. A value is the text after the first "=", trimmed,
// with one pair of surrounding double quotes removed; nothing else is unescaped, so
// backslashes, ";" and commas come through as written. A key given twice keeps its last value.
class LauncherIni
{
public:
    explicit LauncherIni(const QString &iniPath);

    bool contains(const QString &key) const { return m_values.contains(key); }
    // Empty when the key is absent.
    QString text(const QString &key) const;
    // defaultValue when the key is absent; 0 when its text is not a decimal number.
    int integer(const QString &key, int defaultValue) const;
    qint64 number(const QString &key, qint64 defaultValue) const;

private:
    QHash<QString, QString> m_values;
};

// Program folder, install root and the paths derived from them.
void setProgramPaths(const QString &programDir);

// Reads Launcher.ini into the process-wide values, in the order of its keys. Logs and returns
// false at the first required key that is missing or empty. Installs the file log as soon as
// logRecordToFile reads 1, prepares the mount point and sizes the global thread pool.
bool readLauncherSettings(const QString &iniPath);

// The program file, found from the running process itself (not from a relative argv[0]) before
// the application object exists.
QString programFileBeforeApplication(const char *argv0);
// Whether the Launcher.ini beside the program folder of programFile asks for software OpenGL.
bool softwareOpenGLRequested(const QString &programFile);

// The text of a top-level value as LauncherIni reads it; empty when the key is absent.
QString rawIniValue(const QString &iniPath, const QString &key);
