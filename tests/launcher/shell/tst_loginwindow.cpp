/*
 * Exercises LoginWindow in a real web engine against a FakePlatformServer that serves the portal's
 * login page, the landing pages under /dist/ and the current-user query. Each case begins in init
 * with an emptied cookie store and a new server, whose base URL goes into the global portalUrl.
 * openWindow then shows a window, waits for the page and its cookies, and adds two cookies of
 * other sites. Cases drive the window by loading landing URLs into its own view, then check
 * loginSuccess and loginFail, the server's recorded requests, the cookie store's reports and the
 * captured log. m_pageBack and m_pageFault decide what the login page route answers, so a case can
 * make the portal fail and then come back.
 */
#include "fakeplatformserver.h"
#include "global.h"
#include "logcapture.h"
#include "loginwindow.h"
#include "waits.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkCookie>
#include <QPointer>
#include <QPushButton>
#include <QQuickWindow>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtTest>

#include <algorithm>

namespace {

// A bound for what the web engine does: its first page starts the engine's own processes, which
// takes long on a busy machine.
constexpr int kPageMs = 60000;

// Path of the current-user query that a landing triggers; cases count the server's requests to it.
const QString kUserQueryPath = QStringLiteral("/wcm/mlfcenter.do");

// Reads a file under TEST_FIXTURES_DIR/shell/. A missing or unreadable file ends the whole run
// through qFatal rather than failing one case.
QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(TEST_FIXTURES_DIR "/shell/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// The default profile's store, which initTestCase configures; the cases set, delete and watch
// cookies only here.
QWebEngineCookieStore *cookieStore()
{
    return QWebEngineProfile::defaultProfile()->cookieStore();
}

// Finds the window's browser by type; findChild gives the first match or null.
QWebEngineView *viewOf(LoginWindow *window)
{
    return window->findChild<QWebEngineView *>();
}

// Runs a script in the page and waits for its result.
QVariant runScript(QWebEngineView *view, const QString &script)
{
    // Stays an invalid QVariant if the script does not finish in time, so the caller's comparison
    // then fails after the warning.
    QVariant result;
    bool done = false;
    view->page()->runJavaScript(script, [&](const QVariant &value) {
        result = value;
        done = true;
    });
    // qWaitFor processes events while it waits, which is what lets the script's callback be
    // delivered.
    if (!QTest::qWaitFor([&] { return done; }, kPageMs))
        qWarning() << "script did not finish:" << script;
    return result;
}

// What the window shows in the browser's place while it has no page: its status line and its
// retry button; null while the panel is not on screen.
QLabel *shownPageStatus(LoginWindow *window)
{
    // Found by object name; isVisible is false while any ancestor is hidden, so a panel that is
    // off screen gives null, which the QTRY waits rely on.
    auto *label = window->findChild<QLabel *>(QStringLiteral("loginPageStatus"));
    return label && label->isVisible() ? label : nullptr;
}

// Found by its text; null when no button carries it.
QPushButton *retryButton(LoginWindow *window)
{
    for (QPushButton *button : window->findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("重试"))
            return button;
    }
    return nullptr;
}

// Names of every cookie the spy recorded, in the order they were reported, repeats kept.
QStringList cookieNames(const QSignalSpy &spy)
{
    QStringList names;
    for (const QList<QVariant> &args : spy)
        names.append(QString::fromUtf8(args.at(0).value<QNetworkCookie>().name()));
    return names;
}

// How the portal fails to give the login page until it is back.
enum class PageFault { Refused, Answers503, Answers500, NoPage, Hangs, ViewRefused, ViewHangs };

} // namespace

// Lets PageFault be a QTest data column in pageComesBackByItself_data.
Q_DECLARE_METATYPE(PageFault)

class TestLoginWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cookieBelongsToHost_data();
    void cookieBelongsToHost();
    void titleFollowsProgress_data();
    void titleFollowsProgress();
    void pageScripts();
    void landingSuccess_data();
    void landingSuccess();
    void landingFailure_data();
    void landingFailure();
    void failedLandingThenSuccess();
    void landingIsCaseSensitive();
    void closeDuringQuery();
    void pageComesBackByItself_data();
    void pageComesBackByItself();
    void retryButtonAsksAgain();
    void latePartsDoNotHideThePage();
    // These two run the application's event loop and must come last.
    void closeAfterLoginKeepsProgramRunning();
    void closeByHandEndsProgram();

private:
    // A shown login window on the fake portal's login page, with the page's cookies and two
    // cookies of other sites reported.
    LoginWindow *openWindow();
    void land(const QString &pathAndQuery);
    // Waits until the cookie store has reported cookies of these names.
    bool reported(const QStringList &names) const;
    QString expectedCookieHeader() const;

    void routeLoginPage();

    QScopedPointer<FakePlatformServer> m_server;
    // What the login page route answers while m_pageBack is set; init gives it this case's
    // JSESSIONID.
    FakePlatformServer::Reply m_loginPage;
    // Read only while m_pageBack is false.
    PageFault m_pageFault = PageFault::Refused;
    bool m_pageBack = true;
    // Counts every request to the login page, whether it was answered with the page or with a
    // fault.
    int m_pageAsked = 0;
    // Turns null when the window deletes itself, so cases can test isNull; deleting through a null
    // pointer in cleanup does nothing.
    QPointer<LoginWindow> m_window;
    QScopedPointer<QSignalSpy> m_cookieSpy;
    // Read by the route at request time, so a case may change its body or delay after init.
    FakePlatformServer::Reply m_userReply;
    // "s" followed by the round, such as "s3" in the third case, so no case sees an earlier case's
    // session value.
    QByteArray m_sessionValue;
    // Raised in init; also numbers the marker cookies.
    int m_round = 0;
};

// Test mode keeps standard paths away from the user's own folders; with no persistent cookies and
// no HTTP cache, nothing carries over between runs and every page load reaches the server, which
// m_pageAsked relies on.
void TestLoginWindow::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QWebEngineProfile *profile = QWebEngineProfile::defaultProfile();
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setHttpCacheType(QWebEngineProfile::NoCache);
}

void TestLoginWindow::init()
{
    // Start each case from an empty cookie store. The store works in order, so once the
    // marker cookie is reported everything asked for earlier has been done. The marker's name
    // is new each time, and it is set again when the store stays silent: now and then the
    // store reports nothing for a cookie set right after a deletion.
    QSignalSpy added(cookieStore(), &QWebEngineCookieStore::cookieAdded);
    cookieStore()->deleteAllCookies();
    QNetworkCookie marker;
    bool seen = false;
    // At most 5 markers, each waited for up to 20 times 100 ms, so at most about 10 s in all.
    for (int attempt = 0; attempt < 5 && !seen; ++attempt) {
        // Round 2, attempt 1 gives "marker2_1"; a report left over from an earlier attempt or case
        // has another name and cannot be taken for this one.
        const QByteArray markerName = "marker" + QByteArray::number(m_round) + "_" + QByteArray::number(attempt);
        marker = QNetworkCookie(markerName, "1");
        marker.setDomain(QStringLiteral("marker.invalid"));
        cookieStore()->setCookie(marker, QUrl(QStringLiteral("http://marker.invalid/")));
        for (int wait = 0; wait < 20 && !seen; ++wait) {
            added.wait(100);
            seen = cookieNames(added).contains(QString::fromLatin1(markerName));
        }
    }
    QVERIFY(seen);
    // Removes the marker so the case sees only the cookies it sets itself.
    cookieStore()->deleteCookie(marker, QUrl(QStringLiteral("http://marker.invalid/")));

    // Raised before use, so the first case uses "s1".
    m_sessionValue = "s" + QByteArray::number(++m_round);
    m_userReply = FakePlatformServer::Reply();
    m_userReply.body = fixture(QStringLiteral("currentuser.json"));

    m_server.reset(new FakePlatformServer);
    QVERIFY(m_server->start());
    // Every URL in the cases is built from this; cleanup clears it.
    portalUrl = m_server->baseUrl();

    m_loginPage = FakePlatformServer::Reply();
    m_loginPage.contentType = "text/html;charset=UTF-8";
    m_loginPage.body = fixture(QStringLiteral("login.html"));
    // openWindow waits for this cookie, along with a cookie named b, before it goes on.
    m_loginPage.headers.insert("Set-Cookie", "JSESSIONID=" + m_sessionValue + "; Path=/; HttpOnly");
    m_pageBack = true;
    m_pageAsked = 0;
    // Registered after the fault state is reset, so the first request of a case gets the page
    // unless the case says otherwise.
    routeLoginPage();

    FakePlatformServer::Reply landing;
    landing.contentType = "text/html;charset=UTF-8";
    landing.body = fixture(QStringLiteral("landing.html"));
    // Both spellings are served the same page, so landingIsCaseSensitive differs from a landing
    // only in the path's letter case.
    m_server->routeReply("GET", QStringLiteral("/dist/*"), landing);
    m_server->routeReply("GET", QStringLiteral("/DIST/*"), landing);
    // The lambda returns m_userReply as it is when the query arrives.
    m_server->route("GET", kUserQueryPath, [this](const FakePlatformServer::Request &) { return m_userReply; });
}

void TestLoginWindow::cleanup()
{
    // Puts the test hooks back to 0 so that one case's timings do not carry into the next.
    LoginWindow::setPageTimeoutMsForTesting(0);
    LoginWindow::setPageRetryMsForTesting(0);
    // The window goes first, while the server it loaded from still runs.
    delete m_window.data();
    m_cookieSpy.reset();
    m_server.reset();
    portalUrl.clear();
}

// The login page, or while the portal is not back, what its fault gives instead.
void TestLoginWindow::routeLoginPage()
{
    // Every request raises the count, including those answered with the page.
    m_server->route("GET", QStringLiteral("/wcm/verifyids.jsp"), [this](const FakePlatformServer::Request &) {
        ++m_pageAsked;
        FakePlatformServer::Reply reply;
        // Read per request, so setting m_pageBack makes the next request, automatic or by the
        // retry button, succeed.
        if (m_pageBack)
            return m_loginPage;
        switch (m_pageFault) {
        case PageFault::Refused:
            // The case stops the server for this fault, so the request normally never reaches this
            // route.
            break;
        case PageFault::Answers503:
            // A gateway in front of a portal that is away.
            reply.status = 503;
            reply.contentType = "text/plain";
            reply.body = "503 Service Unavailable";
            break;
        case PageFault::Answers500:
            reply.status = 500;
            reply.contentType = "text/html";
            reply.body = "<html><head><title>Error report</title></head><body>HTTP Status 500</body></html>";
            break;
        case PageFault::NoPage:
            // A successful answer that is not the login page; the expected reason names HTTP 200.
            reply.body = "{}";
            break;
        case PageFault::Hangs:
            reply.stall = true;
            break;
        case PageFault::ViewRefused:
        case PageFault::ViewHangs:
            // The page is answered once, then the portal goes away before the browser asks.
            if (m_pageAsked == 1)
                return m_loginPage;
            // drop gives a refused connection and stall an answer that never comes.
            reply.drop = m_pageFault == PageFault::ViewRefused;
            reply.stall = m_pageFault == PageFault::ViewHangs;
            break;
        }
        return reply;
    });
}

// The spy holds everything reported since openWindow, so names reported earlier count too; waits
// up to kPageMs while processing events.
bool TestLoginWindow::reported(const QStringList &names) const
{
    return QTest::qWaitFor([&] {
        const QStringList seen = cookieNames(*m_cookieSpy);
        return std::all_of(names.begin(), names.end(), [&](const QString &n) { return seen.contains(n); });
    }, kPageMs);
}

LoginWindow *TestLoginWindow::openWindow()
{
    // Made before the window, so cookies set during the first page load are recorded.
    m_cookieSpy.reset(new QSignalSpy(cookieStore(), &QWebEngineCookieStore::cookieAdded));
    m_window = new LoginWindow(QUrl(portalUrl + QStringLiteral("/wcm/verifyids.jsp")));
    // Connected before show so the first load cannot finish unseen.
    QSignalSpy loaded(viewOf(m_window), &QWebEngineView::loadFinished);
    m_window->resize(1200, 796);
    m_window->show();
    if (!loaded.wait(kPageMs))
        return nullptr;

    // The page's cookies are waited for before the foreign ones are added, so the store reports
    // the portal's cookies first.
    if (!reported({QStringLiteral("JSESSIONID"), QStringLiteral("b")}))
        return nullptr;

    // A cookie of an unrelated host; its value contains "secret", so a header that leaked it would
    // show.
    QNetworkCookie other("foreign", "other-site-secret");
    other.setDomain(QStringLiteral("other.example"));
    cookieStore()->setCookie(other, QUrl(QStringLiteral("http://other.example/")));
    // A domain cookie of another parent domain, which must not be sent to the portal either.
    QNetworkCookie parent("sso", "parent-domain-secret");
    parent.setDomain(QStringLiteral(".sso.example"));
    cookieStore()->setCookie(parent, QUrl(QStringLiteral("http://www.sso.example/")));
    if (!reported({QStringLiteral("foreign"), QStringLiteral("sso")}))
        return nullptr;
    return m_window;
}

void TestLoginWindow::land(const QString &pathAndQuery)
{
    // Loads a portal URL into the window's own browser, the way the portal moves on after sign-in.
    viewOf(m_window)->load(QUrl(portalUrl + pathAndQuery));
}

// The portal's cookies in the order the store reported them.
QString TestLoginWindow::expectedCookieHeader() const
{
    QStringList pairs;
    for (const QList<QVariant> &args : *m_cookieSpy) {
        const QNetworkCookie cookie = args.at(0).value<QNetworkCookie>();
        if (cookie.domain() == QLatin1String("127.0.0.1"))
            pairs.append(QString::fromUtf8(cookie.name() + '=' + cookie.value()));
    }
    return pairs.join(QLatin1Char(';'));
}

void TestLoginWindow::cookieBelongsToHost_data()
{
    // Rows cover exact and case-insensitive matches, leading-dot cookies that cover the host or a
    // parent on a label boundary, and refusals for sub-hosts, look-alikes, empty domains and an
    // empty host.
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("belongs");

    QTest::newRow("same address") << "127.0.0.1" << "127.0.0.1" << true;
    QTest::newRow("other address") << "127.0.0.2" << "127.0.0.1" << false;
    QTest::newRow("same host") << "portal.example.com" << "portal.example.com" << true;
    QTest::newRow("letter case") << "Portal.Example.com" << "portal.example.COM" << true;
    QTest::newRow("host cookie of a sub-host") << "sso.portal.example.com" << "portal.example.com" << false;
    QTest::newRow("host cookie of the parent") << "example.com" << "portal.example.com" << false;
    QTest::newRow("domain cookie, same host") << ".portal.example.com" << "portal.example.com" << true;
    QTest::newRow("domain cookie of the parent") << ".example.com" << "portal.example.com" << true;
    QTest::newRow("domain cookie of a sub-host") << ".sso.portal.example.com" << "portal.example.com" << false;
    // The host ends in "ample.com", but not after a dot, so the cookie must not belong.
    QTest::newRow("suffix without dot") << ".ample.com" << "portal.example.com" << false;
    QTest::newRow("look-alike host") << "evilportal.example.com" << "portal.example.com" << false;
    QTest::newRow("empty domain") << "" << "portal.example.com" << false;
    QTest::newRow("bare dot") << "." << "portal.example.com" << false;
    QTest::newRow("no portal") << "portal.example.com" << "" << false;
}

void TestLoginWindow::cookieBelongsToHost()
{
    QFETCH(QString, domain);
    QFETCH(QString, host);
    QFETCH(bool, belongs);

    QNetworkCookie cookie("n", "v");
    cookie.setDomain(domain);
    // A static check, called without any window.
    QCOMPARE(LoginWindow::cookieBelongsToHost(cookie, host), belongs);
}

void TestLoginWindow::titleFollowsProgress_data()
{
    // Progress from 1 to 99 adds " (n%)" to the title; 0, 100 and values out of range give the
    // bare title.
    QTest::addColumn<int>("progress");
    QTest::addColumn<QString>("title");

    QTest::newRow("0") << 0 << QStringLiteral("澄帆");
    QTest::newRow("1") << 1 << QStringLiteral("澄帆 (1%)");
    QTest::newRow("42") << 42 << QStringLiteral("澄帆 (42%)");
    QTest::newRow("99") << 99 << QStringLiteral("澄帆 (99%)");
    QTest::newRow("100") << 100 << QStringLiteral("澄帆");
    QTest::newRow("below 0") << -3 << QStringLiteral("澄帆");
    QTest::newRow("above 100") << 150 << QStringLiteral("澄帆");
}

void TestLoginWindow::titleFollowsProgress()
{
    QFETCH(int, progress);
    QFETCH(QString, title);

    QVERIFY(openWindow());
    // Called by name through the meta-object, so setProgress must be a slot or invokable; if it is
    // not found, invokeMethod returns false and QVERIFY fails.
    QVERIFY(QMetaObject::invokeMethod(m_window, "setProgress", Q_ARG(int, progress)));
    QCOMPARE(m_window->windowTitle(), title);
}

// Checks what the window changes in login.html once it loads: an element removed, another kept,
// the button's text, the remember box unchecked, and jQuery kept apart from the page's own names.
void TestLoginWindow::pageScripts()
{
    QVERIFY(openWindow());
    QWebEngineView *view = viewOf(m_window);
    // The page's own title is never shown.
    QCOMPARE(view->title(), QStringLiteral("Portal sign-in"));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("澄帆"));

    QCOMPARE(runScript(view, QStringLiteral("document.getElementById('forget') === null")).toBool(), true);
    QCOMPARE(runScript(view, QStringLiteral("document.getElementById('help') !== null")).toBool(), true);
    QCOMPARE(runScript(view, QStringLiteral("document.getElementById('submitLoginBtn').value")).toString(),
             QStringLiteral("登录"));
    QCOMPARE(runScript(view, QStringLiteral("document.getElementById('rememberUserAndPwd').checked")).toBool(),
             false);
    // jQuery lives in qt.jQuery; the page's own $ stays untouched.
    QCOMPARE(runScript(view, QStringLiteral("typeof qt.jQuery")).toString(), QStringLiteral("function"));
    QCOMPARE(runScript(view, QStringLiteral("window.$")).toString(), QStringLiteral("page-dollar"));
    QCOMPARE(runScript(view, QStringLiteral("typeof window.jQuery")).toString(), QStringLiteral("undefined"));
    // Opening the login page alone must not query the user.
    QCOMPARE(m_server->requestsTo(kUserQueryPath).count(), 0);
}

void TestLoginWindow::landingSuccess_data()
{
    // userName and showUserName come out empty when they are missing or are not strings.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("showUserName");

    QTest::newRow("full record") << fixture(QStringLiteral("currentuser.json")) << "u1" << "a" << "b";
    QTest::newRow("id only") << QByteArray(R"({"ID":"u1"})") << "u1" << "" << "";
    QTest::newRow("names not strings") << QByteArray(R"({"ID":"u2","USERNAME":7,"TRUENAME":null})") << "u2" << ""
                                       << "";
    // The reply may carry CR, LF, tabs and spaces around the JSON and around its tokens.
    QTest::newRow("line breaks and blanks") << QByteArray("\r\n  {\n\t\"ID\" : \"u3\",\r\n \"TRUENAME\":\"张 三\"}  \n")
                                            << "u3" << "" << QStringLiteral("张 三");
}

void TestLoginWindow::landingSuccess()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, userId);
    QFETCH(QString, userName);
    QFETCH(QString, showUserName);

    m_userReply.body = body;
    QVERIFY(openWindow());
    QSignalSpy success(m_window.data(), &LoginWindow::loginSuccess);
    QSignalSpy fail(m_window.data(), &LoginWindow::loginFail);
    // Built from the cookies reported before the landing, which are the cookies the query is
    // expected to carry.
    const QString expectedHeader = expectedCookieHeader();

    // A /dist/ path with a fragment still counts as a landing.
    land(QStringLiteral("/dist/#/home"));
    QVERIFY(success.wait(kPageMs));
    QCOMPARE(success.count(), 1);
    QCOMPARE(fail.count(), 0);

    const QJsonObject user = success.first().at(0).toJsonObject();
    // QJsonObject returns its keys sorted, so this pins the object to exactly these three keys.
    QCOMPARE(user.keys(), QStringList({"showUserName", "userId", "userName"}));
    QCOMPARE(user.value("userId").toString(), userId);
    QCOMPARE(user.value("userName").toString(), userName);
    QCOMPARE(user.value("showUserName").toString(), showUserName);

    // The window closes and deletes itself.
    QTRY_VERIFY_WITH_TIMEOUT(m_window.isNull(), kComesWithinMs);

    const QList<FakePlatformServer::Request> queries = m_server->requestsTo(kUserQueryPath);
    QCOMPARE(queries.count(), 1);
    // The query must name this method and service.
    QCOMPARE(queries.first().query.queryItemValue("methodname"), QStringLiteral("getCurrUserInfo"));
    QCOMPARE(queries.first().query.queryItemValue("serviceid"), QStringLiteral("mlf_extuser"));
    // Only the portal's cookies, in order of arrival; other sites' cookies stay behind.
    const QByteArray header = queries.first().header("Cookie");
    QCOMPARE(QString::fromUtf8(header), expectedHeader);
    QVERIFY(header.contains("JSESSIONID=" + m_sessionValue));
    QVERIFY(header.contains("b=2"));
    QVERIFY(!header.contains("secret"));
}

void TestLoginWindow::landingFailure_data()
{
    // Failures: ID missing, empty or not a string, a body that is not JSON, an empty body, a
    // top-level array, and a reply that comes too late.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("delayMs");

    QTest::newRow("no ID") << QByteArray(R"({"USERNAME":"a","TRUENAME":"b"})") << 0;
    QTest::newRow("empty ID") << QByteArray(R"({"ID":"","USERNAME":"a"})") << 0;
    QTest::newRow("numeric ID") << QByteArray(R"({"ID":42,"USERNAME":"a"})") << 0;
    QTest::newRow("not JSON") << QByteArray("<html>session expired</html>") << 0;
    QTest::newRow("empty reply") << QByteArray() << 0;
    QTest::newRow("JSON array") << QByteArray(R"([{"ID":"u1"}])") << 0;
    // Far later than the query's second, so that a busy machine's slow start of the wait is not
    // taken for the answer.
    QTest::newRow("reply after 1000 ms") << fixture(QStringLiteral("currentuser.json")) << 10000;
}

void TestLoginWindow::landingFailure()
{
    QFETCH(QByteArray, body);
    QFETCH(int, delayMs);

    m_userReply.body = body;
    m_userReply.delayMs = delayMs;
    QVERIFY(openWindow());
    QSignalSpy success(m_window.data(), &LoginWindow::loginSuccess);
    QSignalSpy fail(m_window.data(), &LoginWindow::loginFail);
    // Started when the query reaches the server, not when the landing is asked, so it measures
    // only the window's wait for the answer.
    QElapsedTimer sinceQuery;
    connect(m_server.data(), &FakePlatformServer::requestReceived, this, [&](const QString &path) {
        if (path == kUserQueryPath)
            sinceQuery.start();
    });

    land(QStringLiteral("/dist/"));
    QVERIFY(fail.wait(kPageMs));
    if (delayMs > 0)
        QVERIFY2(sinceQuery.elapsed() < delayMs - 200, qPrintable(QString::number(sinceQuery.elapsed())));
    QCOMPARE(fail.count(), 1);
    QCOMPARE(success.count(), 0);
    // A failure does not repeat the query.
    QCOMPARE(m_server->requestsTo(kUserQueryPath).count(), 1);

    // The landing page is loaded again and the window stays open for another try.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsTo(QStringLiteral("/dist/")).count(), 2, kPageMs);
    QVERIFY(!m_window.isNull());
    QVERIFY(m_window->isVisible());
    QCOMPARE(success.count(), 0);
}

void TestLoginWindow::failedLandingThenSuccess()
{
    // An empty ID makes the first landing fail.
    m_userReply.body = R"({"ID":""})";
    QVERIFY(openWindow());
    QSignalSpy success(m_window.data(), &LoginWindow::loginSuccess);
    QSignalSpy fail(m_window.data(), &LoginWindow::loginFail);
    const QString firstHeader = expectedCookieHeader();

    land(QStringLiteral("/dist/"));
    QVERIFY(fail.wait(kPageMs));
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsTo(QStringLiteral("/dist/")).count(), 2, kPageMs);

    // The portal sets one of its cookies again: the repeat is reported and sent as well.
    const int before = m_cookieSpy->count();
    // Set for the portal's URL with no domain of its own; the store reports it again, so the spy
    // now holds b twice.
    cookieStore()->setCookie(QNetworkCookie("b", "2"), QUrl(portalUrl + QStringLiteral("/")));
    QVERIFY(QTest::qWaitFor([&] { return m_cookieSpy->count() > before; }, kPageMs));

    // The next landing asks again.
    m_userReply.body = fixture(QStringLiteral("currentuser.json"));
    // Any page under /dist/ counts as a landing.
    land(QStringLiteral("/dist/index.html"));
    QVERIFY(success.wait(kPageMs));
    QCOMPARE(success.first().at(0).toJsonObject().value("userId").toString(), QStringLiteral("u1"));

    const QList<FakePlatformServer::Request> queries = m_server->requestsTo(kUserQueryPath);
    QCOMPARE(queries.count(), 2);
    // The first query's header is unchanged by later reports.
    QCOMPARE(QString::fromUtf8(queries.at(0).header("Cookie")), firstHeader);
    const QString second = QString::fromUtf8(queries.at(1).header("Cookie"));
    QCOMPARE(second, expectedCookieHeader());
    // The second header is the first plus the new report: if the first were "JSESSIONID=s1;b=2",
    // the second would be "JSESSIONID=s1;b=2;b=2".
    QVERIFY2(second.startsWith(firstHeader + QLatin1Char(';')), qPrintable(second));
    QCOMPARE(second.split(QLatin1Char(';')).count(QStringLiteral("b=2")), 2);
    QVERIFY(!second.contains(QLatin1String("secret")));
}

// /DIST/ is served a landing page yet is not taken as a landing: no query and no signal.
void TestLoginWindow::landingIsCaseSensitive()
{
    QVERIFY(openWindow());
    QSignalSpy success(m_window.data(), &LoginWindow::loginSuccess);
    QSignalSpy fail(m_window.data(), &LoginWindow::loginFail);
    QSignalSpy loaded(viewOf(m_window), &QWebEngineView::loadFinished);

    land(QStringLiteral("/DIST/"));
    QVERIFY(loaded.wait(kPageMs));
    QCOMPARE(m_server->requestsTo(QStringLiteral("/DIST/")).count(), 1);
    QCOMPARE(m_server->requestsTo(kUserQueryPath).count(), 0);
    QCOMPARE(success.count() + fail.count(), 0);
}

void TestLoginWindow::closeDuringQuery()
{
    // Keeps the query unanswered while the window is closed from the request handler.
    m_userReply.delayMs = 600;
    QVERIFY(openWindow());
    QSignalSpy success(m_window.data(), &LoginWindow::loginSuccess);
    QSignalSpy fail(m_window.data(), &LoginWindow::loginFail);
    QSignalSpy destroyed(m_window.data(), &QObject::destroyed);
    // The window is the context, so the connection ends when the window is destroyed.
    connect(m_server.data(), &FakePlatformServer::requestReceived, m_window.data(), [this](const QString &path) {
        if (path == kUserQueryPath)
            m_window->close();
    });

    land(QStringLiteral("/dist/"));
    // Closing while the query is out deletes the window without emitting either signal.
    QVERIFY(destroyed.wait(kComesWithinMs));
    QCOMPARE(success.count(), 0);
    QCOMPARE(fail.count(), 0);
}

void TestLoginWindow::pageComesBackByItself_data()
{
    // Each fault, with the reason the status line shows after its fixed prefix.
    QTest::addColumn<PageFault>("fault");
    QTest::addColumn<QString>("reason");

    QTest::newRow("refused") << PageFault::Refused << QStringLiteral("无法连接登录门户");
    QTest::newRow("gateway 503") << PageFault::Answers503 << QStringLiteral("登录门户暂不可用(HTTP 503)");
    QTest::newRow("error page 500") << PageFault::Answers500 << QStringLiteral("登录门户处理请求时出错(HTTP 500)");
    QTest::newRow("no page") << PageFault::NoPage << QStringLiteral("登录门户的应答不是登录页面(HTTP 200)");
    QTest::newRow("hangs") << PageFault::Hangs << QStringLiteral("登录门户无应答");
    QTest::newRow("refused to the browser") << PageFault::ViewRefused << QStringLiteral("无法连接登录门户");
    QTest::newRow("hangs in the browser") << PageFault::ViewHangs << QStringLiteral("登录门户无应答");
}

// While the portal gives no login page the window says so and why, in place of the browser's
// own page; once the portal is back the page comes by itself and the log-on works.
void TestLoginWindow::pageComesBackByItself()
{
    QFETCH(PageFault, fault);
    QFETCH(QString, reason);

    // Only hanging faults need a page timeout short enough for the case; 1500 ms is used.
    const bool hangs = fault == PageFault::Hangs || fault == PageFault::ViewHangs;
    if (hangs)
        LoginWindow::setPageTimeoutMsForTesting(1500);
    // Automatic retries every 300 ms, so they come well within the waits.
    LoginWindow::setPageRetryMsForTesting(300);
    m_pageFault = fault;
    m_pageBack = false;
    // Saved so the server can start again on the same port and portalUrl stays valid.
    const quint16 port = m_server->port();
    if (fault == PageFault::Refused)
        m_server->stop();

    // Started before the window, so the log lines of its first attempt are captured.
    LogCapture capture;
    // The ticket's value must never appear in the log.
    m_window = new LoginWindow(QUrl(portalUrl + QStringLiteral("/wcm/verifyids.jsp?ticket=t-secret")));
    QSignalSpy success(m_window.data(), &LoginWindow::loginSuccess);
    m_window->resize(1200, 796);
    m_window->show();
    QWebEngineView *view = viewOf(m_window);

    // The first wait only needs the panel; the second waits for the text, which can change between
    // attempts.
    QTRY_VERIFY_WITH_TIMEOUT(shownPageStatus(m_window), kPageMs);
    QTRY_COMPARE_WITH_TIMEOUT(shownPageStatus(m_window)->text(), QStringLiteral("无法打开登录页面:") + reason, kPageMs);
    // The browser is hidden while the panel stands in its place.
    QVERIFY(!view->isVisible());
    QVERIFY(retryButton(m_window) && retryButton(m_window)->isVisible());
    QCOMPARE(m_window->windowTitle(), QStringLiteral("澄帆"));
    // The log names the page without its query, and the failure.
    QTRY_VERIFY(capture.contains(QStringLiteral("did not come: ") + reason));
    for (const LogCapture::Line &line : capture.lines())
        QVERIFY2(!line.text.contains(QLatin1String("t-secret")), qPrintable(line.text));
    QVERIFY(capture.contains(QStringLiteral("the portal login page %1/wcm/verifyids.jsp did not come").arg(portalUrl)));
    // Asked again while away, by itself.
    if (fault != PageFault::Refused) {
        const int asked = m_pageAsked;
        QTRY_VERIFY_WITH_TIMEOUT(m_pageAsked > asked, kPageMs);
        QVERIFY(shownPageStatus(m_window));
    }

    // Back, the portal has the usual time to answer.
    LoginWindow::setPageTimeoutMsForTesting(0);
    m_pageBack = true;
    if (fault == PageFault::Refused)
        QVERIFY(m_server->start(port));
    QTRY_VERIFY_WITH_TIMEOUT(view->isVisible(), kPageMs);
    QVERIFY(!shownPageStatus(m_window));
    QCOMPARE(runScript(view, QStringLiteral("document.getElementById('submitLoginBtn').value")).toString(),
             QStringLiteral("登录"));
    QVERIFY(capture.contains(QStringLiteral("the portal login page %1/wcm/verifyids.jsp answers again").arg(portalUrl)));

    land(QStringLiteral("/dist/"));
    QVERIFY(success.wait(kPageMs));
    QCOMPARE(success.first().at(0).toJsonObject().value("userId").toString(), QStringLiteral("u1"));
    // The landing after recovery queries the user once.
    QCOMPARE(m_server->requestsTo(kUserQueryPath).count(), 1);
}

// 重试, clicked, asks for the page at once, and again while it does not come.
void TestLoginWindow::retryButtonAsksAgain()
{
    // One hour keeps automatic retries out of the case's time.
    LoginWindow::setPageRetryMsForTesting(3600000); // only the button asks again
    m_pageFault = PageFault::Answers503;
    m_pageBack = false;
    m_window = new LoginWindow(QUrl(portalUrl + QStringLiteral("/wcm/verifyids.jsp")));
    m_window->resize(1200, 796);
    m_window->show();
    QWebEngineView *view = viewOf(m_window);
    // The button must also be enabled again before it is clicked.
    QTRY_VERIFY_WITH_TIMEOUT(shownPageStatus(m_window) && retryButton(m_window)->isEnabled(), kPageMs);
    // Exactly one request so far: nothing asked again without the button.
    QCOMPARE(m_pageAsked, 1);

    QTest::mouseClick(retryButton(m_window), Qt::LeftButton);
    // A click asks for the page again at once.
    QTRY_COMPARE_WITH_TIMEOUT(m_pageAsked, 2, kPageMs);
    QTRY_VERIFY_WITH_TIMEOUT(retryButton(m_window)->isEnabled(), kPageMs);
    QVERIFY(shownPageStatus(m_window)->text().contains(QStringLiteral("HTTP 503")));
    QVERIFY(!view->isVisible());

    // The next click reaches the page, and the browser replaces the panel.
    m_pageBack = true;
    QTest::mouseClick(retryButton(m_window), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(view->isVisible(), kPageMs);
    QVERIFY(!shownPageStatus(m_window));
}

// A page that came is shown when only something it brings does not come in time.
void TestLoginWindow::latePartsDoNotHideThePage()
{
    // The browser runs already: only the late picture takes the time.
    QVERIFY(openWindow());
    // The first window has already started the engine's processes; deleting it leaves only the
    // late picture to take time within the 5000 ms.
    delete m_window.data();
    LoginWindow::setPageTimeoutMsForTesting(5000);
    // The route returns m_loginPage at request time, so the new body is served to the next window.
    m_loginPage.body.replace("</body>", "<img src=\"/late.png\"></body>");
    FakePlatformServer::Reply late;
    late.stall = true;
    // The picture's request never gets an answer.
    m_server->routeReply("GET", QStringLiteral("/late.png"), late);

    LogCapture capture;
    m_window = new LoginWindow(QUrl(portalUrl + QStringLiteral("/wcm/verifyids.jsp")));
    m_window->resize(1200, 796);
    m_window->show();
    QWebEngineView *view = viewOf(m_window);
    // The page is shown although one of its parts is still out after the timeout.
    QTRY_VERIFY_WITH_TIMEOUT(view->isVisible(), kPageMs);
    QVERIFY(!shownPageStatus(m_window));
    QCOMPARE(m_server->requestsTo(QStringLiteral("/late.png")).count(), 1);
    // The log says the page was shown early and does not report it as failed.
    QVERIFY(capture.contains(QStringLiteral("is shown before all it brings has come")));
    QVERIFY(!capture.contains(QStringLiteral("did not come")));
    QCOMPARE(runScript(view, QStringLiteral("document.getElementById('submitLoginBtn').value")).toString(),
             QStringLiteral("登录"));
}

void TestLoginWindow::closeAfterLoginKeepsProgramRunning()
{
    QVERIFY(openWindow());
    // Lives on the stack for the whole of exec, so it is still there when the login succeeds.
    QQuickWindow mainWindow; // hidden until the login completes, as the main window is
    bool mainShown = false;
    // Queued, so the handler runs from the event loop after loginSuccess has returned.
    connect(m_window.data(), &LoginWindow::loginSuccess, &mainWindow, [&] {
        mainWindow.show();
        mainShown = true;
        // Code 42 can only come from this timer; if the loop ended when the login window closed,
        // exec would return earlier with another code.
        QTimer::singleShot(200, qApp, [] { qApp->exit(42); });
    }, Qt::QueuedConnection);

    // A zero-delay timer makes the landing start inside exec.
    QTimer::singleShot(0, this, [this] { land(QStringLiteral("/dist/")); });
    QTimer safety;
    safety.setSingleShot(true);
    // If nothing ends the loop, 99 after kPageMs makes the comparison fail rather than hang the
    // run.
    connect(&safety, &QTimer::timeout, qApp, [] { qApp->exit(99); });
    safety.start(kPageMs);

    const int code = qApp->exec();
    QVERIFY(mainShown);
    QCOMPARE(code, 42);
    QVERIFY(m_window.isNull());
}

void TestLoginWindow::closeByHandEndsProgram()
{
    QVERIFY(openWindow());
    // Stays hidden, so closing the login window leaves no window on screen.
    QQuickWindow mainWindow; // hidden: no login happened
    // Queued so the close happens inside exec.
    QTimer::singleShot(0, m_window.data(), &QWidget::close);
    QTimer safety;
    safety.setSingleShot(true);
    connect(&safety, &QTimer::timeout, qApp, [] { qApp->exit(99); });
    safety.start(kPageMs);

    // 0 means the loop ended by itself and not through the safety timer.
    QCOMPARE(qApp->exec(), 0);
    QTRY_VERIFY(m_window.isNull());
    // Closing by hand never queries the user.
    QCOMPARE(m_server->requestsTo(kUserQueryPath).count(), 0);
}

int main(int argc, char *argv[])
{
    // Created before any widget or web view, which both need it.
    QApplication app(argc, argv);
    TestLoginWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_loginwindow.moc"
