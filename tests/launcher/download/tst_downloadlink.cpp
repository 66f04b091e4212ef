#include "downloadfixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

using namespace DownloadPaths;

// Download links handed to a running Launcher: from its start argument and from a second start.
// Until a login has reached the download manager a link is held, and nothing is asked of the
// download service on its behalf.
class TestDownloadLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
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

void TestDownloadLink::secondStartHandsTheLinkToTheManager()
{
    TestInstallTree tree(QStringLiteral("URL=%1\nTWPXUrl=%1/twpx\nloginMode=1\nOrgCode=org1\n").arg(m_server.baseUrl()));
    QVERIFY(tree.copyStagedProgram(QStringLiteral("Launcher")));
    QVERIFY(tree.copyShippedDatabase());
    QVERIFY(tree.makePrivateHome());

    const QString startLink = QStringLiteral("ekolt://downloadTask/cre?appId=A1&userId=U1&tenantId=T1");
    Launcher first(tree, {startLink});
    QVERIFY2(first.waitFor(QStringLiteral("handleProtocolDownloadTask held until the login, appId: \"A1\"")),
             qPrintable(first.output()));

    const QString link = QStringLiteral("ekolt://downloadTask/cre?appId=A2&taskId=t1&userId=U1&tenantId=T1");
    Launcher second(tree, {link});
    QVERIFY(second.waitForExit());
    QCOMPARE(second.exitCode(), 0);
    QVERIFY2(first.waitFor(QStringLiteral("DownloadManager messageReceived:  \"%1\"").arg(link)),
             qPrintable(first.output()));
    QVERIFY(first.waitFor(QStringLiteral("handleProtocolDownloadTask held until the login, appId: \"A2\"")));
    QTest::qWait(300);
    QCOMPARE(m_server.requestsTo(TaskIds).size(), 0);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("link"));
    db.setDatabaseName(tree.databasePath());
    QVERIFY(db.open());
    QSqlQuery count(QStringLiteral("select count(*) from TSK_DOWNLOAD"), db);
    QVERIFY(count.next());
    QCOMPARE(count.value(0).toInt(), 0);
    db.close();
}

QTEST_MAIN(TestDownloadLink)
#include "tst_downloadlink.moc"
