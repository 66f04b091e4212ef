#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

class QApplication;
class QQmlApplicationEngine;
class QQuickWindow;
class QTimer;

// Whether the platform's environment values brought a mount configuration with a name; set
// by the resource library, asked by the settings dialog.
extern bool rcloneCanMount;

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
    // Creates the hidden main window from the QML resources and wires it; without a window
    // the program goes on and every call on the window does nothing.
    void initUI();

signals:
    void loginFinish();
    void notifySettingDataSetChanged();
    void mainWindowInForeground();
    void mainWindowFocused();

public slots:
    void loadApplicationInfoFinished();
    void loadLimitedWordSlot(QString limitedWord);
    void handleApplicationStateChanged(Qt::ApplicationState state);
    void loadScpInListSlot(QString scpinListRes);
    void sendHeart();
    void qmLSlot(QString message);
    void authFailSlot(QString message);
    void imageSearchFailSlot(QString ids, bool isAssetLib);
    void logout();
    void powerReboot();
    void rebootApp(bool powerAutoLogin);
    bool isActiveWindow();
    void windowStateChanged(Qt::WindowState windowState);
    void positionChanged(int x, int y);
    void widthChanged(int width);
    void heightChanged(int height);

public:
    Q_INVOKABLE int showDownPathDialog();
    Q_INVOKABLE void loadScpInList(bool isAssetLib);
    Q_INVOKABLE void loadScpInList();
    Q_INVOKABLE void recordCurrentNavPath(QString navPath);
    Q_INVOKABLE void updateCurrentTab(int tab);
    Q_INVOKABLE QString getWidgetLogoUrl();
    Q_INVOKABLE QString filePathToBase64(QString filePath);
    Q_INVOKABLE QString base64UrlDecode(QString base64Str);
    Q_INVOKABLE bool canMountRclone();
    Q_INVOKABLE bool isDirectoryWritable(QString path);
    // The signing constant of the tenant-list request, from Launcher.ini.
    Q_INVOKABLE QString tenantListSignKey();

private:
    void findNamedObjects();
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
    QTimer *m_heartTimer = nullptr;
};
