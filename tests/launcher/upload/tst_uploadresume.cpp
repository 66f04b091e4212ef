// Kill and resume: the uploads run in a child process that is killed with SIGKILL in the middle
// of a file; a new one on the same database sends only the missing chunks. A child killed in the
// middle of a large import keeps every row it had written, and another program can write the
// database while the import goes on. An upload that waits for the platform still waits for it
// after a restart.

#include "logcapture.h"
#include "platformoutage.h"
#include "upload/uploadmanager.h"
#include "uploadtestbed.h"
#include "waits.h"

#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QSqlError>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include <atomic>

class TestUploadResume : public QObject
{
    Q_OBJECT
private slots:
    void killedUploadResumes();
    void killedImportKeepsWrittenRows();
    void killAfterSubmissionKeepsAndUploadsEveryFile();
    void platformWaitOutlivesRestart();
};

void TestUploadResume::killedUploadResumes()
{
    UploadTestBed bed;
    QVERIFY(bed.ready);
    const qint64 chunk = 5242880;
    const QByteArray data = UploadTestBed::randomBytes(11 * chunk + 123, 5);
    QVERIFY(bed.insertTask("t1", bed.makeFile("big.mp4", data)));
    bed.raw.close(); // the child owns the file while it runs

    const QString probe = QCoreApplication::applicationDirPath() + QStringLiteral("/upload_probe");
    const QStringList args{bed.tree.databasePath(), bed.server.baseUrl(), QString::fromLatin1(UploadTestBed::kToken)};

    QProcess first;
    int chunksSeen = 0;
    QObject::connect(&bed.server, &FakePlatformServer::requestReceived, &first, [&](const QString &path) {
        if (path == QLatin1String("/plupload/plupload/upload2") && ++chunksSeen == 5)
            first.kill(); // SIGKILL, while the fifth chunk is still unanswered
    });
    first.start(probe, args);
    QVERIFY(first.waitForStarted(kComesWithinMs));
    QVERIFY(QTest::qWaitFor([&] { return first.state() == QProcess::NotRunning; }, kComesWithinMs));
    QCOMPARE(first.exitStatus(), QProcess::CrashExit);
    const QList<int> before = bed.platform.chunkOrder("t1");
    QCOMPARE(before.size(), 5);
    QVERIFY(!bed.platform.file("t1")->complete());

    QProcess second;
    second.start(probe, args);
    QVERIFY(second.waitForStarted(kComesWithinMs));
    QVERIFY(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, kComesWithinMs));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);

    const QList<int> after = bed.platform.chunkOrder("t1").mid(before.size());
    QSet<int> expected;
    for (int n = 0; n < 12; ++n)
        expected.insert(n);
    for (int n : before)
        expected.remove(n);
    QCOMPARE(after.size(), expected.size()); // no chunk twice
    QCOMPARE(QSet<int>(after.begin(), after.end()), expected);
    QVERIFY(bed.platform.assembled("t1") == data);
    QCOMPARE(bed.platform.registrations().size(), 1);
    QVERIFY(bed.raw.open());
    QCOMPARE(bed.value("t1", "STATUS").toInt(), 6);
}

namespace {

// Starts the probe submitting the files of folder; returns the number it announced as submitted.
int startImport(QProcess &child, UploadTestBed &bed, const QString &folder, int *rowsSeen = nullptr)
{
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/upload_probe"),
                {bed.tree.databasePath(), bed.server.baseUrl(), QString::fromLatin1(UploadTestBed::kToken),
                 QStringLiteral("import"), folder});
    if (!child.waitForStarted(kComesWithinMs))
        return -1;
    int submitted = -1;
    const bool done = QTest::qWaitFor(
        [&] {
            while (child.canReadLine()) {
                const QByteArray line = child.readLine().trimmed();
                if (line.startsWith("submitted "))
                    submitted = line.mid(10).toInt();
                else if (line.startsWith("rows ") && rowsSeen)
                    *rowsSeen = line.mid(5).toInt();
            }
            return submitted >= 0 || child.state() == QProcess::NotRunning;
        },
        kComesWithinMs);
    return done ? submitted : -1;
}

int waitingRows(QSqlDatabase &raw)
{
    QSqlQuery q(raw);
    if (!q.exec(QStringLiteral("select count(*) from TSK_UPLOAD where STATUS=2 and CREATEUSERID='U1' and PARENTID=''"))
        || !q.next())
        return -1;
    return q.value(0).toInt();
}

QString makeImportFolder(UploadTestBed &bed, int count)
{
    if (!QDir(bed.files.path()).mkpath(QStringLiteral("import")))
        return QString();
    const QString folder = bed.files.filePath(QStringLiteral("import"));
    for (int i = 0; i < count; ++i) {
        QFile file(QStringLiteral("%1/f%2.mp4").arg(folder).arg(i, 4, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write("x");
    }
    return folder;
}

} // namespace

void TestUploadResume::killedImportKeepsWrittenRows()
{
    UploadTestBed bed;
    QVERIFY(bed.ready);
    // Reservations stay unanswered: the rows keep waiting while the import goes on.
    FakePlatformServer::Reply stall;
    stall.stall = true;
    bed.server.routeReply("POST", "/vun/api/app/appoinment", stall);
    const QString folder = makeImportFolder(bed, 1000);
    QVERIFY(!folder.isEmpty());

    // Another program writes while the import is written; it waits at most for one batch.
    QSqlDatabase second = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("second"));
    second.setDatabaseName(bed.tree.databasePath());
    second.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=3000"));
    QVERIFY(second.open());
    QProcess child;
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/upload_probe"),
                {bed.tree.databasePath(), bed.server.baseUrl(), QString::fromLatin1(UploadTestBed::kToken),
                 QStringLiteral("import"), folder});
    QVERIFY(child.waitForStarted(kComesWithinMs));
    QVERIFY(QTest::qWaitFor([&] { return waitingRows(bed.raw) > 0; }, kComesWithinMs));
    {
        QSqlQuery insert(second);
        QVERIFY2(insert.exec(QStringLiteral("insert into COM_SETTING(TENANTID,USERID,CONTENT,UPDATE_TIME) "
                                            "values('T9','U9','{}','2026-12-14 10:00:00')")),
                 qPrintable(insert.lastError().text()));
    }
    second.close();
    second = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("second"));

    int submitted = -1;
    QVERIFY(QTest::qWaitFor(
        [&] {
            while (child.canReadLine()) {
                const QByteArray line = child.readLine().trimmed();
                if (line.startsWith("submitted "))
                    submitted = line.mid(10).toInt();
            }
            return submitted >= 0;
        },
        kComesWithinMs));
    child.kill();
    QVERIFY(child.waitForFinished(kComesWithinMs));
    QCOMPARE(submitted, 1000);
    QCOMPARE(waitingRows(bed.raw), 1000);
    QSqlQuery q(bed.raw);
    QVERIFY(q.exec(QStringLiteral("select count(*) from COM_SETTING where TENANTID='T9'")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 1);
}

// The dialog announces what was submitted only once it is in the table: a kill -9 right after
// the announcement loses nothing, and the next run uploads every file.
void TestUploadResume::killAfterSubmissionKeepsAndUploadsEveryFile()
{
    UploadTestBed bed;
    QVERIFY(bed.ready);
    FakePlatformServer::Reply stall;
    stall.stall = true;
    bed.server.routeReply("POST", "/vun/api/app/appoinment", stall);
    const QString folder = makeImportFolder(bed, 61);
    QVERIFY(!folder.isEmpty());

    QProcess child;
    const int submitted = startImport(child, bed, folder);
    child.kill();
    QVERIFY(child.waitForFinished(kComesWithinMs));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QCOMPARE(submitted, 61);
    QCOMPARE(waitingRows(bed.raw), 61);

    // The platform answers again: the next run reserves and uploads every file, three at a time.
    bed.server.clearRoutes();
    FakeUploadPlatform platform(&bed.server);
    bed.raw.close();
    QProcess next;
    next.setStandardErrorFile(QProcess::nullDevice());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("UPLOAD_PROBE_SLOTS"), QStringLiteral("3"));
    next.setProcessEnvironment(environment);
    next.start(QCoreApplication::applicationDirPath() + QStringLiteral("/upload_probe"),
               {bed.tree.databasePath(), bed.server.baseUrl(), QString::fromLatin1(UploadTestBed::kToken)});
    QVERIFY(next.waitForStarted(kComesWithinMs));
    QVERIFY(QTest::qWaitFor([&] { return next.state() == QProcess::NotRunning; }, 120000));
    QCOMPARE(next.exitStatus(), QProcess::NormalExit);
    QCOMPARE(next.exitCode(), 0);
    QVERIFY(bed.raw.open());
    QSqlQuery q(bed.raw);
    QVERIFY(q.exec(QStringLiteral("select count(*) from TSK_UPLOAD where STATUS=6 and CREATEUSERID='U1'")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 61);
    QCOMPARE(platform.registrations().size(), 61);
    // Each file was reserved and sent once: none was asked for again while its reservation was
    // under way, and no late reply started a finished file again.
    QMap<QString, int> reserved;
    for (const FakePlatformServer::Request &r : bed.server.requestsTo("/vun/api/app/appoinment")) {
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        // The killed run's group request may have been read only after it was gone.
        if (body.value("oriFileName").toString() == QLatin1String(".mp4"))
            continue;
        for (const QJsonValue &ticket : body.value("ticketList").toArray())
            ++reserved[ticket.toObject().value("fileId").toString()];
    }
    QCOMPARE(reserved.size(), 61);
    for (auto it = reserved.cbegin(); it != reserved.cend(); ++it)
        QVERIFY2(it.value() == 1, qPrintable(it.key() + " reserved " + QString::number(it.value())));
    QCOMPARE(bed.server.requestsTo("/plupload/plupload/addFile").size(), 61);
}

// A file failed because the platform was away says it goes on once the platform answers: a new
// manager after a restart (a new login of the user) keeps that promise. The rows of another user
// and the rows failed for another reason stay as they are.
void TestUploadResume::platformWaitOutlivesRestart()
{
    UploadTestBed bed;
    QVERIFY(bed.ready);
    const QString promise = QStringLiteral(",平台恢复后将自动继续上传");
    const QByteArray data = UploadTestBed::randomBytes(300000, 11);
    QVERIFY(bed.insertTask("w1", bed.makeFile("w1.mp4", data)));
    QVERIFY(bed.insertTask("w2", bed.makeFile("w2.mp4", "other user"),
                           {{"CREATEUSERID", "U2"}, {"STATUS", 1},
                            {"ERRORDESC", QStringLiteral("平台暂不可用(HTTP 503)") + promise}}));
    QVERIFY(bed.insertTask("n1", bed.makeFile("n1.mp4", "refused"),
                           {{"STATUS", 1}, {"ERRORDESC", QStringLiteral("平台处理请求时出错(HTTP 500),请稍后重试")}}));

    // The platform's gateway answers 503 with its error page while the platform is away.
    std::atomic<bool> away{true};
    const auto unavailable = [](FakePlatformServer::Reply *reply) {
        reply->status = 503;
        reply->contentType = "text/html";
        reply->body = "<html><body><h1>503 Service Temporarily Unavailable</h1></body></html>";
    };
    bed.platform.chunkFault = [&](int, FakePlatformServer::Reply *reply) {
        if (!away)
            return false;
        unavailable(reply);
        return true;
    };
    const QString probe = QStringLiteral("/api/survivalNotice");
    bed.server.route("*", probe, [&](const FakePlatformServer::Request &) {
        FakePlatformServer::Reply reply;
        reply.body = "{}";
        if (away)
            unavailable(&reply);
        return reply;
    });
    UploadManager::setRetryDelays(60, 300);
    const auto restore = qScopeGuard([] { PlatformOutage::setProbeMsForTesting(0); });

    {
        UploadManager before(nullptr);
        before.init();
        QVERIFY(QTest::qWaitFor([&] { return bed.value("w1", "STATUS").toInt() == 1 && before.taskCount() == 0; },
                                kComesWithinMs));
        QCOMPARE(bed.value("w1", "ERRORDESC").toString(), QStringLiteral("平台暂不可用(HTTP 503)") + promise);
        before.logout();
    }

    // After the restart the user logs on while the platform is still away: the file waits.
    LogCapture log;
    UploadManager after(nullptr);
    const int asked = bed.server.requestsTo(probe).size();
    after.init();
    QVERIFY2(QTest::qWaitFor([&] { return bed.server.requestsTo(probe).size() > asked; }, kComesWithinMs),
             "the file does not wait: the platform is never asked whether it answers");
    QCOMPARE(bed.value("w1", "STATUS").toInt(), 1);
    // The platform is back: the file goes on and is registered once, with the file's bytes.
    away = false;
    QVERIFY(QTest::qWaitFor([&] { return bed.value("w1", "STATUS").toInt() == 6 && after.taskCount() == 0; },
                            kComesWithinMs));
    QVERIFY(bed.platform.assembled("w1") == data);
    QCOMPARE(bed.platform.registrations().size(), 1);
    // The files started with it would have been started in the same turn.
    QCOMPARE(log.count(QStringLiteral("UploadManager start id: \"w2\"")), 0);
    QCOMPARE(log.count(QStringLiteral("UploadManager start id: \"n1\"")), 0);
    QCOMPARE(bed.value("w2", "STATUS").toInt(), 1);
    QCOMPARE(bed.value("n1", "STATUS").toInt(), 1);
    after.logout();
}

QTEST_GUILESS_MAIN(TestUploadResume)
#include "tst_uploadresume.moc"
