// Per-user settings, theme and start-on-power of the shell object.

#include "baseslotsclass.h"

#include "database/database.h"
#include "global.h"
#include "inlinefunctions.h"
#include "loginuser.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QQuickWindow>
#include <QStandardPaths>

namespace {

// The settings of a user who never saved any, in this key order.
const QString kDefaultSetting = QStringLiteral(
    "{\"lastFolderRow\":0,\"selectFolderTreeIds\":\"\",\"lastFolderId\":\"_PUBLIC_DOMAIN_\","
    "\"lastFolderName\":\"公共资源\",\"lastScpInIndex\":0,\"isTopMainWindow\":false,"
    "\"dragUseHightCodeFile\":true,\"workMode\":1,\"maxUploadTaskCount\":5,\"maxDownloadTaskCount\":5}");

// Upper bound for the upload and download task counts that boundedTaskCount clamps to.
constexpr int kMaxTaskCount = 12;

// Reads the stored content of the setting row for this tenant and user. It returns an empty string
// when there is no local database, and every caller treats an empty string as nothing stored.
QString readSetting(const QString &tenantId, const QString &userId)
{
    return localDatabase ? localDatabase->getStrValueByKey(DbName::ComSetting, tenantId, userId, DbName::Content)
                         : QString();
}

// A stored count, whoever wrote it, runs 1 to 12 tasks at once.
int boundedTaskCount(const QJsonValue &value)
{
    // toInt gives 0 for a value that is not a number, so the JSON string "5" becomes 1. A stored
    // 20 becomes 12, and a stored 3 stays 3.
    return qBound(1, value.toInt(), kMaxTaskCount);
}

// Base of the download and drag folders that are used when the settings name none.
QString desktopFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

} // namespace

// Returns JSON text in every case: the logged-in user's stored content, or kDefaultSetting when
// nothing is stored or there is no database. The default has no downloadPath or dragPath, so
// settingsFolder falls back for both.
QString BaseSlotsClass::getMySetting()
{
    const QString content = readSetting(loginTenantId(), loginUserId());
    return content.isEmpty() ? kDefaultSetting : content;
}

// Inserts or updates the single setting row for a tenant and user pair. It first selects the row:
// if one is found it is updated, otherwise a row is added. UpdateTime is stamped either way. It
// returns -1 without a database and otherwise whatever update or add returns; callers treat a
// result below 1 as failure.
int BaseSlotsClass::storeSettingRow(const QString &tenantId, const QString &userId, const QString &content)
{
    if (!localDatabase)
        return -1;
    const QMap<QString, QString> where{{DbName::TenantId, tenantId}, {DbName::UserId, userId}};
    QSqlRecord existing;
    localDatabase->select(DbName::ComSetting, {DbName::Content}, where, &existing);
    const QMap<QString, QString> values{{DbName::Content, content}, {DbName::UpdateTime, nowText()}};
    // A row that exists is updated even when its content is empty, so it is never duplicated.
    if (!existing.isEmpty())
        return localDatabase->update(DbName::ComSetting, where, values);
    // The insert carries the content and update time together with the tenant and user columns,
    // because an added row has no key columns yet.
    QMap<QString, QString> row = values;
    row.insert(DbName::TenantId, tenantId);
    row.insert(DbName::UserId, userId);
    return localDatabase->add(DbName::ComSetting, row);
}

// The live fields change and the signal is emitted only after the store succeeds. A failed store
// leaves the settings in memory as they were. The content is stored without parsing it first.
bool BaseSlotsClass::saveOrUpdateMySetting(QString content)
{
    if (storeSettingRow(loginTenantId(), loginUserId(), content) < 1)
        return false;
    initSetting(content);
    qDebug() << "saveOrUpdateMySetting success notifySettingDataSetChanged";
    emit notifySettingDataSetChanged();
    return true;
}

void BaseSlotsClass::initSetting(QString content)
{
    qDebug() << "initSetting content:" << content;
    // fromJson gives a null document for text that does not parse, such as an empty or truncated
    // string. In that case no field is changed.
    const QJsonDocument document = QJsonDocument::fromJson(content.toUtf8());
    if (document.isNull()) {
        qDebug() << "jsonDocument is NULL " << content;
        return;
    }
    qDebug() << "----------------------------initSetting start to set value--------------------";
    const QJsonObject object = document.object();
    auto present = [&object](const char *key) { return !object.value(QLatin1String(key)).isNull(); };
    auto value = [&object](const char *key) { return object.value(QLatin1String(key)); };

    if (present("isTopMainWindow") && m_mainWindow)
        m_mainWindow->setFlag(Qt::WindowStaysOnTopHint, value("isTopMainWindow").toBool());
    if (present("workMode")) {
        workMode = value("workMode").toInt();
        // A change of work mode reloads the resource list that is currently shown.
        refreshCurrentResourceList(true);
    }
    if (present("dragUseHightCodeFile"))
        dragUseHightCodeFile = value("dragUseHightCodeFile").toBool();
    if (present("maxUploadTaskCount"))
        maxUploadTaskCount = boundedTaskCount(value("maxUploadTaskCount"));
    if (present("maxDownloadTaskCount"))
        maxDownloadTaskCount = boundedTaskCount(value("maxDownloadTaskCount"));

    qDebug() << "initSetting end content:" << content;
    qDebug() << "initSetting end maxUploadTaskCount:" << maxUploadTaskCount
             << " maxDownloadTaskCount:" << maxDownloadTaskCount;
}

QString BaseSlotsClass::settingsFolder(const char *key, const QString &fallback)
{
    const QJsonDocument document = QJsonDocument::fromJson(getMySetting().toUtf8());
    // A missing key, a value that is not a string, or a setting that is not a JSON object all give
    // an empty folder here, so the fallback is used.
    QString folder = document.isObject() ? document.object().value(QLatin1String(key)).toString() : QString();
    if (folder.isEmpty())
        folder = fallback;
    return QDir::toNativeSeparators(folder);
}

QString BaseSlotsClass::getDownloadPath()
{
    // Nothing here creates this folder; the path is only returned.
    return settingsFolder("downloadPath", desktopFolder() + QStringLiteral("/DownloadPath"));
}

QString BaseSlotsClass::getDragPath()
{
    return settingsFolder("dragPath", desktopFolder());
}

bool BaseSlotsClass::checkDragPath(QString dragPath)
{
    // Accepts any existing file or folder; an empty path is rejected before the file system is
    // asked.
    return !dragPath.isEmpty() && QFileInfo::exists(dragPath);
}

int BaseSlotsClass::getTheme()
{
    // The theme is stored under a fixed tenant and user pair, not the login user, so every user of
    // this database shares it. An empty or non-numeric value gives theme 0.
    const QString content = readSetting(DbName::ThemeTenant, DbName::AdminUser);
    qDebug() << "---getTheme---" << content;
    themeNumber = content.isEmpty() ? 0 : content.toInt();
    return themeNumber;
}

void BaseSlotsClass::updateTheme(int currentTheme)
{
    qDebug() << "---updateTheme---" << "currentTheme:" << currentTheme;
    // themeNumber and the broadcast are updated even when the store fails, since the result is
    // only logged. sendBroadcast sends "currentThemeChange:<n>" only while the viewer runs.
    const int result = storeSettingRow(DbName::ThemeTenant, DbName::AdminUser, QString::number(currentTheme));
    qDebug() << "---updateTheme to db---" << "result:" << result;
    themeNumber = currentTheme;
    sendBroadcast(QStringLiteral("currentThemeChange:") + QString::number(currentTheme));
}

bool BaseSlotsClass::isStartOnPower()
{
    const QString content = readSetting(DbName::StartOnPowerTenant, DbName::AdminUser);
    qDebug() << "---isStartOnPower---" << content;
    // Only stored text whose integer value is 1 counts as on; "0", an empty string and non-numbers
    // all give false.
    return !content.isEmpty() && content.toInt() == 1;
}

void BaseSlotsClass::enableStartOnPower(bool startOnPower)
{
    qDebug() << "---enableStartOnPower---" << "startOnPower:" << startOnPower;
    // Only the flag is stored here, as "1" or "0" under the fixed pair; nothing in this method
    // registers the program with the system.
    const int result = storeSettingRow(DbName::StartOnPowerTenant, DbName::AdminUser,
                                       startOnPower ? QStringLiteral("1") : QStringLiteral("0"));
    qDebug() << "---enableStartOnPower to db---" << "result:" << result;
}
