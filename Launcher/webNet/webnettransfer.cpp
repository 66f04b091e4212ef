/*
 * Builds JSON bodies for download-service and upload-reservation calls and starts them with
 * startRequest, each with an action tag, an optional QVariant context such as a task or file id,
 * and a timeout. File-list requests pass through a queue: requestFileList keys waiting requests by
 * action and task id, sendNextFileLists starts them while fewer than kFileListsInFlight are
 * running, and fileListCompleted frees a slot and starts the next. ReadUploadPath maps the domain
 * type to the domain id the reservation expects before posting.
 */
#include "webnet.h"

#include "global.h"
#include "requestparts.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>

using namespace requestparts;

namespace {

// Used both as the personal domain id and as the folder id of the personal root.
const QString kPersonDomain = QStringLiteral("_PERSON_DOMAIN_");

} // namespace

// Returns false only when no target id is known; true means the request was started, not that the
// service accepted it.
bool WebNet::addDownloadApplication(QString applicationId, QString taskId, QString resourceId, QString resourceName,
                                    double inpoint, double outpoint, bool highBitrate, bool isAssetLib)
{
    // isAssetLib chooses which of the two target ids is used.
    const QString targetId = isAssetLib ? downloadAssetLibTargetId : downloadTargetId;
    if (targetId.isEmpty()) {
        // No target known yet (first login of the run, or the list had none of this kind).
        qDebug() << "addDownloadApplication targetid isEmpty";
        return false;
    }

    const QJsonObject application{
        {QStringLiteral("id"), applicationId},
        {QStringLiteral("destPathId"), QString()},
        {QStringLiteral("lvEffectTemplate"), QString()},
        {QStringLiteral("purpose"), QString()},
        {QStringLiteral("transcode"), QString()},
        {QStringLiteral("localType"), 2},
    };
    // High bitrate asks for four file types, otherwise "LOW" alone.
    const QJsonObject resource{
        {QStringLiteral("id"), resourceId},
        {QStringLiteral("name"), resourceName},
        {QStringLiteral("inpoint"), inpoint},
        {QStringLiteral("outpoint"), outpoint},
        {QStringLiteral("taskId"), taskId},
        {QStringLiteral("fileTypeIds"),
         highBitrate ? QStringLiteral("UHD_4K,HDV,SDV,MONO") : QStringLiteral("LOW")},
    };
    // "targetid" and "userid" are spelled in lower case by the download service.
    const QJsonObject request{
        {QStringLiteral("application"), application},
        {QStringLiteral("resourceList"), QJsonArray{resource}},
        {QStringLiteral("targetid"), targetId},
        {QStringLiteral("userid"), loginUserId()},
        {QStringLiteral("tenantId"), loginTenantId()},
    };
    const QString body = jsonText(request);
    qDebug() << "webnet addDownloadApplication strRequestJson:" << body;
    // The task id comes back with an answer that could not be used, or none at all.
    startRequest(ADD_DOWNLOAD_APPLICATION, Verb::PostJson,
                 platformUrl(QStringLiteral("%1/downloadservice/downloadApplication/addDownloadApplication")), body,
                 new QVariant(taskId), 10000);
    // The outcome arrives later under ADD_DOWNLOAD_APPLICATION with the task id as context.
    return true;
}

// Asks for the user's local download targets; the answer comes back under LOAD_DOWNLOAD_TARGET,
// with up to 60 s allowed.
void WebNet::loadDownLoadTargetId()
{
    const QString url =
        platformUrl(QStringLiteral("%1/vun/api/app/loadLocalDownloadTargetList?tenantId=%2&userId=%3"))
            .arg(urlPart(loginTenantId()), urlPart(loginUserId()));
    qDebug() << "loadLocalDownloadTargetIdUrl:" << url;
    startRequest(LOAD_DOWNLOAD_TARGET, Verb::Get, url, QString(), nullptr, 60000);
}

void WebNet::loadDownloadFilesByResourceId(QString taskId, QString body)
{
    requestFileList(LOAD_DOWNLOAD_FILES_BY_RES_IDS,
                    platformUrl(QStringLiteral("%1/downloadservice/api/downloadApplication/loadDownloadFilesByResIds")),
                    taskId, body);
}

// Both file-list calls share the queue with distinct actions, so one task id under the two actions
// makes two entries.
void WebNet::loadDownloadFilesByTskId(QString taskId, QString body)
{
    requestFileList(LOAD_DOWNLOAD_FILES_BY_TASK_ID,
                    platformUrl(QStringLiteral("%1/downloadservice/api/downloadApplication/loadDownloadFilesById")),
                    taskId, body);
}

void WebNet::requestFileList(HttpAction action, const QString &url, const QString &taskId, const QString &body)
{
    const FileListKey key(action, taskId);
    // A key already waiting keeps its place and only its url and body are replaced: A, B, then A
    // again with a new body sends A's newer body first, then B.
    if (!m_waitingFileLists.contains(key))
        m_fileListOrder.enqueue(key);
    m_waitingFileLists.insert(key, qMakePair(url, body));
    sendNextFileLists();
}

void WebNet::sendNextFileLists()
{
    while (m_fileListsInFlight < kFileListsInFlight && !m_fileListOrder.isEmpty()) {
        const FileListKey key = m_fileListOrder.dequeue();
        // take removes the waiting entry, so a later request with the same key is queued anew even
        // while this one runs.
        const QPair<QString, QString> request = m_waitingFileLists.take(key);
        ++m_fileListsInFlight;
        // The task id travels as context; each file list has 30 s.
        startRequest(HttpAction(key.first), Verb::PostJson, request.first, request.second, new QVariant(key.second),
                     30000);
    }
}

void WebNet::fileListCompleted()
{
    // At zero the count stays at zero, so a surplus call only tries to start the next request.
    if (m_fileListsInFlight > 0)
        --m_fileListsInFlight;
    sendNextFileLists();
}

void WebNet::loadDownloadTaskIdListByApplicationId(QString applicationId)
{
    const QString url =
        platformUrl(QStringLiteral("%1/downloadservice/api/downloadApplication/loadTaskIdListByApplicationId?id=%2"))
            .arg(urlPart(applicationId));
    qDebug() << "webnet loadDownloadTaskIdListByApplicationId url:" << url;
    startRequest(LOAD_DOWNLOAD_TASK_ID_LIST, Verb::Get, url, QString(), nullptr, 10000);
}

// The url is used as given, not built from the platform address.
void WebNet::updateStatusToServer(QString url, QJsonObject status)
{
    const QString body = jsonText(status);
    qDebug() << "WebNet updateStatusToServer requestParamStr:" << body;
    startRequest(UPDATE_DOWNLOAD_STATUS, Verb::PostJson, url, body, nullptr, 30000);
}

// Only builds the body; ReadUploadPath sends it.
QString WebNet::CreateReadUploadPathRequest(QString fileId, QString fileName, qint64 sizeReserved, QString domainId,
                                            int domainType, QString folderId)
{
    // Domain types 0, 2 and 4 replace the caller's domain id; any other keeps it.
    switch (domainType) {
    case 0:
        domainId = QStringLiteral("_PUBLIC_DOMAIN_");
        break;
    case 2:
        domainId = kPersonDomain;
        // The personal root is addressed by the user's id, which the service calls so.
        if (folderId == loginUserId())
            folderId = kPersonDomain;
        break;
    case 4:
        domainId = QStringLiteral("LIBRARY_PUBLIC_DOMAIN_");
        break;
    default:
        break;
    }
    // The size becomes a JSON double, exact up to 2^53 bytes.
    const QJsonObject ticket{{QStringLiteral("fileId"), fileId},
                             {QStringLiteral("sizeReserved"), double(sizeReserved)}};
    // "source" is what the reservation service knows this client by, not the SOURCE setting.
    const QJsonObject request{
        {QStringLiteral("tenantId"), loginTenantId()},
        {QStringLiteral("source"), QStringLiteral("Launcher")},
        {QStringLiteral("domainId"), domainId},
        {QStringLiteral("folderId"), folderId},
        {QStringLiteral("oriFileName"), fileName},
        {QStringLiteral("ticketList"), QJsonArray{ticket}},
    };
    qDebug() << "CreateReadUploadPathRequest jsonObj:" << request;
    return jsonText(request);
}

void WebNet::ReadUploadPath(QString fileId, QString fileName, qint64 sizeReserved, QString domainId, int domainType,
                            QString folderId)
{
    const QString body = CreateReadUploadPathRequest(fileId, fileName, sizeReserved, domainId, domainType, folderId);
    // The file id doubles as the request's context.
    requestUploadPath(fileId, body);
}

void WebNet::requestUploadPath(QString contextIds, QString body)
{
    // The longest timeout here: 300 s.
    startRequest(READ_UPLOAD_PATH, Verb::PostJson, platformUrl(QStringLiteral("%1/vun/api/app/appoinment")), body,
                 new QVariant(contextIds), 300000);
}
