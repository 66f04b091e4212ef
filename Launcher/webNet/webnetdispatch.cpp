/*
 * Turns each platform reply into the launcher's state and signals. httpFinished takes ownership of
 * the request context, reads and releases the reply, and rejects empty or error-page bodies. It
 * unwraps a reply that is a JSON string, parses it once and switches on the HttpAction the request
 * was sent with. Small cases emit directly; larger ones go to the handle helpers, which also set
 * members such as systemType, useKnn, appKey and the download target ids. Resource listings pass
 * listingWanted first, so a reply overtaken by a newer listing into the same list is dropped.
 */
#include "webnet.h"

#include "global.h"
#include "loginuser.h"

#include <QDebug>
#include <QJsonDocument>
#include <QMap>
#include <QNetworkReply>

#include <rapidjson/document.h>

#include <memory>

namespace {

// The platform writes the Base64 text of "appZeb" with three characters swapped for others;
// undone in this order before decoding.
const QPair<QChar, QChar> kAppZebUndo[] = {
    {QLatin1Char('-'), QLatin1Char('+')},
    {QLatin1Char('_'), QLatin1Char('/')},
    {QLatin1Char('.'), QLatin1Char('=')},
};

// Empty text, an HTML page titled as an error report, a "400 Bad Request" page or the exact text
// "400 null" is not an answer; httpFinished stops on these before parsing.
bool isRejectedReply(const QString &text)
{
    return text.isEmpty() || text.contains(QLatin1String("Error report</title>"))
        || text.contains(QLatin1String("400 Bad Request")) || text == QLatin1String("400 null");
}

// A reply that is a JSON string literal: drop the first and last character, then undo the
// escaped quotes and backslashes.
QString unquoteReply(const QString &text)
{
    // A reply written as "{\"a\":1}", outer quotes included, becomes {"a":1}.
    QString inner = text.mid(1, text.size() - 2);
    inner.replace(QLatin1String("\\\""), QLatin1String("\""));
    inner.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    return inner;
}

// Member names of the reply object in the order of the text, joined by ",". The Qt reader
// sorts them, so RapidJSON reads this list.
QString memberNamesInTextOrder(const QByteArray &json)
{
    // Returns an empty string when the bytes are not a JSON object. For {"r2":1,"r1":2} it gives
    // "r2,r1", where iterating a QJsonObject would give r1 before r2.
    rapidjson::Document document;
    document.Parse(json.constData(), size_t(json.size()));
    if (document.HasParseError() || !document.IsObject())
        return QString();
    QStringList names;
    for (auto it = document.MemberBegin(); it != document.MemberEnd(); ++it)
        names.append(QString::fromUtf8(it->name.GetString(), int(it->name.GetStringLength())));
    return names.join(QLatin1Char(','));
}

// Chooses a download target from id -> name (ids in ascending text order): the first id whose
// name matches, else the smallest id while none is set yet.
void chooseTarget(const QMap<QString, QString> &targets, const QString &wantedName, QString &targetId,
                  const char *emptyWarning)
{
    // With no candidates, the id already chosen is left as it is.
    if (targets.isEmpty()) {
        qWarning() << emptyWarning;
        return;
    }
    // The first key in ascending order whose name equals wantedName wins, even if targetId was
    // already set.
    for (auto it = targets.cbegin(); it != targets.cend(); ++it) {
        if (it.value() == wantedName) {
            targetId = it.key();
            break;
        }
    }
    // The fallback applies only while no id is set, so a remembered id survives a list that lacks
    // it. With a->x and b->y, wanting y gives b. Wanting z gives a when targetId is empty, and
    // keeps c when it already holds c.
    if (targetId.isEmpty())
        targetId = targets.firstKey();
}

// A reservation's answer that is not the platform's: none, or its gateway's status.
void markUnreachable(QJsonObject *answer, const QNetworkReply *reply)
{
    // A reply with no status gets only platformUnreachable, because httpStatus returns 0 then; a
    // 502 from a gateway also gets httpStatus 502.
    answer->insert(QStringLiteral("platformUnreachable"), true);
    if (const int status = WebNet::httpStatus(reply))
        answer->insert(QStringLiteral("httpStatus"), status);
}

} // namespace

// Every request tagged with an action ends here. It returns false for a body that is rejected or
// that its case finds unusable. Cases that never clear usable, such as the censor rule, the SCP
// list or an unlisted action, return true even for a body that is not JSON.
bool WebNet::httpFinished(HttpAction httpAction, QNetworkReply *reply, QVariant *ctx)
{
    if (!reply) {
        // The completion callback keeps the context in this case.
        qCritical() << "httpFinished reply is null";
        return false;
    }
    std::unique_ptr<QVariant> context(ctx); // released on every path from here on
    // A missing context reads as an empty QVariant, so toString gives an empty string and
    // toJsonObject an empty object.
    const QVariant ctxValue = context ? *context : QVariant();

    // Kept for the move and copy case only, which judges a body differently when the status was an
    // error.
    const bool httpError = reply->error() != QNetworkReply::NoError;
    QString text = QString::fromUtf8(reply->readAll());
    // Deferred deletion keeps the reply valid for the status reads below (platformAnswered,
    // httpStatus) until control returns to the event loop.
    reply->deleteLater();
    if (isRejectedReply(text)) {
        // The upload side waits for an answer for every file it reserved: it gets one without
        // a destination.
        if (httpAction == READ_UPLOAD_PATH) {
            // The task id comes from the request context, so the upload side can tell which
            // reservation got no destination.
            QJsonObject failure{{QStringLiteral("taskId"), ctxValue.toString()}};
            if (!platformAnswered(reply))
                markUnreachable(&failure, reply);
            emit ReadFolderPathFinished(failure);
        }
        // The first message says the platform returned empty content; the second says the content
        // could not be recognised.
        const QString reason =
            text.isEmpty() ? QStringLiteral("平台返回了空内容") : QStringLiteral("平台返回的内容无法识别");
        // listingFailed itself ignores contexts that are not listings and listings that are no
        // longer wanted.
        if (httpAction == RES_SEARCH || httpAction == VUN_RES_LINK_LOAD_API)
            listingFailed(httpAction, ctxValue, reason);
        if (httpAction == LOAD_DOMAIN_BY_PID || httpAction == GET_FOLDER_SPACE || httpAction == LOAD_ENVIRONMENT)
            emit answerMissing(httpAction, ctxValue.toString(), reason, true);
        if (httpAction == GET_UPLOAD_TOKEN)
            emit GetUploadTokenFailed(httpStatus(reply));
        return false;
    }
    // A reply that is a JSON string literal holds the real JSON inside it; it is unwrapped before
    // parsing.
    if (text.startsWith(QLatin1Char('"')))
        text = unquoteReply(text);

    const QByteArray utf8 = text.toUtf8();
    // Text that is not valid JSON gives a null document whose object() is empty. Lookups below
    // then yield undefined values, empty arrays and empty strings rather than failing, and the
    // cases check isObject where that difference matters.
    const QJsonDocument document = QJsonDocument::fromJson(utf8);
    const bool isObject = document.isObject();
    const QJsonObject object = document.object();
    bool usable = true;

    switch (httpAction) {
    // For a non-object, or an object whose itemList is not an array, usable is false and nothing
    // is emitted. An empty array emits noUserSecuritySig; otherwise the first item's name is sent.
    case GET_USER_SECURITY: {
        // An empty list is the platform's answer too: the user has no security level.
        usable = isObject && object.value(QStringLiteral("itemList")).isArray();
        const QJsonArray itemList = object.value(QStringLiteral("itemList")).toArray();
        if (!isObject || itemList.isEmpty()) {
            if (usable)
                emit noUserSecuritySig();
            break;
        }
        const QString name = itemList.first().toObject().value(QStringLiteral("name")).toString();
        qDebug() << "userSecurityName:" << name;
        emit getUserSecuritySig(name);
        break;
    }
    case GET_CENSOR_RULE:
        if (isObject)
            emit getCensorRuleRetSig(object);
        break;
    case SUBMIT_CENSOR:
        if (isObject)
            emit submitCensorRetSig(object.value(QStringLiteral("success")).toBool());
        break;
    case UPDATE_DOWNLOAD_STATUS:
        qInfo() << "updateDownloadStatusResult:" << text;
        break;
    case LOAD_DOWNLOAD_FILES_BY_TASK_ID:
        if (isObject)
            emit loadDownloadFileInfoRetSig(ctxValue.toString(), object);
        break;
    // The raw text is forwarded unparsed, and likewise for the limited words below.
    case LOAD_SCP_IN_LIST:
        emit loadScpInListSig(text);
        break;
    case LOAD_LIMITED_WORD:
        emit loadLimitedWordSig(text);
        break;
    case SAVE_FOLDER:
    // Only the first entry of results is sent on; an object without results, or with an empty
    // list, is unusable.
    case UPDATE_RESOURCE: {
        const QJsonArray results = object.value(QStringLiteral("results")).toArray();
        if (!isObject || results.isEmpty()) {
            usable = false;
            break;
        }
        const QJsonObject first = results.first().toObject();
        if (httpAction == SAVE_FOLDER)
            emit createFolderRetSig(first);
        else
            emit updateResourceSig(first);
        break;
    }
    case READ_APPLICATION:
        usable = isObject;
        if (isObject)
            handleApplicationInfo(object);
        break;
    case LOAD_DOWNLOAD_TARGET:
        // A list without targets of a kind is an answer; anything but a list is not.
        usable = document.isArray();
        // Called even for a non-array: the empty array leaves both target ids as they were, with a
        // warning for each kind.
        handleDownloadTargets(document);
        if (usable)
            emit downloadTargetsLoaded();
        break;
    case ADD_DOWNLOAD_APPLICATION: {
        // An answer that names no task is no answer: the task waits for one (answerMissing).
        const QJsonObject item = object.value(QStringLiteral("item")).toObject();
        const QJsonArray taskList = item.value(QStringLiteral("taskList")).toArray();
        usable = isObject && !taskList.isEmpty();
        // The first taskList element is read as a string; a non-string element gives an empty task
        // id.
        if (usable)
            emit addDownloadApplicationSig(taskList.first().toString(), item.value(QStringLiteral("success")).toBool());
        break;
    }
    case LOAD_CHILD_FOLDER_BY_PARENT_ID:
    case LOAD_CHILD_FOLDER_BY_FOLDER_ID:
        // Usability follows the JSON type, but the helper always runs, so the folder list carried
        // in the context is cleared either way.
        usable = document.isObject();
        handleFolderListing(httpAction, document, ctxValue);
        break;
    case VUN_RES_LINK_LOAD_API:
    case RES_SEARCH:
        // usable stays true here: a bad body is reported by the helper through listingFailed
        // instead.
        handleResourceListing(httpAction, text, document, ctxValue);
        break;
    // A non-object is reported through answerMissing, yet usable stays true.
    case GET_FOLDER_SPACE:
        if (isObject)
            handleFolderSpace(object, ctxValue.toString());
        else
            emit answerMissing(httpAction, ctxValue.toString(), QStringLiteral("平台返回的内容无法识别"), true);
        break;
    case SEARCH_FOLDER_RES_FOR_DOWN:
        usable = handleFolderEnumeration(document, ctxValue);
        break;
    case GET_UPLOAD_TOKEN:
        // Only an answer of the platform says whether it issues a token; anything else leaves
        // the token as it was, missing rather than refused.
        usable = isObject;
        if (isObject) {
            // An object without a token still counts as answered: GetUploadTokenFinished is
            // emitted, with a warning when strUploadToken is then empty.
            setUploadToken(object.value(QStringLiteral("token")).toString());
            if (strUploadToken.isEmpty())
                qWarning() << "get UploadToken fail";
            emit GetUploadTokenFinished();
        } else {
            emit GetUploadTokenFailed(httpStatus(reply));
        }
        break;
    case READ_UPLOAD_PATH: {
        // Always emits exactly one answer carrying taskId. When the status shows no platform
        // answer, as with a 503, the result is also marked unreachable.
        QJsonObject result = object; // empty when the reply is not an object
        result.insert(QStringLiteral("taskId"), ctxValue.toString());
        if (!platformAnswered(reply))
            markUnreachable(&result, reply);
        emit ReadFolderPathFinished(result);
        break;
    }
    case GET_RESOURCE_CLASSIFY:
        usable = isObject;
        if (isObject)
            emit GetResourceClassifySig(object);
        break;
    case GET_OPERATION_GROUP:
        usable = isObject;
        if (isObject)
            emit GetOperationGroupSig(object);
        break;
    case GET_USER_PRIVILEGE_LIST:
        usable = isObject;
        if (isObject)
            emit getUserPrivilegeListSig(ctxValue.toString(), object.value(QStringLiteral("itemList")).toArray());
        break;
    case GET_ORGANIZATION_TREE:
        if (isObject)
            emit organizationTreeSig(object.value(QStringLiteral("item")).toObject());
        break;
    case LOAD_DOMAIN_BY_PID: {
        // The list sits at item.domainByPidList. When it is missing, answerMissing is emitted with
        // an empty id, and usable stays true.
        const QJsonValue list = object.value(QStringLiteral("item")).toObject().value(QStringLiteral("domainByPidList"));
        if (list.isArray())
            emit loadDomainByPidListSig(list.toArray());
        else
            emit answerMissing(httpAction, QString(), QStringLiteral("平台返回的内容无法识别"), true);
        break;
    }
    case LOAD_DEFAULT_ENVIRONMENT: {
        // Without the list the picture search's route is unknown, not the other one: the answer
        // counts as missing.
        const QJsonValue items = object.value(QStringLiteral("item")).toObject().value(QStringLiteral("items"));
        usable = items.isArray();
        if (!usable)
            break;
        // useKnn is only ever set to true here. An entry IMAGESEARCH=KNN sets it, while
        // IMAGESEARCH with any other value, or no such entry, leaves whatever it held before.
        for (const QJsonValue &value : items.toArray()) {
            const QJsonObject entry = value.toObject();
            if (entry.value(QStringLiteral("key")).toString() == QLatin1String("IMAGESEARCH")
                && entry.value(QStringLiteral("value")).toString() == QLatin1String("KNN"))
                useKnn = true;
        }
        emit defaultEnvironmentLoaded();
        break;
    }
    case LOAD_ENVIRONMENT: {
        // Without the list the search options are unknown, not off: the answer counts as missing.
        const QJsonValue items = object.value(QStringLiteral("item")).toObject().value(QStringLiteral("items"));
        usable = items.isArray();
        if (usable)
            emit loadEnviromentSig(items.toArray());
        else
            emit answerMissing(httpAction, QString(), QStringLiteral("平台返回的内容无法识别"), true);
        break;
    }
    case IMAGE_SEARCH_RESOURCE:
    case FACE_SEARCH_RESOURCE:
        // The raw bytes go along so the helper can read the result ids in the order the platform
        // wrote them.
        usable = handlePictureOrFaceSearch(httpAction, utf8, document, ctxValue);
        break;
    case IMAGE_SEARCH_KEY_FRAME:
        usable = isObject;
        if (isObject)
            emit imageResourceKeyFrameSig(object.value(QStringLiteral("itemList")).toArray(), ctxValue.toJsonObject());
        break;
    case FACE_FIRST_POINT:
        usable = handleFaceFirstPoint(document, ctxValue);
        break;
    case FACE_SEARCH_KEY_FRAME:
        usable = isObject;
        if (isObject) {
            const QJsonObject c = ctxValue.toJsonObject();
            // The context is cut down to resIdList and isAssetLib before it is passed on.
            emit faceResourceKeyFrameSig(
                object.value(QStringLiteral("itemList")).toArray(),
                QJsonObject{{QStringLiteral("resIdList"), c.value(QStringLiteral("resIdList")).toString()},
                            {QStringLiteral("isAssetLib"), c.value(QStringLiteral("isAssetLib")).toBool()}});
        }
        break;
    case LOAD_DOWNLOAD_TASK_ID_LIST:
        if (isObject)
            emit loadDownTaskByAppIdSig(object);
        break;
    case LOAD_SYSTEM_TYPE: {
        // Only a number is the platform's answer: a page or text of anything in front of it
        // (a proxy, a gateway) is not, and the system type is asked for again.
        bool isNumber = false;
        // toInt runs on the whole text. "3" sets systemType to 3 and emits systemTypeLoaded. An
        // HTML page fails the conversion and sets systemType to 0, since toInt returns 0 on
        // failure, and no signal follows.
        if (!text.isEmpty()) {
            systemType = text.toInt(&isNumber, 10);
            qDebug() << "systemtype:" << systemType;
        }
        usable = isNumber;
        if (isNumber)
            emit systemTypeLoaded();
        break;
    }
    case LOAD_DOWNLOAD_FILES_BY_RES_IDS:
        if (isObject)
            emit loadDownloadFileInfoByResIdRetSig(ctxValue.toString(), object);
        break;
    case MOVE_RESOURCE:
    case COPY_RESOURCE:
        // Move and copy are the only cases that use the HTTP error flag.
        usable = handleMoveOrCopy(httpAction, document, httpError);
        break;
    // Unlisted actions are read and discarded, and report usable.
    default:
        break;
    }
    return usable;
}

void WebNet::handleApplicationInfo(const QJsonObject &object)
{
    // The mode arrives as a string; a missing field, or a JSON number instead of a string, gives
    // 0.
    securityMode = object.value(QStringLiteral("securityMode")).toString().toInt(nullptr, 10);
    const QJsonArray applications = object.value(QStringLiteral("applicationList")).toArray();
    for (const QJsonValue &value : applications) {
        const QJsonObject application = value.toObject();
        const QString id = application.value(QStringLiteral("id")).toString();
        const QString url = application.value(QStringLiteral("url")).toString();
        // Only the entries with id CAS and OAUTH are used. Their URL is stored only when a login
        // user exists, while the OAUTH keys are stored either way.
        if (id == QLatin1String("CAS")) {
            if (loginUser)
                loginUser->casUrl = url;
        } else if (id == QLatin1String("OAUTH")) {
            if (loginUser)
                loginUser->oauthUrl = url;
            QString appZeb = application.value(QStringLiteral("appZeb")).toString();
            if (appZeb.isEmpty()) {
                qWarning() << "appload appZeb isEmpty";
                // Skips only this entry; the loop, projectId and the signal below still run.
                continue;
            }
            for (const auto &undo : kAppZebUndo)
                appZeb.replace(undo.first, undo.second);
            // The decoded text must split at '|' into two parts: decoded text "k|s" gives appKey k
            // and appSecret s. Any other count of parts leaves both as they were, with a warning.
            const QStringList parts =
                QString::fromUtf8(QByteArray::fromBase64(appZeb.toLatin1())).split(QLatin1Char('|'));
            if (parts.size() == 2) {
                appKey = parts.at(0);
                appSecret = parts.at(1);
            } else {
                qWarning() << "appload appKey appSecret fail";
            }
        }
    }
    projectId = object.value(QStringLiteral("projectId")).toString();
    // Emitted even when the OAUTH keys could not be read.
    emit loadApplicationInfoFinished();
}

void WebNet::handleDownloadTargets(const QJsonDocument &document)
{
    QMap<QString, QString> downloadTargets;
    QMap<QString, QString> assetLibTargets;
    const QJsonArray targets = document.array(); // empty when the reply is not an array
    for (const QJsonValue &value : targets) {
        const QJsonObject target = value.toObject();
        const int type = target.value(QStringLiteral("type")).toInt();
        const QString name = target.value(QStringLiteral("name")).toString();
        const QString id = target.value(QStringLiteral("id")).toString();
        // Type 11 entries go to the download targets and type 1 entries to the asset library
        // targets. Other types are ignored, and a repeated id keeps the last name seen.
        if (type == 11)
            downloadTargets.insert(id, name);
        else if (type == 1)
            assetLibTargets.insert(id, name);
    }
    chooseTarget(downloadTargets, downloadTargetName, downloadTargetId, "get downTarget fail");
    chooseTarget(assetLibTargets, downloadAssetLibTargetName, downloadAssetLibTargetId,
                 "get downAssetLibTargetMap fail");
    qDebug() << "downloadTargetId:" << downloadTargetId;
    qDebug() << "downloadAssetLibTargetId:" << downloadAssetLibTargetId;
}

void WebNet::handleFolderSpace(const QJsonObject &object, const QString &folderId)
{
    // No storage entry gives 0 of 0.
    double used = 0;
    double total = 0;
    const QJsonArray storageList = object.value(QStringLiteral("storageList")).toArray();
    // Each entry overwrites the totals, so with several entries only the last one's used and total
    // space are reported.
    for (const QJsonValue &value : storageList) {
        const QJsonObject storage = value.toObject();
        total = storage.value(QStringLiteral("totalSpace")).toDouble();
        used = storage.value(QStringLiteral("usedSpace")).toDouble();
    }
    emit GetFolderSpaceFinished(used, total, folderId);
}

bool WebNet::handleFolderEnumeration(const QJsonDocument &document, const QVariant &ctx)
{
    // The flag is consumed by the first enumeration reply after it was set; that page is dropped,
    // counts as usable, and no further page is asked for.
    if (hasClearDownTask) {
        // The user cleared the download submissions since this page was asked for.
        qDebug() << "doSearchFolderResForDown hasClearDownTask";
        hasClearDownTask = false;
        return true;
    }
    if (!document.isObject())
        return false;
    const QJsonObject object = document.object();
    const QJsonObject c = ctx.toJsonObject();
    const QString folderId = c.value(QStringLiteral("folderId")).toString();
    const QString folderName = c.value(QStringLiteral("folderName")).toString();
    const QString fullPathId = c.value(QStringLiteral("fullPathId")).toString();
    const QString path = c.value(QStringLiteral("path")).toString();
    const bool isAssetLib = c.value(QStringLiteral("isAssetLib")).toBool();
    const int start = c.value(QStringLiteral("start")).toInt();
    // With totalCount 2500, page 0 asks for page 1 (1000 < 2500), page 1 asks for page 2 (2000 <
    // 2500), and page 2 stops (3000). The 64-bit product cannot overflow for a large start, and
    // the next page is requested only through sharedWebNet when it exists.
    const int totalCount = object.value(QStringLiteral("totalCount")).toInt();

    // Pages are blocks of 1000 whatever page size was asked for.
    if ((qint64(start) + 1) * 1000 < totalCount && sharedWebNet)
        sharedWebNet->doSearchFolderResForDown(isAssetLib, folderId, folderName, fullPathId, path, start + 1, 1000);
    // Each page's items are emitted as they arrive, together with the overall total rather than
    // the page's count.
    emit searchFolderResForDownRet(object.value(QStringLiteral("itemList")).toArray(), isAssetLib, folderId,
                                   folderName, fullPathId, path, totalCount);
    return true;
}

bool WebNet::handlePictureOrFaceSearch(HttpAction action, const QByteArray &replyBytes, const QJsonDocument &document,
                                       const QVariant &ctx)
{
    // The ids are the top-level member names in text order, joined by commas, taken from the raw
    // bytes rather than from the QJsonObject.
    const QString resIds = memberNamesInTextOrder(replyBytes);
    if (action == IMAGE_SEARCH_RESOURCE)
        qDebug() << "IMAGE_SEARCH_RESOURCE imageSearchResIds:" << resIds;

    if (!document.isObject())
        return false;
    const QJsonObject object = document.object();
    if (action == IMAGE_SEARCH_RESOURCE)
        qDebug() << "IMAGE_SEARCH_RESOURCE resId count:" << object.size();
    // For these searches the context is a plain bool, the asset-library flag.
    const bool isAssetLib = ctx.toBool();
    // An empty object means no match and emits imageSearchFailSig, for face searches as well as
    // picture searches.
    if (object.isEmpty())
        emit imageSearchFailSig(QString(), isAssetLib, QString());
    else if (action == IMAGE_SEARCH_RESOURCE)
        imageSearchKeyFrame(resIds, object, isAssetLib);
    else
        faceFirstPoint(resIds, object, isAssetLib);
    return true;
}

bool WebNet::handleFaceFirstPoint(const QJsonDocument &document, const QVariant &ctx)
{
    if (!document.isObject())
        return false;
    const QJsonObject object = document.object();
    const QJsonObject c = ctx.toJsonObject();
    const QString resIds = c.value(QStringLiteral("faceSearchResIds")).toString();
    // With no first points the face search is still answered: an empty key-frame list is emitted
    // with the ids and asset-library flag from the context.
    if (object.isEmpty()) {
        emit faceResourceKeyFrameSig(QJsonArray(),
                                     QJsonObject{{QStringLiteral("resIdList"), resIds},
                                                 {QStringLiteral("isAssetLib"),
                                                  c.value(QStringLiteral("isAssetLib")).toBool()}});
        return true;
    }
    faceSearchKeyFrame(object, c, resIds);
    return true;
}

bool WebNet::handleMoveOrCopy(HttpAction action, const QJsonDocument &document, bool httpError)
{
    if (!document.isObject())
        return false;
    QJsonObject result = document.object();
    const QJsonArray results = result.value(QStringLiteral("results")).toArray();
    // With results [{success:true},{success:false,description:{zh:"x"}}], the result gets success
    // false and description "x". An empty results array leaves the body's own success and
    // description untouched.
    if (!results.isEmpty()) {
        // The first failed item decides; all succeeded gives success and no description.
        bool success = true;
        QString description;
        for (const QJsonValue &value : results) {
            const QJsonObject item = value.toObject();
            success = item.value(QStringLiteral("success")).toBool();
            if (!success) {
                description = item.value(QStringLiteral("description")).toObject().value(QStringLiteral("zh")).toString();
                break;
            }
        }
        result.insert(QStringLiteral("success"), success);
        result.insert(QStringLiteral("description"), description);
    }
    // An error status is never reported as success, nor as a failure without words: such a
    // body is not an answer the user can be told; an answer that holds no outcome neither.
    const bool saysSuccess = result.value(QStringLiteral("success")).toBool();
    if (httpError && (saysSuccess || result.value(QStringLiteral("description")).toString().isEmpty()))
        return false;
    // A body with neither results nor its own success field holds no outcome and is unusable.
    if (!result.contains(QStringLiteral("success")))
        return false;
    if (action == MOVE_RESOURCE)
        emit moveResResultSig(result);
    else
        emit copyResResultSig(result);
    return true;
}

void WebNet::handleFolderListing(HttpAction action, const QJsonDocument &document, const QVariant &ctx)
{
    // The context carries the target list and the parent folder; the parsers fill data.list before
    // it is emitted.
    SResFolderData data = ctx.value<SResFolderData>();
    if (document.isObject()) {
        const QJsonObject object = document.object();
        if (action == LOAD_CHILD_FOLDER_BY_PARENT_ID) {
            // Only the first container is read.
            const QJsonArray containers = object.value(QStringLiteral("containerList")).toArray();
            if (!containers.isEmpty())
                ParseDomainFolderList(containers.first().toObject().value(QStringLiteral("children")).toArray(),
                                      data.parentId, data.parentName, data.list);
            // Parent-id listings pass on the caller's shouldOpen flag; folder-id listings always
            // pass true.
            emit LoadChildFolderFinished(data.list, data.parentId, data.shouldOpen);
        } else {
            const QJsonArray folders = object.value(QStringLiteral("userFolderList")).toArray();
            if (!folders.isEmpty())
                ParseFolderTree(folders, data.parentId, data.parentName, data.list, data.domainType);
            emit LoadChildFolderFinished(data.list, data.parentId, true);
        }
    }
    // The receivers have copied what they need.
    clearFolderList(data.list);
}

bool WebNet::listingWanted(HttpAction action, const SResData &data)
{
    // A later listing into the same list has been sent: this older one must not replace it.
    if (!isNewestListing(data))
        return false;
    // Link listings must also still be for the folder shown last, latestListFolderId; other
    // listings need only be the newest.
    return action != VUN_RES_LINK_LOAD_API || latestListFolderId == data.folderId;
}

void WebNet::listingFailed(HttpAction action, const QVariant &ctx, const QString &reason, bool refused)
{
    // Only listing contexts carry the list and request details needed here; any other context is
    // ignored.
    if (ctx.userType() != qMetaTypeId<SResData>())
        return;
    const SResData data = ctx.value<SResData>();
    if (!data.list || !listingWanted(action, data))
        return;
    qWarning() << "listing failed, folder:" << data.folderId << "reason:" << reason;
    // Link listings are never reported as asset-library listings or picture searches.
    const bool isAssetLib = action != VUN_RES_LINK_LOAD_API && data.isAssetLib;
    if (!refused)
        listingAwaitsPlatform(data, isAssetLib);
    if (action == VUN_RES_LINK_LOAD_API)
        emit LoadResFailed(false, false, reason);
    else
        emit LoadResFailed(data.isPicSearch, isAssetLib, reason);
}

void WebNet::handleResourceListing(HttpAction action, const QString &replyText, const QJsonDocument &document,
                                   const QVariant &ctx)
{
    const SResData data = ctx.value<SResData>();
    if (!data.list)
        return;
    if (!listingWanted(action, data)) {
        qDebug() << "stale listing reply dropped, folder:" << data.folderId;
        return;
    }
    if (action == VUN_RES_LINK_LOAD_API)
        qDebug() << "---VUN_RES_LINK_LOAD_API Result---" << replyText;
    if (!document.isObject()) {
        listingFailed(action, ctx, QStringLiteral("平台返回的内容无法识别"));
        return;
    }
    const QJsonObject object = document.object();

    // Every delivered page replaces the list's contents, also when it has no items: a reply
    // that lands after another one for the same list must not show the other one's records.
    QJsonArray items;
    // A search reply whose commonResponse.success is not true leaves items empty, so the list is
    // still replaced, with nothing.
    if (action == VUN_RES_LINK_LOAD_API) {
        items = object.value(QStringLiteral("resourceLinkList")).toArray();
    } else if (object.value(QStringLiteral("commonResponse")).toObject().value(QStringLiteral("success")).toBool()) {
        items = object.value(QStringLiteral("itemList")).toArray();
    }
    ParseResInfo(items, data.list, data.folderId, data.domainType, action == VUN_RES_LINK_LOAD_API);

    // Missing page fields read as 0.
    const int currentPage = object.value(QStringLiteral("currentPage")).toInt();
    const int totalCount = object.value(QStringLiteral("totalCount")).toInt();
    const int totalPage = object.value(QStringLiteral("totalPage")).toInt();
    if (action == VUN_RES_LINK_LOAD_API)
        emit LoadResFinished(false, false, false, data.list, currentPage, totalPage, totalCount);
    else
        emit LoadResFinished(data.isQueryVectorTextSearch, data.isPicSearch, data.isAssetLib, data.list, currentPage,
                             totalPage, totalCount);
}
