// Uploads end to end: the manager starts tasks of the database on real workers, which send the
// files to the fake platform in chunks (or copy them to a shared folder) and register them.

#include "logcapture.h"
#include "queuedmarker.h"
#include "readpermissionsapply.h"
#include "requestmarker.h"
#include "upload/uploadmanager.h"
#include "upload/uploadthread.h"
#include "uploadtestbed.h"
#include "waits.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include <cstdio>

namespace {

// 5242880 bytes is 5 MiB; the cases expect every chunk but the last to be this long and to carry
// it as chunkSize, so a file of n bytes goes out as n / kChunk chunks, rounded up.
const qint64 kChunk = 5242880;

// Keeps the parts in the order they arrived, so comparing against a list checks the field order as
// well as which fields are present.
QByteArrayList partNames(const FakePlatformServer::Request &request)
{
    QByteArrayList names;
    for (const FakePlatformServer::Part &part : FakePlatformServer::multipartParts(request))
        names << part.name();
    return names;
}

// Keys by part name for value checks; order is lost, and a repeated name keeps the data of its
// last part because QMap::insert replaces.
QMap<QByteArray, QByteArray> partValues(const FakePlatformServer::Request &request)
{
    QMap<QByteArray, QByteArray> values;
    for (const FakePlatformServer::Part &part : FakePlatformServer::multipartParts(request))
        values.insert(part.name(), part.data);
    return values;
}

// Sorts a copy, so the comparison ignores the order in which the chunks reached the fake server.
QList<int> sortedChunks(QList<int> chunks)
{
    std::sort(chunks.begin(), chunks.end());
    return chunks;
}

} // namespace

// Each private slot is one QtTest case; QtTest calls init() before each case and before each data
// row.
class TestUploadTransfer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void sizesArriveByteIdentical_data();
    void sizesArriveByteIdentical();
    void requestPartsAndHeaders();
    void resume_data();
    void resume();
    void registration_data();
    void registration();
    void existingResourceIsNotSent();
    void faults_data();
    void faults();
    void childrenFirst_data();
    void childrenFirst();
    void copyMode();
    void localFileFaults_data();
    void localFileFaults();
    void stalledChunkIsRetried();

private:
    // Waits until the manager holds no task any more (every worker report handled).
    static bool waitUntilIdle(UploadManager &manager, int timeoutMs = kComesWithinMs)
    {
        // qWaitFor keeps the event loop running between checks, so worker reports queued to the
        // manager are handled while waiting; it returns false on time-out, which fails the QVERIFY
        // around it.
        return QTest::qWaitFor([&] { return manager.taskCount() == 0; }, timeoutMs);
    }
};

void TestUploadTransfer::init()
{
    // Puts back the globals that some cases change: faults and copyMode set workMode to 0 or 2,
    // and stalledChunkIsRetried shortens the stall time, so later cases start from chunk upload
    // with a 60 s stall limit.
    workMode = 1;
    UploadThread::setStallTimeoutMs(60000);
}

void TestUploadTransfer::sizesArriveByteIdentical_data()
{
    // Each row gives the expected number of chunk requests, size / kChunk rounded up: 0 bytes
    // sends none, 2*kChunk+1 needs a third chunk for the one extra byte, and 50 MiB is 52428800 /
    // 5242880 = 10.
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("chunks");
    QTest::newRow("empty") << qint64(0) << 0;
    QTest::newRow("two chunks") << 2 * kChunk << 2;
    QTest::newRow("two chunks and a byte") << 2 * kChunk + 1 << 3;
    QTest::newRow("50 MiB") << qint64(50) * 1024 * 1024 << 10;
}

void TestUploadTransfer::sizesArriveByteIdentical()
{
    QFETCH(qint64, size);
    QFETCH(int, chunks);
    UploadTestBed bed;
    QVERIFY(bed.ready);
    const QByteArray data = UploadTestBed::randomBytes(size, quint32(size));
    QVERIFY(bed.insertTask(QStringLiteral("t1"), bed.makeFile(QStringLiteral("clip.mp4"), data)));

    UploadManager manager(nullptr);
    manager.taskInUploadRunning(true);
    QSignalSpy status(&manager, &UploadManager::statusChanged);
    manager.startUpload(QStringLiteral("t1"));
    // The 50 MiB row needs the longer wait.
    QVERIFY(waitUntilIdle(manager, 60000));

    QCOMPARE(bed.value("t1", "STATUS").toInt(), 6);
    QCOMPARE(bed.value("t1", "UPLOADEDSIZE").toLongLong(), size);
    QCOMPARE(bed.value("t1", "REALID").toString(), QStringLiteral("real-t1"));
    QCOMPARE(bed.value("t1", "SOURCENAME").toString(), QStringLiteral("stored-t1"));
    // The empty row still reaches status 6 and one registration without any upload2 request.
    QCOMPARE(bed.server.requestsTo("/plupload/plupload/upload2").size(), chunks);
    QVERIFY(bed.platform.assembled("t1") == data);
    QCOMPARE(bed.platform.registrations().size(), 1);
    // statusChanged carries the task id and the status; only its last emission is checked.
    QCOMPARE(status.last().at(0).toString(), QStringLiteral("t1"));
    QCOMPARE(status.last().at(1).toInt(), 6);
}

void TestUploadTransfer::requestPartsAndHeaders()
{
    UploadTestBed bed;
    QVERIFY(bed.ready);
    LogCapture log;
    // One byte past a chunk, so exactly two chunk requests go out and the second carries a single
    // byte.
    const QByteArray data = UploadTestBed::randomBytes(kChunk + 1);
    const QString path = bed.makeFile(QStringLiteral("clip.mp4"), data);
    // A name holding a double quote, a CR LF pair and text that reads like a header line, so the
    // case can check how it is escaped in the multipart headers.
    const QString hostile = QStringLiteral("片\"a\r\nX-Evil: 1.mp4");
    // FILENAMERULE comes back as nameType and STORAGETYPE as storeType in the addFile request.
    QVERIFY(bed.insertTask(QStringLiteral("t1"), path,
                           {{"FILENAME", hostile}, {"FILENAMERULE", 2}, {"STORAGETYPE", 0}, {"RESOURCENAME", "名称"}}));
    UploadManager manager(nullptr);
    manager.startUpload(QStringLiteral("t1"));
    QVERIFY(waitUntilIdle(manager));
    QCOMPARE(bed.value("t1", "STATUS").toInt(), 6);

    const auto addFiles = bed.server.requestsTo("/plupload/plupload/addFile");
    QCOMPARE(addFiles.size(), 1);
    const FakePlatformServer::Request &add = addFiles.first();
    // addFile must send these fields in exactly this order, with f last.
    QCOMPARE(partNames(add), (QByteArrayList{"batchId", "userId", "storeType", "fileId", "fileName", "resourceName",
                                             "filePath", "fileSize", "fileLastmodify", "nameType", "f"}));
    const auto a = partValues(add);
    const QByteArray lastModified = QByteArray::number(QFileInfo(path).lastModified().toSecsSinceEpoch());
    QCOMPARE(a.value("batchId"), QByteArray("batch-t1"));
    QCOMPARE(a.value("userId"), QByteArray("T1U1"));
    QCOMPARE(a.value("storeType"), QByteArray("0"));
    QCOMPARE(a.value("fileId"), QByteArray("t1"));
    QCOMPARE(a.value("fileName"), hostile.toUtf8());
    QCOMPARE(a.value("resourceName"), QStringLiteral("名称").toUtf8());
    QCOMPARE(a.value("filePath"), QByteArray("/media/2026"));
    QCOMPARE(a.value("fileSize"), QByteArray::number(kChunk + 1));
    QCOMPARE(a.value("fileLastmodify"), lastModified);
    QCOMPARE(a.value("nameType"), QByteArray("2"));
    // f is the hex MD5 of filePath, fileName bytes, fileSize and the last-modified seconds, joined
    // with no separator.
    QCOMPARE(a.value("f"), QCryptographicHash::hash("/media/2026" + hostile.toUtf8() + QByteArray::number(kChunk + 1)
                                                        + lastModified,
                                                    QCryptographicHash::Md5)
                               .toHex());

    // The chunks carry the realId and stored name that addFile returned ("real-t1",
    // "stored-t1.mp4"), not the task id or the local file name.
    const auto chunks = bed.server.requestsTo("/plupload/plupload/upload2");
    QCOMPARE(chunks.size(), 2);
    for (int n = 0; n < 2; ++n) {
        const FakePlatformServer::Request &c = chunks.at(n);
        QCOMPARE(partNames(c), (QByteArrayList{"filePath", "fileId", "fileName", "resourceName", "storeType",
                                               "nameType", "fileSize", "chunkSize", "chunk", "chunks", "file"}));
        const auto v = partValues(c);
        QCOMPARE(v.value("filePath"), QByteArray("/media/2026"));
        QCOMPARE(v.value("fileId"), QByteArray("real-t1"));
        QCOMPARE(v.value("fileName"), QByteArray("stored-t1.mp4"));
        QCOMPARE(v.value("chunkSize"), QByteArray::number(kChunk));
        QCOMPARE(v.value("chunk"), QByteArray::number(n));
        QCOMPARE(v.value("chunks"), QByteArray("2"));
        // QByteArray::mid stops at the end of the data, so for chunk 1 this is the single trailing
        // byte.
        QCOMPARE(v.value("file"), data.mid(int(n * kChunk), int(kChunk)));
        // The hostile name cannot end the header or add one.
        const auto parts = FakePlatformServer::multipartParts(c);
        QCOMPARE(parts.last().headers.size(), 1);
        // The quote becomes %22 and CR LF becomes %0D%0A; the colon and the space stay as they
        // are.
        QVERIFY(parts.last().headers.value("content-disposition").contains("%22a%0D%0AX-Evil: 1.mp4"));
        // Qt's random boundary, not a fixed one that file content could hold.
        QVERIFY(!c.header("content-type").contains("boundary=--------------------------;"));
        QCOMPARE(c.header("x-access-token"), QByteArray(UploadTestBed::kToken));
        QCOMPARE(c.header("zebingore"), QByteArray("ZEB"));
        QCOMPARE(c.header("source"), QByteArray("Launcher"));
    }
    // addFile is also sent with the token.
    QCOMPARE(add.header("x-access-token"), QByteArray(UploadTestBed::kToken));
    // The token goes only to the upload service, and never into the log.
    for (const auto &r : bed.server.requestsTo("/resourcemanagerservice/api/resource"))
        QVERIFY(r.header("x-access-token").isEmpty());
    for (const auto &r : bed.server.requestsTo("/resourcemanagerservice/api/resource/get"))
        QVERIFY(r.header("x-access-token").isEmpty());
    QCOMPARE(log.count(QString::fromLatin1(UploadTestBed::kToken)), 0);
}

void TestUploadTransfer::resume_data()
{
    QTest::addColumn<int>("storageType");
    QTest::addColumn<QList<int>>("held");
    QTest::addColumn<QVariant>("addFileStatus");
    QTest::addColumn<QList<int>>("sent");
    // Storage type 0 resumes from the chunk record and type 1 from the offset query; the gap row
    // shows that only the missing chunks 0 and 2 are sent.
    QTest::newRow("chunk record lists two") << 0 << QList<int>{0, 1} << QVariant() << QList<int>{2};
    QTest::newRow("chunk record with a gap") << 0 << QList<int>{1} << QVariant() << QList<int>{0, 2};
    QTest::newRow("chunk record finished") << 0 << QList<int>{0, 1, 2} << QVariant() << QList<int>{};
    QTest::newRow("offset query") << 1 << QList<int>{0, 1} << QVariant() << QList<int>{2};
    QTest::newRow("offset query whole file") << 1 << QList<int>{0, 1, 2} << QVariant() << QList<int>{};
    // The addFile status as a JSON number instead of a string: the task is treated as new, all
    // three chunks go out, and no chunk record is asked for.
    QTest::newRow("status as a number counts as new") << 0 << QList<int>{0, 1} << QVariant(2) << QList<int>{0, 1, 2};
}

void TestUploadTransfer::resume()
{
    QFETCH(int, storageType);
    QFETCH(QList<int>, held);
    QFETCH(QVariant, addFileStatus);
    QFETCH(QList<int>, sent);
    UploadTestBed bed;
    QVERIFY(bed.ready);
    const QByteArray data = UploadTestBed::randomBytes(2 * kChunk + 77);
    QVERIFY(bed.insertTask(QStringLiteral("t1"), bed.makeFile(QStringLiteral("a.mp4"), data),
                           {{"STORAGETYPE", storageType}}));
    // Fills the fake store with the held chunks of this data, so the assembled file is only
    // complete if exactly the missing chunks are sent.
    bed.platform.preload(QStringLiteral("t1"), data.size(), kChunk, data, held);
    if (addFileStatus.isValid())
        bed.platform.addFileStatusOverride = QJsonValue::fromVariant(addFileStatus);

    UploadManager manager(nullptr);
    manager.startUpload(QStringLiteral("t1"));
    QVERIFY(waitUntilIdle(manager));
    QCOMPARE(sortedChunks(bed.platform.chunkOrder(QStringLiteral("t1"))), sent);
    QCOMPARE(bed.value("t1", "STATUS").toInt(), 6);
    QCOMPARE(bed.value("t1", "UPLOADEDSIZE").toLongLong(), qint64(data.size()));
    QVERIFY(bed.platform.assembled(QStringLiteral("t1")) == data);
    // The chunk record is asked for only for storage type 0, and not when the overridden status
    // makes the task count as new.
    QCOMPARE(bed.server.requestsTo("/plupload/plupload/getChunkRecord").size(),
             storageType == 0 && !addFileStatus.isValid() ? 1 : 0);
    QCOMPARE(bed.server.requestsTo("/plupload/plupload/checkExists").size(), storageType == 1 ? 1 : 0);
    if (storageType == 1) {
        // The offset query names the realId returned by addFile and the chunk size.
        const auto q = bed.server.requestsTo("/plupload/plupload/checkExists").first().query;
        QCOMPARE(q.queryItemValue("fileId"), QStringLiteral("real-t1"));
        QCOMPARE(q.queryItemValue("chunkSize"), QString::number(kChunk));
    }
}

void TestUploadTransfer::registration_data()
{
    // refusals is how many registrations the platform refuses; methods is the expected sequence of
    // HTTP methods for the registrations sent.
    QTest::addColumn<int>("refusals");
    QTest::addColumn<QString>("relativeFolder");
    QTest::addColumn<QStringList>("methods");
    QTest::addColumn<int>("status");
    QTest::newRow("accepted") << 0 << "" << QStringList{"POST"} << 6;
    QTest::newRow("refused once, put again") << 1 << "" << QStringList{"POST", "PUT"} << 6;
    // Two refusals exhaust the single PUT retry, and the task ends with status 1.
    QTest::newRow("refused twice") << 2 << "" << QStringList{"POST", "PUT"} << 1;
    // With RELATIVEFOLDER set, a refusal gets no PUT retry.
    QTest::newRow("folder import gets no second try") << 1 << "show" << QStringList{"POST"} << 1;
}

void TestUploadTransfer::registration()
{
    QFETCH(int, refusals);
    QFETCH(QString, relativeFolder);
    QFETCH(QStringList, methods);
    QFETCH(int, status);
    UploadTestBed bed;
    QVERIFY(bed.ready);
    bed.platform.registrationRefusals = refusals;
    QVERIFY(bed.insertTask(QStringLiteral("t1"), bed.makeFile(QStringLiteral("a.mp4"), "abc"),
                           {{"RELATIVEFOLDER", relativeFolder}, {"METADATAINFO", "{\n  \"k\": 1\n}"}}));
    UploadManager manager(nullptr);
    manager.startUpload(QStringLiteral("t1"));
    QVERIFY(waitUntilIdle(manager));
    QStringList sentMethods;
    for (const QJsonObject &r : bed.platform.registrations())
        sentMethods << r.value("method").toString();
    QCOMPARE(sentMethods, methods);
    QCOMPARE(bed.value("t1", "STATUS").toInt(), status);
    // The error text is expected only on failure; a task that succeeds, even after a retry, keeps
    // an empty ERRORDESC.
    QCOMPARE(bed.value("t1", "ERRORDESC").toString(), status == 1 ? QStringLiteral("入库失败") : QString());
    // The checks read the first registration whether or not it was retried.
    const QJsonObject first = bed.platform.registrations().first();
    const QJsonObject resource = first.value("resourceList").toArray().first().toObject();
    QCOMPARE(first.value("userName").toString(), QStringLiteral("Alice"));
    QCOMPARE(resource.value("id").toString(), QStringLiteral("res-t1"));
    QCOMPARE(resource.value("metadata").toString(), QStringLiteral("{ \"k\": 1 }"));
    QCOMPARE(resource.value("files").toArray().first().toObject().value("fileName").toString(),
             QStringLiteral("stored-t1.mp4"));
}

void TestUploadTransfer::existingResourceIsNotSent()
{
    UploadTestBed bed;
    QVERIFY(bed.ready);
    // The platform reports the resource as existing, so the file must be neither sent nor
    // registered, yet the task still ends with status 6.
    bed.platform.resourceExists = true;
    QVERIFY(bed.insertTask(QStringLiteral("t1"), bed.makeFile(QStringLiteral("a.mp4"), "abc")));
    UploadManager manager(nullptr);
    manager.startUpload(QStringLiteral("t1"));
    QVERIFY(waitUntilIdle(manager));
    QCOMPARE(bed.value("t1", "STATUS").toInt(), 6);
    QCOMPARE(bed.server.requestsTo("/plupload/plupload/addFile").size(), 0);
    QCOMPARE(bed.platform.registrations().size(), 0);
    const QJsonObject query =
        QJsonDocument::fromJson(bed.server.requestsTo("/resourcemanagerservice/api/resource/get").first().body).object();
    // The lookup body sends the tenant and user separately ("T1", "U1"), while addFile carried
    // them joined as userId "T1U1".
    QCOMPARE(query, (QJsonObject{{"tenantId", "T1"}, {"userId", "U1"}, {"idList", QJsonArray{"res-t1"}}}));
}

// Each value picks one failure that faults() injects before starting t1.
enum Fault {
    StaleChunkList,
    NonJsonChunkReply,
    ChunkServerError,
    ChunkRefused,
    ChunkTimeout,
    AddFileRefused,
    AddFileNotJson,
    NoToken,
    UnknownWorkMode,
    PauseDuringSetUp,
    DeleteDuringSetUp,
    DeleteWhileMerging,
    CopyTargetLarger,
    CopyPauseDuringSetUp,
};
Q_DECLARE_METATYPE(Fault)

void TestUploadTransfer::faults_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("status"); // -1: the row is gone
    QTest::addColumn<QString>("error");
    QTest::newRow("stale chunk list") << StaleChunkList << 6 << "";
    // The error texts are compared exactly as stored in ERRORDESC.
    QTest::newRow("non-JSON 200 for a chunk") << NonJsonChunkReply << 1 << "平台的应答无法识别(HTTP 200),请稍后重试";
    QTest::newRow("chunk 500") << ChunkServerError << 1 << "平台处理请求时出错(HTTP 500),请稍后重试";
    QTest::newRow("chunk 403") << ChunkRefused << 1 << "认证失败！";
    QTest::newRow("chunk time-out") << ChunkTimeout << 1 << "平台无应答,请检查网络,平台恢复后将自动继续上传";
    QTest::newRow("add-file 403") << AddFileRefused << 1 << "认证失败！";
    QTest::newRow("add-file not JSON") << AddFileNotJson << 1 << "平台暂不可用(HTTP 502),平台恢复后将自动继续上传";
    QTest::newRow("the platform issues no upload token")
        << NoToken << 1 << "获取大文件认证失败,不允许上传文件,请检查后端网关配置";
    QTest::newRow("unknown work mode leaves the file unsent") << UnknownWorkMode << 1 << "上传未完成";
    QTest::newRow("pause during set-up") << PauseDuringSetUp << 3 << "";
    QTest::newRow("delete during set-up") << DeleteDuringSetUp << -1 << "";
    QTest::newRow("delete after the last chunk") << DeleteWhileMerging << -1 << "";
    QTest::newRow("copy target larger than source") << CopyTargetLarger << 6 << "";
    QTest::newRow("copy pause during set-up") << CopyPauseDuringSetUp << 3 << "";
}

void TestUploadTransfer::faults()
{
    QFETCH(Fault, fault);
    QFETCH(int, status);
    QFETCH(QString, error);
    UploadTestBed bed;
    QVERIFY(bed.ready);
    maxUploadTaskCount = 1;
    // Three chunks: two full ones and a 5-byte tail.
    const QByteArray data = UploadTestBed::randomBytes(2 * kChunk + 5);
    const QString path = bed.makeFile(QStringLiteral("a.mp4"), data);
    QVERIFY(bed.insertTask(QStringLiteral("t1"), path));
    UploadManager manager(nullptr);
    const QString shareRoot = bed.files.filePath(QStringLiteral("share"));
    QString copyTarget;

    switch (fault) {
    case StaleChunkList: {
        // The first file resumes with a chunk list; the second is new and must be sent whole.
        bed.platform.preload(QStringLiteral("t1"), data.size(), kChunk, data, {0, 1});
        QVERIFY(bed.insertTask(QStringLiteral("t2"), bed.makeFile(QStringLiteral("b.mp4"), data),
                               {{"CREATED", "2026-12-14 11:00:00"}}));
        break;
    }
    case NonJsonChunkReply:
        // Judging by the lambdas below, a chunkFault that returns true answers with the reply it
        // edited; one that returns false leaves the chunk to normal handling. Here only chunk 1
        // gets a 200 with the body "OK".
        bed.platform.chunkFault = [](int chunk, FakePlatformServer::Reply *reply) {
            reply->body = "OK";
            return chunk == 1;
        };
        break;
    case ChunkServerError:
        bed.platform.chunkFault = [](int chunk, FakePlatformServer::Reply *reply) {
            reply->status = 500;
            reply->body = R"({"code":0})";
            return chunk == 1;
        };
        break;
    case ChunkRefused:
        // Every chunk is answered with 403.
        bed.platform.chunkFault = [](int, FakePlatformServer::Reply *reply) {
            reply->status = 403;
            reply->body = R"({"code":0})";
            return true;
        };
        break;
    case ChunkTimeout:
        // Caps network time-outs at 1 s, so the stalled chunk 1 fails quickly instead of holding
        // the case.
        WebNet::setTimeoutCapForTesting(1000);
        bed.platform.chunkFault = [](int chunk, FakePlatformServer::Reply *reply) {
            reply->stall = true;
            return chunk == 1;
        };
        break;
    case AddFileRefused:
        bed.server.routeJson("POST", "/plupload/plupload/addFile", R"({"code":1,"msg":"no"})", 403);
        break;
    case AddFileNotJson:
        bed.server.routeJson("POST", "/plupload/plupload/addFile", "<html>busy</html>", 502);
        break;
    case NoToken:
        strUploadToken.clear();
        bed.server.routeJson("GET", kUploadTokenPath, R"({"token":""})");
        break;
    case UnknownWorkMode:
        workMode = 2;
        break;
    case PauseDuringSetUp:
    case DeleteDuringSetUp: {
        const bool pause = fault == PauseDuringSetUp;
        // The pause or delete runs while addFile is being answered, so it lands after set-up has
        // begun but before any chunk; the reply itself still reports success. manager outlives the
        // wait, so capturing it by reference holds.
        bed.server.route("POST", "/plupload/plupload/addFile", [pause, &manager](const FakePlatformServer::Request &) {
            if (pause)
                manager.pauseUpload(QStringLiteral("t1"));
            else
                manager.deleteUploadTask(QStringLiteral("t1"), true);
            FakePlatformServer::Reply reply;
            reply.body = R"({"code":0,"result":{"realId":"real-t1","sourceName":"s","status":"1"}})";
            return reply;
        });
        break;
    }
    case DeleteWhileMerging:
        // Deletes the task as the last of the three chunks arrives, then answers that chunk with
        // success; the row must be gone and nothing registered.
        bed.platform.chunkFault = [&manager](int chunk, FakePlatformServer::Reply *reply) {
            if (chunk != 2)
                return false;
            manager.deleteUploadTask(QStringLiteral("t1"), true);
            reply->body = R"({"code":0,"msg":"success"})";
            return true;
        };
        break;
    case CopyTargetLarger:
    case CopyPauseDuringSetUp: {
        // workMode 0 copies the file into the shared folder. The row gets the destination folder
        // and SOURCENAME S1, so the copy is S1.mp4 in that folder.
        workMode = 0;
        QVERIFY(QDir().mkpath(shareRoot + QStringLiteral("/media/2026")));
        QSqlQuery q(bed.raw);
        q.prepare("update TSK_UPLOAD set DESTUNCPATH=?, DESTRELATIVEPATH=?, SOURCENAME=? where ID='t1'");
        q.addBindValue(shareRoot + QStringLiteral("/media/2026"));
        q.addBindValue(QStringLiteral("media/2026"));
        q.addBindValue(QStringLiteral("S1"));
        QVERIFY(q.exec());
        copyTarget = shareRoot + QStringLiteral("/media/2026/S1.mp4");
        if (fault == CopyTargetLarger) {
            QFile target(copyTarget);
            QVERIFY(target.open(QIODevice::WriteOnly));
            // The target already holds more bytes than the source; the case expects it to end up
            // equal to the source.
            target.write(UploadTestBed::randomBytes(data.size() + 100, 99));
        } else {
            // The resource lookup pauses t1 and answers success false; the copy target must then
            // be absent or empty, and nothing registered.
            bed.server.route("POST", "/resourcemanagerservice/api/resource/get", [&manager](const FakePlatformServer::Request &) {
                manager.pauseUpload(QStringLiteral("t1"));
                FakePlatformServer::Reply reply;
                reply.body = R"({"success":false})";
                return reply;
            });
        }
        break;
    }
    }

    manager.startUpload(QStringLiteral("t1"));
    // Only the stale-chunk row has a second task.
    if (fault == StaleChunkList)
        manager.startUpload(QStringLiteral("t2"));
    QVERIFY(waitUntilIdle(manager));

    // A status of -1 in the data means the task's row must no longer exist.
    if (status < 0)
        QVERIFY(!bed.value("t1", "ID").isValid());
    else
        QCOMPARE(bed.value("t1", "STATUS").toInt(), status);
    if (!error.isEmpty())
        QCOMPARE(bed.value("t1", "ERRORDESC").toString(), error);

    switch (fault) {
    case StaleChunkList:
        QTRY_COMPARE(bed.value("t2", "STATUS").toInt(), 6);
        QCOMPARE(sortedChunks(bed.platform.chunkOrder("t2")), (QList<int>{0, 1, 2}));
        QVERIFY(bed.platform.assembled("t2") == data);
        break;
    case NonJsonChunkReply:
    case ChunkServerError:
    case ChunkTimeout:
        // Only chunk 0 reached the store; the faulted chunk 1 was not stored.
        QCOMPARE(bed.platform.chunkOrder("t1"), QList<int>{0});
        QCOMPARE(bed.platform.registrations().size(), 0);
        break;
    case NoToken:
        // Asked for the token once; nothing of the file went out.
        QCOMPARE(bed.server.requestsTo(kUploadTokenPath).size(), 1);
        QCOMPARE(bed.server.requestCount(), 1);
        break;
    case PauseDuringSetUp:
    case DeleteDuringSetUp:
        QCOMPARE(bed.server.requestsTo("/plupload/plupload/upload2").size(), 0);
        QCOMPARE(bed.platform.registrations().size(), 0);
        break;
    case DeleteWhileMerging:
        QCOMPARE(bed.platform.registrations().size(), 0);
        break;
    case CopyTargetLarger: {
        QFile target(copyTarget);
        QVERIFY(target.open(QIODevice::ReadOnly));
        QVERIFY(target.readAll() == data);
        break;
    }
    case CopyPauseDuringSetUp:
        // The copy may not have created the target at all, so either absence or zero length
        // passes.
        QVERIFY(!QFileInfo::exists(copyTarget) || QFileInfo(copyTarget).size() == 0);
        QCOMPARE(bed.platform.registrations().size(), 0);
        break;
    default:
        break;
    }
}

void TestUploadTransfer::childrenFirst_data()
{
    QTest::addColumn<int>("status"); // of the video and its files when the user starts it
    QTest::newRow("waiting") << 2;
    // Paused by the user before: the pause of its files does not hold them back now.
    QTest::newRow("paused") << 3;
}

void TestUploadTransfer::childrenFirst()
{
    QFETCH(int, status);
    UploadTestBed bed;
    QVERIFY(bed.ready);
    // A video of one chunk plus 3 bytes, and two audio tasks with PARENTID v; only v is started.
    const QByteArray video = UploadTestBed::randomBytes(kChunk + 3, 1);
    const QByteArray left = UploadTestBed::randomBytes(1000, 2);
    const QByteArray right = UploadTestBed::randomBytes(2000, 3);
    QVERIFY(bed.insertTask("v", bed.makeFile("v.mxf", video), {{"ISVASEPARATE", 1}, {"STATUS", status}}));
    QVERIFY(bed.insertTask("a1", bed.makeFile("v_A1.wav", left),
                           {{"ISVASEPARATE", 1}, {"PARENTID", "v"}, {"TYPE", 1}, {"DESTFILEPATH", ""}, {"STATUS", status}}));
    QVERIFY(bed.insertTask("a2", bed.makeFile("v_A2.wav", right),
                           {{"ISVASEPARATE", 1}, {"PARENTID", "v"}, {"TYPE", 1}, {"DESTFILEPATH", ""}, {"STATUS", status}}));
    UploadManager manager(nullptr);
    manager.startUpload("v", true);
    QVERIFY(waitUntilIdle(manager));
    QCOMPARE(bed.value("v", "STATUS").toInt(), 6);
    QCOMPARE(bed.value("a1", "STATUS").toInt(), 6);
    // The parent's total is the sum of all three files: 5242883 + 1000 + 2000 = 5245883.
    QCOMPARE(bed.value("v", "TOTALFILESIZE").toLongLong(), qint64(video.size() + left.size() + right.size()));
    QStringList order;
    for (const auto &r : bed.server.requestsTo("/plupload/plupload/addFile"))
        order << QString::fromUtf8(partValues(r).value("fileId"));
    QCOMPARE(order.size(), 3);
    // The two children are added before their parent, so v's addFile comes last.
    QCOMPARE(order.last(), QStringLiteral("v"));
    QVERIFY(bed.platform.assembled("a1") == left);
    QVERIFY(bed.platform.assembled("a2") == right);
    QVERIFY(bed.platform.assembled("v") == video);
    const QJsonArray files =
        bed.platform.registrations().first().value("resourceList").toArray().first().toObject().value("files").toArray();
    QCOMPARE(files.size(), 3);
    // One registration lists all three files, the video first; the third entry has channelIndex
    // "2".
    QCOMPARE(files.first().toObject().value("fileId").toString(), QStringLiteral("v"));
    QCOMPARE(files.at(2).toObject().value("channelIndex").toString(), QStringLiteral("2"));
}

void TestUploadTransfer::copyMode()
{
    UploadTestBed bed;
    QVERIFY(bed.ready);
    workMode = 0;
    // Only the share root is made; the copy must create media/2026 beneath it.
    const QString share = bed.files.filePath("share/media/2026");
    QVERIFY(QDir().mkpath(bed.files.filePath("share")));
    // 3 MiB plus 11 bytes.
    const QByteArray data = UploadTestBed::randomBytes(3 * 1048576 + 11);
    QVERIFY(bed.insertTask("t1", bed.makeFile("a.mp4", data),
                           {{"DESTUNCPATH", share}, {"DESTRELATIVEPATH", "media/2026"}, {"SOURCENAME", ""}}));
    // A copy left half done by an earlier run goes on at its length.
    UploadManager manager(nullptr);
    manager.startUpload("t1");
    QVERIFY(waitUntilIdle(manager));
    QCOMPARE(bed.value("t1", "STATUS").toInt(), 6);
    const QString sourceName = bed.value("t1", "SOURCENAME").toString();
    QVERIFY(sourceName.endsWith("_SDV"));
    QFile target(share + "/" + sourceName + ".mp4");
    QVERIFY(target.open(QIODevice::ReadOnly));
    QVERIFY(target.readAll() == data);
    // Copy mode sends no addFile, yet the file is still registered once.
    QCOMPARE(bed.server.requestsTo("/plupload/plupload/addFile").size(), 0);
    QCOMPARE(bed.platform.registrations().size(), 1);

    // Not shared: the root of the reserved folder is missing.
    QVERIFY(bed.insertTask("t2", bed.makeFile("b.mp4", data),
                           {{"DESTUNCPATH", bed.files.filePath("nowhere/media/2026")}, {"DESTRELATIVEPATH", "media/2026"}}));
    manager.startUpload("t2");
    QVERIFY(waitUntilIdle(manager));
    QCOMPARE(bed.value("t2", "STATUS").toInt(), 1);
    QCOMPARE(bed.value("t2", "ERRORDESC").toString(), QStringLiteral("请共享目录"));
}

// Each value is one way the local file stops matching what was recorded, or stops being readable.
enum class LocalFault {
    RewrittenMidUpload,
    TruncatedMidUpload,
    ChangedBeforeStart,
    Unreadable,
    InFolderNotEntered,
    DeletedMidUpload,
};
Q_DECLARE_METATYPE(LocalFault)

void TestUploadTransfer::localFileFaults_data()
{
    QTest::addColumn<LocalFault>("fault");
    QTest::addColumn<QString>("error");
    const QString changed = QStringLiteral("本地文件在提交后已被修改,请重新开始上传");
    QTest::newRow("saved over (renamed into place) during the upload") << LocalFault::RewrittenMidUpload << changed;
    QTest::newRow("truncated during the upload") << LocalFault::TruncatedMidUpload << changed;
    QTest::newRow("changed between submission and start") << LocalFault::ChangedBeforeStart << changed;
    QTest::newRow("not readable") << LocalFault::Unreadable
                                  << QStringLiteral("无法读取本地文件,请检查文件是否存在及读取权限");
    QTest::newRow("in a folder that may not be entered") << LocalFault::InFolderNotEntered
                                                         << QStringLiteral("无法读取本地文件,请检查文件是否存在及读取权限");
    QTest::newRow("deleted during the upload") << LocalFault::DeletedMidUpload << QStringLiteral("file is not exists");
}

// A local file that is not the one recorded, or cannot be read in full, fails its task with the
// reason and is not registered; the user's start sends the file as it is then, whole.
void TestUploadTransfer::localFileFaults()
{
    QFETCH(LocalFault, fault);
    QFETCH(QString, error);
    // For the two permission rows the file's bytes stay the same; only read access is taken away.
    const bool denied = fault == LocalFault::Unreadable || fault == LocalFault::InFolderNotEntered;
    UploadTestBed bed;
    QVERIFY(bed.ready);
    maxUploadTaskCount = 1;
    const QByteArray data = UploadTestBed::randomBytes(2 * kChunk + 5);
    // Only InFolderNotEntered puts the file in a subfolder, so that taking the folder's
    // permissions away blocks the file.
    const QString folder = fault == LocalFault::InFolderNotEntered ? bed.files.filePath(QStringLiteral("closed"))
                                                                   : bed.files.path();
    QVERIFY(QDir().mkpath(folder));
    // makeFile is given the path relative to bed.files, which places the file inside the chosen
    // folder.
    const QString path = bed.makeFile(QDir(bed.files.path()).relativeFilePath(folder + QStringLiteral("/a.mp4")), data);
    const QFileDevice::Permissions open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // The permissions come back whatever happens, so the folder can be removed.
    struct Reopen
    {
        QString folder;
        QFileDevice::Permissions permissions;
        // Runs however the case ends, QVERIFY failures and QSKIP included, so the temporary folder
        // can be deleted afterwards.
        ~Reopen() { QFile::setPermissions(folder, permissions); }
    } reopen{folder, open};
    // As root, the process under test is held to the permissions too while this lives.
    QScopedPointer<ReadPermissionsApply> apply(denied ? new ReadPermissionsApply : nullptr);
    QVERIFY(bed.insertTask(QStringLiteral("t1"), path));
    // now holds what the file contains when the user starts it again; each case below either
    // writes these bytes or sets now to match the file.
    QByteArray now = UploadTestBed::randomBytes(data.size(), 2);
    // Chunk callbacks return bool, so QVERIFY cannot be used inside them; their success is kept
    // here and checked after the run.
    bool changedOk = true;
    // An editor's save: a new file renamed over the old one, a later modification time.
    auto saveOver = [&] {
        // Writes the new bytes to a temporary file dated 60 s later than the current one, then
        // renames it over the original. Any failed step returns false.
        const QString temp = path + QStringLiteral(".tmp");
        QFile file(temp);
        if (!file.open(QIODevice::WriteOnly) || file.write(now) != now.size()
            || !file.setFileTime(QFileInfo(path).lastModified().addSecs(60), QFileDevice::FileModificationTime))
            return false;
        file.close();
        // QFile::rename refuses to replace an existing file, while std::rename replaces the
        // target, as a save by an editor does.
        return std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) == 0;
    };
    switch (fault) {
    case LocalFault::RewrittenMidUpload:
        // The file is replaced when chunk 1 arrives, so chunks 0 and 1 were read from the
        // original.
        bed.platform.chunkFault = [&](int chunk, FakePlatformServer::Reply *) {
            if (chunk == 1)
                changedOk = saveOver();
            return false;
        };
        break;
    case LocalFault::TruncatedMidUpload:
        now = data.left(int(kChunk) + 7);
        bed.platform.chunkFault = [&](int chunk, FakePlatformServer::Reply *) {
            if (chunk == 0)
                changedOk = QFile::resize(path, now.size());
            return false;
        };
        break;
    case LocalFault::ChangedBeforeStart:
        QVERIFY(saveOver());
        break;
    case LocalFault::Unreadable:
        now = data;
        // No permissions at all, so even the owner cannot read the file.
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
        break;
    case LocalFault::InFolderNotEntered:
        now = data;
        QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions()));
        break;
    case LocalFault::DeletedMidUpload:
        bed.platform.chunkFault = [&](int chunk, FakePlatformServer::Reply *) {
            if (chunk == 1)
                changedOk = QFile::remove(path);
            return false;
        };
        break;
    }

    // A process that can read the file anyway, for example one with elevated rights, cannot
    // exercise these rows.
    if (denied && ReadPermissionsApply::canRead(path))
        QSKIP("this process reads files whatever their permissions");

    UploadManager manager(nullptr);
    manager.startUpload(QStringLiteral("t1"));
    QVERIFY(waitUntilIdle(manager));
    QVERIFY(changedOk);
    QCOMPARE(bed.value("t1", "STATUS").toInt(), 1);
    QCOMPARE(bed.value("t1", "ERRORDESC").toString(), error);
    QCOMPARE(bed.platform.registrations().size(), 0);
    // Nothing of a file other than the recorded one, and no short chunk, went out.
    for (const FakePlatformServer::Request &r : bed.server.requestsTo("/plupload/plupload/upload2")) {
        const QMap<QByteArray, QByteArray> parts = partValues(r);
        const int chunk = parts.value("chunk").toInt();
        // Every chunk that went out must match the original's slice; a chunk from the new or
        // truncated file, or a short chunk, would differ.
        QVERIFY2(parts.value("file") == data.mid(chunk * int(kChunk), int(kChunk)), qPrintable(QString::number(chunk)));
    }
    // A change found before the start, or a denied read, must stop the task before any chunk is
    // sent.
    if (fault == LocalFault::ChangedBeforeStart || denied)
        QCOMPARE(bed.server.requestsTo("/plupload/plupload/upload2").size(), 0);
    // With the file gone there is nothing to start again.
    if (fault == LocalFault::DeletedMidUpload)
        return;

    // Started again by the user: the file as it is now, whole, and only that is registered.
    bed.platform.chunkFault = nullptr;
    if (fault == LocalFault::Unreadable)
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    if (fault == LocalFault::InFolderNotEntered)
        QVERIFY(QFile::setPermissions(folder, open));
    manager.startUpload(QStringLiteral("t1"), true);
    QVERIFY(waitUntilIdle(manager));
    QCOMPARE(bed.value("t1", "STATUS").toInt(), 6);
    QCOMPARE(bed.value("t1", "ERRORDESC").toString(), QString());
    // FILESIZE follows the new file; in the truncated row it becomes kChunk+7 = 5242887.
    QCOMPARE(bed.value("t1", "FILESIZE").toLongLong(), qint64(now.size()));
    QCOMPARE(bed.value("t1", "UPLOADEDSIZE").toLongLong(), qint64(now.size()));
    QVERIFY(bed.platform.assembled("t1") == now);
    QCOMPARE(bed.platform.registrations().size(), 1);
    const QJsonObject file = bed.platform.registrations().first().value("resourceList").toArray().first().toObject()
                                 .value("files").toArray().first().toObject();
    // The registration carries fileSize as a JSON number, read back as a double.
    QCOMPARE(qint64(file.value("fileSize").toDouble()), qint64(now.size()));
}

// A chunk request that gets no answer holds the slot only for the stall time: the attempt fails
// with its reason and is retried like other failures.
void TestUploadTransfer::stalledChunkIsRetried()
{
    UploadTestBed bed;
    QVERIFY(bed.ready);
    // A 120 s network cap, far longer than the 3 s stall time, so the stall detection ends the
    // attempt first.
    WebNet::setTimeoutCapForTesting(120000);
    // Long enough that a busy machine never stalls an answered request this long.
    UploadThread::setStallTimeoutMs(3000);
    // One retry is allowed, which is enough because only the first attempt at chunk 1 stalls.
    retryUploadMaxCount = 1;
    UploadManager::setRetryDelays(50, 60000);
    const QByteArray data = UploadTestBed::randomBytes(2 * kChunk + 5);
    QVERIFY(bed.insertTask(QStringLiteral("t1"), bed.makeFile(QStringLiteral("a.mp4"), data)));
    int stalls = 0;
    bed.platform.chunkFault = [&stalls](int chunk, FakePlatformServer::Reply *reply) {
        // The retried chunk 1 and every other chunk are answered normally.
        if (chunk != 1 || stalls > 0)
            return false;
        ++stalls;
        reply->stall = true;
        return true;
    };
    LogCapture log;
    UploadManager manager(nullptr);
    manager.startUpload(QStringLiteral("t1"));
    // This log line shows that the manager counted the retry after the stalled attempt.
    QVERIFY(log.waitFor(QStringLiteral("UploadManager tskId: \"t1\"  retryCount: 1"), 20000));
    QVERIFY(log.contains(QStringLiteral("request stalled")));
    QVERIFY(waitUntilIdle(manager));
    QCOMPARE(bed.value("t1", "STATUS").toInt(), 6);
    // The finished task keeps no reason of the attempt that failed.
    QCOMPARE(bed.value("t1", "ERRORDESC").toString(), QString());
    QVERIFY(bed.platform.assembled("t1") == data);
    // Exactly one stall shows that the retry was answered instead of stalling again.
    QCOMPARE(stalls, 1);
}

// Runs the cases under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestUploadTransfer)
#include "tst_uploadtransfer.moc"
