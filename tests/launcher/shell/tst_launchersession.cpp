/*
 * Runs the Launcher executable as a child process from a temporary install tree whose ini points
 * at a FakePlatformServer. Each session is judged by the lines the program logs and by the
 * CAM_LOGIN and COM_SETTING rows left in the tree's database. init gives every test function a
 * fresh server with the start-up routes and the portal's landing page and current-user reply, and
 * makeTree writes the ini against that server's address. Run owns one process and keeps its merged
 * output. settle is called before any check that something did not happen, so such checks are made
 * only after the program has drained its event loop.
 */
#include "fakeplatformserver.h"
#include "startupplatform.h"
#include "testinstalltree.h"
#include "waits.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>

// The Launcher program run from install trees against the fake platform and a fake portal:
// the three ways in, and the logins and links it refuses.

namespace {

// One bound shared by the process start, every wait for output and the second start's exit in
// settle.
constexpr int kTimeoutMs = kComesWithinMs;

// Gives an empty array when the file cannot be opened, so a missing fixture becomes an empty reply
// body rather than a failure here.
QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(TEST_FIXTURES_DIR "/shell/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One Launcher process with its merged output; the tree it was built from must outlive it, as each
// test declares the tree before the Run.
class Run
{
public:
    Run(const TestInstallTree &tree, const QStringList &args = {})
        : m_tree(tree)
    {
        // The software Qt Quick backend lets the window render without a GPU; the same environment
        // is rebuilt in settle for the second start.
        QProcessEnvironment env = tree.privateEnvironment();
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(tree.root());
        m_process.start(tree.programDir() + QStringLiteral("/Launcher"), args);
        // The result is not checked: a failed start shows later as waitFor returning false,
        // because the state is NotRunning.
        m_process.waitForStarted(kTimeoutMs);
    }
    // Kills a still-running program, so a QVERIFY that returns early does not leave a Launcher
    // behind.
    ~Run()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kComesWithinMs);
        }
    }
    QString output()
    {
        // readAll returns only what arrived since the last call, so the text is accumulated to let
        // counts and contains see the whole run.
        m_output += QString::fromUtf8(m_process.readAll());
        return m_output;
    }
    bool waitFor(const QString &text, int count = 1)
    {
        QElapsedTimer timer;
        timer.start();
        // Counts occurrences so a line expected more than once can be awaited; refusedPortalLogin
        // asks for two.
        while (output().count(text) < count) {
            if (timer.elapsed() > kTimeoutMs || m_process.state() == QProcess::NotRunning)
                return output().count(text) >= count;
            // qWait keeps the event loop running between polls, which QProcess needs to deliver
            // output.
            QTest::qWait(20);
        }
        return true;
    }
    // Hands "hello" over from a second start and waits until the program has taken it: it
    // comes through the event loop after whatever the program had queued there, so what has
    // not been logged by then did not happen. Gives the output; empty when the hand-over failed.
    QString settle()
    {
        // Earlier hand-overs already logged the marker; with before = 1, this call waits for a
        // second marker, so an old one cannot satisfy it.
        const int before = output().count(kMarker);
        QProcess second;
        QProcessEnvironment env = m_tree.privateEnvironment();
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        second.setProcessEnvironment(env);
        second.setWorkingDirectory(m_tree.root());
        second.start(m_tree.programDir() + QStringLiteral("/Launcher"), {QStringLiteral("hello")});
        // Empty in three cases: the second start did not finish in time, it exited with a non-zero
        // code, or the marker never appeared.
        if (!second.waitForFinished(kTimeoutMs) || second.exitCode() != 0 || !waitFor(kMarker, before + 1))
            return QString();
        return output();
    }

private:
    // Matched verbatim, with the two spaces before the quoted word, against the line the program
    // logs.
    static inline const QString kMarker = QStringLiteral("DownloadManager messageReceived:  \"hello\"");
    const TestInstallTree &m_tree;
    QProcess m_process;
    QString m_output;
};

} // namespace

class TestLauncherSession : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rememberedRows_data();
    void rememberedRows();
    void portalLogin();
    void refusedPortalLogin();
    void portalBackAfterAnAwayStart_data();
    void portalBackAfterAnAwayStart();
    void startLinks_data();
    void startLinks();

private:
    // Returns nullptr when any set-up step fails, so every caller checks the pointer with QVERIFY.
    std::unique_ptr<TestInstallTree> makeTree(int loginMode = 2);

    // Rebuilt by init and dropped by cleanup for each test function, so recorded requests never
    // carry over between tests.
    std::unique_ptr<FakePlatformServer> m_server;
};

void TestLauncherSession::init()
{
    m_server = std::make_unique<FakePlatformServer>();
    QVERIFY(m_server->start());
    StartupPlatform::routeStartupRequests(*m_server);
    m_server->routeJson("GET", "/api/survivalNotice", "{}");
    // The portal: its landing page and its current-user query.
    FakePlatformServer::Reply landing;
    landing.body = fixture("landing.html");
    landing.contentType = "text/html; charset=utf-8";
    // The wildcard serves the landing page at any path under /dist/, such as /dist/index.html,
    // which the tests put in loginPageUrl.
    m_server->routeReply("GET", "/dist/*", landing);
    m_server->routeJson("GET", "/wcm/mlfcenter.do", fixture("currentuser.json"));
}

void TestLauncherSession::cleanup()
{
    m_server.reset();
}

std::unique_ptr<TestInstallTree> TestLauncherSession::makeTree(int loginMode)
{
    // The default loginPageUrl is /blank.html; tests that need the portal page rewrite the ini
    // through writeIni.
    auto tree = std::make_unique<TestInstallTree>(
        QStringLiteral("URL=%1\nTWPXUrl=%1/twpx\nloginMode=%2\nOrgCode=org1\nportalUrl=%1\n"
                       "loginPageUrl=%1/blank.html\n")
            .arg(m_server->baseUrl())
            .arg(loginMode));
    if (!tree->isValid() || !tree->copyStagedProgram(QStringLiteral("Launcher")) || !tree->copyShippedDatabase()
        || !tree->makePrivateHome())
        return nullptr;
    return tree;
}

void TestLauncherSession::rememberedRows_data()
{
    // Whether a portal login row is stored beforehand, and that row's remember and automatic-login
    // flags.
    QTest::addColumn<bool>("row");
    QTest::addColumn<bool>("remember");
    QTest::addColumn<bool>("autoLogin");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("loggedIn");
    QTest::newRow("automatic login") << true << false << true << "" << true;
    QTest::newRow("remember only") << true << true << false << "" << false;
    QTest::newRow("no row") << false << false << false << "" << false;
    // Both flags are off, yet the restartLauncherAutoLogin argument still leads to a login.
    QTest::newRow("restart with automatic login") << true << false << false << "restartLauncherAutoLogin" << true;
}

void TestLauncherSession::rememberedRows()
{
    QFETCH(bool, row);
    QFETCH(bool, remember);
    QFETCH(bool, autoLogin);
    QFETCH(QString, argument);
    QFETCH(bool, loggedIn);
    auto tree = makeTree();
    QVERIFY(tree);
    if (row)
        QVERIFY(tree->addPortalLogin("org1", "u1", QStringLiteral("用户一"), remember, autoLogin));

    Run run(*tree, argument.isEmpty() ? QStringList() : QStringList{argument});
    // The line that ends start-up for this case: a finished login, or the portal window opened for
    // lack of one.
    const QString done = loggedIn ? QStringLiteral("login finished") : QStringLiteral("open the portal login window");
    QVERIFY2(run.waitFor(done), qPrintable(run.output()));
    // Settling first means the absence checks below cover everything the program had queued.
    const QString output = run.settle();
    QVERIFY2(!output.isEmpty(), qPrintable(run.output()));
    QCOMPARE(output.contains("open the portal login window"), !loggedIn);
    QCOMPARE(output.contains("to AUTO LOGIN"), loggedIn);
    if (loggedIn) {
        QVERIFY(output.contains(QStringLiteral("login finished, tenant: \"org1\" user: \"u1\"")));
        // The user's settings are stored at the login.
        QCOMPARE(tree->rows("COM_SETTING").size(), 1);
    } else {
        QVERIFY(tree->rows("COM_SETTING").isEmpty());
    }
    // Neither path adds or removes a stored login row: 1 row when one was added, else 0.
    QCOMPARE(tree->rows("CAM_LOGIN").size(), row ? 1 : 0);
}

// The portal window lands on the portal, asks who logged in and hands the user over.
void TestLauncherSession::portalLogin()
{
    auto tree = makeTree();
    QVERIFY(tree);
    // A stale row for user "old"; after the hand-over the only row is u1's, of TYPE "0" with an
    // empty PASSWORD.
    QVERIFY(tree->addPortalLogin("org1", "old", "old", true, false));
    // Points loginPageUrl at the landing page that init serves, so the portal window can hand over
    // the current user.
    tree->writeIni(QStringLiteral("URL=%1\nTWPXUrl=%1/twpx\nloginMode=2\nOrgCode=org1\nportalUrl=%1\n"
                                  "loginPageUrl=%1/dist/index.html\n")
                       .arg(m_server->baseUrl()));
    Run run(*tree);
    QVERIFY2(run.waitFor("login finished"), qPrintable(run.output()));
    const QString output = run.settle();
    QVERIFY2(!output.isEmpty(), qPrintable(run.output()));
    QVERIFY(output.contains(QStringLiteral("login finished, tenant: \"org1\" user: \"u1\"")));
    const QList<QVariantMap> rows = tree->rows("CAM_LOGIN");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value("USERID").toString(), QStringLiteral("u1"));
    QCOMPARE(rows.first().value("TYPE").toString(), QStringLiteral("0"));
    QCOMPARE(rows.first().value("PASSWORD").toString(), QString());
    QCOMPARE(tree->rows("COM_SETTING").size(), 1);
}

// Login mode 1 expects keys the portal window does not hand over: nobody is logged in.
void TestLauncherSession::refusedPortalLogin()
{
    auto tree = makeTree(1);
    QVERIFY(tree);
    QVERIFY(tree->addPortalLogin("org1", "old", "old", true, false));
    // Snapshot for the end: the refused login must leave the table exactly as it was.
    const QList<QVariantMap> before = tree->rows("CAM_LOGIN");
    tree->writeIni(QStringLiteral("URL=%1\nTWPXUrl=%1/twpx\nloginMode=1\nOrgCode=org1\nportalUrl=%1\n"
                                  "loginPageUrl=%1/dist/index.html\n")
                       .arg(m_server->baseUrl()));
    Run run(*tree);
    QVERIFY2(run.waitFor("nobody is logged in"), qPrintable(run.output()));
    // The window line must appear twice, so a single opening at start-up is not enough to pass.
    QVERIFY2(run.waitFor("open the portal login window", 2), qPrintable(run.output()));
    const QString output = run.output();
    QVERIFY(!output.contains("login finished"));
    QCOMPARE(tree->rows("CAM_LOGIN"), before);
    QVERIFY(tree->rows("COM_SETTING").isEmpty());
}

void TestLauncherSession::portalBackAfterAnAwayStart_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("gateway"); // a gateway answers 503 for the portal; else nothing listens
    QTest::addColumn<QString>("reason");
    // The reasons are compared verbatim inside the "did not come" line built below.
    QTest::newRow("start, portal refused") << "" << false << QStringLiteral("无法连接登录门户");
    // 注销 restarts the program with this argument and no remembered login of the user.
    QTest::newRow("restart after a logout, gateway 503") << "restartLauncher" << true
                                                         << QStringLiteral("登录门户暂不可用(HTTP 503)");
}

// Started without a remembered login while the portal is away, the program says why in the
// portal window, and logs in through it once the portal is back, with no click.
void TestLauncherSession::portalBackAfterAnAwayStart()
{
    QFETCH(QString, argument);
    QFETCH(bool, gateway);
    QFETCH(QString, reason);
    // Read by the route on every request, so setting it later switches the portal from 503 answers
    // to real ones.
    bool back = false;
    FakePlatformServer::Reply landing;
    landing.body = fixture("landing.html");
    landing.contentType = "text/html; charset=utf-8";
    FakePlatformServer portal;
    QVERIFY(portal.start());
    // Kept so the stopped server can listen again at the same address, which the ini already
    // holds.
    const quint16 port = portal.port();
    const QString portalUrl = portal.baseUrl();
    // While away, the gateway answers every address of the portal alike.
    portal.route("GET", "/*", [&](const FakePlatformServer::Request &request) {
        FakePlatformServer::Reply reply;
        if (!back) {
            reply.status = 503;
            reply.contentType = "text/plain";
            reply.body = "503 Service Unavailable";
        } else if (request.path.startsWith(QLatin1String("/dist/"))) {
            reply = landing;
        } else if (request.path == QLatin1String("/wcm/mlfcenter.do")) {
            reply.body = fixture("currentuser.json");
        } else {
            reply.status = 404;
        }
        return reply;
    });
    // Without a gateway nothing listens, so the program meets a refused connection instead of a
    // 503.
    if (!gateway)
        portal.stop();

    auto tree = makeTree();
    QVERIFY(tree);
    tree->writeIni(QStringLiteral("URL=%1\nTWPXUrl=%1/twpx\nloginMode=2\nOrgCode=org1\nportalUrl=%2\n"
                                  "loginPageUrl=%2/dist/index.html\n")
                       .arg(m_server->baseUrl(), portalUrl));
    Run run(*tree, argument.isEmpty() ? QStringList() : QStringList{argument});
    // With reason "无法连接登录门户", this reads "the portal login page <portalUrl>/dist/index.html did
    // not come: 无法连接登录门户".
    const QString failed = QStringLiteral("the portal login page %1/dist/index.html did not come: %2")
                               .arg(portalUrl, reason);
    QVERIFY2(run.waitFor(failed), qPrintable(run.output()));
    QVERIFY(!run.output().contains("login finished"));

    back = true;
    if (!gateway)
        QVERIFY(portal.start(port));
    QVERIFY2(run.waitFor(QStringLiteral("login finished, tenant: \"org1\" user: \"u1\"")), qPrintable(run.output()));
    QVERIFY(run.output().contains(QStringLiteral("the portal login page %1/dist/index.html answers again").arg(portalUrl)));
    // Exactly one current-user query: the program asks once after the portal returns.
    QCOMPARE(portal.requestsTo("/wcm/mlfcenter.do").size(), 1);
    const QList<QVariantMap> rows = tree->rows("CAM_LOGIN");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value("USERID").toString(), QStringLiteral("u1"));
}

void TestLauncherSession::startLinks_data()
{
    QTest::addColumn<QString>("rowUser");   // portal login row; empty: none
    QTest::addColumn<bool>("autoLogin");    // the row's AUTOLOGIN (REMEMBER is "0")
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("loggedInUser"); // empty: nobody
    QTest::addColumn<bool>("refused");

    // %1 takes the link's userId; the tenant matches OrgCode org1 in every case.
    const QString download = QStringLiteral("ekolt://downloadTask/cre?appId=a1&tenantId=org1&userId=%1&userName=x");
    QTest::newRow("link of the remembered user") << "u1" << true << download.arg("u1") << "u1" << false;
    // u1 is logged in automatically, and the link naming u2 is then refused.
    QTest::newRow("link of another user") << "u1" << true << download.arg("u2") << "u1" << true;
    QTest::newRow("link of an unknown user, nobody remembered") << "" << false << download.arg("u2") << "" << false;
    // The row has REMEMBER and AUTOLOGIN off, so nobody is logged in, yet the link is not refused.
    QTest::newRow("link of a user remembered nowhere") << "u1" << false << download.arg("u1") << "" << false;
}

void TestLauncherSession::startLinks()
{
    QFETCH(QString, rowUser);
    QFETCH(bool, autoLogin);
    QFETCH(QString, link);
    QFETCH(QString, loggedInUser);
    QFETCH(bool, refused);
    auto tree = makeTree();
    QVERIFY(tree);
    if (!rowUser.isEmpty())
        QVERIFY(tree->addPortalLogin("org1", rowUser, "n", false, autoLogin));
    const QList<QVariantMap> before = tree->rows("CAM_LOGIN");

    Run run(*tree, {link});
    // "tenantId:" is the start link line, logged after the window exists.
    QVERIFY2(run.waitFor("tenantId:"), qPrintable(run.output()));
    // A login is waited for; where none may come, the program runs a while longer.
    if (!loggedInUser.isEmpty())
        QVERIFY2(run.waitFor(QStringLiteral("login finished, tenant: \"org1\" user: \"%1\"").arg(loggedInUser)),
                 qPrintable(run.output()));
    // The link is judged after the login: wait for a refusal where one is due, else let it run a while.
    if (refused)
        QVERIFY2(run.waitFor("link refused"), qPrintable(run.output()));
    else if (loggedInUser.isEmpty())
        QVERIFY2(run.waitFor("open the portal login window"), qPrintable(run.output()));
    const QString output = run.settle();
    QVERIFY2(!output.isEmpty(), qPrintable(run.output()));
    if (loggedInUser.isEmpty()) {
        QVERIFY(!output.contains("login finished"));
        QVERIFY(output.contains("open the portal login window"));
    } else {
        QVERIFY2(output.contains(QStringLiteral("login finished, tenant: \"org1\" user: \"%1\"").arg(loggedInUser)),
                 qPrintable(output));
    }
    // Only the case whose link names a user other than the logged-in one logs a refusal.
    QCOMPARE(output.contains("link refused"), refused);
    // A link never adds a remembered login.
    QCOMPARE(tree->rows("CAM_LOGIN"), before);
}

// The test itself needs no GUI; the window lives in the separate Launcher process.
QTEST_GUILESS_MAIN(TestLauncherSession)
#include "tst_launchersession.moc"
