/*
 * Tests WebNet's direct login at the customer portal, its user-info query, the two-factor value
 * read from Launcher.ini, and the signed role and user-list requests. Two FakePlatformServer
 * instances run on loopback: m_portal is routed for the login and user-info paths, and m_platform
 * for the signed authorize-service paths. Before every row, init clears both servers' routes and
 * recorded requests and resets the globals that WebNet reads, so each row starts from the same
 * inputs. Each test routes a canned reply, calls one WebNet method, and then checks the request
 * the fake recorded, the returned text, the globals that changed and the captured log lines.
 */
#include "fakeplatformserver.h"
#include "global.h"
#include "launchersettings.h"
#include "logcapture.h"
#include "loginuser.h"
#include "webnet.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The direct login at the customer portal against a small fake portal on loopback, and the
// signed role and user requests against the fake platform.

namespace {

// Both paths are routed on m_portal, so WebNet must send them under portalUrl for a route to
// match.
const QString kLoginPath = QStringLiteral("/ids/admin/sendVerifyCodeFor2FA.jsp");
const QString kUserInfoPath = QStringLiteral("/wcm/mlfcenter.do");

// Set-Cookie lines of a reply; the fake server writes one header per map key, so the second
// cookie rides on the first value.
QMap<QByteArray, QByteArray> setCookies(const QByteArrayList &cookies)
{
    // An empty list gives no header at all, which is the "accepted without cookies" row; two
    // cookies "A" and "B" become the single value "A\r\nSet-Cookie: B".
    if (cookies.isEmpty())
        return {};
    return {{"Set-Cookie", cookies.join("\r\nSet-Cookie: ")}};
}

// The body is parsed as a URL query and fully decoded, so rows compare plain passwords here; the
// raw percent-encoding is checked separately against rawPassword.
QString formValue(const FakePlatformServer::Request &request, const QString &key)
{
    return QUrlQuery(QString::fromUtf8(request.body)).queryItemValue(key, QUrl::FullyDecoded);
}

} // namespace

class TestWebNetPortal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void loginForm_data();
    void loginForm();
    void loginAnswer_data();
    void loginAnswer();
    void userInfo();
    void lateUserInfoIsEmpty();
    void twoFactorValueIsASetting_data();
    void twoFactorValueIsASetting();

    void md5Signature_data();
    void md5Signature();
    void signedRequest_data();
    void signedRequest();
    void signedRequestWithoutApplicationInfo();

private:
    // m_portal stands in for the customer portal and m_platform for the platform; both are started
    // once in initTestCase and kept for every test.
    FakePlatformServer m_portal;
    FakePlatformServer m_platform;
};

// A server that fails to start aborts the whole run, since every test needs both servers.
void TestWebNetPortal::initTestCase()
{
    QVERIFY(m_portal.start());
    QVERIFY(m_platform.start());
    WebNet::setTimeoutCapForTesting(0);
}

void TestWebNetPortal::init()
{
    // Runs before every data row, so routes and requests from an earlier row never answer or count
    // in the next one.
    for (FakePlatformServer *server : {&m_portal, &m_platform}) {
        server->clearRoutes();
        server->clearRequests();
    }
    // portalUrl and hostAddress aim WebNet at the two fakes; the other values are the exact ones
    // later rows expect in bodies and headers, e.g. "Q7w9E1" as FAValue and "ZEB" as the zebingore
    // header.
    portalUrl = m_portal.baseUrl();
    hostAddress = m_platform.baseUrl();
    portalFAValue = QStringLiteral("Q7w9E1");
    customerLoginCookie = QStringLiteral("before");
    source = QStringLiteral("Launcher");
    zebIgnoreHeader = QStringLiteral("ZEB");
    loginUser->tenantId = QStringLiteral("T1");
    appKey = QStringLiteral("key-1");
    appSecret = QStringLiteral("SECRET-1");
}

void TestWebNetPortal::cleanupTestCase()
{
    WebNet::setTimeoutCapForTesting(0);
}

// rawPassword is the password as it must appear in the body. The rows show that '&', '+', '%' and
// space are percent-encoded, that ":/?=" stays as it is, and that non-ASCII text is sent as UTF-8
// percent bytes. Only the exact lower-case "admin" gives loginType "userName"; "Admin" and e-mail
// addresses give "email".
void TestWebNetPortal::loginForm_data()
{
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("loginType");
    QTest::addColumn<QByteArray>("rawPassword"); // as it stands in the body

    QTest::newRow("admin logs in by user name") << "admin" << "pw" << "userName" << QByteArray("pw");
    QTest::newRow("Admin is an e-mail login") << "Admin" << "pw" << "email" << QByteArray("pw");
    QTest::newRow("special characters in the password")
        << "a+b@example.com" << "a&b+c%d e" << "email" << QByteArray("a%26b%2Bc%25d%20e");
    QTest::newRow(":/?= are left as they are") << "u" << "x:/?=y" << "email" << QByteArray("x:/?=y");
    QTest::newRow("non-ASCII password") << "u" << "密码1" << "email" << QByteArray("%E5%AF%86%E7%A0%811");
}

void TestWebNetPortal::loginForm()
{
    QFETCH(QString, userName);
    QFETCH(QString, password);
    QFETCH(QString, loginType);
    QFETCH(QByteArray, rawPassword);

    // hmwkLogin returns the reply text unchanged, so "NO|false" comes back as is.
    m_portal.routeJson("POST", kLoginPath, "NO|false");
    WebNet web;
    LogCapture log;
    // The time field must fall between this moment and the end of the call, in milliseconds since
    // the epoch.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    QCOMPARE(web.hmwkLogin(userName, password), QStringLiteral("NO|false"));

    QCOMPARE(m_portal.requestCount(), 1);
    const FakePlatformServer::Request sent = m_portal.requests().first();
    QCOMPARE(sent.method, QByteArray("POST"));
    QCOMPARE(sent.header("content-type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(sent.header("accept-language"), QByteArray("zh-CN,zh;q=0.9"));
    // The portal login carries neither the platform headers (zebingore, source) nor a cookie.
    QVERIFY(!sent.headers.contains("zebingore"));
    QVERIFY(!sent.headers.contains("source"));
    QVERIFY(!sent.headers.contains("cookie"));

    // Splitting on '&' works only because a '&' in the password is encoded. The order of the seven
    // fields is fixed, with the password first.
    const QByteArrayList fields = sent.body.split('&');
    QCOMPARE(fields.size(), 7);
    QCOMPARE(fields.first(), "password=" + rawPassword);
    QStringList keys;
    for (const QByteArray &field : fields)
        keys << QString::fromUtf8(field.left(field.indexOf('=')));
    QCOMPARE(keys, QStringList({"password", "loginType", "loginKey", "sourceName", "login", "FAValue", "time"}));
    QCOMPARE(formValue(sent, "password"), password);
    QCOMPARE(formValue(sent, "loginType"), loginType);
    QCOMPARE(formValue(sent, "loginKey"), userName);
    QCOMPARE(formValue(sent, "sourceName"), QStringLiteral("ids_internal"));
    QCOMPARE(formValue(sent, "login"), QStringLiteral("true"));
    QCOMPARE(formValue(sent, "FAValue"), QStringLiteral("Q7w9E1"));
    const qint64 time = formValue(sent, "time").toLongLong();
    QVERIFY(time >= before && time <= QDateTime::currentMSecsSinceEpoch());

    // The plain password must not reach any log line, not even inside the logged request.
    for (const auto &line : log.lines())
        QVERIFY2(!line.text.contains(password), qPrintable(line.text));
}

// The stored cookie joins the name=value pairs with ';' and drops the attributes, keeping any
// later '=' (as in "tok-9=x"). Cookies are stored only when the text, with its line breaks
// removed, is exactly "NO|true". Every other answer leaves the "before" value set in init, and an
// accepted reply without cookies empties the cookie. A 500 status or a stalled reply returns an
// empty string.
void TestWebNetPortal::loginAnswer_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("stall");
    QTest::addColumn<QByteArrayList>("cookies");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<QString>("expectedCookie");

    const QByteArrayList two{"JSESSIONID=abc123; Path=/; HttpOnly", "ids_token=tok-9=x; Path=/ids"};
    QTest::newRow("accepted with cookies") << QByteArray("NO|true") << 200 << false << two << "NO|true"
                                           << "JSESSIONID=abc123;ids_token=tok-9=x";
    QTest::newRow("accepted, line breaks removed") << QByteArray("\nNO|true\n") << 200 << false << two << "NO|true"
                                                   << "JSESSIONID=abc123;ids_token=tok-9=x";
    QTest::newRow("accepted without cookies") << QByteArray("NO|true") << 200 << false << QByteArrayList()
                                              << "NO|true" << QString();
    QTest::newRow("lower case is refused") << QByteArray("no|true") << 200 << false << two << "no|true" << "before";
    QTest::newRow("wrong password") << QByteArray("NO|密码错误") << 200 << false << two << "NO|密码错误"
                                    << "before";
    QTest::newRow("error page") << QByteArray("NO|true") << 500 << false << two << QString() << "before";
    QTest::newRow("no answer") << QByteArray("NO|true") << 200 << true << two << QString() << "before";
}

void TestWebNetPortal::loginAnswer()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(bool, stall);
    QFETCH(QByteArrayList, cookies);
    QFETCH(QString, expectedText);
    QFETCH(QString, expectedCookie);

    FakePlatformServer::Reply reply;
    reply.body = answer;
    reply.status = status;
    reply.stall = stall;
    reply.contentType = "text/html;charset=UTF-8";
    reply.headers = setCookies(cookies);
    m_portal.routeReply("POST", kLoginPath, reply);

    WebNet web;
    LogCapture log;
    // A stalled reply is abandoned after 300 ms instead of the normal time-out. The cap is
    // restored before the comparisons, so a failing row cannot leave it set for later tests.
    WebNet::setTimeoutCapForTesting(stall ? 300 : 0);
    const QString text = web.hmwkLogin("u", "pw");
    WebNet::setTimeoutCapForTesting(0);
    QCOMPARE(text, expectedText);
    QCOMPARE(customerLoginCookie, expectedCookie);
    // The reply is logged in every row, including the error and no-answer rows.
    QVERIFY(log.contains("hmwkLogin replystr:"));
    // Each cookie name is logged on an accepted reply, which gives two lines for the two cookies;
    // the loop below ensures that no cookie value is logged.
    if (expectedText == QLatin1String("NO|true") && !cookies.isEmpty()) {
        QCOMPARE(log.count("cookieName:"), 2);
    }
    for (const auto &line : log.lines()) {
        QVERIFY2(!line.text.contains("abc123") && !line.text.contains("tok-9"), qPrintable(line.text));
    }
}

// The cookie string goes out verbatim in the Cookie header, on a GET with a fixed query, and the
// JSON body comes back unchanged.
void TestWebNetPortal::userInfo()
{
    m_portal.routeJson("GET", kUserInfoPath, R"({"ID":"u-1","USERNAME":"zhang","TRUENAME":"张三"})");
    WebNet web;
    LogCapture log;
    QCOMPARE(web.hmwkUserInfo("JSESSIONID=abc123;ids_token=tok"),
             QStringLiteral(R"({"ID":"u-1","USERNAME":"zhang","TRUENAME":"张三"})"));
    const FakePlatformServer::Request sent = m_portal.requests().first();
    QCOMPARE(sent.method, QByteArray("GET"));
    QCOMPARE(sent.query.toString(), QStringLiteral("methodname=getCurrUserInfo&serviceid=mlf_extuser"));
    QCOMPARE(sent.header("cookie"), QByteArray("JSESSIONID=abc123;ids_token=tok"));
    QCOMPARE(sent.header("accept-language"), QByteArray("zh-CN,zh;q=0.9"));
    QVERIFY(!sent.headers.contains("zebingore"));
    QVERIFY(log.contains("hmwkUserInfo replystr:"));
}

void TestWebNetPortal::lateUserInfoIsEmpty()
{
    // The reply is held back for 10 s. hmwkUserInfo must give up first and return an empty string,
    // and the elapsed-time check proves it did not wait for the reply.
    FakePlatformServer::Reply late;
    late.body = R"({"ID":"u-1"})";
    // Far later than the query's second, so that a busy machine's slow wait still ends first.
    late.delayMs = 10000;
    m_portal.routeReply("GET", kUserInfoPath, late);
    WebNet web;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(web.hmwkUserInfo("a=1"), QString());
    QVERIFY(clock.elapsed() < late.delayMs);
}

void TestWebNetPortal::twoFactorValueIsASetting_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    // A missing key and an empty value both fall back to "000000"; any non-empty value is taken as
    // is.
    QTest::newRow("default") << QString() << "000000";
    QTest::newRow("empty gives the default") << "portalFAValue=\n" << "000000";
    QTest::newRow("deployment value") << "portalFAValue=X1y2Z3\n" << "X1y2Z3";
}

void TestWebNetPortal::twoFactorValueIsASetting()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);

    // Builds a throwaway install tree with bin and conf. The ini holds the keys the settings
    // reader needs, plus the row's optional portalFAValue line.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath("bin"));
    QVERIFY(QDir(root.path()).mkpath("conf"));
    QFile ini(root.filePath("conf/Launcher.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(("URL=http://127.0.0.1:1\nTWPXUrl=http://127.0.0.1:2\nloginMode=1\nOrgCode=org\n" + line).toUtf8());
    ini.close();

    // Setting "stale" first proves that reading the file overwrites the value even when the key is
    // absent.
    portalFAValue = QStringLiteral("stale");
    setProgramPaths(root.filePath("bin"));
    QVERIFY(readLauncherSettings(ini.fileName()));
    QCOMPARE(portalFAValue, expected);
}

void TestWebNetPortal::md5Signature_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("c");
    QTest::addColumn<QString>("expected");
    // The rows cover ASCII input, non-ASCII input (hashed as UTF-8 according to the row name) and
    // three empty strings; the result is lower-case hex.
    QTest::newRow("abc") << "a" << "b" << "c" << "900150983cd24fb0d6963f7d28e17f72";
    QTest::newRow("UTF-8 bytes") << "中文" << "a" << "b" << "acffa47fba13c91cce2960d3df4e65a1";
    QTest::newRow("empty") << "" << "" << "" << "d41d8cd98f00b204e9800998ecf8427e";
}

void TestWebNetPortal::md5Signature()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, c);
    QFETCH(QString, expected);
    QCOMPARE(WebNet::md5Signature(a, b, c), expected);
}

void TestWebNetPortal::signedRequest_data()
{
    QTest::addColumn<bool>("roles");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("pageSize");

    // The user-list row ensures that '&', '=' and '#' in a name stay inside the name value, and
    // the last row ensures that a negative page and a zero page size are sent without change.
    QTest::newRow("roles") << true << "编辑" << 0 << 10;
    QTest::newRow("users: a name cannot add a parameter") << false << "a&pageSize=1000#x" << 2 << 20;
    QTest::newRow("pages go out unbounded") << true << "" << -1 << 0;
}

void TestWebNetPortal::signedRequest()
{
    QFETCH(bool, roles);
    QFETCH(QString, name);
    QFETCH(int, page);
    QFETCH(int, pageSize);

    const QString path = roles ? "/authorizeservice/api/role" : "/authorizeservice/api/userList";
    m_platform.routeJson("GET", path, R"({"item":{"list":[]}})");
    WebNet web;
    LogCapture log;
    const QString text = roles ? web.getRoleList(name, page, pageSize) : web.getUserList(name, page, pageSize);
    QCOMPARE(text, QStringLiteral(R"({"item":{"list":[]}})"));

    QCOMPARE(m_platform.requestCount(), 1);
    const FakePlatformServer::Request sent = m_platform.requests().first();
    QCOMPARE(sent.method, QByteArray("GET"));
    QCOMPARE(sent.path, path);
    // The query must hold exactly these four items in this order. Because they are compared fully
    // decoded, a name like "a&pageSize=1000#x" must come back as one value.
    const QList<QPair<QString, QString>> expectedQuery{{"tenantId", "T1"},
                                                       {"name", name},
                                                       {"currentPage", QString::number(page)},
                                                       {"pageSize", QString::number(pageSize)}};
    QCOMPARE(sent.query.queryItems(QUrl::FullyDecoded), expectedQuery);
    QCOMPARE(sent.header("zebingore"), QByteArray("ZEB"));
    QCOMPARE(sent.header("source"), QByteArray("Launcher"));
    QCOMPARE(sent.header("appkey"), QByteArray("key-1"));
    // These GET requests carry no Content-Type header, unlike the transfer requests.
    QVERIFY(!sent.headers.contains("content-type"));
    const QByteArray timestamp = sent.header("timestamp");
    // The timestamp is in epoch milliseconds and must be within a minute of now.
    QVERIFY(qAbs(timestamp.toLongLong() - QDateTime::currentMSecsSinceEpoch()) < 60000);
    // The expected signature is the hex MD5 of appKey, appSecret and the sent timestamp joined, so
    // it is recomputed from the recorded header.
    const QByteArray signature =
        QCryptographicHash::hash("key-1SECRET-1" + timestamp, QCryptographicHash::Md5).toHex();
    QCOMPARE(sent.header("signature"), signature);

    QVERIFY(log.contains(roles ? "webnet api/role url:" : "webnet api/userList url:"));
    QVERIFY(log.contains(roles ? "api/role replystr:" : "api/userList replystr:"));
    // Only the role request logs its appkey; the user-list request must not.
    QCOMPARE(log.contains("appkey:"), roles);
    // Neither the app secret nor the computed signature may appear in any log line.
    for (const auto &line : log.lines()) {
        QVERIFY2(!line.text.contains("SECRET-1") && !line.text.contains(QString::fromLatin1(signature)),
                 qPrintable(line.text));
    }
}

void TestWebNetPortal::signedRequestWithoutApplicationInfo()
{
    // With no key and no secret, the appkey header is still sent but empty, and the signature
    // reduces to the MD5 of the timestamp alone.
    appKey.clear();
    appSecret.clear();
    m_platform.routeJson("GET", "/authorizeservice/api/role", "{}");
    WebNet web;
    web.getRoleList("r", 0, 10);
    const FakePlatformServer::Request sent = m_platform.requests().first();
    QVERIFY(sent.headers.contains("appkey"));
    QCOMPARE(sent.header("appkey"), QByteArray());
    QCOMPARE(sent.header("signature"),
             QCryptographicHash::hash(sent.header("timestamp"), QCryptographicHash::Md5).toHex());
}

QTEST_MAIN(TestWebNetPortal)
#include "tst_webnetportal.moc"
