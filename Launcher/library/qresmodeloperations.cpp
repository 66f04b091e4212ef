// Folder and resource operations, share links, favourites, access rights and the principal
// lists of the access-rights dialogs.

#include "qresmodel.h"

#include "baseslotsclass.h"
#include "global.h"
#include "inlinefunctions.h"
#include "loginuser.h"

#include <QClipboard>
#include <QDebug>
#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QSet>

namespace {

QString sourceName()
{
    return source.isEmpty() ? QStringLiteral("Launcher") : source;
}

QString indented(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

QJsonObject containerRequest(const QJsonObject &container)
{
    return QJsonObject{{QStringLiteral("containerList"), QJsonArray{container}},
                       {QStringLiteral("tenantId"), loginTenantId()},
                       {QStringLiteral("userId"), loginUserId()},
                       {QStringLiteral("userName"), loginUser ? loginUser->userName : QString()}};
}

QJsonObject objectOf(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    return document.isObject() ? document.object() : QJsonObject();
}

// The success of the first result of a favourite or access-rights write.
bool firstResultSucceeded(const QString &reply)
{
    const QJsonArray results = objectOf(reply).value(QLatin1String("results")).toArray();
    return !results.isEmpty() && results.first().toObject().value(QLatin1String("success")).toBool();
}

QJsonObject principalPage(const QString &reply)
{
    return objectOf(reply).value(QLatin1String("item")).toObject();
}

} // namespace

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

void QresModel::updateResourceSlot(QJsonObject jsonObj)
{
    if (jsonObj.value(QLatin1String("success")).toBool()) {
        if (m_baseSlots)
            m_baseSlots->refreshCurrentResourceList(true);
        return;
    }
    showToast(jsonObj.value(QLatin1String("description")).toObject().value(QLatin1String("zh")).toString());
}

bool QresModel::deleteResource(QString idsParam)
{
    // Any 2xx means the resources are gone (the platform may answer 204 No Content).
    return sharedWebNet && WebNet::isSuccessStatus(sharedWebNet->deleteResource(idsParam));
}

void QresModel::copyResource(QJsonObject jsonParam)
{
    qDebug() << "copyResource req:" << jsonParam;
    jsonParam.insert(QStringLiteral("tenantId"), loginTenantId());
    jsonParam.insert(QStringLiteral("userId"), loginUserId());
    if (sharedWebNet)
        sharedWebNet->copyResource(indented(jsonParam));
}

void QresModel::copyResResultSlot(QJsonObject jsonObjRet)
{
    if (jsonObjRet.value(QLatin1String("success")).toBool())
        showToast(QStringLiteral("复制资源成功"));
    else
        showToast(jsonObjRet.value(QLatin1String("description")).toString());
}

void QresModel::moveResource(QJsonObject jsonParam)
{
    qDebug() << "moveResource req:" << jsonParam;
    jsonParam.insert(QStringLiteral("tenantId"), loginTenantId());
    jsonParam.insert(QStringLiteral("userId"), loginUserId());
    if (sharedWebNet)
        sharedWebNet->moveResource(indented(jsonParam));
}

void QresModel::moveResResultSlot(QJsonObject jsonObjRet)
{
    if (!jsonObjRet.value(QLatin1String("success")).toBool())
        showToast(jsonObjRet.value(QLatin1String("description")).toString());
    if (m_baseSlots)
        m_baseSlots->refreshCurrentResourceList(true);
}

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
    const QJsonObject reply = objectOf(sharedWebNet->loadResTreeByParentId(domainType, parentId));
    return reply.value(QLatin1String("containerList")).toArray().at(0).toObject().value(QLatin1String("children")).toArray();
}

QJsonArray QresModel::loadUserFolderList()
{
    if (!sharedWebNet)
        return QJsonArray();
    return objectOf(sharedWebNet->loadUserFolderList()).value(QLatin1String("userFolderList")).toArray();
}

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

QString QresModel::createShareResLink(QString id, QString name, int fileType, int expireValue)
{
    const QJsonObject request{{QStringLiteral("expireValue"), expireValue},
                              {QStringLiteral("fileType"), fileType},
                              {QStringLiteral("resourceName"), name},
                              {QStringLiteral("userName"), loginUserId()},
                              {QStringLiteral("requestUrl"), hostAddress}};
    const QString body = QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)).simplified();
    qDebug() << "createShareResLink requestParamStr:" << body;
    if (!sharedWebNet)
        return QString();
    const QJsonObject reply = objectOf(sharedWebNet->createShareResLink(id, body).simplified());
    return reply.value(QLatin1String("success")).toBool() ? reply.value(QLatin1String("shareUrl")).toString()
                                                          : QString();
}

void QresModel::saveShareResLink(QString shareUrl)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(shareUrl, QClipboard::Clipboard);
}

bool QresModel::resourceLink(QString folderId, QString ids)
{
    if (ids.isEmpty()) {
        qWarning() << "resourceLink ids isEmpty";
        return false;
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
    return sharedWebNet && firstResultSucceeded(sharedWebNet->resourceLink(body));
}

bool QresModel::deleteResLink(QJsonArray ids, bool inFavirate)
{
    if (ids.isEmpty()) {
        qWarning() << "deleteResLink ids isEmpty";
        return false;
    }
    const QString body = indented(QJsonObject{{QStringLiteral("tenantId"), loginTenantId()},
                                              {QStringLiteral("userId"), loginUserId()},
                                              {QStringLiteral("type"), 1},
                                              {inFavirate ? QStringLiteral("id") : QStringLiteral("resourceIds"), ids}});
    return sharedWebNet && firstResultSucceeded(sharedWebNet->deleteResLink(body));
}

QString QresModel::getAclContentList(QString resourceId, bool needParent)
{
    return sharedWebNet ? sharedWebNet->getAclContentList(resourceId, needParent) : QString();
}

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
    return sharedWebNet && firstResultSucceeded(sharedWebNet->updateAclContent(body));
}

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
