#include "webnet.h"

#include <QDebug>

// The next-step requests of the folder enumeration and of the picture and face searches are
// built together with the search requests. Until then a chain ends at the step that would call
// one of these: nothing is sent, and the warning says so.

void WebNet::doSearchFolderResForDown(bool isAssetLib, QString folderId, QString folderName, QString fullPathId,
                                      QString path, int start, int pageSize)
{
    Q_UNUSED(isAssetLib)
    Q_UNUSED(folderName)
    Q_UNUSED(fullPathId)
    Q_UNUSED(path)
    qWarning() << "doSearchFolderResForDown not available, nothing sent. folderId:" << folderId << "start:" << start
               << "pageSize:" << pageSize;
}

void WebNet::imageSearchKeyFrame(QString resIdList, QJsonObject imgSearchRetObj, bool isAssetLib)
{
    Q_UNUSED(imgSearchRetObj)
    qWarning() << "imageSearchKeyFrame not available, nothing sent. resIdList:" << resIdList
               << "isAssetLib:" << isAssetLib;
}

void WebNet::faceFirstPoint(QString faceSearchResIds, QJsonObject faceSearchRetObj, bool isAssetLib)
{
    Q_UNUSED(faceSearchRetObj)
    qWarning() << "faceFirstPoint not available, nothing sent. faceSearchResIds:" << faceSearchResIds
               << "isAssetLib:" << isAssetLib;
}

void WebNet::faceSearchKeyFrame(QJsonObject faceFirstPointObj, QJsonObject faceFirstPointCtx, QString resIdList)
{
    Q_UNUSED(faceFirstPointObj)
    qWarning() << "faceSearchKeyFrame not available, nothing sent. resIdList:" << resIdList
               << "isAssetLib:" << faceFirstPointCtx.value(QStringLiteral("isAssetLib")).toBool();
}
