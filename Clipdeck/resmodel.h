#pragma once

#include <QHostAddress>
#include <QJSValue>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QUdpSocket;
class QWindow;

// The user's privileges on the platform, read by getUserPrivilege.
struct ViewerPrivileges
{
    bool downloadPower = false;
    bool resourcesBasicOperation = false;
    bool resourceAdmin = false;
    bool resourcesOperater = false;
    bool resourcesOperaternorPlus = false;
};

extern ViewerPrivileges viewerPrivileges;

// The viewer's one object of program logic that the QML views reach: platform requests, time
// codes, keyword marking and exports, the UDP link to Launcher and the relay of keys. The loads
// block, each waiting in a loop of its own; the views' edits are sent without waiting and call
// the view back with their outcome. Results reach the window as return values, as callbacks, as
// signals, or as calls of the window's functions by name.
class ResModel : public QObject
{
    Q_OBJECT
public:
    // UDP ports of the link: Launcher listens on the first, the viewer on the second.
    static constexpr quint16 kLauncherPort = 45454;
    static constexpr quint16 kViewerPort = 45456;
    // Time-out of one platform request unless set otherwise.
    static constexpr int kDefaultRequestTimeoutMs = 30000;

    // Without a window, the calls of the window's functions and the link's orders are kept
    // until setWindow gives it one.
    explicit ResModel(QWindow *window);
    ~ResModel() override;

    // Gives the model its window, then makes the kept calls and serves the kept orders, in the
    // order they came: the start-up loads while the window is still being built.
    void setWindow(QWindow *window);

    // The link's ports for models made from now on; tests that run beside other users of the
    // fixed ports pass 0 (any free port) and talk to the bound one.
    static void setUdpPortsForTesting(quint16 launcherPort, quint16 viewerPort);
    quint16 udpReceivePort() const;
    quint16 udpSendPort() const;

    // A hand-over as the single-instance link delivers it: kept at once (the last one wins) and
    // served from the event loop, since its loads wait in loops of their own.
    void takeHandOver(const QString &message);
    // Serves the kept hand-over now, if there is one whose turn has not come yet: one taken as
    // the window closed and the event loop ended. False when there was none.
    bool serveHandOver();

    // Counts the openings whose loads have begun: the start-up's is 0, every hand-over and retry
    // adds one, and so does closing the window, which gives up the loads of the one it showed.
    quint64 launch() const { return m_launch; }
    // Launcher's close order came before the window was given: the window closes once it is.
    bool closeWaitsForWindow() const { return m_closeWhenGiven; }

    void setInitPosition(int x, int y);
    void getUserPrivilege();
    void loadVersionInoList();

    void setRequestTimeout(int ms) { m_requestTimeoutMs = ms; }
    int requestTimeout() const { return m_requestTimeoutMs; }
    bool isListening() const;
    int resourceType() const { return m_type; }
    int standardRate() const { return m_standardRate; }
    int standardScale() const { return m_standardScale; }

signals:
    void currentTheme();
    void escPressed();
    void spacePressed();
    void leftPressed();
    void rightPressed();
    void upPressed();
    void downPressed();

public slots:
    void messageReceived(const QString &message);
    void receiveBroadcast();

public:
    Q_INVOKABLE QJsonArray getVersionInoList() const;
    Q_INVOKABLE ResModel *model();
    Q_INVOKABLE int getTheme() const;
    Q_INVOKABLE void sendBroadcast(const QString &msg);
    Q_INVOKABLE bool inInitPosition() const;
    Q_INVOKABLE int getInitPositionX() const;
    Q_INVOKABLE int getInitPositionY() const;
    Q_INVOKABLE void setOnTop(bool onTop);
    Q_INVOKABLE void loadResourceDetail();
    // Loads the speech and face lists and one OCR list (logo: the LOGO list) and hands them to
    // the window, telling it first that they load and, when the load fails, why.
    Q_INVOKABLE void loadIntelCatalogdata(bool logo = false);
    Q_INVOKABLE bool updateFaceInfo(const QJsonObject &updateFaceJson);
    Q_INVOKABLE bool removeOcrDetailContent(const QString &resourceId, const QJsonArray &datalist);
    Q_INVOKABLE bool removeFaceCode(const QString &resourceId, const QString &rootId, const QJsonArray &datalist);
    Q_INVOKABLE bool updateIntelMetadataBatch(const QString &resourceId, const QJsonArray &datalist);
    // The same edits sent without waiting: done(ok, failure) is called once the platform has
    // answered or the time-out has passed, failure saying why in the user's words (empty on
    // success). The views wait this way, so that no view item waits in a nested event loop
    // that could destroy it.
    Q_INVOKABLE void updateFaceInfo(const QJsonObject &updateFaceJson, const QJSValue &done);
    Q_INVOKABLE void removeOcrDetailContent(const QString &resourceId, const QJsonArray &datalist,
                                            const QJSValue &done);
    Q_INVOKABLE void removeFaceCode(const QString &resourceId, const QString &rootId, const QJsonArray &datalist,
                                    const QJSValue &done);
    Q_INVOKABLE void updateIntelMetadataBatch(const QString &resourceId, const QJsonArray &datalist,
                                              const QJSValue &done);
    // Loads the shown resource again after a failed load: the loads of a second start, run once
    // the caller has returned.
    Q_INVOKABLE void reloadResource();
    Q_INVOKABLE QString getUserId() const;
    Q_INVOKABLE QJsonArray loadUserFolderList();
    Q_INVOKABLE bool exportOcrInfoToDestop(const QJsonArray &jsonArray);
    Q_INVOKABLE bool exportVoiceContentToSrt(const QJsonArray &jsonArray);
    Q_INVOKABLE bool exportContentWithTimeCodeToDestop(const QString &fileName, const QJsonArray &jsonArray);
    Q_INVOKABLE bool exportContentToDestop(const QString &fileName, const QJsonArray &jsonArray);
    Q_INVOKABLE QJsonObject markOcrContentByKeyword(const QString &keyword, const QJsonArray &ocrArray);
    Q_INVOKABLE QJsonObject markVoiceContentByKeyword(const QString &keyword, const QJsonArray &voiceArray);
    Q_INVOKABLE int findCurIndexByCurNum(int curNum, const QJsonArray &voiceInfoModelList);
    Q_INVOKABLE QString hightLightCurVoiceContentByCurNum(int curNum, const QString &keyword,
                                                          const QJsonObject &contentJson);
    Q_INVOKABLE QJsonArray loadResTreeByParentId(int domainType, const QString &parentId);
    Q_INVOKABLE bool updateMetaData(const QString &resId, const QJsonObject &metaData);
    // The same save sent without waiting; done(ok, failure) as for the catalogue edits.
    Q_INVOKABLE void updateMetaData(const QString &resId, const QJsonObject &metaData, const QJSValue &done);
    Q_INVOKABLE int frameToMs(int frame, int standardRate, int standardScale);
    Q_INVOKABLE QString frameToTimeCode(int frame, int standardRate, int standardScale);
    Q_INVOKABLE QString frameToTimeCode(int frame);
    Q_INVOKABLE QString msToTimeCode(int ms);
    Q_INVOKABLE bool isProductLib() const;
    Q_INVOKABLE void userCanOpearte();
    Q_INVOKABLE QJsonObject getPrivilege() const;

    // The reply rule of the catalogue edits: the text holds "success", unless it is a JSON
    // object whose "success" is false.
    static bool editSucceeded(const QByteArray &reply);

    // One catalogue edit as it goes out: method, address, content type and body.
    struct EditRequest;

    // Why a request failed, in the user's words: no answer (none, or none within the time-out),
    // an error status, an answer that cannot be read; empty when the platform answered.
    static QString noAnswerText();
    static QString unreadableText();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What came back for one request: the body, and why it failed (empty when the platform
    // answered with a status below 400).
    struct PlatformAnswer
    {
        QByteArray body;
        QString failure;
    };
    using AnswerHandler = std::function<void(const PlatformAnswer &)>;

    // Sends one request; done gets its answer once it has finished or the time-out has passed.
    QNetworkReply *sendRequest(const QByteArray &verb, const QString &address, const QByteArray &contentType,
                               const QByteArray &body, const AnswerHandler &done);
    // Sends one request and waits in a loop of its own until its reply has finished or the
    // time-out has passed. Returns the reply body, empty after a time-out; failure, when given,
    // gets why it failed.
    QByteArray blockingRequest(const QByteArray &verb, const QString &address, const QByteArray &contentType,
                               const QByteArray &body = QByteArray(), QString *failure = nullptr);
    // What gives up a load that still waits: another opening or the window's close (the loads of
    // the shown opening), or only the window's close (the loads that serve every opening).
    enum class GivenUpBy { Nothing, Opening, Close };
    QByteArray waitForReply(const QByteArray &verb, const QString &address, const QByteArray &contentType,
                            const QByteArray &body, QString *failure, GivenUpBy givenUpBy);
    // Sends an edit and waits for it; true when the reply rule of the catalogue edits says so.
    bool waitForEdit(const EditRequest &request);
    // Sends an edit without waiting and calls done(ok, failure) with its outcome by the reply
    // rule given, by default that of the catalogue edits.
    void sendEdit(const EditRequest &request, const QJSValue &done,
                  const std::function<bool(const QByteArray &)> &accepted = &ResModel::editSucceeded);
    // The loads of a hand-over or a retry; they stop once a newer one has begun.
    void loadLaunch(quint64 launch, bool askEditRight);
    // Ends the current opening: its loads that still wait are given up, and their answers
    // reach no window; once the window has closed, every load for it is.
    quint64 beginLaunch(bool windowClosed = false);
    // Sends a load of the current opening and waits for it, as blockingRequest; a newer opening
    // gives it up.
    QByteArray loadRequest(const QByteArray &verb, const QString &address, const QByteArray &contentType,
                           const QByteArray &body = QByteArray(), QString *failure = nullptr);
    // Runs call now, or once the window is given, after what is kept before it.
    void whenWindow(std::function<void()> call);
    // Calls the window's function of that name and number of arguments; nothing when the
    // window has none. Kept for later while there is no window.
    bool invokeWindow(const char *name, const QVariantList &args = QVariantList());
    void handleDatagram(const QString &text);
    // A reply that arrives after a newer hand-over belongs to a launch no longer shown.
    bool isStale(quint64 launch) const { return launch != m_launch; }

    QNetworkAccessManager *m_network = nullptr;
    QHostAddress m_targetAddress;
    QUdpSocket *m_sendSocket = nullptr;
    QUdpSocket *m_receiveSocket = nullptr;
    QWindow *m_window = nullptr;
    // The window's calls and the link's orders that came before the window, in their order.
    QList<std::function<void()>> m_held;
    // Launcher's close order came before the window: the window closes as soon as it is given,
    // after what was kept for it, unless an opening came since.
    bool m_closeWhenGiven = false;
    int m_initX = 0;
    int m_initY = 0;
    int m_rememberedTheme = 0;
    int m_type = -1;
    int m_standardRate = 25;
    int m_standardScale = 1;
    int m_lastHeight = 730;
    QJsonArray m_versionInoList;
    int m_requestTimeoutMs = kDefaultRequestTimeoutMs;
    // Counts the hand-overs; every load remembers the one it was asked for.
    quint64 m_launch = 0;
    // Counts the catalogue loads; the newest one asked for a list fills it: the speech and face
    // lists, and the OCR list of titles and content [0] or of logos [1].
    quint64 m_catalogueLoads = 0;
    quint64 m_speechFaceLoad = 0;
    quint64 m_ocrLoad[2] = {0, 0};
    QString m_handOver;
    // The loads of the current opening that still wait.
    QList<QPair<QPointer<QNetworkReply>, GivenUpBy>> m_loads;
    quint16 m_launcherPort = kLauncherPort;

    static inline quint16 s_launcherPort = kLauncherPort;
    static inline quint16 s_viewerPort = kViewerPort;
};

// Places the viewer's window where Launcher asked, above other windows, and hands it to the
// model with its start position.
void attachViewerWindow(QWindow *window, ResModel &model);
