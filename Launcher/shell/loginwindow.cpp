#include "loginwindow.h"

#include "global.h"

#include <QCloseEvent>
#include <QDebug>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QVBoxLayout>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringList>
#include <QTimer>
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

} // namespace

LoginWindow::LoginWindow(const QUrl &url)
    : QMainWindow(nullptr)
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
    m_view->load(url);
    m_cookieStore = m_view->page()->profile()->cookieStore();

    connect(m_view, &QWebEngineView::loadFinished, this, &LoginWindow::adjustLocation);
    connect(m_view, &QWebEngineView::titleChanged, this, &LoginWindow::adjustTitle);
    connect(m_view, &QWebEngineView::loadProgress, this, &LoginWindow::setProgress);
    connect(m_view, &QWebEngineView::loadFinished, this, &LoginWindow::finishLoading);
    connect(m_cookieStore, &QWebEngineCookieStore::cookieAdded, this,
            [this](const QNetworkCookie &cookie) { m_cookies.append(cookie); });
    connect(m_view, &QWebEngineView::urlChanged, this, &LoginWindow::urlChanged);

    // The notice keeps its own colours: the portal's page brings its own whatever the theme.
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("loginNotice"));
    m_notice->setWordWrap(true);
    m_notice->setStyleSheet(QStringLiteral("QLabel { background: #fdecea; color: #8a1c12; padding: 8px 12px; }"));
    m_notice->hide();
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_notice);
    layout->addWidget(m_view, 1);
    setCentralWidget(central);
    adjustTitle();
}

LoginWindow::~LoginWindow()
{
    qDebug() << "~LoginWindow()";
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
    QMainWindow::closeEvent(event);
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
