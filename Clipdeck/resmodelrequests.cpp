/*
 * Talks to the resource platform over HTTP for the viewer window. It builds request addresses and
 * JSON bodies from launchParams, sends them through m_network, and turns the answers into
 * privileges, resource details, catalogue lists and edit results that go to the window through
 * invokeWindow. Every request passes through sendRequest, which adds the header and a time-out and
 * hands a PlatformAnswer (body plus failure text) to a callback. waitForReply wraps that callback
 * in a local event loop for the blocking and load paths, and sendEdit wraps it for script
 * callbacks. Loads read m_launch before waiting and drop their results when isStale reports that
 * value as stale.
 */
#include "resmodel.h"

#include "launchparams.h"
#include "timecode.h"
#include "viewersettings.h"

#include <QDebug>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace {

// Two spellings of the JSON content type: the read, permission and metadata requests send the
// first; the catalogue remove and batch-update requests send the second.
const QByteArray kJsonUtf8 = "application/json; charset=utf-8";
const QByteArray kJsonUTF8 = "application/json;charset=UTF-8";

// A value placed into a request address: ids and words cannot add path segments or query keys.
QString enc(const QString &value)
{
    // Everything outside the unreserved set is escaped, so "a/b?c=d" becomes "a%2Fb%3Fc%3Dd" and
    // stays inside one query value or path segment.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Bodies and log lines use the one-line form, with no indent or line breaks.
QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Runs of white space collapsed to one blank.
QByteArray simplified(const QByteArray &text)
{
    // Both ends are trimmed too, and the text passes through QString, so blanks inside JSON string
    // values also collapse: "{\n \"a\": \"x  y\"\n}" becomes "{ \"a\": \"x y\" }".
    return QString::fromUtf8(text).simplified().toUtf8();
}

QJsonObject parseObject(const QByteArray &reply)
{
    // An empty, broken or non-object reply gives an empty object, so later key lookups give
    // undefined values and empty arrays instead of failing.
    return QJsonDocument::fromJson(simplified(reply)).object();
}

QString base()
{
    // Every address starts with the launch URL and appends an absolute path to it, so the URL is
    // expected without a trailing slash.
    return launchParams.url;
}

} // namespace

// Shared failure text, so a timed-out request and a request that got no reply at all read the same
// in both the blocking and the callback paths.
QString ResModel::noAnswerText()
{
    return QStringLiteral("平台无应答");
}

QString ResModel::unreadableText()
{
    return QStringLiteral("平台的应答无法读取");
}

// Starts the request and returns at once; the answer arrives later through done, exactly once,
// from the finished signal, which also runs after a time-out abort.
QNetworkReply *ResModel::sendRequest(const QByteArray &verb, const QString &address, const QByteArray &contentType,
                                     const QByteArray &body, const AnswerHandler &done)
{
    QNetworkRequest request(QUrl(address, QUrl::TolerantMode));
    // Every request carries this header, taken from viewerSettings at send time.
    request.setRawHeader("ZEBINGORE", viewerSettings.requestHeader.toUtf8());
    if (!contentType.isEmpty())
        request.setRawHeader("Content-Type", contentType);

    QNetworkReply *reply = nullptr;
    // GET goes without a body; any other verb, including POST and PUT, goes through
    // sendCustomRequest with the body.
    if (verb == "GET")
        reply = m_network->get(request);
    else
        reply = m_network->sendCustomRequest(request, verb, body);

    // A platform that takes the request and never answers ends it after the time-out.
    auto *timer = new QTimer(reply);
    // The timer is parented to the reply, so it is deleted with the reply and can never fire on a
    // deleted reply.
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, reply, [reply, address] {
        qWarning().noquote() << "request timed out:" << address;
        // Set before abort, because abort emits finished; a reply that had already sent a 200
        // status line still counts as no answer.
        reply->setProperty("timedOut", true);
        reply->abort();
    });
    timer->start(m_requestTimeoutMs);
    connect(reply, &QNetworkReply::finished, this, [reply, done] {
        PlatformAnswer answer;
        // An aborted reply is closed and has nothing to read.
        if (reply->isOpen())
            answer.body = reply->readAll();
        // Status 0 means no HTTP status arrived (connection failure or abort). Any status from 1
        // to 399, redirects included, counts as success, and for 404 the body is still read and
        // passed on with the HTTP error text.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->property("timedOut").toBool() || status == 0)
            answer.failure = noAnswerText();
        else if (status >= 400)
            answer.failure = QStringLiteral("平台返回错误(HTTP %1)").arg(status);
        // deleteLater only takes effect when control returns to the event loop, so the reply is
        // still valid while done runs.
        reply->deleteLater();
        done(answer);
    });
    // The pointer is valid only until the finished handler's deleteLater is processed; callers
    // must not keep it.
    return reply;
}

// Waits without being listed in m_loads, so only its own answer or the end of its loop ends the
// wait.
QByteArray ResModel::blockingRequest(const QByteArray &verb, const QString &address, const QByteArray &contentType,
                                     const QByteArray &body, QString *failure)
{
    return waitForReply(verb, address, contentType, body, failure, GivenUpBy::Nothing);
}

// Listed in m_loads as given up by the opening, for loads that belong to one launch of the
// resource.
QByteArray ResModel::loadRequest(const QByteArray &verb, const QString &address, const QByteArray &contentType,
                                 const QByteArray &body, QString *failure)
{
    return waitForReply(verb, address, contentType, body, failure, GivenUpBy::Opening);
}

// Turns the asynchronous request into a call that returns the body, writing the failure text
// through failure when that pointer is given. The callback writes into this frame's locals, which
// is why the reply must be detached before returning on any path that did not finish.
QByteArray ResModel::waitForReply(const QByteArray &verb, const QString &address, const QByteArray &contentType,
                                  const QByteArray &body, QString *failure, GivenUpBy givenUpBy)
{
    // A loop per request: a request started while another waits (a second start) ends neither
    // that wait early nor reads that reply.
    QEventLoop loop;
    // Guards against an answer that arrives before exec starts; calling exec after quit would
    // otherwise wait forever.
    bool finished = false;
    PlatformAnswer answer;
    QNetworkReply *reply = sendRequest(verb, address, contentType, body, [&](const PlatformAnswer &got) {
        answer = got;
        finished = true;
        loop.quit();
    });
    // Only loads that are still running are listed, each with what gives it up.
    if (givenUpBy != GivenUpBy::Nothing && !finished)
        m_loads.append({reply, givenUpBy});
    if (!finished)
        loop.exec();
    // Drops this reply's entry, and any entry whose QPointer has gone null because its reply was
    // deleted.
    m_loads.removeIf([reply](const QPair<QPointer<QNetworkReply>, GivenUpBy> &load) {
        return !load.first || load.first == reply;
    });
    if (!finished) {
        // The application is ending and left every loop: the answer has no one to go to.
        disconnect(reply, &QNetworkReply::finished, this, nullptr);
        reply->abort();
        reply->deleteLater();
        answer.failure = noAnswerText();
    }
    // A null failure pointer means the caller judges the body alone; the body is returned even
    // when a failure was recorded.
    if (failure)
        *failure = answer.failure;
    return answer.body;
}

// The verb, address, content type and body of one edit, built once and sent by either the blocking
// or the callback form of that edit.
struct ResModel::EditRequest
{
    QByteArray verb;
    QString address;
    QByteArray contentType;
    QByteArray body;
};

// Blocking form: the body alone decides, by editSucceeded, so a transport failure comes out as
// false only when its body fails that test.
bool ResModel::waitForEdit(const EditRequest &request)
{
    return editSucceeded(blockingRequest(request.verb, request.address, request.contentType, request.body));
}

// Callback form: done receives (ok, failure text); accepted judges the body only when the
// transport reported no failure.
void ResModel::sendEdit(const EditRequest &request, const QJSValue &done,
                        const std::function<bool(const QByteArray &)> &accepted)
{
    sendRequest(request.verb, request.address, request.contentType, request.body,
                [done, accepted](const PlatformAnswer &answer) {
        // ok needs both a clean transport and a body the accepted test passes; a transport failure
        // keeps its own text.
        const bool ok = answer.failure.isEmpty() && accepted(answer.body);
        QString failure = answer.failure;
        if (!ok && failure.isEmpty()) {
            // An answer that says no, or one that is no JSON at all (a proxy's page).
            failure = QJsonDocument::fromJson(answer.body).isNull() ? unreadableText()
                                                                    : QStringLiteral("平台未接受该修改");
        }
        // A missing or non-function callback still lets the request run; its outcome is then
        // dropped.
        if (!done.isCallable())
            return;
        QJSValue callback = done;
        // A script exception comes back as an error value and is only logged, so it never reaches
        // the network code.
        const QJSValue result = callback.call({QJSValue(ok), QJSValue(failure)});
        if (result.isError())
            qWarning().noquote() << "edit callback:" << result.toString();
    });
}

// Fills viewerPrivileges from the platform's privilege list for the launch tenant and user.
void ResModel::getUserPrivilege()
{
    // Only the current user's privileges count.
    viewerPrivileges = ViewerPrivileges();
    // The tenant and user ids are escaped, so ids with '&' or '=' cannot add query keys.
    const QString address = QStringLiteral("%1/authorizeservice/api/userPrivilegeList?domainType=%2"
                                           "&notNeedGroupPrivilege=true&tenantId=%3&userIds=%4")
                                .arg(base(), QString::number(3), enc(launchParams.tenantId), enc(launchParams.userId));
    qDebug().noquote() << "getUserPrivilegeUrl:" << address;
    // The launch value is read before the wait, because a new launch can begin while the loop
    // runs.
    const quint64 launch = m_launch;
    const QJsonObject reply = parseObject(loadRequest("GET", address, QByteArray()));
    if (isStale(launch))
        return;
    // Unknown ids are ignored and a failed or empty reply leaves every flag false, since the
    // privileges were reset before the request.
    for (const QJsonValue &item : reply.value(QStringLiteral("itemList")).toArray()) {
        const QString id = item.toObject().value(QStringLiteral("privilegeid")).toString().trimmed();
        if (id == QLatin1String("PID_DOWNLOAD"))
            viewerPrivileges.downloadPower = true;
        else if (id == QLatin1String("PID_RESOURCE_OPERATER"))
            viewerPrivileges.resourcesBasicOperation = true;
        else if (id == QLatin1String("PID_RESOURCE_ADMIN"))
            viewerPrivileges.resourceAdmin = true;
        else if (id == QLatin1String("PID_RESOURCE_OPERATERNOR"))
            viewerPrivileges.resourcesOperater = true;
        else if (id == QLatin1String("PID_RESOURCE_OPERATERNORPLUS"))
            viewerPrivileges.resourcesOperaternorPlus = true;
    }
}

void ResModel::userCanOpearte()
{
    // Asks whether the launch user may edit the launch resource.
    const QJsonObject body{
        {QStringLiteral("resourceIds"), QJsonArray{launchParams.resourceId}},
        {QStringLiteral("tenantId"), launchParams.tenantId},
        {QStringLiteral("userId"), launchParams.userId},
        {QStringLiteral("operation"), QStringLiteral("edit")},
    };
    const QByteArray param = compact(body);
    qDebug().noquote() << "userCanOpearte param:" << QString::fromUtf8(param);
    const quint64 launch = m_launch;
    const QByteArray reply = loadRequest(
        "POST", QStringLiteral("%1/resourcemanagerservice/api/resource/userCanOpearte").arg(base()), kJsonUtf8, param);
    qDebug().noquote() << "userCanOpearte reply:" << QString::fromUtf8(reply);
    if (isStale(launch))
        return;
    // An empty or unreadable result list sends nothing, so the window keeps whatever edit state it
    // had.
    const QJsonArray results = parseObject(reply).value(QStringLiteral("results")).toArray();
    if (results.isEmpty())
        return;
    // A missing or non-bool canOperate reads as false.
    const bool canOperate = results.first().toObject().value(QStringLiteral("canOperate")).toBool(false);
    invokeWindow("setUserCanEdit", {canOperate});
}

// Loads the limited-word list under the escaped word id into m_versionInoList and passes the whole
// list to the window.
void ResModel::loadVersionInoList()
{
    const QString address = QStringLiteral("%1/resourcemanagerservice/api/limitedWord?id=%2")
                                .arg(base(), enc(QStringLiteral("版本说明")));
    // The words serve every opening: only the window's close gives them up.
    const QJsonObject reply =
        parseObject(waitForReply("GET", address, QByteArray(), QByteArray(), nullptr, GivenUpBy::Close));
    // Ids are appended to m_versionInoList; a failed request adds nothing but the window is still
    // sent the list.
    for (const QJsonValue &item : reply.value(QStringLiteral("wordItemList")).toArray())
        m_versionInoList.append(item.toObject().value(QStringLiteral("id")).toString());
    invokeWindow("setVersionInoList", {m_versionInoList});
}

// Loads the launch resource, adds the fields the window needs (time code, mark points, picture
// size) and passes it to the window, or reports why it could not.
void ResModel::loadResourceDetail()
{
    const QJsonObject body{
        {QStringLiteral("idList"), QJsonArray{launchParams.resourceId}},
        {QStringLiteral("tenantId"), launchParams.tenantId},
        {QStringLiteral("userId"), launchParams.userId},
        {QStringLiteral("toDetail"), true},
        {QStringLiteral("loadMetadata"), true},
        {QStringLiteral("loadFiles"), true},
        {QStringLiteral("loadFileStreamMediaInfo"), true},
        {QStringLiteral("loadAllBasicInfo"), true},
    };
    // Simplifying the compact body changes nothing here, as it has no line breaks and its values
    // are ids and flags.
    const QByteArray param = simplified(compact(body));
    const QString address = base() + QStringLiteral("/resourcemanagerservice/api/resource/get");
    qDebug().noquote() << "loadResourceDetail url:" << address << " param:" << QString::fromUtf8(param);
    const quint64 launch = m_launch;
    QString failure;
    const QJsonDocument reply = QJsonDocument::fromJson(
        simplified(loadRequest("POST", address, kJsonUtf8, param, &failure)));
    if (isStale(launch))
        return;

    const QJsonArray resources = reply.object().value(QStringLiteral("resourcesList")).toArray();
    if (resources.isEmpty()) {
        // The window says so and offers to try again.
        if (failure.isEmpty())
            failure = reply.isObject() ? QStringLiteral("平台上找不到该资源") : unreadableText();
        qWarning().noquote() << "loadResourceDetail failed:" << failure;
        invokeWindow("setLoadFailed", {failure});
        return;
    }
    QJsonObject detail = resources.first().toObject();
    m_type = detail.value(QStringLiteral("type")).toInt();
    const double duration = detail.value(QStringLiteral("duration")).toDouble();
    m_standardRate = detail.value(QStringLiteral("standardRate")).toInt();
    // A missing or zero rate or scale falls back to the TimeCode defaults, so frameToTimeCode
    // never gets a zero.
    if (m_standardRate == 0)
        m_standardRate = TimeCode::kDefaultRate;
    m_standardScale = detail.value(QStringLiteral("standardScale")).toInt();
    if (m_standardScale == 0)
        m_standardScale = TimeCode::kDefaultScale;

    detail.insert(QStringLiteral("timeCode"),
                  TimeCode::frameToTimeCode(int(qBound(-2147483648.0, duration, 2147483647.0)), m_standardRate,
                                            m_standardScale));
    // markPoint is true when either the in-point or the out-point from the launch is above zero;
    // both points go out as decimal strings.
    detail.insert(QStringLiteral("markPoint"), false);
    if (launchParams.inpoint > 0) {
        detail.insert(QStringLiteral("inpoint"), QString::number(launchParams.inpoint));
        detail.insert(QStringLiteral("markPoint"), true);
    }
    if (launchParams.outpoint > 0) {
        detail.insert(QStringLiteral("outpoint"), QString::number(launchParams.outpoint));
        detail.insert(QStringLiteral("markPoint"), true);
    }

    const QJsonArray files = detail.value(QStringLiteral("files")).toArray();
    if (files.isEmpty()) {
        qWarning() << "loadResourceDetail files isEmpty";
    } else {
        for (const QJsonValue &value : files) {
            const QJsonObject file = value.toObject();
            // The first file that is main (isMain nonzero) or has fileType 2 gives width and
            // height; later files are not looked at.
            if (file.value(QStringLiteral("isMain")).toInt() == 0 && file.value(QStringLiteral("fileType")).toInt() != 2)
                continue;
            for (const QString &key : {QStringLiteral("width"), QStringLiteral("height")}) {
                if (file.contains(key))
                    detail.insert(key, file.value(key));
            }
            break;
        }
    }
    invokeWindow("setResoureInfo", {detail});
}

// Loads the speech, face and OCR catalogue lists for the launch resource; logo picks which OCR
// list is loaded and filled.
void ResModel::loadIntelCatalogdata(bool logo)
{
    const QString defaultLanguage = QStringLiteral("普通话");
    const QString ocrList = logo ? QStringLiteral("ocrLogo") : QStringLiteral("ocr");
    // The window's speech and face lists are emptied at once, before the wait, so old entries
    // never sit beside a loading marker.
    invokeWindow("setVoiceInfo", {QJsonArray(), defaultLanguage});
    invokeWindow("setFaceInfo", {QJsonArray()});
    // This load takes over the speech and face lists and the OCR list it asks for: an older
    // load still waiting ends without touching them.
    const quint64 load = ++m_catalogueLoads;
    m_speechFaceLoad = load;
    m_ocrLoad[logo] = load;
    for (const QString &list : {QStringLiteral("voice"), QStringLiteral("face"), ocrList})
        invokeWindow("setListLoading", {list});

    QString address = base()
                      + QStringLiteral("/resourcemanagerservice/api/resource/intelcatalogdata/%1/%2?loadType=faceInfo,"
                                       "voiceInfo,ocrInfo&inPoint=&outPoint=&startFrame=&endFrame=&pageIndex=1"
                                       "&pageSize=0")
                            .arg(enc(launchParams.resourceId), enc(launchParams.userId));
    // The type filter is added only for m_type 0, as set by loadResourceDetail; for other types
    // the query has no type key.
    if (m_type == 0)
        address += logo ? QStringLiteral("&type=tv_logos,logos") : QStringLiteral("&type=subtitles,titles,introduce,banner");
    qDebug().noquote() << "loadIntelCatalogdata url:" << address;
    const quint64 launch = m_launch;
    QString failure;
    const QJsonDocument document = QJsonDocument::fromJson(
        simplified(loadRequest("GET", address, QByteArray(), QByteArray(), &failure)));
    if (isStale(launch))
        return;
    if (failure.isEmpty() && !document.isObject())
        failure = unreadableText();
    if (!failure.isEmpty())
        qWarning().noquote() << "loadIntelCatalogdata failed:" << failure;
    // A failed load leaves its lists empty and says why.
    const QJsonObject reply = failure.isEmpty() ? document.object() : QJsonObject();
    // Captures failure by reference and runs after each list is filled, so the failed mark follows
    // the emptied list.
    auto settle = [this, &failure](const QString &list) {
        if (!failure.isEmpty())
            invokeWindow("setListLoadFailed", {list, failure});
    };

    const QJsonArray voices = reply.value(QStringLiteral("voiceInfo")).toArray();
    QJsonArray items;
    for (const QJsonValue &value : voices) {
        const QJsonObject voice = value.toObject();
        const double inPoint = voice.value(QStringLiteral("inPoint")).toDouble();
        const double outPoint = voice.value(QStringLiteral("outPoint")).toDouble();
        const QString content = voice.value(QStringLiteral("content")).toString();
        // Both points are clamped to int range before msToTimeCode, as with the duration, giving
        // "start-end" time codes.
        const QString range = QStringLiteral("%1-%2").arg(
            msToTimeCode(int(qBound(-2147483648.0, inPoint, 2147483647.0))),
            msToTimeCode(int(qBound(-2147483648.0, outPoint, 2147483647.0))));
        items.append(QJsonObject{
            {QStringLiteral("id"), voice.value(QStringLiteral("id")).toString()},
            {QStringLiteral("inPoint"), inPoint},
            {QStringLiteral("outPoint"), outPoint},
            {QStringLiteral("timeCodeRange"), range},
            {QStringLiteral("content"), content},
            {QStringLiteral("rawcontent"), content},
            {QStringLiteral("matchCount"), 0},
            {QStringLiteral("startMatchIndex"), 0},
            {QStringLiteral("endMatchIndex"), 0},
        });
    }
    // No speech (at(0) is then undefined) gives the default label.
    const QString language = voices.at(0).toObject().value(QStringLiteral("language")).toString();
    // Only three language codes have their own labels; any other code, or none, keeps the default
    // label.
    QString label = defaultLanguage;
    if (language == QLatin1String("en"))
        label = QStringLiteral("英语");
    else if (language == QLatin1String("cn-en"))
        label = QStringLiteral("中、英双语");
    else if (language == QLatin1String("hk"))
        label = QStringLiteral("粤语");

    // Only the newest load of speech and faces fills them, and only the newest load of this OCR
    // kind fills that list.
    if (m_speechFaceLoad == load) {
        invokeWindow("setVoiceInfo", {items, label});
        settle(QStringLiteral("voice"));
        invokeWindow("setFaceInfo", {reply.value(QStringLiteral("faceInfo")).toArray()});
        settle(QStringLiteral("face"));
    }
    if (m_ocrLoad[logo] == load) {
        invokeWindow(logo ? "setOcrLogoInfo" : "setOcrInfo", {reply.value(QStringLiteral("ocrInfo")).toArray()});
        settle(ocrList);
    }
}

// A reply passes only when its text contains "success" somewhere and, if it is a JSON object, does
// not hold success:false. For example, {"success":false} fails, {"result":"ok"} fails, and a
// plain-text "success" passes.
bool ResModel::editSucceeded(const QByteArray &reply)
{
    if (!QString::fromUtf8(reply).contains(QLatin1String("success")))
        return false;
    // A JSON reply that says outright that it failed is a failure, whatever else it holds.
    const QJsonDocument document = QJsonDocument::fromJson(reply);
    if (document.isObject()) {
        const QJsonValue success = document.object().value(QStringLiteral("success"));
        if (success.isBool() && !success.toBool())
            return false;
    }
    return true;
}

namespace {

// Builds the metadata add-or-update for one resource id with metaData as its dynamic data.
ResModel::EditRequest metadataUpdate(const QString &resId, const QJsonObject &metaData)
{
    const QJsonObject body{
        {QStringLiteral("resourceDynamicDataList"),
         QJsonArray{QJsonObject{
             {QStringLiteral("addOrUpdate"), 1},
             {QStringLiteral("type"), 0},
             {QStringLiteral("resourceIdList"), QJsonArray{resId}},
             {QStringLiteral("dynamicData"), metaData},
         }}},
    };
    const QByteArray param = compact(body);
    qDebug().noquote() << "updateMetaData req:" << QString::fromUtf8(param);
    return {"POST", QStringLiteral("%1/resourcemanagerservice/api/metadata/value").arg(base()), kJsonUtf8, param};
}

// The reply rule of the metadata update: the first of its results says success.
bool metadataSaved(const QByteArray &reply)
{
    qDebug().noquote() << "updateMetaData res:" << QString::fromUtf8(reply);
    const QJsonArray results = parseObject(reply).value(QStringLiteral("results")).toArray();
    if (results.isEmpty())
        return false;
    // Only a JSON bool true passes; a string "true" or a missing key fails.
    const QJsonValue success = results.first().toObject().value(QStringLiteral("success"));
    return success.isBool() && success.toBool();
}

} // namespace

// Blocking form: an empty id sends nothing and returns false.
bool ResModel::updateMetaData(const QString &resId, const QJsonObject &metaData)
{
    if (resId.isEmpty()) {
        qWarning() << "resId isEmpty";
        return false;
    }
    const EditRequest request = metadataUpdate(resId, metaData);
    return metadataSaved(blockingRequest(request.verb, request.address, request.contentType, request.body));
}

void ResModel::updateMetaData(const QString &resId, const QJsonObject &metaData, const QJSValue &done)
{
    if (resId.isEmpty()) {
        qWarning() << "resId isEmpty";
        // An empty id answers the callback at once, before this call returns, with false and an
        // empty failure text.
        QJSValue callback = done;
        if (callback.isCallable())
            callback.call({QJSValue(false), QJSValue(QString())});
        return;
    }
    sendEdit(metadataUpdate(resId, metaData), done, metadataSaved);
}

namespace {

using EditRequest = ResModel::EditRequest;

// operation is appended as it is, unescaped, after the catalogue path.
QString catalogueAddress(const char *operation)
{
    return base() + QStringLiteral("/resourcemanagerservice/api/resource/intelcatalogdata/") + QLatin1String(operation);
}

// Builds the face-code removal for a resource under rootId; datalist is sent as given.
EditRequest faceCodeRemoval(const QString &resourceId, const QString &rootId, const QJsonArray &datalist)
{
    const QString address = catalogueAddress("remove");
    qDebug().noquote() << "removeFaceCode url:" << address;
    const QJsonObject body{
        {QStringLiteral("datalist"), datalist},
        {QStringLiteral("tenantId"), launchParams.tenantId},
        {QStringLiteral("rootId"), rootId},
        {QStringLiteral("resourceId"), resourceId},
        {QStringLiteral("operatorId"), launchParams.userId},
        {QStringLiteral("userName"), launchParams.userName},
    };
    const QByteArray param = compact(body);
    qDebug().noquote() << "removeFaceCode param:" << QString::fromUtf8(param);
    return {"POST", address, kJsonUTF8, param};
}

// Builds the OCR removal: the entries are wrapped in one ResourceInfoOcr group, with no tenant or
// user name in the body.
EditRequest ocrRemoval(const QString &resourceId, const QJsonArray &datalist)
{
    const QString address = catalogueAddress("remove");
    qDebug().noquote() << "removeOcrDetailContent url:" << address;
    const QJsonObject body{
        {QStringLiteral("datalist"),
         QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("ResourceInfoOcr")},
                                {QStringLiteral("datalist"), datalist}}}},
        {QStringLiteral("resourceId"), resourceId},
        {QStringLiteral("operatorId"), launchParams.userId},
    };
    const QByteArray param = compact(body);
    qDebug().noquote() << "removeFaceCode param:" << QString::fromUtf8(param);
    return {"POST", address, kJsonUTF8, param};
}

// Builds the face update from one face object: only the listed fields are copied, and a non-string
// text field goes out as an empty string.
EditRequest faceUpdate(const QJsonObject &updateFaceJson)
{
    const QString address = catalogueAddress("updateIntelMetadataBatch");
    qDebug().noquote() << "updateFaceInfo url:" << address;
    const QJsonObject &item = updateFaceJson;
    auto text = [&item](const char *key) {
        const QJsonValue value = item.value(QLatin1String(key));
        return value.isString() ? value.toString() : QString();
    };
    // Whole numbers only; fractions and other types go out as 0.
    auto integer = [&item](const char *key) { return item.value(QLatin1String(key)).toInt(0); };
    const QJsonObject face{
        {QStringLiteral("faceDetails"), item.value(QStringLiteral("faceDetails")).toArray()},
        {QStringLiteral("faceId"), text("faceId")},
        {QStringLiteral("faceName"), text("faceName")},
        {QStringLiteral("groupType"), integer("groupType")},
        {QStringLiteral("id"), text("id")},
        {QStringLiteral("imageLocation"), text("imageLocation")},
        {QStringLiteral("imageTimestamp"), text("imageTimestamp")},
        {QStringLiteral("imageUrl"), text("imageUrl")},
        {QStringLiteral("resourceId"), text("resourceId")},
        {QStringLiteral("score"), integer("score")},
        {QStringLiteral("sumDuration"), integer("sumDuration")},
        {QStringLiteral("version"), integer("version")},
    };
    // The resource and root ids come from the same face object, not from launchParams.
    const QJsonObject body{
        {QStringLiteral("datalist"),
         QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("ResourceInfoFace")},
                                {QStringLiteral("datalist"), QJsonArray{face}}}}},
        {QStringLiteral("tenantId"), launchParams.tenantId},
        {QStringLiteral("resourceId"), text("resourceId")},
        {QStringLiteral("rootId"), text("rootId")},
        {QStringLiteral("operatorId"), launchParams.userId},
        {QStringLiteral("userName"), launchParams.userName},
    };
    const QByteArray param = compact(body);
    qDebug().noquote() << "updateFaceInfo param:" << QString::fromUtf8(param);
    // Sent as PUT with no Content-Type header.
    return {"PUT", address, QByteArray(), param};
}

// Builds the batch catalogue update; datalist is sent as given, so the caller provides the typed
// groups.
EditRequest metadataBatchUpdate(const QString &resourceId, const QJsonArray &datalist)
{
    const QString address = catalogueAddress("updateIntelMetadataBatch");
    qDebug().noquote() << "updateIntelMetadataBatch url:" << address;
    const QJsonObject body{
        {QStringLiteral("datalist"), datalist},
        {QStringLiteral("resourceId"), resourceId},
        {QStringLiteral("operatorId"), launchParams.userId},
    };
    const QByteArray param = compact(body);
    qDebug().noquote() << "updateIntelMetadataBatch param:" << QString::fromUtf8(param);
    return {"PUT", address, kJsonUTF8, param};
}

} // namespace

// Each edit below comes in a blocking form, judged by editSucceeded, and a callback form built
// from the same EditRequest by sendEdit.
bool ResModel::removeFaceCode(const QString &resourceId, const QString &rootId, const QJsonArray &datalist)
{
    return waitForEdit(faceCodeRemoval(resourceId, rootId, datalist));
}

void ResModel::removeFaceCode(const QString &resourceId, const QString &rootId, const QJsonArray &datalist, const QJSValue &done)
{
    sendEdit(faceCodeRemoval(resourceId, rootId, datalist), done);
}

bool ResModel::removeOcrDetailContent(const QString &resourceId, const QJsonArray &datalist)
{
    return waitForEdit(ocrRemoval(resourceId, datalist));
}

void ResModel::removeOcrDetailContent(const QString &resourceId, const QJsonArray &datalist, const QJSValue &done)
{
    sendEdit(ocrRemoval(resourceId, datalist), done);
}

bool ResModel::updateFaceInfo(const QJsonObject &updateFaceJson)
{
    return waitForEdit(faceUpdate(updateFaceJson));
}

void ResModel::updateFaceInfo(const QJsonObject &updateFaceJson, const QJSValue &done)
{
    sendEdit(faceUpdate(updateFaceJson), done);
}

bool ResModel::updateIntelMetadataBatch(const QString &resourceId, const QJsonArray &datalist)
{
    return waitForEdit(metadataBatchUpdate(resourceId, datalist));
}

void ResModel::updateIntelMetadataBatch(const QString &resourceId, const QJsonArray &datalist, const QJSValue &done)
{
    sendEdit(metadataBatchUpdate(resourceId, datalist), done);
}

// Blocking read of the container tree; returns the children of the first container, or an empty
// array when there are none or the reply is unreadable.
QJsonArray ResModel::loadResTreeByParentId(int domainType, const QString &parentId)
{
    const QString address = QStringLiteral("%1/resourcemanagerservice/api/resource/container/get").arg(base());
    // recursively is false only for domainType 0 and 1.
    const QJsonObject body{
        {QStringLiteral("metadataFilter"), QJsonArray{QJsonObject{{QStringLiteral("选题状态"), QStringLiteral("进行中")}}}},
        {QStringLiteral("operation"), QStringLiteral("new")},
        {QStringLiteral("parentId"), parentId},
        {QStringLiteral("recursively"), domainType != 0 && domainType != 1},
        {QStringLiteral("tenantId"), launchParams.tenantId},
        {QStringLiteral("userId"), launchParams.userId},
    };
    const QByteArray param = simplified(compact(body));
    qDebug().noquote() << "webnet loadResTreeByParentId url:" << address << QString::fromUtf8(param);
    // The body comes back even from a failed request, so only the shape of its JSON decides what
    // is returned.
    const QByteArray reply = blockingRequest("POST", address, kJsonUtf8, param);
    qDebug().noquote() << "loadResTreeByParentId replystr:" << QString::fromUtf8(reply);
    const QJsonArray containers = parseObject(reply).value(QStringLiteral("containerList")).toArray();
    if (containers.isEmpty())
        return QJsonArray();
    return containers.first().toObject().value(QStringLiteral("children")).toArray();
}

// Blocking read of the launch user's folders, with both ids escaped; an unreadable reply gives an
// empty array.
QJsonArray ResModel::loadUserFolderList()
{
    const QString address = QStringLiteral("%1/resourcemanagerservice/api/user/folder?type=1&recursively=true&tenantId=%2")
                                .arg(base(), enc(launchParams.tenantId))
                            + QStringLiteral("&userId=") + enc(launchParams.userId);
    qDebug().noquote() << "webnet loadUserFolderList url:" << address;
    // This GET sends a Content-Type header but no body.
    const QByteArray reply = blockingRequest("GET", address, kJsonUtf8);
    qDebug().noquote() << "loadUserFolderList replystr:" << QString::fromUtf8(reply);
    return parseObject(reply).value(QStringLiteral("userFolderList")).toArray();
}
