/*
 * Serves folder trees and storage figures from the platform's in-memory folder and resource lists.
 * addFolderRoutes registers two handlers on m_server: one lists a parent's child folders, one
 * level deep or as a full tree, and one adds up the file sizes of resources under a folder.
 * folderItem and childFolders call each other to build the tree, and both read m_folders in its
 * stored order.
 */
#include "sampleplatform.h"

#include "sampleplatform_p.h"

#include <QUrl>

using namespace sampleutil;

// ------------------------------------------------------------------------------------------
// Folder trees and spaces

QJsonObject SamplePlatform::folderItem(const QJsonObject &folder, bool recursively) const
{
    // The hasChildren flag comes from a one-level lookup. The nested "children" array is added
    // only when recursion is asked for and at least one child exists. A folder with domainType 1
    // gets domainId "D_" plus its id, e.g. "D_proj-doc"; any other folder gets an empty domainId.
    const QString id = folder.value(QStringLiteral("id")).toString();
    const QJsonArray children = childFolders(id, false);
    QJsonObject item{{QStringLiteral("id"), id},
                     {QStringLiteral("name"), folder.value(QStringLiteral("name"))},
                     {QStringLiteral("domainId"), folder.value(QStringLiteral("domainType")).toInt() == 1
                                                      ? QStringLiteral("D_") + id
                                                      : QString()},
                     {QStringLiteral("domainType"), folder.value(QStringLiteral("domainType"))},
                     {QStringLiteral("groupType"), folder.value(QStringLiteral("groupType")).toInt()},
                     {QStringLiteral("groupId"), folder.value(QStringLiteral("groupId")).toString()},
                     {QStringLiteral("created"), folder.value(QStringLiteral("created"))},
                     {QStringLiteral("hasChildren"), !children.isEmpty()},
                     {QStringLiteral("userCanOperate"), true}};
    if (recursively && !children.isEmpty())
        item.insert(QStringLiteral("children"), childFolders(id, true));
    return item;
}

QJsonArray SamplePlatform::childFolders(const QString &parentId, bool recursively) const
{
    QJsonArray out;
    // Keeps every stored folder whose parentId equals parentId exactly, in stored order; with
    // recursively set, each kept folder also brings its own subtree through folderItem.
    for (const QJsonValue &value : m_folders) {
        const QJsonObject folder = value.toObject();
        if (folder.value(QStringLiteral("parentId")).toString() == parentId)
            out.append(folderItem(folder, recursively));
    }
    return out;
}

void SamplePlatform::addFolderRoutes()
{
    m_server.route("POST", QStringLiteral("/resourcemanagerservice/api/resource/container/get"), [this](const Request &r) {
        const QJsonObject body = bodyOf(r);
        // An absent "recursively" field reads as false, so only one level is returned. The single
        // container keeps the asked-for parentId as its id, even when the lookup used the user's
        // folder.
        const QString parentId = text(body, "parentId");
        // The personal space is asked for by its name or by the user's own folder.
        const QString folderId = parentId == kPersonDomain ? userId() : parentId;
        return json(QJsonObject{
            {QStringLiteral("containerList"),
             QJsonArray{QJsonObject{{QStringLiteral("id"), parentId},
                                    {QStringLiteral("children"),
                                     childFolders(folderId, body.value(QStringLiteral("recursively")).toBool())}}}}});
    });
    // The space a folder's contents take: ".../space/<kind>/<folder or space>[/<tenant>]".
    m_server.route("GET", QStringLiteral("/storagemanagerservice/api/storage/space/*"), [this](const Request &r) {
        // The text after the prefix is split on '/', and parts[1] is the folder or space,
        // percent-decoded; it is empty if the path stops early. A "D_" id is cut to the bare id
        // only when that folder exists, e.g. "D_proj-doc" becomes "proj-doc".
        const QStringList parts = r.path.mid(int(qstrlen("/storagemanagerservice/api/storage/space/"))).split(QLatin1Char('/'));
        QString folderId = QUrl::fromPercentEncoding(parts.value(1).toUtf8());
        if (folderId == kPersonDomain)
            folderId = userId();
        else if (folderId.startsWith(QLatin1String("D_")) && folderIndex(folderId.mid(2)) >= 0)
            folderId = folderId.mid(2);
        double used = 0;
        // Adds up fileSize over each resource whose folder passes isBelow for the chosen folder.
        for (const QJsonValue &value : m_resources) {
            const QJsonObject resource = value.toObject();
            if (isBelow(resource.value(QStringLiteral("folderId")).toString(), folderId))
                used += resource.value(QStringLiteral("fileSize")).toDouble();
        }
        return json(QJsonObject{{QStringLiteral("storageList"),
                                 QJsonArray{QJsonObject{{QStringLiteral("totalSpace"), 1099511627776.0},
                                                        {QStringLiteral("usedSpace"), used}}}}});
    });
}
