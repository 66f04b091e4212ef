#pragma once

#include <QDate>
#include <QString>

// What the viewer reads of Launcher.ini, the settings file it shares with Launcher.
struct ViewerSettings
{
    int logRecordToFile = 0;      // 1 writes the log file
    QString logRecordFilePath;    // log folder, used when it names an existing folder
    QString requestHeader = QStringLiteral("ZEB"); // value of the constant request header
};

// The process-wide settings, read once by the start-up.
extern ViewerSettings viewerSettings;

// Reads the keys above; a missing file leaves every default.
ViewerSettings readViewerSettings(const QString &iniPath);

// The install root lies two levels above the viewer's own folder.
QString viewerInstallRoot(const QString &viewerDir);

// The log file of the given day: the configured folder when it exists, else the install
// root's "temp" folder.
QString viewerLogFilePath(const ViewerSettings &settings, const QString &installRoot, const QDate &day);
