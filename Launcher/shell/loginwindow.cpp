#include "loginwindow.h"

#include "global.h"

#include <QCloseEvent>
#include <QDebug>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

// The resources live in a static library; pull them in explicitly.
static void initLoginResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(login);
        return true;
    }();
    Q_UNUSED(done)
}

namespace {

const int kUserQueryTimeoutMs = 1000;
const int kPageRedirectsAllowed = 10;

int s_pageTimeoutMsForTesting = 0;
int s_pageRetryMsForTesting = 0;

int pageAnswerTimeoutMs()
{
    return s_pageTimeoutMsForTesting > 0 ? s_pageTimeoutMsForTesting : LoginWindow::kPageAnswerTimeoutMs;
}

int pageLoadTimeoutMs()
{
    return s_pageTimeoutMsForTesting > 0 ? s_pageTimeoutMsForTesting : LoginWindow::kPageLoadTimeoutMs;
}

int pageRetryMs()
{
    return s_pageRetryMsForTesting > 0 ? s_pageRetryMsForTesting : LoginWindow::kPageRetryMs;
}

// What the window tells the user while the login page cannot be had.
const char kPageWaitText[] = "正在打开登录页面…";
const char kPageFailedText[] = "无法打开登录页面:%1";
const char kPageRetryHint[] = "门户恢复后将自动打开登录页面,也可点击“重试”立即再试";
const char kPageRetryingHint[] = "正在重试…";
const char kNoAnswer[] = "登录门户无应答";
const char kNoConnection[] = "无法连接登录门户";
const char kUserQueryPath[] = "/wcm/mlfcenter.do?methodname=getCurrUserInfo&serviceid=mlf_extuser";
const char kTitle[] = "澄帆";

// The page's script slots are matched with jQuery 3 here: attribute values with "/" or "?"
// must be quoted, and "checked" is set as a property so that 0 leaves the box unticked.
const char kRemoveForgetPasswordScript[] =
    "qt.jQuery('[href*=\"admin/orvynForgetPassword.jsp?fromWeb=login\"]').remove()";
const char kLabelSubmitScript[] = "qt.jQuery('[id*=submitLoginBtn]').attr('value','登录')";
const char kRememberScript[] = "qt.jQuery('[id*=rememberUserAndPwd]').prop('checked', !!%1)";

QString stringValue(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

// Addresses may carry tickets in their query; only scheme, host and path go to the log.
QString loggableUrl(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

// Why the portal's answer for the login page is not the page, in the user's words; empty when
// it is one: a 2xx answer that is a web page with something in it.
QString pageAnswerReason(QNetworkReply *reply, bool timedOut)
{
    if (timedOut)
        return QString::fromUtf8(kNoAnswer);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status <= 0)
        return QString::fromUtf8(kNoConnection);
    const QString code = QStringLiteral("(HTTP %1)").arg(status);
    if (status >= 502 && status <= 504)
        return QStringLiteral("登录门户暂不可用") + code;
    if (status >= 500)
        return QStringLiteral("登录门户处理请求时出错") + code;
    if (status >= 400)
        return QStringLiteral("登录门户拒绝了请求") + code;
    if (status < 200 || status >= 300)
        return QStringLiteral("登录门户的应答不是登录页面") + code; // redirects beyond reason
    if (reply->error() != QNetworkReply::NoError)
        return QStringLiteral("登录门户的应答不完整") + code;
    const QByteArray type = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray().toLower();
    if (reply->readAll().trimmed().isEmpty() || (!type.isEmpty() && !type.contains("html")))
        return QStringLiteral("登录门户的应答不是登录页面") + code;
    return QString();
}

QString networkErrorName(QNetworkReply::NetworkError error)
{
    return QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error));
}

} // namespace

LoginWindow::LoginWindow(const QUrl &url)
    : QMainWindow(nullptr)
    , m_pageUrl(url)
{
    initLoginResources();
    setAttribute(Qt::WA_DeleteOnClose);

    QFile jQueryFile(QStringLiteral(":/qml/js/jquery.min.js"));
    if (jQueryFile.open(QIODevice::ReadOnly))
        m_jQuery = QString::fromUtf8(jQueryFile.readAll());
    else
        qWarning() << "LoginWindow cannot read" << jQueryFile.fileName();
    // jQuery goes into qt.jQuery and leaves the page's own $ alone.
    m_jQuery.append(QStringLiteral("\nvar qt = { 'jQuery': jQuery.noConflict(true) };"));

    m_view = new QWebEngineView(this);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    m_cookieStore = m_view->page()->profile()->cookieStore();

    connect(m_view, &QWebEngineView::loadFinished, this, &LoginWindow::adjustLocation);
    connect(m_view, &QWebEngineView::titleChanged, this, &LoginWindow::adjustTitle);
    connect(m_view, &QWebEngineView::loadProgress, this, &LoginWindow::setProgress);
    connect(m_view, &QWebEngineView::loadFinished, this, &LoginWindow::finishLoading);
    connect(m_cookieStore, &QWebEngineCookieStore::cookieAdded, this,
            [this](const QNetworkCookie &cookie) { m_cookies.append(cookie); });
    connect(m_view, &QWebEngineView::urlChanged, this, &LoginWindow::urlChanged);
    connect(m_view, &QWebEngineView::loadStarted, this, &LoginWindow::viewLoadStarted);
    connect(m_view, &QWebEngineView::loadFinished, this, &LoginWindow::viewLoadFinished);

    m_pageNet = new QNetworkAccessManager(this);
    m_pageAnswerTimer = new QTimer(this);
    m_pageAnswerTimer->setSingleShot(true);
    connect(m_pageAnswerTimer, &QTimer::timeout, this, [this] {
        if (!m_pageReply)
            return;
        m_pageReplyTimedOut = true;
        m_pageReply->abort();
    });
    m_pageLoadTimer = new QTimer(this);
    m_pageLoadTimer->setSingleShot(true);
    connect(m_pageLoadTimer, &QTimer::timeout, this, &LoginWindow::viewLoadTimedOut);
    m_retryTimer = new QTimer(this);
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, &LoginWindow::retryPage);

    // The notice keeps its own colours: the portal's page brings its own whatever the theme.
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("loginNotice"));
    m_notice->setWordWrap(true);
    m_notice->setStyleSheet(QStringLiteral("QLabel { background: #fdecea; color: #8a1c12; padding: 8px 12px; }"));
    m_notice->hide();

    // In the browser's place while the page is on its way or cannot be had; its colours are
    // its own too.
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("loginPagePanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground);
    m_panel->setStyleSheet(QStringLiteral(
        "#loginPagePanel { background: #f5f7fa; }"
        "QLabel { color: #333333; }"
        "QLabel#loginPageStatus { font-size: 16px; }"
        "QLabel#loginPageHint { color: #666666; }"
        "QPushButton { background: #2f6fed; color: #ffffff; border: 0; border-radius: 4px; padding: 6px 28px; }"
        "QPushButton:disabled { background: #a9bde6; }"));
    m_panelStatus = new QLabel(m_panel);
    m_panelStatus->setObjectName(QStringLiteral("loginPageStatus"));
    m_panelStatus->setTextFormat(Qt::PlainText);
    m_panelStatus->setWordWrap(true);
    m_panelStatus->setAlignment(Qt::AlignCenter);
    m_panelHint = new QLabel(m_panel);
    m_panelHint->setObjectName(QStringLiteral("loginPageHint"));
    m_panelHint->setTextFormat(Qt::PlainText);
    m_panelHint->setWordWrap(true);
    m_panelHint->setAlignment(Qt::AlignCenter);
    m_retryButton = new QPushButton(QStringLiteral("重试"), m_panel);
    m_retryButton->setObjectName(QStringLiteral("loginPageRetry"));
    m_retryButton->setCursor(Qt::PointingHandCursor);
    connect(m_retryButton, &QPushButton::clicked, this, &LoginWindow::retryPage);
    auto *panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setContentsMargins(48, 48, 48, 48);
    panelLayout->setSpacing(16);
    panelLayout->addStretch(1);
    panelLayout->addWidget(m_panelStatus);
    panelLayout->addWidget(m_panelHint);
    panelLayout->addWidget(m_retryButton, 0, Qt::AlignHCenter);
    panelLayout->addStretch(1);

    m_stack = new QStackedWidget(this);
    m_stack->addWidget(m_panel);
    m_stack->addWidget(m_view);
    m_stack->setCurrentWidget(m_panel);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_notice);
    layout->addWidget(m_stack, 1);
    setCentralWidget(central);
    adjustTitle();

    askForPage();
}

LoginWindow::~LoginWindow()
{
    qDebug() << "~LoginWindow()";
}

void LoginWindow::setPageTimeoutMsForTesting(int ms)
{
    s_pageTimeoutMsForTesting = qMax(0, ms);
}

void LoginWindow::setPageRetryMsForTesting(int ms)
{
    s_pageRetryMsForTesting = qMax(0, ms);
}

void LoginWindow::showNotice(const QString &text)
{
    m_notice->setText(text);
    m_notice->setVisible(!text.isEmpty());
}

bool LoginWindow::cookieBelongsToHost(const QNetworkCookie &cookie, const QString &host)
{
    const QString domain = cookie.domain().toLower();
    const QString target = host.toLower();
    if (domain.isEmpty() || target.isEmpty())
        return false;
    // A leading dot marks a domain cookie, which also covers the domain's sub-hosts;
    // any other cookie belongs to its exact host only.
    if (domain.startsWith(QLatin1Char('.'))) {
        const QString bare = domain.mid(1);
        return !bare.isEmpty() && (target == bare || target.endsWith(domain));
    }
    return target == domain;
}

void LoginWindow::closeEvent(QCloseEvent *event)
{
    qDebug() << "LoginWindow closeEvent event:" << event;
    m_closed = true;
    m_retryTimer->stop();
    m_pageLoadTimer->stop();
    QMainWindow::closeEvent(event);
}

void LoginWindow::retryPage()
{
    if (m_pageState == PageState::Unavailable)
        askForPage();
}

void LoginWindow::askForPage()
{
    m_retryTimer->stop();
    if (m_closed || m_loggedIn || m_pageReply)
        return;
    if (m_pageState == PageState::Unavailable)
        showPanel(m_panelStatus->text(), QString::fromUtf8(kPageRetryingHint), true, false);
    else
        showPanel(QString::fromUtf8(kPageWaitText), QString(), false, false);

    // Only a web address has an answer to judge before the browser shows it.
    const QString scheme = m_pageUrl.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        loadPageInView();
        return;
    }
    m_pageState = PageState::Asking;
    QNetworkRequest request(m_pageUrl);
    request.setRawHeader("Accept", "text/html,application/xhtml+xml,*/*;q=0.8");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kPageRedirectsAllowed);
    m_pageReplyTimedOut = false;
    QNetworkReply *reply = m_pageNet->get(request);
    m_pageReply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { pageAnswered(reply); });
    m_pageAnswerTimer->start(pageAnswerTimeoutMs());
}

void LoginWindow::pageAnswered(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply != m_pageReply)
        return;
    m_pageReply = nullptr;
    m_pageAnswerTimer->stop();
    if (m_closed || m_loggedIn)
        return;
    // The portal answers; whether its certificate is trusted is the browser's call, which may
    // know authorities this request does not.
    if (!m_pageReplyTimedOut && reply->error() == QNetworkReply::SslHandshakeFailedError) {
        qDebug() << "the portal login page's certificate is left to the browser";
        loadPageInView();
        return;
    }
    const QString reason = pageAnswerReason(reply, m_pageReplyTimedOut);
    if (!reason.isEmpty()) {
        const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() > 0;
        pageUnavailable(reason, m_pageReplyTimedOut ? QStringLiteral("no answer within %1 ms").arg(pageAnswerTimeoutMs())
                                : answered          ? QString()
                                                    : networkErrorName(reply->error()));
        return;
    }
    if (!m_loggedReason.isEmpty() && !m_saidAnswersAgain) {
        qInfo().noquote() << "the portal login page" << loggableUrl(m_pageUrl) << "answers again";
        m_saidAnswersAgain = true;
    }
    loadPageInView();
}

void LoginWindow::loadPageInView()
{
    m_pageState = PageState::Loading;
    m_pageCommitted = false;
    m_view->load(m_pageUrl);
}

void LoginWindow::pageUnavailable(const QString &reason, const QString &detail)
{
    if (m_closed || m_loggedIn)
        return;
    m_pageState = PageState::Unavailable;
    m_pageLoadTimer->stop();
    if (reason != m_loggedReason) {
        qWarning().noquote() << QStringLiteral("the portal login page %1 did not come: %2%3; it is asked for again "
                                               "every %4 ms and at 重试")
                                    .arg(loggableUrl(m_pageUrl), reason,
                                         detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detail))
                                    .arg(pageRetryMs());
        m_loggedReason = reason;
        m_saidAnswersAgain = false;
    }
    showPanel(QString::fromUtf8(kPageFailedText).arg(reason), QString::fromUtf8(kPageRetryHint), true, true);
    m_retryTimer->start(pageRetryMs());
}

void LoginWindow::showPanel(const QString &status, const QString &hint, bool retryShown, bool retryEnabled)
{
    m_panelStatus->setText(status);
    m_panelHint->setText(hint);
    m_panelHint->setVisible(!hint.isEmpty());
    m_retryButton->setVisible(retryShown);
    m_retryButton->setEnabled(retryEnabled);
    m_stack->setCurrentWidget(m_panel);
}

void LoginWindow::viewLoadStarted()
{
    // The page the portal answered must come whole within the time-out; what the user does on
    // the portal's pages afterwards is in the user's hands.
    if (m_pageState == PageState::Loading)
        m_pageLoadTimer->start(pageLoadTimeoutMs());
}

void LoginWindow::viewLoadFinished(bool ok)
{
    m_pageLoadTimer->stop();
    // While the window asks for the page or tells why it has none, the browser is idle: what it
    // reports then is the end of a load the window gave up.
    if (m_closed || m_loggedIn || m_pageState == PageState::Asking || m_pageState == PageState::Unavailable)
        return;
    if (!ok) {
        pageUnavailable(QString::fromUtf8(kNoConnection), QStringLiteral("the browser could not load it"));
        return;
    }
    if (m_pageState == PageState::Loading) {
        m_loggedReason.clear();
        m_pageState = PageState::Shown;
        m_stack->setCurrentWidget(m_view);
    }
}

void LoginWindow::viewLoadTimedOut()
{
    if (m_pageState != PageState::Loading)
        return;
    if (m_pageCommitted) {
        // The page is there; only something it brings is late. The user can log in on it.
        qInfo().noquote() << "the portal login page" << loggableUrl(m_pageUrl)
                          << "is shown before all it brings has come";
        m_loggedReason.clear();
        m_pageState = PageState::Shown;
        m_stack->setCurrentWidget(m_view);
        runPageScripts();
        return;
    }
    pageUnavailable(QString::fromUtf8(kNoAnswer), QStringLiteral("not loaded within %1 ms").arg(pageLoadTimeoutMs()));
    m_view->stop();
}

void LoginWindow::adjustLocation()
{
}

void LoginWindow::adjustTitle()
{
    if (m_progress <= 0 || m_progress >= 100)
        setWindowTitle(QString::fromUtf8(kTitle));
    else
        setWindowTitle(QStringLiteral("%1 (%2%)").arg(QString::fromUtf8(kTitle)).arg(m_progress));
}

void LoginWindow::setProgress(int p)
{
    m_progress = p;
    adjustTitle();
}

void LoginWindow::finishLoading(bool)
{
    m_progress = 100;
    adjustTitle();
    runPageScripts();
}

void LoginWindow::runPageScripts()
{
    QWebEnginePage *page = m_view->page();
    page->runJavaScript(m_jQuery);
    page->runJavaScript(QString::fromUtf8(kRemoveForgetPasswordScript));
    page->runJavaScript(QString::fromUtf8(kLabelSubmitScript));
    page->runJavaScript(QString::fromUtf8(kRememberScript).arg(m_remember ? 1 : 0));
}

QString LoginWindow::portalCookieHeader() const
{
    // Only the portal's own cookies go to the portal; other sites' cookies stay in the browser.
    const QString host = QUrl(portalUrl).host();
    QStringList pairs;
    QStringList names;
    for (const QNetworkCookie &cookie : m_cookies) {
        if (!cookieBelongsToHost(cookie, host))
            continue;
        pairs.append(QString::fromUtf8(cookie.name() + '=' + cookie.value()));
        names.append(QString::fromUtf8(cookie.name()));
    }
    qDebug() << "Cookie:" << names.join(QLatin1Char(';'));
    return pairs.join(QLatin1Char(';'));
}

QJsonObject LoginWindow::queryCurrentUser()
{
    QNetworkRequest request(QUrl(portalUrl + QLatin1String(kUserQueryPath)));
    request.setRawHeader("Cookie", m_cookieHeader.toUtf8());
    // The cookies are meant for the portal only: never follow a redirect with them.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(kUserQueryTimeoutMs);
    loop.exec();

    const QByteArray body = reply->readAll();
    reply->abort();
    delete reply;

    const QJsonDocument document = QJsonDocument::fromJson(QString::fromUtf8(body).simplified().toUtf8());
    return document.isObject() ? document.object() : QJsonObject();
}

void LoginWindow::urlChanged(QUrl newUrl)
{
    qDebug() << "newUrl:" << loggableUrl(newUrl);
    // The browser has the answer for the page it loads: the document is on its way.
    if (m_pageState == PageState::Loading)
        m_pageCommitted = true;
    if (m_loggedIn || m_closed || !newUrl.toString().startsWith(portalUrl + QLatin1String("/dist/")))
        return;

    m_cookieStore->loadAllCookies();
    m_cookieHeader = portalCookieHeader();

    QPointer<LoginWindow> self(this);
    const QJsonObject reply = queryCurrentUser();
    // The wait runs a nested event loop: the user may have closed the window meanwhile, or
    // a landing handled inside it may already have logged in.
    if (!self || m_closed || m_loggedIn)
        return;

    QJsonObject shown;
    for (const char *key : {"ID", "USERNAME", "TRUENAME"}) {
        if (reply.contains(QLatin1String(key)))
            shown.insert(QLatin1String(key), reply.value(QLatin1String(key)));
    }
    qDebug() << "get userInfo replystr:" << shown;

    const QString id = stringValue(reply, "ID");
    if (id.isEmpty()) {
        m_view->load(newUrl);
        qWarning() << "get userInfo fail";
        emit loginFail();
        return;
    }

    QJsonObject user;
    user.insert(QStringLiteral("userId"), id);
    user.insert(QStringLiteral("userName"), stringValue(reply, "USERNAME"));
    user.insert(QStringLiteral("showUserName"), stringValue(reply, "TRUENAME"));
    m_loggedIn = true;
    // This close hands over to the main window, which the receiver shows a moment later.
    setAttribute(Qt::WA_QuitOnClose, false);
    emit loginSuccess(user);
    close();
}
