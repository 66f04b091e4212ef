#include "downloadfixture.h"

#include <QElapsedTimer>
#include <QProcess>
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
        m_process.waitForStarted(30000);
    }
    ~Launcher()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    QString output()
    {
        m_output += QString::fromUtf8(m_process.readAll());
        return m_output;
    }
    bool waitFor(const QString &text, int timeoutMs = 30000)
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
        return m_process.waitForFinished(30000);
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

QTEST_MAIN(TestDownloadLink)
#include "tst_downloadlink.moc"
