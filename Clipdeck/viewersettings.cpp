/*
 * Reads the viewer's settings from an INI file into a ViewerSettings value. It also derives the
 * install root from the viewer's folder and the day's log file path from the settings.
 */
#include "viewersettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

ViewerSettings viewerSettings;

namespace {

QString readString(const QSettings &ini, const QString &key)
{
    const QVariant value = ini.value(key);
    // An unquoted value with a comma comes back as a list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

} // namespace

ViewerSettings readViewerSettings(const QString &iniPath)
{
    ViewerSettings settings;
    if (!QFileInfo(iniPath).isFile())
        return settings;
    const QSettings ini(iniPath, QSettings::IniFormat);
    settings.logRecordToFile = ini.value(QStringLiteral("logRecordToFile"), 0).toInt();
    settings.logRecordFilePath = readString(ini, QStringLiteral("logRecordFilePath"));
    const QString header = readString(ini, QStringLiteral("ZEBINGORE"));
    // An empty or absent value keeps the default header.
    if (!header.isEmpty())
        settings.requestHeader = header;
    return settings;
}

QString viewerInstallRoot(const QString &viewerDir)
{
    QDir dir(viewerDir);
    // For an existing ".../app/bin/viewer", the result is ".../app".
    dir.cdUp();
    dir.cdUp();
    return dir.absolutePath();
}

QString viewerLogFilePath(const ViewerSettings &settings, const QString &installRoot, const QDate &day)
{
    const QString &configured = settings.logRecordFilePath;
    const QString folder = (!configured.isEmpty() && QFileInfo::exists(configured))
                               ? configured
                               : installRoot + QStringLiteral("/temp");
    return folder + QLatin1Char('/') + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("_video_log.txt");
}
