/*
 * Talks to the customer's portal and the platform's directory service with blocking requests.
 * hmwkLogin posts a login form, waits up to 10 s, and on the reply "NO|true" stores the reply's
 * cookies as one name=value string in customerLoginCookie, which hmwkUserInfo can later send back
 * as its Cookie header. getRoleList and getUserList share signedDirectoryRequest, which adds an
 * appkey, a timestamp and an MD5 signature of appKey, appSecret and timestamp. Each method returns
 * the reply text.
 */
#include "webnet.h"

#include "global.h"
#include "requestparts.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

using namespace requestparts;

namespace {

// Timeouts in milliseconds for the blocking calls below; the user information call allows one
// second only.
constexpr int kLoginTimeoutMs = 10000;
constexpr int kUserInfoTimeoutMs = 1000;
constexpr int kDirectoryTimeoutMs = 60000;

// A request to the customer's portal: none of the platform headers, and the cookies only as
// this code sets them (the access manager's jar neither adds nor keeps any).
QNetworkRequest portalRequest(const QString &path)
{
    QNetworkRequest request(QUrl(portalUrl + path, QUrl::TolerantMode));
    request.setRawHeader("accept-language", "zh-CN,zh;q=0.9");
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    return request;
}

// The value must already be encoded; the name is inserted as it is.
QByteArray formField(const char *name, const QByteArray &encodedValue)
{
    return QByteArray(name) + '=' + encodedValue;
}

} // namespace

QString WebNet::hmwkLogin(QString userName, QString password)
{
    QNetworkRequest request = portalRequest(QStringLiteral("/ids/admin/sendVerifyCodeFor2FA.jsp"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));

    // The portal reads the password in the local 8-bit encoding with ":/?=" left as they are;
    // every other field is plainly encoded, "+" included.
    const QByteArrayList form{
        formField("password", QUrl::toPercentEncoding(password.toLocal8Bit(), ":/?=")),
        formField("loginType", userName == QLatin1String("admin") ? "userName" : "email"),
        formField("loginKey", QUrl::toPercentEncoding(userName)),
        formField("sourceName", "ids_internal"),
        formField("login", "true"),
        formField("FAValue", QUrl::toPercentEncoding(portalFAValue)),
        formField("time", QByteArray::number(QDateTime::currentMSecsSinceEpoch())),
    };

    // A QPointer becomes null if the reply object is destroyed during the wait, which the check
    // below relies on.
    QPointer<QNetworkReply> reply = sendOnMember(QByteArrayLiteral("POST"), request, form.join('&'));
    const bool finished = waitForReply(reply, kLoginTimeoutMs, false);
    if (!reply) // the instance went away while waiting
        return QString();
    QString text;
    QList<QNetworkCookie> cookies;
    // On an error or a timeout the text and cookies stay empty; a timed-out request is aborted
    // first.
    if (finished && reply->error() == QNetworkReply::NoError) {
        text = QString::fromUtf8(reply->readAll());
        cookies = reply->header(QNetworkRequest::SetCookieHeader).value<QList<QNetworkCookie>>();
    } else if (!finished) {
        reply->abort();
    }
    // Freed by the event loop later; its text and cookies were already copied.
    reply->deleteLater();

    // Newlines are removed first, so "NO|true" followed by a newline still matches.
    text.remove(QLatin1Char('\n'));
    qDebug() << "hmwkLogin replystr:" << text;
    // Any other reply leaves customerLoginCookie unchanged; the caller judges the text.
    if (text == QLatin1String("NO|true")) {
        QStringList pairs;
        for (const QNetworkCookie &cookie : cookies) {
            qDebug() << "cookieName:" << cookie.name(); // never the value
            // Pairs are joined with ";" and no space, e.g. "A=1;B=2".
            pairs.append(QString::fromUtf8(cookie.name() + '=' + cookie.value()));
        }
        customerLoginCookie = pairs.join(QLatin1Char(';'));
    }
    return text;
}

QString WebNet::hmwkUserInfo(QString cookie)
{
    QNetworkRequest request =
        portalRequest(QStringLiteral("/wcm/mlfcenter.do?methodname=getCurrUserInfo&serviceid=mlf_extuser"));
    // The portal request loads no cookies itself, so the session travels only in this header.
    request.setRawHeader("Cookie", cookie.toUtf8());
    return runSyncRequest(QByteArrayLiteral("GET"), request, QByteArray(), kUserInfoTimeoutMs,
                          QStringLiteral("hmwkUserInfo replystr:"));
}

// The three texts are joined with no separator before hashing, so ("ab", "c", "") and ("a", "bc",
// "") give the same 32 hex digits.
QString WebNet::md5Signature(const QString &a, const QString &b, const QString &c)
{
    return QString::fromLatin1(QCryptographicHash::hash((a + b + c).toUtf8(), QCryptographicHash::Md5).toHex());
}

QString WebNet::getRoleList(QString name, int page, int pageSize)
{
    // Only the role list logs the appkey and timestamp; the user list passes false.
    return signedDirectoryRequest(
        QStringLiteral("%1/authorizeservice/api/role?tenantId=%2&name=%3&currentPage=%4&pageSize=%5"), name, page,
        pageSize, QStringLiteral("webnet api/role url:"), QStringLiteral("api/role replystr:"), true);
}

QString WebNet::getUserList(QString name, int page, int pageSize)
{
    return signedDirectoryRequest(
        QStringLiteral("%1/authorizeservice/api/userList?tenantId=%2&name=%3&currentPage=%4&pageSize=%5"), name, page,
        pageSize, QStringLiteral("webnet api/userList url:"), QStringLiteral("api/userList replystr:"), false);
}

// After platformUrl, the four values fill the template's remaining markers in ascending order:
// tenant, name, page, page size.
QString WebNet::signedDirectoryRequest(const QString &pathTemplate, const QString &name, int page, int pageSize,
                                       const QString &urlLogLabel, const QString &replyLogLabel, bool logSigningInput)
{
    // One text for the header and the signature.
    const QString timestamp = QString::number(QDateTime::currentMSecsSinceEpoch());
    const QString url = platformUrl(pathTemplate)
                            .arg(urlPart(tenantId()), urlPart(name), QString::number(page), QString::number(pageSize));
    QNetworkRequest request = platformRequest(url, false);
    // Sent also when empty (no application information yet); a null value would drop it.
    request.setRawHeader("appkey", appKey.isEmpty() ? QByteArray("") : appKey.toUtf8());
    request.setRawHeader("timestamp", timestamp.toLatin1());
    request.setRawHeader("signature", md5Signature(appKey, appSecret, timestamp).toLatin1());
    // The signature stands for the secret: neither is logged.
    if (logSigningInput)
        qDebug() << "appkey:" << appKey << " timestamp:" << timestamp;
    qDebug() << urlLogLabel << url;
    // Uses the directory timeout of 60 s.
    return runSyncRequest(QByteArrayLiteral("GET"), request, QByteArray(), kDirectoryTimeoutMs, replyLogLabel);
}
