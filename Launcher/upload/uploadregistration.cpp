/*
 * Builds the JSON requests that register an uploaded file as a platform resource, and sends them
 * through UploadThread::send. resourceExist asks whether a single resource id is known.
 * startAddResource turns the current task and its children into one resource with a files array,
 * using createResourceAddRequest and createResourceFileInfo, and posts it. It acts only while the
 * task is merging. It then moves the task to finished or failed through replaceTaskStatus.
 */
#include "upload/uploadthread.h"

#include "global.h"
#include "upload/uploadtaskfields.h"
#include "webnet.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QRegularExpression>

#include <cmath>

namespace {

// Collapses each run of whitespace, line breaks included, to one space and trims both ends, so
// indented JSON text such as metadata or tags is sent as a single line.
QString simplifiedText(const QString &text)
{
    return text.simplified();
}

} // namespace

bool UploadThread::resourceExist(const QString &resourceId)
{
    const UPLOAD_TASK *task = mUploadTask;
    // With no current task, the tenant and user are sent as empty strings; the id list always
    // holds just the one resource id being asked about.
    const QJsonObject body{{QStringLiteral("tenantId"), task ? task->TENANTID : QString()},
                           {QStringLiteral("userId"), task ? task->CREATEUSERID : QString()},
                           {QStringLiteral("idList"), QJsonArray{resourceId}}};
    QNetworkRequest request =
        WebNet::platformRequest(WebNet::platformUrl(QStringLiteral("%1/resourcemanagerservice/api/resource/get")), false);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json; charset=utf-8"));
    const HttpResult reply = send("POST", request, QJsonDocument(body).toJson(QJsonDocument::Indented));
    qDebug() << "start getResource httpStatus:" << reply.status;
    qDebug() << "UploadThread getResource result:" << reply.body;
    // Only a reply whose JSON object has success set to true counts; a time-out, an error page or
    // an unreadable body all give false.
    return replyObject(reply.body).value(QStringLiteral("success")).toBool(false);
}

QJsonObject UploadThread::createResourceFileInfo(const UPLOAD_TASK *task)
{
    // Matches an A or a, then one digit, then a dot and three word characters, as in clip_A2.wav;
    // capture 3 is that digit ("2") and becomes the channel index, otherwise "0" is sent.
    static const QRegularExpression channelPattern(QStringLiteral("(.*)([Aa])(\\d)(\\.\\w{3})"));
    const QRegularExpressionMatch match = channelPattern.match(task->FILENAME);
    // Type 3 is sent as 9 and type 4 as 12; every other type is sent unchanged.
    int fileType = task->TYPE;
    if (fileType == 3)
        fileType = 9;
    else if (fileType == 4)
        fileType = 12;
    // The task id is used both as the file id and as the storage ticket file id.
    return QJsonObject{{QStringLiteral("fileId"), task->ID},
                       {QStringLiteral("storageTicketFileId"), task->ID},
                       {QStringLiteral("fileName"), createTargetFileName(task)},
                       {QStringLiteral("originalName"), task->FILENAME},
                       {QStringLiteral("fileSize"), task->FILESIZE},
                       {QStringLiteral("channelIndex"), match.hasMatch() ? match.captured(3) : QStringLiteral("0")},
                       {QStringLiteral("fileType"), fileType},
                       {QStringLiteral("relativePath"), task->DESTRELATIVEPATH},
                       {QStringLiteral("uncPath"), task->DESTUNCPATH}};
}

QString UploadThread::createResourceAddRequest(const UPLOAD_TASK *task)
{
    // resourceType starts as the task's TYPE and is replaced below when the extension info is a
    // non-empty object.
    QJsonObject resource{{QStringLiteral("id"), task->RESOURCEID},
                         {QStringLiteral("needAppointment"), false},
                         {QStringLiteral("name"), task->RESOURCENAME},
                         {QStringLiteral("source"), task->SOURCE},
                         {QStringLiteral("scpInId"), task->SCPINID},
                         {QStringLiteral("folderId"), task->TARGETFOLDERID},
                         {QStringLiteral("resourceType"), task->TYPE},
                         {QStringLiteral("ccid"), task->CCID}};
    if (!task->RELATIVEFOLDER.isEmpty())
        resource.insert(QStringLiteral("relativeFolder"), task->RELATIVEFOLDER);
    // Extension info that is not valid JSON, is not an object, or is an empty object leaves the
    // resource with only the task's own fields.
    const QJsonDocument extension = QJsonDocument::fromJson(task->EXTENSIONINFO.toUtf8());
    if (extension.isObject() && !extension.object().isEmpty()) {
        const QJsonObject info = extension.object();
        auto text = [&info](const char *key) { return info.value(QLatin1String(key)).toString(); };
        // Numbers are truncated toward zero, not rounded: 12.9 becomes 12 and -3.7 becomes -3; a
        // missing or non-numeric key gives 0.
        auto whole = [&info](const char *key) { return qint64(std::trunc(info.value(QLatin1String(key)).toDouble())); };
        resource.insert(QStringLiteral("resourceType"), info.value(QStringLiteral("resourceType")).toInt());
        resource.insert(QStringLiteral("rootId"), text("rootId"));
        resource.insert(QStringLiteral("parentId"), text("parentId"));
        resource.insert(QStringLiteral("inpoint"), whole("inpoint"));
        resource.insert(QStringLiteral("outpoint"), whole("outpoint"));
        resource.insert(QStringLiteral("duration"), whole("duration"));
        resource.insert(QStringLiteral("programCode"), text("programCode"));
        // A numeric programType is sent as its integer text, so 5 becomes "5"; a string passes
        // through unchanged, and any other value becomes an empty string.
        const QJsonValue programType = info.value(QStringLiteral("programType"));
        resource.insert(QStringLiteral("proType"),
                        programType.isDouble() ? QString::number(programType.toInt()) : programType.toString());
        resource.insert(QStringLiteral("hdFlag"), info.value(QStringLiteral("hdFlag")).toInt());
        resource.insert(QStringLiteral("mediaId"), text("mediaId"));
        resource.insert(QStringLiteral("executorId"), text("executorId"));
        resource.insert(QStringLiteral("executorName"), text("executorName"));
        resource.insert(QStringLiteral("workStation"), text("workStation"));
    }
    // A DOMAINTYPE of -1 leaves domainType out of the request.
    if (task->DOMAINTYPE != -1)
        resource.insert(QStringLiteral("domainType"), task->DOMAINTYPE);
    resource.insert(QStringLiteral("metadata"), simplifiedText(task->METADATAINFO));
    const QString tags = simplifiedText(task->TAGS);
    // Empty or blank tags are sent as the text {} rather than as an empty string.
    resource.insert(QStringLiteral("tags"), tags.isEmpty() ? QStringLiteral("{}") : tags);
    // The parent task's file comes first, followed by one entry per child in list order.
    QJsonArray files{createResourceFileInfo(task)};
    for (const UPLOAD_TASK *child : task->children)
        files.append(createResourceFileInfo(child));
    resource.insert(QStringLiteral("files"), files);

    // The shown user name is preferred; the login user name is used only when the shown name is
    // empty.
    const QJsonObject body{
        {QStringLiteral("tenantId"), task->TENANTID},
        {QStringLiteral("userId"), task->CREATEUSERID},
        {QStringLiteral("needAppointment"), false},
        {QStringLiteral("userName"), uploaderShowUserName.isEmpty() ? uploaderUserName : uploaderShowUserName},
        {QStringLiteral("resourceList"), QJsonArray{resource}}};
    return QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Indented));
}

void UploadThread::startAddResource(bool isRetry)
{
    UPLOAD_TASK *task = mUploadTask;
    // A task deleted or paused after its bytes arrived is not registered.
    if (!task || taskStatus(task) != UploadMerging)
        return;
    const QString body = createResourceAddRequest(task);
    const QString url = WebNet::platformUrl(QStringLiteral("%1/resourcemanagerservice/api/resource"));
    qDebug() << "startAddResource ResourceAddRequest:" << body;
    qDebug() << "startAddResource url:" << url;
    if (isRetry)
        qDebug() << "startAddResource put request isRetry";
    QNetworkRequest request = WebNet::platformRequest(url, false);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json; charset=utf-8"));
    // The first attempt POSTs; the single retry PUTs the same body.
    const HttpResult reply = send(isRetry ? "PUT" : "POST", request, body.toUtf8());
    qDebug() << "UploadThread ResourceAddFinished httpStatus:" << reply.status;
    qDebug() << "UploadThread ResourceAddFinished result:" << reply.body;

    const QJsonArray results = replyObject(reply.body).value(QStringLiteral("results")).toArray();
    // Only the first entry of results is checked, because the request carries exactly one
    // resource.
    if (!results.isEmpty() && results.first().toObject().value(QStringLiteral("success")).toBool(false)) {
        replaceTaskStatus(task, UploadMerging, UploadFinished);
        return;
    }
    // A failed retry, or a failed first attempt for a task with a relative folder, fails the task
    // at once. Any other first failure retries once with PUT, so the recursion is at most two
    // calls deep.
    if (isRetry || !task->RELATIVEFOLDER.isEmpty()) {
        // The error text and the reachability flag are set only when replaceTaskStatus reports the
        // change. A status 0, 502, 503 or 504 reply adds the no-answer explanation and marks the
        // platform unreachable.
        if (replaceTaskStatus(task, UploadMerging, UploadFailed)) {
            task->ERRORDESC = noAnswer(reply) ? QStringLiteral("入库失败:") + noAnswerText(reply)
                                              : QStringLiteral("入库失败");
            task->platformUnreachable = noAnswer(reply);
        }
        return;
    }
    startAddResource(true);
}
