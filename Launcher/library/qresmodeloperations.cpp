// Folder and resource operations, share links, favourites, access rights and the principal
// lists of the access-rights dialogs.

#include "qresmodel.h"

#include "baseslotsclass.h"
#include "global.h"
#include "inlinefunctions.h"
#include "loginuser.h"
#include "platformreason.h"

#include <QClipboard>
#include <QDebug>
#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QSet>

namespace {

// Builds the JSON requests for folder and resource writes, share links, favourite links and access
// rights, sends them through sharedWebNet, and turns the replies into return values, signals or
// messages. Synchronous writes end in noteOutcome, directly or through writeOutcome: m_lastFailure
// is left empty on success and otherwise holds the platform's words or the network object's last
// failure, so callers read it after a false or empty return. Replies that arrive later come in
// through the slots, which emit a signal, report through actionEnded or ask m_baseSlots to re-list
// the page. The principal lists and the tree searches read their replies without recording any
// outcome.
QString sourceName()
{
    return source.isEmpty() ? QStringLiteral("Launcher") : source;
}

// Indented JSON text, the form every request body built here takes except the share-link one.
QString indented(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

// Wraps one container in the containerList request with the login's tenant, user id and name;
// without a logged-in user the name is empty.
QJsonObject containerRequest(const QJsonObject &container)
{
    return QJsonObject{{QStringLiteral("containerList"), QJsonArray{container}},
                       {QStringLiteral("tenantId"), loginTenantId()},
                       {QStringLiteral("userId"), loginUserId()},
                       {QStringLiteral("userName"), loginUser ? loginUser->userName : QString()}};
}

// Text that is not a JSON object, an array or empty text included, gives an empty object, so every
// read from it returns an undefined value.
QJsonObject objectOf(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    return document.isObject() ? document.object() : QJsonObject();
}

// The first result of a favourite or access-rights write; empty when the answer has none.
QJsonObject firstResult(const QString &reply)
{
    return objectOf(reply).value(QLatin1String("results")).toArray().at(0).toObject();
}

// The words of a platform's answer object: "description" as text or its "zh".
QString descriptionOf(const QJsonObject &answer)
{
    const QJsonValue description = answer.value(QLatin1String("description"));
    // For {"description":{"zh":"x"}} the result is "x"; {"description":"y"} gives "y", and a
    // missing field gives empty text.
    return description.isObject() ? description.toObject().value(QLatin1String("zh")).toString()
                                  : description.toString();
}

// What the user is told of a move or copy: the platform's words, or what failed and why.
QString moveOrCopyOutcome(const QJsonObject &result, const QString &what)
{
    // A success gives the action name with the success suffix; a failure shows the platform's own
    // words unless the request itself failed or the words are empty, in which case
    // platformreason::failed builds the message.
    if (result.value(QLatin1String("success")).toBool())
        return what + QStringLiteral("成功");
    const QString words = descriptionOf(result);
    if (result.value(QLatin1String("requestFailed")).toBool() || words.isEmpty())
        return platformreason::failed(what, words);
    return words;
}

QJsonObject principalPage(const QString &reply)
{
    // The page object sits under "item"; any other reply shape gives an empty object.
    return objectOf(reply).value(QLatin1String("item")).toObject();
}

} // namespace

// Sends the new folder with the id the caller supplies and the source name; nothing is sent
// without sharedWebNet, and no outcome is recorded here.
void QresModel::createFolder(QString id, QString parentFolderId, QString folderName)
{
    const QString body = indented(containerRequest(QJsonObject{{QStringLiteral("id"), id},
                                                               {QStringLiteral("parentId"), parentFolderId},
                                                               {QStringLiteral("name"), folderName},
                                                               {QStringLiteral("source"), sourceName()}}));
    qDebug() << "createFolder requestParamStr:" << body;
    if (sharedWebNet)
        sharedWebNet->createFolder(body);
}

// A rename sends only the id and the new name in the container, without parentId or source.
void QresModel::editFolder(QString id, QString folderName)
{
    const QString body = indented(
        containerRequest(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("name"), folderName}}));
    qDebug() << "editFolder requestParamStr:" << body;
    if (sharedWebNet)
        sharedWebNet->editFolder(body);
}

void QresModel::createFolderRetSlot(QJsonObject jsonObj)
{
    emit createFolderRetSig(jsonObj);
}

// Requests the rename of one resource with syncMode 1; the result is not returned here.
void QresModel::renameResource(QString id, QString name)
{
    const QJsonObject request{
        {QStringLiteral("resourceList"), QJsonArray{QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("name"), name}}}},
        {QStringLiteral("tenantId"), loginTenantId()},
        {QStringLiteral("userId"), loginUserId()},
        {QStringLiteral("syncMode"), 1}};
    qDebug() << "renameResource requestParamStr:" << request;
    if (sharedWebNet)
        sharedWebNet->updateResource(indented(request));
}

// Re-lists the current page only on success; a failure reaches the dialog through the signal
// alone.
void QresModel::updateResourceSlot(QJsonObject jsonObj)
{
    // The rename dialog waits for this outcome and tells it.
    if (jsonObj.value(QLatin1String("success")).toBool() && m_baseSlots)
        m_baseSlots->refreshCurrentResourceList(true);
    emit updateResourceRetSig(jsonObj);
}

QString QresModel::failedText(const QString &what, const QString &reason) const
{
    return platformreason::failed(what, reason);
}

// Records the outcome of a synchronous call and returns done. Done, or a usable answer without
// words, clears m_lastFailure; a usable refusal stores the platform's words; an unusable answer
// takes the network object's last failure, or platformreason::noAnswer() when there is no network
// object. So noteOutcome(false, true) fails while leaving the failure text empty.
bool QresModel::noteOutcome(bool done, bool usable, const QString &platformWords)
{
    if (done || (usable && platformWords.isEmpty()))
        m_lastFailure.clear();
    else if (usable)
        m_lastFailure = platformWords;
    else
        m_lastFailure = sharedWebNet ? sharedWebNet->lastSyncFailure() : platformreason::noAnswer();
    return done;
}

bool QresModel::deleteResource(QString idsParam)
{
    if (!sharedWebNet)
        return noteOutcome(false, false);
    QString reply;
    const int status = sharedWebNet->deleteResource(idsParam, &reply);
    // Any 2xx with no body (204 No Content) or a JSON body that does not refuse means the
    // resources are gone; a body that cannot be read confirms nothing.
    const QJsonDocument document = QJsonDocument::fromJson(reply.toUtf8());
    // Readable means empty after trimming or parsed as JSON: "  " passes, "<html>" does not.
    const bool readable = reply.trimmed().isEmpty() || !document.isNull();
    if (!WebNet::isSuccessStatus(status) || !readable)
        return noteOutcome(false, false);
    const QJsonObject answer = document.object();
    // The verdict is the top-level object when it carries success, else the first entry of
    // results; only an explicit false counts as a refusal, so an empty body or {} counts as done.
    const QJsonObject verdict = answer.contains(QLatin1String("success")) ? answer : firstResult(reply);
    return noteOutcome(verdict.value(QLatin1String("success")) != QJsonValue(false), true, descriptionOf(verdict));
}

void QresModel::copyResource(QJsonObject jsonParam)
{
    qDebug() << "copyResource req:" << jsonParam;
    jsonParam.insert(QStringLiteral("tenantId"), loginTenantId());
    jsonParam.insert(QStringLiteral("userId"), loginUserId());
    if (sharedWebNet)
        sharedWebNet->copyResource(indented(jsonParam));
}

// The platform's reply decides what the user is told; unlike a move, a copy does not re-list the
// page.
void QresModel::copyResResultSlot(QJsonObject jsonObjRet)
{
    actionEnded(moveOrCopyOutcome(jsonObjRet, QStringLiteral("复制资源")));
}

void QresModel::moveResource(QJsonObject jsonParam)
{
    qDebug() << "moveResource req:" << jsonParam;
    jsonParam.insert(QStringLiteral("tenantId"), loginTenantId());
    jsonParam.insert(QStringLiteral("userId"), loginUserId());
    if (sharedWebNet)
        sharedWebNet->moveResource(indented(jsonParam));
}

// The page is re-listed after every move, whatever the outcome.
void QresModel::moveResResultSlot(QJsonObject jsonObjRet)
{
    actionEnded(moveOrCopyOutcome(jsonObjRet, QStringLiteral("移动资源")));
    if (m_baseSlots)
        m_baseSlots->refreshCurrentResourceList(true);
}

// Creates a folder named after the last "/" segment of currentFolder under targetFolderId, with a
// fresh id. It returns the name the platform gave only when it differs from the requested one;
// empty text means the same name, no network object or no results. "C:/work/clips" asks for
// "clips", while "C:/work/clips/" ends in an empty segment and returns at once.
QString QresModel::addSameResourceToNewName(QString currentFolder, QString targetFolderId)
{
    const QString folderName = currentFolder.split(QLatin1Char('/'), Qt::KeepEmptyParts).last();
    if (folderName.isEmpty())
        return QString();
    const QString body = indented(containerRequest(QJsonObject{{QStringLiteral("id"), uuidString()},
                                                               {QStringLiteral("parentId"), targetFolderId},
                                                               {QStringLiteral("name"), folderName},
                                                               {QStringLiteral("source"), sourceName()}}));
    qDebug() << "addSameResourceToNewName requestParamStr:" << body;
    QString result;
    if (sharedWebNet) {
        const QJsonArray results =
            objectOf(sharedWebNet->addSameResourceToNewName(body)).value(QLatin1String("results")).toArray();
        if (!results.isEmpty()) {
            const QString created = results.first().toObject().value(QLatin1String("name")).toString();
            if (created != folderName)
                result = created;
        }
    }
    qWarning() << "addSameResourceToNewName return retRootFolderName:" << result;
    return result;
}

QJsonArray QresModel::loadResTreeByParentId(int domainType, QString parentId)
{
    if (!sharedWebNet)
        return QJsonArray();
    // Takes the children of the first container; any missing level gives an empty array.
    const QJsonObject reply = objectOf(sharedWebNet->loadResTreeByParentId(domainType, parentId));
    return reply.value(QLatin1String("containerList")).toArray().at(0).toObject().value(QLatin1String("children")).toArray();
}

QJsonArray QresModel::loadUserFolderList()
{
    if (!sharedWebNet)
        return QJsonArray();
    return objectOf(sharedWebNet->loadUserFolderList()).value(QLatin1String("userFolderList")).toArray();
}

// Returns a pruned copy of the node: it is kept when its name contains the text, case-sensitively,
// or a descendant matches, with children cut to the matching branches and removed when none match.
// visited holds the ids already returned, so a node met again with such an id, anywhere in the
// trees, is dropped; nodes without an id share the empty id, so only the first of them returned is
// kept.
QJsonObject QresModel::findNodesByName(const QJsonObject &node, const QString &searchText, QSet<QString> &visited)
{
    const QString id = node.value(QLatin1String("id")).toString();
    if (visited.contains(id))
        return QJsonObject();
    const bool matches = node.value(QLatin1String("name")).toString().contains(searchText);
    QJsonArray childResults;
    const QJsonValue children = node.value(QLatin1String("children"));
    if (children.isArray()) {
        for (const QJsonValue &child : children.toArray()) {
            const QJsonObject found = findNodesByName(child.toObject(), searchText, visited);
            if (!found.isEmpty())
                childResults.append(found);
        }
    }
    if (!matches && childResults.isEmpty())
        return QJsonObject();
    QJsonObject copy = node;
    if (childResults.isEmpty())
        copy.remove(QLatin1String("children"));
    else
        copy.insert(QStringLiteral("children"), childResults);
    visited.insert(id);
    return copy;
}

// Searches each root in order with one shared visited set; an empty searchText matches every name,
// so the trees come back whole except for repeated ids.
QJsonArray QresModel::findNodeWithPathByName(QJsonArray tree, QString searchText)
{
    QJsonArray result;
    QSet<QString> visited;
    for (const QJsonValue &node : tree) {
        const QJsonObject found = findNodesByName(node.toObject(), searchText, visited);
        if (!found.isEmpty())
            result.append(found);
    }
    return result;
}

QString QresModel::getCaptureIconSavePath()
{
    qDebug() << "---QresModel getCaptureIconSavePath mTempDirPath:" << mTempDirPath;
    // Each call returns the same fixed name inside mTempDirPath; the drag icon path below works
    // the same way.
    const QString path = QDir(mTempDirPath).filePath(QStringLiteral("captureIcon.png"));
    qDebug() << "---QresModel getCaptureIconSavePath:" << path;
    return path;
}

QString QresModel::getDragIconSavePath()
{
    qDebug() << "---QresModel getDragIconSavePath mTempDirPath:" << mTempDirPath;
    const QString path = QDir(mTempDirPath).filePath(QStringLiteral("dragIcon.png"));
    qDebug() << "---QresModel getDragIconSavePath dragIconTempPath:" << path;
    return path;
}

// Returns the shareUrl only when the reply says success, and empty text otherwise, with
// m_lastFailure set through noteOutcome. The answer is usable only with a 2xx last status and a
// success field, so a refusal records the platform's description and an unreadable reply the
// network's last failure.
QString QresModel::createShareResLink(QString id, QString name, int fileType, int expireValue)
{
    const QJsonObject request{{QStringLiteral("expireValue"), expireValue},
                              {QStringLiteral("fileType"), fileType},
                              {QStringLiteral("resourceName"), name},
                              {QStringLiteral("userName"), loginUserId()},
                              {QStringLiteral("requestUrl"), hostAddress}};
    // Compact and simplified, unlike the indented bodies of the other requests.
    const QString body = QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)).simplified();
    qDebug() << "createShareResLink requestParamStr:" << body;
    if (!sharedWebNet) {
        noteOutcome(false, false);
        return QString();
    }
    const QJsonObject reply = objectOf(sharedWebNet->createShareResLink(id, body).simplified());
    const QString link = reply.value(QLatin1String("success")).toBool()
        ? reply.value(QLatin1String("shareUrl")).toString()
        : QString();
    const bool usable =
        WebNet::isSuccessStatus(sharedWebNet->lastSyncStatus()) && reply.contains(QLatin1String("success"));
    noteOutcome(!link.isEmpty(), usable, descriptionOf(reply));
    return link;
}

void QresModel::saveShareResLink(QString shareUrl)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(shareUrl, QClipboard::Clipboard);
}

// Links each comma-separated id into folderId with type 1; an empty id string fails at once with
// no failure text, and empty items from repeated commas are sent as empty resourceId values.
bool QresModel::resourceLink(QString folderId, QString ids)
{
    if (ids.isEmpty()) {
        qWarning() << "resourceLink ids isEmpty";
        return noteOutcome(false, true);
    }
    QJsonArray links;
    for (const QString &id : ids.split(QLatin1Char(','), Qt::KeepEmptyParts))
        links.append(QJsonObject{{QStringLiteral("resourceId"), id}});
    const QString body = indented(QJsonObject{{QStringLiteral("tenantId"), loginTenantId()},
                                              {QStringLiteral("userId"), loginUserId()},
                                              {QStringLiteral("type"), 1},
                                              {QStringLiteral("folderId"), folderId},
                                              {QStringLiteral("resourceLinkList"), links}});
    qDebug() << "resourceLink requestParam:" << body;
    return writeOutcome(sharedWebNet ? sharedWebNet->resourceLink(body) : QString());
}

// The ids go under "id" when removing from favourites and under "resourceIds" otherwise; an empty
// array fails at once with no failure text.
bool QresModel::deleteResLink(QJsonArray ids, bool inFavirate)
{
    if (ids.isEmpty()) {
        qWarning() << "deleteResLink ids isEmpty";
        return noteOutcome(false, true);
    }
    const QString body = indented(QJsonObject{{QStringLiteral("tenantId"), loginTenantId()},
                                              {QStringLiteral("userId"), loginUserId()},
                                              {QStringLiteral("type"), 1},
                                              {inFavirate ? QStringLiteral("id") : QStringLiteral("resourceIds"), ids}});
    return writeOutcome(sharedWebNet ? sharedWebNet->deleteResLink(body) : QString());
}

// Returns the reply text unchanged; answered decides both done and usable, so an unanswered
// request leaves the network's last failure in m_lastFailure.
QString QresModel::getAclContentList(QString resourceId, bool needParent)
{
    if (!sharedWebNet) {
        noteOutcome(false, false);
        return QString();
    }
    bool answered = false;
    const QString text = sharedWebNet->getAclContentList(resourceId, needParent, &answered);
    noteOutcome(answered, answered);
    return text;
}

// objectMark is 0 for a folder and 2 otherwise, and inheritAclFlag is sent as 1 or 0; the outcome
// is judged by writeOutcome.
bool QresModel::updateAclContent(QString resourceId, bool isFolder, QString aclContent, QString wholeAcl,
                                 bool inheritAclFlag)
{
    const QJsonObject entry{{QStringLiteral("id"), resourceId},
                            {QStringLiteral("aclContent"), aclContent},
                            {QStringLiteral("inheritAclFlag"), inheritAclFlag ? 1 : 0}};
    const QString body = indented(QJsonObject{{QStringLiteral("resourceList"), QJsonArray{entry}},
                                              {QStringLiteral("tenantId"), loginTenantId()},
                                              {QStringLiteral("userId"), loginUserId()},
                                              {QStringLiteral("objectMark"), isFolder ? 0 : 2},
                                              {QStringLiteral("wholeAcl"), wholeAcl}});
    qDebug() << "updateAclContent requestParamStr:" << body;
    return writeOutcome(sharedWebNet ? sharedWebNet->updateAclContent(body) : QString());
}

// Judges a write by the first entry of results: success true means done, and the answer is usable
// only with a 2xx status and a nonempty first entry. An empty reply, as when sharedWebNet is
// missing, is unusable and so records the network's last failure or platformreason::noAnswer().
bool QresModel::writeOutcome(const QString &reply)
{
    const QJsonObject first = firstResult(reply);
    const bool usable = sharedWebNet && WebNet::isSuccessStatus(sharedWebNet->lastSyncStatus()) && !first.isEmpty();
    return noteOutcome(first.value(QLatin1String("success")).toBool(), usable, descriptionOf(first));
}

// The three principal lists share one shape: the "item" page of the reply, or an empty object
// without sharedWebNet or on an unreadable reply; no outcome is recorded.
QJsonObject QresModel::getRoleList(QString name, int currentPage, int pageSize)
{
    return sharedWebNet ? principalPage(sharedWebNet->getRoleList(name, currentPage, pageSize)) : QJsonObject();
}

QJsonObject QresModel::getUserList(QString name, int currentPage, int pageSize)
{
    return sharedWebNet ? principalPage(sharedWebNet->getUserList(name, currentPage, pageSize)) : QJsonObject();
}

QJsonObject QresModel::getGroupList(QString name, int currentPage, int pageSize)
{
    return sharedWebNet ? principalPage(sharedWebNet->getGroupList(name, currentPage, pageSize)) : QJsonObject();
}

bool QresModel::useHightCodeFileDrag()
{
    return dragUseHightCodeFile;
}
