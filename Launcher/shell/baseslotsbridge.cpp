// Calls between the application objects and the QML views, the heart-beat tick, the cropper
// page and the picture and face search starters.

#include "baseslotsclass.h"

#include "global.h"
#include "loginuser.h"
#include "webnet.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QQuickWindow>
#include <QTimer>

namespace {

// Any text that is not a JSON object, such as an array, malformed JSON or an empty string, gives
// an empty object.
QJsonObject jsonObjectOf(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    return document.isObject() ? document.object() : QJsonObject();
}

// The reply slots below test with this first and then parse again with jsonObjectOf, so a
// non-object reply returns before any QML call.
bool isJsonObject(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).isObject();
}

// The prefix the cropper page puts before the PNG data. The search requests are sent the bare
// base64.
const QString kPngDataPrefix = QStringLiteral("data:image/png;base64,");

} // namespace

QObject *BaseSlotsClass::model()
{
    qDebug() << " BaseSlotsClass model  be called";
    return this;
}

// A direct call runs the main window's function in this thread and fills returnedValue. Without a
// window, the result is an invalid QVariant.
QVariant BaseSlotsClass::callQmlFunc(const char *name, QString param)
{
    QVariant returnedValue;
    if (m_mainWindow)
        QMetaObject::invokeMethod(m_mainWindow, name, Qt::DirectConnection, Q_RETURN_ARG(QVariant, returnedValue),
                                  Q_ARG(QVariant, param));
    qDebug() << "callQmlFunc param:" << param << " returnedValue:" << returnedValue.toString();
    return returnedValue;
}

void BaseSlotsClass::appendFolderPath(QJsonObject folderTab, bool isAssetLib)
{
    qDebug() << "appendFolderPath isAssetLib:" << isAssetLib;
    invokeQml(isAssetLib ? m_assetPathNav : m_pathNav, "appendFolderPath", Qt::DirectConnection, {folderTab});
}

void BaseSlotsClass::refreshFolderPath(QJsonArray folderPath, bool isAssetLib)
{
    qDebug() << "refreshFolderPath isAssetLib:" << isAssetLib;
    invokeQml(isAssetLib ? m_assetPathNav : m_pathNav, "refreshFolderPath", Qt::QueuedConnection, {folderPath});
}

void BaseSlotsClass::clearResourceFileList()
{
    // An empty page with zero totals. It always goes to the production library's list, never to
    // the asset list.
    const QJsonObject empty{{QStringLiteral("totalCount"), 0},
                            {QStringLiteral("currentPage"), 0},
                            {QStringLiteral("totalPage"), 0},
                            {QStringLiteral("resourceList"), QJsonArray()}};
    invokeQml(m_resourceFileList, "refreshResourceFileList", Qt::DirectConnection,
              {false, QString::fromUtf8(QJsonDocument(empty).toJson(QJsonDocument::Indented))});
}

void BaseSlotsClass::refreshResourceFileList(bool isPicSearch, QString resourceFileListJsonStr, bool isAssetLib)
{
    invokeQml(isAssetLib ? m_assetFileList : m_resourceFileList, "refreshResourceFileList", Qt::QueuedConnection,
              {isPicSearch, resourceFileListJsonStr});
}

void BaseSlotsClass::setCensorRules(QJsonArray censorRules)
{
    // The rules are only set as a property on the production file list. Before the window exists,
    // or without that object, nothing happens.
    if (m_resourceFileList)
        m_resourceFileList->setProperty("censorRules", censorRules.toVariantList());
}

void BaseSlotsClass::refreshCurrentResourceList(bool refreshTree)
{
    qDebug() << "refreshCurrentResourceList refreshTree:" << refreshTree << " currentTab:" << m_currentTab;
    // Tab 0 is the production tool bar and tab 1 the asset tool bar. Any other tab, including the
    // initial 2, gives null, and invokeQml then does nothing.
    QObject *toolBar = m_currentTab == 0 ? m_panToolsBar : m_currentTab == 1 ? m_assetToolsBar : nullptr;
    invokeQml(toolBar, "refresh", Qt::DirectConnection, {refreshTree, false});
}

void BaseSlotsClass::refreshResLib(QString path, QString relativeFolder)
{
    qDebug() << "refreshResLib path:" << path << " relativeFolder:" << relativeFolder;
    if (path.isEmpty()) {
        qDebug() << "refreshResLib path is empty";
        return;
    }
    // The first character is dropped and the first segment is replaced. For example,
    // "\srv\share\folder" becomes "srv","share","folder", which is joined as "abc\share\folder".
    // With relativeFolder "sub\x" the result is "abc\share\folder\sub\x".
    QStringList parts = path.mid(1).split(QLatin1Char('\\'));
    parts[0] = QStringLiteral("abc");
    QString uploadPath = parts.join(QLatin1Char('\\'));
    if (!relativeFolder.isEmpty())
        uploadPath += QLatin1Char('\\') + relativeFolder;
    qDebug() << "refreshResLib uploadPath:" << uploadPath << " currentNavPath:" << m_currentNavPath;

    // The upload landed in the folder on view, so that folder is refreshed.
    if (uploadPath == m_currentNavPath) {
        toRefreshResLib(uploadPath);
        return;
    }
    // Here the upload went below the folder on view, and only its first-level folder is refreshed.
    // With current path "abc\share\folder" and relativeFolder "sub\x", the candidate is
    // "abc\share\folder\sub". A repeat of the same candidate is skipped because m_lastRefreshPath
    // still holds it.
    if (!relativeFolder.isEmpty() && uploadPath.contains(m_currentNavPath)) {
        const QString candidate =
            m_currentNavPath + QLatin1Char('\\') + relativeFolder.section(QLatin1Char('\\'), 0, 0);
        if (candidate != m_lastRefreshPath)
            toRefreshResLib(candidate);
        m_lastRefreshPath = candidate;
    }
}

void BaseSlotsClass::toRefreshResLib(QString path)
{
    qDebug() << "toRefreshResLib path:" << path;
    // The lock is held while the tool bar is chosen and the refresh is scheduled.
    QMutexLocker locker(&m_mutex);
    // Unlike refreshCurrentResourceList, any tab other than 0, including 2, picks the asset tool
    // bar.
    QObject *target = m_currentTab != 0 ? m_assetToolsBar : m_panToolsBar;
    if (!target)
        return;
    // Bound to the tool bar: its destruction cancels the refresh.
    QTimer::singleShot(m_refreshDelayMs, target, [target] {
        // invokeQml is static, so the lambda needs only the tool bar, not this.
        invokeQml(target, "refresh", Qt::QueuedConnection, {true, false});
    });
}

void BaseSlotsClass::imageSearchFailSlot(QString ids, bool isAssetLib, QString reason)
{
    // The search box gets the ids found, or no ids with the reason the search failed.
    invokeQml(isAssetLib ? m_assetSearchBox : m_searchBox, "imageResourceSearchResult", Qt::QueuedConnection,
              {ids, reason});
}

void BaseSlotsClass::loadLimitedWordSlot(QString limitedWord)
{
    if (!isJsonObject(limitedWord))
        return;
    const QJsonObject reply = jsonObjectOf(limitedWord);
    QJsonArray ids;
    // Collects the id of each item. A missing wordItemList gives an empty array.
    for (const QJsonValue &item : reply.value(QStringLiteral("wordItemList")).toArray())
        ids.append(item.toObject().value(QStringLiteral("id")));
    // Through toVariant, a numeric or a string lwId both become text. For example, 7 becomes "7".
    const QString key = reply.value(QStringLiteral("lwId")).toVariant().toString();
    invokeQml(m_mainWindow, "updateLimitedWord", Qt::QueuedConnection,
              {QJsonObject{{QStringLiteral("key"), key}, {QStringLiteral("value"), ids}}});
}

void BaseSlotsClass::loadScpInListSlot(QString scpinListRes)
{
    if (!isJsonObject(scpinListRes))
        return;
    // A reply without scpInList passes an empty array.
    invokeQml(m_mainWindow, "loadScpInList", Qt::QueuedConnection,
              {jsonObjectOf(scpinListRes).value(QStringLiteral("scpInList")).toArray()});
}

void BaseSlotsClass::loadOperationGroup(QJsonObject operationGroup)
{
    // A missing operationGroupList passes an empty array to the window.
    invokeQml(m_mainWindow, "loadOperationGroup", Qt::QueuedConnection,
              {operationGroup.value(QStringLiteral("operationGroupList")).toArray()});
}

void BaseSlotsClass::loadResourceClassify(QJsonObject resourceClassify)
{
    // A missing ccList passes an empty array.
    invokeQml(m_mainWindow, "loadResourceClassify", Qt::QueuedConnection,
              {resourceClassify.value(QStringLiteral("ccList")).toArray()});
}

void BaseSlotsClass::updateEnv(QJsonObject envJson)
{
    invokeQml(m_mainWindow, "updateEnv", Qt::QueuedConnection, {envJson});
}

void BaseSlotsClass::handleApplicationStateChanged(Qt::ApplicationState)
{
}

void BaseSlotsClass::sendHeart()
{
    qDebug() << "sendHeart..." << QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // Nobody logged in yet: skip this tick; the first tick after a login beats.
    if (!m_loggedIn || !loginUser || loginUser->userId.isEmpty() || !sharedWebNet)
        return;
    // Only reached for a logged-in user with a non-empty id.
    sharedWebNet->sendHeart();
}

QUrl BaseSlotsClass::getHtmlUrl(int currentTheme)
{
    // Trailing slashes are removed, so "/opt/app/" gives "/opt/app/html/cropper.html". Theme 0
    // picks cropper.html; any other theme picks cropper-back.html.
    QString folder = appPath;
    while (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return QUrl::fromLocalFile(folder + QStringLiteral("/html")
                               + (currentTheme == 0 ? QStringLiteral("/cropper.html")
                                                    : QStringLiteral("/cropper-back.html")));
}

void BaseSlotsClass::toPicSearchResource(QString base64, bool isAssetLib)
{
    if (base64.isEmpty()) {
        qWarning() << "base64 isEmpty";
        return;
    }
    // QString::remove drops every occurrence of the prefix, not only a leading one.
    base64.remove(kPngDataPrefix);
    if (sharedWebNet)
        sharedWebNet->imageSearchResource(base64, isAssetLib);
}

// The overload for callers without a library flag searches the production library.
void BaseSlotsClass::toPicSearchResource(QString base64)
{
    toPicSearchResource(base64, false);
}

void BaseSlotsClass::toFaceSearchResource(QString base64, bool isAssetLib)
{
    if (base64.isEmpty()) {
        qWarning() << "base64 isEmpty";
        return;
    }
    base64.remove(kPngDataPrefix);
    if (sharedWebNet)
        sharedWebNet->faceSearchResource(base64, isAssetLib);
}

// The overload without a library flag searches the production library.
void BaseSlotsClass::toFaceSearchResource(QString base64)
{
    toFaceSearchResource(base64, false);
}
