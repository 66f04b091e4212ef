#pragma once

#include "httpaction.h"
#include "platformoutage.h"

#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariantList>

#include <functional>
#include <memory>

class LoginWindow;
class StartupWait;
class QApplication;
class QProcess;
class QQmlApplicationEngine;
class QQuickWindow;
class QTimer;
class QUdpSocket;

// Whether the platform's environment values brought a mount configuration with a name; set
// by the resource library, asked by the settings dialog.
extern bool rcloneCanMount;
// The remote exists on the mount program (set by the resource library) and is mounted now.
extern bool rcloneConfigCreated;
extern bool rcloneIsMounted;

// File name of the mount program in the program folder for a processor architecture.
QString mountProgramName(const QString &architecture);

// Native side of the shell: the object behind the QML views. The resource library, the task
// managers and the tree models hold a pointer to it and listen to its signals.
class BaseSlotsClass : public QObject
{
    Q_OBJECT
public:
    BaseSlotsClass(QApplication *application, QQmlApplicationEngine *engine, QObject *parent = nullptr);
    ~BaseSlotsClass() override;

    // The blocking start-up requests: system type, default environment values, upload token.
    void prepareStartup();
    // Asks again, without waiting, for what the start-up and the login asked for once and did
    // not get (the system type, the default environment values, the application information,
    // the user's security level), unless it is on its way; what depends on each follows once it
    // comes. The platform's answer after it went missing runs this, and so does 刷新.
    void askForMissingStartupAnswers();
    // Creates the hidden main window from the QML resources and wires it; without a window
    // the program goes on and every call on the window does nothing.
    void initUI();

    // Deletes the main window (before the objects its bindings name go away).
    void destroyMainWindow();
    // Tests whose engine made the main window hand it over here: wired as initUI wires its own
    // and forgotten when the test destroys it.
    void adoptMainWindowForTesting(QQuickWindow *window);

    // Login. splash logs the first remembered user in when the row (or powerAutoLogin) asks
    // for it, else opens the portal login window. getLoginedUserInfo logs in the user of these
    // ids from a remembered-login row with REMEMBER or AUTOLOGIN "1"; false (and nothing
    // changed) when there is none.
    void splash(bool powerAutoLogin);
    bool getLoginedUserInfo(QString tenantId, QString userId, QString userName, QString tab);
    bool isLoggedIn() const { return m_loggedIn; }
    // The root window; null before initUI made it.
    QQuickWindow *mainWindow() const { return m_mainWindow; }

    // Runs job once the user a link names (tenantId, userId) is the logged-in user: at once
    // when that user is logged in; after a login still to come when nobody is (and only if it
    // is that user). A link naming anybody else is refused with a warning and a toast.
    void runForLinkUser(const QString &tenantId, const QString &userId, const std::function<void()> &job);
    // A single-instance hand-over: goes on to the task managers (handOverAccepted) under the
    // rules of runForLinkUser.
    void handOverMessage(const QString &message);

    // Per-user settings applied to the process-wide values.
    void initSetting(QString content);

    // Calls into the QML views.
    QVariant callQmlFunc(const char *name, QString param);
    void appendFolderPath(QJsonObject folderTab, bool isAssetLib);
    void refreshFolderPath(QJsonArray folderPath, bool isAssetLib);
    void clearResourceFileList();
    void refreshResourceFileList(bool isPicSearch, QString resourceFileListJsonStr, bool isAssetLib);
    void setCensorRules(QJsonArray censorRules);
    void refreshCurrentResourceList(bool refreshTree);
    void refreshResLib(QString path, QString relativeFolder);
    void toRefreshResLib(QString path);
    void loadOperationGroup(QJsonObject operationGroup);
    void loadResourceClassify(QJsonObject resourceClassify);
    void shrinkForPlayer();
    // Tests shorten the wait of the delayed library refresh.
    void setRefreshDelayForTesting(int ms) { m_refreshDelayMs = ms; }

    // The viewer link's ports, 45454 and 45456, for objects made from now on; tests that run
    // beside other users of the fixed ports pass 0 (any free port) and a peer of their own.
    static void setUdpPortsForTesting(quint16 launcherPort, quint16 viewerPort);
    quint16 udpReceivePort() const;

    // Shared-storage mount program.
    bool openRcloneServer();
    // Ends the mount program this run started (after an unmount).
    void stopRcloneServer();
    // Where the mount program's remote-control server listens (5572; tests pick a free port).
    static void setMountControlPortForTesting(quint16 port);
    // The mount program's process of this run (null before its first start).
    QProcess *rcloneProcess() const { return m_rcloneProcess; }

signals:
    void loginFinish();
    void notifySettingDataSetChanged();
    void mainWindowInForeground();
    void mainWindowFocused();
    // A hand-over message that may reach both task managers.
    void handOverAccepted(QString message);
    // A download command from a datagram: for the download manager only.
    void downloadCommandAccepted(QString message);

public slots:
    void loadApplicationInfoFinished();
    void updateEnv(QJsonObject envJson);
    void loadLimitedWordSlot(QString limitedWord);
    void handleApplicationStateChanged(Qt::ApplicationState state);
    void loadScpInListSlot(QString scpinListRes);
    void sendHeart();
    void getUserSecuritySlot(QString userSecurityName);
    void qmLSlot(QString message);
    // The window's exit sequence (as its 退出 runs it once the user agreed) without asking: for
    // an end asked for from outside the window, such as the desktop session's end.
    void exitUnasked();
    void authSuccessSlot(QJsonObject jsonObj);
    void authFailSlot(QString message);
    // The outcome of a picture or face search for the search box: the ids found, or none with
    // why the search failed (no reason: it found nothing).
    void imageSearchFailSlot(QString ids, bool isAssetLib, QString reason = QString());
    void logout();
    void powerReboot();
    void rebootApp(bool powerAutoLogin);
    void rebootApp();
    void receiveBroadcast();
    bool isActiveWindow();
    void windowStateChanged(Qt::WindowState windowState);
    void positionChanged(int x, int y);
    void widthChanged(int width);
    void heightChanged(int height);

public:
    Q_INVOKABLE QObject *model();
    Q_INVOKABLE bool saveOrUpdateMySetting(QString content);
    Q_INVOKABLE QString getMySetting();
    Q_INVOKABLE int showDownPathDialog();
    Q_INVOKABLE void loadScpInList(bool isAssetLib);
    Q_INVOKABLE void loadScpInList();
    Q_INVOKABLE void recordCurrentNavPath(QString navPath);
    Q_INVOKABLE void updateCurrentTab(int tab);
    Q_INVOKABLE QString getWidgetLogoUrl();
    Q_INVOKABLE QString filePathToBase64(QString filePath);
    Q_INVOKABLE QString base64UrlDecode(QString base64Str);
    Q_INVOKABLE void toPicSearchResource(QString base64, bool isAssetLib);
    Q_INVOKABLE void toPicSearchResource(QString base64);
    Q_INVOKABLE void toFaceSearchResource(QString base64, bool isAssetLib);
    Q_INVOKABLE void toFaceSearchResource(QString base64);
    Q_INVOKABLE QUrl getHtmlUrl(int currentTheme);
    Q_INVOKABLE QJsonObject hmwkLogin(QString userName, QString password);
    Q_INVOKABLE bool isStartOnPower();
    Q_INVOKABLE void enableStartOnPower(bool startOnPower);
    Q_INVOKABLE int getTheme();
    Q_INVOKABLE void updateTheme(int currentTheme);
    Q_INVOKABLE bool checkDragPath(QString dragPath);
    Q_INVOKABLE QString getDragPath();
    Q_INVOKABLE QString getDownloadPath();
    Q_INVOKABLE bool canMountRclone();
    Q_INVOKABLE bool mountRclone();
    Q_INVOKABLE bool unMountRclone();
    Q_INVOKABLE bool rcloneMounted();
    Q_INVOKABLE bool isDirectoryWritable(QString path);
    // The tag fields of the catalogue classes for the import dialog; waits for the platform.
    Q_INVOKABLE QJsonArray loadClassTagCategory(QString ccids);
    // What the import's security check lacks, in the user's words: nothing once the platform's
    // security mode is known and, where it has security levels, the user's level has come.
    // What is missing and not on its way is asked for again at once.
    Q_INVOKABLE QString securityCheckMissing();
    Q_INVOKABLE void sendBroadcast(QString msg);
    // The signing constant of the tenant-list request, from Launcher.ini.
    Q_INVOKABLE QString tenantListSignKey();

private:
    struct PendingLink
    {
        QString tenantId;
        QString userId;
        std::function<void()> job;
    };

    void findNamedObjects();
    void forgetNamedObjects();
    // The answers of the start-up and the login that come late, or go missing.
    void watchStartupAnswers();
    void startupAnswerMissed(HttpAction action, QString context, QString reason, bool answered);
    void startupAnswerCame(HttpAction action);
    void systemTypeArrived();
    void defaultEnvironmentArrived();
    void applicationInfoArrived();
    void userSecurityArrived();
    void noUserSecurityArrived();
    // Asks again for one answer of the start-up or the login that went missing, unless it is on
    // its way.
    void askStartupAnswerAgain(HttpAction action);
    // The user's security level, which every login asks for where the platform has security
    // levels (securityMode).
    void askForUserSecurity();
    // The user's security level belongs to the user who logged out.
    void forgetUserSecurity();
    void openLoginWindow();
    // The login from the remembered-login row of these ids: one with REMEMBER or AUTOLOGIN
    // "1", or with anyRow the first row of these ids whatever its flags.
    bool loginFromRememberedRow(const QString &tenantId, const QString &userId, const QString &tab, bool anyRow);
    // The end of every completed login: asks for the user's security level where the platform
    // has security levels, emits loginFinish and runs the links that waited for this user.
    void completeLogin();
    void runPendingLinks();
    bool linkUserIsLoggedIn(const QString &tenantId, const QString &userId) const;
    void refuseLink(const QString &tenantId, const QString &userId);
    // Update or insert of one settings row; the database's answer.
    int storeSettingRow(const QString &tenantId, const QString &userId, const QString &content);
    QString settingsFolder(const char *key, const QString &fallback);
    void sendWindowPosition();
    void setupUdp();
    void connectMainWindow();
    void applyTitleLogos();
    // Calls a function of a QML object by name; a null object gets nothing.
    static bool invokeQml(QObject *target, const char *function, Qt::ConnectionType type,
                          const QVariantList &args = QVariantList());

    int m_currentTab = 2;
    QApplication *m_application = nullptr;
    QQmlApplicationEngine *m_engine = nullptr;
    QPointer<QQuickWindow> m_mainWindow;
    // Named objects of the main window, not owned; null when a document does not define them.
    QObject *m_header = nullptr;
    QObject *m_panToolsBar = nullptr;
    QObject *m_resourceLibPan = nullptr;
    QObject *m_pathNav = nullptr;
    QObject *m_resourceFileList = nullptr;
    QObject *m_searchBox = nullptr;
    QObject *m_transRunningPanel = nullptr;
    QObject *m_assetToolsBar = nullptr;
    QObject *m_assetLibPan = nullptr;
    QObject *m_assetPathNav = nullptr;
    QObject *m_assetFileList = nullptr;
    QObject *m_assetSearchBox = nullptr;
    QString m_currentNavPath;
    QString m_lastRefreshPath;
    QTimer *m_heartTimer = nullptr;
    // Says that the platform does not answer while the start-up requests wait for it.
    std::unique_ptr<StartupWait> m_startupWait;
    // What the start-up and the login asked for once and did not get (request kinds): asked for
    // again once the platform answers.
    PlatformOutage m_startupOutage;
    QSet<int> m_missingAnswers;
    QSet<int> m_answersOnTheirWay; // asked for again, not ended yet
    QHash<int, QString> m_missingReasons; // why each missing answer did not come, for the user
    bool m_userSecurityAsked = false;
    // The user's security level (or that the user has none) has come and the window holds it.
    bool m_userSecurityKnown = false;
    QMutex m_mutex;
    int m_refreshDelayMs = 10000;

    QPointer<LoginWindow> m_loginWindow;
    bool m_loggedIn = false;
    QList<PendingLink> m_pendingLinks;

    QUdpSocket *m_udpReceiver = nullptr;
    QUdpSocket *m_udpSender = nullptr;
    QHostAddress m_viewerAddress{QHostAddress::LocalHost};

    QProcess *m_rcloneProcess = nullptr;
};
