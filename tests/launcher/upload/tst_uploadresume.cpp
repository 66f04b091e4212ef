// Kill and resume: the uploads run in a child process that is killed with SIGKILL in the middle
// of a file; a new one on the same database sends only the missing chunks.

#include "uploadtestbed.h"

#include <QProcess>
#include <QSet>
#include <QtTest>

class TestUploadResume : public QObject
{
    Q_OBJECT
private slots:
    void killedUploadResumes();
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

QTEST_GUILESS_MAIN(TestUploadResume)
#include "tst_uploadresume.moc"
