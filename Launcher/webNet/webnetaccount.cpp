/*
 * Sends the launcher's start-up and account requests to the platform: system type, environment
 * values, application info, upload token, user security, domains, privileges, organization tree,
 * SCP list, heartbeat and reachability probes. Most methods build a URL with platformUrl and, for
 * POST, a JSON body. They then pass these with an HttpAction tag and a timeout to
 * runBlockingRequest, which waits, or to startRequest, which returns at once and may carry a heap
 * context. The tag is what the reply dispatcher switches on. The heartbeat keeps its reply in
 * m_heartReply for sendHeartHttpFinished, and the two reachability probes use managers of their
 * own, judging the reply with platformAnswered.
 */
#include "webnet.h"

#include "global.h"
#include "loginuser.h"
#include "networkhelper.h"

#include <QDebug>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopedPointer>
#include <QTimer>
#include <QUrl>

namespace {

// Ids reach the address percent-encoded, so an id from a link cannot add query keys or path
// segments of its own. Ordinary ids are unchanged by this.
QString urlPart(const QString &value)
{
    // Every byte outside the unreserved set is escaped; for example "a b/c&d" becomes
    // "a%20b%2Fc%26d".
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// A platform that answers answers at once; one that takes longer is as good as away.
constexpr int kPlatformAskMs = 10000;

// Shared by askPlatform and platformAnswers, so both probe the same survivalNotice GET that
// sendHeart uses. The reply is a child of manager, so deleting the manager also deletes a reply
// still held.
QNetworkReply *askPlatformOn(QNetworkAccessManager *manager)
{
    return manager->get(
        platformNetworkRequest(WebNet::platformUrl(QStringLiteral("%1/api/survivalNotice")), kPlatformGetContentType));
}

} // namespace

// Only the three start-up actions are accepted. Each starts from POST with JSON and a 30 s
// timeout, which only the system type changes, to a 10 s GET. With wait the call returns after
// runBlockingRequest; without it, startRequest sends the request with no context.
void WebNet::sendStartupRequest(HttpAction action, bool wait)
{
    Verb verb = Verb::PostJson;
    QString url;
    QString body;
    int timeoutMs = 30000;
    switch (action) {
    case LOAD_SYSTEM_TYPE:
        verb = Verb::Get;
        url = platformUrl(QStringLiteral("%1/resourceconfigservice/api/system/1"));
        timeoutMs = 10000;
        qDebug() << "loadSystemType url:" << url;
        break;
    case LOAD_DEFAULT_ENVIRONMENT:
        url = platformUrl(QStringLiteral("%1/resourceconfigservice/api/environment/value"));
        // Asks for the IMAGESEARCH value of the fixed tenant DefaultTenant, not the logged-in
        // user's tenant; its reply decides useKnn in the dispatcher.
        body = jsonText(QJsonObject{{QStringLiteral("idList"), QJsonArray{QStringLiteral("IMAGESEARCH")}},
                                    {QStringLiteral("tenantId"), QStringLiteral("DefaultTenant")}});
        break;
    case READ_APPLICATION:
        url = platformUrl(QStringLiteral("%1/vun/api/app/load"));
        // The platform expects exactly this text.
        body = QStringLiteral("{\"applicationParas\":{\"id\":\"\",\"status\":1}}");
        break;
    // Any other action logs its number and sends nothing, so a caller waiting on it gets no reply.
    default:
        qWarning() << "not a start-up request:" << int(action);
        return;
    }
    if (wait)
        runBlockingRequest(action, verb, url, body, timeoutMs);
    else
        startRequest(action, verb, url, body, nullptr, timeoutMs);
}

void WebNet::loadSystemType()
{
    sendStartupRequest(LOAD_SYSTEM_TYPE, true);
}

void WebNet::loadDefaultEnvironment()
{
    sendStartupRequest(LOAD_DEFAULT_ENVIRONMENT, true);
}

void WebNet::askStartupAnswer(HttpAction action)
{
    sendStartupRequest(action, false);
}

namespace {

QString uploadTokenUrl()
{
    const QString url = WebNet::platformUrl(QStringLiteral("%1/resourceconfigservice/api/resource/file/getSuperUploadToken"));
    qDebug() << "getSuperUploadTokenUrl:" << url;
    return url;
}

constexpr int kUploadTokenTimeoutMs = 10000;

} // namespace

// Returns true whatever happened; whether a token came is known only from GetUploadTokenFinished
// or GetUploadTokenFailed.
bool WebNet::GetUploadToken()
{
    runBlockingRequest(GET_UPLOAD_TOKEN, Verb::Get, uploadTokenUrl(), QString(), kUploadTokenTimeoutMs);
    return true;
}

void WebNet::loadUploadToken()
{
    startRequest(GET_UPLOAD_TOKEN, Verb::Get, uploadTokenUrl(), QString(), nullptr, kUploadTokenTimeoutMs);
}

bool WebNet::ReadApplicaton()
{
    sendStartupRequest(READ_APPLICATION, true);
    return true;
}

void WebNet::getUserSecurity()
{
    const QString url = platformUrl(QStringLiteral("%1/authorizeservice/api/security/getUserSecurity"));
    // The body holds a one-element contentList with the user's id; the dispatcher reads only the
    // name of the first itemList entry.
    const QString body = jsonText(QJsonObject{{QStringLiteral("contentList"), QJsonArray{loginUserId()}},
                                              {QStringLiteral("tenantId"), loginTenantId()}});
    qDebug() << "getUserSecurity param:" << body;
    startRequest(GET_USER_SECURITY, Verb::PostJson, url, body, nullptr, 30000);
}

void WebNet::loadEnvironment()
{
    const QString url = platformUrl(QStringLiteral("%1/resourceconfigservice/api/environment/value"));
    const QJsonArray ids{QStringLiteral("LauncherMountConfig"), QStringLiteral("USE_VECTOR_SEARCH"),
                         QStringLiteral("FULLTEXT_SEARCH_MODE"), QStringLiteral("KNNDEBUG")};
    const QString body =
        jsonText(QJsonObject{{QStringLiteral("idList"), ids}, {QStringLiteral("tenantId"), loginTenantId()}});
    startRequest(LOAD_ENVIRONMENT, Verb::PostJson, url, body, nullptr, 30000);
}

void WebNet::loadDomainByPid()
{
    const QString url = platformUrl(QStringLiteral("%1/authorizeservice/api/loadDomainByPid"));
    // The five pids go as one comma-joined string, not as a JSON array.
    const QString body = jsonText(QJsonObject{
        {QStringLiteral("pid"), QStringLiteral("PID_RESOURCE_VIEW,PID_RESOURCE_ADMIN,PID_RESOURCE_OPERATER,"
                                               "PID_RESOURCE_OPERATERNORPLUS,PID_RESOURCE_OPERATERNOR")},
        {QStringLiteral("tenantId"), loginTenantId()},
        {QStringLiteral("userid"), loginUserId()}});
    startRequest(LOAD_DOMAIN_BY_PID, Verb::PostJson, url, body, nullptr, 30000);
}

void WebNet::getUserPrivilegeList(int domainType, int callType, QString groupId)
{
    // Placeholders fill in order: platformUrl supplies %1, arg(domainType) takes %2, and the
    // two-value arg takes %3 and %4. For domainType 1, tenant t1 and user u1, the query ends
    // "domainType=1&notNeedGroupPrivilege=true&tenantId=t1&userIds=u1".
    QString url = platformUrl(QStringLiteral("%1/authorizeservice/api/userPrivilegeList?domainType=%2"
                                             "&notNeedGroupPrivilege=true&tenantId=%3&userIds=%4"))
                      .arg(domainType)
                      .arg(urlPart(loginTenantId()), urlPart(loginUserId()));
    // The group filter is added only for domainType 1 with a group given; for other types groupId
    // only feeds the context below.
    if (domainType == 1 && !groupId.isEmpty())
        url += QStringLiteral("&groupId=") + urlPart(groupId);
    qDebug() << "getUserPrivilegeUrl:" << url;
    // The group privileges of a group-share listing come back tagged with their caller.
    QVariant *context = domainType == 3
                            ? new QVariant(QString::number(callType) + QLatin1Char('|') + groupId)
                            : new QVariant();
    // A context is allocated on every call, and httpFinished takes ownership of the context it
    // receives. Its text reaches getUserPrivilegeListSig, so callType 2 with group g7 arrives as
    // "2|g7", and every other domain type arrives as an empty string.
    startRequest(GET_USER_PRIVILEGE_LIST, Verb::Get, url, QString(), context, 30000);
}

void WebNet::tryGetOrganizationTree()
{
    const QString url =
        platformUrl(QStringLiteral("%1/authorizeservice/api/organizationTree/%2")).arg(urlPart(loginTenantId()));
    qDebug() << "tryGetOrganizationTree Url:" << url;
    startRequest(GET_ORGANIZATION_TREE, Verb::Get, url, QString(), nullptr, 30000);
}

void WebNet::loadScpInList(bool applicationSystem)
{
    // Gets the longest timeout here, 60 s; its reply text is passed on to loadScpInListSig without
    // being parsed.
    QString url = platformUrl(QStringLiteral("%1/resourcemanagerservice/resource/config/in?type=6"
                                             "&sourceSystem=Launcher&tenantId=%2"))
                      .arg(urlPart(loginTenantId()));
    if (applicationSystem)
        url += QStringLiteral("&applicationSystem=1");
    qDebug() << "webnet loadScpInList url:" << url;
    startRequest(LOAD_SCP_IN_LIST, Verb::Get, url, QString(), nullptr, 60000);
}

void WebNet::sendHeart()
{
    const QString url = platformUrl(QStringLiteral("%1/api/survivalNotice"));
    qDebug() << "webnet sendHeart url:" << url;
    // Each beat overwrites m_heartReply without waiting for the previous one; an older reply stays
    // connected and is released by sendHeartHttpFinished when it finishes.
    m_heartReply = sendOnMember(QByteArrayLiteral("GET"), platformNetworkRequest(url, kPlatformGetContentType),
                                QByteArray());
    connect(m_heartReply, &QNetworkReply::finished, this, &WebNet::sendHeartHttpFinished);
}

int WebNet::httpStatus(const QNetworkReply *reply)
{
    // A reply with no HTTP response has no status attribute, and the empty QVariant converts to 0.
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool WebNet::platformAnswered(const QNetworkReply *reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int code = status.toInt();
    // Any HTTP status except the gateway errors 502, 503 and 504 counts as an answer, so 404 or
    // 500 still mean the platform is there; no status at all, as after a connection failure, means
    // it is not.
    return status.isValid() && code != 502 && code != 503 && code != 504;
}

void WebNet::askPlatform(QObject *context, std::function<void(bool)> done)
{
    // The manager is a child of context and the finished handler runs in context, so destroying
    // context ends the probe without calling done. The timer is a child of the reply and dies with
    // it. On timeout it aborts the reply, which then finishes, so done is still called.
    auto *manager = new QNetworkAccessManager(context);
    QNetworkReply *reply = askPlatformOn(manager);
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    connect(reply, &QNetworkReply::finished, context, [manager, reply, done] {
        const bool answers = platformAnswered(reply);
        qDebug() << "WebNet the platform answers:" << answers;
        // Deferred, because deleting the manager also deletes the reply that is still being read
        // in this handler.
        manager->deleteLater();
        done(answers);
    });
    timer->start(effectiveTimeout(kPlatformAskMs));
}

bool WebNet::platformAnswers()
{
    // Declared before the reply so that it is destroyed after it: the scoped pointer deletes the
    // reply first, then the manager goes.
    QNetworkAccessManager manager;
    const QScopedPointer<QNetworkReply> reply(askPlatformOn(&manager));
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(reply.data(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(effectiveTimeout(kPlatformAskMs));
    // The local loop runs until the reply finishes or the timer fires, whichever comes first; the
    // check avoids waiting for a finished signal already emitted.
    if (!reply->isFinished())
        loop.exec();
    // A timeout leaves the reply unfinished, which counts as no answer; the scoped pointer then
    // deletes the unfinished reply.
    const bool answers = reply->isFinished() && platformAnswered(reply.data());
    qDebug() << "WebNet the platform answers:" << answers;
    return answers;
}

void WebNet::sendHeartHttpFinished()
{
    // An earlier beat may finish after a later one was sent: handle the one that finished.
    QNetworkReply *reply = qobject_cast<QNetworkReply *>(sender());
    // Without a sending reply, as on a direct call, there is nothing to read.
    if (!reply)
        return;
    qDebug() << "sendHeartHttpFinished httpStatus:"
             << reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    // Cleared only when this is the latest beat, so an older beat finishing late does not drop the
    // pointer to a newer one still pending.
    if (reply == m_heartReply)
        m_heartReply = nullptr;
    qDebug() << "sendHeartHttpFinished replystr:" << QString::fromUtf8(body);
}
