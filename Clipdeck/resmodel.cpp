/*
 * ResModel's window link, key relay, hand-overs and opening bookkeeping, with the time-code,
 * marking and export calls passed through to their helpers. The model may be built before its
 * window: calls meant for the window go through whenWindow or invokeWindow into m_held, and
 * setWindow replays them in order. A hand-over is stored by takeHandOver and served later from the
 * event loop. messageReceived then starts a new opening with beginLaunch, which raises m_launch
 * and aborts the waiting loads, and rereads the shared launchParams. loadLaunch checks isStale
 * after each blocking load, so a newer opening served inside a nested wait stops the older chain.
 */
#include "resmodel.h"

#include "launchparams.h"
#include "textexport.h"
#include "textmarking.h"
#include "timecode.h"

#include <QDebug>
#include <QEvent>
#include <QJSEngine>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUdpSocket>
#include <QWindow>

#include <utility>

ViewerPrivileges viewerPrivileges;

// m_rememberedTheme starts from the theme read at start-up, so the first hand-over emits
// currentTheme only if its theme differs from that one. m_launcherPort copies s_launcherPort here,
// so setUdpPortsForTesting affects only models built after it.
ResModel::ResModel(QWindow *window)
    : m_network(new QNetworkAccessManager(this))
    , m_targetAddress(QHostAddress::LocalHost)
    , m_sendSocket(new QUdpSocket(this))
    , m_receiveSocket(new QUdpSocket(this))
    , m_rememberedTheme(launchParams.theme)
    , m_launcherPort(s_launcherPort)
{
    // QML receives the object from model(); the start-up owns it, never the engine.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);

    // Port 0 lets the system pick any free port, so sending never competes with the fixed receive
    // port.
    m_sendSocket->bind(QHostAddress::AnyIPv4, 0);
    // Exclusive, so that no other program can take the viewer's datagrams.
    if (!m_receiveSocket->bind(QHostAddress::LocalHost, s_viewerPort, QAbstractSocket::DontShareAddress))
        qWarning() << "player udpSocket bind port fail";
    connect(m_receiveSocket, &QUdpSocket::readyRead, this, &ResModel::receiveBroadcast);
    // With a null window, setWindow returns early, so every call made before attachViewerWindow
    // stays in m_held.
    setWindow(window);
}

ResModel::~ResModel() = default;

bool ResModel::isListening() const
{
    // False when the exclusive bind in the constructor failed, for example because the port is
    // already held.
    return m_receiveSocket->state() == QAbstractSocket::BoundState;
}

void ResModel::setInitPosition(int x, int y)
{
    m_initX = x;
    m_initY = y;
}

// main installs this filter on the application, so it sees the key events of every window and
// item.
bool ResModel::eventFilter(QObject *watched, QEvent *event)
{
    // A key press is delivered to the window first and then to the focused item and its
    // parents; only the delivery to the window counts, so each press emits one signal.
    if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Space: emit spacePressed(); break;
        case Qt::Key_Escape: emit escPressed(); break;
        case Qt::Key_Left: emit leftPressed(); break;
        case Qt::Key_Up: emit upPressed(); break;
        case Qt::Key_Right: emit rightPressed(); break;
        case Qt::Key_Down: emit downPressed(); break;
        default: break;
        }
    }
    // The base result never consumes the event, so QML items still receive every key after the
    // signal.
    return QObject::eventFilter(watched, event);
}

void ResModel::setWindow(QWindow *window)
{
    // Only this model's handler on the old window is dropped; other connections of that window
    // stay.
    if (m_window)
        disconnect(m_window, &QWindow::visibleChanged, this, nullptr);
    m_window = window;
    if (!m_window)
        return;
    // A closed window shows nothing more of what it showed: the loads still waiting for it
    // are given up.
    connect(m_window, &QWindow::visibleChanged, this, [this](bool visible) {
        // Hiding the window starts a new launch with windowClosed set, which aborts every load
        // that still waits, whatever kind it is.
        if (!visible)
            beginLaunch(true);
    });
    // m_held is emptied before the replay; m_window is already set, so the replayed calls run at
    // once instead of being kept again.
    const auto held = std::exchange(m_held, {});
    for (const auto &call : held)
        call();
    // The close order runs after the replay, and messageReceived clears the flag, so an opening
    // that arrived before the window keeps the window open.
    if (std::exchange(m_closeWhenGiven, false))
        m_window->close();
}

void ResModel::whenWindow(std::function<void()> call)
{
    if (m_window)
        call();
    else
        m_held.append(std::move(call));
}

void attachViewerWindow(QWindow *window, ResModel &model)
{
    window->setFlag(Qt::WindowStaysOnTopHint, true);
    window->setX(launchParams.posX);
    window->setY(launchParams.posY);
    window->setHeight(launchParams.height);
    const QRect geometry = window->geometry();
    model.setInitPosition(geometry.x(), geometry.y());
    model.setWindow(window);
}

bool ResModel::invokeWindow(const char *name, const QVariantList &args)
{
    if (!m_window) {
        // The name is copied into a QByteArray because the caller's pointer may not outlive the
        // kept call.
        m_held.append([this, name = QByteArray(name), args] { invokeWindow(name.constData(), args); });
        return false;
    }
    const QMetaObject *mo = m_window->metaObject();
    // The search runs from the highest index down, and the most derived class holds the highest
    // indices, so functions defined in the QML document are found before same-named base methods.
    for (int i = mo->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod method = mo->method(i);
        if (method.name() != name || method.parameterCount() != args.size())
            continue;
        // QML functions take variants; a typed parameter gets the argument converted.
        QVariantList converted = args;
        QGenericArgument generic[2];
        // The call below has two argument slots, so a matching method that takes three or more
        // arguments gets false.
        if (args.size() > 2)
            return false;
        for (int a = 0; a < args.size(); ++a) {
            const QMetaType type = method.parameterMetaType(a);
            if (type.id() == QMetaType::QVariant) {
                generic[a] = QGenericArgument("QVariant", &converted[a]);
            } else {
                // Only the copy is converted, so the arguments of a kept call stay as given; for
                // example, {false} for a bool parameter passes a bool.
                converted[a].convert(type);
                generic[a] = QGenericArgument(type.name(), converted[a].constData());
            }
        }
        return method.invoke(m_window, Qt::DirectConnection, generic[0], generic[1]);
    }
    // False when no method has both that name and that argument count.
    return false;
}

void ResModel::takeHandOver(const QString &message)
{
    // Overwriting keeps only the newest message: two hand-overs before the loop runs give two
    // queued serves, where the first serves the second message and the second finds nothing.
    m_handOver = message;
    QMetaObject::invokeMethod(this, &ResModel::serveHandOver, Qt::QueuedConnection);
}

bool ResModel::serveHandOver()
{
    // Served messages reset m_handOver to a null string, so a queued serve that comes after main's
    // direct serve returns false.
    if (m_handOver.isNull())
        return false;
    messageReceived(std::exchange(m_handOver, QString()));
    return true;
}

quint64 ResModel::beginLaunch(bool windowClosed)
{
    const quint64 launch = ++m_launch;
    // The loop walks a taken copy, and m_loads is rebuilt only from the entries that survive.
    const auto loads = std::exchange(m_loads, {});
    for (const auto &load : loads) {
        // A null pointer means the reply object no longer exists, so its entry is dropped.
        if (!load.first)
            continue;
        // An opening aborts only its own loads; loads of any other kind are put back unless the
        // window closed.
        if (windowClosed || load.second == GivenUpBy::Opening)
            load.first->abort();
        else
            m_loads.append(load);
    }
    return launch;
}

void ResModel::messageReceived(const QString &message)
{
    qDebug().noquote() << "---messageReceived---message:" << message;
    const quint64 launch = beginLaunch();
    // A new opening shows the window, also one that Launcher's close order was waiting for.
    m_closeWhenGiven = false;
    // This copy holds the old target, so the edit right can be compared after parseArgStrParam
    // overwrites the record.
    const LaunchParams previous = launchParams;
    parseArgStrParam(message);
    if (launchParams.theme != m_rememberedTheme)
        emit currentTheme();
    m_rememberedTheme = launchParams.theme;

    invokeWindow("init");
    // A window closed while the viewer was still ending shows again for the new resource.
    whenWindow([this] {
        if (!m_window->isVisible())
            m_window->show();
    });
    // The edit right belongs to one user and resource: ask again for another one, so that
    // no right carries over from the previous start.
    const bool otherTarget = previous.userId != launchParams.userId || previous.tenantId != launchParams.tenantId
                             || previous.resourceId != launchParams.resourceId || previous.url != launchParams.url;
    loadLaunch(launch, otherTarget);
}

void ResModel::reloadResource()
{
    // Not inside the caller's handler: the loads wait in loops of their own.
    QTimer::singleShot(0, this, [this] {
        // reloadResource always asks for the edit right again, even for the same target.
        const quint64 launch = beginLaunch();
        invokeWindow("init");
        loadLaunch(launch, true);
    });
}

void ResModel::loadLaunch(quint64 launch, bool askEditRight)
{
    // Each load waits for its reply; a newer hand-over served meanwhile has loaded its own
    // resource, and this one stops.
    getUserPrivilege();
    if (isStale(launch))
        return;
    if (askEditRight) {
        // The right is cleared before it is asked for, so while userCanOpearte waits the window
        // never shows the previous resource's right.
        invokeWindow("setUserCanEdit", {false});
        if (launchParams.isProductLib != 0)
            userCanOpearte();
        if (isStale(launch))
            return;
    }
    loadResourceDetail();
    if (isStale(launch))
        return;
    loadIntelCatalogdata(false);
}

QJsonArray ResModel::getVersionInoList() const
{
    return m_versionInoList;
}

ResModel *ResModel::model()
{
    return this;
}

int ResModel::getTheme() const
{
    return launchParams.theme;
}

bool ResModel::inInitPosition() const
{
    // There is nothing to compare before a window exists; the reference point is the position
    // recorded by attachViewerWindow.
    if (!m_window)
        return false;
    const QRect geometry = m_window->geometry();
    return geometry.left() == m_initX && geometry.top() == m_initY;
}

int ResModel::getInitPositionX() const
{
    return m_initX;
}

int ResModel::getInitPositionY() const
{
    return m_initY;
}

void ResModel::setOnTop(bool onTop)
{
    // Unlike invokeWindow, this call is not kept for later and does nothing without a window.
    if (m_window)
        m_window->setFlag(Qt::WindowStaysOnTopHint, onTop);
}

QString ResModel::getUserId() const
{
    return launchParams.userId;
}

bool ResModel::isProductLib() const
{
    // Only the value 1 counts here; main and loadLaunch treat any non-zero value as a product
    // library, so a value of 2 reads as false only in this method.
    return launchParams.isProductLib == 1;
}

QJsonObject ResModel::getPrivilege() const
{
    const ViewerPrivileges &p = viewerPrivileges;
    // Each privilege flag is exposed to QML under its own key.
    return QJsonObject{
        {QStringLiteral("downloadPower"), p.downloadPower},
        {QStringLiteral("resourcesBasicOperation"), p.resourcesBasicOperation},
        {QStringLiteral("resourceAdmin"), p.resourceAdmin},
        {QStringLiteral("resourcesOperater"), p.resourcesOperater},
        {QStringLiteral("resourcesOperaternorPlus"), p.resourcesOperaternorPlus},
    };
}

int ResModel::frameToMs(int frame, int standardRate, int standardScale)
{
    return TimeCode::frameToMs(frame, standardRate, standardScale);
}

QString ResModel::frameToTimeCode(int frame, int standardRate, int standardScale)
{
    return TimeCode::frameToTimeCode(frame, standardRate, standardScale);
}

QString ResModel::frameToTimeCode(int frame)
{
    // This uses the resource's rate and scale, which are 25 and 1 until a load changes them.
    return TimeCode::frameToTimeCode(frame, m_standardRate, m_standardScale);
}

QString ResModel::msToTimeCode(int ms)
{
    return TimeCode::msToTimeCode(ms, m_standardRate, m_standardScale);
}

QJsonObject ResModel::markOcrContentByKeyword(const QString &keyword, const QJsonArray &ocrArray)
{
    return TextMarking::markOcrContent(keyword, ocrArray);
}

QJsonObject ResModel::markVoiceContentByKeyword(const QString &keyword, const QJsonArray &voiceArray)
{
    return TextMarking::markVoiceContent(keyword, voiceArray);
}

int ResModel::findCurIndexByCurNum(int curNum, const QJsonArray &voiceInfoModelList)
{
    return TextMarking::findCurIndexByCurNum(curNum, voiceInfoModelList);
}

QString ResModel::hightLightCurVoiceContentByCurNum(int curNum, const QString &keyword, const QJsonObject &contentJson)
{
    return TextMarking::highlightCurrent(curNum, keyword, contentJson);
}

bool ResModel::exportOcrInfoToDestop(const QJsonArray &jsonArray)
{
    // The OCR text depends on the resource type and frame rate that the model currently holds.
    return TextExport::writeToDesktop(QStringLiteral("OCRContent.txt"),
                                      TextExport::ocrText(jsonArray, m_type, m_standardRate, m_standardScale));
}

bool ResModel::exportVoiceContentToSrt(const QJsonArray &jsonArray)
{
    return TextExport::writeToDesktop(QStringLiteral("voiceContent.srt"), TextExport::srtText(jsonArray));
}

bool ResModel::exportContentWithTimeCodeToDestop(const QString &fileName, const QJsonArray &jsonArray)
{
    return TextExport::writeToDesktop(fileName, TextExport::timeCodeText(jsonArray));
}

bool ResModel::exportContentToDestop(const QString &fileName, const QJsonArray &jsonArray)
{
    return TextExport::writeToDesktop(fileName, TextExport::plainText(jsonArray));
}
