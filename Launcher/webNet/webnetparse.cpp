/*
 * Turns platform JSON into folder trees and resource records. ParseDomainFolderList and
 * ParseFolderTree walk "children" recursively, so each node records its parent's id and name; the
 * domain variant also reads domain and group fields and keeps one sibling per id. ParseResInfo
 * refills a RESOURCE_INFO list under m_mutex, keeps the first record per id, and hands each file
 * of an item to ParseFileInfo. ParseFileInfo builds one path entry per file, using
 * storagePathSeparator to join storage path and file name.
 */
#include "webnet.h"

#include <QMutexLocker>

#include <algorithm>

namespace {

// Format of every "created" text read into a QDateTime here; a text in any other shape gives an
// invalid date.
const QString kCreatedFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// A missing key or a non-string value (a number included) gives an empty string.
QString text(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

} // namespace

void WebNet::ParseDomainFolderList(const QJsonArray &jsonArray, const QString &parentId, const QString &parentName,
                                   SResFolderListAry &target)
{
    for (const QJsonValue &value : jsonArray) {
        const QJsonObject folder = value.toObject();
        // Nodes are allocated here and owned by the target list: the duplicate check below deletes
        // them, and whoever clears the list must delete them too.
        auto *node = new SResFolderList;
        node->id = text(folder, "id");
        node->domainId = text(folder, "domainId");
        // The platform may send a domain id that embeds the folder id; the folder id is meant.
        if (node->domainId.contains(node->id))
            node->domainId = node->id;
        node->name = text(folder, "name");
        // Absent numbers read as 0 and absent flags as false.
        node->domainType = folder.value(QLatin1String("domainType")).toInt();
        node->groupType = folder.value(QLatin1String("groupType")).toInt();
        node->groupId = text(folder, "groupId");
        node->parentId = parentId;
        node->parentName = parentName;
        node->created = QDateTime::fromString(text(folder, "created"), kCreatedFormat);
        // The server's flag is kept unless a non-empty "children" array overrides it to true.
        node->hasChildren = folder.value(QLatin1String("hasChildren")).toBool();
        node->userCanOperate = folder.value(QLatin1String("userCanOperate")).toBool();
        const QJsonArray children = folder.value(QLatin1String("children")).toArray();
        if (!children.isEmpty()) {
            node->hasChildren = true;
            // Children get this node's id and name as their parent fields; the depth follows the
            // JSON nesting.
            ParseDomainFolderList(children, node->id, node->name, node->children);
        }
        // A later folder with the same id replaces the earlier one in this sibling list.
        for (int i = 0; i < target.size(); ++i) {
            if (target.at(i)->id == node->id) {
                // The older node is freed and the new one is appended at the end, so it changes
                // place: siblings A, B, then A again end as B, A.
                delete target.takeAt(i);
                break;
            }
        }
        target.append(node);
    }
}

// Same recursion without the duplicate check, and every node of the tree gets the caller's
// domainType instead of reading one.
void WebNet::ParseFolderTree(const QJsonArray &jsonArray, const QString &parentId, const QString &parentName,
                             SResFolderListAry &target, int domainType)
{
    for (const QJsonValue &value : jsonArray) {
        const QJsonObject folder = value.toObject();
        auto *node = new SResFolderList;
        node->id = text(folder, "id");
        node->name = text(folder, "name");
        node->domainType = domainType;
        node->parentId = parentId;
        node->parentName = parentName;
        node->hasChildren = folder.value(QLatin1String("hasChildren")).toBool();
        node->created = QDateTime::fromString(text(folder, "created"), kCreatedFormat);
        const QJsonArray children = folder.value(QLatin1String("children")).toArray();
        if (!children.isEmpty()) {
            node->hasChildren = true;
            ParseFolderTree(children, node->id, node->name, node->children, domainType);
        }
        target.append(node);
    }
}

// folderId is the fallback for items that carry none; a domainType of -1 means each item's own
// domain type is used.
void WebNet::ParseResInfo(const QJsonArray &items, SResInfoAry *target, QString folderId, int domainType,
                          bool isResourceLink)
{
    // The lock covers the whole page, file entries included, so other holders of m_mutex wait
    // until the list is complete.
    QMutexLocker locker(&m_mutex);
    // The list holds this page only. Records still in it come from a page delivered since the
    // owner last cleared it; they are freed here rather than dropped.
    clearResInfoList(*target);

    for (const QJsonValue &value : items) {
        const QJsonObject item = value.toObject();
        auto *record = new RESOURCE_INFO;
        // The id always comes from the outer item, even for a link, so duplicates are judged by
        // the listing's id.
        record->id = text(item, "id");
        // A resource-link listing describes the linked resource in "resourceInfo".
        const QJsonObject origin =
            isResourceLink ? item.value(QLatin1String("resourceInfo")).toObject() : item;
        record->rootId = text(origin, "rootId");
        record->created = text(origin, "created");
        record->postfix = text(origin, "postfix");
        record->ccid = text(origin, "ccid");
        record->creatorName = text(origin, "creatorName");
        record->source = text(origin, "source");
        record->standardRate = origin.value(QLatin1String("standardRate")).toInt();
        record->standardScale = origin.value(QLatin1String("standardScale")).toInt();
        if (isResourceLink) {
            // For links, linkResId is the linked resource's own id, and fullPathName its path
            // name; an empty one is filled from the item below.
            record->linkResId = text(origin, "id");
            record->fullPathName = text(origin.value(QLatin1String("fullPath")).toObject(), "name");
        }

        // The first item with an id wins.
        const bool known = std::any_of(target->cbegin(), target->cend(),
                                       [record](const RESOURCE_INFO *other) { return other->id == record->id; });
        // Duplicates are dropped before the rest is parsed.
        if (known) {
            delete record;
            continue;
        }

        record->fullPathId = text(item, "fullPathId");
        record->resourceId = text(item, "resourceId");
        record->hasResourceLink = item.value(QLatin1String("hasResourceLink")).toBool();
        const QString itemFolderId = text(item, "folderId");
        if (!itemFolderId.isEmpty())
            folderId = itemFolderId; // items without one inherit the last folder id seen
        // Order matters: with items carrying "F1", none, "F2", none and a fallback "P", the
        // records get F1, F1, F2, F2.
        record->folderId = folderId;
        record->domainId = text(item, "domainId");
        record->name = text(item, "name");
        if (record->fullPathName.isEmpty())
            record->fullPathName = text(item, "fullPathName");
        record->ccType = text(item, "ccType");
        record->status = item.value(QLatin1String("status")).toInt();
        record->fileStatus = item.value(QLatin1String("fileStatus")).toInt();
        record->inpoint = item.value(QLatin1String("inpoint")).toDouble();
        record->outpoint = item.value(QLatin1String("outpoint")).toDouble();
        record->iconUrl = text(item, "iconUrl");
        record->creatorId = text(item, "creatorId");
        // Only the first entry is read; its icon key is upper case.
        const QJsonArray vectorResource = item.value(QLatin1String("vectorResource")).toArray();
        if (!vectorResource.isEmpty()) {
            const QJsonObject shot = vectorResource.first().toObject();
            record->scoreIconUrl = text(shot, "ICONURL");
            record->score = shot.value(QLatin1String("score")).toDouble();
        }
        // realDomainType always keeps the item's own value, while domainType below may be the
        // caller's.
        record->realDomainType = item.value(QLatin1String("domainType")).toInt();

        QJsonArray files;
        // For these two domain types, time, type, size and length come from "resourceInfo" and the
        // files from "fileInfo"; otherwise all come from the item and "files".
        if (domainType == 16 || domainType == 17) {
            // Link folders: the item carries the linked resource, or nothing for a linked folder.
            record->domainType = domainType;
            const QJsonObject resource = item.value(QLatin1String("resourceInfo")).toObject();
            files = item.value(QLatin1String("fileInfo")).toArray();
            if (resource.isEmpty()) {
                // With no resource, type is set only for a flagged folder and otherwise stays as
                // constructed.
                if (item.value(QLatin1String("isCollectFolder")).toBool())
                    record->type = 7;
                record->listTime = text(item, "addTime");
            } else {
                record->listTime = text(resource, "created");
                record->type = resource.value(QLatin1String("resourceType")).toInt();
                record->usedSpace = resource.value(QLatin1String("usedSpace")).toDouble();
                // Only domain type 17 with a resource marks a favourite.
                record->isFavoritesRes = domainType == 17;
                // Length is the resource's span: inpoint 2.5 and outpoint 12.5 give 10.
                record->resLength = resource.value(QLatin1String("outpoint")).toDouble()
                    - resource.value(QLatin1String("inpoint")).toDouble();
            }
        } else {
            // -1 selects the item's own domain type read above.
            record->domainType = domainType == -1 ? record->realDomainType : domainType;
            files = item.value(QLatin1String("files")).toArray();
            record->listTime = text(item, "created");
            record->type = item.value(QLatin1String("type")).toInt();
            record->usedSpace = item.value(QLatin1String("usedSpace")).toDouble();
            // Uses the item's inpoint and outpoint read earlier.
            record->resLength = record->outpoint - record->inpoint;
        }

        // With no files, fileEntries and hasMultiMainFile are left as constructed.
        if (!files.isEmpty()) {
            record->fileEntries.clear();
            int mainFiles = 0;
            for (const QJsonValue &file : files) {
                if (ParseFileInfo(file.toObject(), record))
                    ++mainFiles;
            }
            // Files flagged main 1, 0, 1 count 2, so the flag is true; one main file leaves it
            // false.
            record->hasMultiMainFile = mainFiles > 1;
        }
        target->append(record);
    }
}

// An http address takes "/", Windows otherwise always "\", and elsewhere only a path starting with
// "/" takes "/"; a path starting with two backslashes keeps "\".
QChar WebNet::storagePathSeparator(const QString &storagePath)
{
    if (storagePath.startsWith(QLatin1String("http")))
        return QLatin1Char('/');
#ifdef Q_OS_WIN
    return QLatin1Char('\\');
#else
    // A folder of this computer (a mount) takes "/"; a Windows share path keeps its "\".
    return storagePath.startsWith(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('\\');
#endif
}

// Appends one entry to record->fileEntries and returns whether the file is a main file.
bool WebNet::ParseFileInfo(const QJsonObject &file, RESOURCE_INFO *record)
{
    // File names come with "/" or "\"; the entry keeps them relative, with backslashes, or
    // with "/" below a folder of this computer.
    QString uncPath = text(file, "uncPath");
    const QChar separator = storagePathSeparator(uncPath);
    // True only off Windows for a path starting with "/"; http addresses and Windows paths are
    // never local.
    const bool localFolder = separator == QLatin1Char('/') && !uncPath.startsWith(QLatin1String("http"));
    const QChar nameSeparator = localFolder ? QLatin1Char('/') : QLatin1Char('\\');
    QString fileName = text(file, "fileName");
    if (!fileName.isEmpty()) {
        // With uncPath "/mnt/store" and fileName "\a\b.mp4" the name becomes "a/b.mp4"; for a
        // share, "/a/b.mp4" becomes "a\b.mp4".
        fileName.replace(QLatin1Char(localFolder ? '\\' : '/'), nameSeparator);
        // Only one leading separator is removed.
        if (fileName.startsWith(nameSeparator))
            fileName.remove(0, 1);
    }

    // An empty uncPath yields the separator followed by the name.
    if (!uncPath.endsWith(separator))
        uncPath += separator;
    uncPath += fileName;

    QString streamMediaPath = text(file, "streamMediaPath");
    // The stream path always joins with "/", whatever separator the name now uses.
    if (!streamMediaPath.endsWith(QLatin1Char('/')))
        streamMediaPath += QLatin1Char('/');
    streamMediaPath += fileName;

    const QJsonValue isMainValue = file.value(QLatin1String("isMain"));
    // Accepts the number 1 or the text "1"; anything else, absence included, is false.
    const bool isMain = isMainValue.toInt() == 1 || isMainValue.toString().toInt(nullptr, 10) == 1;

    // Width and height read as 0 when absent.
    record->fileEntries.append(QJsonObject{
        {QStringLiteral("fileName"), fileName},
        {QStringLiteral("fileType"), file.value(QLatin1String("fileType")).toInt()},
        {QStringLiteral("streamMediaPath"), streamMediaPath},
        {QStringLiteral("uncPath"), uncPath},
        {QStringLiteral("isMain"), isMain},
        {QStringLiteral("width"), file.value(QLatin1String("width")).toInt()},
        {QStringLiteral("height"), file.value(QLatin1String("height")).toInt()},
    });
    return isMain;
}
