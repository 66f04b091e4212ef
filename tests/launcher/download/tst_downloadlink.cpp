#include "../standin/standinprocess.h"
#include "downloadfixture.h"
#include "inprocesslauncher.h"
#include "logcapture.h"
#include "portallogin.h"
#include "requestssettled.h"
#include "testdata.h"
#include "waits.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace DownloadPaths;

// Download links handed to a running Launcher by a second start.
class TestDownloadLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void secondStartHandsTheLinkToTheManager_data();
    void secondStartHandsTheLinkToTheManager();
    void linkWaitsForThePortalLogin_data();
    void linkWaitsForThePortalLogin();

private:
    FakePlatformServer m_server;
};

namespace {

// One Launcher process of the install tree; killed when it goes out of scope.
class Launcher
{
public:
    Launcher(const TestInstallTree &tree, const QStringList &args = {})
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setProcessEnvironment(tree.privateEnvironment());
        m_process.setWorkingDirectory(tree.root());
        m_process.start(tree.programDir() + QStringLiteral("/Launcher"), args);
        m_process.waitForStarted(kComesWithinMs);
    }
    ~Launcher()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kComesWithinMs);
        }
    }
    QString output()
    {
        m_output += QString::fromUtf8(m_process.readAll());
        return m_output;
    }
    bool waitFor(const QString &text, int timeoutMs = kComesWithinMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!output().contains(text)) {
            if (timer.elapsed() > timeoutMs || m_process.state() == QProcess::NotRunning)
                return output().contains(text);
            QTest::qWait(20);
        }
        return true;
    }
    bool waitForExit()
    {
        return m_process.waitForFinished(kComesWithinMs);
    }
    int exitCode() const { return m_process.exitCode(); }

private:
    QProcess m_process;
    QString m_output;
};

} // namespace

void TestDownloadLink::initTestCase()
{
    QVERIFY(m_server.start());
    m_server.routeJson("GET", TaskIds, R"({"taskId": "t1"})");
}

void TestDownloadLink::secondStartHandsTheLinkToTheManager_data()
{
    QTest::addColumn<QString>("linkUser");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("the logged-in user") << "u1" << true;
    QTest::newRow("another user") << "u2" << false;
}

// A remembered automatic login logs u1 in; a second start hands its link over. Only a link for
// the logged-in user reaches the download manager and becomes a task row of that user.
void TestDownloadLink::secondStartHandsTheLinkToTheManager()
{
    QFETCH(QString, linkUser);
    QFETCH(bool, accepted);

    TestInstallTree tree(QStringLiteral("URL=%1\nTWPXUrl=%1/twpx\nloginMode=2\nOrgCode=org1\nportalUrl=%1\n")
                             .arg(m_server.baseUrl()));
    QVERIFY(tree.copyStagedProgram(QStringLiteral("Launcher")));
    QVERIFY(tree.copyShippedDatabase());
    QVERIFY(tree.makePrivateHome());
    QVERIFY(tree.addPortalLogin(QStringLiteral("org1"), QStringLiteral("u1"), QStringLiteral("用户一"), true, true));

    Launcher first(tree);
    QVERIFY2(first.waitFor(QStringLiteral("login finished")), qPrintable(first.output()));

    const QString link = QStringLiteral("ekolt://downloadTask/cre?appId=A2&taskId=t1&userId=%1&tenantId=org1").arg(linkUser);
    Launcher second(tree, {link});
    QVERIFY(second.waitForExit());
    QCOMPARE(second.exitCode(), 0);
    if (accepted) {
        QVERIFY2(first.waitFor(QStringLiteral("DownloadManager messageReceived:  \"%1\"").arg(link)),
                 qPrintable(first.output()));
        // The row is stored, then started by its row id.
        QVERIFY2(first.waitFor(QStringLiteral("taskId: \"t1\"")), qPrintable(first.output()));
        QVERIFY2(first.waitFor(QStringLiteral("startDownload taskIdList: (\"")), qPrintable(first.output()));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("link"));
        db.setDatabaseName(tree.databasePath());
        QVERIFY(db.open());
        QSqlQuery row(QStringLiteral("select TENANTID, USERID from TSK_DOWNLOAD where TASKID='t1'"), db);
        QVERIFY(row.next());
        QCOMPARE(row.value(0).toString(), QStringLiteral("org1"));
        QCOMPARE(row.value(1).toString(), QStringLiteral("u1"));
        row.finish();
        db.close();
    } else {
        QVERIFY2(first.waitFor(QStringLiteral("link refused")), qPrintable(first.output()));
        // A later hand-over that is no link goes straight through, after anything the refused
        // one could still have queued.
        Launcher marker(tree, {QStringLiteral("hello")});
        QVERIFY(marker.waitForExit());
        QCOMPARE(marker.exitCode(), 0);
        QVERIFY2(first.waitFor(QStringLiteral("DownloadManager messageReceived:  \"hello\"")), qPrintable(first.output()));
        QCOMPARE(first.output().count(QStringLiteral("DownloadManager messageReceived")), 1);
        QVERIFY(!first.output().contains(QStringLiteral("addDownloadTask")));
    }
}

void TestDownloadLink::linkWaitsForThePortalLogin_data()
{
    QTest::addColumn<bool>("remembered"); // the user's automatic login is remembered
    QTest::addColumn<bool>("handedOver"); // the link comes from a second start, not the first
    QTest::addColumn<QString>("linkUser"); // empty: the sample user
    QTest::newRow("the start's link, the user logged in at once") << true << false << QString();
    QTest::newRow("the start's link, the user logs on at the portal") << false << false << QString();
    QTest::newRow("a link handed over at the portal page") << false << true << QString();
    QTest::newRow("a link of another user") << false << false << "someone-else";
}

// A download link that comes while nobody is logged in (the portal window shows) waits for the
// log-on; once its own user has logged on at the portal, its file downloads as a link's file does
// for a user logged in already. A link of another user is refused and makes no task.
void TestDownloadLink::linkWaitsForThePortalLogin()
{
    QFETCH(bool, remembered);
    QFETCH(bool, handedOver);
    QFETCH(QString, linkUser);
    constexpr int kTimeoutMs = kComesWithinMs;
    if (!StandInProcess::canRun())
        QSKIP("the stand-in platform makes its sample media with gst-launch-1.0, which is not installed");
    QTemporaryDir data;
    QVERIFY(data.isValid());
    StandInProcess standin;
    QVERIFY(standin.start(data.path(), {QStringLiteral("--show-login")}));
    const QString clipId = QStringLiteral("res-clip-city");
    if (linkUser.isEmpty())
        linkUser = standin.userId();

    // The portal's download application of the clip, as the portal makes it.
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(standin.url() + Application));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply *reply = network.post(
        request, QJsonDocument(QJsonObject{{"application", QJsonObject()},
                                           {"resourceList", QJsonArray{QJsonObject{{"id", clipId}}}}})
                     .toJson());
    QSignalSpy answered(reply, &QNetworkReply::finished);
    QVERIFY(answered.wait(kTimeoutMs));
    const QString appId = QJsonDocument::fromJson(reply->readAll())
                              .object()
                              .value(QStringLiteral("item"))
                              .toObject()
                              .value(QStringLiteral("applicationId"))
                              .toString();
    delete reply;
    QVERIFY(!appId.isEmpty());

    InProcessLauncher launcher;
    QVERIFY(launcher.makeTree(standin.url(), standin.tenant(), standin.userId()));
    if (!remembered) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("forget"));
        db.setDatabaseName(launcher.tree().databasePath());
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("delete from CAM_LOGIN")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("forget"));
    QVERIFY(launcher.start());
    LauncherObjects &objects = launcher.objects();
    LogCapture capture;

    // The program entry, with the link as its argument or handed over by a later start.
    const QString link = QStringLiteral("ekolt://downloadTask/cre?appId=%1&tenantId=%2&userId=%3&userName=%4")
                             .arg(appId, standin.tenant(), linkUser, standin.userName());
    if (handedOver) {
        objects.baseSlots.splash(false);
        objects.baseSlots.handOverMessage(link);
    } else {
        objects.downloadManager.parseEKOLTProtocolParam(link);
        if (!objects.baseSlots.getLoginedUserInfo(standin.tenant(), linkUser, standin.userName(),
                                                  QStringLiteral("download")))
            objects.baseSlots.splash(false);
        objects.baseSlots.runForLinkUser(standin.tenant(), linkUser,
                                         [&objects] { objects.downloadManager.handleProtocolDownloadTask(); });
    }
    if (!remembered) {
        LoginWindow *login = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((login = PortalLogin::shownWindow()) != nullptr, kTimeoutMs);
        QVERIFY(launcher.tree().rows(QStringLiteral("TSK_DOWNLOAD")).isEmpty());
        QVERIFY(PortalLogin::logIn(login, standin.userId(), standin.password(), kTimeoutMs));
    }
    QTRY_COMPARE_WITH_TIMEOUT(loginUser->userId, standin.userId(), kTimeoutMs);

    if (linkUser != standin.userId()) {
        // The refusal drops the link's job: once the log-on's requests are answered, none of
        // the link's can come any more.
        QTRY_VERIFY_WITH_TIMEOUT(capture.contains("link refused"), kTimeoutMs);
        QVERIFY(requestsSettled(kTimeoutMs));
        QVERIFY(launcher.tree().rows(QStringLiteral("TSK_DOWNLOAD")).isEmpty());
        QCOMPARE(standin.requestCount(QStringLiteral("GET /downloadservice/api/downloadApplication/"
                                                     "loadTaskIdListByApplicationId")),
                 0);
        launcher.stop();
        return;
    }

    // One task of the user, finished, its file byte-identical in the download folder.
    QVariantMap row;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QList<QVariantMap> rows = launcher.tree().rows(QStringLiteral("TSK_DOWNLOAD"));
            row = rows.size() == 1 ? rows.first() : QVariantMap();
            return row.value(QStringLiteral("STATUS")).toInt() == 5 || row.value(QStringLiteral("STATUS")).toInt() == 4;
        }(),
        kTimeoutMs);
    QVERIFY2(row.value(QStringLiteral("STATUS")).toInt() == 5, qPrintable(row.value(QStringLiteral("ERRORINFO")).toString()));
    QCOMPARE(row.value(QStringLiteral("TENANTID")).toString(), standin.tenant());
    QCOMPARE(row.value(QStringLiteral("USERID")).toString(), standin.userId());
    QStringList files;
    QDirIterator it(launcher.tree().homeDir() + QStringLiteral("/Desktop/DownloadPath"), QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    QCOMPARE(files.size(), 1);
    QCOMPARE(fileContent(files.first()), fileContent(data.filePath(QStringLiteral("media/%1/%1.mov").arg(clipId))));
    launcher.stop();
}

PORTAL_TEST_MAIN(TestDownloadLink)
#include "tst_downloadlink.moc"
