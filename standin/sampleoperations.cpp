#include "sampleplatform.h"

#include "samplelibrary.h"
#include "sampleplatform_p.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QUuid>

using namespace sampleutil;

namespace {

// The platform's words for a name that a folder beside it has already.
const QString kDuplicateName = QStringLiteral("对象重名");

// The entries of a folder request: "containerList" as the client sends it; older callers sent
// "resourceList" or the entry alone.
QJsonObject firstEntry(const QJsonObject &body)
{
    // Only the first entry of the first non-empty list is read; any further entries are ignored.
    for (const char *key : {"containerList", "resourceList"}) {
        const QJsonArray list = body.value(QLatin1String(key)).toArray();
        if (!list.isEmpty())
            return list.first().toObject();
    }
    return body;
}

} // namespace

// ------------------------------------------------------------------------------------------
// Folder and resource operations: new, renamed, deleted, copied and moved folders and resources,
// share links, access rights, review submissions and what the user may do.

// A deletion on the resource path: the resources and folders its query names.
FakePlatformServer::Reply SamplePlatform::deleteResources(const Request &r)
{
    // Only the library's user deletes.
    if (r.query.queryItemValue(QStringLiteral("userId"), QUrl::FullyDecoded) != userId())
        return json(QJsonObject{{QStringLiteral("success"), false}}, 403);
    // Several id items may be given. Unknown ids are skipped, and the reply is 404 only when none
    // of them was known.
    const QStringList ids = r.query.allQueryItemValues(QStringLiteral("id"), QUrl::FullyDecoded);
    bool found = false;
    for (const QString &id : ids) {
        if (resourceIndex(id) < 0 && folderIndex(id) < 0)
            continue;
        found = true;
        // A folder goes with everything below it.
        for (int i = m_resources.size() - 1; i >= 0; --i) {
            const QJsonObject resource = m_resources.at(i).toObject();
            const QString resourceId = resource.value(QStringLiteral("id")).toString();
            // With the record go its media folder and its catalogue entry, so no search text or
            // share remains for it.
            if (resourceId == id || isBelow(resource.value(QStringLiteral("folderId")).toString(), id)) {
                QDir(SampleLibrary::mediaDir(m_dataDir, resourceId)).removeRecursively();
                m_resources.removeAt(i);
                m_catalogue.remove(resourceId);
            }
        }
        // Found before any goes, so the chain of a deeper folder is still whole.
        QSet<QString> gone;
        for (const QJsonValue &folder : m_folders) {
            const QString folderId = folder.toObject().value(QStringLiteral("id")).toString();
            // The set is built from the full list before any removal, so isBelow can still follow
            // each folder's chain of parents.
            if (isBelow(folderId, id))
                gone.insert(folderId);
        }
        // Again walked backwards so that each removal leaves earlier indices in place.
        for (int i = m_folders.size() - 1; i >= 0; --i) {
            if (gone.contains(m_folders.at(i).toObject().value(QStringLiteral("id")).toString()))
                m_folders.removeAt(i);
        }
    }
    // Saved even when nothing was found, as earlier ids in the same request may have removed
    // entries.
    save();
    if (!found)
        return json(QJsonObject{{QStringLiteral("success"), false}}, 404);
    return results(true);
}

// An update on the resource path: names of resources (their title with them) or folders. Like
// the folder answers, each result names the resource it is for.
FakePlatformServer::Reply SamplePlatform::updateResources(const QJsonArray &list)
{
    // An empty list is refused outright instead of reporting success for nothing.
    if (list.isEmpty())
        return refused(QStringLiteral("没有要修改的资源"));
    QJsonArray done;
    // A refusal returns at once, before save, naming only the entry refused; entries before it
    // have already been replaced in the lists.
    for (const QJsonValue &value : list) {
        const QJsonObject change = value.toObject();
        const QString id = text(change, "id");
        const QString name = text(change, "name").trimmed();
        const auto refusedResource = [&id](const QString &why) {
            return results(false, {{QStringLiteral("id"), id},
                                   {QStringLiteral("description"), QJsonObject{{QStringLiteral("zh"), why}}}});
        };
        // A name key that is blank after trimming is refused; with no name key at all, the entry
        // is left as it is.
        if (change.contains(QStringLiteral("name")) && name.isEmpty())
            return refusedResource(QStringLiteral("名称为空"));
        const int i = resourceIndex(id);
        const int f = folderIndex(id);
        if (i >= 0) {
            QJsonObject resource = m_resources.at(i).toObject();
            // A resource's title attribute follows its name, so catalogue data and listings agree.
            if (!name.isEmpty()) {
                resource.insert(QStringLiteral("name"), name);
                QJsonArray metadata = resource.value(QStringLiteral("metadata")).toArray();
                SampleLibrary::setAttribute(&metadata, QStringLiteral("正题名"), name);
                resource.insert(QStringLiteral("metadata"), metadata);
            }
            m_resources.replace(i, resource);
        } else if (f >= 0) {
            QJsonObject folder = m_folders.at(f).toObject();
            // Only a different sibling counts as a clash, so renaming a folder to its own name
            // passes; an empty name skips the check.
            const QString sibling = childFolderNamed(folder.value(QStringLiteral("parentId")).toString(), name);
            if (!name.isEmpty() && !sibling.isEmpty() && sibling != id)
                return refusedResource(kDuplicateName);
            if (!name.isEmpty())
                folder.insert(QStringLiteral("name"), name);
            m_folders.replace(f, folder);
        } else {
            return refusedResource(QStringLiteral("资源不存在"));
        }
        done.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("success"), true}});
    }
    save();
    return json(QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("results"), done}});
}

// Returns the copy's new "res-" id, or an empty string for an unknown id. The copy gets every file
// of the media folder, the current time as its creation time, and its own catalogue entry when the
// source has one.
QString SamplePlatform::copyResourceTo(const QString &id, const QString &target)
{
    const int i = resourceIndex(id);
    if (i < 0)
        return QString();
    QJsonObject resource = m_resources.at(i).toObject();
    const QString copyId = newId("res-");
    const QString from = SampleLibrary::mediaDir(m_dataDir, id);
    const QString to = SampleLibrary::mediaDir(m_dataDir, copyId);
    // The folder is made first so the file copies have somewhere to land; a source without media
    // still yields an empty folder.
    QDir().mkpath(to);
    for (const QString &file : QDir(from).entryList(QDir::Files))
        QFile::copy(from + QLatin1Char('/') + file, to + QLatin1Char('/') + file);
    resource.insert(QStringLiteral("id"), copyId);
    resource.insert(QStringLiteral("folderId"), target);
    resource.insert(QStringLiteral("created"), now());
    m_resources.append(resource);
    if (m_catalogue.contains(id))
        m_catalogue.insert(copyId, m_catalogue.value(id));
    return copyId;
}

// The new folder keeps the source's name without a clash check; an empty result means addFolder
// refused the target.
QString SamplePlatform::copyFolderTo(const QString &id, const QString &target)
{
    const QString copyId = addFolder(QString(), target, folderById(id).value(QStringLiteral("name")).toString());
    if (copyId.isEmpty())
        return QString();
    // What is there now; the copy itself is not copied again.
    QStringList resources;
    for (const QJsonValue &value : m_resources) {
        if (value.toObject().value(QStringLiteral("folderId")).toString() == id)
            resources << value.toObject().value(QStringLiteral("id")).toString();
    }
    QStringList folders;
    for (const QJsonValue &value : m_folders) {
        const QString childId = value.toObject().value(QStringLiteral("id")).toString();
        if (value.toObject().value(QStringLiteral("parentId")).toString() == id && childId != copyId)
            folders << childId;
    }
    // Resources are copied first, then each child folder recursively, with the new folder as
    // target.
    for (const QString &resourceId : resources)
        copyResourceTo(resourceId, copyId);
    for (const QString &folderId : folders)
        copyFolderTo(folderId, copyId);
    return copyId;
}

void SamplePlatform::addOperationRoutes()
{
    // New folders and renamed folders.
    m_server.route("*", QStringLiteral("/resourcemanagerservice/api/resource/container"), [this](const Request &r) {
        // Both the create and rename calls share this one route, which accepts any method.
        const QJsonObject entry = firstEntry(bodyOf(r));
        const QString name = text(entry, "name").trimmed();
        // Every answer names the container asked for: the dialogs keep only their own.
        const auto refusedFolder = [&entry](const QString &why) {
            return results(false, {{QStringLiteral("id"), text(entry, "id")},
                                   {QStringLiteral("description"), QJsonObject{{QStringLiteral("zh"), why}}}});
        };
        // A blank name is refused for a rename as for a new folder.
        if (name.isEmpty())
            return refusedFolder(QStringLiteral("名称为空"));
        // PUT renames an existing folder; any other method makes a new one.
        if (r.method == "PUT") {
            const int i = folderIndex(text(entry, "id"));
            if (i < 0)
                return refusedFolder(QStringLiteral("文件夹不存在"));
            QJsonObject folder = m_folders.at(i).toObject();
            const QString sibling = childFolderNamed(folder.value(QStringLiteral("parentId")).toString(), name);
            // A sibling with the same name refuses the rename unless it is the folder being
            // renamed.
            if (!sibling.isEmpty() && sibling != folder.value(QStringLiteral("id")).toString())
                return refusedFolder(kDuplicateName);
            folder.insert(QStringLiteral("name"), name);
            m_folders.replace(i, folder);
            save();
            return results(true, {{QStringLiteral("id"), folder.value(QStringLiteral("id"))}, {QStringLiteral("name"), name}});
        }
        const QString parentId = text(entry, "parentId");
        // The clash check maps the personal space to the user's folder, while addFolder receives
        // parentId unchanged.
        if (!childFolderNamed(parentId == kPersonDomain ? userId() : parentId, name).isEmpty())
            return refusedFolder(kDuplicateName);
        // The id sent by the client is passed on; an empty result is read as an unknown parent.
        const QString id = addFolder(text(entry, "id"), parentId, name);
        if (id.isEmpty())
            return refusedFolder(QStringLiteral("上级文件夹不存在"));
        save();
        return results(true, {{QStringLiteral("id"), id}, {QStringLiteral("name"), name}});
    });
    // The name an imported local folder gets below the target: its own, or a free one beside a
    // folder of that name. The folders are made when the files are registered.
    m_server.route("POST", QStringLiteral("/resourcemanagerservice/api/resource/container/addSameResourceToNewName"),
                   [this](const Request &r) {
                       const QJsonObject entry = firstEntry(bodyOf(r));
                       const QString parentId = text(entry, "parentId");
                       const QString name = text(entry, "name").trimmed();
                       if (name.isEmpty() || !isKnownId(parentId))
                           return refused(QStringLiteral("上级文件夹不存在"));
                       // With "片段" and "片段(1)" already present, the loop tries "片段(1)" and then
                       // "片段(2)", which it returns; nothing is created here.
                       QString free = name;
                       for (int n = 1; !childFolderNamed(parentId, free).isEmpty(); ++n)
                           free = QStringLiteral("%1(%2)").arg(name).arg(n);
                       return results(true, {{QStringLiteral("name"), free}});
                   });
    // Copies and moves of resources and folders into a folder.
    auto transfer = [this](const Request &r, bool move) {
        const QJsonObject body = bodyOf(r);
        // targetFolderId is preferred, and folderId is used only when it is empty.
        QString target = text(body, "targetFolderId").isEmpty() ? text(body, "folderId") : text(body, "targetFolderId");
        if (target == kPersonDomain)
            target = userId();
        // A folder, or the top of a space.
        if (folderIndex(target) < 0 && target != kPublicDomain && target != kAssetDomain && target != userId())
            return refused(QStringLiteral("目标文件夹不存在"));
        QStringList ids;
        // resourceList entries may be objects carrying an id or bare strings; idList adds plain
        // strings.
        for (const QJsonValue &value : body.value(QStringLiteral("resourceList")).toArray())
            ids << (value.isObject() ? text(value.toObject(), "id") : value.toString());
        for (const QJsonValue &value : body.value(QStringLiteral("idList")).toArray())
            ids << value.toString();
        // Despite its name, this flag also collects failed copies; one failure does not stop the
        // rest.
        bool allMoved = true;
        for (const QString &id : ids) {
            const int f = folderIndex(id);
            // Moving a folder only changes its parent, and its contents follow because they still
            // refer to its id.
            if (move && f >= 0) {
                // A folder goes with its contents; never into itself or below itself.
                if (isBelow(target, id)) {
                    allMoved = false;
                    continue;
                }
                QJsonObject folder = m_folders.at(f).toObject();
                folder.insert(QStringLiteral("parentId"), target);
                m_folders.replace(f, folder);
                continue;
            }
            if (!move && f >= 0) {
                // Copying a folder into itself or below it is refused, as is a copy whose new
                // folder addFolder would not make.
                if (isBelow(target, id) || copyFolderTo(id, target).isEmpty())
                    allMoved = false;
                continue;
            }
            // An id that is neither a folder nor a resource marks the request as partly failed.
            const int i = resourceIndex(id);
            if (i < 0) {
                allMoved = false;
                continue;
            }
            if (!move) {
                // The resource is known here, so the copy always yields a new id.
                copyResourceTo(id, target);
                continue;
            }
            QJsonObject resource = m_resources.at(i).toObject();
            resource.insert(QStringLiteral("folderId"), target);
            m_resources.replace(i, resource);
        }
        // Saved even when some ids failed, so the successful moves or copies remain while the
        // reply reports the failure.
        save();
        if (!allMoved)
            return refused(move ? QStringLiteral("部分资源不能移动") : QStringLiteral("部分资源不能复制"));
        return results(true);
    };
    m_server.route("POST", QStringLiteral("/resourcemanagerservice/api/resource/copy"),
                   [transfer](const Request &r) { return transfer(r, false); });
    m_server.route("POST", QStringLiteral("/resourcemanagerservice/api/resource/move"),
                   [transfer](const Request &r) { return transfer(r, true); });
    // A share link serves the resource's file until it expires ("expireValue" days; 0 never).
    m_server.route("POST", QStringLiteral("/resourcemanagerservice/api/resource/shareFile/addShareFile/*"),
                   [this](const Request &r) {
                       // The path ends in ".../<user>/<resource id>"; only the library's own user
                       // may share a known resource.
                       const QString resourceId = r.path.section(QLatin1Char('/'), -1);
                       const QString user = r.path.section(QLatin1Char('/'), -2, -2);
                       if (resourceIndex(resourceId) < 0 || user != userId())
                           return json(QJsonObject{{QStringLiteral("success"), false}});
                       // Seven days expire at now plus 604800000 ms; zero or a negative value is
                       // stored as 0, which the share route reads as never expiring.
                       const int days = bodyOf(r).value(QStringLiteral("expireValue")).toInt();
                       // Id128 gives 32 hex digits with no braces or dashes, so the token fits in
                       // a path segment.
                       const QString token = QUuid::createUuid().toString(QUuid::Id128);
                       QJsonObject shares = m_library.value(QStringLiteral("shares")).toObject();
                       shares.insert(token, QJsonObject{
                           {QStringLiteral("resourceId"), resourceId},
                           {QStringLiteral("expires"),
                            days > 0 ? double(QDateTime::currentMSecsSinceEpoch() + qint64(days) * 86400000) : 0.0}});
                       m_library.insert(QStringLiteral("shares"), shares);
                       save();
                       return json(QJsonObject{{QStringLiteral("success"), true},
                                               {QStringLiteral("shareUrl"), baseUrl() + QStringLiteral("/share/") + token}});
                   });
    m_server.route("GET", QStringLiteral("/share/*"), [this](const Request &r) {
        const QJsonObject share =
            m_library.value(QStringLiteral("shares")).toObject().value(r.path.section(QLatin1Char('/'), -1)).toObject();
        const double expires = share.value(QStringLiteral("expires")).toDouble();
        const int i = resourceIndex(share.value(QStringLiteral("resourceId")).toString());
        // An unknown token reads as an empty object, whose empty resource id is not found; a share
        // of a deleted resource, or one whose time has passed, likewise gets 404.
        if (i < 0 || (expires > 0 && expires < double(QDateTime::currentMSecsSinceEpoch())))
            return json(QJsonObject{{QStringLiteral("error"), QStringLiteral("no such share")}}, 404);
        const QJsonObject resource = m_resources.at(i).toObject();
        const QString id = resource.value(QStringLiteral("id")).toString();
        // The file served is the resource's fileName within its media folder, with the request
        // passed along to fileRangeReply.
        return FakePlatformServer::fileRangeReply(SampleLibrary::mediaDir(m_dataDir, id) + QLatin1Char('/')
                                                      + resource.value(QStringLiteral("fileName")).toString(),
                                                  r);
    });
    // One answer {id, canOperate} per id asked for: the sample user may do everything with the
    // folders and resources of the library, and add to its spaces.
    m_server.route("POST", QStringLiteral("/resourcemanagerservice/api/resource/userCanOpearte"), [this](const Request &r) {
        const QJsonObject body = bodyOf(r);
        // When the userId does not match, every id comes back with canOperate false.
        const bool self = text(body, "userId") == userId();
        QJsonArray out;
        for (const QJsonValue &value : body.value(QStringLiteral("resourceIds")).toArray()) {
            // Numeric ids are turned into text, so 42 is answered as "42".
            const QString id = value.isString() ? value.toString() : QString::number(value.toDouble());
            out.append(QJsonObject{{QStringLiteral("id"), id},
                                   {QStringLiteral("operation"), text(body, "operation")},
                                   {QStringLiteral("canOperate"), self && mayOperate(text(body, "operation"), id)}});
        }
        return json(QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("results"), out}});
    });
    m_server.route("GET", QStringLiteral("/storagemanagerservice/api/storage/fileType"), [](const Request &r) {
        const QString extension = r.query.queryItemValue(QStringLiteral("extension"), QUrl::FullyDecoded).toLower();
        static const QStringList video{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("mxf"),
                                       QStringLiteral("avi"), QStringLiteral("mkv")};
        static const QStringList audio{QStringLiteral("wav"), QStringLiteral("mp3"), QStringLiteral("aac")};
        static const QStringList picture{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg")};
        static const QStringList documents{QStringLiteral("txt"), QStringLiteral("pdf"), QStringLiteral("doc"),
                                           QStringLiteral("docx"), QStringLiteral("xls"), QStringLiteral("xlsx"),
                                           QStringLiteral("ppt"), QStringLiteral("pptx")};
        QString bare = extension;
        // A leading dot is optional and case is ignored: ".MP4" becomes "mp4", kind 0, answered
        // with the extension ".mp4".
        if (bare.startsWith(QLatin1Char('.')))
            bare.remove(0, 1);
        const int type = video.contains(bare) ? 0 : audio.contains(bare) ? 1 : picture.contains(bare) ? 3
                                                   : documents.contains(bare) ? 4 : -1;
        // The extensions this storage keeps are listed; others come back with an empty list.
        QJsonArray kinds;
        if (type >= 0)
            kinds.append(QJsonObject{{QStringLiteral("extension"), QLatin1Char('.') + bare},
                                     {QStringLiteral("resourceType"), type}});
        return json(QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("fileTypeList"), kinds}});
    });
    // Access rights: entries "holder id,holder type,action;" as the client sends them; answered
    // as "holder id:name,type,action;" entries. Nothing set: the sample user has full control.
    m_server.route("GET", QStringLiteral("/resourcemanagerservice/api/resource/getAclContent"), [this](const Request &r) {
        const QString resourceId = r.query.queryItemValue(QStringLiteral("resourceId"), QUrl::FullyDecoded);
        // Stored strings are kept per resource or folder id and returned as sent; with none
        // stored, a single entry for the user is made up.
        QString stored = m_library.value(QStringLiteral("acl")).toObject().value(resourceId).toString();
        if (stored.isEmpty())
            stored = userId() + QStringLiteral(",10,15;");
        QString named;
        for (const QString &entry : stored.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString holder = entry.section(QLatin1Char(','), 0, 0);
            // "u1,10,15;" becomes "u1:<name>,10,15;", where the user's own id gets trueName and
            // any other holder is shown by its id.
            named += holder + QLatin1Char(':') + (holder == userId() ? trueName() : holder) + QLatin1Char(',')
                     + entry.section(QLatin1Char(','), 1) + QLatin1Char(';');
        }
        return json(QJsonObject{{QStringLiteral("aclContentName"), named}});
    });
    m_server.route("POST", QStringLiteral("/resourcemanagerservice/api/resource/updateAclContent"), [this](const Request &r) {
        QJsonObject acl = m_library.value(QStringLiteral("acl")).toObject();
        const QJsonArray list = bodyOf(r).value(QStringLiteral("resourceList")).toArray();
        for (const QJsonValue &value : list) {
            const QJsonObject entry = value.toObject();
            // Only ids of known resources or folders are stored, each replacing its earlier
            // string; unknown ones are skipped without notice.
            if (resourceIndex(text(entry, "id")) >= 0 || folderIndex(text(entry, "id")) >= 0)
                acl.insert(text(entry, "id"), text(entry, "aclContent"));
        }
        m_library.insert(QStringLiteral("acl"), acl);
        save();
        // Success depends only on the list being non-empty, not on whether any entry was stored.
        return results(!list.isEmpty());
    });
    // Review submissions are kept; nobody reviews them here.
    m_server.route("POST", QStringLiteral("/resourcemanagerservice/api/resource/censor"), [this](const Request &r) {
        const QJsonObject body = bodyOf(r);
        if (!isKnownId(text(body, "resourceId")))
            return json(QJsonObject{{QStringLiteral("success"), false}});
        QJsonArray submissions = m_library.value(QStringLiteral("censorSubmissions")).toArray();
        // The request body is appended whole, and the submissions are saved with the library.
        submissions.append(body);
        m_library.insert(QStringLiteral("censorSubmissions"), submissions);
        save();
        return json(QJsonObject{{QStringLiteral("success"), true}});
    });
}
