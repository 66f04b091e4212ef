/*
 * Builds and sends the platform requests behind folder browsing: a folder's child folders, the
 * user's favourite folders, a folder's resources for download, and a folder's storage space. Most
 * methods assemble a JSON body or a query URL and pass it to startRequest with an action code and
 * a heap QVariant context describing what was asked. The folder-tree and favourites lists also
 * come in two forms. One is a blocking call that returns runSyncRequest's reply text. The other
 * takes a callback, and all its replies go through folderListCompleted, which picks the folder
 * array out of the reply and passes it, or an error text, to the caller's function.
 */
#include "webnet.h"

#include "global.h"
#include "listingutil.h"
#include "loginuser.h"
#include "networkhelper.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

using namespace listingutil;

// Asks for one page of a folder's resources for download. The context repeats the folder's id,
// name, full path id, path and page number next to the body.
void WebNet::doSearchFolderResForDown(bool isAssetLib, QString folderId, QString folderName, QString fullPathId,
                                      QString path, int start, int pageSize)
{
    QString body;
    // pageSize goes only into the body; the context keeps start but not pageSize.
    createSearchFolderResRequest(folderId, body, start, pageSize);
    const QJsonObject context{
        {QStringLiteral("isAssetLib"), isAssetLib}, {QStringLiteral("folderId"), folderId},
        {QStringLiteral("folderName"), folderName}, {QStringLiteral("fullPathId"), fullPathId},
        {QStringLiteral("path"), path},             {QStringLiteral("start"), start},
    };
    startRequest(SEARCH_FOLDER_RES_FOR_DOWN, Verb::PostJson,
                 platformUrl(QStringLiteral("%1/resourcemanagerservice/api/search")), body, new QVariant(context),
                 90000);
}

// Fills body with a search over everything under folderId by FULLPATH, followed by the shared
// fixed exclusions. Results come newest first, limited to what the user may download.
void WebNet::createSearchFolderResRequest(QString folderId, QString &body, int start, int pageSize)
{
    QJsonArray conditions{
        condition(QStringLiteral("FULLPATH"), QJsonValue(), folderId),
        condition(QStringLiteral("type"), QStringLiteral("1"), QStringLiteral("7")), // no folders themselves
    };
    appendFixedExclusions(conditions);

    // The search pages by item offset: page start begins at item start × pageSize.
    const QJsonObject request{
        {QStringLiteral("conditions"), conditions},
        {QStringLiteral("getSubResource"), false},
        {QStringLiteral("limit"), pageSize},
        {QStringLiteral("needAllBasicInfo"), true},
        {QStringLiteral("needFileInfo"), true},
        {QStringLiteral("needFileStreamMediaInfo"), false},
        {QStringLiteral("onlySearchPublishObject"), false},
        {QStringLiteral("orderBy"), QStringLiteral("created desc")},
        {QStringLiteral("searchAclType"), QStringLiteral("download")},
        {QStringLiteral("start"), qint64(start) * pageSize},
        {QStringLiteral("tenantId"), loginTenantId()},
        {QStringLiteral("userId"), loginUserId()},
    };
    // start is multiplied in qint64, so page 30000 with pageSize 100000 gives 3000000000 rather
    // than overflowing int.
    body = jsonText(request);
    qDebug() << "doSearchFolderResForDown req:" << body;
}

// Asks for the direct children of parentId (recursively false) as the given user and tenant rather
// than the logged-in ones. It returns true whatever becomes of the request.
bool WebNet::LoadChildFolderByParentID(SResFolderListAry &list, int domainType, QString parentId, QString parentName,
                                       QString userId, QString tenantId, bool shouldOpen)
{
    Q_UNUSED(domainType)
    Q_UNUSED(list) // the reply's folders go into a list of the request's own; see below
    const QString url = platformUrl(QStringLiteral("%1/resourcemanagerservice/api/resource/container/get"));
    const QString body = jsonText(QJsonObject{
        {QStringLiteral("parentId"), parentId},
        {QStringLiteral("recursively"), false},
        {QStringLiteral("tenantId"), tenantId},
        {QStringLiteral("userId"), userId},
    });
    qDebug() << "LoadChildFolderByParentID url:" << url;
    qDebug() << "LoadChildFolderByParentID strRequest:" << body;
    // The dispatch frees the context's nodes after the signal, so the context never takes over
    // nodes of the caller's list.
    SResFolderData data;
    data.parentId = parentId;
    data.parentName = parentName;
    // domainType is fixed at -1 here rather than taken from the argument, which is ignored;
    // shouldOpen travels in the context.
    data.domainType = -1;
    data.shouldOpen = shouldOpen;
    startRequest(LOAD_CHILD_FOLDER_BY_PARENT_ID, Verb::PostJson, url, body, new QVariant(QVariant::fromValue(data)),
                 30000);
    return true;
}

// Lists a folder's children with a GET on the host's user-folder path, each query value passed
// through urlValue. Unlike the call by parent id, it keeps the caller's domainType in the context
// and always sets shouldOpen to false.
bool WebNet::LoadChildFolderByFolderID(SResFolderListAry &list, QString parentId, QString parentName, QString userId,
                                       int domainType)
{
    Q_UNUSED(list) // as in LoadChildFolderByParentID
    const QString url = hostAddress
        + QStringLiteral("/vun/api/user/folder?userId=%1&parentId=%2&tenantId=%3")
              .arg(urlValue(userId), urlValue(parentId), urlValue(loginTenantId()));
    qDebug() << "LoadChildFolderByFolderID url:" << url;
    SResFolderData data;
    data.parentId = parentId;
    data.parentName = parentName;
    data.domainType = domainType;
    data.shouldOpen = false;
    startRequest(LOAD_CHILD_FOLDER_BY_FOLDER_ID, Verb::Get, url, QString(), new QVariant(QVariant::fromValue(data)),
                 30000);
    return true;
}

namespace {

// Shared by the blocking and the callback form of the child-folder listing.
constexpr int kFolderTreeTimeoutMs = 30000;

QString folderTreeUrl()
{
    return WebNet::platformUrl(QStringLiteral("%1/resourcemanagerservice/api/resource/container/get"));
}

// Body for a one-level child listing as the logged-in user and tenant, marked with operation new;
// loadResTreeByParentId and listFolderChildren both send it.
QString folderTreeBody(const QString &parentId)
{
    return WebNet::jsonText(QJsonObject{
        {QStringLiteral("operation"), QStringLiteral("new")},
        {QStringLiteral("parentId"), parentId},
        {QStringLiteral("recursively"), false},
        {QStringLiteral("tenantId"), loginTenantId()},
        {QStringLiteral("userId"), loginUserId()},
    });
}

using FolderListDone = std::function<void(QJsonArray, QString)>;

// A folder list asked for without waiting: the children of a folder, or the user's favourite
// folders (LOAD_USER_FOLDER_LIST).
void folderListCompleted(HttpAction action, int status, QNetworkReply *reply, void *context, void *owner)
{
    // Taking ownership first frees the caller's function on every path, including the one where
    // the receiver is gone and the function is never called.
    const std::unique_ptr<FolderListDone> done(static_cast<FolderListDone *>(context));
    if (!owner) // the receiver is gone
        return;
    // A timeout and any other unfinished status both end here; failureReason is told which of the
    // two it was.
    if (status != HttpReplyFinished) {
        (*done)(QJsonArray(), WebNet::failureReason(status == HttpTimedOut, reply));
        return;
    }
    const QByteArray text = reply->readAll();
    // Whitespace-only text counts as empty.
    if (text.trimmed().isEmpty()) {
        (*done)(QJsonArray(), QStringLiteral("平台返回了空内容"));
        return;
    }
    const bool favourites = action == LOAD_USER_FOLDER_LIST;
    // Text that is not a JSON object parses to an empty object, whose missing key is not an array,
    // so it ends in the unrecognised-content branch.
    const QJsonDocument document = QJsonDocument::fromJson(text);
    const QJsonValue list = document.object().value(favourites ? QLatin1String("userFolderList")
                                                               : QLatin1String("containerList"));
    // If the value under the expected key is an array, favourites get the whole userFolderList and
    // a child listing gets only the children of the first container; an empty reason text marks
    // success.
    if (!list.isArray()) {
        (*done)(QJsonArray(), QStringLiteral("平台返回的内容无法识别"));
        return;
    }
    (*done)(favourites ? list.toArray() : list.toArray().at(0).toObject().value(QLatin1String("children")).toArray(),
            QString());
}

} // namespace

// Blocking form: returns runSyncRequest's reply text for the folder-tree body. domainType is
// ignored.
QString WebNet::loadResTreeByParentId(int domainType, QString parentId)
{
    Q_UNUSED(domainType)
    const QString body = folderTreeBody(parentId);
    qDebug() << "loadResTreeByParentId param:" << body;
    return runSyncRequest(QByteArrayLiteral("POST"), platformRequest(folderTreeUrl(), true), body.toUtf8(),
                          kFolderTreeTimeoutMs, QString());
}

// Non-blocking form of the same request: the callback is moved onto the heap as the context, and
// folderListCompleted frees it.
void WebNet::listFolderChildren(int domainType, QString parentId, QObject *receiver,
                                std::function<void(QJsonArray, QString)> done)
{
    Q_UNUSED(domainType)
    const QString body = folderTreeBody(parentId);
    qDebug() << "listFolderChildren param:" << body;
    NetworkHelper::requestPostJson(LOAD_CHILD_FOLDER_BY_PARENT_ID, folderTreeUrl(), body, &folderListCompleted,
                                   new FolderListDone(std::move(done)), receiver,
                                   effectiveTimeout(kFolderTreeTimeoutMs));
}

namespace {

constexpr int kUserFolderTimeoutMs = 60000;

// The favourites list is asked for recursively with type 1, as the logged-in user and tenant.
QString userFolderUrl()
{
    return hostAddress
        + QStringLiteral("/resourcemanagerservice/api/user/folder?type=1&recursively=true&tenantId=%1&userId=%2")
              .arg(urlValue(loginTenantId()), urlValue(loginUserId()));
}

} // namespace

// Blocking form, returning the reply text.
QString WebNet::loadUserFolderList()
{
    const QString url = userFolderUrl();
    qDebug() << "webnet loadUserFolderList url:" << url;
    return runSyncRequest(QByteArrayLiteral("GET"), platformRequest(url, true), QByteArray(), kUserFolderTimeoutMs,
                          QStringLiteral("loadUserFolderList replystr:"));
}

void WebNet::listUserFolders(QObject *receiver, std::function<void(QJsonArray, QString)> done)
{
    const QString url = userFolderUrl();
    qDebug() << "listUserFolders url:" << url;
    NetworkHelper::requestGet(LOAD_USER_FOLDER_LIST, url, &folderListCompleted, new FolderListDone(std::move(done)),
                              receiver, effectiveTimeout(kUserFolderTimeoutMs));
}

// Starts a GET for a folder's storage space with folderId alone as the context, and always returns
// true.
bool WebNet::GetFolderSpace(QString folderId, QString spaceKind, QString tenantId)
{
    QString path;
    CreateFolderSpaceUrl(folderId, spaceKind, tenantId, path);
    qDebug() << "GetFolderSpace" << path;
    startRequest(GET_FOLDER_SPACE, Verb::Get, hostAddress + QLatin1Char('/') + path, QString(), new QVariant(folderId),
                 10000);
    return true;
}

// Example: spaceKind k, folderId f and tenantId t give a path ending space/k/f/t, and an empty
// tenantId drops the last segment. The path has no leading slash, so GetFolderSpace puts one after
// hostAddress.
void WebNet::CreateFolderSpaceUrl(QString folderId, QString spaceKind, QString tenantId, QString &path)
{
    path = QStringLiteral("storagemanagerservice/api/storage/space/") + urlValue(spaceKind) + QLatin1Char('/')
        + urlValue(folderId);
    if (!tenantId.isEmpty())
        path += QLatin1Char('/') + urlValue(tenantId);
}
