#include "sampleplatform.h"

#include "samplelibrary.h"
#include "sampleplatform_p.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>

using namespace sampleutil;

namespace {

// Upload storage untouched this long belongs to an upload the client gave up (deleted).
constexpr qint64 kAbandonedUploadMs = 10 * 60 * 1000;

} // namespace

// ------------------------------------------------------------------------------------------
// Downloads and uploads

QJsonArray SamplePlatform::downloadFiles(const QString &resourceId) const
{
    // Each resource gives a single file entry. Its pathId is the resource id, it has no relative
    // path, and the stored name doubles as the target name. An unknown id gives an empty list.
    const int i = resourceIndex(resourceId);
    if (i < 0)
        return QJsonArray();
    const QJsonObject resource = m_resources.at(i).toObject();
    const QString fileName = resource.value(QStringLiteral("fileName")).toString();
    return QJsonArray{QJsonObject{{QStringLiteral("pathId"), resourceId},
                                  {QStringLiteral("relativePath"), QString()},
                                  {QStringLiteral("fileName"), fileName},
                                  {QStringLiteral("fileSize"), resource.value(QStringLiteral("fileSize"))},
                                  {QStringLiteral("targetFileName"), fileName}}};
}

void SamplePlatform::addDownloadRoutes()
{
    // Two fixed targets are offered, whatever the request holds.
    m_server.route("GET", QStringLiteral("/vun/api/app/loadLocalDownloadTargetList"), [](const Request &) {
        return json(QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("target-local")},
                                           {QStringLiteral("name"), QStringLiteral("本地下载")},
                                           {QStringLiteral("type"), 11}},
                               QJsonObject{{QStringLiteral("id"), QStringLiteral("target-asset")},
                                           {QStringLiteral("name"), QStringLiteral("资产库下载")},
                                           {QStringLiteral("type"), 1}}});
    });
    // An application names its resources, each with the client's task id; the tasks' files are
    // then asked for by task or by resource.
    m_server.route("POST", QStringLiteral("/downloadservice/downloadApplication/addDownloadApplication"),
                   [this](const Request &r) {
                       const QJsonObject body = bodyOf(r);
                       // The client's application id is kept when one is given. A repeat with the
                       // same id therefore overwrites the earlier task list.
                       QString applicationId = text(body.value(QStringLiteral("application")).toObject(), "id");
                       if (applicationId.isEmpty())
                           applicationId = newId("app-");
                       QJsonArray taskList;
                       QStringList taskIds;
                       for (const QJsonValue &value : body.value(QStringLiteral("resourceList")).toArray()) {
                           const QJsonObject resource = value.toObject();
                           QString taskId = text(resource, "taskId");
                           if (taskId.isEmpty())
                               taskId = newId("task-");
                           // Every task id is echoed in taskList, but only those naming a library
                           // resource are mapped and listed for the application. Success is true
                           // when at least one was.
                           const bool known = resourceIndex(text(resource, "id")) >= 0;
                           if (known) {
                               m_downloadTasks.insert(taskId, text(resource, "id"));
                               taskIds << taskId;
                           }
                           taskList.append(taskId);
                       }
                       // The tasks are stored comma-joined in the same map as the task ids; for
                       // example, "application:app-1" -> "t1,t2". loadTaskIdListByApplicationId
                       // returns this text as it is.
                       m_downloadTasks.insert(QStringLiteral("application:") + applicationId,
                                              taskIds.join(QLatin1Char(',')));
                       save();
                       return json(QJsonObject{{QStringLiteral("item"),
                                                QJsonObject{{QStringLiteral("success"), !taskIds.isEmpty()},
                                                            {QStringLiteral("applicationId"), applicationId},
                                                            {QStringLiteral("taskList"), taskList}}}});
                   });
    m_server.route("GET", QStringLiteral("/downloadservice/api/downloadApplication/loadTaskIdListByApplicationId"),
                   [this](const Request &r) {
                       // An unknown application gives an empty taskId text.
                       const QString id = r.query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded);
                       return json(QJsonObject{
                           {QStringLiteral("taskId"), m_downloadTasks.value(QStringLiteral("application:") + id).toString()},
                           {QStringLiteral("folderTaskId"), QJsonObject()}});
                   });
    m_server.route("POST", QStringLiteral("/downloadservice/api/downloadApplication/loadDownloadFilesById"),
                   [this](const Request &r) {
                       const QString taskId = text(bodyOf(r), "taskId");
                       // A task id that was never mapped, or whose resource has since gone, gives
                       // status 101 and no files; status 100 carries the resource's name and its
                       // files.
                       const QString resourceId = m_downloadTasks.value(taskId).toString();
                       const int i = resourceIndex(resourceId);
                       if (i < 0)
                           return json(QJsonObject{{QStringLiteral("status"), 101},
                                                   {QStringLiteral("desc"), QStringLiteral("下载任务不存在")},
                                                   {QStringLiteral("files"), QJsonArray()}});
                       return json(QJsonObject{{QStringLiteral("status"), 100},
                                               {QStringLiteral("resourceId"), resourceId},
                                               {QStringLiteral("name"), m_resources.at(i).toObject().value(QStringLiteral("name"))},
                                               {QStringLiteral("folderPath"), QString()},
                                               {QStringLiteral("files"), downloadFiles(resourceId)}});
                   });
    m_server.route("POST", QStringLiteral("/downloadservice/api/downloadApplication/loadDownloadFilesByResIds"),
                   [this](const Request &r) {
                       QJsonObject out;
                       // Every id asked for gets a key; unknown ids get an empty list.
                       for (const QJsonValue &id : bodyOf(r).value(QStringLiteral("idList")).toArray())
                           out.insert(id.toString(), downloadFiles(id.toString()));
                       return json(out);
                   });
    // Files of the download service, addressed by resource (pathId) and file name.
    auto serviceFile = [this](const Request &r) {
        const QString pathId = r.query.queryItemValue(QStringLiteral("pathId"), QUrl::FullyDecoded);
        const QString relativePath = r.query.queryItemValue(QStringLiteral("relativePath"), QUrl::FullyDecoded);
        const QString fileName = r.query.queryItemValue(QStringLiteral("fileName"), QUrl::FullyDecoded);
        // Only a plain pathId and file name with an empty relativePath map to a file. Anything
        // else gives an empty path, which the size route answers with 0.
        if (!safeSegment(pathId) || !safeSegment(fileName) || !relativePath.isEmpty())
            return QString();
        return SampleLibrary::mediaDir(m_dataDir, pathId) + QLatin1Char('/') + fileName;
    };
    m_server.route("GET", QStringLiteral("/downloadservice/api/downloadApplication/getFileSizeByFullPathName"),
                   [serviceFile](const Request &r) {
                       const QFileInfo info(serviceFile(r));
                       // The size is sent as a double, since JSON has only one number type.
                       return json(QJsonObject{{QStringLiteral("fileSize"), info.isFile() ? double(info.size()) : 0.0}});
                   });
    m_server.route("*", QStringLiteral("/downloadservice/api/downloadApplication/downloadFileByFullPathName"),
                   [serviceFile](const Request &r) { return FakePlatformServer::fileRangeReply(serviceFile(r), r); });
    // A finished task's report is kept with the task.
    m_server.route("POST", QStringLiteral("/downloadservice/api/downloadTask/update"), [this](const Request &r) {
        const QJsonObject body = bodyOf(r);
        const QString taskId = text(body, "id");
        // Reports for unknown tasks are refused. A known task's result and description are stored
        // under "result:<task id>", replacing any earlier report.
        if (!m_downloadTasks.contains(taskId))
            return json(QJsonObject{{QStringLiteral("success"), false}});
        m_downloadTasks.insert(QStringLiteral("result:") + taskId,
                               QJsonObject{{QStringLiteral("result"), body.value(QStringLiteral("result"))},
                                           {QStringLiteral("desc"), body.value(QStringLiteral("desc"))}});
        save();
        return json(QJsonObject{{QStringLiteral("success"), true}});
    });
}

void SamplePlatform::addUploadRoutes()
{
    // Uploads: storage reservation and chunks are the upload platform's; a registration adds
    // the resource to the library. The same path takes the library's deletions and updates.
    m_upload.reservationReply = QJsonObject{{QStringLiteral("isOss"), false},
                                            {QStringLiteral("storageType"), 0},
                                            {QStringLiteral("uncPath"), QDir::toNativeSeparators(m_upload.storageDir)},
                                            {QStringLiteral("path"), m_upload.storageDir},
                                            {QStringLiteral("relativePath"), QString()}};
    // DELETE goes to deleteResources. Otherwise, a resourceList whose first entry carries "files"
    // is an upload registration, and anything else, an empty list included, is an update.
    m_server.route("*", QStringLiteral("/resourcemanagerservice/api/resource"), [this](const Request &r) {
        if (r.method == "DELETE")
            return deleteResources(r);
        const QJsonObject body = bodyOf(r);
        const QJsonArray list = body.value(QStringLiteral("resourceList")).toArray();
        if (!list.isEmpty() && list.first().toObject().contains(QStringLiteral("files")))
            return registerUpload(r);
        return updateResources(list);
    });
}

FakePlatformServer::Reply SamplePlatform::registerUpload(const Request &request)
{
    // This reply stays the answer unless some entry fails; the refusal then carries the text of
    // the last failed entry.
    FakePlatformServer::Reply reply = m_upload.registration(request);
    const QJsonObject body = bodyOf(request);
    // Success is answered only for what was stored.
    QString notStored;
    for (const QJsonValue &value : body.value(QStringLiteral("resourceList")).toArray()) {
        const QJsonObject added = value.toObject();
        QString id = text(added, "id");
        // An id that is missing or not a plain segment is replaced, since the id names the
        // resource's media folder.
        if (id.isEmpty() || !safeSegment(id))
            id = newId("res-");
        // Skipping a known id leaves its record and file untouched, and the skip does not count as
        // a failure.
        if (resourceIndex(id) >= 0)
            continue; // a repeated registration of the same resource
        const QJsonObject main = added.value(QStringLiteral("files")).toArray().first().toObject();
        const FakeUploadPlatform::StoredFile *stored = m_upload.file(text(main, "fileId"));
        // Only the last path component of the original name is kept.
        QString fileName = QFileInfo(text(main, "originalName")).fileName();
        // An entry whose file is not fully stored, or whose name is not a plain segment, is
        // skipped and turns the whole reply into a refusal.
        if (!stored || !stored->complete() || !safeSegment(fileName)) {
            notStored = QStringLiteral("文件未上传完整");
            continue;
        }
        const QString dir = SampleLibrary::mediaDir(m_dataDir, id);
        QDir().mkpath(dir);
        QFile data(m_upload.storedPath(*stored));
        // An empty file has no chunk, so nothing was written for it yet.
        if (stored->fileSize == 0 && !data.exists() && data.open(QIODevice::WriteOnly))
            data.close();
        // A file sent again from its start may leave bytes of a longer earlier try behind.
        if (!data.resize(stored->fileSize) || !data.rename(dir + QLatin1Char('/') + fileName)) {
            // Truncating to the declared size and renaming into the media folder must both
            // succeed. The rename moves the file out of upload storage.
            notStored = QStringLiteral("文件保存失败");
            continue;
        }
        QString folderId = text(added, "folderId");
        // The personal space stands for the user id as a folder id; an id that is neither a folder
        // nor otherwise known falls back to "per-mine".
        if (folderId == kPersonDomain)
            folderId = userId();
        if (folderIndex(folderId) < 0 && !isKnownId(folderId))
            folderId = QStringLiteral("per-mine");
        // Files of an imported folder land in folders of the same names below the target.
        const QStringList relative = text(added, "relativeFolder")
                                         .split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts);
        // Each segment is found or made below the current folder in turn, so "a/b" lands the file
        // in <target>/a/b. If a folder cannot be made, the file stays in the deepest folder
        // reached.
        for (const QString &segment : relative) {
            const QString name = segment.trimmed();
            if (name.isEmpty())
                continue;
            QString child = childFolderNamed(folderId, name);
            if (child.isEmpty())
                child = addFolder(QString(), folderId, name);
            if (child.isEmpty())
                break;
            folderId = child;
        }
        QString name = text(added, "name");
        // Without a name, the file's base name is used; for example, "clip.final.mp4" gives
        // "clip.final".
        if (name.isEmpty())
            name = QFileInfo(fileName).completeBaseName();
        SampleLibrary::Resource r;
        r.id = id;
        r.name = name;
        r.type = added.value(QStringLiteral("resourceType")).toInt();
        r.folderId = folderId;
        r.created = now();
        if (!text(added, "ccid").isEmpty())
            r.ccid = text(added, "ccid");
        r.creatorId = text(body, "userId");
        r.creatorName = text(body, "userName");
        r.fileName = fileName;
        r.fileSize = stored->fileSize;
        // The sent duration is stored as a frame count, truncated to an int.
        r.frames = int(added.value(QStringLiteral("duration")).toDouble());
        // New files are processed for a short while, as on the platform.
        r.status = SampleLibrary::kStatusProcessing;
        // settle() marks the resource ready once this moment, fifteen seconds on, has passed.
        r.readyAt = QDateTime::currentMSecsSinceEpoch() + 15000;
        QJsonObject record = SampleLibrary::resourceRecord(r);
        // The client sends its catalogue values as JSON text.
        const QJsonValue sent = added.value(QStringLiteral("metadata"));
        const QJsonObject values =
            sent.isObject() ? sent.toObject() : QJsonDocument::fromJson(sent.toString().toUtf8()).object();
        QJsonArray metadata = record.value(QStringLiteral("metadata")).toArray();
        for (auto it = values.begin(); it != values.end(); ++it) {
            // Values that read as empty text are skipped. This includes every number or boolean,
            // since QJsonValue::toString gives them as empty.
            if (!it.value().toString().isEmpty())
                SampleLibrary::setAttribute(&metadata, it.key(), it.value());
        }
        record.insert(QStringLiteral("metadata"), metadata);
        m_resources.append(record);
    }
    // The library is saved even when no entry was added.
    save();
    if (!notStored.isEmpty())
        reply = refused(notStored);
    return reply;
}

void SamplePlatform::removeAbandonedUploads()
{
    // At the start every file is left over; later only those untouched for a while.
    const bool running = m_uploadSweep.isActive();
    const QDateTime cutoff = QDateTime::currentDateTime().addMSecs(-kAbandonedUploadMs);
    const QDir dir(m_upload.storageDir);
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        if (running && info.lastModified() > cutoff)
            continue;
        // The upload platform's entry is dropped under the percent-decoded file name before the
        // file itself is removed.
        m_upload.forget(QUrl::fromPercentEncoding(info.fileName().toLatin1()));
        QFile::remove(info.filePath());
    }
}
