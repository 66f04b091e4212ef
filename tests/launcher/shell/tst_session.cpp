/*
 * Drives the shell's session end to end: each case builds a Shell over a fresh test install tree
 * (a copy of the database plus the main window document) and steers its BaseSlotsClass, while a
 * FakePlatformServer answers the HTTP routes a case sets up. initTestCase starts that server once
 * and registers the QML types and resources; init clears the server's routes and requests, makes
 * the tree, opens its database, writes the document and resets the shared globals so every case
 * starts with nobody logged in under login mode 2. Cases then check CAM_LOGIN and COM_SETTING
 * rows, the globals, root properties and the calls the named QML objects record. cleanup deletes
 * any portal windows left open before the tree goes, and loginAs is the common way in for cases
 * that need a logged-in user.
 */
#include "baseslotsclass.h"
#include "database/database.h"
#include "fakeplatformserver.h"
#include "global.h"
#include "launcherobjects.h"
#include "logcapture.h"
#include "loginuser.h"
#include "loginwindow.h"
#include "queuedmarker.h"
#include "sessionfixture.h"
#include "startupplatform.h"
#include "testinstalltree.h"
#include "testparts.h"
#include "webnet.h"
#include "waits.h"

#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QLabel>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimer>
#include <QWebEngineView>
#include <QtTest>

#include <memory>

// The shell's session over the real main window document and a copy of the shipped database:
// the three ways in, the refused logins and links, logout, the per-user settings, theme and
// start-on-power rows, the heart-beat tick and the QML bridge.

using SessionFixture::Shell;

namespace {

// The settings text a user gets before any row of theirs is stored, compared as an exact string,
// so key order and spacing matter. Its workMode 1 and counts of 5 are the values
// firstLoginStoresTheDefaultSettings expects the globals to take.
const QString kDefaultSetting = QStringLiteral(
    "{\"lastFolderRow\":0,\"selectFolderTreeIds\":\"\",\"lastFolderId\":\"_PUBLIC_DOMAIN_\","
    "\"lastFolderName\":\"公共资源\",\"lastScpInIndex\":0,\"isTopMainWindow\":false,"
    "\"dragUseHightCodeFile\":true,\"workMode\":1,\"maxUploadTaskCount\":5,\"maxDownloadTaskCount\":5}");

// The text the shown portal window tells the user above the portal's page; empty when none.
QString shownLoginNotice()
{
    // Only visible LoginWindows count, and the first one whose notice label is both visible and
    // non-empty gives the text.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (!qobject_cast<LoginWindow *>(widget) || !widget->isVisible())
            continue;
        // findChild searches every descendant for the object name, not just direct children.
        auto *label = widget->findChild<QLabel *>(QStringLiteral("loginNotice"));
        if (label && label->isVisible() && !label->text().isEmpty())
            return label->text();
    }
    // Empty both when no portal window is shown and when the shown one carries no notice.
    return QString();
}

// Counts visible portal windows only: hidden ones that are still alive are ignored. cleanup
// deletes all of them between cases, so each case starts from zero.
int loginWindowCount()
{
    int count = 0;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<LoginWindow *>(widget) && widget->isVisible())
            ++count;
    }
    return count;
}

// Gives one value per row, in row order; a row without the column yields an empty string. Example:
// rows for u1 and u2 with column "USERID" give {"u1","u2"}.
QStringList texts(const QList<QVariantMap> &rows, const QString &column)
{
    QStringList values;
    for (const QVariantMap &row : rows)
        values << row.value(column).toString();
    return values;
}

// The keys login mode 2 reads. The object carries no tenant, so under mode 2 the tenant comes from
// loginUser->tenantId ("org1" from init), as the expected rows of
// portalLoginKeepsOneRowWithoutPassword show.
QJsonObject portalObject(const QString &userId)
{
    return {{"userId", userId}, {"userName", "zs"}, {"showUserName", QStringLiteral("张三")}};
}

} // namespace

class TestSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void portalLoginKeepsOneRowWithoutPassword_data();
    void portalLoginKeepsOneRowWithoutPassword();
    void refusedLoginObjectsChangeNothing_data();
    void refusedLoginObjectsChangeNothing();
    void refusedPortalLoginIsExplained();
    void loginFromIdsNeedsARememberedLogin_data();
    void loginFromIdsNeedsARememberedLogin();
    void splashChoosesTheWayIn_data();
    void splashChoosesTheWayIn();
    void linksRunOnlyForTheirUser_data();
    void linksRunOnlyForTheirUser();
    void logoutDeletesTheUsersRows();
    void maximizedTwiceRestores();

    void firstLoginStoresTheDefaultSettings();
    void storedCountsAreBounded_data();
    void storedCountsAreBounded();
    void settingsThatApplyNothing_data();
    void settingsThatApplyNothing();
    void emptySettingsRowIsUpdated();
    void themeAndStartOnPowerRows();
    void folders_data();
    void folders();

    void heartBeatWaitsForALogin();
    void refreshResLib_data();
    void refreshResLib();
    void refreshCurrentResourceList_data();
    void refreshCurrentResourceList();
    void repliesReachTheRoot();
    void namedObjectCalls();
    void cropperPage_data();
    void cropperPage();
    void pictureSearchWithoutPicture();
    void directPortalLogin_data();
    void directPortalLogin();
    // These run the application's event loop.
    void logoutThenRestart_data();
    void logoutThenRestart();

private:
    // Logs in through the link path, which needs a remembered row: the row is added first, then
    // getLoginedUserInfo opens the "transfer" tab with an empty display name.
    void loginAs(Shell &s, const QString &tenantId, const QString &userId);

    // Started once for the whole run; init clears its routes and recorded requests, so request
    // counts only ever see the current case.
    FakePlatformServer m_server;
    // Made fresh in init and dropped in cleanup; it holds the database copy and the document that
    // each Shell loads.
    std::unique_ptr<TestInstallTree> m_tree;
};

void TestSession::initTestCase()
{
    // Must succeed before init copies baseUrl into hostAddress and portalUrl.
    QVERIFY(m_server.start());
    // Registration and the resource setup happen once, before any Shell loads the QML document.
    registerLauncherQmlTypes();
    BaseSlotsClass::setUdpPortsForTesting(0, 0);
    WebNet::setTimeoutCapForTesting(0);
    Q_INIT_RESOURCE(launcher_qml);
}

void TestSession::init()
{
    // Without this, one case's routes would answer the next case's requests and requestsTo would
    // count them too, breaking heartBeatWaitsForALogin's exact count of one.
    m_server.clearRoutes();
    m_server.clearRequests();
    m_tree = std::make_unique<TestInstallTree>();
    QVERIFY(m_tree->isValid());
    // The database is opened and the document written before any Shell is built over the tree.
    QVERIFY(SessionFixture::openDatabase(*m_tree));
    QVERIFY(SessionFixture::writeDocument(*m_tree));
    // Points the shared paths and addresses at this case's tree and server.
    installRoot = m_tree->root();
    appPath = m_tree->programDir();
    hostAddress = m_server.baseUrl();
    portalUrl = m_server.baseUrl();
    // about:blank keeps the portal window from loading any server page; only
    // refusedPortalLoginIsExplained sets a real login page.
    loginPageUrl = QStringLiteral("about:blank");
    *loginUser = LoginUserInfo();
    // Mode 2 with a tenant preset; cases that use another mode clear the tenant so nothing falls
    // back to "org1".
    loginMode = 2;
    loginUser->tenantId = QStringLiteral("org1"); // login mode 2: the organisation code
    tabTo = 0;
    needResetToResLibHome = 0;
    securityMode = 0;
    source = QStringLiteral("Launcher");
    // Counts of 12 and workMode 0 differ from the stored defaults (5, 5, 1), so a first login's
    // applying of the defaults becomes visible in the globals.
    maxUploadTaskCount = 12;
    maxDownloadTaskCount = 12;
    workMode = 0;
    dragUseHightCodeFile = true;
    viewerRunning = false;
    customerLoginCookie.clear();
}

void TestSession::cleanup()
{
    // Deletes every portal window, visible or hidden, before the tree goes, so loginWindowCount in
    // the next case does not see this case's windows.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<LoginWindow *>(widget))
            delete widget;
    }
    m_tree.reset();
}

void TestSession::loginAs(Shell &s, const QString &tenantId, const QString &userId)
{
    // The row is added before the login because getLoginedUserInfo refuses ids that have no
    // suitable stored row (see loginFromIdsNeedsARememberedLogin).
    QVERIFY(m_tree->addPortalLogin(tenantId, userId, QStringLiteral("用户"), true, false));
    // Returns whether the login went through; the empty name means the stored USERNAME is used.
    QVERIFY(s.shell->getLoginedUserInfo(tenantId, userId, QString(), QStringLiteral("transfer")));
}

void TestSession::portalLoginKeepsOneRowWithoutPassword_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QJsonObject>("login");
    QTest::addColumn<QString>("tenantId");
    QTest::addColumn<QString>("userId");

    // Mode 2 reads userId from the object; the password, token and isRemember are added so the
    // test can check what is stored and what is logged.
    QJsonObject mode2 = portalObject("u7");
    mode2.insert("password", "pw-secret-1");
    mode2.insert("token", "tok-secret-2");
    mode2.insert("isRemember", true);
    QTest::newRow("login mode 2") << 2 << mode2 << "org1" << "u7";
    // Mode 1 reads different keys: user from accountId, tenant from tenantId, token as im_token,
    // and isAutologin instead of isRemember.
    const QJsonObject mode1{{"accountId", "a9"},      {"name", "ls"},          {"tenantId", "t9"},
                            {"password", "pw-secret-1"}, {"im_token", "tok-secret-2"}, {"isAutologin", true},
                            {"showUserName", "李四"}};
    QTest::newRow("login mode 1") << 1 << mode1 << "t9" << "a9";
}

void TestSession::portalLoginKeepsOneRowWithoutPassword()
{
    QFETCH(int, mode);
    QFETCH(QJsonObject, login);
    QFETCH(QString, tenantId);
    QFETCH(QString, userId);

    loginMode = mode;
    // Another user's earlier row; after the login exactly one row remains, the new user's, so the
    // portal login replaces what was stored before.
    QVERIFY(m_tree->addPortalLogin("old", "u0", "old", true, true));
    Shell s(*m_tree);
    QVERIFY(s.window);
    QSignalSpy finished(s.shell.get(), &BaseSlotsClass::loginFinish);
    LogCapture capture;
    s.shell->authSuccessSlot(login);

    QCOMPARE(finished.count(), 1);
    QVERIFY(s.shell->isLoggedIn());
    QVERIFY(s.window->isVisible());
    QCOMPARE(s.rootProperty("currentTab").toString(), QStringLiteral("transfer"));
    QCOMPARE(loginUser->userId, userId);
    QCOMPARE(loginUser->tenantId, tenantId);
    const QList<QVariantMap> rows = m_tree->rows("CAM_LOGIN");
    QCOMPARE(rows.size(), 1);
    // TYPE "0" marks a portal login row; the link-login rows in later data use "1".
    QCOMPARE(rows.first().value("TYPE").toString(), QStringLiteral("0"));
    // Stored without a password even though the login object carried one.
    QCOMPARE(rows.first().value("PASSWORD").toString(), QString());
    QCOMPARE(rows.first().value("USERID").toString(), userId);
    QCOMPARE(rows.first().value("TENANTID").toString(), tenantId);
    // Only the id's length is fixed, at 36 characters, not its value.
    QCOMPARE(rows.first().value("ID").toString().size(), 36);
    // A key that is absent reads as false, so "0": mode 2 stores REMEMBER 1 and AUTOLOGIN 0, mode
    // 1 the other way round.
    QCOMPARE(rows.first().value("REMEMBER").toString(), login.value("isRemember").toBool() ? "1" : "0");
    QCOMPARE(rows.first().value("AUTOLOGIN").toString(), login.value("isAutologin").toBool() ? "1" : "0");
    // The header lists the user as "userId|showUserName", e.g. "u7|" followed by the display name.
    QCOMPARE(s.named("launcherHeaderObjName")->property("shownUsers").toStringList(),
             QStringList{userId + "|" + login.value("showUserName").toString()});
    // The secrets of the login object never reach the log.
    for (const LogCapture::Line &line : capture.lines()) {
        QVERIFY2(!line.text.contains("pw-secret-1") && !line.text.contains("tok-secret-2"), qPrintable(line.text));
    }
    QVERIFY(capture.contains("Call the c++ authSuccessSlot:"));
    // A second login object in the same run changes nothing.
    s.shell->authSuccessSlot(portalObject("u8"));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(loginUser->userId, userId);
}

void TestSession::refusedLoginObjectsChangeNothing_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QJsonObject>("login");
    // Mode 1 refuses the portal window's keys because it needs accountId and tenantId, which they
    // lack.
    QTest::newRow("login mode 1 fed the portal window's keys") << 1 << portalObject("u7");
    QTest::newRow("login mode 1 without a tenant")
        << 1 << QJsonObject{{"accountId", "a9"}, {"name", "ls"}, {"showUserName", "李四"}};
    QTest::newRow("login mode 2 without a user id") << 2 << QJsonObject{{"userName", "zs"}, {"showUserName", "张三"}};
    QTest::newRow("login mode 3") << 3 << portalObject("u7");
    // Under mode 2 an empty object has no userId either, so it is refused.
    QTest::newRow("empty object") << 2 << QJsonObject();
}

void TestSession::refusedLoginObjectsChangeNothing()
{
    QFETCH(int, mode);
    QFETCH(QJsonObject, login);
    loginMode = mode;
    // Only mode 2 may take its tenant from loginUser; otherwise init's "org1" would complete a
    // login that has to be refused.
    if (mode != 2)
        loginUser->tenantId.clear();
    // A row that must survive the refused login unchanged, compared below against the snapshot
    // taken before.
    QVERIFY(m_tree->addPortalLogin("old", "u0", "old", true, false));
    const QList<QVariantMap> before = m_tree->rows("CAM_LOGIN");

    Shell s(*m_tree);
    QSignalSpy finished(s.shell.get(), &BaseSlotsClass::loginFinish);
    LogCapture capture;
    s.shell->authSuccessSlot(login);

    QCOMPARE(finished.count(), 0);
    QVERIFY(!s.shell->isLoggedIn());
    QVERIFY(!s.window->isVisible());
    QCOMPARE(m_tree->rows("CAM_LOGIN"), before);
    // A refused login writes no settings row either.
    QVERIFY(m_tree->rows("COM_SETTING").isEmpty());
    QVERIFY(loginUser->userId.isEmpty());
    QVERIFY(capture.contains("nobody is logged in"));
    // The refusal shows the portal window again with a notice that begins with a fixed text, which
    // is what the prefix check looks for.
    QCOMPARE(loginWindowCount(), 1); // the portal window opens again, saying why
    QVERIFY2(shownLoginNotice().startsWith(QStringLiteral("登录未完成")), qPrintable(shownLoginNotice()));
}

// Login mode 1 needs an account id and a tenant id that the portal's answer does not carry: the
// user who has logged in on the portal page is told, in the portal window shown again, why the
// log-on did not complete.
void TestSession::refusedPortalLoginIsExplained()
{
    loginMode = 1;
    loginUser->tenantId.clear();
    // Both the login page and the landing page answer with a bare HTML body, so the web view can
    // load either.
    for (const char *path : {"/wcm/verifyids.jsp", "/dist/index.html"}) {
        FakePlatformServer::Reply page;
        page.body = "<html><body>portal</body></html>";
        page.contentType = "text/html;charset=UTF-8";
        m_server.routeReply("GET", QString::fromLatin1(path), page);
    }
    // The user-info answer names the user but carries neither account id nor tenant id, which mode
    // 1 needs, so the log-on cannot complete.
    m_server.routeJson("GET", "/wcm/mlfcenter.do",
                       QJsonDocument(QJsonObject{{"ID", "u7"}, {"USERNAME", "zs"}, {"TRUENAME", QStringLiteral("张三")}})
                           .toJson());
    loginPageUrl = m_server.baseUrl() + QStringLiteral("/wcm/verifyids.jsp");

    Shell s(*m_tree);
    QSignalSpy finished(s.shell.get(), &BaseSlotsClass::loginFinish);
    LogCapture capture;
    // With no stored row the splash shows the portal window, at first without a notice.
    s.shell->splash(false);
    QCOMPARE(loginWindowCount(), 1);
    QVERIFY(shownLoginNotice().isEmpty());
    // The portal's page goes to the portal's landing address once the user has logged in there;
    // the window asks the portal who that is.
    QWebEngineView *page = nullptr;
    // Picks the web view inside the visible portal window; the count check above ensures there is
    // only one.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<LoginWindow *>(widget) && widget->isVisible())
            page = widget->findChild<QWebEngineView *>();
    }
    QVERIFY(page);
    QTRY_VERIFY(page->isVisible()); // the portal's page is on screen: the user can log in on it
    // Loading the landing page stands for the portal moving on after the user's login there; this
    // is what makes the window query mlfcenter.do.
    page->load(QUrl(m_server.baseUrl() + QStringLiteral("/dist/index.html")));
    // The notice only appears once the page load and the user-info request have finished, hence
    // the timed waits.
    QTRY_VERIFY_WITH_TIMEOUT(capture.contains("nobody is logged in"), kComesWithinMs);
    QTRY_COMPARE(loginWindowCount(), 1);
    QTRY_VERIFY(shownLoginNotice().contains(QStringLiteral("登录未完成")));
    QVERIFY2(shownLoginNotice().contains(QStringLiteral("账号或租户标识")), qPrintable(shownLoginNotice()));
    QCOMPARE(finished.count(), 0);
    QVERIFY(!s.shell->isLoggedIn());
}

void TestSession::loginFromIdsNeedsARememberedLogin_data()
{
    QTest::addColumn<QString>("rowType");     // empty: no row
    QTest::addColumn<QString>("remember");
    QTest::addColumn<QString>("autoLogin");
    QTest::addColumn<QString>("tenantId");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<bool>("loggedIn");
    // A row is accepted when REMEMBER or AUTOLOGIN is "1"; with AUTOLOGIN set, TYPE "1" is
    // accepted too. Both ids must match the row (tn1, u1) and neither may be empty.
    QTest::newRow("remembered portal login") << "0" << "1" << "0" << "tn1" << "u1" << true;
    QTest::newRow("automatic portal login") << "0" << "0" << "1" << "tn1" << "u1" << true;
    QTest::newRow("automatic login of any type") << "1" << "0" << "1" << "tn1" << "u1" << true;
    QTest::newRow("portal login remembered nowhere") << "0" << "0" << "0" << "tn1" << "u1" << false;
    QTest::newRow("row of an earlier link login") << "1" << "0" << "0" << "tn1" << "u1" << false;
    QTest::newRow("no row") << "" << "" << "" << "tn1" << "u1" << false;
    QTest::newRow("row of another tenant") << "0" << "1" << "1" << "tn2" << "u1" << false;
    QTest::newRow("empty user id") << "0" << "1" << "1" << "tn1" << "" << false;
    QTest::newRow("empty tenant id") << "0" << "1" << "1" << "" << "u1" << false;
}

void TestSession::loginFromIdsNeedsARememberedLogin()
{
    QFETCH(QString, rowType);
    QFETCH(QString, remember);
    QFETCH(QString, autoLogin);
    QFETCH(QString, tenantId);
    QFETCH(QString, userId);
    QFETCH(bool, loggedIn);
    if (!rowType.isEmpty())
        QVERIFY(m_tree->addRow("CAM_LOGIN", {{"ID", "r1"}, {"TENANTID", "tn1"}, {"USERID", "u1"},
                                             {"USERNAME", QStringLiteral("库里的名字")}, {"TYPE", rowType},
                                             {"REMEMBER", remember}, {"AUTOLOGIN", autoLogin}, {"PASSWORD", ""}}));
    const QList<QVariantMap> before = m_tree->rows("CAM_LOGIN");
    Shell s(*m_tree);
    QSignalSpy finished(s.shell.get(), &BaseSlotsClass::loginFinish);

    // The name passed with the link is not used: a successful login takes the stored USERNAME, and
    // the tab comes from the link ("download").
    QCOMPARE(s.shell->getLoginedUserInfo(tenantId, userId, QStringLiteral("链接里的名字"), "download"), loggedIn);
    QCOMPARE(finished.count(), loggedIn ? 1 : 0);
    QCOMPARE(s.window->isVisible(), loggedIn);
    // Whether it succeeds or not, a link login neither adds nor changes rows.
    QCOMPARE(m_tree->rows("CAM_LOGIN"), before); // a link login adds no row
    if (loggedIn) {
        QCOMPARE(loginUser->userName, QStringLiteral("库里的名字"));
        QCOMPARE(s.rootProperty("currentTab").toString(), QStringLiteral("download"));
    } else {
        QVERIFY(loginUser->userId.isEmpty());
    }
}

void TestSession::splashChoosesTheWayIn_data()
{
    QTest::addColumn<QString>("rowType"); // empty: no row
    QTest::addColumn<bool>("remember");
    QTest::addColumn<bool>("autoLogin");
    QTest::addColumn<bool>("powerAutoLogin");
    QTest::addColumn<bool>("loggedIn");
    // The splash logs in when the row has AUTOLOGIN set, or when the restart flag powerAutoLogin
    // is given and a row of either type exists; REMEMBER alone shows the portal window.
    QTest::newRow("no row") << "" << false << false << false << false;
    QTest::newRow("automatic login") << "0" << false << true << false << true;
    QTest::newRow("automatic login, row of type 1") << "1" << false << true << false << true;
    QTest::newRow("remember only") << "0" << true << false << false << false;
    QTest::newRow("neither flag") << "0" << false << false << false << false;
    QTest::newRow("restart with automatic login") << "0" << false << false << true << true;
    QTest::newRow("restart with automatic login, row of type 1") << "1" << false << false << true << true;
    QTest::newRow("restart with automatic login, no row") << "" << false << false << true << false;
}

void TestSession::splashChoosesTheWayIn()
{
    QFETCH(QString, rowType);
    QFETCH(bool, remember);
    QFETCH(bool, autoLogin);
    QFETCH(bool, powerAutoLogin);
    QFETCH(bool, loggedIn);
    const bool row = !rowType.isEmpty();
    if (row)
        QVERIFY(m_tree->addRow("CAM_LOGIN", {{"ID", "r1"}, {"TENANTID", "tn1"}, {"USERID", "u1"}, {"USERNAME", "n1"},
                                             {"TYPE", rowType}, {"REMEMBER", remember ? "1" : "0"},
                                             {"AUTOLOGIN", autoLogin ? "1" : "0"}, {"PASSWORD", ""}}));
    Shell s(*m_tree);
    LogCapture capture;
    // The argument is the restart flag; it counts only when a row exists, as the last data row
    // shows.
    s.shell->splash(powerAutoLogin);
    QCOMPARE(s.shell->isLoggedIn(), loggedIn);
    QCOMPARE(capture.contains("to AUTO LOGIN"), loggedIn);
    QCOMPARE(loginWindowCount(), loggedIn ? 0 : 1);
    // The logged user id is the row's only when a row exists and some flag is set, while bRemember
    // echoes REMEMBER alone. Example: "remember only" logs "userID:u1 bRemember:1" yet does not
    // log in.
    QVERIFY(capture.contains(QStringLiteral("userID:%1 bRemember:%2")
                                 .arg(row && (remember || autoLogin || powerAutoLogin) ? "u1" : "")
                                 .arg(remember ? 1 : 0)));
    if (loggedIn) {
        QCOMPARE(loginUser->userId, QStringLiteral("u1"));
        QCOMPARE(s.rootProperty("currentTab").toString(), QStringLiteral("transfer"));
    }
}

void TestSession::linksRunOnlyForTheirUser_data()
{
    QTest::addColumn<QString>("loginBefore"); // user logged in before the link, empty: nobody
    QTest::addColumn<QString>("linkUser");
    QTest::addColumn<QString>("loginAfter");  // user of a portal login after the link
    QTest::addColumn<bool>("runs");
    QTest::newRow("logged-in user's link") << "u1" << "u1" << "" << true;
    QTest::newRow("another user's link") << "u1" << "u2" << "" << false;
    QTest::newRow("link without ids") << "u1" << "" << "" << false;
    QTest::newRow("waits for its user's login") << "" << "u3" << "u3" << true;
    QTest::newRow("another user logs in") << "" << "u3" << "u4" << false;
    QTest::newRow("nobody logs in") << "" << "u3" << "" << false;
}

void TestSession::linksRunOnlyForTheirUser()
{
    QFETCH(QString, loginBefore);
    QFETCH(QString, linkUser);
    QFETCH(QString, loginAfter);
    QFETCH(bool, runs);

    Shell s(*m_tree);
    if (!loginBefore.isEmpty())
        loginAs(s, "org1", loginBefore);
    LogCapture capture;
    int ran = 0;
    // A link without a user id also gets an empty tenant; the lambda counts how many times the
    // link's action ran.
    s.shell->runForLinkUser(linkUser.isEmpty() ? QString() : QStringLiteral("org1"), linkUser, [&ran] { ++ran; });
    if (!loginAfter.isEmpty())
        s.shell->authSuccessSlot(portalObject(loginAfter));
    // The helper is expected to return true once the calls the login queued on the shell have run,
    // so ran is final before it is compared.
    QVERIFY(runQueuedBefore(s.shell.get())); // the links the login queued have run
    QCOMPARE(ran, runs ? 1 : 0);
    // A refusal is only logged and shown when someone was logged in, before or after; with nobody
    // logging in the link just waits. Example: "nobody logs in" gives runs false and no toast.
    const bool refused = !runs && (!loginBefore.isEmpty() || !loginAfter.isEmpty());
    QCOMPARE(capture.contains("link refused"), refused);
    QCOMPARE(s.rootProperty("toasts").toStringList().size(), refused ? 1 : 0);
}

void TestSession::logoutDeletesTheUsersRows()
{
    // u2's row must outlive u1's logout: logout deletes only the rows of the user logging out.
    QVERIFY(m_tree->addPortalLogin("org1", "u2", "other", false, false));
    Shell s(*m_tree);
    loginAs(s, "org1", "u1");
    s.shell->logout();
    QCOMPARE(texts(m_tree->rows("CAM_LOGIN"), "USERID"), QStringList{"u2"});
    // Logout also clears the in-memory user: id, name and password.
    QVERIFY(loginUser->userId.isEmpty());
    QVERIFY(loginUser->userName.isEmpty());
    QVERIFY(loginUser->password.isEmpty());
}

void TestSession::maximizedTwiceRestores()
{
    Shell s(*m_tree);
    s.window->show();
    // The same call maximizes and, on the next call, restores; the state is awaited with QTRY
    // because the window system applies it later.
    s.shell->qmLSlot("maximized");
    QTRY_VERIFY(s.window->windowState() & Qt::WindowMaximized);
    s.shell->qmLSlot("maximized");
    QTRY_VERIFY(!(s.window->windowState() & Qt::WindowMaximized));
}

void TestSession::firstLoginStoresTheDefaultSettings()
{
    Shell s(*m_tree);
    QSignalSpy changed(s.shell.get(), &BaseSlotsClass::notifySettingDataSetChanged);
    // The default text comes back even with nobody logged in and no row stored.
    QCOMPARE(s.shell->getMySetting(), kDefaultSetting); // before any login too
    loginAs(s, "org1", "u1");
    const QList<QVariantMap> rows = m_tree->rows("COM_SETTING");
    // The first login stores exactly one row, keyed by the user's tenant and id, with the default
    // text.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value("CONTENT").toString(), kDefaultSetting);
    QCOMPARE(rows.first().value("TENANTID").toString(), QStringLiteral("org1"));
    QCOMPARE(rows.first().value("USERID").toString(), QStringLiteral("u1"));
    // One change signal for the first login, and the defaults are applied: workMode 0→1, counts
    // 12→5.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(workMode, 1);
    QCOMPARE(maxUploadTaskCount, 5);
    QCOMPARE(maxDownloadTaskCount, 5);
    QVERIFY(dragUseHightCodeFile);
}

void TestSession::storedCountsAreBounded_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("upload");
    QTest::addColumn<int>("download");
    // Counts are clamped to 1..12: 20 and 13 become 12, 0 and -4 become 1. A string "8", a
    // fraction 7.5 or a missing key are not taken as numbers and give 1.
    QTest::newRow("above 12") << "{\"maxUploadTaskCount\":20,\"maxDownloadTaskCount\":13}" << 12 << 12;
    QTest::newRow("zero and negative") << "{\"maxUploadTaskCount\":0,\"maxDownloadTaskCount\":-4}" << 1 << 1;
    QTest::newRow("inside the bounds") << "{\"maxUploadTaskCount\":1,\"maxDownloadTaskCount\":12}" << 1 << 12;
    QTest::newRow("not numbers") << "{\"maxUploadTaskCount\":\"8\",\"maxDownloadTaskCount\":7.5}" << 1 << 1;
    QTest::newRow("missing keys") << "{}" << 1 << 1;
}

void TestSession::storedCountsAreBounded()
{
    QFETCH(QString, content);
    QFETCH(int, upload);
    QFETCH(int, download);
    Shell s(*m_tree);
    loginAs(s, "org1", "u1");
    QVERIFY(s.shell->saveOrUpdateMySetting(content));
    QCOMPARE(maxUploadTaskCount, upload);
    QCOMPARE(maxDownloadTaskCount, download);
    // Only the applied values are bounded; the stored text is kept exactly as it was given.
    QCOMPARE(s.shell->getMySetting(), content); // stored as given
}

void TestSession::settingsThatApplyNothing_data()
{
    QTest::addColumn<QString>("content");
    // Null values and text that is not JSON must change none of the globals set just before.
    QTest::newRow("null values") << "{\"workMode\":null,\"maxUploadTaskCount\":null,\"maxDownloadTaskCount\":null,"
                                    "\"dragUseHightCodeFile\":null,\"isTopMainWindow\":null}";
    QTest::newRow("not JSON") << "workMode=0";
}

void TestSession::settingsThatApplyNothing()
{
    QFETCH(QString, content);
    Shell s(*m_tree);
    loginAs(s, "org1", "u1");
    // Known non-default values are stored first, so any change by the second save would show up.
    QVERIFY(s.shell->saveOrUpdateMySetting("{\"workMode\":0,\"maxUploadTaskCount\":3,\"maxDownloadTaskCount\":4,"
                                           "\"dragUseHightCodeFile\":false}"));
    QObject *toolBar = s.named("panToolsBarCombObjectName");
    // Tab 0 is the production library, so a refresh the second save triggered would add to this
    // toolbar's recorded calls; the count is taken before that save.
    s.shell->updateCurrentTab(0);
    const int refreshes = toolBar->property("refreshes").toList().size();
    QVERIFY(s.shell->saveOrUpdateMySetting(content));
    QCOMPARE(workMode, 0);
    QCOMPARE(maxUploadTaskCount, 3);
    QCOMPARE(maxDownloadTaskCount, 4);
    QVERIFY(!dragUseHightCodeFile);
    QCOMPARE(toolBar->property("refreshes").toList().size(), refreshes);
    QCOMPARE(s.shell->getMySetting(), content);
}

void TestSession::emptySettingsRowIsUpdated()
{
    // An existing row with empty content is updated in place on login: still one row, now with the
    // defaults and an UPDATE_TIME.
    QVERIFY(m_tree->addRow("COM_SETTING", {{"TENANTID", "org1"}, {"USERID", "u1"}, {"CONTENT", ""}}));
    Shell s(*m_tree);
    loginAs(s, "org1", "u1");
    const QList<QVariantMap> rows = m_tree->rows("COM_SETTING");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value("CONTENT").toString(), kDefaultSetting);
    QVERIFY(!rows.first().value("UPDATE_TIME").toString().isEmpty());
}

void TestSession::themeAndStartOnPowerRows()
{
    Shell s(*m_tree);
    // A value the read must overwrite: with no theme row, getTheme returns 0 and sets themeNumber
    // to 0 as well.
    themeNumber = 5;
    QCOMPARE(s.shell->getTheme(), 0);
    QCOMPARE(themeNumber, 0);
    QVERIFY(!s.shell->isStartOnPower());

    // Updating twice with the same theme still leaves one theme row, as the count of two rows
    // below shows.
    s.shell->updateTheme(1);
    s.shell->updateTheme(1);
    s.shell->enableStartOnPower(true);
    QCOMPARE(s.shell->getTheme(), 1);
    QVERIFY(s.shell->isStartOnPower());
    s.shell->enableStartOnPower(false);
    QVERIFY(!s.shell->isStartOnPower());

    const QList<QVariantMap> rows = m_tree->rows("COM_SETTING");
    // Theme and start-on-power live in COM_SETTING under fixed tenant names with user "admin", not
    // under the logged-in user; turning start-on-power off stores "0" in the same row.
    QCOMPARE(rows.size(), 2);
    QCOMPARE(texts(rows, "TENANTID"),
             QStringList({"DefaultTenant-Admin-Theme", "DefaultTenant-Admin-StartOnPower"}));
    QCOMPARE(texts(rows, "USERID"), QStringList({"admin", "admin"}));
    QCOMPARE(texts(rows, "CONTENT"), QStringList({"1", "0"}));

    // Only "1" means on.
    QCOMPARE(localDatabase->update(DbName::ComSetting, {{DbName::TenantId, DbName::StartOnPowerTenant}},
                                   {{DbName::Content, "2"}}),
             1);
    QVERIFY(!s.shell->isStartOnPower());
}

void TestSession::folders_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("downloadPath");
    QTest::addColumn<QString>("dragPath");
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Without stored folders, downloads go to DownloadPath under the desktop and drags use the
    // desktop itself, both in native separators.
    QTest::newRow("defaults") << kDefaultSetting << QDir::toNativeSeparators(desktop + "/DownloadPath")
                              << QDir::toNativeSeparators(desktop);
    QTest::newRow("chosen folders") << "{\"downloadPath\":\"D:/media/in\",\"dragPath\":\"/srv/drag\"}"
                                    << QDir::toNativeSeparators("D:/media/in") << QDir::toNativeSeparators("/srv/drag");
    // A download path that is not a string and an empty drag path both fall back to the defaults.
    QTest::newRow("not strings") << "{\"downloadPath\":5,\"dragPath\":\"\"}"
                                 << QDir::toNativeSeparators(desktop + "/DownloadPath")
                                 << QDir::toNativeSeparators(desktop);
}

void TestSession::folders()
{
    QFETCH(QString, content);
    QFETCH(QString, downloadPath);
    QFETCH(QString, dragPath);
    Shell s(*m_tree);
    loginAs(s, "org1", "u1");
    QVERIFY(s.shell->saveOrUpdateMySetting(content));
    QCOMPARE(s.shell->getDownloadPath(), downloadPath);
    QCOMPARE(s.shell->getDragPath(), dragPath);
    // checkDragPath accepts an existing folder (the tree root) and refuses a path that does not
    // exist.
    QVERIFY(s.shell->checkDragPath(m_tree->root()));
    QVERIFY(!s.shell->checkDragPath(m_tree->path("nothing")));
}

void TestSession::heartBeatWaitsForALogin()
{
    // The source name tells a beat sent before the login from the one after it.
    source = QStringLiteral("before-login");
    m_server.routeJson("GET", "/api/survivalNotice", "{}");
    Shell s(*m_tree);
    // Sent with nobody logged in; the route is set, so it would be recorded if it went out.
    s.shell->sendHeart();

    loginAs(s, "org1", "u1");
    source = QStringLiteral("采集端");
    s.shell->sendHeart();
    // Once this beat is in, one sent before it has had as long to arrive.
    const auto afterLogin = [this] {
        for (const FakePlatformServer::Request &request : m_server.requestsTo("/api/survivalNotice")) {
            if (request.header("source") == QStringLiteral("采集端").toUtf8())
                return true;
        }
        return false;
    };
    QTRY_VERIFY(afterLogin());
    // Only the beat after the login reached the server: the one before was never sent.
    QCOMPARE(m_server.requestsTo("/api/survivalNotice").size(), 1);
    // The source name goes out as its UTF-8 bytes, once.
    QCOMPARE(m_server.requestsTo("/api/survivalNotice").first().header("source"), QStringLiteral("采集端").toUtf8());
}

void TestSession::refreshResLib_data()
{
    QTest::addColumn<QString>("navPath");
    QTest::addColumn<int>("tab");
    // The shown folder is given by the recorded navigation path; a refresh follows only for
    // uploads into that folder or new subfolders directly under it. Example: uploads into "A" with
    // "B\C", "B" and "B\D" refresh once, uploads into "B" and "E" twice.
    QTest::addColumn<QStringList>("uploads"); // "path|relativeFolder" of finished uploads, in order
    QTest::addColumn<int>("production");
    QTest::addColumn<int>("asset");

    QTest::newRow("the folder shown") << "abc\\A" << 0 << QStringList{"\\公共资源\\A|"} << 1 << 0;
    QTest::newRow("a new subfolder, once") << "abc\\A" << 0
                                           << QStringList{"\\公共资源\\A|B\\C", "\\公共资源\\A|B", "\\公共资源\\A|B\\D"}
                                           << 1 << 0;
    QTest::newRow("two subfolders") << "abc\\A" << 0 << QStringList{"\\公共资源\\A|B", "\\公共资源\\A|E"} << 2 << 0;
    QTest::newRow("another folder") << "abc\\X" << 0 << QStringList{"\\公共资源\\A|", "\\公共资源\\A|B"} << 0 << 0;
    // An empty upload path matches no shown folder, whatever its relative folder.
    QTest::newRow("empty path") << "abc\\A" << 0 << QStringList{"|B"} << 0 << 0;
    // On tab 2 the same upload refreshes the asset library's toolbar instead of the production
    // one.
    QTest::newRow("tasks tab targets the asset library") << "abc\\A" << 2 << QStringList{"\\公共资源\\A|"} << 0 << 1;
}

void TestSession::refreshResLib()
{
    QFETCH(QString, navPath);
    QFETCH(int, tab);
    QFETCH(QStringList, uploads);
    QFETCH(int, production);
    QFETCH(int, asset);
    Shell s(*m_tree);
    // Refreshes are held back by 30 ms, so none have happened by the time of the check below.
    s.shell->setRefreshDelayForTesting(30);
    s.shell->recordCurrentNavPath(navPath);
    s.shell->updateCurrentTab(tab);
    for (const QString &upload : uploads)
        s.shell->refreshResLib(upload.section('|', 0, 0), upload.section('|', 1));
    QObject *productionBar = s.named("panToolsBarCombObjectName");
    QObject *assetBar = s.named("assetPanToolsBarCombObjectName");
    QCOMPARE(productionBar->property("refreshes").toList().size(), 0); // delayed
    // When zero refreshes are expected, the QTRY comparisons would pass at once; the 60 ms wait
    // makes them check after any held-back refresh had to fire.
    if (production == 0 && asset == 0) {
        // A timer set now for longer than the delay fires after any refresh the delay held back.
        bool passed = false;
        QTimer::singleShot(60, s.shell.get(), [&passed] { passed = true; });
        QTRY_VERIFY(passed);
    }
    QTRY_COMPARE(productionBar->property("refreshes").toList().size(), production);
    QTRY_COMPARE(assetBar->property("refreshes").toList().size(), asset);
    // Every refresh, on either toolbar, is called with the arguments (true, false).
    for (const QVariant &call : productionBar->property("refreshes").toList() + assetBar->property("refreshes").toList())
        QCOMPARE(call.toList(), QVariantList({true, false}));
}

void TestSession::refreshCurrentResourceList_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("production");
    QTest::addColumn<int>("asset");
    // Tab 0 refreshes the production toolbar, tab 1 the asset one, and tab 2 neither, unlike
    // refreshResLib where tab 2 targets the asset library.
    QTest::newRow("production library") << 0 << 1 << 0;
    QTest::newRow("asset library") << 1 << 0 << 1;
    QTest::newRow("tasks") << 2 << 0 << 0;
}

void TestSession::refreshCurrentResourceList()
{
    QFETCH(int, tab);
    QFETCH(int, production);
    QFETCH(int, asset);
    Shell s(*m_tree);
    s.shell->updateCurrentTab(tab);
    // Refreshes at once: the counts are compared without waiting.
    s.shell->refreshCurrentResourceList(true);
    const QVariantList productionCalls = s.named("panToolsBarCombObjectName")->property("refreshes").toList();
    const QVariantList assetCalls = s.named("assetPanToolsBarCombObjectName")->property("refreshes").toList();
    QCOMPARE(productionCalls.size(), production);
    QCOMPARE(assetCalls.size(), asset);
    for (const QVariant &call : productionCalls + assetCalls)
        QCOMPARE(call.toList(), QVariantList({true, false}));
}

void TestSession::repliesReachTheRoot()
{
    Shell s(*m_tree);
    LogCapture capture;
    // Valid and malformed replies are mixed; the malformed ones must be ignored without any
    // warning (checked at the end). The word list is keyed by lwId as the string "7", holding the
    // word ids.
    s.shell->loadLimitedWordSlot(R"({"lwId":7,"wordItemList":[{"id":"w1"},{"id":"w2"}]})");
    s.shell->loadLimitedWordSlot("[1,2]");
    s.shell->loadScpInListSlot(R"({"scpInList":[{"id":"s1"}]})");
    s.shell->loadScpInListSlot("not json");
    s.shell->loadOperationGroup(QJsonObject{{"operationGroupList", QJsonArray{QJsonObject{{"id", "g"}}}}});
    // A ccList that is not an array gives an empty classification list.
    s.shell->loadResourceClassify(QJsonObject{{"ccList", "not an array"}});
    s.shell->getUserSecuritySlot(QStringLiteral("密级"));
    // Queued: nothing yet.
    QCOMPARE(s.rootProperty("scpInList").toList().size(), 0);
    QTRY_COMPARE(s.rootProperty("scpInList").toList().size(), 1);
    QCOMPARE(s.rootProperty("limitedWordMap").toMap(), QVariantMap({{"7", QVariantList{"w1", "w2"}}}));
    QCOMPARE(s.rootProperty("operationGroupList").toList().size(), 1);
    QCOMPARE(s.rootProperty("resourceClassify").toList(), QVariantList());
    QCOMPARE(s.rootProperty("securityName").toString(), QStringLiteral("密级"));
    // Setting the security name switches the root's securityMode to 1.
    QCOMPARE(s.rootProperty("securityMode").toInt(), 1);
    QVERIFY2(capture.warnings().isEmpty(), qPrintable(capture.warnings().join('\n')));
}

void TestSession::namedObjectCalls()
{
    Shell s(*m_tree);
    LogCapture capture;
    // showToast returns nothing, so the result is an empty QVariant, while the root records the
    // toast.
    QCOMPARE(s.shell->callQmlFunc("showToast", QStringLiteral("你好")), QVariant());
    QCOMPARE(s.rootProperty("toasts").toStringList(), QStringList{QStringLiteral("你好")});
    QVERIFY(capture.contains("callQmlFunc param:"));

    // The boolean picks the library: true goes to the asset library's path bar at once, false to
    // the production one, queued.
    s.shell->appendFolderPath(QJsonObject{{"id", "f"}}, true);
    s.shell->refreshFolderPath(QJsonArray(), false);
    QCOMPARE(s.named("assetLibPathNavObjName")->property("calls").toStringList(), QStringList{"append"});
    QCOMPARE(s.named("pathNavObjName")->property("calls").toStringList(), QStringList()); // queued
    QTRY_COMPARE(s.named("pathNavObjName")->property("calls").toStringList(), QStringList{"refresh"});

    // Clearing sends one page, with false first and an empty page object second.
    s.shell->clearResourceFileList();
    const QVariantList pages = s.named("resoureLibFileListObjectName")->property("pages").toList();
    QCOMPARE(pages.size(), 1);
    QCOMPARE(pages.first().toList().first().toBool(), false);
    const QJsonObject empty = QJsonDocument::fromJson(pages.first().toList().at(1).toString().toUtf8()).object();
    QCOMPARE(empty, QJsonObject({{"totalCount", 0}, {"currentPage", 0}, {"totalPage", 0}, {"resourceList", QJsonArray()}}));

    // The asset library's list receives the page queued, hence the wait.
    s.shell->refreshResourceFileList(true, "{}", true);
    QTRY_COMPARE(s.named("assetLibFileListObjectName")->property("pages").toList().size(), 1);
    // Censor rules go to the production library's file list, at once.
    s.shell->setCensorRules(QJsonArray{"r1"});
    QCOMPARE(s.named("resoureLibFileListObjectName")->property("censorRules").toStringList(), QStringList{"r1"});

    // false targets the production search box and true the asset library's; the id list is passed
    // through unchanged, an empty one as "".
    s.shell->imageSearchFailSlot("id1,id2", false);
    s.shell->imageSearchFailSlot(QString(), true);
    QTRY_COMPARE(s.named("searchBoxObjectName")->property("results").toStringList(), QStringList{"id1,id2"});
    QTRY_COMPARE(s.named("assetLibSearchBoxObjectName")->property("results").toStringList(), QStringList{""});
    QVERIFY2(capture.warnings().isEmpty(), qPrintable(capture.warnings().join('\n')));
}

void TestSession::cropperPage_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<QString>("page");
    // Theme 0 gets the light page; every other theme, including 7, gets the dark page.
    QTest::newRow("light") << 0 << "/html/cropper.html";
    QTest::newRow("dark") << 1 << "/html/cropper-back.html";
    QTest::newRow("any other theme") << 7 << "/html/cropper-back.html";
}

void TestSession::cropperPage()
{
    QFETCH(int, theme);
    QFETCH(QString, page);
    BaseSlotsClass shell(nullptr, nullptr);
    // appPath ends with a slash, yet the expected URL has a single slash between the folder and
    // the page.
    appPath = m_tree->programDir() + "/";
    QCOMPARE(shell.getHtmlUrl(theme), QUrl::fromLocalFile(m_tree->programDir() + page));
}

void TestSession::pictureSearchWithoutPicture()
{
    BaseSlotsClass shell(nullptr, nullptr);
    LogCapture capture;
    shell.toPicSearchResource(QString());
    shell.toFaceSearchResource(QString(), true);
    // Each empty picture is logged once: two calls, two lines.
    QCOMPARE(capture.count("base64 isEmpty"), 2);
}

void TestSession::directPortalLogin_data()
{
    QTest::addColumn<QByteArray>("loginAnswer");
    QTest::addColumn<QByteArray>("userAnswer");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("desc");
    // An answer starting "NO|true", with or without a newline, counts as accepted; success still
    // needs a non-empty ID from the user-info answer, and a refusal returns the answer text as
    // desc.
    QTest::newRow("accepted") << QByteArray("NO|true\n") << QByteArray(R"({"ID":"42","USERNAME":"zs"})") << true
                              << "success";
    QTest::newRow("accepted, no user id") << QByteArray("NO|true") << QByteArray(R"({"ID":""})") << false
                                          << QStringLiteral("获取用户信息失败");
    QTest::newRow("refused") << QByteArray("NO|false") << QByteArray() << false << "NO|false";
}

void TestSession::directPortalLogin()
{
    QFETCH(QByteArray, loginAnswer);
    QFETCH(QByteArray, userAnswer);
    QFETCH(bool, success);
    QFETCH(QString, desc);
    FakePlatformServer::Reply accepted;
    accepted.body = loginAnswer;
    accepted.contentType = "text/plain";
    // A cookie on the accepted answer, so the log check below can prove it is never written.
    accepted.headers.insert("Set-Cookie", "JSESSIONID=cookie-secret-9; Path=/");
    m_server.routeReply("POST", "/ids/admin/sendVerifyCodeFor2FA.jsp", accepted);
    m_server.routeJson("GET", "/wcm/mlfcenter.do", userAnswer);

    Shell s(*m_tree);
    LogCapture capture;
    const QJsonObject result = s.shell->hmwkLogin("zs", "pass-secret-3");
    QCOMPARE(result, QJsonObject({{"success", success}, {"desc", desc}}));
    // The user info is asked for only after an accepted answer.
    QCOMPARE(m_server.requestsTo("/wcm/mlfcenter.do").size(), loginAnswer.startsWith("NO|true") ? 1 : 0);
    // It stores nothing and logs nobody in.
    QVERIFY(!s.shell->isLoggedIn());
    // Whatever the result, nothing is stored and nobody is logged in; the result is only returned.
    QVERIFY(m_tree->rows("CAM_LOGIN").isEmpty());
    for (const LogCapture::Line &line : capture.lines())
        QVERIFY2(!line.text.contains("pass-secret-3") && !line.text.contains("cookie-secret-9"), qPrintable(line.text));
}

void TestSession::logoutThenRestart_data()
{
    QTest::addColumn<bool>("powerReboot");
    QTest::addColumn<int>("loopResult");
    QTest::newRow("logout and restart") << false << 773;
    QTest::newRow("restart with automatic login") << true << 774;
}

// The window's signals, as the header's logout item and powerReboot emit them: the loop ends
// with the restart code, and the shared objects are still there for main to free.
void TestSession::logoutThenRestart()
{
    QFETCH(bool, powerReboot);
    QFETCH(int, loopResult);
    QVERIFY(m_tree->addPortalLogin("org1", "u2", "other", false, false));
    Shell s(*m_tree);
    loginAs(s, "org1", "u1");
    // Posted at 0 ms so the signals are emitted inside the running loop; exec returns the code
    // that the restart ends the loop with.
    QTimer::singleShot(0, s.window, [&s, powerReboot] {
        if (powerReboot) {
            s.shell->powerReboot();
        } else {
            QMetaObject::invokeMethod(s.window, "logout");
            QMetaObject::invokeMethod(s.window, "rebootApp", Q_ARG(bool, false));
        }
    });
    // Ends the loop with 99 if no restart ends it first, so a hang becomes a failed comparison
    // instead of a stuck run.
    QTimer safety;
    connect(&safety, &QTimer::timeout, qApp, [] { qApp->exit(99); });
    safety.start(kComesWithinMs);
    QCOMPARE(qApp->exec(), loopResult);
    // The restart ends the loop but does not free the shared objects.
    QVERIFY(sharedWebNet && localDatabase && loginUser);
    if (!powerReboot) {
        // Logout removed u1's row and kept u2's; the restart with automatic login logs nobody out,
        // so both rows stay.
        QCOMPARE(texts(m_tree->rows("CAM_LOGIN"), "USERID"), QStringList{"u2"});
        QVERIFY(loginUser->userId.isEmpty());
    } else {
        QCOMPARE(m_tree->rows("CAM_LOGIN").size(), 2);
    }
}

int main(int argc, char *argv[])
{
    // The portal login window's web view.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The attribute must already be set when the QApplication is built, which is why it precedes
    // the constructor.
    QApplication app(argc, argv);
    TestSession test;
    // Sets the source folder that QFINDTESTDATA resolves against before the cases are run.
    QTEST_SET_MAIN_SOURCE_PATH
    return TestParts::exec(&test, argc, argv);
}

#include "tst_session.moc"
