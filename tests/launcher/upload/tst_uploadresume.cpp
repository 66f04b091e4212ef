// Kill and resume: the uploads run in a child process that is killed with SIGKILL in the middle
// of a file; a new one on the same database sends only the missing chunks. A child killed in the
// middle of a large import keeps every row it had written, and another program can write the
// database while the import goes on.

#include "uploadtestbed.h"

#include <QDir>
#include <QProcess>
#include <QSet>
#include <QSqlError>
#include <QtTest>

class TestUploadResume : public QObject
{
    Q_OBJECT
private slots:
    void killedUploadResumes();
    void killedImportKeepsWrittenRows();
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
    QVERIFY(first.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return first.state() == QProcess::NotRunning; }, 60000));
    QCOMPARE(first.exitStatus(), QProcess::CrashExit);
    const QList<int> before = bed.platform.chunkOrder("t1");
    QCOMPARE(before.size(), 5);
    QVERIFY(!bed.platform.file("t1")->complete());

    QProcess second;
    second.start(probe, args);
    QVERIFY(second.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 60000));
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

void TestUploadResume::killedImportKeepsWrittenRows()
{
    UploadTestBed bed;
    QVERIFY(bed.ready);
    // Reservations stay unanswered: the rows keep waiting while the import goes on.
    FakePlatformServer::Reply stall;
    stall.stall = true;
    bed.server.routeReply("POST", "/vun/api/app/appoinment", stall);
    QVERIFY(QDir(bed.files.path()).mkpath("import"));
    const QString folder = bed.files.filePath("import");
    for (int i = 0; i < 1000; ++i) {
        QFile file(QStringLiteral("%1/f%2.mp4").arg(folder).arg(i, 4, 10, QLatin1Char('0')));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
    }

    QProcess child;
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/upload_probe"),
                {bed.tree.databasePath(), bed.server.baseUrl(), QString::fromLatin1(UploadTestBed::kToken),
                 QStringLiteral("import"), folder});
    QVERIFY(child.waitForStarted());
    int reported = 0;
    auto readRows = [&] {
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (line.startsWith("rows "))
                reported = line.mid(5).toInt();
        }
    };
    // The first submission at once, then one per tick of the submit loop.
    QVERIFY(QTest::qWaitFor([&] { readRows(); return reported >= 75; }, 30000));

    // Another program writes meanwhile; it waits at most for one batch, never for the import.
    {
        QSqlDatabase second = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("second"));
        second.setDatabaseName(bed.tree.databasePath());
        second.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=3000"));
        QVERIFY(second.open());
        QSqlQuery insert(second);
        QVERIFY2(insert.exec(QStringLiteral("insert into COM_SETTING(TENANTID,USERID,CONTENT,UPDATE_TIME) "
                                            "values('T9','U9','{}','2026-12-14 10:00:00')")),
                 qPrintable(insert.lastError().text()));
        insert.finish();
        second.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("second"));

    readRows();
    const int beforeKill = reported;
    child.kill();
    QVERIFY(child.waitForFinished(10000));
    QVERIFY(beforeKill < 1000);
    QSqlQuery q(bed.raw);
    QVERIFY(q.exec(QStringLiteral("select count(*) from TSK_UPLOAD where STATUS=2 and CREATEUSERID='U1'")));
    QVERIFY(q.next());
    QVERIFY2(q.value(0).toInt() >= beforeKill, qPrintable(QStringLiteral("%1 rows after the kill, %2 before")
                                                             .arg(q.value(0).toInt()).arg(beforeKill)));
    QVERIFY(q.exec(QStringLiteral("select count(*) from COM_SETTING where TENANTID='T9'")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 1);
}

QTEST_GUILESS_MAIN(TestUploadResume)
#include "tst_uploadresume.moc"
