#include "downloadfixture.h"

#include "download/downloadnaming.h"

#include <QFileInfo>
#include <QProcess>
#include <QtTest>

using namespace DownloadPaths;

// A download survives the end of its process: the worker's process is killed in the middle of
// a file, and a new one on the same database and folder resumes from the bytes on disk.
class TestDownloadResume : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void killedMidFileResumes();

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
    return runner.waitForStarted(5000);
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
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(partial).size() > firstPart - 65536, 15000);
    QCOMPARE(m_db.row(QStringLiteral("k1")).value(QStringLiteral("STATUS")).toInt(), 3);
    first.kill(); // SIGKILL
    QVERIFY(first.waitForFinished(5000));
    QCOMPARE(first.exitStatus(), QProcess::CrashExit);
    const qint64 onDisk = QFileInfo(partial).size();
    QVERIFY(onDisk > 0 && onDisk <= firstPart);
    QVERIFY(!QFileInfo::exists(target));

    firstRun = false;
    m_server.clearRequests();
    QProcess second;
    QVERIFY(startRunner(second));
    QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 20000);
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

QTEST_MAIN(TestDownloadResume)
#include "tst_downloadresume.moc"
