/*
 * Keeps the user's favourites in m_library. "favouriteFolders" entries with id, name, parentId and
 * created form a tree below favouriteRoot(), and "favouriteLinks" entries tie a link id to a
 * folder and a resource. addFavouriteRoutes seeds one folder when the library has none, then
 * registers routes that list the tree, page through one folder's folders and links, add links and
 * delete them; each change is written back with save(). Resources are looked up through
 * resourceIndex and m_resources, so a link whose resource is missing is skipped when listing.
 */
#include "sampleplatform.h"

#include "samplelibrary.h"
#include "sampleplatform_p.h"

#include <algorithm>

using namespace sampleutil;

// ------------------------------------------------------------------------------------------
// Favourites: the folders below "<user>_MY_FAVORITE" and the links to resources in them.

QString SamplePlatform::favouriteRoot() const
{
    // Derived, never stored: user "u1" gives "u1_MY_FAVORITE".
    return userId() + QStringLiteral("_MY_FAVORITE");
}

// The root counts as a folder though it has no entry in favouriteFolders.
bool SamplePlatform::isFavouriteFolder(const QString &id) const
{
    if (id == favouriteRoot())
        return true;
    for (const QJsonValue &value : m_library.value(QStringLiteral("favouriteFolders")).toArray()) {
        if (value.toObject().value(QStringLiteral("id")).toString() == id)
            return true;
    }
    return false;
}

// Children of parentId in stored order. The subtree is always built to set hasChildren, even when
// recursively is false, and then attached only when asked. For example, root → A → B gives A with
// hasChildren true and, recursively, B under "children".
QJsonArray SamplePlatform::favouriteFolders(const QString &parentId, bool recursively) const
{
    QJsonArray out;
    const QJsonArray all = m_library.value(QStringLiteral("favouriteFolders")).toArray();
    for (const QJsonValue &value : all) {
        const QJsonObject folder = value.toObject();
        if (folder.value(QStringLiteral("parentId")).toString() != parentId)
            continue;
        const QString id = folder.value(QStringLiteral("id")).toString();
        const QJsonArray children = favouriteFolders(id, true);
        QJsonObject item{{QStringLiteral("id"), id},
                         {QStringLiteral("name"), folder.value(QStringLiteral("name"))},
                         {QStringLiteral("parentId"), parentId},
                         {QStringLiteral("created"), folder.value(QStringLiteral("created"))},
                         {QStringLiteral("hasChildren"), !children.isEmpty()}};
        if (recursively && !children.isEmpty())
            item.insert(QStringLiteral("children"), children);
        out.append(item);
    }
    return out;
}

void SamplePlatform::addFavouriteRoutes()
{
    // A library of an older stand-in has no favourites folder yet.
    if (!m_library.contains(QStringLiteral("favouriteFolders"))) {
        // Saved at once so the seeded folder is kept in the data folder for later runs.
        m_library.insert(QStringLiteral("favouriteFolders"),
                         QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("fav-picked")},
                                                {QStringLiteral("name"), QStringLiteral("精选素材")},
                                                {QStringLiteral("parentId"), favouriteRoot()},
                                                {QStringLiteral("created"), now()}}});
        save();
    }
    // The favourites folders: the whole tree below the root for the dialog, one level for the
    // library's tree.
    m_server.route("GET", QStringLiteral("/resourcemanagerservice/api/user/folder"), [this](const Request &) {
        // The whole tree from the root, whatever the query holds.
        return json(QJsonObject{{QStringLiteral("userFolderList"), favouriteFolders(favouriteRoot(), true)}});
    });
    m_server.route("GET", QStringLiteral("/vun/api/user/folder"), [this](const Request &r) {
        const QString parentId = r.query.queryItemValue(QStringLiteral("parentId"), QUrl::FullyDecoded);
        // One level only; an unknown or missing parentId gives an empty list.
        return json(QJsonObject{{QStringLiteral("userFolderList"), favouriteFolders(parentId, false)}});
    });
    // A favourites folder's page: its folders, then its links, the latest first.
    m_server.route("GET", QStringLiteral("/vun/api/user/folder/resourceLink"), [this](const Request &r) {
        settle();
        const QString folderId = r.query.queryItemValue(QStringLiteral("folderId"), QUrl::FullyDecoded);
        // An empty filter means every kind; empty entries such as a trailing comma are dropped.
        const QStringList kinds = r.query.queryItemValue(QStringLiteral("resourceType"), QUrl::FullyDecoded)
                                      .split(QLatin1Char(','), Qt::SkipEmptyParts);
        QJsonArray items;
        // Folder rows come before links and appear only when no kind filter is given or "7" is
        // among the kinds.
        if (kinds.isEmpty() || kinds.contains(QStringLiteral("7"))) {
            for (const QJsonValue &value : favouriteFolders(folderId, false)) {
                const QJsonObject folder = value.toObject();
                items.append(QJsonObject{{QStringLiteral("id"), folder.value(QStringLiteral("id"))},
                                         {QStringLiteral("name"), folder.value(QStringLiteral("name"))},
                                         {QStringLiteral("folderId"), folderId},
                                         {QStringLiteral("isCollectFolder"), true},
                                         {QStringLiteral("addTime"), folder.value(QStringLiteral("created"))},
                                         {QStringLiteral("status"), SampleLibrary::kStatusReady},
                                         {QStringLiteral("fileStatus"), 1}});
            }
        }
        const QJsonArray links = m_library.value(QStringLiteral("favouriteLinks")).toArray();
        // Links are appended when added, so walking backwards lists the latest first.
        for (int n = links.size() - 1; n >= 0; --n) {
            const QJsonObject link = links.at(n).toObject();
            const int i = resourceIndex(link.value(QStringLiteral("resourceId")).toString());
            // Links of other folders and links whose resource no longer exists are left out.
            if (link.value(QStringLiteral("folderId")).toString() != folderId || i < 0)
                continue;
            const QJsonObject resource = m_resources.at(i).toObject();
            const QString type = QString::number(resource.value(QStringLiteral("type")).toInt());
            // A type must be in the filter, except that type 1 also passes when "0" is asked:
            // kinds "0" admit types 0 and 1.
            if (!kinds.isEmpty() && !kinds.contains(type) && !(type == QLatin1String("1") && kinds.contains(QStringLiteral("0"))))
                continue;
            QJsonObject linked = listItem(resource);
            linked.insert(QStringLiteral("resourceType"), resource.value(QStringLiteral("type")));
            QString pathIds;
            QString pathNames;
            pathOf(resource.value(QStringLiteral("folderId")).toString(), &pathIds, &pathNames);
            linked.insert(QStringLiteral("fullPath"), QJsonObject{{QStringLiteral("id"), pathIds},
                                                                  {QStringLiteral("name"), pathNames}});
            // Built from the same listItem, but id becomes the link's id, which the delete route
            // takes in its "id" list.
            QJsonObject item = listItem(resource);
            item.insert(QStringLiteral("id"), link.value(QStringLiteral("id")));
            item.insert(QStringLiteral("folderId"), folderId);
            item.insert(QStringLiteral("addTime"), link.value(QStringLiteral("addTime")));
            item.insert(QStringLiteral("resourceInfo"), linked);
            item.insert(QStringLiteral("fileInfo"), QJsonArray{fileEntry(resource)});
            items.append(item);
        }
        // start is an item offset, not a page number. With 25 items, start 20 and limit 10, the
        // page holds 5 items, currentPage is 2 and totalPage 3; limit is at least 1 so the
        // divisions stay valid.
        const int limit = qMax(1, r.query.queryItemValue(QStringLiteral("limit")).toInt());
        const int start = qMax(0, r.query.queryItemValue(QStringLiteral("start")).toInt());
        QJsonArray page;
        for (int n = start; n < items.size() && n < start + limit; ++n)
            page.append(items.at(n));
        return json(QJsonObject{{QStringLiteral("currentPage"), start / limit},
                                {QStringLiteral("totalPage"), (int(items.size()) + limit - 1) / limit},
                                {QStringLiteral("totalCount"), int(items.size())},
                                {QStringLiteral("resourceLinkList"), page}});
    });
    m_server.route("POST", QStringLiteral("/resourcemanagerservice/api/user/folder/resourceLink"), [this](const Request &r) {
        const QJsonObject body = bodyOf(r);
        // Only the sample user may add links.
        if (text(body, "userId") != userId())
            return refused(QStringLiteral("没有权限"));
        const QString folderId = text(body, "folderId");
        // The root itself is accepted as a target.
        if (!isFavouriteFolder(folderId))
            return refused(QStringLiteral("收藏夹不存在"));
        const QJsonArray asked = body.value(QStringLiteral("resourceLinkList")).toArray();
        // Every resource is checked before any link is added, so one unknown id refuses the whole
        // request and nothing is stored.
        for (const QJsonValue &value : asked) {
            if (resourceIndex(text(value.toObject(), "resourceId")) < 0)
                return refused(QStringLiteral("资源不存在"));
        }
        if (asked.isEmpty())
            return refused(QStringLiteral("资源不存在"));
        QJsonArray links = m_library.value(QStringLiteral("favouriteLinks")).toArray();
        for (const QJsonValue &value : asked) {
            const QString resourceId = text(value.toObject(), "resourceId");
            // A resource is in a favourites folder once.
            const bool linked = std::any_of(links.begin(), links.end(), [&](const QJsonValue &link) {
                return link.toObject().value(QStringLiteral("folderId")).toString() == folderId
                       && link.toObject().value(QStringLiteral("resourceId")).toString() == resourceId;
            });
            if (!linked)
                links.append(QJsonObject{{QStringLiteral("id"), newId("link-")},
                                         {QStringLiteral("folderId"), folderId},
                                         {QStringLiteral("resourceId"), resourceId},
                                         {QStringLiteral("addTime"), now()}});
        }
        m_library.insert(QStringLiteral("favouriteLinks"), links);
        save();
        return results(true);
    });
    // Links go by their own ids (from a favourites folder) or by the resources they link.
    m_server.route("POST", QStringLiteral("/resourcemanagerservice/api/user/folder/resourceLink/deleteResourceLinkByPost"),
                   [this](const Request &r) {
                       // Only the sample user may delete links.
                       const QJsonObject body = bodyOf(r);
                       if (text(body, "userId") != userId())
                           return refused(QStringLiteral("没有权限"));
                       QStringList linkIds;
                       QStringList resourceIds;
                       for (const QJsonValue &v : body.value(QStringLiteral("id")).toArray())
                           linkIds << v.toString();
                       for (const QJsonValue &v : body.value(QStringLiteral("resourceIds")).toArray())
                           resourceIds << v.toString();
                       QJsonArray links = m_library.value(QStringLiteral("favouriteLinks")).toArray();
                       const int before = links.size();
                       // Walking backwards keeps removeAt from shifting entries not yet checked.
                       for (int n = links.size() - 1; n >= 0; --n) {
                           const QJsonObject link = links.at(n).toObject();
                           // A link matches by its own id or by its resource; a resource id
                           // removes that resource's links in every folder.
                           if (linkIds.contains(link.value(QStringLiteral("id")).toString())
                               || resourceIds.contains(link.value(QStringLiteral("resourceId")).toString()))
                               links.removeAt(n);
                       }
                       // Nothing removed gives a refusal, and the library is not saved.
                       if (links.size() == before)
                           return refused(QStringLiteral("收藏不存在"));
                       m_library.insert(QStringLiteral("favouriteLinks"), links);
                       save();
                       return results(true);
                   });
}
