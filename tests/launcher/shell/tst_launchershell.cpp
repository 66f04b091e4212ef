#include "fakeplatformserver.h"
#include "startupplatform.h"
#include "testinstalltree.h"

#include <QProcess>
#include <QtTest>

// The Launcher program run from a temporary install tree against the fake platform: its
// start-up requests and the main window, up to the wait for a login.

class TestLauncherShell : public QObject
{
    Q_OBJECT
private slots:
    void startsAgainstThePlatform();
};

void TestLauncherShell::startsAgainstThePlatform()
{
    FakePlatformServer server;
    QVERIFY(server.start());
    StartupPlatform::routeStartupRequests(server);

    TestInstallTree tree(QStringLiteral("URL=%1\nTWPXUrl=%1/twpx\nloginMode=1\nOrgCode=org1\n").arg(server.baseUrl()));
    QVERIFY(tree.isValid());
    QVERIFY(tree.copyStagedProgram(QStringLiteral("Launcher")));
    QVERIFY(tree.copyShippedDatabase());
    QVERIFY(tree.makePrivateHome());

    QProcessEnvironment env = tree.privateEnvironment();
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));

    QProcess launcher;
    launcher.setProcessChannelMode(QProcess::MergedChannels);
    launcher.setProcessEnvironment(env);
    launcher.setWorkingDirectory(tree.root());
    QString output;
    connect(&launcher, &QProcess::readyRead, [&] { output += QString::fromUtf8(launcher.readAll()); });
    launcher.start(tree.programDir() + QStringLiteral("/Launcher"), QStringList());
    QVERIFY(launcher.waitForStarted());

    // The start link line comes after the window; the program then waits for a login.
    const bool reached = QTest::qWaitFor(
        [&] { return output.contains(QStringLiteral("tenantId:")) || launcher.state() == QProcess::NotRunning; },
        60000);
    const bool running = launcher.state() == QProcess::Running;
    if (running) {
        launcher.kill();
        launcher.waitForFinished(10000);
    }
    output += QString::fromUtf8(launcher.readAll());
    QVERIFY2(reached && running, qPrintable(output));

    QCOMPARE(StartupPlatform::requestPaths(server), StartupPlatform::startupPaths());
    for (const FakePlatformServer::Request &request : server.requests())
        QVERIFY(StartupPlatform::hasPlatformHeaders(request));

    // The window exists (the title logos are looked for only then) and its document loaded
    // without a complaint.
    QVERIFY2(output.contains(QStringLiteral(" logoExist: false")), qPrintable(output));
    QVERIFY(output.indexOf(QStringLiteral(" logoExist:")) < output.indexOf(QStringLiteral("tenantId:")));
    QVERIFY(!output.contains(QStringLiteral("main.qml component create error info:")));
    QVERIFY2(!output.contains(QStringLiteral("qrc:/qml/")), qPrintable(output));
    QVERIFY(!output.contains(QStringLiteral("get UploadToken fail")));
    QVERIFY(!output.contains(StartupPlatform::kUploadToken));
}

QTEST_GUILESS_MAIN(TestLauncherShell)
#include "tst_launchershell.moc"
