/*
 * Creates and wires the shell's main window and runs the start-up sequence. The constructor sets
 * up the UDP link and the outage tracker, whose callbacks filter and re-ask for missing answers.
 * prepareStartup runs the blocking start-up requests under a StartupWait. initUI then builds the
 * window from main.qml, looks up its named children, connects signals, asks for the application
 * information inside that wait and starts the heart-beat timer; a scope guard ends the wait on
 * every return. The named-object pointers are cleared whenever the window goes away. Every call
 * into QML functions goes through invokeQml, which ignores a null target.
 */
#include "baseslotsclass.h"

#include "framelesswindow.h"
#include "global.h"
#include "loginuser.h"
#include "loginwindow.h"
#include "startupwait.h"
#include "webnet.h"

#include <QApplication>
#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>

// The QML documents are compiled into this static library; the linker keeps them only when
// something refers to them.
static void initQmlResources()
{
    // A function-local static is initialised once and thread-safely, so repeated calls register
    // the resources only once.
    static const bool done = [] {
        Q_INIT_RESOURCE(launcher_qml);
        Q_INIT_RESOURCE(launcher_images);
        return true;
    }();
    Q_UNUSED(done)
}

namespace {

const QString kMainDocument = QStringLiteral("qrc:/qml/main.qml");
// 300000 ms is five minutes between heart-beats.
constexpr int kHeartBeatIntervalMs = 300000;

} // namespace

// The outage tracker gets two callbacks. The first keeps only the request ids still in
// m_missingAnswers: ids "3","5" with missing {5} give "5", and a non-numeric id reads as 0. The
// second asks again for every missing answer.
BaseSlotsClass::BaseSlotsClass(QApplication *application, QQmlApplicationEngine *engine, QObject *parent)
    : QObject(parent)
    , m_application(application)
    , m_engine(engine)
    , m_startupOutage(&WebNet::askPlatform,
                      {[this](const QStringList &ids) {
                           QStringList missing;
                           for (const QString &id : ids) {
                               if (m_missingAnswers.contains(id.toInt()))
                                   missing.append(id);
                           }
                           return missing;
                       },
                       [this](const QStringList &) { askForMissingStartupAnswers(); }})
{
    setupUdp();
}

// The mount program is stopped first. The login window pointer is a QPointer, so an
// already-deleted window gives a null delete. The heart timer has no parent and is freed here.
BaseSlotsClass::~BaseSlotsClass()
{
    stopRcloneServer();
    delete m_loginWindow;
    delete m_heartTimer;
    // Gone before the engine that created it.
    delete m_mainWindow;
}

void BaseSlotsClass::forgetNamedObjects()
{
    // Every named pointer is nulled, so later calls aimed at the window's objects fall into
    // invokeQml's null case instead of touching deleted objects.
    for (QObject **named : {&m_header, &m_panToolsBar, &m_resourceLibPan, &m_pathNav, &m_resourceFileList,
                            &m_searchBox, &m_transRunningPanel, &m_assetToolsBar, &m_assetLibPan, &m_assetPathNav,
                            &m_assetFileList, &m_assetSearchBox})
        *named = nullptr;
}

void BaseSlotsClass::destroyMainWindow()
{
    // The pointers are cleared before the window is deleted. The QPointer m_mainWindow becomes
    // null by itself.
    forgetNamedObjects();
    delete m_mainWindow;
}

void BaseSlotsClass::adoptMainWindowForTesting(QQuickWindow *window)
{
    // The window comes from the test's engine. The destroyed handler clears the pointers when the
    // test deletes it.
    m_mainWindow = window;
    findNamedObjects();
    connectMainWindow();
    connect(window, &QObject::destroyed, this, [this] {
        forgetNamedObjects();
        m_mainWindow = nullptr;
    });
}

void BaseSlotsClass::prepareStartup()
{
    // Ends once the application information has come, in initUI.
    m_startupWait = std::make_unique<StartupWait>();
    watchStartupAnswers();
    if (sharedWebNet) {
        // A mount left by an earlier run that did not end normally.
        sharedWebNet->rUnMount();
        // Each request runs through the wait, which reports when the platform does not answer.
        m_startupWait->run([] { sharedWebNet->loadSystemType(); });
        m_startupWait->run([] { sharedWebNet->loadDefaultEnvironment(); });
    }
    // On its own instance, so its completion cannot end a wait on the shared one.
    if (startupWebNet)
        m_startupWait->run([] { startupWebNet->GetUploadToken(); });
}

void BaseSlotsClass::initUI()
{
    // The guard resets the wait on every return, including the failures below, so the start-up
    // wait ends even when no window is made.
    const auto endStartupWait = qScopeGuard([this] { m_startupWait.reset(); });
    if (!m_engine)
        return;
    initQmlResources();
    QQmlComponent component(m_engine, QUrl(kMainDocument));
    if (!component.isReady()) {
        qWarning() << "main.qml component create error info:" << component.errorString();
        return;
    }
    // The created object belongs to the caller. If it is not a QQuickWindow it is deleted here,
    // and m_mainWindow stays null.
    QObject *root = component.create();
    m_mainWindow = qobject_cast<QQuickWindow *>(root);
    if (!m_mainWindow) {
        qWarning() << "main.qml component create error info:" << component.errorString();
        delete root;
        return;
    }

    // Only login mode 1 offers a tenant list. The organisation code is empty without a login user.
    if (loginMode == 1)
        invokeQml(m_mainWindow, "initTenantList", Qt::DirectConnection,
                  {twpxUrl, loginUser ? loginUser->orgCode : QString()});
    invokeQml(m_mainWindow, "updateDefaultEnv", Qt::DirectConnection,
              {QJsonObject{{QStringLiteral("useKnn"), useKnn}}});

    findNamedObjects();
    connectMainWindow();
    watchStartupAnswers();

    if (sharedWebNet) {
        const auto readApplication = [] { sharedWebNet->ReadApplicaton(); };
        // Without a wait, for example when prepareStartup did not run, the application information
        // is asked for directly.
        m_startupWait ? m_startupWait->run(readApplication) : readApplication();
    }

    // The timer first fires after five minutes, not at once. sendHeart skips each tick until
    // someone is logged in.
    m_heartTimer = new QTimer;
    connect(m_heartTimer, &QTimer::timeout, this, &BaseSlotsClass::sendHeart);
    m_heartTimer->start(kHeartBeatIntervalMs);

    // Focus and position signals only exist on a FramelessWindow. A plain QQuickWindow skips those
    // connections.
    auto *frameless = qobject_cast<FramelessWindow *>(m_mainWindow);
    if (frameless)
        connect(frameless, &FramelessWindow::focused, this, [this] { emit mainWindowFocused(); },
                Qt::DirectConnection);
    connect(
        m_mainWindow, &QWindow::visibilityChanged, this,
        [this](QWindow::Visibility visibility) {
            // Windowed, maximised and full-screen count as foreground. Minimised and hidden do
            // not.
            if (visibility == QWindow::Windowed || visibility == QWindow::Maximized
                || visibility == QWindow::FullScreen) {
                qDebug() << "Window is now in the foreground.";
                emit mainWindowInForeground();
            } else {
                qDebug() << "Window is no longer in the foreground.";
            }
        },
        Qt::DirectConnection);

    if (frameless)
        connect(frameless, &FramelessWindow::positionChanged, this, &BaseSlotsClass::positionChanged);
    connect(m_mainWindow, &QWindow::widthChanged, this, &BaseSlotsClass::widthChanged);
    connect(m_mainWindow, &QWindow::heightChanged, this, &BaseSlotsClass::heightChanged);
    connect(m_mainWindow, &QWindow::windowStateChanged, this, &BaseSlotsClass::windowStateChanged);

    applyTitleLogos();
}

void BaseSlotsClass::findNamedObjects()
{
    const struct
    {
        const char *name;
        QObject **target;
    } lookups[] = {
        {"launcherHeaderObjName", &m_header},
        {"panToolsBarCombObjectName", &m_panToolsBar},
        {"resourceLibPanObjName", &m_resourceLibPan},
        {"pathNavObjName", &m_pathNav},
        {"resoureLibFileListObjectName", &m_resourceFileList},
        {"transRightRunningPanelObjectName", &m_transRunningPanel},
        {"searchBoxObjectName", &m_searchBox},
        {"assetPanToolsBarCombObjectName", &m_assetToolsBar},
        {"assetLibPanObjName", &m_assetLibPan},
        {"assetLibPathNavObjName", &m_assetPathNav},
        {"assetLibFileListObjectName", &m_assetFileList},
        {"assetLibSearchBoxObjectName", &m_assetSearchBox},
    };
    // findChild searches the whole tree. A name the document does not define leaves its pointer
    // null.
    for (const auto &lookup : lookups)
        *lookup.target = m_mainWindow->findChild<QObject *>(QString::fromLatin1(lookup.name));
}

void BaseSlotsClass::connectMainWindow()
{
    // Without an application object, state changes are not followed.
    if (m_application)
        connect(m_application, &QGuiApplication::applicationStateChanged, this,
                &BaseSlotsClass::handleApplicationStateChanged);
    // Signals the document declares; they are known by signature only.
    connect(m_mainWindow, SIGNAL(qmlSignal(QString)), this, SLOT(qmLSlot(QString)));
    connect(m_mainWindow, SIGNAL(logout()), this, SLOT(logout()));
    connect(m_mainWindow, SIGNAL(rebootApp(bool)), this, SLOT(rebootApp(bool)));
    if (sharedWebNet) {
        connect(sharedWebNet, &WebNet::loadLimitedWordSig, this, &BaseSlotsClass::loadLimitedWordSlot);
        connect(sharedWebNet, &WebNet::loadScpInListSig, this, &BaseSlotsClass::loadScpInListSlot);
        connect(sharedWebNet, &WebNet::loadApplicationInfoFinished, this,
                &BaseSlotsClass::loadApplicationInfoFinished);
        connect(sharedWebNet, &WebNet::imageSearchFailSig, this, &BaseSlotsClass::imageSearchFailSlot);
    }
}

void BaseSlotsClass::applyTitleLogos()
{
    // The files looked for are installRoot/logo/TiTlelogo.png and TiTlelogo-black.png. Both must
    // exist before the header gets them.
    const QDir logoDir(QDir(installRoot).filePath(QStringLiteral("logo")));
    const QString light = logoDir.filePath(QStringLiteral("TiTlelogo.png"));
    const QString dark = logoDir.filePath(QStringLiteral("TiTlelogo-black.png"));
    const bool logoExist = QFileInfo::exists(light) && QFileInfo::exists(dark);
    qDebug() << " logoExist:" << logoExist;
    if (logoExist)
        invokeQml(m_header, "setTitleLogo", Qt::DirectConnection,
                  {QUrl::fromLocalFile(light), QUrl::fromLocalFile(dark)});
}

bool BaseSlotsClass::invokeQml(QObject *target, const char *function, Qt::ConnectionType type,
                               const QVariantList &args)
{
    if (!target)
        return false;
    // Up to two QVariant arguments are passed. invokeMethod returns false when the object has no
    // matching function.
    switch (args.size()) {
    case 0:
        return QMetaObject::invokeMethod(target, function, type);
    case 1:
        return QMetaObject::invokeMethod(target, function, type, Q_ARG(QVariant, args.at(0)));
    default:
        Q_ASSERT(args.size() == 2);
        return QMetaObject::invokeMethod(target, function, type, Q_ARG(QVariant, args.at(0)),
                                         Q_ARG(QVariant, args.at(1)));
    }
}

void BaseSlotsClass::loadApplicationInfoFinished()
{
    // The window is handed the process-wide projectId once the application information has
    // arrived.
    invokeQml(m_mainWindow, "setApplicationInfo", Qt::QueuedConnection, {projectId});
}

void BaseSlotsClass::powerReboot()
{
    invokeQml(m_mainWindow, "powerReboot", Qt::DirectConnection);
}

bool BaseSlotsClass::isActiveWindow()
{
    // False while there is no window.
    return m_mainWindow && m_mainWindow->isActive();
}

void BaseSlotsClass::authFailSlot(QString message)
{
    qDebug() << "Call the c++ authFailSlot with message:" << message;
}

int BaseSlotsClass::showDownPathDialog()
{
    // The qualified name reads the global of the same name, not this method.
    return ::showDownPathDialog;
}

void BaseSlotsClass::loadScpInList(bool isAssetLib)
{
    if (sharedWebNet)
        sharedWebNet->loadScpInList(isAssetLib);
}

void BaseSlotsClass::loadScpInList()
{
    loadScpInList(false);
}

void BaseSlotsClass::recordCurrentNavPath(QString navPath)
{
    qDebug() << "recordCurrentNavPath navPath:" << navPath;
    m_currentNavPath = navPath;
}

void BaseSlotsClass::updateCurrentTab(int tab)
{
    m_currentTab = tab;
}

QString BaseSlotsClass::getWidgetLogoUrl()
{
    const QString logo = QDir(installRoot).filePath(QStringLiteral("logo/widget_bc.png"));
    return QFileInfo::exists(logo) ? QUrl::fromLocalFile(logo).toString() : QString();
}

QString BaseSlotsClass::filePathToBase64(QString filePath)
{
    QImage image;
    if (!image.load(filePath))
        return QString();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return QString();
    return QString::fromLatin1(png.toBase64());
}

QString BaseSlotsClass::base64UrlDecode(QString base64Str)
{
    QString text = base64Str;
    // Converts base64url to base64 and pads to a multiple of 4. For example, "YQ" has length 2 and
    // becomes "YQ==", which decodes to "a". Lengths with remainder 0 or 1 get no padding.
    text.replace(QLatin1Char('-'), QLatin1Char('+'));
    text.replace(QLatin1Char('_'), QLatin1Char('/'));
    switch (text.size() % 4) {
    case 2: text += QStringLiteral("=="); break;
    case 3: text += QLatin1Char('='); break;
    default: break;
    }
    return QString::fromUtf8(QByteArray::fromBase64(text.toLatin1()));
}

QJsonArray BaseSlotsClass::loadClassTagCategory(QString ccids)
{
    // Without the shared request object the answer is an empty array.
    return sharedWebNet ? sharedWebNet->loadClassTagCategory(ccids) : QJsonArray();
}

bool BaseSlotsClass::isDirectoryWritable(QString path)
{
    const QFileInfo info(path);
    // Only an existing, writable directory is probed.
    if (!info.isDir() || !info.isWritable())
        return false;
    // A file of our own with a fresh name: a file that is already there is never opened,
    // truncated or removed.
    QTemporaryFile probe(QDir(path).filePath(QStringLiteral(".permission_test_XXXXXX.tmp")));
    // The probe file is removed when probe goes out of scope, so a successful check leaves nothing
    // behind.
    return probe.open();
}

QString BaseSlotsClass::tenantListSignKey()
{
    // Returns the process-wide value of the same name.
    return ::tenantListSignKey;
}
