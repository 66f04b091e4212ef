/*
 * Wraps the platform's resource, folder, permission, group and tag services. Calls that feed a
 * tag-driven flow go through startRequest with a request tag, a timeout and sometimes a heap
 * QVariant context. The other calls block in runSyncRequest or runUntilFinished and return the
 * reply text, a status or a value parsed from it. Each URL is a service path handed to
 * platformUrl, with string values from the caller or the login passed through urlPart.
 * deleteResource rebuilds its query, while checkFileTypeCanSupport, getAclContentList and
 * loadClassTagCategory reshape the platform's answer.
 */
#include "webnet.h"

#include "global.h"
#include "requestparts.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>

using namespace requestparts;

namespace {

// One tag field entry; every entry starts with an empty tags array.
QJsonObject tagField(const QString &category, const QString &key, const QString &name)
{
    return QJsonObject{{QStringLiteral("category"), category},
                       {QStringLiteral("key"), key},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("tags"), QJsonArray()}};
}

// Fallback fields for four fixed categories, each with category and key set to the same string;
// loadClassTagCategory returns these when the platform yields no field.
QJsonArray defaultTagFields()
{
    return QJsonArray{tagField(QStringLiteral("tagPerson"), QStringLiteral("tagPerson"), QStringLiteral("人物")),
                      tagField(QStringLiteral("tagTime"), QStringLiteral("tagTime"), QStringLiteral("时间")),
                      tagField(QStringLiteral("tagLocation"), QStringLiteral("tagLocation"), QStringLiteral("地点")),
                      tagField(QStringLiteral("tagOther"), QStringLiteral("tagOther"), QStringLiteral("内容"))};
}

// The ids of a deletion query "id=<id>&id=<id>&". A part that does not start a new id
// belongs to the id before it, which held "&" itself.
QStringList idsOfQuery(QString query)
{
    // Example: "id=a&b&id=c&" loses its last "&", splits into "id=a", "b" and "id=c", and yields
    // "a&b" and "c"; parts before the first "id=" are dropped.
    if (query.endsWith(QLatin1Char('&')))
        query.chop(1);
    QStringList ids;
    bool inId = false;
    const QStringList parts = query.split(QLatin1Char('&'));
    for (const QString &part : parts) {
        if (part.startsWith(QLatin1String("id="))) {
            ids.append(part.mid(3));
            inId = true;
        } else if (inId) {
            ids.last() += QLatin1Char('&') + part;
        }
    }
    // An "id=" with nothing after it gives an empty id, which is removed here.
    ids.removeAll(QString());
    return ids;
}

// The id of the first entry of a request body's list, which the platform's answer and a failure
// of the request carry: the asker knows its own outcome by it.
QVariant *firstIdContext(const QString &body, const QString &listKey)
{
    const QJsonArray list = QJsonDocument::fromJson(body.toUtf8()).object().value(listKey).toArray();
    // The context is a new QVariant holding the id as a string, or an empty string when the first
    // entry has no id field.
    return new QVariant(list.first().toObject().value(QStringLiteral("id")).toString());
}

} // namespace

void WebNet::copyResource(QString body)
{
    // Copy and move run asynchronously under their own tags with a 60000 ms timeout and no
    // context.
    startRequest(COPY_RESOURCE, Verb::PostJson,
                 platformUrl(QStringLiteral("%1/resourcemanagerservice/api/resource/copy")), body, nullptr, 60000);
}

void WebNet::moveResource(QString body)
{
    startRequest(MOVE_RESOURCE, Verb::PostJson,
                 platformUrl(QStringLiteral("%1/resourcemanagerservice/api/resource/move")), body, nullptr, 60000);
}

void WebNet::createFolder(QString body)
{
    // Creating and editing a folder share the SAVE_FOLDER tag and differ only in verb, POST here
    // and PUT in editFolder.
    startRequest(SAVE_FOLDER, Verb::PostJson,
                 platformUrl(QStringLiteral("%1/resourcemanagerservice/api/resource/container")), body,
                 firstIdContext(body, QStringLiteral("containerList")), 30000);
}

void WebNet::editFolder(QString body)
{
    startRequest(SAVE_FOLDER, Verb::PutJson,
                 platformUrl(QStringLiteral("%1/resourcemanagerservice/api/resource/container")), body,
                 firstIdContext(body, QStringLiteral("containerList")), 30000);
}

void WebNet::updateResource(QString body)
{
    // Sent with PUT; the context is the id of the first entry of resourceList.
    startRequest(UPDATE_RESOURCE, Verb::PutJson, platformUrl(QStringLiteral("%1/resourcemanagerservice/api/resource")),
                 body, firstIdContext(body, QStringLiteral("resourceList")), 30000);
}

int WebNet::deleteResource(QString idsQuery, QString *replyText)
{
    // Cleared first, so a caller sees an empty text when nothing is sent.
    if (replyText)
        replyText->clear();
    const QStringList ids = idsOfQuery(idsQuery);
    if (ids.isEmpty()) {
        // Without an id the service would be asked to delete by the user alone.
        qWarning() << "webnet deleteResource no resource id, nothing sent";
        // 0 stands for a request not sent, which isSuccessStatus rejects like any non-2xx status.
        return 0;
    }
    QString query;
    // Example: ids "a&b" and "c" become "id=" + urlPart("a&b") + "&id=" + urlPart("c") + "&"; the
    // trailing "&" lets "userId=" follow directly in the template.
    for (const QString &id : ids)
        query += QStringLiteral("id=") + urlPart(id) + QLatin1Char('&');
    // The multi-argument arg fills both markers in one pass, so a "%" inside the query is not read
    // as a further marker.
    const QString url = platformUrl(QStringLiteral("%1/resourcemanagerservice/api/resource?%2userId=%3"
                                                   "&sourceSystem=ZEB&syncMode=1&deleteQuote=0"))
                            .arg(query, urlPart(loginUserId()));
    qDebug() << "webnet deleteResource url:" << url;
    QString reply;
    // DELETE with no body; the HTTP status is returned and the reply text is copied out below.
    const int status = runUntilFinished(QByteArrayLiteral("DELETE"), platformRequest(url, true), QByteArray(), &reply,
                                        kDeleteResourceTimeoutMs);
    qDebug() << "deleteResource replystr:" << reply;
    if (replyText)
        *replyText = reply;
    return status;
}

bool WebNet::isSuccessStatus(int httpStatus)
{
    // Only 2xx counts: 204 is success, while 0, 302 and 404 are not.
    return httpStatus >= 200 && httpStatus < 300;
}

QString WebNet::addSameResourceToNewName(QString body)
{
    const QString url =
        platformUrl(QStringLiteral("%1/resourcemanagerservice/api/resource/container/addSameResourceToNewName"));
    qDebug() << "webnet addSameResourceToNewName url:" << url;
    qDebug() << "webnet addSameResourceToNewName strRequestJson:" << body;
    // Hands back the raw reply text for the caller to parse, with a 30000 ms timeout.
    return runSyncRequest(QByteArrayLiteral("POST"), platformRequest(url, true), body.toUtf8(), 30000,
                          QStringLiteral("addSameResourceToNewName replystr:"));
}

QString WebNet::createShareResLink(QString resourceId, QString body)
{
    // Tenant, user and resource id fill the three path segments after addShareFile, in that order.
    const QString url =
        platformUrl(QStringLiteral("%1/resourcemanagerservice/api/resource/shareFile/addShareFile/%2/%3/%4"))
            .arg(urlPart(loginTenantId()), urlPart(loginUserId()), urlPart(resourceId));
    qDebug() << "webnet createShareResLink url:" << url;
    qDebug() << "webnet createShareResLink strRequestJson:" << body;
    return runSyncRequest(QByteArrayLiteral("POST"), platformRequest(url, true), body.toUtf8(), 60000,
                          QStringLiteral("createShareResLink replystr:"));
}

QString WebNet::deleteResLink(QString body)
{
    const QString url =
        platformUrl(QStringLiteral("%1/resourcemanagerservice/api/user/folder/resourceLink/deleteResourceLinkByPost"));
    qDebug() << "webnet deleteResLink url:" << url;
    qDebug() << "webnet deleteResLink strRequestJson:" << body;
    return runSyncRequest(QByteArrayLiteral("POST"), platformRequest(url, true), body.toUtf8(), 60000,
                          QStringLiteral("deleteResLink replystr:"));
}

QString WebNet::resourceLink(QString body)
{
    const QString url = platformUrl(QStringLiteral("%1/resourcemanagerservice/api/user/folder/resourceLink"));
    qDebug() << "webnet resourceLink strRequestJson:" << body;
    return runSyncRequest(QByteArrayLiteral("POST"), platformRequest(url, true), body.toUtf8(), 60000,
                          QStringLiteral("resourceLink replystr:"));
}

QString WebNet::userCanOpearte(QString body)
{
    // Without a login no request is made, and an empty JSON object comes back.
    if (!loginUser) {
        qDebug() << "webnet userCanOpearte userCanOpearte sLoginInfo is null return";
        return QStringLiteral("{}");
    }
    const QString url = platformUrl(QStringLiteral("%1/resourcemanagerservice/api/resource/userCanOpearte"));
    return runSyncRequest(QByteArrayLiteral("POST"), platformRequest(url, true), body.toUtf8(), 30000,
                          QStringLiteral("postResult() replystr:"));
}

bool WebNet::checkFileTypeCanSupport(QString extension)
{
    const QString url = platformUrl(QStringLiteral("%1/storagemanagerservice/api/storage/fileType?extension=%2"))
                            .arg(urlPart(extension));
    qDebug() << "webnet checkFileTypeCanSupport url:" << url;
    const QString reply =
        runSyncRequest(QByteArrayLiteral("GET"), platformRequest(url, false), QByteArray(), 30000, QString());
    const QJsonDocument document = QJsonDocument::fromJson(reply.toUtf8());
    // Only a clear answer refuses: an unreachable platform must not block every import.
    if (!document.isObject())
        return true;
    // A parsed object with a missing or empty fileTypeList refuses the type.
    return !document.object().value(QStringLiteral("fileTypeList")).toArray().isEmpty();
}

QString WebNet::getAclContentList(QString resourceId, bool needParent, bool *answered)
{
    QString url =
        platformUrl(QStringLiteral("%1/resourcemanagerservice/api/resource/getAclContent?tenantId=%2&resourceId=%3"))
            .arg(urlPart(loginTenantId()), urlPart(resourceId));
    // With needParent true the parameter is left out; with false, needParent=0 is added.
    if (!needParent)
        url += QStringLiteral("&needParent=0");
    qDebug() << "webnet getAclContentList url:" << url;
    const QString reply = runSyncRequest(QByteArrayLiteral("GET"), platformRequest(url, false), QByteArray(), 30000,
                                         QStringLiteral("getAclContentList replystr:"));
    const QJsonDocument document = QJsonDocument::fromJson(reply.toUtf8());
    // answered is true only when the reply parsed to an object and m_lastSyncStatus is 2xx, so an
    // empty result can be told apart from a failed call.
    if (answered)
        *answered = document.isObject() && isSuccessStatus(m_lastSyncStatus);
    // A reply that does not parse gives an empty string, as does an object without aclContentName.
    if (!document.isObject())
        return QString();
    QString text = document.object().value(QStringLiteral("aclContentName")).toString();
    // Every entry ends in ";": drop the last one so the text splits into the entries alone.
    if (text.endsWith(QLatin1Char(';')))
        text.chop(1);
    // Example: "a;b;" is returned as "a;b".
    return text;
}

QString WebNet::updateAclContent(QString body)
{
    const QString url = platformUrl(QStringLiteral("%1/resourcemanagerservice/api/resource/updateAclContent"));
    qDebug() << "webnet updateAclContent url:" << url;
    return runSyncRequest(QByteArrayLiteral("POST"), platformRequest(url, true), body.toUtf8(), 60000,
                          QStringLiteral("updateAclContent replystr:"));
}

QString WebNet::getGroupList(QString name, int currentPage, int pageSize)
{
    // Lists groups of the login tenant filtered by name, one page at a time, with status fixed to
    // 0 and sorted by name ascending.
    const QString url = platformUrl(QStringLiteral("%1/groupservice/api/groupList?tenantId=%2&name=%3&currentPage=%4"
                                                   "&pageSize=%5&status=0&orderBy=name:asc"))
                            .arg(urlPart(loginTenantId()), urlPart(name), QString::number(currentPage),
                                 QString::number(pageSize));
    qDebug() << "webnet api/groupList url:" << url;
    return runSyncRequest(QByteArrayLiteral("GET"), platformRequest(url, false), QByteArray(), 60000,
                          QStringLiteral("api/groupList replystr:"));
}

void WebNet::GetOperationGroup()
{
    const QString url = platformUrl(QStringLiteral("%1/resourcemanagerservice/api/operationGroupManager"));
    qDebug() << "operationGroupManager:" << url;
    // Runs asynchronously with a 10000 ms timeout; the answer comes under GET_OPERATION_GROUP with
    // no context.
    startRequest(GET_OPERATION_GROUP, Verb::Get, url, QString(), nullptr, 10000);
}

void WebNet::GetResourceClassify()
{
    const QString url = platformUrl(QStringLiteral("%1/resourcemanagerservice/api/resource/class?tenantId=%2"))
                            .arg(urlPart(loginTenantId()));
    qDebug() << "GetResourceClassify:" << url;
    // Runs asynchronously for the login tenant with a 10000 ms timeout and no context.
    startRequest(GET_RESOURCE_CLASSIFY, Verb::Get, url, QString(), nullptr, 10000);
}

QJsonArray WebNet::loadClassTagCategory(QString ccids)
{
    const QString url =
        platformUrl(QStringLiteral("%1/resourcemanagerservice/api/resource/classTagCategory?ccid=%2&tenantId=%3"))
            .arg(urlPart(ccids), urlPart(loginTenantId()));
    qDebug() << "webnet classTagCategory url:" << url;
    const QString reply = runSyncRequest(QByteArrayLiteral("GET"), platformRequest(url, false), QByteArray(), 30000,
                                         QStringLiteral("loadClassTagCategory replystr:"));

    // Each element is {category key: {label: [{field key: field label}, ...]}}; of every
    // object only the member with the smallest key counts.
    QJsonArray fields;
    const QJsonArray categories =
        QJsonDocument::fromJson(reply.toUtf8()).object().value(QStringLiteral("tagCategory")).toArray();
    for (const QJsonValue &value : categories) {
        const QJsonObject element = value.toObject();
        // Elements that are not objects convert to empty objects and are skipped.
        if (element.isEmpty())
            continue;
        const QString category = element.begin().key();
        const QJsonObject labelled = element.begin().value().toObject();
        if (labelled.isEmpty())
            continue;
        const QString label = labelled.begin().key();
        const QJsonArray categoryFields = labelled.begin().value().toArray();
        // Example: {"tagTime": {"Time": [{"t1": "Year"}]}} gives one field with category tagTime,
        // key t1 and name Year; with an empty list it gives one field with category and key
        // tagTime and name Time.
        if (categoryFields.isEmpty()) {
            fields.append(tagField(category, category, label));
            continue;
        }
        for (const QJsonValue &fieldValue : categoryFields) {
            const QJsonObject field = fieldValue.toObject();
            if (field.isEmpty())
                continue;
            fields.append(tagField(category, field.begin().key(), field.begin().value().toString()));
        }
    }
    // If no element produced a field, as with a failed or unparsable reply, the four default
    // fields are returned.
    return fields.isEmpty() ? defaultTagFields() : fields;
}

void WebNet::submitCensor(QString body)
{
    // Runs under SUBMIT_CENSOR with a 30000 ms timeout and returns nothing here.
    runBlockingRequest(SUBMIT_CENSOR, Verb::PostJson,
                       platformUrl(QStringLiteral("%1/resourcemanagerservice/api/resource/censor")), body, 30000);
}
