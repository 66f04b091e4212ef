// The worker's pure parts: speed, storage names, chunk sizes, the offset query address and the
// registration body.

#include "global.h"
#include "upload/uploadtaskfields.h"
#include "upload/uploadthread.h"
#include "uploadtestbed.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QtTest>

// Exercises UploadThread's static helpers and the shared work queue without any network. Each slot
// builds an UPLOAD_TASK by hand and compares the helper's output with a literal. Each _data slot
// feeds its paired slot one row at a time.
class TestUploadWorker : public QObject
{
    Q_OBJECT
private slots:
    void formatSpeed_data();
    void formatSpeed();
    void speedIsSmoothedAndNeverRepeats();
    void sourceName_data();
    void sourceName();
    void targetAndChunkFileNames();
    void chunkBytes_data();
    void chunkBytes();
    void offsetQueryEncodesEveryValue();
    void registrationBody();
    void extensionInformation_data();
    void extensionInformation();
    void channelIndex_data();
    void channelIndex();
    void queueContains();
};

// The rows sit on both sides of each unit boundary. 1023 stays in bytes with no decimals, and 1024
// becomes 1.0 KB/s. 1048575, one byte short of 1024*1024, still shows as 1024.0 KB/s, because the
// switch to MB comes only at 1048576.
void TestUploadWorker::formatSpeed_data()
{
    QTest::addColumn<double>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("bytes") << 1023.0 << "1023 B/s";
    QTest::newRow("one KB") << 1024.0 << "1.0 KB/s";
    QTest::newRow("just under one MB") << 1048575.0 << "1024.0 KB/s";
    QTest::newRow("one MB") << 1048576.0 << "1.0 MB/s";
}

void TestUploadWorker::formatSpeed()
{
    QFETCH(double, bytes);
    QFETCH(QString, text);
    QCOMPARE(UploadThread::formatSpeed(bytes), text);
}

// With no samples the speed is 0. Samples of 1000 and 3000 bytes, each over 1000, average to 2000.
// A second call with no new sample must give 2100, 5% above the first reading, so two readings in
// a row differ. Five samples of 500 then push the older ones out, and the result is exactly 500.
void TestUploadWorker::speedIsSmoothedAndNeverRepeats()
{
    UploadThread worker;
    QCOMPARE(worker.computeUploadSpeed(), 0.0);
    worker.addSpeedSample(1000, 1000);
    worker.addSpeedSample(3000, 1000);
    const double first = worker.computeUploadSpeed();
    QCOMPARE(first, 2000.0);
    QCOMPARE(UploadThread::formatSpeed(first), QStringLiteral("2.0 KB/s"));
    QCOMPARE(worker.computeUploadSpeed(), 2100.0);
    // Only the last five samples count.
    for (int i = 0; i < 5; ++i)
        worker.addSpeedSample(500, 1000);
    QCOMPARE(worker.computeUploadSpeed(), 500.0);
    // A sample of zero bytes in zero time must leave the reading above zero.
    worker.addSpeedSample(0, 0);
    QVERIFY(worker.computeUploadSpeed() > 0);
}

// Rule 1 gives a lowercase UUID followed by a suffix chosen from the extension. The match is
// case-sensitive, so "a.MP4" falls to the attachment suffix, while a name with no dot gets the
// same suffix as ".mp4". Rule 2 keeps the stem up to the last dot, then adds an underscore and a
// UUID. Rule 3 uses the resource name instead of the file name.
void TestUploadWorker::sourceName_data()
{
    QTest::addColumn<int>("rule");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("resourceName");
    QTest::addColumn<QString>("pattern");
    const QString uuid = QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
    QTest::newRow("video") << 1 << "a.mp4" << "" << uuid + "_SDV";
    QTest::newRow("audio") << 1 << "a.wav" << "" << uuid + "_MONO";
    QTest::newRow("picture") << 1 << "a.png" << "" << uuid + "_IMAGE";
    QTest::newRow("document") << 1 << "a.pdf" << "" << uuid + "_DOCUMENT";
    QTest::newRow("capitals are no listed extension") << 1 << "a.MP4" << "" << uuid + "_ATTACHMENT";
    QTest::newRow("no dot") << 1 << "README" << "" << uuid + "_SDV";
    QTest::newRow("stem") << 2 << "New Clip.mov" << "" << "New Clip_" + uuid;
    QTest::newRow("stem ends at the last dot") << 2 << "a.b.mov" << "" << "a\\.b_" + uuid;
    // 300 characters are cut to 224, so the name is 224 x's, an underscore and the 36-character
    // UUID.
    QTest::newRow("resource name cut") << 3 << "a.mp4" << QString(300, QLatin1Char('x')) << QString(224, QLatin1Char('x')) + "_" + uuid;
    // Slashes are dropped rather than replaced, so "../../etc/x" becomes "....etcx". The dots
    // stay.
    QTest::newRow("no separators") << 3 << "a.mp4" << "../../etc/x" << "\\.\\.\\.\\.etcx_" + uuid;
}

// The pattern is anchored, so the whole name must match, not just part of it. The produced name is
// printed when the check fails.
void TestUploadWorker::sourceName()
{
    QFETCH(int, rule);
    QFETCH(QString, fileName);
    QFETCH(QString, resourceName);
    QFETCH(QString, pattern);
    UPLOAD_TASK task;
    task.FILENAMERULE = rule;
    task.FILENAME = fileName;
    task.RESOURCENAME = resourceName;
    const QString name = UploadThread::createSourceName(&task);
    QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(name).hasMatch(), qPrintable(name));
}

// The target name is SOURCENAME plus the original extension. A file name without a dot still gets
// the dot, giving "S1.".
void TestUploadWorker::targetAndChunkFileNames()
{
    UPLOAD_TASK task;
    task.SOURCENAME = QStringLiteral("S1");
    task.FILENAME = QStringLiteral("clip.mxf");
    QCOMPARE(UploadThread::createTargetFileName(&task), QStringLiteral("S1.mxf"));
    task.FILENAME = QStringLiteral("README");
    QCOMPARE(UploadThread::createTargetFileName(&task), QStringLiteral("S1."));
}

// Chunks are 10 bytes. A 25-byte file has chunks 0 and 1 full and chunk 2 of 5 bytes. A 20-byte
// file has exactly two full chunks, so chunk 2 lies past the end and reads as empty.
void TestUploadWorker::chunkBytes_data()
{
    QTest::addColumn<qint64>("fileSize");
    QTest::addColumn<int>("chunk");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("full chunk") << qint64(25) << 0 << qint64(10);
    QTest::newRow("last partial") << qint64(25) << 2 << qint64(5);
    QTest::newRow("last full") << qint64(20) << 1 << qint64(10);
    QTest::newRow("beyond end") << qint64(20) << 2 << qint64(0);
}

void TestUploadWorker::chunkBytes()
{
    QFETCH(qint64, fileSize);
    QFETCH(int, chunk);
    QFETCH(qint64, expected);
    QTemporaryDir dir;
    const QByteArray data = UploadTestBed::randomBytes(fileSize);
    const QString path = dir.filePath(QStringLiteral("f.bin"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();
    // getChunk must return exactly the bytes at chunk*10, clipped at the end of the data the way
    // QByteArray::mid clips. For example, chunk 2 of 25 bytes is bytes 20 to 24.
    QCOMPARE(getChunk(path, chunk, 10), data.mid(chunk * 10, 10));
    QCOMPARE(qint64(getChunk(path, chunk, 10).size()), expected);
    UPLOAD_TASK task;
    task.FILEPATH = path;
    task.CHUNKSIZE = 10;
    // Ceiling division: (25+9)/10 gives 3 chunks and (20+9)/10 gives 2.
    task.chunkCount = int((fileSize + 9) / 10);
    // The uploaded size is checked only for chunks inside chunkCount. The beyond-end row checks
    // getChunk alone.
    if (chunk < task.chunkCount)
        QCOMPARE(UploadThread::computeChunkUploadedSize(&task, chunk), expected);
    // A null task must yield 0, and a missing file must yield an empty chunk.
    QCOMPARE(UploadThread::computeChunkUploadedSize(nullptr, 0), qint64(0));
    QVERIFY(getChunk(dir.filePath(QStringLiteral("missing")), 0, 10).isEmpty());
}

// Each query value is percent-encoded as UTF-8, including "/", space, "&" and "=". Left raw, "&"
// and "=" would split or end a parameter. The fixed path prefix, the dot in the file name and the
// numbers stay as they are.
void TestUploadWorker::offsetQueryEncodesEveryValue()
{
    UPLOAD_TASK task;
    task.DESTFILEPATH = QStringLiteral("/媒体/a b&c=d");
    task.REALID = QStringLiteral("r1&x=y");
    task.FILENAME = QStringLiteral("片 1.mp4");
    task.CHUNKSIZE = 5242880;
    task.FILENAMERULE = 2;
    QCOMPARE(UploadThread::createGetOffsizeRequest(&task),
             QStringLiteral("plupload/plupload/checkExists?filePath=%2F%E5%AA%92%E4%BD%93%2Fa%20b%26c%3Dd"
                            "&fileId=r1%26x%3Dy&fileName=%E7%89%87%201.mp4&chunkSize=5242880&nameType=2"));
}

// The user name in the body comes from the process-wide uploaderUserName, not from the task, so it
// is set first. With an empty display name, userName is still expected to be the plain user name.
void TestUploadWorker::registrationBody()
{
    uploaderUserName = QStringLiteral("alice");
    uploaderShowUserName = QString();
    UPLOAD_TASK task;
    task.ID = QStringLiteral("t1");
    task.TENANTID = QStringLiteral("T1");
    task.CREATEUSERID = QStringLiteral("U1");
    task.RESOURCEID = QStringLiteral("r1");
    task.RESOURCENAME = QStringLiteral("名称");
    task.SOURCE = QStringLiteral("Launcher");
    task.SCPINID = QStringLiteral("scp");
    task.TARGETFOLDERID = QStringLiteral("f1");
    task.TYPE = 3;
    task.RELATIVEFOLDER = QStringLiteral("show\\day1");
    // A DOMAINTYPE of -1 leaves domainType out of the resource entry. In extensionInformation, a
    // value of 0 puts it in.
    task.DOMAINTYPE = -1;
    task.CCID = QStringLiteral("图片");
    // The metadata is expected back on one line, with newlines and runs of whitespace collapsed to
    // single spaces, so "a  b" becomes "a b".
    task.METADATAINFO = QStringLiteral("{\n    \"描述\": \"a  b\"\n}\n");
    // Tags made only of whitespace are sent as "{}".
    task.TAGS = QStringLiteral("  \n ");
    task.FILENAME = QStringLiteral("p.png");
    task.FILESIZE = 42;
    task.SOURCENAME = QStringLiteral("S");
    task.DESTRELATIVEPATH = QStringLiteral("2026");
    task.DESTUNCPATH = QStringLiteral("\\\\s\\2026");
    UPLOAD_TASK child;
    child.ID = QStringLiteral("c1");
    child.TYPE = 1;
    child.FILENAME = QStringLiteral("p_A2.wav");
    child.SOURCENAME = QStringLiteral("C");
    child.FILESIZE = 7;
    task.children = {&child};

    const QJsonObject body = QJsonDocument::fromJson(UploadThread::createResourceAddRequest(&task).toUtf8()).object();
    QCOMPARE(body.value("tenantId").toString(), QStringLiteral("T1"));
    QCOMPARE(body.value("userId").toString(), QStringLiteral("U1"));
    QCOMPARE(body.value("needAppointment").toBool(true), false);
    QCOMPARE(body.value("userName").toString(), QStringLiteral("alice"));
    const QJsonArray list = body.value("resourceList").toArray();
    QCOMPARE(list.size(), 1);
    const QJsonObject r = list.first().toObject();
    // The task and each child each become one entry of "files", with the task first. fileId and
    // storageTicketFileId both carry that task's ID. fileName is SOURCENAME plus the original
    // extension. channelIndex is read from the file name: "p_A2.wav" gives "2" and "p.png" gives
    // "0". The child's paths are empty because only the parent's were set.
    const QJsonObject expected{{"id", "r1"},
                               {"needAppointment", false},
                               {"name", "名称"},
                               {"source", "Launcher"},
                               {"scpInId", "scp"},
                               {"folderId", "f1"},
                               {"resourceType", 3},
                               {"relativeFolder", "show\\day1"},
                               {"ccid", "图片"},
                               {"metadata", "{ \"描述\": \"a b\" }"},
                               {"tags", "{}"},
                               {"files",
                                QJsonArray{QJsonObject{{"fileId", "t1"},
                                                       {"storageTicketFileId", "t1"},
                                                       {"fileName", "S.png"},
                                                       {"originalName", "p.png"},
                                                       {"fileSize", 42},
                                                       {"channelIndex", "0"},
                                                       {"fileType", 9},
                                                       {"relativePath", "2026"},
                                                       {"uncPath", "\\\\s\\2026"}},
                                           QJsonObject{{"fileId", "c1"},
                                                       {"storageTicketFileId", "c1"},
                                                       {"fileName", "C.wav"},
                                                       {"originalName", "p_A2.wav"},
                                                       {"fileSize", 7},
                                                       {"channelIndex", "2"},
                                                       {"fileType", 1},
                                                       {"relativePath", ""},
                                                       {"uncPath", ""}}}}};
    QCOMPARE(r, expected);
    task.children.clear();
}

// An empty, "{}", array or unparsable EXTENSIONINFO each give only resourceType 0. With values,
// inpoint 12.9 and outpoint -3.7 are cut toward zero to 12 and -3, and programType is sent as
// proType. The other keys of that list that are absent appear as 0 or an empty string.
void TestUploadWorker::extensionInformation_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QJsonObject>("expected"); // members beside the fixed ones
    QTest::newRow("empty") << "" << QJsonObject{{"resourceType", 0}};
    QTest::newRow("empty object") << "{}" << QJsonObject{{"resourceType", 0}};
    QTest::newRow("array") << "[1]" << QJsonObject{{"resourceType", 0}};
    QTest::newRow("unparsable") << "{x" << QJsonObject{{"resourceType", 0}};
    QTest::newRow("values") << R"({"resourceType":5,"inpoint":12.9,"outpoint":-3.7,"programType":"7","hdFlag":1,"rootId":"R"})"
                            << QJsonObject{{"resourceType", 5}, {"inpoint", 12}, {"outpoint", -3}, {"duration", 0},
                                           {"proType", "7"}, {"hdFlag", 1}, {"rootId", "R"}, {"parentId", ""},
                                           {"programCode", ""}, {"mediaId", ""}, {"executorId", ""},
                                           {"executorName", ""}, {"workStation", ""}};
}

void TestUploadWorker::extensionInformation()
{
    QFETCH(QString, extension);
    QFETCH(QJsonObject, expected);
    UPLOAD_TASK task;
    task.EXTENSIONINFO = extension;
    task.DOMAINTYPE = 0;
    const QJsonObject r = QJsonDocument::fromJson(UploadThread::createResourceAddRequest(&task).toUtf8())
                              .object()
                              .value("resourceList")
                              .toArray()
                              .first()
                              .toObject();
    // These keys appear whatever the extension holds. Removing them leaves only what EXTENSIONINFO
    // contributes.
    const QStringList fixed = {"id", "needAppointment", "name", "source", "scpInId", "folderId", "ccid",
                               "metadata", "tags", "files", "domainType"};
    QJsonObject rest = r;
    for (const QString &key : fixed)
        rest.remove(key);
    QCOMPARE(rest, expected);
    QCOMPARE(r.value("domainType").toInt(-1), 0);
    // An empty RELATIVEFOLDER leaves the key out altogether, unlike registrationBody, where it is
    // set.
    QVERIFY(!r.contains("relativeFolder"));
}

// Only a single digit after "A" or "a" right before the extension counts. Two digits ("A12") or a
// two-letter extension (".ab") give "0", while ".mp3" and ".flac" both work.
void TestUploadWorker::channelIndex_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("channel");
    QTest::newRow("A2") << "Interview_A2.wav" << "2";
    QTest::newRow("two digits") << "Take_A12.wav" << "0";
    QTest::newRow("lower case") << "a1.mp3" << "1";
    QTest::newRow("longer suffix") << "clip_A3.flac" << "3";
    QTest::newRow("short suffix") << "A1.ab" << "0";
}

void TestUploadWorker::channelIndex()
{
    QFETCH(QString, fileName);
    QFETCH(QString, channel);
    UPLOAD_TASK task;
    task.FILENAME = fileName;
    QCOMPARE(UploadThread::createResourceFileInfo(&task).value("channelIndex").toString(), channel);
}

// The lookup matches a queued task's ID exactly and case-sensitively. The queue is cleared at the
// end because a and b are stack objects destroyed on return, and the queue is process-wide.
void TestUploadWorker::queueContains()
{
    UPLOAD_TASK a;
    a.ID = QStringLiteral("task-A");
    UPLOAD_TASK b;
    b.ID = QStringLiteral("任务-b");

    // The lock is held across both clears and every lookup.
    QMutexLocker locker(&uploadTaskWorkQueueMutex);
    uploadTaskWorkQueue.clear();
    QVERIFY(!stringListContains(QStringLiteral("task-A")));
    uploadTaskWorkQueue << &a << &b;
    QVERIFY(stringListContains(QStringLiteral("task-A")));
    QVERIFY(stringListContains(QStringLiteral("任务-b")));
    QVERIFY(!stringListContains(QStringLiteral("task-a"))); // case-sensitive
    QVERIFY(!stringListContains(QStringLiteral("task")));   // exact, not a prefix
    QVERIFY(!stringListContains(QString()));
    uploadTaskWorkQueue.clear();
}

QTEST_GUILESS_MAIN(TestUploadWorker)
#include "tst_uploadworker.moc"
