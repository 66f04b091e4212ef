#include "downloadfixture.h"
#include "waits.h"

#include "download/downloadmanager.h"
#include "download/downloadnaming.h"
#include "webnet.h"

#include <QFileInfo>
#include <QProcess>
#include <QtTest>

using namespace DownloadPaths;

// A download survives the end of its process: the worker's process is killed in the middle of
// a file, and a new one on the same database and folder resumes from the bytes on disk; a row
// that waits for the platform still waits for it after a restart.
class TestDownloadResume : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void killedMidFileResumes();
    void platformWaitOutlivesRestart();

private:
    bool startRunner(QProcess &runner);

    DownloadDbFixture m_db;
    FakePlatformServer m_server;
};

void TestDownloadResume::initTestCase()
{
    QVERIFY(m_db.open());
    QVERIFY(m_server.start());
}

bool TestDownloadResume::startRunner(QProcess &runner)
{
    QProcessEnvironment env = m_db.tree.privateEnvironment();
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false"));
    runner.setProcessEnvironment(env);
    runner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    runner.start(QStringLiteral(DOWNLOAD_RUNNER),
                 {m_db.tree.databasePath(), m_server.baseUrl(), QStringLiteral("T1"), QStringLiteral("U1")});
    return runner.waitForStarted(kComesWithinMs);
}

void TestDownloadResume::killedMidFileResumes()
{
    const int size = 3 * 1024 * 1024;
    const int firstPart = 1024 * 1024 + 12345;
    const QByteArray data = downloadTestData(size, 11);
    const QJsonArray files{serviceFileEntry(QStringLiteral("big.bin"), size)};
    QVERIFY(m_db.insertTask(QStringLiteral("k1"), 0, QString::fromUtf8(QJsonDocument(files).toJson())));

    m_server.routeJson("GET", Size, QJsonDocument(QJsonObject{{QStringLiteral("fileSize"), size}}).toJson());
    bool firstRun = true;
    m_server.route("GET", Data, [&](const FakePlatformServer::Request &request) {
        FakePlatformServer::Reply reply = FakePlatformServer::rangeReply(data, request);
        // The first process gets part of the file and then nothing more.
        if (firstRun)
            reply.stallAfter = firstPart;
        return reply;
    });

    const QString target = m_db.downloadFolder() + QStringLiteral("/k1");
    const QString partial = partialFilePath(target, QStringLiteral("k1"));
    QProcess first;
    QVERIFY(startRunner(first));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(partial).size() > firstPart - 65536, kComesWithinMs);
    QCOMPARE(m_db.row(QStringLiteral("k1")).value(QStringLiteral("STATUS")).toInt(), 3);
    first.kill(); // SIGKILL
    QVERIFY(first.waitForFinished(kComesWithinMs));
    QCOMPARE(first.exitStatus(), QProcess::CrashExit);
    const qint64 onDisk = QFileInfo(partial).size();
    QVERIFY(onDisk > 0 && onDisk <= firstPart);
    QVERIFY(!QFileInfo::exists(target));

    firstRun = false;
    m_server.clearRequests();
    QProcess second;
    QVERIFY(startRunner(second));
    QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, kComesWithinMs);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);

    const auto ranges = m_server.requestsTo(Data);
    QCOMPARE(ranges.size(), 1);
    QCOMPARE(ranges[0].header("Range"), QByteArray("bytes=") + QByteArray::number(onDisk) + '-'
                                            + QByteArray::number(size - 1));
    QCOMPARE(readWholeFile(target), data);
    QVERIFY(!QFileInfo::exists(partial));
    const QSqlRecord row = m_db.row(QStringLiteral("k1"));
    QCOMPARE(row.value(QStringLiteral("STATUS")).toInt(), 5);
    QCOMPARE(row.value(QStringLiteral("PROGRESS")).toLongLong(), qint64(size));
}

// A row failed because the platform was away says it goes on once the platform answers: a new
// manager after a restart (a new login of the user) keeps that promise. The rows of another
// user and the rows failed for another reason stay as they are.
void TestDownloadResume::platformWaitOutlivesRestart()
{
    const QString promise = QStringLiteral(",平台恢复后将自动继续下载");
    const int size = 300000;
    const QByteArray data = downloadTestData(size, 17);
    const QString files = QString::fromUtf8(
        QJsonDocument(QJsonArray{serviceFileEntry(QStringLiteral("w.bin"), size)}).toJson());
    QVERIFY(m_db.insertTask(QStringLiteral("w1"), 0, files));
    QVERIFY(m_db.insertTask(QStringLiteral("w2"), 4, files, QString(), QStringLiteral("T1"), QStringLiteral("U2")));
    QVERIFY(m_db.insertTask(QStringLiteral("n1"), 4, files));
    QVERIFY(m_db.exec(QStringLiteral("update TSK_DOWNLOAD set ERRORINFO=? where ID='w2'"),
                      {QStringLiteral("平台暂不可用(HTTP 503)") + promise}));
    QVERIFY(m_db.exec(QStringLiteral("update TSK_DOWNLOAD set ERRORINFO=? where ID='n1'"),
                      {QStringLiteral("平台上找不到该文件(HTTP 404)")}));

    // The platform's gateway answers 503 for every service while the platform is away.
    bool away = true;
    const auto unavailable = [] {
        FakePlatformServer::Reply reply;
        reply.status = 503;
        reply.contentType = "text/html";
        reply.body = "<html><body><h1>503 Service Temporarily Unavailable</h1></body></html>";
        return reply;
    };
    m_server.route("GET", Size, [&](const FakePlatformServer::Request &) {
        FakePlatformServer::Reply reply;
        reply.body = QJsonDocument(QJsonObject{{QStringLiteral("fileSize"), size}}).toJson();
        return away ? unavailable() : reply;
    });
    m_server.route("GET", Data, [&](const FakePlatformServer::Request &request) {
        return away ? unavailable() : FakePlatformServer::rangeReply(data, request);
    });
    m_server.route("GET", QStringLiteral("/api/survivalNotice"), [&](const FakePlatformServer::Request &) {
        FakePlatformServer::Reply reply;
        reply.body = "{}";
        return away ? unavailable() : reply;
    });
    m_server.clearRequests();
    hostAddress = m_server.baseUrl();
    loginUser->tenantId = QStringLiteral("T1");
    loginUser->userId = QStringLiteral("U1");
    workMode = 1;
    DownloadManager::setOutageProbeMsForTesting(300);
    const auto guard = qScopeGuard([] {
        DownloadManager::setOutageProbeMsForTesting(0);
        *loginUser = LoginUserInfo();
    });
    const auto status = [this](const QString &id) { return m_db.row(id).value(QStringLiteral("STATUS")).toInt(); };

    {
        DownloadManager before(nullptr);
        before.init();
        QTRY_COMPARE_WITH_TIMEOUT(status(QStringLiteral("w1")), 4, kComesWithinMs);
        QVERIFY2(m_db.row(QStringLiteral("w1")).value(QStringLiteral("ERRORINFO")).toString().endsWith(promise),
                 qPrintable(m_db.row(QStringLiteral("w1")).value(QStringLiteral("ERRORINFO")).toString()));
        before.logout();
    }
    resetDownloadQueue();

    // After the restart the user logs on while the platform is still away: the row waits.
    DownloadManager after(nullptr);
    after.init();
    const QString probe = QStringLiteral("/api/survivalNotice");
    const int asked = m_server.requestsTo(probe).size();
    QTRY_VERIFY2_WITH_TIMEOUT(m_server.requestsTo(probe).size() > asked,
                              "the row does not wait: the platform is never asked whether it answers", kComesWithinMs);
    QCOMPARE(status(QStringLiteral("w1")), 4);
    // The platform is back: the row goes on and finishes with the platform's bytes.
    away = false;
    QTRY_COMPARE_WITH_TIMEOUT(status(QStringLiteral("w1")), 5, kComesWithinMs);
    QCOMPARE(readWholeFile(m_db.downloadFolder() + QStringLiteral("/w1")), data);
    QCOMPARE(status(QStringLiteral("w2")), 4);
    QCOMPARE(status(QStringLiteral("n1")), 4);
    after.logout();
    QTRY_COMPARE_WITH_TIMEOUT(after.workerCount(), 0, kComesWithinMs);
}

QTEST_MAIN(TestDownloadResume)
#include "tst_downloadresume.moc"
