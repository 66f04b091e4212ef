#include "webnet.h"

#include "global.h"
#include "networkhelper.h"
#include "platformreason.h"

#include <QDebug>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace {

// Context of a blocking request: the nested loop that waits for this request alone.
struct BlockingWait
{
    QPointer<QEventLoop> loop;
};

int s_timeoutCapMs = 0;

// What a request kind's completion callback does besides handing a reply to the dispatch. The
// action kinds (folder, resource, search step, move, copy, folder enumeration) report every
// request that got no usable answer: none, an error status, or one the dispatch could not use.
enum class Failure {
    None,
    SaveFolder,     // createFolderRetSig with the failure object of the container id asked for
    UpdateResource, // updateResourceSig with the failure object of the resource id asked for
    SearchStep,     // imageSearchFailSig with an empty id list, the context's library flag and why
    Move,           // moveResResultSig with the move or copy failure object
    Copy,           // copyResResultSig with the same object
    Enumeration,    // searchFolderResForDownFailed with the context's folder
    Reservation,    // on a time-out: ReadFolderPathFinished with the context's ids and no destination
    Listing,        // LoadResFailed with the reason, for the newest listing of the list only
    Unanswered,     // answerMissing with the reason and the context's text
    Missing,        // the same, also for a reply the dispatch could not use (it tells nothing itself)
    UploadToken,    // GetUploadTokenFailed with the HTTP status (0: none)
};

enum class LogSuffix { None, ContextText, ContextFlag };

struct CompletionRule
{
    int action;
    const char *timeoutLine; // logged on a time-out
    const char *errorLine;   // logged on an error reply; null: nothing (NetworkHelper has logged it)
    Failure failure = Failure::None; // on a time-out and on an error reply
    LogSuffix suffix = LogSuffix::None;
    bool dispatchFirst = false; // every completion goes to the dispatch first
    bool blocking = false;      // Loopfinished on every completion
    const char *okLine = nullptr;
};

const CompletionRule kRules[] = {
    {GET_USER_SECURITY, "getUserSecurity timeout!", nullptr, Failure::Missing},
    {GET_CENSOR_RULE, "getCensorRule timeout!", nullptr},
    {SUBMIT_CENSOR, "submitCensor timeout!", nullptr, Failure::None, LogSuffix::None, false, true},
    {UPDATE_DOWNLOAD_STATUS, "WebNet updateStatusToServer timeout!", nullptr},
    {LOAD_DOWNLOAD_FILES_BY_TASK_ID, "loadDownloadFilesByTskId timeout!", nullptr},
    {LOAD_SCP_IN_LIST, "WebNet loadScpIn http fail", "WebNet loadScpIn http fail"},
    {LOAD_LIMITED_WORD, "loadLimitedWord timeout!", nullptr},
    {SAVE_FOLDER, nullptr, nullptr, Failure::SaveFolder},
    {UPDATE_RESOURCE, nullptr, nullptr, Failure::UpdateResource},
    {READ_APPLICATION, "ReadApplicaton timeout!", nullptr, Failure::Missing, LogSuffix::None, false, true},
    {LOAD_DOWNLOAD_TARGET, "loadDownLoadTargetId timeout!", nullptr, Failure::Missing},
    {ADD_DOWNLOAD_APPLICATION, "addDownloadApplication timeout!", nullptr, Failure::Missing},
    {LOAD_CHILD_FOLDER_BY_PARENT_ID, "LoadChildFolderByParentID timeout!", nullptr, Failure::Missing},
    {LOAD_CHILD_FOLDER_BY_FOLDER_ID, "LoadChildFolderByFolderID timeout!", nullptr},
    {VUN_RES_LINK_LOAD_API, "LoadResInfo timeout!", nullptr, Failure::Listing},
    {RES_SEARCH, "LoadResInfo timeout!", nullptr, Failure::Listing},
    {GET_FOLDER_SPACE, "GetFolderSpace timeout!", nullptr, Failure::Unanswered},
    {SEARCH_FOLDER_RES_FOR_DOWN, "doSearchFolderRes timeout!", nullptr, Failure::Enumeration},
    {GET_UPLOAD_TOKEN, "GetUploadToken timeout!", nullptr, Failure::UploadToken, LogSuffix::None, false, true},
    {READ_UPLOAD_PATH, "ReadUploadPath timeout!", nullptr, Failure::Reservation, LogSuffix::None, true, false,
     "ReadUploadPath NetOK!"},
    {GET_RESOURCE_CLASSIFY, "GetResourceClassify timeout!", nullptr, Failure::Missing},
    {GET_OPERATION_GROUP, "GetOperationGroup timeout!", nullptr, Failure::Missing},
    {GET_USER_PRIVILEGE_LIST, "WebNet getUserPrivilegeList http fail! callbackInfo:",
     "WebNet getUserPrivilegeList http fail! callbackInfo:", Failure::Missing, LogSuffix::ContextText},
    {GET_ORGANIZATION_TREE, "WebNet tryGetOrganizationTree http fail!", "WebNet tryGetOrganizationTree http fail!"},
    {LOAD_DOMAIN_BY_PID, "WebNet loadDomainByPid timeout!", nullptr, Failure::Unanswered},
    {LOAD_DEFAULT_ENVIRONMENT, "WebNet loadDefaultEnvironment timeout!", nullptr, Failure::Missing, LogSuffix::None,
     false, true},
    {LOAD_ENVIRONMENT, "WebNet loadEnvironment timeout!", nullptr, Failure::Unanswered},
    {IMAGE_SEARCH_RESOURCE, "WebNet searchResource fail! isAssetLib: ", "WebNet searchResource fail! isAssetLib: ",
     Failure::SearchStep, LogSuffix::ContextFlag},
    {IMAGE_SEARCH_KEY_FRAME, "WebNet imageSearchKeyFrame timeout!", "WebNet imageSearchKeyFrame error!",
     Failure::SearchStep},
    {FACE_SEARCH_RESOURCE, "WebNet faceSearchResource fail! isAssetLib: ",
     "WebNet faceSearchResource fail! isAssetLib: ", Failure::SearchStep, LogSuffix::ContextFlag},
    {FACE_FIRST_POINT, "WebNet faceFirstPoint fail! isAssetLib: ", "WebNet faceFirstPoint fail! isAssetLib: ",
     Failure::SearchStep, LogSuffix::ContextFlag},
    {FACE_SEARCH_KEY_FRAME, "WebNet faceSearchKeyFrame timeout!", "WebNet faceSearchKeyFrame error!",
     Failure::SearchStep},
    {LOAD_DOWNLOAD_TASK_ID_LIST, "loadDownloadTaskIdListByApplicationId timeout!", nullptr},
    {LOAD_SYSTEM_TYPE, "WebNet loadSystemType http fail", "WebNet loadSystemType http fail", Failure::Missing,
     LogSuffix::None, false, true},
    {LOAD_DOWNLOAD_FILES_BY_RES_IDS, "loadDownloadFilesByResourceId timeout!", nullptr},
    {MOVE_RESOURCE, "moveResource timeout!", "moveResource timeout!", Failure::Move, LogSuffix::None, true, false,
     "moveResource NetOK!"},
    {COPY_RESOURCE, "copyResource timeout!", "copyResource timeout!", Failure::Copy, LogSuffix::None, true, false,
     "copyResource NetOK!"},
};

const CompletionRule &ruleFor(HttpAction action)
{
    static const CompletionRule fallback{0, "request timeout!", nullptr};
    for (const CompletionRule &rule : kRules) {
        if (rule.action == action)
            return rule;
    }
    return fallback;
}

// The library flag of a search step's context: a plain boolean, or "isAssetLib" of a JSON
// object.
bool contextFlag(const QVariant &ctx)
{
    if (ctx.userType() == QMetaType::QJsonObject)
        return ctx.toJsonObject().value(QStringLiteral("isAssetLib")).toBool();
    return ctx.userType() == QMetaType::Bool && ctx.toBool();
}

// The text a context names: its text, or the folder a child-folder listing asks about.
QString contextText(const QVariant &ctx)
{
    if (ctx.userType() == qMetaTypeId<SResFolderData>())
        return ctx.value<SResFolderData>().parentId;
    return ctx.userType() == QMetaType::QString ? ctx.toString() : QString();
}

// Why a request got no reply to read, in the user's words.
QString transferFailureReason(int status, QNetworkReply *reply)
{
    if (status == HttpTimedOut || !reply)
        return platformreason::noAnswer();
    const int httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (httpStatus >= 400)
        return QStringLiteral("平台返回错误 %1").arg(httpStatus);
    switch (reply->error()) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("无法连接平台");
    default:
        return QStringLiteral("与平台的连接中断");
    }
}

} // namespace

Q_DECLARE_METATYPE(BlockingWait)

namespace {

// The completion callback of every asynchronous request; what it does besides the dispatch
// depends on the request kind (kRules).
void completeRequest(HttpAction action, int status, QNetworkReply *reply, void *context, void *owner)
{
    QVariant *ctx = static_cast<QVariant *>(context);
    const CompletionRule &rule = ruleFor(action);

    QPointer<QEventLoop> waiter;
    if (ctx && ctx->userType() == qMetaTypeId<BlockingWait>())
        waiter = ctx->value<BlockingWait>().loop;

    QPointer<WebNet> web = qobject_cast<WebNet *>(static_cast<QObject *>(owner));
    if (!web) {
        // The instance went away (logout, restart): drop the reply, free what the request held.
        qDebug() << "request dropped, its WebNet is gone. action:" << int(action);
        delete ctx;
        if (waiter)
            waiter->quit();
        return;
    }

    // What the receivers of the reply's signals may ask about it.
    const int replyStatus = status == HttpTimedOut || !reply ? 0 : WebNet::httpStatus(reply);
    web->setReplyStatus(replyStatus);

    // Read what the failure handling needs before the dispatch releases the context.
    const QString ctxText = ctx ? contextText(*ctx) : QString();
    const bool ctxFlag = ctx ? contextFlag(*ctx) : false;
    const QVariant ctxCopy = rule.failure != Failure::None && ctx ? *ctx : QVariant();

    bool contextReleased = false;
    bool answered = false; // the reply went to its kind's handling, which could use it
    if (status == HttpReplyFinished || rule.dispatchFirst) {
        answered = web->httpFinished(action, reply, ctx);
        contextReleased = reply != nullptr; // with a reply the dispatch frees the context
    }
    if (!contextReleased)
        delete ctx;

    if (web) {
        if (status == HttpReplyFinished) {
            if (rule.okLine)
                qDebug() << rule.okLine;
        } else {
            const char *line = status == HttpTimedOut ? rule.timeoutLine : rule.errorLine;
            if (line) {
                switch (rule.suffix) {
                case LogSuffix::None: qDebug() << line; break;
                case LogSuffix::ContextText: qDebug() << line << ctxText; break;
                case LogSuffix::ContextFlag: qDebug() << line << ctxFlag; break;
                }
            }
        }
        // An action is told of every request without a usable answer, once: an error reply
        // the dispatch has answered with the platform's own words is not reported again.
        const QString reason = platformreason::ofReply(status == HttpTimedOut ? nullptr : reply);
        if (!answered) {
            switch (rule.failure) {
            case Failure::None: break;
            case Failure::SaveFolder:
                emit web->createFolderRetSig(WebNet::requestFailure(reason, ctxCopy.toString()));
                break;
            case Failure::UpdateResource:
                emit web->updateResourceSig(WebNet::requestFailure(reason, ctxCopy.toString()));
                break;
            case Failure::SearchStep: emit web->imageSearchFailSig(QString(), ctxFlag, reason); break;
            case Failure::Move: emit web->moveResResultSig(WebNet::moveOrCopyFailure(reason)); break;
            case Failure::Copy: emit web->copyResResultSig(WebNet::moveOrCopyFailure(reason)); break;
            case Failure::Enumeration: {
                const QJsonObject c = ctxCopy.toJsonObject();
                emit web->searchFolderResForDownFailed(c.value(QStringLiteral("folderName")).toString(),
                                                       c.value(QStringLiteral("start")).toInt() > 0, reason);
                break;
            }
            case Failure::Reservation:
                // An error reply has been answered by the dispatch; a time-out has not, and the
                // upload side would wait for these files forever.
                if (status == HttpTimedOut)
                    emit web->ReadFolderPathFinished(QJsonObject{{QStringLiteral("taskId"), ctxText},
                                                                 {QStringLiteral("platformUnreachable"), true}});
                break;
            case Failure::Listing:
                // A reply the dispatch could not use has been reported by it.
                if (status != HttpReplyFinished)
                    web->listingFailed(action, ctxCopy, transferFailureReason(status, reply),
                                       platformreason::refusal(replyStatus));
                break;
            case Failure::Unanswered:
                // Likewise: a reply the dispatch could not use has been reported by it.
                if (status != HttpReplyFinished)
                    emit web->answerMissing(action, ctxText, transferFailureReason(status, reply),
                                            status != HttpTimedOut && reply && WebNet::platformAnswered(reply));
                break;
            case Failure::Missing:
                emit web->answerMissing(action, ctxText, reason,
                                        status != HttpTimedOut && reply && WebNet::platformAnswered(reply));
                break;
            case Failure::UploadToken:
                // A reply the dispatch could not use has been reported by it.
                if (status != HttpReplyFinished)
                    emit web->GetUploadTokenFailed(status == HttpTimedOut || !reply ? 0 : WebNet::httpStatus(reply));
                break;
            }
        }
        if (web && rule.blocking)
            emit web->Loopfinished();
        if (web && (action == LOAD_DOWNLOAD_FILES_BY_TASK_ID || action == LOAD_DOWNLOAD_FILES_BY_RES_IDS))
            web->fileListCompleted();
    }
    if (waiter)
        waiter->quit();
}

} // namespace

QString WebNet::failureReason(bool timedOut, QNetworkReply *reply)
{
    return transferFailureReason(timedOut ? HttpTimedOut : HttpReplyError, reply);
}

QJsonObject WebNet::requestFailure(const QString &reason, const QString &requestId)
{
    QJsonObject failure{{QStringLiteral("success"), false},
                        {QStringLiteral("requestFailed"), true},
                        {QStringLiteral("description"), QJsonObject{{QStringLiteral("zh"), reason}}}};
    if (!requestId.isEmpty())
        failure.insert(QStringLiteral("id"), requestId);
    return failure;
}

QJsonObject WebNet::moveOrCopyFailure(const QString &reason)
{
    return QJsonObject{{QStringLiteral("success"), false},
                       {QStringLiteral("requestFailed"), true},
                       {QStringLiteral("description"), reason}};
}

WebNet::WebNet(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<QVariant>("QVariant");
    qRegisterMetaType<HttpAction>("HttpAction");
}

WebNet::~WebNet()
{
    qDebug() << "WebNet ~WebNet() be invoked";
}

QString WebNet::platformUrl(const QString &pathTemplate)
{
    return pathTemplate.arg(hostAddress);
}

QNetworkRequest WebNet::platformRequest(const QString &url, bool jsonContentType)
{
    return platformNetworkRequest(url, jsonContentType ? kPlatformJsonContentType : QByteArray());
}

QString WebNet::jsonText(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

void WebNet::setTimeoutCapForTesting(int ms)
{
    s_timeoutCapMs = qMax(0, ms);
}

int WebNet::effectiveTimeout(int timeoutMs)
{
    if (s_timeoutCapMs > 0 && (timeoutMs <= 0 || timeoutMs > s_timeoutCapMs))
        return s_timeoutCapMs;
    return timeoutMs;
}

void WebNet::startRequest(HttpAction action, Verb verb, const QString &url, const QString &body, QVariant *context,
                          int timeoutMs)
{
    const int timeout = effectiveTimeout(timeoutMs);
    switch (verb) {
    case Verb::Get:
        NetworkHelper::requestGet(action, url, &completeRequest, context, this, timeout);
        break;
    case Verb::PostJson:
        NetworkHelper::requestPostJson(action, url, body, &completeRequest, context, this, timeout);
        break;
    case Verb::PutJson:
        NetworkHelper::requestPutJson(action, url, body, &completeRequest, context, this, timeout);
        break;
    }
}

void WebNet::runBlockingRequest(HttpAction action, Verb verb, const QString &url, const QString &body, int timeoutMs)
{
    // A loop of our own: the completion of another request, blocking or not, cannot end it.
    // The request always completes (reply, error, time-out or the instance's end), and each
    // of these quits this loop.
    QEventLoop loop;
    startRequest(action, verb, url, body, new QVariant(QVariant::fromValue(BlockingWait{&loop})), timeoutMs);
    loop.exec();
}

QNetworkAccessManager *WebNet::accessManager()
{
    if (!m_manager)
        m_manager = new QNetworkAccessManager(this);
    return m_manager;
}

QNetworkReply *WebNet::sendOnMember(const QByteArray &verb, const QNetworkRequest &request, const QByteArray &body)
{
    QNetworkAccessManager *manager = accessManager();
    if (verb == "GET")
        return manager->get(request);
    if (verb == "POST")
        return manager->post(request, body);
    if (verb == "PUT")
        return manager->put(request, body);
    if (verb == "DELETE" && body.isEmpty())
        return manager->deleteResource(request);
    return manager->sendCustomRequest(request, verb, body);
}

bool WebNet::waitForReply(QNetworkReply *reply, int timeoutMs, bool throughInnerSlot)
{
    QPointer<QNetworkReply> guard(reply);
    QPointer<WebNet> self(this);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(reply, &QObject::destroyed, &loop, &QEventLoop::quit);
    if (throughInnerSlot) {
        m_replyWaits.insert(reply, &loop);
        connect(reply, &QNetworkReply::finished, this, &WebNet::innerHttpFinished);
    } else {
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    }
    if (timeoutMs > 0) {
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(effectiveTimeout(timeoutMs));
    }
    if (!reply->isFinished())
        loop.exec();
    if (self)
        m_replyWaits.remove(reply);
    return guard && guard->isFinished();
}

QString WebNet::runSyncRequest(const QByteArray &verb, const QNetworkRequest &request, const QByteArray &body,
                               int timeoutMs, const QString &replyLogLabel)
{
    QPointer<QNetworkReply> reply = sendOnMember(verb, request, body);
    QPointer<WebNet> self(this);
    const bool finished = waitForReply(reply, timeoutMs, false);
    if (!reply) { // the instance went away while waiting
        if (self)
            m_lastSyncStatus = 0;
        return QString();
    }
    m_lastSyncStatus = finished ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
    QByteArray bytes;
    if (finished)
        bytes = reply->readAll();
    else
        reply->abort();
    reply->deleteLater();
    const QString text = QString::fromUtf8(bytes);
    if (!replyLogLabel.isEmpty())
        qDebug() << replyLogLabel << text;
    return text;
}

int WebNet::runUntilFinished(const QByteArray &verb, const QNetworkRequest &request, const QByteArray &body,
                             QString *replyText, int timeoutMs)
{
    QPointer<QNetworkReply> reply = sendOnMember(verb, request, body);
    QPointer<WebNet> self(this);
    const bool finished = waitForReply(reply, timeoutMs, true);
    if (self)
        m_lastSyncStatus = 0;
    if (replyText)
        replyText->clear();
    if (!reply)
        return 0;
    if (!finished) {
        reply->abort();
        reply->deleteLater();
        return 0;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    m_lastSyncStatus = status;
    if (replyText)
        *replyText = QString::fromUtf8(reply->readAll());
    reply->deleteLater();
    return status;
}

QString WebNet::lastSyncFailure() const
{
    return platformreason::ofStatus(m_lastSyncStatus);
}

void WebNet::innerHttpFinished()
{
    qDebug() << "webnet innerHttpFinished";
    // Only the loop that waits for this very reply ends.
    if (QEventLoop *loop = m_replyWaits.value(qobject_cast<QNetworkReply *>(sender())))
        loop->quit();
}
