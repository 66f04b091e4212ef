#pragma once

#include <QJsonObject>
#include <QList>
#include <QMainWindow>
#include <QNetworkCookie>
#include <QString>
#include <QUrl>

class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;
class QStackedWidget;
class QTimer;
class QWebEngineCookieStore;
class QWebEngineView;

// The identity portal's login page in an embedded browser. The user logs in on the portal's
// own page; when the browser lands on the portal's "/dist/" address the window asks the
// portal who is logged in, with the portal's cookies, hands the user's id and names over
// through loginSuccess and closes itself.
//
// The login page goes into the browser only once the portal has answered it with a page: while
// the portal is away, errs or does not answer in time, the window says so and why, instead of
// the browser's own error page, asks for the page again every few seconds and at 重试, and
// shows it as soon as it comes.
//
// Closing by hand before a login ends the program like any last window. The close that
// follows loginSuccess does not: the receiver shows the main window afterwards.
class LoginWindow : public QMainWindow
{
    Q_OBJECT
public:
    // The time the portal has to answer for the login page, and the time the browser has to
    // load a page with all it brings; a page that takes longer counts as not come.
    static constexpr int kPageAnswerTimeoutMs = 10000;
    static constexpr int kPageLoadTimeoutMs = 30000;
    // How long the window waits before it asks again for a page that did not come.
    static constexpr int kPageRetryMs = 10000;

    explicit LoginWindow(const QUrl &url);
    ~LoginWindow() override;

    // Tests shorten the time-outs and the wait; 0 or less restores the constants above.
    static void setPageTimeoutMsForTesting(int ms);
    static void setPageRetryMsForTesting(int ms);

    // Shows a line above the portal's page that tells the user why the last log-on did not
    // complete; an empty text hides it.
    void showNotice(const QString &text);

    // Whether a cookie reported by the browser may go to the portal at `host`.
    static bool cookieBelongsToHost(const QNetworkCookie &cookie, const QString &host);

signals:
    // {"userId", "userName", "showUserName"}
    void loginSuccess(QJsonObject jsonObj);
    void loginFail();

protected:
    void closeEvent(QCloseEvent *event) override;

public slots:
    // Asks for the login page again now, when it is not on screen and not on its way.
    void retryPage();

protected slots:
    void adjustLocation();
    void adjustTitle();
    void setProgress(int p);
    void finishLoading(bool);
    void urlChanged(QUrl newUrl);

private:
    enum class PageState {
        Asking,      // the portal is asked for the login page
        Loading,     // the browser loads the page the portal answered
        Shown,       // the browser shows the portal's pages
        Unavailable, // the page did not come; the window says why and asks again later
    };

    QString portalCookieHeader() const;
    QJsonObject queryCurrentUser();

    void askForPage();
    void pageAnswered(QNetworkReply *reply);
    void loadPageInView();
    // Tidies the portal's page: jQuery as qt.jQuery, no forget-password link, the submit
    // button labelled 登录, the remember box as the remember flag says.
    void runPageScripts();
    // reason in the user's words; detail, if any, for the log.
    void pageUnavailable(const QString &reason, const QString &detail);
    void viewLoadStarted();
    void viewLoadFinished(bool ok);
    void viewLoadTimedOut();
    void showPanel(const QString &status, const QString &hint, bool retryShown, bool retryEnabled);

    QString m_jQuery;
    QUrl m_pageUrl;
    QWebEngineView *m_view = nullptr;
    QLabel *m_notice = nullptr;
    // In the browser's place while the page is asked for or cannot be had.
    QStackedWidget *m_stack = nullptr;
    QWidget *m_panel = nullptr;
    QLabel *m_panelStatus = nullptr;
    QLabel *m_panelHint = nullptr;
    QPushButton *m_retryButton = nullptr;
    QNetworkAccessManager *m_pageNet = nullptr;
    QNetworkReply *m_pageReply = nullptr;
    bool m_pageReplyTimedOut = false;
    bool m_pageCommitted = false; // the browser has the portal's answer for the page it loads
    QTimer *m_pageAnswerTimer = nullptr;
    QTimer *m_pageLoadTimer = nullptr;
    QTimer *m_retryTimer = nullptr;
    PageState m_pageState = PageState::Asking;
    // The failure last logged, until the page is shown; a failure is logged when it differs.
    QString m_loggedReason;
    bool m_saidAnswersAgain = false;
    QWebEngineCookieStore *m_cookieStore = nullptr;
    int m_progress = 0;
    // Every cookie the browser has reported, in order of arrival, repeats included.
    QList<QNetworkCookie> m_cookies;
    QString m_cookieHeader;
    bool m_remember = false;
    bool m_closed = false;
    bool m_loggedIn = false;
};
