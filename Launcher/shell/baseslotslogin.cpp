// Login, logout, exit and restart of the shell object.

#include "baseslotsclass.h"

#include "database/database.h"
#include "koltprotocolparam.h"
#include "global.h"
#include "inlinefunctions.h"
#include "instancecontrol.h"
#include "loginuser.h"
#include "loginwindow.h"
#include "webnet.h"

#include <QApplication>
#include <QDebug>
#include <QJsonDocument>
#include <QQuickWindow>
#include <QSqlRecord>
#include <QTimer>
#include <QUuid>

namespace {

// Gives the login row that authSuccessSlot writes a fresh random UUID as its id, in text form
// without braces.
QString newRowId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The tab the main window opens on after a login: "init" when tabTo is nonzero, "transfer" when it
// is 0. Both the portal login and splash's automatic login use it, while a link login passes its
// own tab.
QString startTab()
{
    return tabTo != 0 ? QStringLiteral("init") : QStringLiteral("transfer");
}

// Members that must never reach the log: passwords and every kind of token.
bool isSecretKey(const QString &key)
{
    // The match is by substring and ignores case, so keys such as "im_token", "Password" or
    // "accessToken" are all held back.
    return key.contains(QLatin1String("password"), Qt::CaseInsensitive)
           || key.contains(QLatin1String("token"), Qt::CaseInsensitive);
}

// Builds a copy of the login object without the secret members and renders it as one compact JSON
// line for qDebug; the caller's object is left as it is.
QString loggableLoginObject(const QJsonObject &object)
{
    QJsonObject shown;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!isSecretKey(it.key()))
            shown.insert(it.key(), it.value());
    }
    return QString::fromUtf8(QJsonDocument(shown).toJson(QJsonDocument::Compact));
}

// The ids a download or an ingest link names, read with the keys the task managers use.
KoltProtocolParam linkIdentity(const QString &link)
{
    // A link of neither kind gives back the default-constructed param, and handOverMessage reads
    // an empty protocolPrefix as "not a link".
    KoltProtocolParam param;
    // A link that contains both commands is read as a download link, since that test comes first.
    if (link.contains(kDownloadLinkCommand))
        parseDownloadLink(param, link);
    else if (link.contains(kIngestLinkCommand))
        parseIngestLink(param, link);
    return param;
}

} // namespace

// Reads the first stored login row, logs in from it automatically when the restart or the row
// allows it, and otherwise opens the portal window; once someone is logged in it does nothing.
void BaseSlotsClass::splash(bool powerAutoLogin)
{
    qDebug() << "---BaseSlotsClass into splash---powerAutoLogin:" << powerAutoLogin;
    if (m_loggedIn)
        return;

    QString tenantId;
    QString userId;
    QString userName;
    bool remember = false;
    bool autoLogin = false;
    QList<QSqlRecord> rows;
    // If the query fails or finds no row, the ids stay empty, loginFromRememberedRow refuses at
    // once and the portal window opens.
    if (localDatabase
        && localDatabase->selectAll(DbName::CamLogin,
                                    {DbName::Id, DbName::TenantId, DbName::UserId, DbName::UserName,
                                     DbName::Password, DbName::LoginTime, DbName::Type, DbName::Remember,
                                     DbName::AutoLogin},
                                    rows)
               == 0
        && !rows.isEmpty()) {
        // Only the first row counts; authSuccessSlot deletes every row before adding its own, so
        // after a portal login the table holds just that user's row.
        const QSqlRecord &row = rows.first();
        // The flags are stored as the text "1" or "0", as authSuccessSlot writes them; any other
        // value counts as false.
        remember = row.value(DbName::Remember).toString() == QLatin1String("1");
        autoLogin = row.value(DbName::AutoLogin).toString() == QLatin1String("1");
        // The remember flag alone fills the ids only for the log line below; the login attempt
        // still needs powerAutoLogin or the auto-login flag.
        if (powerAutoLogin || remember || autoLogin) {
            tenantId = row.value(DbName::TenantId).toString();
            userId = row.value(DbName::UserId).toString();
            userName = row.value(DbName::UserName).toString();
        }
    }
    qDebug().noquote() << QStringLiteral("To login oauthUrl:%1 casUrl:%2 userID:%3 bRemember:%4")
                              .arg(loginUser ? loginUser->oauthUrl : QString(),
                                   loginUser ? loginUser->casUrl : QString(), userId)
                              .arg(remember ? 1 : 0);

    // A restart with the automatic login takes the row whatever its flags.
    if ((powerAutoLogin || autoLogin) && loginFromRememberedRow(tenantId, userId, startTab(), powerAutoLogin)) {
        qDebug() << "to AUTO LOGIN";
        return;
    }
    // Reached when no automatic login applies or it failed, for example with no row, empty ids, or
    // a row whose flags were cleared without powerAutoLogin.
    openLoginWindow();
}

// A window that is still visible is only brought to the front, so repeated calls do not stack
// portal windows; a hidden or closed one is replaced by a new window.
void BaseSlotsClass::openLoginWindow()
{
    // A window that handed a login over has closed itself and is on its way out.
    if (m_loginWindow && m_loginWindow->isVisible()) {
        m_loginWindow->raise();
        return;
    }
    qDebug() << "open the portal login window";
    m_loginWindow = new LoginWindow(QUrl(loginPageUrl));
    // Queued, so authSuccessSlot runs only after the window's own signal emission has returned,
    // even though it may close that window or reopen one.
    connect(m_loginWindow.data(), &LoginWindow::loginSuccess, this, &BaseSlotsClass::authSuccessSlot,
            Qt::QueuedConnection);
    m_loginWindow->resize(1200, 796);
    m_loginWindow->show();
}

// Used for link logins: it passes anyRow as false, so only a row flagged remember or auto-login
// can log the user in.
bool BaseSlotsClass::getLoginedUserInfo(QString tenantId, QString userId, QString userName, QString tab)
{
    Q_UNUSED(userName) // the remembered row's name is the one shown
    return loginFromRememberedRow(tenantId, userId, tab, false);
}

// Copies the matching stored row into loginUser, closes the portal window, shows the main window
// on tab and finishes through completeLogin. It returns false and changes nothing when an id is
// empty, someone is logged in, loginUser or localDatabase is missing, or no row matches.
bool BaseSlotsClass::loginFromRememberedRow(const QString &tenantId, const QString &userId, const QString &tab,
                                            bool anyRow)
{
    if (tenantId.isEmpty() || userId.isEmpty()) {
        qDebug() << "getLoginedUserInfo  tenantId or userId is empty";
        return false;
    }
    if (m_loggedIn || !loginUser || !localDatabase)
        return false;

    // Only a user who asked this computer to remember the login is logged in from ids: a link
    // alone (any web page can open one) never chooses who is logged in.
    const QList<QString> columns{DbName::Id, DbName::TenantId, DbName::UserId, DbName::UserName, DbName::Password};
    QSqlRecord row;
    // anyRow is true only when splash passes powerAutoLogin: the restart asked for the automatic
    // login, so the row's flags are not required.
    if (anyRow) {
        localDatabase->select(DbName::CamLogin, columns, {{DbName::TenantId, tenantId}, {DbName::UserId, userId}},
                              &row);
    } else {
        // The remember flag is tried first, then auto-login; the loop stops at the first query
        // that fills row, and both queries also match tenant and user.
        for (const QString &flag : {DbName::Remember, DbName::AutoLogin}) {
            localDatabase->select(DbName::CamLogin, columns,
                                  {{DbName::TenantId, tenantId}, {DbName::UserId, userId}, {flag, QStringLiteral("1")}},
                                  &row);
            if (!row.isEmpty())
                break;
        }
    }
    if (row.isEmpty()) {
        qDebug() << "getLoginedUserInfo no remembered login of this user";
        return false;
    }
    const QString tenantIdDb = row.value(DbName::TenantId).toString();
    const QString userIdDb = row.value(DbName::UserId).toString();
    const QString userNameDb = row.value(DbName::UserName).toString();
    qDebug() << "getLoginedUserInfo tenantIdDb:" << tenantIdDb << " userIdDb" << userIdDb
             << " userNameDb:" << userNameDb;

    // The values come from the row, not the arguments. After a portal login the stored password is
    // empty, so this copies an empty password.
    loginUser->tenantId = tenantIdDb;
    loginUser->userId = userIdDb;
    loginUser->userName = userNameDb;
    loginUser->password = row.value(DbName::Password).toString();

    // A link login may come while the portal window is open: it is no longer needed.
    if (m_loginWindow) {
        // Cleared first, so closing the portal window cannot quit the application while it is the
        // last visible window, before the main window is shown.
        m_loginWindow->setAttribute(Qt::WA_QuitOnClose, false);
        m_loginWindow->close();
    }
    // Shown on the tab the caller chose, for example "import" for an ingest link or "download" for
    // a download link.
    invokeQml(m_mainWindow, "show", Qt::DirectConnection, {tab});
    invokeQml(m_header, "showUserName", Qt::DirectConnection, {userIdDb, userNameDb});
    saveOrUpdateMySetting(getMySetting());
    completeLogin();
    return true;
}

// Copies the portal's login object into loginUser using the key names of loginMode, replaces the
// stored login row, shows the main window and finishes the login.
void BaseSlotsClass::authSuccessSlot(QJsonObject jsonObj)
{
    qDebug().noquote() << "Call the c++ authSuccessSlot:" << loggableLoginObject(jsonObj);
    // A second success while someone is logged in is dropped without touching loginUser or the
    // stored row.
    if (m_loggedIn || !loginUser) {
        qWarning() << "authSuccessSlot: a user is logged in already; the login is ignored";
        return;
    }

    auto text = [&jsonObj](const char *key) { return jsonObj.value(QLatin1String(key)).toString(); };
    auto flag = [&jsonObj](const char *key) { return jsonObj.value(QLatin1String(key)).toBool(); };
    // Works on a copy, so loginUser stays as it was when the ids turn out to be missing below.
    LoginUserInfo user = *loginUser;
    // Mode 1 reads accountId, name, work_no, org_code, tenantId and im_token. Mode 2 reads userId,
    // userName, workNo and token, keeps the tenant id already in loginUser and uses it as orgCode
    // too.
    if (loginMode == 1) {
        user.userId = text("accountId");
        user.userName = text("name");
        user.password = text("password");
        user.isRemember = flag("isRemember");
        user.isAutologin = flag("isAutologin");
        user.workNo = text("work_no");
        user.orgCode = text("org_code");
        user.tenantId = text("tenantId");
        user.token = text("im_token");
    } else if (loginMode == 2) {
        user.userId = text("userId");
        user.userName = text("userName");
        user.password = text("password");
        user.isRemember = flag("isRemember");
        user.isAutologin = flag("isAutologin");
        user.workNo = text("workNo");
        user.orgCode = user.tenantId;
        user.token = text("token");
    } else {
        // Any other mode empties the user id, so the check below refuses the login.
        user.userId.clear();
    }
    user.showUserName = text("showUserName");

    // Without both ids nobody is logged in: no row, no loginFinish, no main window.
    if (user.userId.isEmpty() || user.tenantId.isEmpty()) {
        qWarning() << "authSuccessSlot: the login gave no user id or no tenant id for login mode" << loginMode
                   << "; nobody is logged in";
        // Reopens or raises the portal window and puts a notice on it saying that the ids needed
        // for the configured login mode were missing.
        openLoginWindow();
        if (m_loginWindow)
            m_loginWindow->showNotice(QStringLiteral("登录未完成：门户返回的登录信息中缺少当前登录方式所需的账号或租户标识，"
                                                     "请联系管理员检查客户端的登录方式设置"));
        return;
    }
    *loginUser = user;

    if (localDatabase) {
        // An empty filter deletes every stored row, so the row added next is the only one that
        // splash can find.
        localDatabase->del(DbName::CamLogin, {});
        // The password column is written empty; the row keeps only the ids, the name, the login
        // time, type "0" and the two flags.
        localDatabase->add(DbName::CamLogin, {{DbName::UserId, user.userId},
                                              {DbName::Id, newRowId()},
                                              {DbName::UserName, user.userName},
                                              {DbName::Password, QString()},
                                              {DbName::LoginTime, nowText()},
                                              {DbName::Type, QStringLiteral("0")},
                                              {DbName::Remember, user.isRemember ? "1" : "0"},
                                              {DbName::AutoLogin, user.isAutologin ? "1" : "0"},
                                              {DbName::TenantId, user.tenantId}});
    }

    invokeQml(m_header, "showUserName", Qt::DirectConnection, {user.userId, user.showUserName});
    saveOrUpdateMySetting(getMySetting());
    // When needResetToResLibHome is nonzero, resetToResLibHome is invoked on the main window
    // before it is shown.
    if (needResetToResLibHome != 0)
        invokeQml(m_mainWindow, "resetToResLibHome", Qt::DirectConnection);
    invokeQml(m_mainWindow, "show", Qt::DirectConnection, {startTab()});
    completeLogin();
}

// Common end of both login paths. m_loggedIn is set first, so the link checks in runPendingLinks
// and any slot reached from loginFinish see a logged-in user.
void BaseSlotsClass::completeLogin()
{
    m_loggedIn = true;
    // The import checks files against the user's security level, whichever way the user came.
    if (securityMode != 0)
        askForUserSecurity();
    qDebug() << "login finished, tenant:" << (loginUser ? loginUser->tenantId : QString())
             << "user:" << (loginUser ? loginUser->userId : QString());
    emit loginFinish();
    // Queued behind the task managers' init, which loginFinish has just posted.
    QMetaObject::invokeMethod(this, [this] { runPendingLinks(); }, Qt::QueuedConnection);
}

// A link matches only when both ids equal the logged-in user's, and an empty user id never
// matches. Example: logged in as tenant t1, user u1, a link for t1/u2 is refused.
bool BaseSlotsClass::linkUserIsLoggedIn(const QString &tenantId, const QString &userId) const
{
    return m_loggedIn && loginUser && !userId.isEmpty() && loginUser->tenantId == tenantId
           && loginUser->userId == userId;
}

// Logs the refused ids and shows a toast in the QML window; the link's job is dropped.
void BaseSlotsClass::refuseLink(const QString &tenantId, const QString &userId)
{
    qWarning() << "link refused: it names tenant" << tenantId << "user" << userId
               << "but another user is logged in";
    callQmlFunc("showToast", QStringLiteral("链接指定的用户与当前登录用户不一致，已忽略"));
}

// Runs job at once for the logged-in link user and refuses it for any other user; before any login
// it queues the job for runPendingLinks.
void BaseSlotsClass::runForLinkUser(const QString &tenantId, const QString &userId,
                                    const std::function<void()> &job)
{
    if (m_loggedIn) {
        if (linkUserIsLoggedIn(tenantId, userId))
            job();
        else
            refuseLink(tenantId, userId);
        return;
    }
    // Nobody is logged in yet: the link waits for the login and runs only for its own user.
    m_pendingLinks.append({tenantId, userId, job});
}

void BaseSlotsClass::runPendingLinks()
{
    // The list is taken and emptied before the loop, so each queued link is judged once, against
    // the user who has just logged in.
    const QList<PendingLink> pending = std::exchange(m_pendingLinks, {});
    for (const PendingLink &link : pending) {
        if (linkUserIsLoggedIn(link.tenantId, link.userId))
            link.job();
        else
            refuseLink(link.tenantId, link.userId);
    }
}

// For a link message, first tries to log in the link's user from a remembered row, on the import
// or download tab, then lets the message through only for that user.
void BaseSlotsClass::handOverMessage(const QString &message)
{
    const KoltProtocolParam ids = linkIdentity(message);
    if (ids.protocolPrefix.isEmpty()) {
        emit handOverAccepted(message); // not a link: the managers ignore it
        return;
    }
    // Without a remembered row the link stays queued until someone logs in through the portal, and
    // it then runs only if that is the link's user.
    if (!m_loggedIn)
        getLoginedUserInfo(ids.tenantId, ids.userId, ids.userName, ids.protocolPrefix == kIngestLinkCommand
                                                                       ? QStringLiteral("import")
                                                                       : QStringLiteral("download"));
    runForLinkUser(ids.tenantId, ids.userId, [this, message] { emit handOverAccepted(message); });
}

// Deletes only this user's stored row, so splash cannot log them in again from it. It also clears
// the user's id, name and password, stops the heartbeat timer and forgets the user's security
// level.
void BaseSlotsClass::logout()
{
    qDebug() << "Call the c++ logout";
    if (loginUser) {
        if (localDatabase && !loginUser->userId.isEmpty())
            localDatabase->del(DbName::CamLogin, {{DbName::UserId, loginUser->userId}});
        loginUser->userId.clear();
        loginUser->password.clear();
        loginUser->userName.clear();
    }
    if (m_heartTimer)
        m_heartTimer->stop();
    forgetUserSecurity();
}

// "exit" unmounts, stops the mount program, broadcasts closeWindow and ends the event loop with
// code 0; "minimized" minimizes and broadcasts; "maximized" toggles between maximized and normal.
// Any other message is ignored.
void BaseSlotsClass::qmLSlot(QString message)
{
    qDebug() << "Call the c++ qmLSlot with message:" << message << "mainObject:" << m_mainWindow.data();
    if (message == QLatin1String("exit")) {
        // The unmount is requested while the mount program still runs; stopRcloneServer comes
        // after it.
        unMountRclone();
        stopRcloneServer();
        if (m_mainWindow)
            m_mainWindow->setFlags(Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
        sendBroadcast(QStringLiteral("closeWindow"));
        // The shared objects are freed by main once the event loop has ended.
        if (m_application)
            m_application->exit(0);
    } else if (message == QLatin1String("minimized")) {
        if (m_mainWindow)
            m_mainWindow->showMinimized();
        sendBroadcast(QStringLiteral("minimized"));
    } else if (message == QLatin1String("maximized")) {
        if (m_mainWindow) {
            if (m_mainWindow->windowState() & Qt::WindowMaximized)
                m_mainWindow->showNormal();
            else
                m_mainWindow->showMaximized();
        }
    }
}

// When logged in, the QML function toExitAndRecycleRes runs the exit; if that call fails, or
// nobody is logged in, qmLSlot("exit") does it directly.
void BaseSlotsClass::exitUnasked()
{
    // Logged out, the window has no queues to keep: the shell's own part of the exit is all.
    if (!m_loggedIn || !invokeQml(m_mainWindow, "toExitAndRecycleRes", Qt::DirectConnection))
        qmLSlot(QStringLiteral("exit"));
}

// Takes the same shutdown steps as exit, minus the window flags, and ends the event loop with
// kRestartAutoLoginExitCode when the restart should log in automatically, otherwise with
// kRestartExitCode. Without m_application it does nothing.
void BaseSlotsClass::rebootApp(bool powerAutoLogin)
{
    if (!m_application)
        return;
    unMountRclone();
    stopRcloneServer();
    sendBroadcast(QStringLiteral("closeWindow"));
    m_application->exit(powerAutoLogin ? kRestartAutoLoginExitCode : kRestartExitCode);
}

// A restart without the automatic login.
void BaseSlotsClass::rebootApp()
{
    rebootApp(false);
}

// Returns an object with success and desc. Success comes only when the login answer is exactly
// "NO|true" and the user info then has a non-empty ID; otherwise desc holds the answer, an empty
// string when sharedWebNet is missing, or a fixed failure text.
QJsonObject BaseSlotsClass::hmwkLogin(QString userName, QString password)
{
    auto result = [](bool success, const QString &desc) {
        return QJsonObject{{QStringLiteral("success"), success}, {QStringLiteral("desc"), desc}};
    };
    if (!sharedWebNet)
        return result(false, QString());
    const QString answer = sharedWebNet->hmwkLogin(userName, password);
    if (answer != QLatin1String("NO|true"))
        return result(false, answer);
    const QString info = sharedWebNet->hmwkUserInfo(customerLoginCookie);
    // simplified() collapses whitespace, line breaks included, before parsing; a reply that is not
    // a JSON object gives an empty object and so the failure result.
    const QJsonObject user = QJsonDocument::fromJson(info.simplified().toUtf8()).object();
    QJsonObject shown;
    // Only ID, USERNAME and TRUENAME are copied for the log line, so other members of the reply
    // stay out of it.
    for (const char *key : {"ID", "USERNAME", "TRUENAME"}) {
        if (user.contains(QLatin1String(key)))
            shown.insert(QLatin1String(key), user.value(QLatin1String(key)));
    }
    qDebug().noquote() << "userJsonObj:" << QString::fromUtf8(QJsonDocument(shown).toJson(QJsonDocument::Compact));
    if (!user.value(QStringLiteral("ID")).toString().isEmpty())
        return result(true, QStringLiteral("success"));
    return result(false, QStringLiteral("获取用户信息失败"));
}
