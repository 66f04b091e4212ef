/*
 * Stands in for the identity portal. It serves a login page whose form posts back to a handler,
 * which redirects and sets a session cookie when the sample user's name and password match. It
 * also serves a landing page, a current-user query that answers only to a valid session cookie,
 * and the client's direct login, which answers in plain text. Sessions are random ids that
 * newSession adds to m_sessions and that sessionValid looks up in the Cookie header.
 */
#include "sampleplatform.h"

#include "sampleplatform_p.h"

#include <QUuid>

using namespace sampleutil;

namespace {

const QString kSessionCookie = QStringLiteral("SAMPLEPORTALSESSION");

Reply html(const QByteArray &body)
{
    Reply reply;
    reply.body = body;
    reply.contentType = "text/html; charset=utf-8";
    return reply;
}

// Form fields of an url-encoded body.
QUrlQuery formOf(const Request &request)
{
    // Form encoding writes spaces as '+', which QUrlQuery does not decode, so they are turned into
    // spaces first; a literal '+' arrives as %2B and survives.
    QByteArray body = request.body;
    body.replace('+', ' ');
    return QUrlQuery(QString::fromUtf8(body));
}

QString formValue(const QUrlQuery &form, const QString &key)
{
    return form.queryItemValue(key, QUrl::FullyDecoded);
}

const char kLoginPage[] = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>示例门户登录</title>
<style>
body { font-family: sans-serif; background: #eef2f7; }
form { width: 320px; margin: 120px auto; padding: 32px; background: #fff; border-radius: 8px; }
input[type=text], input[type=password] { width: 100%; margin: 8px 0 16px; padding: 8px; box-sizing: border-box; }
input[type=submit] { width: 100%; padding: 10px; background: #2f6fed; color: #fff; border: 0; border-radius: 4px; }
.error { color: #c33; }
</style></head>
<body>
<form action="/ids/login" method="post">
  <h2>示例门户</h2>
  %ERROR%
  <label>用户名<input type="text" id="loginName" name="loginName"></label>
  <label>密码<input type="password" id="loginPwd" name="loginPwd"></label>
  <label><input type="checkbox" id="rememberUserAndPwd" name="remember"> 记住用户名和密码</label>
  <input type="submit" id="submitLoginBtn" value="Sign in">
  <p><a href="/admin/orvynForgetPassword.jsp?fromWeb=login">忘记密码</a></p>
</form>
</body></html>
)";

} // namespace

// ------------------------------------------------------------------------------------------
// The identity portal: a login page, its form, the landing page and the current-user query,
// and the direct login of the client.

bool SamplePlatform::sessionValid(const Request &request) const
{
    // The header holds "name=value" pairs split by ';'. A pair counts only if its name is nonempty
    // and equals the session cookie's name, and its value was issued by newSession. An empty
    // header gives one piece with no '=', so the result is false.
    for (const QByteArray &cookie : request.header("cookie").split(';')) {
        const QByteArray trimmed = cookie.trimmed();
        const int eq = trimmed.indexOf('=');
        if (eq > 0 && QString::fromLatin1(trimmed.left(eq)) == kSessionCookie
            && m_sessions.contains(QString::fromLatin1(trimmed.mid(eq + 1))))
            return true;
    }
    return false;
}

QString SamplePlatform::newSession()
{
    // Id128 is 32 hex digits with no braces or dashes, so the value needs no quoting in a cookie.
    const QString session = QUuid::createUuid().toString(QUuid::Id128);
    m_sessions.insert(session);
    return session;
}

void SamplePlatform::addPortalRoutes()
{
    m_server.route("GET", QStringLiteral("/wcm/verifyids.jsp"), [](const Request &r) {
        // The %ERROR% mark becomes a message after a failed login's redirect added error=1, and is
        // removed otherwise.
        QByteArray page(kLoginPage);
        page.replace("%ERROR%", r.query.hasQueryItem(QStringLiteral("error"))
                                    ? QByteArray("<p class=\"error\">用户名或密码错误</p>")
                                    : QByteArray());
        return html(page);
    });
    m_server.route("POST", QStringLiteral("/ids/login"), [this](const Request &r) {
        const QUrlQuery form = formOf(r);
        Reply reply;
        reply.status = 302;
        // A redirect carries no body, so no content type is sent.
        reply.contentType.clear();
        if (formValue(form, QStringLiteral("loginName")) == userName()
            && formValue(form, QStringLiteral("loginPwd")) == password()) {
            reply.headers.insert("Location", "/dist/index.html");
            // Only a matching name and password yield a session; Path=/ makes the browser also
            // send the cookie to /wcm/mlfcenter.do.
            reply.headers.insert("Set-Cookie", (kSessionCookie + QLatin1Char('=') + newSession()).toLatin1()
                                                   + "; Path=/; HttpOnly");
        } else {
            reply.headers.insert("Location", "/wcm/verifyids.jsp?error=1");
        }
        return reply;
    });
    // Any path below /dist/ answers the same signed-in page, which is where a successful form
    // login redirects.
    m_server.route("GET", QStringLiteral("/dist/*"), [](const Request &) {
        return html("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>示例门户</title></head>"
                    "<body><p>已登录</p></body></html>");
    });
    m_server.route("GET", QStringLiteral("/wcm/mlfcenter.do"), [this](const Request &r) {
        // Without a valid session the answer is an empty object, not an error status.
        if (!sessionValid(r))
            return json(QJsonObject());
        return json(QJsonObject{{QStringLiteral("ID"), userId()},
                                {QStringLiteral("USERNAME"), userName()},
                                {QStringLiteral("TRUENAME"), trueName()}});
    });
    m_server.route("POST", QStringLiteral("/ids/admin/sendVerifyCodeFor2FA.jsp"), [this](const Request &r) {
        const QUrlQuery form = formOf(r);
        Reply reply;
        reply.contentType = "text/plain;charset=UTF-8";
        if (formValue(form, QStringLiteral("loginKey")) == userName()
            && formValue(form, QStringLiteral("password")) == password()) {
            // On success the same kind of session cookie as the form login is set.
            reply.body = "NO|true";
            reply.headers.insert("Set-Cookie", (kSessionCookie + QLatin1Char('=') + newSession()).toLatin1()
                                                   + "; Path=/; HttpOnly");
        } else {
            reply.body = "NO|false";
        }
        return reply;
    });
}
