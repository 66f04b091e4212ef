#pragma once

#include <QJsonObject>
#include <QList>
#include <QMainWindow>
#include <QNetworkCookie>
#include <QString>
#include <QUrl>

class QLabel;
class QWebEngineCookieStore;
class QWebEngineView;

// The identity portal's login page in an embedded browser. The user logs in on the portal's
// own page; when the browser lands on the portal's "/dist/" address the window asks the
// portal who is logged in, with the portal's cookies, hands the user's id and names over
// through loginSuccess and closes itself.
//
// Closing by hand before a login ends the program like any last window. The close that
// follows loginSuccess does not: the receiver shows the main window afterwards.
class LoginWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit LoginWindow(const QUrl &url);
    ~LoginWindow() override;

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

protected slots:
    void adjustLocation();
    void adjustTitle();
    void setProgress(int p);
    void finishLoading(bool);
    void urlChanged(QUrl newUrl);

private:
    QString portalCookieHeader() const;
    QJsonObject queryCurrentUser();

    QString m_jQuery;
    QWebEngineView *m_view = nullptr;
    QLabel *m_notice = nullptr;
    QWebEngineCookieStore *m_cookieStore = nullptr;
    int m_progress = 0;
    // Every cookie the browser has reported, in order of arrival, repeats included.
    QList<QNetworkCookie> m_cookies;
    QString m_cookieHeader;
    bool m_remember = false;
    bool m_closed = false;
    bool m_loggedIn = false;
};
