/*
 * QtTest suite for BaseSlotsClass. initTestCase starts one FakePlatformServer and registers the
 * QML types once; init gives each test fresh routes, a new TestInstallTree and reset process-wide
 * values pointed at that server, and cleanup checks no frameless window outlived its test. The
 * local Shell pairs an engine with LauncherObjects so prepareStartup and initUI run as in the
 * program, documentValue reads the document's shared state, and LogCapture turns logged lines and
 * warnings into checks. The tests cover start-up request order and failures, the window from the
 * real document, window events, root functions, and the helper invokables of a BaseSlotsClass made
 * without engine.
 */
#include "logcapture.h"
#include "baseslotsclass.h"
#include "fakeplatformserver.h"
#include "framelesswindow.h"
#include "global.h"
#include "launcherobjects.h"
#include "loginuser.h"
#include "maindocumentredirect.h"
#include "startupplatform.h"
#include "testinstalltree.h"
#include "webnet.h"
#include "waits.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlError>
#include <QQmlExpression>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

// The shell object started against the fake platform: start-up requests, the main window made
// from the real document, its wiring, and the invokables the views call.

namespace {


// The shell object with the other application objects the documents use, on its own engine;
// the window goes before the engine.
struct Shell
{
    // A given interceptor is installed before any document loads and must outlive the engine.
    explicit Shell(QQmlAbstractUrlInterceptor *redirect = nullptr)
    {
        if (redirect)
            engine.setUrlInterceptor(redirect);
    }
    QQmlApplicationEngine engine;
    // installRoot is read when the objects are constructed, so init must have set it.
    LauncherObjects objects{qobject_cast<QApplication *>(QCoreApplication::instance()), &engine, nullptr,
                            installRoot + QLatin1Char('/')};
    // A reference into objects, so the tests act on the same shell the documents were given.
    BaseSlotsClass &shell = objects.baseSlots;
};

// A value of the main window document's scope, such as the shared script state "G.useKnn".
QVariant documentValue(QObject *window, const QString &expression)
{
    // An error is logged as a warning, so tests that require no warnings also fail on a mistyped
    // expression.
    QQmlExpression value(qmlContext(window), window, expression);
    const QVariant result = value.evaluate();
    if (value.hasError())
        qWarning() << value.error().toString();
    return result;
}

QList<FramelessWindow *> framelessWindows()
{
    QList<FramelessWindow *> windows;
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (auto *frameless = qobject_cast<FramelessWindow *>(window))
            windows.append(frameless);
    }
    return windows;
}

// Null unless exactly one frameless window exists, so a leftover window from an earlier step also
// fails the lookup.
FramelessWindow *mainWindow()
{
    const QList<FramelessWindow *> windows = framelessWindows();
    return windows.size() == 1 ? windows.first() : nullptr;
}

// Returns empty bytes when the file cannot be opened, which cannot be told apart from an empty
// file.
QByteArray readResource(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncate replaces earlier contents; true only when every byte is written.
bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// The image is encoded in memory so tests can write PNG bytes through writeFile.
QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// QtTest runs the slots in declaration order, and each _data slot supplies the rows of the test
// named like it.
class TestBaseSlotsClass : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void startupRunsItsRequestsInOrder();
    void failedStartupRequestKeepsTheDefault_data();
    void failedStartupRequestKeepsTheDefault();
    void silentPlatformIsToldAtStartup();
    void windowFromTheRealDocument_data();
    void windowFromTheRealDocument();
    void documentThatCannotBeCreated();
    void windowEventsReachTheShell();
    void activeWindow();
    void rootFunctionsAsTheShellCallsThem();
    void titleLogos_data();
    void titleLogos();
    void base64UrlDecode_data();
    void base64UrlDecode();
    void isDirectoryWritable_data();
    void isDirectoryWritable();
    void writabilityProbeLeavesOtherFilesAlone();
    void widgetLogoUrl();
    void filePathToBase64_data();
    void filePathToBase64();
    void ingestConfigurationRequest_data();
    void ingestConfigurationRequest();
    void settingsAndRecords();

private:
    // One server serves the whole suite; init clears its routes and recorded requests before each
    // test.
    FakePlatformServer m_server;
    // Replaced in init and released in cleanup, so each test gets its own tree.
    std::unique_ptr<TestInstallTree> m_tree;
};

void TestBaseSlotsClass::initTestCase()
{
    // The server starts once and the type, port and time-out settings are applied before any shell
    // exists.
    QVERIFY(m_server.start());
    registerLauncherQmlTypes();
    BaseSlotsClass::setUdpPortsForTesting(0, 0);
    WebNet::setTimeoutCapForTesting(0);
    // Makes the compiled QML resources, such as :/qml/main.qml, reachable.
    Q_INIT_RESOURCE(launcher_qml);
}

void TestBaseSlotsClass::init()
{
    // Routes and requests are cleared before the start-up routes are added back, so a failure
    // route from an earlier row does not linger.
    m_server.clearRoutes();
    m_server.clearRequests();
    StartupPlatform::routeStartupRequests(m_server);
    m_tree = std::make_unique<TestInstallTree>();
    QVERIFY(m_tree->isValid());
    installRoot = m_tree->root();
    hostAddress = m_server.baseUrl();
    loginMode = 1;
    // Nothing answers at this address, so a tenant-list request fails with an error.
    twpxUrl = QStringLiteral("http://127.0.0.1:9/twpx");
    loginUser->orgCode = QStringLiteral("org1");
    loginUser->tenantId = QStringLiteral("T1");
    // Runs last in init so every test starts from the initial values of the start-up replies.
    StartupPlatform::resetStartupValues();
}

void TestBaseSlotsClass::cleanup()
{
    QVERIFY(framelessWindows().isEmpty()); // the shell object took its window with it
    // The tree goes only after the window check, because a window still open may refer to its
    // files.
    m_tree.reset();
}

void TestBaseSlotsClass::cleanupTestCase()
{
    WebNet::setTimeoutCapForTesting(0);
}

void TestBaseSlotsClass::startupRunsItsRequestsInOrder()
{
    LogCapture capture;
    QSignalSpy sharedLoops(sharedWebNet, &WebNet::Loopfinished);
    QSignalSpy startupLoops(startupWebNet, &WebNet::Loopfinished);
    Shell s;
    // prepareStartup sends three of the four start-up requests and fills systemType, useKnn and
    // the upload token from their replies; the application-load request comes with initUI.
    s.shell.prepareStartup();
    QCOMPARE(systemType, 2);
    QVERIFY(useKnn);
    QCOMPARE(strUploadToken, StartupPlatform::kUploadToken);
    QCOMPARE(m_server.requestCount(), 3);

    s.shell.initUI();
    // After initUI the four paths arrived in exactly the order startupPaths lists.
    QCOMPARE(StartupPlatform::requestPaths(m_server), StartupPlatform::startupPaths());
    for (const FakePlatformServer::Request &request : m_server.requests())
        QVERIFY(StartupPlatform::hasPlatformHeaders(request));
    // The upload token alone runs on the start-up instance.
    QCOMPARE(sharedLoops.count(), 3);
    QCOMPARE(startupLoops.count(), 1);
    QCOMPARE(projectId, StartupPlatform::kProjectId);

    FramelessWindow *window = mainWindow();
    QVERIFY(window);
    QCOMPARE(documentValue(window, "G.useKnn").toBool(), true);
    QCOMPARE(documentValue(window, "G.projectId").toString(), QString()); // handed over queued
    QTRY_COMPARE(documentValue(window, "G.projectId").toString(), StartupPlatform::kProjectId);
    // Any warning logged during start-up or window creation fails the test.
    QVERIFY2(capture.warnings().isEmpty(), qPrintable(capture.warnings().join('\n')));
}

void TestBaseSlotsClass::failedStartupRequestKeepsTheDefault_data()
{
    QTest::addColumn<QString>("failingPath");
    QTest::addColumn<bool>("stall");
    QTest::newRow("system type times out") << StartupPlatform::kSystemTypePath << true;
    QTest::newRow("system type error") << StartupPlatform::kSystemTypePath << false;
    QTest::newRow("default environment times out") << StartupPlatform::kEnvironmentPath << true;
    QTest::newRow("upload token error") << StartupPlatform::kUploadTokenPath << false;
    QTest::newRow("upload token times out") << StartupPlatform::kUploadTokenPath << true;
    QTest::newRow("application information error") << StartupPlatform::kAppLoadPath << false;
    QTest::newRow("application information times out") << StartupPlatform::kAppLoadPath << true;
}

void TestBaseSlotsClass::failedStartupRequestKeepsTheDefault()
{
    QFETCH(QString, failingPath);
    QFETCH(bool, stall);

    FakePlatformServer::Reply failure;
    // A stalled route answers 200 but never replies, so the client must time out; the other route
    // answers 500 at once.
    failure.status = stall ? 200 : 500;
    failure.stall = stall;
    failure.body = "2";
    // The "*" method overrides the start-up route for that path, whatever method the request uses.
    m_server.routeReply("*", failingPath, failure);
    // Only the stalled request waits briefly, so that a busy machine's slow answers to the others
    // are not taken for time-outs: the requests go one after the other, each once the one before
    // is answered, so the cap is short from the arrival of the one before the stalled one (or from
    // the start) to the arrival of the stalled one, whose wait has begun by then.
    const QStringList order = StartupPlatform::startupPaths();
    // Example with the upload token stalled: its index is 2, so the cap becomes 300 when the
    // environment request arrives and goes back to 0 when the upload-token request itself arrives;
    // with the system type stalled, index 0, the cap is set before the shell starts.
    const int stalled = stall ? order.indexOf(failingPath) : -1;
    // The guard restores the cap even when a failed check returns early.
    const auto restoreCap = qScopeGuard([] { WebNet::setTimeoutCapForTesting(0); });
    if (stalled == 0)
        WebNet::setTimeoutCapForTesting(300);
    // The connection dies with this context object, so the lambda, which captures locals by
    // reference, cannot run after the test returns.
    QObject context;
    connect(&m_server, &FakePlatformServer::requestReceived, &context, [&](const QString &path) {
        if (stalled > 0 && path == order.at(stalled - 1))
            WebNet::setTimeoutCapForTesting(300);
        else if (path == failingPath)
            WebNet::setTimeoutCapForTesting(0);
    });

    Shell s;
    s.shell.prepareStartup();
    s.shell.initUI();
    QCOMPARE(StartupPlatform::requestPaths(m_server), StartupPlatform::startupPaths()); // start-up goes on after the failure

    // Each value is checked against the one request that fills it: only the failing request's
    // value stays at the initial state from init.
    QCOMPARE(systemType, failingPath == StartupPlatform::kSystemTypePath ? 0 : 2);
    QCOMPARE(useKnn, failingPath != StartupPlatform::kEnvironmentPath);
    QCOMPARE(strUploadToken,
             failingPath == StartupPlatform::kUploadTokenPath ? QString() : StartupPlatform::kUploadToken);
    const bool appFails = failingPath == StartupPlatform::kAppLoadPath;
    QCOMPARE(projectId, appFails ? QString() : StartupPlatform::kProjectId);
    QCOMPARE(appSecret, appFails ? QString() : StartupPlatform::kAppSecret);

    FramelessWindow *window = mainWindow();
    QVERIFY(window);
    QCOMPARE(documentValue(window, "G.useKnn").toBool(), useKnn);
    // QTRY because the project id reaches the document queued.
    QTRY_COMPARE(documentValue(window, "G.projectId").toString(), projectId);
}

// A platform that takes the connections and never answers: while the start-up requests wait
// for it, before any window of the program exists, a notice says so; it goes when they end.
void TestBaseSlotsClass::silentPlatformIsToldAtStartup()
{
    FakePlatformServer::Reply silent;
    // Every start-up path stalls, so each request waits out the cap set below.
    silent.stall = true;
    for (const QString &path : StartupPlatform::startupPaths())
        m_server.routeReply("*", path, silent);
    // Finds the visible top-level label named startupNotice, null when none is shown.
    const auto notice = [] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("startupNotice") && widget->isVisible())
                return qobject_cast<QLabel *>(widget);
        }
        return static_cast<QLabel *>(nullptr);
    };
    // Looked at when the second request arrives: the first one has waited its time-out (3 s,
    // the cap of this platform that never answers) by then. Each request waits as long: the
    // server must have it before the client gives it up, and on a busy machine a request made
    // on a network access of its own (the upload token's) can take far longer than a blink to
    // leave.
    QString shownText;
    bool windowBefore = true;
    QObject context;
    // The check runs only when the environment request, the second one, arrives.
    connect(&m_server, &FakePlatformServer::requestReceived, &context, [&](const QString &path) {
        if (path != StartupPlatform::kEnvironmentPath)
            return;
        if (QLabel *label = notice())
            shownText = label->text();
        windowBefore = mainWindow() != nullptr;
    });
    WebNet::setTimeoutCapForTesting(3000);
    const auto restoreCap = qScopeGuard([] { WebNet::setTimeoutCapForTesting(0); });

    Shell s;
    s.shell.prepareStartup();
    // The notice was seen before any main window existed, so it cannot have come from the window.
    QVERIFY(!windowBefore);
    QVERIFY2(shownText.startsWith(QStringLiteral("平台无应答，正在等待平台（已等待")), qPrintable(shownText));
    QVERIFY(notice()); // still waiting for the upload token
    s.shell.initUI();
    QCOMPARE(StartupPlatform::requestPaths(m_server), StartupPlatform::startupPaths());
    // Once initUI has finished the last request the notice is gone and the window exists.
    QVERIFY(!notice());
    QVERIFY(mainWindow());
}

void TestBaseSlotsClass::windowFromTheRealDocument_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("tenantListRequest");
    // The expected line is twpxUrl plus the tenants path with orgCode org1, the value init set,
    // and pageSize 500.
    QTest::newRow("login mode 1 asks for the tenant list")
        << 1 << "laodTenantList url: http://127.0.0.1:9/twpx/usermanager/api/v1/tenants?orgCode=org1&pageSize=500";
    QTest::newRow("login mode 2 does not") << 2 << QString();
}

// The real document with the stand-ins of the later views: the window is made hidden, the
// named objects are found, and nothing warns.
void TestBaseSlotsClass::windowFromTheRealDocument()
{
    QFETCH(int, mode);
    QFETCH(QString, tenantListRequest);

    loginMode = mode;
    // Both logo files are written so the header logs that the logos exist.
    QVERIFY(writeFile(m_tree->path("logo/TiTlelogo.png"), pngBytes(QImage(4, 4, QImage::Format_RGB32))));
    QVERIFY(writeFile(m_tree->path("logo/TiTlelogo-black.png"), pngBytes(QImage(4, 4, QImage::Format_RGB32))));

    LogCapture capture;
    Shell s;
    s.shell.initUI();
    FramelessWindow *window = mainWindow();
    QVERIFY(window);
    QVERIFY(!window->isVisible());
    QCOMPARE(window->geometry(), QRect(30, 60, 1100, 730));
    QCOMPARE(window->minimumSize(), QSize(900, 600));
    if (tenantListRequest.isEmpty())
        QVERIFY(!capture.contains("laodTenantList url:"));
    else
        QVERIFY(capture.contains(tenantListRequest));
    QVERIFY(capture.contains(" logoExist: true"));
    for (const char *name : {"launcherHeaderObjName", "resourceLibPanObjName", "pathNavObjName", "searchBoxObjectName",
                             "panToolsBarCombObjectName", "resoureLibFileListObjectName", "assetLibPanObjName",
                             "assetLibPathNavObjName", "assetLibSearchBoxObjectName", "assetPanToolsBarCombObjectName",
                             "assetLibFileListObjectName", "transRightRunningPanelObjectName"})
        QVERIFY2(window->findChild<QObject *>(QString::fromLatin1(name)), name);
    QVERIFY(!capture.contains("main.qml component create error info:"));

    projectId = StartupPlatform::kProjectId;
    // Setting projectId and then calling loadApplicationInfoFinished passes it to the document,
    // which receives it queued.
    s.shell.loadApplicationInfoFinished();
    QTRY_COMPARE(documentValue(window, "G.projectId").toString(), StartupPlatform::kProjectId);
    if (mode == 1)
        QTRY_VERIFY(capture.contains("laodTenantList") && capture.contains("error")); // nothing listens there

    // Any QML problem, a missing root function or a signal the connections do not find shows
    // up here.
    QVERIFY2(capture.warnings().isEmpty(), qPrintable(capture.warnings().join('\n')));
}

void TestBaseSlotsClass::documentThatCannotBeCreated()
{
    // The redirect points at a file that does not exist, so the component cannot be created.
    MainDocumentRedirect redirect(QUrl::fromLocalFile(m_tree->path("missing/main.qml")));
    LogCapture capture;
    QSignalSpy sharedLoops(sharedWebNet, &WebNet::Loopfinished);
    Shell s(&redirect);
    s.shell.initUI();
    QVERIFY(framelessWindows().isEmpty());
    QVERIFY(capture.contains("main.qml component create error info:"));
    // No window: no application information, no logos, nothing to call.
    QCOMPARE(m_server.requestCount(), 0);
    QCOMPARE(sharedLoops.count(), 0);
    QVERIFY(!capture.contains(" logoExist: false"));
    QVERIFY(!s.shell.isActiveWindow());
    // Calls that need the window must return without one.
    s.shell.loadApplicationInfoFinished();
    s.shell.powerReboot();
}

void TestBaseSlotsClass::windowEventsReachTheShell()
{
    Shell s;
    s.shell.initUI();
    FramelessWindow *window = mainWindow();
    QVERIFY(window);
    QSignalSpy foreground(&s.shell, &BaseSlotsClass::mainWindowInForeground);
    QSignalSpy focused(&s.shell, &BaseSlotsClass::mainWindowFocused);
    LogCapture capture;

    window->show();
    QCOMPARE(foreground.count(), 1); // direct
    QVERIFY(capture.contains("Window is now in the foreground."));
    // Minimizing only logs leaving the foreground; the signal counts returns to the foreground,
    // which is why maximizing raises it to 2 and hiding leaves it there.
    window->showMinimized();
    QVERIFY(capture.contains("Window is no longer in the foreground."));
    QCOMPARE(foreground.count(), 1);
    window->showMaximized();
    QCOMPARE(foreground.count(), 2);
    window->hide();
    QCOMPARE(capture.count("Window is no longer in the foreground."), 2);

    // The window's focused signal is forwarded to the shell's mainWindowFocused.
    emit window->focused();
    QCOMPARE(focused.count(), 1);
}

void TestBaseSlotsClass::activeWindow()
{
    Shell s;
    QVERIFY(!s.shell.isActiveWindow()); // before the window exists
    s.shell.initUI();
    FramelessWindow *window = mainWindow();
    QVERIFY(window);
    // The window exists but is hidden, so it is not active.
    QVERIFY(!s.shell.isActiveWindow()); // hidden
    window->show();
    window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QVERIFY(s.shell.isActiveWindow());
}

// The root functions reached the way the shell and the library reach them: by name, with
// QVariant arguments, most of them queued.
void TestBaseSlotsClass::rootFunctionsAsTheShellCallsThem()
{
    LogCapture capture;
    Shell s;
    s.shell.initUI();
    FramelessWindow *window = mainWindow();
    QVERIFY(window);
    QSignalSpy envSignal(window, SIGNAL(updateEnvSig(QVariant)));
    QSignalSpy classSignal(window, SIGNAL(notifyUpdateResClassify()));
    QSignalSpy privilegeSignal(window, SIGNAL(privilegeUpdateNotify()));
    QSignalSpy organizationSignal(window, SIGNAL(updateOrganizationTree(QVariant)));

    s.shell.updateEnv(QJsonObject{{"useVectorSearch", true}, {"searchMode", 2}});
    s.shell.getUserSecuritySlot(QStringLiteral("机密用户"));
    s.shell.loadLimitedWordSlot(R"({"lwId":7,"wordItemList":[{"id":"w1"},{"id":"w2"}]})");
    s.shell.loadScpInListSlot(R"({"scpInList":[{"id":"s1","name":"配置一"}]})");
    s.shell.loadOperationGroup(QJsonObject{
        {"operationGroupList", QJsonArray{QJsonObject{{"id", "g1"}, {"name", "查看"}, {"operationNameList", "浏览"}}}}});
    s.shell.loadResourceClassify(QJsonObject{
        {"ccList", QJsonArray{QJsonObject{{"type", 1}, {"resourceType", 0}, {"name", "新闻"}},
                              QJsonObject{{"type", 1}, {"resourceType", 14}, {"name", "隐藏"}}}}});
    // The library's replies, queued the same way.
    const QVariant privileges = QJsonObject{{"downloadPower", true}, {"globalDragResPower", true}};
    const QVariant organization = QJsonObject{{"children", QJsonArray{QJsonObject{{"id", "o1"}}}}};
    QMetaObject::invokeMethod(window, "setUserPrivilegeList", Qt::QueuedConnection, Q_ARG(QVariant, privileges));
    QMetaObject::invokeMethod(window, "setOrganizationTree", Qt::QueuedConnection, Q_ARG(QVariant, organization));
    // Queued: nothing has run yet.
    QCOMPARE(documentValue(window, "G.securityMode").toInt(), 0);
    // Queued calls run in posting order and the organization tree was queued last, so once its
    // signal arrives every earlier call has run.
    QTRY_COMPARE(organizationSignal.count(), 1);

    QCOMPARE(envSignal.count(), 1);
    QCOMPARE(documentValue(window, "G.userSecurityName").toString(), QStringLiteral("机密用户"));
    QCOMPARE(documentValue(window, "G.securityMode").toInt(), 1);
    QCOMPARE(documentValue(window, "JSON.stringify(G.limitedWordMap)").toString(),
             QStringLiteral(R"({"7":["w1","w2"]})"));
    QCOMPARE(documentValue(window, "G.scpInList[0].name").toString(), QStringLiteral("配置一"));
    // The expected names include an entry the input does not list, so the document adds entries of
    // its own.
    QCOMPARE(documentValue(window, "JSON.stringify(G.aclNames)").toString(), QStringLiteral(R"(["查看","删除"])"));
    QCOMPARE(documentValue(window, "JSON.stringify(G.aclActs)").toString(), QStringLiteral(R"(["g1"])"));
    // Only the first classification appears among the combo names; the entry with resourceType 14
    // is left out.
    QCOMPARE(documentValue(window, "JSON.stringify(G.combBoxResTypeNames)").toString(), QStringLiteral(R"(["新闻"])"));
    QCOMPARE(classSignal.count(), 1);
    QCOMPARE(documentValue(window, "G.downloadPower").toBool(), true);
    QCOMPARE(documentValue(window, "G.dragResPower").toBool(), true);
    QCOMPARE(privilegeSignal.count(), 1);
    QCOMPARE(documentValue(window, "G.organizationData[0].id").toString(), QStringLiteral("o1"));

    // At once: the toast of the models and task managers, the end of a login.
    s.shell.callQmlFunc("showToast", QStringLiteral("已复制"));
    QCOMPARE(documentValue(window, "toastManager.toastArray.length").toInt(), 1);
    QCOMPARE(documentValue(window, "toastManager.toastArray[0].text").toString(), QStringLiteral("已复制"));
    // resetToResLibHome runs at once and only sets the flag in shared state.
    QMetaObject::invokeMethod(window, "resetToResLibHome");
    QCOMPARE(documentValue(window, "G.needResetToResLibHome").toBool(), true);
    // show("download") makes the window visible and selects the tasks tab, whose content key is
    // download.
    QMetaObject::invokeMethod(window, "show", Q_ARG(QVariant, QStringLiteral("download")));
    QVERIFY(window->isVisible());
    QObject *layout = window->findChild<QObject *>("launcherLayout");
    QVERIFY(layout);
    QCOMPARE(layout->property("activeTab").toString(), QStringLiteral("任务"));
    QCOMPARE(layout->property("tabContent").toString(), QStringLiteral("download"));
    QVERIFY2(capture.warnings().isEmpty(), qPrintable(capture.warnings().join('\n')));
}

void TestBaseSlotsClass::titleLogos_data()
{
    QTest::addColumn<bool>("light");
    QTest::addColumn<bool>("dark");
    QTest::newRow("both logos") << true << true;
    QTest::newRow("light logo only") << true << false;
    QTest::newRow("dark logo only") << false << true;
    QTest::newRow("no logo") << false << false;
}

// The header keeps its built-in logos unless both files of the logo folder exist.
void TestBaseSlotsClass::titleLogos()
{
    QFETCH(bool, light);
    QFETCH(bool, dark);

    const QImage logo(4, 4, QImage::Format_RGB32);
    if (light)
        QVERIFY(writeFile(m_tree->path("logo/TiTlelogo.png"), pngBytes(logo)));
    if (dark)
        QVERIFY(writeFile(m_tree->path("logo/TiTlelogo-black.png"), pngBytes(logo)));

    LogCapture capture;
    Shell s;
    s.shell.initUI();
    FramelessWindow *window = mainWindow();
    QVERIFY(window);
    QObject *header = window->findChild<QObject *>("launcherHeaderObjName");
    QVERIFY(header);
    const QVariantMap logos = header->property("titleLogoMap").toMap();
    // The file URLs are expected only when both files exist; one file alone keeps both built-in
    // images.
    const QStringList expected =
        light && dark ? QStringList{QUrl::fromLocalFile(m_tree->path("logo/TiTlelogo.png")).toString(),
                                    QUrl::fromLocalFile(m_tree->path("logo/TiTlelogo-black.png")).toString()}
                      : QStringList{"../assets/images/TiTlelogo.svg", "../assets/images/TiTlelogo-black.svg"};
    QCOMPARE((QStringList{logos.value("0").toString(), logos.value("1").toString()}), expected);
    QVERIFY(capture.contains(light && dark ? " logoExist: true" : " logoExist: false"));
    QVERIFY2(capture.warnings().isEmpty(), qPrintable(capture.warnings().join('\n')));
}

void TestBaseSlotsClass::base64UrlDecode_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // Padding is appended only for lengths of 2 or 3 modulo 4: aA, length 2, becomes aA== and
    // decodes to h.
    QTest::newRow("length mod 4 is 3: one pad") << "aGVsbG8" << "hello";
    QTest::newRow("length mod 4 is 2: two pads") << "aA" << "h";
    QTest::newRow("length mod 4 is 0") << "6LWE5Lqn5bqT" << "资产库";
    QTest::newRow("already padded") << "aGk=" << "hi";
    // The URL alphabet's - and _ stand in for + and / of standard Base64.
    QTest::newRow("url alphabet") << "Pj4-Pz8_" << ">>>???";
    QTest::newRow("url alphabet and a pad") << "Pj4-Pz8" << ">>>??";
    QTest::newRow("length mod 4 is 1: nothing appended") << "aGVsbG8hY" << "hello!";
    QTest::newRow("empty") << "" << "";
}

void TestBaseSlotsClass::base64UrlDecode()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    BaseSlotsClass shell(nullptr, nullptr);
    QCOMPARE(shell.base64UrlDecode(input), expected);
}

void TestBaseSlotsClass::isDirectoryWritable_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("expected");
    QTest::newRow("writable folder") << "folder" << true;
    QTest::newRow("folder with a trailing slash") << "folder/" << true;
    QTest::newRow("file") << "file" << false;
    QTest::newRow("missing folder") << "missing" << false;
    QTest::newRow("empty path") << "" << false;
    QTest::newRow("read-only folder") << "read-only" << false;
#ifdef Q_OS_LINUX
    // Writing a new file into /proc fails even though the folder exists.
    QTest::newRow("folder where no file can be made") << "/proc" << false;
#endif
}

void TestBaseSlotsClass::isDirectoryWritable()
{
    QFETCH(QString, kind);
    QFETCH(bool, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path;
    if (kind.startsWith("folder")) {
        // kind.mid(6) is empty or a slash, giving the folder itself or the folder with a trailing
        // slash.
        path = dir.path() + kind.mid(6);
    } else if (kind == "file") {
        path = dir.filePath("plain.txt");
        QVERIFY(writeFile(path, "x"));
    } else if (kind == "missing") {
        path = dir.filePath("nothing");
    } else if (kind == "read-only") {
#ifdef Q_OS_UNIX
        // The super-user's writes bypass folder permissions, so this row would not show the
        // expected false.
        if (::geteuid() == 0)
            QSKIP("the super-user writes into read-only folders");
#endif
        path = dir.filePath("ro");
        QVERIFY(QDir().mkpath(path));
        // Owner read and execute only, so the folder can be listed but not written.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner));
    } else {
        // The remaining rows use kind itself as the path: the empty path, or /proc.
        path = kind;
    }

    BaseSlotsClass shell(nullptr, nullptr);
    QCOMPARE(shell.isDirectoryWritable(path), expected);
    // The probe removes its file, so the folder must be empty after a writable check.
    if (kind.startsWith("folder"))
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    // Write permission is restored so QTemporaryDir can remove the folder.
    if (kind == "read-only")
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A file that happens to carry the probe's old name is neither truncated nor removed.
void TestBaseSlotsClass::writabilityProbeLeavesOtherFilesAlone()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString existing = dir.filePath(".permission_test.tmp");
    QVERIFY(writeFile(existing, "keep me"));
    BaseSlotsClass shell(nullptr, nullptr);
    QVERIFY(shell.isDirectoryWritable(dir.path()));
    QCOMPARE(readResource(existing), QByteArray("keep me"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{".permission_test.tmp"});
}

void TestBaseSlotsClass::widgetLogoUrl()
{
    BaseSlotsClass shell(nullptr, nullptr);
    // Empty while the logo file does not exist.
    QCOMPARE(shell.getWidgetLogoUrl(), QString());
    QVERIFY(writeFile(m_tree->path("logo/widget_bc.png"), pngBytes(QImage(2, 2, QImage::Format_RGB32))));
    QCOMPARE(shell.getWidgetLogoUrl(), QUrl::fromLocalFile(m_tree->path("logo/widget_bc.png")).toString());
    QVERIFY(shell.getWidgetLogoUrl().startsWith("file:///"));
}

void TestBaseSlotsClass::filePathToBase64_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("png") << "png";
    QTest::newRow("jpeg comes back as png") << "jpg";
    QTest::newRow("not a picture") << "text";
    QTest::newRow("missing file") << "missing";
    QTest::newRow("empty path") << "";
}

void TestBaseSlotsClass::filePathToBase64()
{
    QFETCH(QString, kind);
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 30));
    QString path;
    if (kind == "png" || kind == "jpg") {
        path = m_tree->path("temp/capture." + kind);
        QVERIFY(picture.save(path));
    } else if (kind == "text") {
        // A text file with a .png name, so the result cannot come from the extension alone.
        path = m_tree->path("temp/capture.png");
        QVERIFY(writeFile(path, "not a picture"));
    } else if (kind == "missing") {
        path = m_tree->path("temp/none.png");
    }

    BaseSlotsClass shell(nullptr, nullptr);
    const QString text = shell.filePathToBase64(path);
    // Text that is not a picture, a missing file and an empty path all give an empty string.
    if (kind != "png" && kind != "jpg") {
        QCOMPARE(text, QString());
        return;
    }
    QVERIFY(!text.contains('\n'));
    QVERIFY(!text.startsWith("data:"));
    // The text must be plain Base64 without line breaks or a data URL prefix, and it must decode
    // to bytes starting with the PNG signature.
    const QByteArray bytes = QByteArray::fromBase64(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    QVERIFY(bytes.startsWith("\x89PNG\r\n\x1a\n"));
    const QImage decoded = QImage::fromData(bytes, "PNG");
    QCOMPARE(decoded.size(), picture.size());
    // Pixels are compared only for the PNG row, because JPEG is lossy and a re-encoded JPEG need
    // not match the original.
    if (kind == "png")
        QCOMPARE(decoded.convertToFormat(QImage::Format_RGB32), picture);
}

void TestBaseSlotsClass::ingestConfigurationRequest_data()
{
    QTest::addColumn<int>("argument"); // -1: the form without argument
    QTest::addColumn<bool>("applicationSystem");
    QTest::newRow("no argument") << -1 << false;
    QTest::newRow("production library") << 0 << false;
    QTest::newRow("asset library") << 1 << true;
}

void TestBaseSlotsClass::ingestConfigurationRequest()
{
    QFETCH(int, argument);
    QFETCH(bool, applicationSystem);
    // The route answers with an empty list so the reply signal fires and the request can be
    // inspected.
    m_server.routeJson("GET", "/resourcemanagerservice/resource/config/in", R"({"scpInList":[]})");
    QSignalSpy reply(sharedWebNet, &WebNet::loadScpInListSig);
    BaseSlotsClass shell(nullptr, nullptr);
    // Called by the views, through the meta-object.
    if (argument < 0)
        QVERIFY(QMetaObject::invokeMethod(&shell, "loadScpInList"));
    else
        QVERIFY(QMetaObject::invokeMethod(&shell, "loadScpInList", Q_ARG(bool, argument == 1)));
    QVERIFY(reply.wait(kComesWithinMs));
    // applicationSystem=1 is sent only for the asset library; for the production library the item
    // is absent rather than 0.
    QCOMPARE(m_server.requests().first().query.queryItemValue("applicationSystem"),
             applicationSystem ? QStringLiteral("1") : QString());
    QCOMPARE(m_server.requests().first().query.hasQueryItem("applicationSystem"), applicationSystem);
}

void TestBaseSlotsClass::settingsAndRecords()
{
    BaseSlotsClass shell(nullptr, nullptr);
    LogCapture capture;

    showDownPathDialog = 1;
    // The getters read the process-wide values when called, so a change shows on the next call.
    QCOMPARE(shell.showDownPathDialog(), 1);
    showDownPathDialog = 0;
    QCOMPARE(shell.showDownPathDialog(), 0);

    rcloneCanMount = true;
    QVERIFY(shell.canMountRclone());
    rcloneCanMount = false;
    QVERIFY(!shell.canMountRclone());

    shell.recordCurrentNavPath(QStringLiteral("abc\\A"));
    // The logged path shows a doubled backslash because QDebug quotes strings and escapes
    // backslashes.
    QVERIFY(capture.contains(R"(recordCurrentNavPath navPath: "abc\\A")"));
    shell.authFailSlot(QStringLiteral("denied"));
    QVERIFY(capture.contains(R"(Call the c++ authFailSlot with message: "denied")"));
}

// QTEST_MAIN supplies main and the application object the shells look up with qobject_cast.
QTEST_MAIN(TestBaseSlotsClass)
#include "tst_baseslotsclass.moc"
