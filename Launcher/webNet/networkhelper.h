#pragma once

#include "httpaction.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QTimer;

// Content types of the GET and the JSON request styles.
extern const QByteArray kPlatformGetContentType;  // "text/html;charset=UTF-8"
extern const QByteArray kPlatformJsonContentType; // "application/json; charset=utf-8"

// A request to a finished address with the headers every platform request carries: ZEBINGORE,
// SOURCE and, when not empty, the content type. Existing escapes in the address stay; only
// characters that cannot stand in a URL get encoded.
QNetworkRequest platformNetworkRequest(const QString &url, const QByteArray &contentType);

// One asynchronous platform request from issue to completion. It sends the request with the
// platform headers, guards it with a time-out, calls the completion callback exactly once and
// deletes itself. The caller never sees the object: it learns the outcome from the callback.
class NetworkHelper : public QObject
{
    Q_OBJECT
public:
    static void requestGet(HttpAction action, const QString &url, HttpCallback callback, void *context,
                           QObject *owner, int timeoutMs);
    static void requestPostJson(HttpAction action, const QString &url, const QString &body, HttpCallback callback,
                                void *context, QObject *owner, int timeoutMs);
    static void requestPutJson(HttpAction action, const QString &url, const QString &body, HttpCallback callback,
                               void *context, QObject *owner, int timeoutMs);

    ~NetworkHelper() override;

    // Requests issued and not yet deleted, across the process: lets a caller wait until every
    // reply it caused has been handled.
    static int liveCount();

private slots:
    void OnReplyFinished(QNetworkReply *reply);
    void OnTimer();
    void onOwnerDestroyed();

private:
    NetworkHelper(HttpAction action, const QString &url, const QString &body, HttpCallback callback, void *context,
                  QObject *owner, int timeoutMs);
    void excuteGet();
    void excutePostJson();
    void excutePutJson();
    void startTimer();
    void complete(int status, QNetworkReply *reply);

    QNetworkAccessManager *m_manager = nullptr;
    QTimer *m_timer = nullptr;
    HttpAction m_action;
    QString m_url;
    QString m_body;
    HttpCallback m_callback = nullptr;
    void *m_context = nullptr;
    int m_timeoutMs = 0;
    // The issuing object may go away while the request runs (logout, restart); its callback
    // is then told so and the reply is dropped.
    QPointer<QObject> m_owner;
    bool m_hadOwner = false;
    QNetworkReply *m_reply = nullptr;
    bool m_completed = false;
};
