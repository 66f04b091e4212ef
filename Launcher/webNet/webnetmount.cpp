/*
 * Drives a mount server that answers over HTTP on this machine. It can list mounts, create a
 * remote configuration, mount and unmount. The host, port and optional credentials live in
 * file-level statics, and the setters change them for every later call. controlRequest builds each
 * request from these statics. Each call goes through runSyncRequest with a short timeout, and the
 * reply text alone decides success.
 */
#include "webnet.h"

#include "global.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QUrl>

namespace {

// Default address of the control server; setMountControlAddress replaces host and port for all
// requests made afterwards.
QString s_host = QStringLiteral("127.0.0.1");
quint16 s_port = 5572;
QString s_user;
QString s_password;

// The server runs on this machine: a call that takes longer than this is taken as no answer.
constexpr int kCallTimeoutMs = 1000;
// Unmount waits only a tenth of the ordinary call timeout.
constexpr int kUnmountTimeoutMs = 100;

// No platform headers: the remote-control server is not the platform.
QNetworkRequest controlRequest(const QString &path, bool jsonBody)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(s_host);
    url.setPort(s_port);
    url.setPath(path);
    QNetworkRequest request(url);
    if (jsonBody)
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // Basic authentication is added when either part is set: user "u" and password "p" send "Basic
    // " plus the Base64 of "u:p", while both empty send no header.
    if (!s_user.isEmpty() || !s_password.isEmpty())
        request.setRawHeader("Authorization", "Basic " + (s_user + QLatin1Char(':') + s_password).toUtf8().toBase64());
    return request;
}

} // namespace

void WebNet::setMountControlCredentials(const QString &user, const QString &password)
{
    s_user = user;
    s_password = password;
}

QString WebNet::mountControlUser()
{
    return s_user;
}

QString WebNet::mountControlPassword()
{
    return s_password;
}

void WebNet::setMountControlAddress(const QString &host, quint16 port)
{
    s_host = host;
    s_port = port;
}

QString WebNet::listRcloneMounts()
{
    // An empty body: Qt sets no content type for it.
    return runSyncRequest(QByteArrayLiteral("POST"), controlRequest(QStringLiteral("/mount/listmounts"), false),
                          QByteArray(), kCallTimeoutMs, QStringLiteral("listMounts() replystr:"));
}

bool WebNet::rCloneConfigCreate(QJsonObject config)
{
    const QString reply =
        runSyncRequest(QByteArrayLiteral("POST"), controlRequest(QStringLiteral("/config/create"), true),
                       jsonText(config).toUtf8(), kCallTimeoutMs, QStringLiteral("mountConfigCreate() replystr:"));
    // Success needs the reply to begin with an empty object, so "{}" followed by a line break
    // passes, while "{ }" or an error object fails.
    return reply.startsWith(QLatin1String("{}"));
}

bool WebNet::rMount()
{
    // Mounts mountRemote read-only at mountPoint, allowed even when that directory already holds
    // files.
    const QJsonObject param{
        {QStringLiteral("fs"), mountRemote},
        {QStringLiteral("mountOpt"), QJsonObject{{QStringLiteral("AllowNonEmpty"), true}}},
        {QStringLiteral("mountPoint"), mountPoint},
        {QStringLiteral("vfsOpt"), QJsonObject{{QStringLiteral("ReadOnly"), true}}},
    };
    qDebug() << "Mount() param:" << param;
    const QString reply =
        runSyncRequest(QByteArrayLiteral("POST"), controlRequest(QStringLiteral("/mount/mount"), true),
                       jsonText(param).toUtf8(), kCallTimeoutMs, QStringLiteral("Mount() replystr:"));
    return reply.startsWith(QLatin1String("{}"));
}

bool WebNet::rUnMount()
{
    const QJsonObject param{{QStringLiteral("mountPoint"), mountPoint}};
    const QString reply =
        runSyncRequest(QByteArrayLiteral("POST"), controlRequest(QStringLiteral("/mount/unmount"), true),
                       jsonText(param).toUtf8(), kUnmountTimeoutMs, QStringLiteral("UnMount() replystr:"));
    // The mount program ends its answer with a line break; an error answer is never empty.
    const QJsonDocument answer = QJsonDocument::fromJson(reply.toUtf8());
    // Success only for a reply that parses to an empty object; an empty, non-JSON or non-empty
    // reply counts as failure.
    return answer.isObject() && answer.object().isEmpty();
}
