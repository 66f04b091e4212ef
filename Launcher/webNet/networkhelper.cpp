/*
 * Builds every platform request with the shared headers, and runs each asynchronous one through a
 * NetworkHelper that owns itself. A static request method creates a helper, which sends the GET,
 * POST or PUT on its own access manager and starts a single-shot timer. The first of the reply,
 * the time-out or the owner's destruction calls complete(), which hands the callback its status;
 * the other two then return at the m_completed guard. The helper then schedules its own deletion,
 * and a process-wide counter tracks how many helpers are alive.
 */
#include "networkhelper.h"

#include "global.h"

#include <QAtomicInt>
#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

const QByteArray kPlatformGetContentType = "text/html;charset=UTF-8";
const QByteArray kPlatformJsonContentType = "application/json; charset=utf-8";

QNetworkRequest platformNetworkRequest(const QString &url, const QByteArray &contentType)
{
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    request.setRawHeader("ZEBINGORE", zebIgnoreHeader.toUtf8());
    // An empty source global falls back to the fixed name, so the SOURCE header is always sent.
    const QString sourceName = source.isEmpty() ? QStringLiteral("Launcher") : source;
    request.setRawHeader("SOURCE", sourceName.toUtf8());
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    return request;
}

namespace {
// Raised in each constructor and lowered in each destructor; liveCount reads it with acquire
// ordering.
QAtomicInt liveHelpers;
}

int NetworkHelper::liveCount()
{
    return liveHelpers.loadAcquire();
}

NetworkHelper::NetworkHelper(HttpAction action, const QString &url, const QString &body, HttpCallback callback,
                             void *context, QObject *owner, int timeoutMs)
    : m_manager(new QNetworkAccessManager)
    , m_timer(new QTimer)
    , m_action(action)
    , m_url(url)
    , m_body(body)
    , m_callback(callback)
    , m_context(context)
    , m_timeoutMs(timeoutMs)
    , m_owner(owner)
    , m_hadOwner(owner != nullptr)
{
    liveHelpers.ref();
    m_timer->setSingleShot(true);
    connect(m_manager, &QNetworkAccessManager::finished, this, &NetworkHelper::OnReplyFinished);
    connect(m_timer, &QTimer::timeout, this, &NetworkHelper::OnTimer);
    // Only a request issued with an owner watches it; m_hadOwner lets complete() tell an owner
    // that vanished from one that was never given.
    if (owner)
        connect(owner, &QObject::destroyed, this, &NetworkHelper::onOwnerDestroyed);
}

NetworkHelper::~NetworkHelper()
{
    // Deleting the access manager aborts and deletes a reply still in flight.
    delete m_manager;
    delete m_timer;
    liveHelpers.deref();
}

void NetworkHelper::requestGet(HttpAction action, const QString &url, HttpCallback callback, void *context,
                               QObject *owner, int timeoutMs)
{
    (new NetworkHelper(action, url, QString(), callback, context, owner, timeoutMs))->excuteGet();
}

void NetworkHelper::requestPostJson(HttpAction action, const QString &url, const QString &body,
                                    HttpCallback callback, void *context, QObject *owner, int timeoutMs)
{
    (new NetworkHelper(action, url, body, callback, context, owner, timeoutMs))->excutePostJson();
}

void NetworkHelper::requestPutJson(HttpAction action, const QString &url, const QString &body, HttpCallback callback,
                                   void *context, QObject *owner, int timeoutMs)
{
    (new NetworkHelper(action, url, body, callback, context, owner, timeoutMs))->excutePutJson();
}

void NetworkHelper::excuteGet()
{
    m_reply = m_manager->get(platformNetworkRequest(m_url, kPlatformGetContentType));
    startTimer();
}

void NetworkHelper::excutePostJson()
{
    qDebug() << "excutePostJson() url:" << m_url << " content:" << m_body;
    m_reply = m_manager->post(platformNetworkRequest(m_url, kPlatformJsonContentType), m_body.toUtf8());
    startTimer();
}

void NetworkHelper::excutePutJson()
{
    qDebug() << "excutePutJson() url:" << m_url << " content:" << m_body;
    m_reply = m_manager->put(platformNetworkRequest(m_url, kPlatformJsonContentType), m_body.toUtf8());
    startTimer();
}

void NetworkHelper::startTimer()
{
    // A negative time-out is clamped to 0, which makes the single-shot timer fire on the next pass
    // of the event loop, so the request times out almost at once.
    m_timer->start(qMax(0, m_timeoutMs));
}

void NetworkHelper::complete(int status, QNetworkReply *reply)
{
    // Set before the callback runs, so any finished, timeout or destroyed signal that arrives
    // afterwards stops at its guard.
    m_completed = true;
    m_timer->stop();
    // An owner that went away gets a null owner, so its callback only frees the context.
    void *owner = (m_hadOwner && !m_owner) ? nullptr : static_cast<void *>(m_owner.data());
    if (m_callback)
        m_callback(m_action, status, reply, m_context, owner);
}

void NetworkHelper::OnReplyFinished(QNetworkReply *reply)
{
    if (m_completed) // timed out or dropped already: one completion per request
        return;
    // An invalid attribute, as when no HTTP answer arrived at all, reads as 0.
    const int httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    qDebug() << httpStatus;
    // Both branches hand the reply to the callback; it stays valid during the call because its
    // deletion is only scheduled below.
    if (reply->error() != QNetworkReply::NoError) {
        complete(HttpReplyError, reply);
        qDebug("found error ....code: %d %d\n", httpStatus, int(reply->error()));
        qDebug() << reply->errorString();
    } else {
        complete(HttpReplyFinished, reply);
    }
    reply->deleteLater();
    // Deletion is deferred so this slot returns first; the destructor then deletes the manager and
    // the timer.
    deleteLater();
}

void NetworkHelper::OnTimer()
{
    if (m_completed)
        return;
    complete(HttpTimedOut, nullptr);
    // Abort now rather than on destruction, so the connection closes at once; the finished()
    // that abort() emits is ignored above.
    if (m_reply)
        m_reply->abort();
    deleteLater();
}

void NetworkHelper::onOwnerDestroyed()
{
    if (m_completed)
        return;
    // Cleared before complete() so the callback gets a null owner rather than an object that is
    // already being destroyed.
    m_owner.clear();
    complete(HttpTimedOut, nullptr); // the owner is null here: the context is freed, nothing else
    if (m_reply)
        m_reply->abort();
    deleteLater();
}
