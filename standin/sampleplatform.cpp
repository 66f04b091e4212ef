#include "sampleplatform.h"

#include "samplelibrary.h"
#include "sampleplatform_p.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace sampleutil;

// The data directory is made absolute once, so media paths built later do not depend on the
// working directory at that time.
SamplePlatform::SamplePlatform(const QString &dataDir, QObject *parent)
    : QObject(parent)
    , m_dataDir(QDir(dataDir).absolutePath())
    , m_upload(&m_server)
{
    // Recorded requests carry no bodies; the handler below reads only the method and path of the
    // newest one.
    m_server.setKeepBodies(false);
    connect(&m_server, &FakePlatformServer::requestReceived, this, [this](const QString &) {
        // Only the last request is looked at; the server need not keep a history.
        const QList<Request> requests = m_server.requests();
        if (!requests.isEmpty())
            emit requestSeen(QString::fromLatin1(requests.last().method) + QLatin1Char(' ') + requests.last().path);
        // Clearing after each signal means requests() holds at most what arrived since the last
        // signal, so the list never grows over a run.
        m_server.clearRequests();
    });
}

// These account values are empty until start() loads the library; a missing or non-string key
// gives an empty string.
QString SamplePlatform::tenantId() const
{
    return m_library.value(QStringLiteral("tenantId")).toString();
}

QString SamplePlatform::userId() const
{
    return m_library.value(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toString();
}

QString SamplePlatform::userName() const
{
    return m_library.value(QStringLiteral("user")).toObject().value(QStringLiteral("userName")).toString();
}

QString SamplePlatform::trueName() const
{
    return m_library.value(QStringLiteral("user")).toObject().value(QStringLiteral("trueName")).toString();
}

QString SamplePlatform::password() const
{
    return m_library.value(QStringLiteral("user")).toObject().value(QStringLiteral("password")).toString();
}

// One rate throttles both file replies and upload chunks.
void SamplePlatform::setTransferRate(qint64 bytesPerSecond)
{
    m_server.setFileRate(bytesPerSecond);
    m_upload.chunkRate = bytesPerSecond;
}

// Returns the new resource id, or an empty string when the path is not a file or the folder id is
// not a stored folder. Space ids are rejected here because folderIndex only searches folders.
QString SamplePlatform::importFile(const QString &path, const QString &folderId)
{
    const QFileInfo info(path);
    if (!info.isFile() || folderIndex(folderId) < 0)
        return QString();
    const QString id = newId("res-");
    const QString dir = SampleLibrary::mediaDir(m_dataDir, id);
    const QString target = dir + QLatin1Char('/') + info.fileName();
    // Rename moves the file, and copy is tried when rename fails, for example across file systems.
    // After a copy the source file stays where it was.
    if (!QDir().mkpath(dir) || (!QFile::rename(path, target) && !QFile::copy(path, target)))
        return QString();
    SampleLibrary::Resource r;
    r.id = id;
    r.name = info.completeBaseName();
    r.folderId = folderId;
    r.created = now();
    r.creatorId = userId();
    r.creatorName = trueName();
    r.fileName = info.fileName();
    // The size is read from the target, after the move or copy.
    r.fileSize = QFileInfo(target).size();
    // The record is appended and saved at once, so the import survives a restart.
    m_resources.append(SampleLibrary::resourceRecord(r));
    save();
    return id;
}

bool SamplePlatform::start(QString *error, quint16 port)
{
    if (!SampleLibrary::ensure(m_dataDir, error))
        return false;
    if (!SampleLibrary::load(m_dataDir, &m_library, error))
        return false;
    // These are copies of the library's arrays. Edits go to the copies, and save() writes them
    // back into m_library.
    m_folders = m_library.value(QStringLiteral("folders")).toArray();
    m_resources = m_library.value(QStringLiteral("resources")).toArray();
    m_catalogue = m_library.value(QStringLiteral("catalogue")).toObject();
    m_downloadTasks = m_library.value(QStringLiteral("downloadTasks")).toObject();
    // A library without a user id is refused, because userId() anchors the personal space and the
    // creator fields.
    if (m_library.isEmpty() || userId().isEmpty()) {
        *error = QStringLiteral("the library in %1 cannot be read").arg(m_dataDir);
        return false;
    }
    QDir().mkpath(m_dataDir + QStringLiteral("/uploads"));
    m_upload.storageDir = m_dataDir + QStringLiteral("/uploads");
    // What an earlier run left is held by no upload of this one.
    removeAbandonedUploads();
    // Every 60 seconds the uploads directory is swept again while the platform runs.
    m_uploadSweep.setInterval(60 * 1000);
    connect(&m_uploadSweep, &QTimer::timeout, this, &SamplePlatform::removeAbandonedUploads);
    m_uploadSweep.start();
    // Routes are registered before listening, so the first request already finds its handler.
    addRoutes();
    if (!m_server.start(port)) {
        *error = port ? QStringLiteral("cannot listen on 127.0.0.1:%1").arg(port) : QStringLiteral("cannot listen on 127.0.0.1");
        return false;
    }
    return true;
}

// Copies the cached collections into m_library before writing. A failed write only warns, and the
// in-memory state stays as it is.
void SamplePlatform::save()
{
    m_library.insert(QStringLiteral("folders"), m_folders);
    m_library.insert(QStringLiteral("resources"), m_resources);
    m_library.insert(QStringLiteral("catalogue"), m_catalogue);
    m_library.insert(QStringLiteral("downloadTasks"), m_downloadTasks);
    if (!SampleLibrary::save(m_dataDir, m_library))
        qWarning("the library file could not be written");
}

// ------------------------------------------------------------------------------------------
// Library lookups

int SamplePlatform::folderIndex(const QString &id) const
{
    // Linear search that returns the first folder with this id, or -1.
    for (int i = 0; i < m_folders.size(); ++i) {
        if (m_folders.at(i).toObject().value(QStringLiteral("id")).toString() == id)
            return i;
    }
    return -1;
}

QJsonObject SamplePlatform::folderById(const QString &id) const
{
    const int i = folderIndex(id);
    return i < 0 ? QJsonObject() : m_folders.at(i).toObject();
}

// Linear search that returns the first resource with this id, or -1.
int SamplePlatform::resourceIndex(const QString &id) const
{
    for (int i = 0; i < m_resources.size(); ++i) {
        if (m_resources.at(i).toObject().value(QStringLiteral("id")).toString() == id)
            return i;
    }
    return -1;
}

// A folder counts as below itself, and the ancestor may be a space id. For example, with A in B in
// space S, isBelow(A, S) checks A, then B, then S and returns true. When the chain ends, parentId
// is empty and the loop stops.
bool SamplePlatform::isBelow(const QString &folderId, const QString &ancestorId) const
{
    QString current = folderId;
    // Bounded by the number of folders, so a loop in the data cannot hang a request.
    for (int depth = 0; depth <= m_folders.size() + 1 && !current.isEmpty(); ++depth) {
        if (current == ancestorId)
            return true;
        current = folderById(current).value(QStringLiteral("parentId")).toString();
    }
    return false;
}

// Builds slash-joined id and name paths from the space down to the folder. With folder F in folder
// G in space P, ids becomes "P/G/F". The loop stops at the first id that is not a folder, so
// current is then the space id.
void SamplePlatform::pathOf(const QString &folderId, QString *ids, QString *names) const
{
    QStringList idList;
    QStringList nameList;
    QString current = folderId;
    for (int depth = 0; depth <= m_folders.size() + 1; ++depth) {
        const QJsonObject folder = folderById(current);
        if (folder.isEmpty())
            break;
        idList.prepend(current);
        nameList.prepend(folder.value(QStringLiteral("name")).toString());
        current = folder.value(QStringLiteral("parentId")).toString();
    }
    // The space itself heads the path.
    static const QHash<QString, QString> kSpaceNames{{kPublicDomain, QStringLiteral("公共空间")},
                                                     {kGroupDomain, QStringLiteral("项目空间")},
                                                     {kAssetDomain, QStringLiteral("公共空间")}};
    idList.prepend(current);
    // The user's own id stands for the personal space. An unknown top id is shown under its own
    // id.
    nameList.prepend(current == userId() ? QStringLiteral("个人空间") : kSpaceNames.value(current, current));
    *ids = idList.join(QLatin1Char('/'));
    *names = nameList.join(QLatin1Char('/'));
}

// The domain type of what lies in a folder or at the top of a space.
int SamplePlatform::domainTypeOf(const QString &folderId) const
{
    const QJsonObject folder = folderById(folderId);
    if (!folder.isEmpty())
        return folder.value(QStringLiteral("domainType")).toInt();
    if (folderId == kGroupDomain)
        return 1;
    if (folderId == userId() || folderId == kPersonDomain)
        return 2;
    if (folderId == kAssetDomain)
        return 4;
    return 0;
}

// Walks up to the topmost folder. In the group space each top-level folder is its own domain, so
// folder X in top folder T there gives "D_T". The personal space reports kPersonDomain, and other
// spaces report their own id.
QString SamplePlatform::domainIdOf(const QString &folderId) const
{
    QString top = folderId;
    QString current = folderId;
    for (int depth = 0; depth <= m_folders.size() + 1; ++depth) {
        const QJsonObject folder = folderById(current);
        if (folder.isEmpty())
            break;
        top = current;
        current = folder.value(QStringLiteral("parentId")).toString();
    }
    if (current == kGroupDomain)
        return QStringLiteral("D_") + top;
    if (current == userId())
        return kPersonDomain;
    return current;
}

bool SamplePlatform::isKnownId(const QString &id) const
{
    static const QStringList kSpaces{kPublicDomain, kGroupDomain, kAssetDomain, kPersonDomain,
                                     QStringLiteral("_GLOBAL_DOMAIN_")};
    // A "D_" id counts as known only when the rest names a stored folder, which matches what
    // domainIdOf produces for group folders.
    return resourceIndex(id) >= 0 || folderIndex(id) >= 0 || kSpaces.contains(id) || id == userId()
           || (id.startsWith(QLatin1String("D_")) && folderIndex(id.mid(2)) >= 0);
}

// Folders allow every operation, and resources allow all but "new". Spaces allow only "new", and
// the group space does so only through its "D_" folder ids.
bool SamplePlatform::mayOperate(const QString &operation, const QString &id) const
{
    if (folderIndex(id) >= 0)
        return true;
    if (resourceIndex(id) >= 0)
        return operation != QLatin1String("new"); // nothing goes into a resource
    // A space takes new folders and files; it is not renamed, deleted or shared itself.
    if (operation != QLatin1String("new"))
        return false;
    return id == kPublicDomain || id == kAssetDomain || id == kPersonDomain || id == userId()
           || (id.startsWith(QLatin1String("D_")) && folderIndex(id.mid(2)) >= 0);
}

// Returns the id of the first child with exactly this name under parentId, or an empty string.
QString SamplePlatform::childFolderNamed(const QString &parentId, const QString &name) const
{
    for (const QJsonValue &value : m_folders) {
        const QJsonObject folder = value.toObject();
        if (folder.value(QStringLiteral("parentId")).toString() == parentId
            && folder.value(QStringLiteral("name")).toString() == name)
            return folder.value(QStringLiteral("id")).toString();
    }
    return QString();
}

QString SamplePlatform::addFolder(QString id, QString parentId, const QString &name)
{
    // Personal folders hang under the user's id, so kPersonDomain is mapped to it before the
    // parent is looked up.
    if (parentId == kPersonDomain)
        parentId = userId();
    const QJsonObject parent = folderById(parentId);
    int domainType = parent.value(QStringLiteral("domainType")).toInt();
    // When the parent is not a stored folder, it must be one of the space ids, which sets the
    // domain type. Any other parent gives an empty id and adds nothing.
    if (parent.isEmpty()) {
        if (parentId == kPublicDomain)
            domainType = 0;
        else if (parentId == kGroupDomain)
            domainType = 1;
        else if (parentId == userId())
            domainType = 2;
        else if (parentId == kAssetDomain)
            domainType = 4;
        else
            return QString();
    }
    // A requested id is kept only if it is a safe path segment that is not already used by a
    // folder or a resource; otherwise a fresh id is made.
    if (!safeSegment(id) || folderIndex(id) >= 0 || resourceIndex(id) >= 0)
        id = newId("folder-");
    QJsonObject folder{{QStringLiteral("id"), id},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("domainType"), domainType},
                       {QStringLiteral("parentId"), parentId},
                       {QStringLiteral("created"), now()}};
    // Folders inside a group folder inherit its groupId.
    if (parent.contains(QStringLiteral("groupId"))) {
        folder.insert(QStringLiteral("groupId"), parent.value(QStringLiteral("groupId")));
        folder.insert(QStringLiteral("groupType"), 2);
    }
    // Only appended here; the caller must call save() to persist it.
    m_folders.append(folder);
    return id;
}

void SamplePlatform::settle()
{
    // readyAt is compared in milliseconds since the epoch.
    const double now = double(QDateTime::currentMSecsSinceEpoch());
    bool changed = false;
    for (int i = 0; i < m_resources.size(); ++i) {
        QJsonObject resource = m_resources.at(i).toObject();
        // Resources with no readyAt, or with one still in the future, are left alone.
        if (!resource.contains(QStringLiteral("readyAt")) || resource.value(QStringLiteral("readyAt")).toDouble() > now)
            continue;
        resource.insert(QStringLiteral("status"), SampleLibrary::kStatusReady);
        // Removing readyAt means each resource is settled only once.
        resource.remove(QStringLiteral("readyAt"));
        m_resources.replace(i, resource);
        changed = true;
    }
    // The file is written only when some resource changed.
    if (changed)
        save();
}

// ------------------------------------------------------------------------------------------
// Reply records

QJsonObject SamplePlatform::fileEntry(const QJsonObject &resource) const
{
    const QString id = resource.value(QStringLiteral("id")).toString();
    QJsonObject file{{QStringLiteral("fileName"), resource.value(QStringLiteral("fileName"))},
                     {QStringLiteral("fileType"), 2},
                     {QStringLiteral("isMain"), 1},
                     {QStringLiteral("streamMediaPath"), baseUrl() + QStringLiteral("/media/") + id},
                     {QStringLiteral("uncPath"), QDir::toNativeSeparators(SampleLibrary::mediaDir(m_dataDir, id))},
                     {QStringLiteral("fileSize"), resource.value(QStringLiteral("fileSize"))},
                     {QStringLiteral("width"), resource.value(QStringLiteral("width"))},
                     {QStringLiteral("height"), resource.value(QStringLiteral("height"))}};
    // Resources of type 3 also get the ICON file type id.
    if (resource.value(QStringLiteral("type")).toInt() == 3)
        file.insert(QStringLiteral("fileTypeId"), QStringLiteral("ICON"));
    return file;
}

QJsonObject SamplePlatform::listItem(const QJsonObject &resource) const
{
    const QString id = resource.value(QStringLiteral("id")).toString();
    const QString fileName = resource.value(QStringLiteral("fileName")).toString();
    const QJsonObject folder = folderById(resource.value(QStringLiteral("folderId")).toString());
    // iconUrl is filled only when a thumb.png exists on disk for the resource.
    const bool thumb = QFileInfo::exists(SampleLibrary::mediaDir(m_dataDir, id) + QStringLiteral("/thumb.png"));
    QString pathIds;
    QString pathNames;
    // The folder's path gets the resource appended; with folder path "P/G", the resource res-1
    // gets fullPathId "P/G/res-1".
    pathOf(resource.value(QStringLiteral("folderId")).toString(), &pathIds, &pathNames);
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("resourceId"), id},
        {QStringLiteral("rootId"), id},
        {QStringLiteral("folderId"), resource.value(QStringLiteral("folderId"))},
        {QStringLiteral("fullPathId"), pathIds + QLatin1Char('/') + id},
        {QStringLiteral("fullPathName"), pathNames + QLatin1Char('/') + resource.value(QStringLiteral("name")).toString()},
        {QStringLiteral("domainId"), domainIdOf(resource.value(QStringLiteral("folderId")).toString())},
        {QStringLiteral("name"), resource.value(QStringLiteral("name"))},
        {QStringLiteral("status"), resource.value(QStringLiteral("status")).toInt(SampleLibrary::kStatusReady)},
        {QStringLiteral("fileStatus"), 1},
        {QStringLiteral("ccid"), resource.value(QStringLiteral("ccid"))},
        {QStringLiteral("created"), resource.value(QStringLiteral("created"))},
        {QStringLiteral("creatorId"), resource.value(QStringLiteral("creatorId"))},
        {QStringLiteral("creatorName"), resource.value(QStringLiteral("creatorName"))},
        {QStringLiteral("source"), QStringLiteral("Launcher")},
        {QStringLiteral("iconUrl"), thumb ? baseUrl() + QStringLiteral("/media/") + id + QStringLiteral("/thumb.png")
                                          : QString()},
        {QStringLiteral("inpoint"), resource.value(QStringLiteral("inpoint"))},
        {QStringLiteral("outpoint"), resource.value(QStringLiteral("outpoint"))},
        {QStringLiteral("standardRate"), 25},
        {QStringLiteral("standardScale"), 1},
        {QStringLiteral("usedSpace"), resource.value(QStringLiteral("fileSize"))},
        {QStringLiteral("domainType"), domainTypeOf(resource.value(QStringLiteral("folderId")).toString())},
        {QStringLiteral("type"), resource.value(QStringLiteral("type"))},
        {QStringLiteral("postfix"), QFileInfo(fileName).suffix()},
        {QStringLiteral("files"), QJsonArray{fileEntry(resource)}},
    };
}

// Unlike listItem, the folder's own path already ends with the folder, so nothing is appended.
// creatorId falls back to the user id, and creatorName is always the user's true name.
QJsonObject SamplePlatform::folderListItem(const QJsonObject &folder) const
{
    const QString id = folder.value(QStringLiteral("id")).toString();
    QString pathIds;
    QString pathNames;
    pathOf(id, &pathIds, &pathNames);
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("resourceId"), id},
                       {QStringLiteral("rootId"), id},
                       {QStringLiteral("folderId"), folder.value(QStringLiteral("parentId"))},
                       {QStringLiteral("fullPathId"), pathIds},
                       {QStringLiteral("fullPathName"), pathNames},
                       {QStringLiteral("domainId"), domainIdOf(id)},
                       {QStringLiteral("name"), folder.value(QStringLiteral("name"))},
                       {QStringLiteral("created"), folder.value(QStringLiteral("created"))},
                       {QStringLiteral("creatorId"), folder.value(QStringLiteral("creatorId")).toString(userId())},
                       {QStringLiteral("creatorName"), trueName()},
                       {QStringLiteral("status"), SampleLibrary::kStatusReady},
                       {QStringLiteral("fileStatus"), 1},
                       {QStringLiteral("domainType"), folder.value(QStringLiteral("domainType"))},
                       {QStringLiteral("type"), 7}};
}

// ------------------------------------------------------------------------------------------
// Routes

void SamplePlatform::addRoutes()
{
    // Start-up and login values (sampleaccount.cpp).
    addAccountRoutes();

    // Folder trees and spaces (samplefolders.cpp), the favourites among them
    // (samplefavourites.cpp).
    addFolderRoutes();
    addFavouriteRoutes();

    // Listing, search and shares (samplelisting.cpp); picture and face search
    // (samplepicturesearch.cpp).
    addListingRoutes();
    addPictureSearchRoutes();
    // Media of the library, with byte ranges.
    m_server.route("*", QStringLiteral("/media/*"), [this](const Request &r) {
        // What follows the prefix must be exactly a resource id and a file name. For example,
        // "/media/res-1/thumb.png" splits into ["res-1", "thumb.png"].
        const QStringList parts = r.path.mid(int(qstrlen("/media/"))).split(QLatin1Char('/'));
        // Any other shape, or a segment that fails safeSegment, gets a JSON 404 before a path is
        // built.
        if (parts.size() != 2 || !safeSegment(parts.at(0)) || !safeSegment(parts.at(1)))
            return json(QJsonObject{{QStringLiteral("error"), QStringLiteral("no such file")}}, 404);
        return FakePlatformServer::fileRangeReply(
            SampleLibrary::mediaDir(m_dataDir, parts.at(0)) + QLatin1Char('/') + parts.at(1), r);
    });

    // What the platform sent and received, for the benchmark scripts.
    m_server.route("GET", QStringLiteral("/standin/stats"), [this](const Request &) {
        // The counters are sent as doubles, because JSON numbers are doubles.
        return json(QJsonObject{{QStringLiteral("fileBytesSent"), double(m_server.fileBytesSent())},
                                {QStringLiteral("uploadBytesReceived"), double(m_upload.bytesReceived())},
                                {QStringLiteral("requestBytesRead"), double(m_server.bytesRead())}});
    });

    addOperationRoutes(); // sampleoperations.cpp
    addDownloadRoutes();  // sampletransfer.cpp
    addViewerRoutes();    // sampleviewer.cpp
    addPortalRoutes();    // sampleportal.cpp
    addUploadRoutes();    // sampletransfer.cpp
}
