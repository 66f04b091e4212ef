#include "fakeplatformserver.h"
#include "startupplatform.h"
#include "testinstalltree.h"
#include "waits.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QtTest>

// The Launcher program run from a temporary install tree against the fake platform: its
// start-up requests, the signed tenant-list request and the main window, up to the wait for a
// login; and the whole window after an automatic login, in both themes.

namespace {

const QString kTenantsPath = QStringLiteral("/twpx/usermanager/api/v1/tenants");

// One Launcher process with its merged output; killed when it goes out of scope.
class LauncherRun
{
public:
    explicit LauncherRun(const TestInstallTree &tree, const QStringList &args = QStringList())
    {
        QProcessEnvironment env = tree.privateEnvironment();
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(tree.root());
        QObject::connect(&m_process, &QProcess::readyRead,
                         [this] { m_output += QString::fromUtf8(m_process.readAll()); });
        m_process.start(tree.programDir() + QStringLiteral("/Launcher"), args);
    }
    ~LauncherRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kComesWithinMs);
        }
    }
    bool started() { return m_process.waitForStarted(); }
    bool running() const { return m_process.state() == QProcess::Running; }
    QString output()
    {
        m_output += QString::fromUtf8(m_process.readAll());
        return m_output;
    }
    // Waits with the event loop running; false when the program ended first or the time ran out.
    bool waitFor(const QString &text, int timeoutMs = kComesWithinMs)
    {
        return QTest::qWaitFor([&] { return output().contains(text) || !running(); }, timeoutMs)
               && output().contains(text);
    }
    bool waitForExit(int timeoutMs = kComesWithinMs)
    {
        return QTest::qWaitFor([&] { return !running(); }, timeoutMs);
    }
    int exitCode() const { return m_process.exitCode(); }

private:
    QProcess m_process;
    QString m_output;
};

} // namespace

class TestLauncherShell : public QObject
{
    Q_OBJECT
private slots:
    void startsAgainstThePlatform();
    void windowAfterLoginInBothThemes_data();
    void windowAfterLoginInBothThemes();
};

void TestLauncherShell::startsAgainstThePlatform()
{
    FakePlatformServer server;
    QVERIFY(server.start());
    StartupPlatform::routeStartupRequests(server);
    server.routeJson("GET", kTenantsPath, R"({"items":[{"name":"租户一","id":"t-1"}]})");

    TestInstallTree tree(QStringLiteral("URL=%1\nTWPXUrl=%1/twpx\nloginMode=1\nOrgCode=org1\n").arg(server.baseUrl()));
    QVERIFY(tree.isValid());
    QVERIFY(tree.copyStagedProgram(QStringLiteral("Launcher")));
    QVERIFY(tree.copyShippedDatabase());
    QVERIFY(tree.makePrivateHome());

    LauncherRun launcher(tree);
    QVERIFY(launcher.started());
    // The start link line comes after the window; the program then waits for a login. The
    // tenant list arrives on its own time.
    QVERIFY2(launcher.waitFor(QStringLiteral("tenantId:")), qPrintable(launcher.output()));
    QVERIFY2(launcher.waitFor(QStringLiteral("laodTenantList result:")), qPrintable(launcher.output()));
    QVERIFY(launcher.running());
    const QString output = launcher.output();

    QStringList platformPaths;
    const FakePlatformServer::Request *tenants = nullptr;
    const QList<FakePlatformServer::Request> requests = server.requests();
    for (const FakePlatformServer::Request &request : requests) {
        if (request.path == kTenantsPath) {
            QVERIFY(!tenants);
            tenants = &request;
            continue;
        }
        QVERIFY(StartupPlatform::hasPlatformHeaders(request));
        platformPaths.append(request.path);
    }
    QCOMPARE(platformPaths, StartupPlatform::startupPaths());

    // The tenant list: signed with the Launcher.ini constant (its default here) and the time.
    QVERIFY(tenants);
    QCOMPARE(tenants->method, QByteArray("GET"));
    QCOMPARE(tenants->query.toString(), QStringLiteral("orgCode=org1&pageSize=500"));
    const QByteArray timestamp = tenants->headers.value("timestamp");
    QCOMPARE(timestamp.size(), 13);
    QCOMPARE(tenants->headers.value("appkey"), QByteArray("1"));
    const QByteArray signature =
        QCryptographicHash::hash("Tn7vQk2" + timestamp, QCryptographicHash::Md5).toHex();
    QCOMPARE(tenants->headers.value("signature"), signature);
    QVERIFY(output.contains(QStringLiteral("timestamp===") + QString::fromLatin1(timestamp)));
    QVERIFY(!output.contains(QString::fromLatin1(signature)));
    QVERIFY(output.contains(QStringLiteral(R"(laodTenantList result: [{"key":"租户一","value":"t-1"}])")));

    // The window exists (the title logos are looked for only then) and its documents loaded
    // without a complaint.
    QVERIFY2(output.contains(QStringLiteral(" logoExist: false")), qPrintable(output));
    QVERIFY(output.indexOf(QStringLiteral(" logoExist:")) < output.indexOf(QStringLiteral("tenantId:")));
    QVERIFY(!output.contains(QStringLiteral("main.qml component create error info:")));
    QVERIFY2(!output.contains(QStringLiteral("qrc:/qml/")), qPrintable(output));
    QVERIFY(!output.contains(QStringLiteral("get UploadToken fail")));
    QVERIFY(!output.contains(StartupPlatform::kUploadToken));
}

void TestLauncherShell::windowAfterLoginInBothThemes_data()
{
    QTest::addColumn<QString>("theme");
    QTest::newRow("light") << "0";
    QTest::newRow("dark") << "1";
}

// An automatic login shows the whole window: header, the library listed in its tab, the desktop
// widget; nothing in the documents complains, whatever the theme.
void TestLauncherShell::windowAfterLoginInBothThemes()
{
    QFETCH(QString, theme);

    FakePlatformServer server;
    QVERIFY(server.start());
    StartupPlatform::routeStartupRequests(server);
    // The library lists a folder with a resource of each kind.
    server.routeJson("POST", "/resourcemanagerservice/api/search",
                     R"({"totalCount":3,"currentPage":1,"totalPage":1,"itemList":[
                         {"id":"r1","name":"库中视频","type":0,"files":[]},
                         {"id":"r2","name":"库中图片","type":3,"files":[]},
                         {"id":"r3","name":"库中目录","type":7,"files":[]}]})");

    TestInstallTree tree(QStringLiteral("URL=%1\nTWPXUrl=%1/twpx\nloginMode=2\nOrgCode=org1\n").arg(server.baseUrl()));
    QVERIFY(tree.isValid());
    QVERIFY(tree.copyStagedProgram(QStringLiteral("Launcher")));
    QVERIFY(tree.copyShippedDatabase());
    QVERIFY(tree.makePrivateHome());
    QVERIFY(tree.addPortalLogin(QStringLiteral("tn1"), QStringLiteral("u1"), QStringLiteral("用户一"), true, true));
    QVERIFY(tree.addRow(QStringLiteral("COM_SETTING"), {{QStringLiteral("TENANTID"), QStringLiteral("DefaultTenant-Admin-Theme")},
                                                         {QStringLiteral("USERID"), QStringLiteral("admin")},
                                                         {QStringLiteral("CONTENT"), theme},
                                                         {QStringLiteral("UPDATE_TIME"), QStringLiteral("2026-01-01 00:00:00")}}));

    LauncherRun launcher(tree);
    QVERIFY(launcher.started());
    QVERIFY2(launcher.waitFor(QStringLiteral("to AUTO LOGIN")), qPrintable(launcher.output()));
    // The window turned visible and the settings were applied at the login.
    QVERIFY2(launcher.waitFor(QStringLiteral("Window is now in the foreground.")), qPrintable(launcher.output()));
    QVERIFY2(launcher.waitFor(QStringLiteral("---getTheme--- \"%1\"").arg(theme)), qPrintable(launcher.output()));
    // The production tab on screen lists its home folder.
    QTRY_VERIFY2_WITH_TIMEOUT(!server.requestsTo(QStringLiteral("/resourcemanagerservice/api/search")).isEmpty(),
                              qPrintable(launcher.output()), kComesWithinMs);
    QVERIFY2(launcher.waitFor(QStringLiteral("LoadResFinished refreshResourceFileList:")), qPrintable(launcher.output()));
    // A hand-over from a second start reaches the window through its event loop, after what the
    // listing left queued there.
    LauncherRun second(tree, {QStringLiteral("hello")});
    QVERIFY(second.waitForExit());
    QCOMPARE(second.exitCode(), 0);
    QVERIFY2(launcher.waitFor(QStringLiteral("DownloadManager messageReceived:  \"hello\"")), qPrintable(launcher.output()));
    QVERIFY(launcher.running());
    const QString output = launcher.output();
    QVERIFY2(!output.contains(QStringLiteral("qrc:/qml/")), qPrintable(output));
    QVERIFY(!output.contains(QStringLiteral("laodTenantList")));
}

QTEST_GUILESS_MAIN(TestLauncherShell)
#include "tst_launchershell.moc"
