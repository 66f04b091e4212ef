// The upload manager: submissions and reservations, task control, lists and counts, ingest
// links and reports, with the real database and the fake platform.

#include "boxcloser.h"
#include "logcapture.h"
#include "platformoutage.h"
#include "readpermissionsapply.h"
#include "upload/uploadmanager.h"
#include "upload/uploadthread.h"
#include "tasklistcheck.h"
#include "uploadtestbed.h"
#include "waits.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QMutex>
#include <QScopeGuard>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <atomic>

namespace {

// Polls taskCount() while the event loop keeps running, so queued replies and timers go on being
// handled during the wait. It returns false if the count has not reached zero by timeoutMs, and
// every case that uses it wraps it in QVERIFY.
bool waitUntilIdle(UploadManager &manager, int timeoutMs = kComesWithinMs)
{
    return QTest::qWaitFor([&] { return manager.taskCount() == 0; }, timeoutMs);
}

// Builds one submission item with the default keys filled in from the id and the file path. Keys
// in extra are inserted afterwards, so a key such as "type" or "parentid" given there replaces the
// default; QJsonObject::insert overwrites an existing key.
QJsonObject item(const QString &id, const QString &path, const QJsonObject &extra = {})
{
    QJsonObject o{{"id", id},
                  {"type", 0},
                  {"resourceId", "res-" + id},
                  {"resourceName", "name " + id},
                  {"ccid", "视音频"},
                  {"fileName", QFileInfo(path).fileName()},
                  {"filePath", path}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// The ingest-status receiver: keeps what each connection sent.
class ReportReceiver : public QTcpServer
{
public:
    // Holds one entry per connection, the raw request bytes with headers and body, appended only
    // when that connection closes. A report that is still open is not seen yet, which is why the
    // cases poll this list with QTRY.
    QList<QByteArray> reports;
    // The statuses told of one task, in the order the reports came.
    QList<int> statusesOf(const QString &taskId) const
    {
        // Each report is split at its first blank line, and the part after it is parsed as JSON.
        // Reports whose "taskID" differs, or whose body does not parse to an object, add nothing,
        // so the result keeps only this task's statuses, in the order they arrived.
        QList<int> seen;
        for (const QByteArray &report : reports) {
            const QJsonObject body = QJsonDocument::fromJson(report.mid(report.indexOf("\r\n\r\n") + 4)).object();
            if (body.value("taskID").toString() == taskId)
                seen << body.value("status").toInt();
        }
        return seen;
    }
    ReportReceiver()
    {
        // Port 0 lets the system choose a free local port. The cases read it back with
        // serverPort() and give it to setIngestReportPort, so parallel runs never clash on a fixed
        // port.
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the loop drains
            // nextPendingConnection() until it returns null.
            while (QTcpSocket *s = nextPendingConnection()) {
                // Each connection gets its own heap buffer, which both lambdas capture by pointer.
                // It is freed in the disconnected handler, after its bytes are copied into
                // reports.
                auto *buffer = new QByteArray;
                connect(s, &QTcpSocket::readyRead, s, [s, buffer] { buffer->append(s->readAll()); });
                connect(s, &QTcpSocket::disconnected, this, [this, s, buffer] {
                    // The final read catches bytes that came together with the close and were not
                    // yet delivered through readyRead.
                    buffer->append(s->readAll());
                    reports.append(*buffer);
                    delete buffer;
                    s->deleteLater();
                });
            }
        });
    }
};

} // namespace

class TestUploadManager : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test function. It resets the globals that some cases change, so each case
    // starts from the same values.
    void init();
    void submissionBecomesRowsAndUploads();
    void reservationGroups_data();
    void reservationGroups();
    void failedReservation_data();
    void failedReservation();
    void reservationOncePerAttempt();
    void tags_data();
    void tags();
    void relativeFolder_data();
    void relativeFolder();
    void parkedSubmissionsFollowInOrder();
    void limitWaitsAndStartsNext();
    void refreshPendingUntilFocus();
    void pauseDeleteClearPriority();
    void automaticRetryReportsEachFailure();
    void outageRetriesSpreadAndResume_data();
    void outageRetriesSpreadAndResume();
    void outageSaysSoAtOnce();
    void silentTaskDoesNotHoldAnOutage();
    void platformAskedOncePerPeriod();
    void usersOwnTryIsTold_data();
    void usersOwnTryIsTold();
    void tokenThatDidNotCome_data();
    void tokenThatDidNotCome();
    void loginResetsInterruptedTasks();
    void anotherUsersRowsAreLeftAlone();
    void lists();
    void folderFiles();
    void ingestLink();
    void ingestCommand();
    void ingestCommandWaitsForLogin();
    void ingestCommandRefusals_data();
    void ingestCommandRefusals();
    void ingestJobWithoutItsFirstFile_data();
    void ingestJobWithoutItsFirstFile();
    void ingestJobWhoseReservationFails_data();
    void ingestJobWhoseReservationFails();
    void ingestJobHandedOverAgain_data();
    void ingestJobHandedOverAgain();
    void failedIngestJobFinishes_data();
    void failedIngestJobFinishes();
    void reportBytes();
};

void TestUploadManager::init()
{
    // The assignment chain sets both the current loop wait and its configured value to one second.
    // parkedSubmissionsFollowInOrder checks that the current value is back at 1 once the loop
    // stops.
    workMode = 1;
    loopWaitUploadTaskTimeInSec = configLoopWaitUploadTaskTimeInSec = 1;
}

// Follows a submission from its JSON to database rows and finished uploads. It covers the parent,
// its two child audio items, an attachment item that names the video as parent, and one file that
// does not exist.
void TestUploadManager::submissionBecomesRowsAndUploads()
{
    UploadTestBed bed;
    QVERIFY(bed.ready);
    // A video of 7000 bytes, written from randomBytes. Its size is what the reservation ticket and
    // the FILESIZE column are compared with.
    const QByteArray video = UploadTestBed::randomBytes(7000, 1);
    const QString v = bed.makeFile("show.mp4", video);
    const QString a1 = bed.makeFile("show_A1.wav", "left");
    const QString a2 = bed.makeFile("show_A2.wav", "right");
    const QString txt = bed.makeFile("show.txt", "notes");
    // The rows written are v, a1, a2 and t, four in all. "gone" names a path that was never
    // created, so it is reported in notSubmitted and gets no row.
    const QJsonObject submission{
        {"path", "公共资源"},
        {"scpInId", "scp1"},
        {"fileNameRule", 2},
        {"targetFolderId", "folder-9"},
        {"targetDomainType", 0},
        {"totalSubmitCount", 2},
        {"uploadTaskList",
         QJsonArray{item("v", v,
                         {{"isVASeparate", true},
                          {"metadata", QJsonObject{{"描述", "d"}}},
                          {"tags", QJsonArray{QJsonObject{{"category", "c"}, {"key", "c"}, {"tags", QJsonArray{"x"}}}}},
                          {"children", QJsonArray{item("a1", a1, {{"parentid", "v"}, {"type", 1}, {"isVASeparate", true}}),
                                                  item("a2", a2, {{"parentid", "v"}, {"type", 1}, {"isVASeparate", true}})}}}),
                    item("t", txt, {{"parentid", "v"}, {"type", 100}, {"isVASeparate", true}}),
                    item("gone", bed.files.filePath("gone.mp4"))}}};
    UploadManager manager(nullptr);
    // notifyTaskCount carries the running count first and the finished count second. Later checks
    // read it as (1, 0) while the video uploads and as (0, 1) once it is done.
    QSignalSpy counts(&manager, &UploadManager::notifyTaskCount);
    const QJsonObject report = manager.submitUploadTask(submission);
    // Four rows but one submitted task: the children and the attachment t hang under v through
    // parentid, so they are counted with it.
    QCOMPARE(bed.rowCount(), 4);
    // Counted are the tasks written, not the items offered: the missing file is named instead.
    QCOMPARE(report.value("submitted").toInt(), 1);
    QCOMPARE(report.value("notSubmitted").toArray(), QJsonArray{"gone.mp4"});
    QCOMPARE(manager.runningCount(), 1L);
    QVERIFY(!counts.isEmpty());
    QCOMPARE(counts.last().first().toLongLong(), 1LL);
    // A child keeps its parent's id, while a top-level row stores an empty string rather than a
    // null value.
    QCOMPARE(bed.value("a1", "PARENTID").toString(), QStringLiteral("v"));
    QCOMPARE(bed.value("v", "PARENTID").toString(), QString(""));
    QCOMPARE(bed.value("v", "TENANTID").toString(), QStringLiteral("T1"));
    QCOMPARE(bed.value("v", "CREATEUSERID").toString(), QStringLiteral("U1"));
    QCOMPARE(bed.value("v", "FILESIZE").toLongLong(), qint64(video.size()));
    // 5242880 bytes is 5 MiB, the chunk size the rows record; silentTaskDoesNotHoldAnOutage relies
    // on this size for its second chunk.
    QCOMPARE(bed.value("v", "CHUNKSIZE").toLongLong(), qint64(5242880));
    // The modification time is stored as text holding whole seconds since the epoch, so the
    // comparison converts the file's time in the same way.
    QCOMPARE(bed.value("v", "LASTMODIFIED").toString(),
             QString::number(QFileInfo(v).lastModified().toSecsSinceEpoch()));
    QCOMPARE(bed.value("v", "SOURCE").toString(), QStringLiteral("Launcher"));
    QCOMPARE(bed.value("v", "FILENAMERULE").toInt(), 2);
    QCOMPARE(bed.value("v", "ISVASEPARATE").toInt(), 1);
    QCOMPARE(bed.value("v", "PATH").toString(), QStringLiteral("公共资源"));
    // The tag group has category and key both set to "c", so it is stored flat as {"c": ["x"]}.
    // This is the same rule tags_data checks.
    QCOMPARE(QJsonDocument::fromJson(bed.value("v", "TAGS").toByteArray()).object(),
             (QJsonObject{{"c", QJsonArray{"x"}}}));
    QCOMPARE(QJsonDocument::fromJson(bed.value("v", "METADATAINFO").toByteArray()).object(),
             (QJsonObject{{"描述", "d"}}));
    // Every row gets a batch id, and the parent and its child do not share it.
    QVERIFY(!bed.value("v", "BATCHID").toString().isEmpty());
    QVERIFY(bed.value("v", "BATCHID") != bed.value("a1", "BATCHID"));

    // One ticket, for the video; the reply starts it, and its files travel with it.
    QTRY_COMPARE(bed.server.requestsTo("/vun/api/app/appoinment").size(), 1);
    // Only the parent v is in the ticket list, sized by its own 7000 bytes. The children are not
    // reserved separately.
    const QJsonObject body = QJsonDocument::fromJson(bed.server.requestsTo("/vun/api/app/appoinment").first().body).object();
    QCOMPARE(body.value("ticketList").toArray(),
             (QJsonArray{QJsonObject{{"fileId", "v"}, {"sizeReserved", video.size()}}}));
    // Status 6 is the finished state here; it is the same value the "finished" row of
    // ingestJobHandedOverAgain_data names. The wait for taskCount() to reach zero afterwards lets
    // the worker end before the checks that follow.
    QVERIFY(QTest::qWaitFor([&] { return bed.value("v", "STATUS").toInt() == 6; }, kComesWithinMs));
    QVERIFY(waitUntilIdle(manager));
    // The destination path comes from the reservation answer of the test bed's platform and is
    // stored on the parent row.
    QCOMPARE(bed.value("v", "DESTUNCPATH").toString(), QStringLiteral("\\\\storage\\media\\2026"));
    QCOMPARE(bed.value("a1", "STATUS").toInt(), 6);
    // assembled() returns the bytes the fake platform put together for a file id, so this compares
    // what was sent byte for byte with the file on disk.
    QVERIFY(bed.platform.assembled("v") == video);
    QCOMPARE(bed.platform.assembled("a2"), QByteArray("right"));
    // The attachment is an item of its own with the video as parent: it travels with the video.
    QCOMPARE(bed.platform.assembled("t"), QByteArray("notes"));
    // The single registration lists four files: the video, both audio children and the attachment.
    QCOMPARE(bed.platform.registrations().first().value("resourceList").toArray().first().toObject().value("files")
                 .toArray().size(),
             4);
    QCOMPARE(manager.runningCount(), 0L);
    QCOMPARE(manager.finishedCount(), 1L);
    QCOMPARE(counts.last().at(0).toLongLong(), 0LL);
    QCOMPARE(counts.last().at(1).toLongLong(), 1LL);
}

// Each row maps a domain type, folder id and domain id to the domain and folder the reservation
// must send. Type 2 with folder id U1, the logged-in user, stands for the personal root and sends
// the personal marker as folder too. The unknown type 9 falls back to the public domain.
void TestUploadManager::reservationGroups_data()
{
    QTest::addColumn<int>("domainType");
    QTest::addColumn<QString>("folderId");
    QTest::addColumn<QString>("domainId");
    QTest::addColumn<QString>("sentDomain");
    QTest::addColumn<QString>("sentFolder");
    QTest::newRow("public") << 0 << "f1" << "" << "_PUBLIC_DOMAIN_" << "f1";
    QTest::newRow("group") << 1 << "f1" << "g7" << "g7" << "f1";
    QTest::newRow("personal root") << 2 << "U1" << "" << "_PERSON_DOMAIN_" << "_PERSON_DOMAIN_";
    QTest::newRow("personal folder") << 2 << "f1" << "" << "_PERSON_DOMAIN_" << "f1";
    QTest::newRow("asset library") << 4 << "f1" << "" << "LIBRARY_PUBLIC_DOMAIN_" << "f1";
    QTest::newRow("other") << 9 << "f1" << "" << "_PUBLIC_DOMAIN_" << "f1";
}

void TestUploadManager::reservationGroups()
{
    QFETCH(int, domainType);
    QFETCH(QString, folderId);
    QFETCH(QString, domainId);
    QFETCH(QString, sentDomain);
    QFETCH(QString, sentFolder);
    UploadTestBed bed;
    QVERIFY(bed.ready);
    // Every reservation is answered with an empty JSON object. The case looks only at the
    // requests, not at what follows them.
    bed.server.routeReply("POST", "/vun/api/app/appoinment", FakePlatformServer::Reply{200, "{}", {}, "application/json", 0, true, -1});
    QJsonArray items;
    // Files are grouped by extension: a.mp4 and b.mp4 share ".mp4", c.wav has ".wav", and README
    // has no dot and is keyed by its whole name. Three reservations are expected.
    for (const QString name : {"a.mp4", "b.mp4", "c.wav", "README"})
        items.append(item(name, bed.makeFile(name, "x")));
    UploadManager manager(nullptr);
    manager.submitUploadTask(QJsonObject{{"targetFolderId", folderId},
                                         {"targetDomainType", domainType},
                                         {"targetDomainId", domainId},
                                         {"uploadTaskList", items}});
    QTRY_COMPARE(bed.server.requestsTo("/vun/api/app/appoinment").size(), 3);
    QMap<QString, QJsonObject> byKey;
    for (const auto &r : bed.server.requestsTo("/vun/api/app/appoinment")) {
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        byKey.insert(body.value("oriFileName").toString(), body);
    }
    // QMap keys come sorted by code point, and '.' (0x2E) sorts before 'R' (0x52). That gives the
    // order ".mp4", ".wav", "README".
    QCOMPARE(byKey.keys(), (QStringList{".mp4", ".wav", "README"}));
    QCOMPARE(byKey.value(".mp4").value("ticketList").toArray().size(), 2);
    for (const QJsonObject &body : byKey) {
        QCOMPARE(body.value("tenantId").toString(), QStringLiteral("T1"));
        QCOMPARE(body.value("source").toString(), QStringLiteral("Launcher"));
        QCOMPARE(body.value("domainId").toString(), sentDomain);
        QCOMPARE(body.value("folderId").toString(), sentFolder);
    }
    // sizeReserved is the file's byte count; "x" was written, so it is 1.
    QCOMPARE(byKey.value(".wav").value("ticketList").toArray().first().toObject(),
             (QJsonObject{{"fileId", "c.wav"}, {"sizeReserved", 1}}));
}

void TestUploadManager::failedReservation_data()
{
    QTest::addColumn<QByteArray>("reply");
    // Two answers the reservation must treat as failure: no UNC path at all, or object storage
    // named without an s3 path.
    QTest::newRow("no destination") << QByteArray(R"({"isOss":false,"uncPath":""})");
    QTest::newRow("object storage without s3 path") << QByteArray(R"({"isOss":true,"uncPath":"\\\\s\\x","s3Path":""})");
}

void TestUploadManager::failedReservation()
{
    QFETCH(QByteArray, reply);
    UploadTestBed bed;
    QVERIFY(bed.ready);
    bed.server.routeJson("POST", "/vun/api/app/appoinment", reply);
    LogCapture log;
    UploadManager manager(nullptr);
    manager.submitUploadTask(QJsonObject{{"uploadTaskList", QJsonArray{item("a", bed.makeFile("a.mp4", "x")),
                                                                        item("b", bed.makeFile("b.mp4", "y"))}}});
    // Both .mp4 files are in one reservation group, so one failed answer marks both rows failed
    // (status 1) with the same message, and no file is announced through addFile.
    QTRY_COMPARE(bed.value("a", "STATUS").toInt(), 1);
    QCOMPARE(bed.value("b", "STATUS").toInt(), 1);
    QCOMPARE(bed.value("a", "ERRORDESC").toString(), QStringLiteral("预约空间失败"));
    QVERIFY(log.contains("预约空间失败"));
    QCOMPARE(bed.server.requestsTo("/plupload/plupload/addFile").size(), 0);
}

// Tasks started while their submission's reservation is under way (a slot came free) are not
// reserved again, and the late reply of that reservation leaves the tasks it came too late for
// as they are: every file is reserved, sent and registered once.
void TestUploadManager::reservationOncePerAttempt()
{
    UploadTestBed bed;
    QVERIFY(bed.ready);
    // Two upload slots at once, so tasks start while the rest of the first submission is still
    // waiting for its reservations.
    maxUploadTaskCount = 2;
    // The route runs outside the test's own code path, so the list of reservation bodies is shared
    // and every access takes this mutex.
    QMutex mutex;
    QList<QJsonObject> reservations;
    bed.server.route("POST", "/vun/api/app/appoinment", [&](const FakePlatformServer::Request &r) {
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        {
            QMutexLocker locker(&mutex);
            reservations << body;
        }
        FakePlatformServer::Reply reply;
        reply.body = QJsonDocument(bed.platform.reservationReply).toJson();
        // The group of the small files answers late.
        reply.delayMs = body.value("oriFileName").toString() == QLatin1String(".wav") ? 1500 : 0;
        return reply;
    });
    QJsonArray first;
    QStringList ids;
    // Six .mp4 and four .wav files in the first submission, plus four parked .mp4 files below,
    // make 14 ids. That matches totalSubmitCount.
    for (int i = 0; i < 6; ++i) {
        ids << QStringLiteral("v%1").arg(i);
        first.append(item(ids.last(), bed.makeFile(ids.last() + ".mp4", "xyz")));
    }
    for (int i = 0; i < 4; ++i) {
        ids << QStringLiteral("w%1").arg(i);
        first.append(item(ids.last(), bed.makeFile(ids.last() + ".wav", "w")));
    }
    QJsonArray parked;
    for (int i = 0; i < 4; ++i) {
        ids << QStringLiteral("p%1").arg(i);
        parked.append(item(ids.last(), bed.makeFile(ids.last() + ".mp4", "pq")));
    }
    LogCapture log;
    UploadManager manager(nullptr);
    manager.submitUploadTask(QJsonObject{{"uploadTaskList", first}, {"totalSubmitCount", 14}});
    manager.submitUploadTaskToWait(QJsonObject{{"uploadTaskList", parked}});
    // Every reply is in and handled, and nothing is left to do.
    QVERIFY(QTest::qWaitFor([&] {
        QMutexLocker locker(&mutex);
        return log.count(QStringLiteral("ReadFolderPathFinished taskIds:")) == reservations.size()
               && bed.platform.registrations().size() >= ids.size() && manager.taskCount() == 0
               && log.contains(QStringLiteral("loopWaitSubmitTask list isEmpty mTimer stop"));
    }, kComesWithinMs));
    // Counts tickets per file id over all reservation bodies, so a file reserved twice shows a
    // count of 2.
    QMap<QString, int> reserved;
    {
        QMutexLocker locker(&mutex);
        for (const QJsonObject &body : qAsConst(reservations)) {
            for (const QJsonValue &ticket : body.value("ticketList").toArray())
                ++reserved[ticket.toObject().value("fileId").toString()];
        }
    }
    // Counts the fileId multipart field of every addFile request, so a file sent twice is seen.
    QMap<QString, int> announced;
    for (const FakePlatformServer::Request &r : bed.server.requestsTo("/plupload/plupload/addFile")) {
        for (const FakePlatformServer::Part &part : FakePlatformServer::multipartParts(r)) {
            if (part.name() == "fileId")
                ++announced[QString::fromUtf8(part.data)];
        }
    }
    for (const QString &id : qAsConst(ids)) {
        QCOMPARE(bed.value(id, "STATUS").toInt(), 6);
        QVERIFY2(reserved.value(id) == 1, qPrintable(id + " reserved " + QString::number(reserved.value(id))));
        QVERIFY2(announced.value(id) == 1, qPrintable(id + " sent " + QString::number(announced.value(id))));
    }
    QCOMPARE(bed.platform.registrations().size(), ids.size());
    QCOMPARE(manager.runningCount(), 0L);
    QCOMPARE(manager.finishedCount(), long(ids.size()));
}

// A group whose key equals its category is stored as that category's array. Other groups nest
// under their category by key, so c1 gets {"k1": ["b"], "k2": ["c"]}. A group without fields adds
// nothing.
void TestUploadManager::tags_data()
{
    QTest::addColumn<QJsonArray>("tags");
    QTest::addColumn<QJsonObject>("expected");
    QTest::newRow("same key and category, and nested")
        << QJsonArray{QJsonObject{{"category", "tagPerson"}, {"key", "tagPerson"}, {"tags", QJsonArray{"a"}}},
                      QJsonObject{{"category", "c1"}, {"key", "k1"}, {"tags", QJsonArray{"b"}}},
                      QJsonObject{{"category", "c1"}, {"key", "k2"}, {"tags", QJsonArray{"c"}}}}
        << QJsonObject{{"c1", QJsonObject{{"k1", QJsonArray{"b"}}, {"k2", QJsonArray{"c"}}}}, {"tagPerson", QJsonArray{"a"}}};
    QTest::newRow("empty group skipped") << QJsonArray{QJsonObject{}} << QJsonObject{};
}

void TestUploadManager::tags()
{
    QFETCH(QJsonArray, tags);
    QFETCH(QJsonObject, expected);
    // convertTotargetTags returns JSON text, so the result is parsed back to an object before it
    // is compared.
    QCOMPARE(QJsonDocument::fromJson(UploadManager::convertTotargetTags(tags).toUtf8()).object(), expected);
}

// The import root is C:/media/show. The relative folder starts with the root's last name, or with
// newRoot when one is given, and continues with the file's subfolders joined by backslashes. For
// example C:/media/show/day1/a.mp4 gives show\day1, or show(1)\day1 with the new root.
void TestUploadManager::relativeFolder_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("newRoot");
    QTest::addColumn<QString>("expected");
    QTest::newRow("below") << "C:/media/show/day1/a.mp4" << "" << "show\\day1";
    QTest::newRow("below, new root") << "C:/media/show/day1/a.mp4" << "show(1)" << "show(1)\\day1";
    QTest::newRow("directly in it") << "C:/media/show/a.mp4" << "" << "show";
    QTest::newRow("directly, new root") << "C:/media/show/a.mp4" << "show(1)" << "show(1)";
}

void TestUploadManager::relativeFolder()
{
    QFETCH(QString, file);
    QFETCH(QString, newRoot);
    QFETCH(QString, expected);
    QCOMPARE(UploadManager::createRelativeFolder("C:/media/show", file, newRoot), expected);
}

void TestUploadManager::parkedSubmissionsFollowInOrder()
{
    UploadTestBed bed;
    QVERIFY(bed.ready);
    bed.server.routeReply("POST", "/vun/api/app/appoinment", FakePlatformServer::Reply{200, "{}", {}, "application/json", 0, true, -1});
    LogCapture log;
    UploadManager manager(nullptr);
    // Every page is in the table when its call returns; only the reservations wait for the loop.
    manager.submitUploadTask(QJsonObject{{"uploadTaskList", QJsonArray{item("first", bed.makeFile("f.mp4", "0"))}}});
    manager.submitUploadTaskToWait(QJsonObject{{"uploadTaskList", QJsonArray{item("p1", bed.makeFile("p1.mp4", "1"))}}});
    manager.submitUploadTaskToWait(QJsonObject{{"uploadTaskList", QJsonArray{item("p2", bed.makeFile("p2.mp4", "2"))}}});
    QCOMPARE(bed.rowCount(), 3);
    // The parked reservations follow the loop's period, so this waits the full kComesWithinMs. The
    // order of the first tickets shows that the pages went out in the order they were handed over.
    QTRY_COMPARE_WITH_TIMEOUT(bed.server.requestsTo("/vun/api/app/appoinment").size(), 3, kComesWithinMs);
    QStringList order;
    for (const FakePlatformServer::Request &r : bed.server.requestsTo("/vun/api/app/appoinment"))
        order << QJsonDocument::fromJson(r.body).object().value("ticketList").toArray().first().toObject()
                     .value("fileId").toString();
    QCOMPARE(order, (QStringList{"first", "p1", "p2"}));
    // With nothing parked, the loop stops and resets its period.
    QVERIFY(log.waitFor(QStringLiteral("loopWaitSubmitTask list isEmpty mTimer stop"), 20000));
    QCOMPARE(loopWaitUploadTaskTimeInSec, 1);
}

void TestUploadManager::limitWaitsAndStartsNext()
{
    UploadTestBed bed;
    QVERIFY(bed.ready);
    // One slot only. A has the default status 2, the waiting state (the "waiting" row of
    // ingestJobHandedOverAgain_data); B is paused (3) and C failed (1).
    maxUploadTaskCount = 1;
    QVERIFY(bed.insertTask("A", bed.makeFile("a.mp4", "aaa")));
    QVERIFY(bed.insertTask("B", bed.makeFile("b.mp4", "bb"), {{"STATUS", 3}}));
    QVERIFY(bed.insertTask("C", bed.makeFile("c.mp4", "c"), {{"STATUS", 1}}));
    bool hold = true;
    // The first resource lookup answers after 400 ms and later ones at once. The delay keeps A in
    // its slot (status 4, uploading) while B and C are started.
    bed.server.route("POST", "/resourcemanagerservice/api/resource/get", [&hold](const FakePlatformServer::Request &) {
        FakePlatformServer::Reply reply;
        reply.body = R"({"success":false})";
        reply.delayMs = hold ? 400 : 0;
        hold = false;
        return reply;
    });
    UploadManager manager(nullptr);
    manager.taskInUploadRunning(true);
    QSignalSpy status(&manager, &UploadManager::statusChanged);
    manager.startUpload("A");
    QTRY_COMPARE(bed.value("A", "STATUS").toInt(), 4);
    // With the only slot taken, B and C are not started. Each is moved to waiting (2), and
    // statusChanged reports that for both.
    manager.startUpload("B,C");
    QVERIFY(status.contains(QVariantList{"B", 2}));
    QVERIFY(status.contains(QVariantList{"C", 2}));
    QCOMPARE(bed.value("B", "STATUS").toInt(), 2);

    // Only the uploading task shows a speed.
    const QJsonArray list = manager.loadUploadingList("").value("list").toArray();
    QCOMPARE(list.size(), 3);
    for (const QJsonValue &v : list)
        QCOMPARE(v.toObject().contains("speed"), v.toObject().value("id").toString() == QStringLiteral("A"));
    // compareRowsWithList checks the row object from uploadingRows against the same JSON list.
    compareRowsWithList(manager.uploadingRows(""), list);

    QVERIFY(QTest::qWaitFor([&] {
        return bed.value("A", "STATUS").toInt() == 6 && bed.value("B", "STATUS").toInt() == 6
               && bed.value("C", "STATUS").toInt() == 6;
    }, kComesWithinMs));
    QVERIFY(waitUntilIdle(manager));
}

void TestUploadManager::refreshPendingUntilFocus()
{
    UploadTestBed bed;
    QVERIFY(bed.ready);
    // One slot, and each resource lookup takes 300 ms, so B stays queued behind A long enough to
    // be paused.
    maxUploadTaskCount = 1;
    QVERIFY(bed.insertTask("A", bed.makeFile("a.mp4", "aaa")));
    QVERIFY(bed.insertTask("B", bed.makeFile("b.mp4", "bb")));
    bed.server.route("POST", "/resourcemanagerservice/api/resource/get", [](const FakePlatformServer::Request &) {
        FakePlatformServer::Reply reply;
        reply.body = R"({"success":false})";
        reply.delayMs = 300;
        return reply;
    });
    UploadManager manager(nullptr);
    QSignalSpy refresh(&manager, &UploadManager::refresh);
    QSignalSpy counts(&manager, &UploadManager::notifyTaskCount);
    // Nothing running and nothing pending: focus changes nothing.
    manager.mainWindowFocused();
    QCOMPARE(refresh.size() + counts.size(), 0);

    manager.startUpload("A");
    QTRY_COMPARE(bed.value("A", "STATUS").toInt(), 4);
    manager.startUpload("B"); // no slot: stays in the list, waiting
    manager.pauseUpload("B");
    // Once A is done, only B, paused, is still counted, and nothing is running.
    QVERIFY(QTest::qWaitFor([&] { return bed.value("A", "STATUS").toInt() == 6 && manager.taskCount() == 1; }, kComesWithinMs));
    QCOMPARE(manager.getRunningTaskCount(), 0);
    // The window was not active and the list was full: the list refresh waits for the focus,
    // the counts do not (a count left behind would show tasks that are gone).
    QVERIFY(!counts.isEmpty());
    // The last count pair is one in the running list, paused B, and one finished, A.
    QCOMPARE(counts.last().at(0).toLongLong(), 1LL);
    QCOMPARE(counts.last().at(1).toLongLong(), 1LL);
    const int before = counts.size();
    // Focus sends exactly one more count. The list refresh is held until taskInUploadRunning(true)
    // and mainWindowInForeground(), and then it comes once.
    manager.mainWindowFocused();
    QCOMPARE(counts.size(), before + 1);
    manager.taskInUploadRunning(true);
    manager.mainWindowInForeground();
    QCOMPARE(refresh.size(), 1);
}

void TestUploadManager::pauseDeleteClearPriority()
{
    UploadTestBed bed;
    QVERIFY(bed.ready);
    // A limit of zero is what the case sets; lists() shows that maxUploadTaskCount() still reports
    // 1 for it.
    maxUploadTaskCount = 0; // nothing starts by itself here
    const QString f = bed.makeFile("a.mp4", "a");
    QVERIFY(bed.insertTask("w", f));
    QVERIFY(bed.insertTask("m", f, {{"STATUS", 5}, {"FILENAME", "m.mp4"}}));
    QVERIFY(bed.insertTask("v", f, {{"ISVASEPARATE", 1}, {"STATUS", 1}}));
    QVERIFY(bed.insertTask("v1", f, {{"ISVASEPARATE", 1}, {"PARENTID", "v"}, {"STATUS", 1}}));
    QVERIFY(bed.insertTask("i", f, {{"SOURCE", "Import"}, {"STATUS", 1}}));
    // A finished file of the group, a finished task, and another user's task.
    QVERIFY(bed.insertTask("v2", f, {{"ISVASEPARATE", 1}, {"PARENTID", "v"}, {"STATUS", 6}}));
    QVERIFY(bed.insertTask("done", f, {{"STATUS", 6}}));
    QVERIFY(bed.insertTask("x", f, {{"CREATEUSERID", "U2"}}));
    LogCapture log;
    UploadManager manager(nullptr);

    // Pausing v pauses its waiting child v1 too. The finished child v2 keeps status 6.
    manager.pauseUpload("w,v");
    QCOMPARE(bed.value("w", "STATUS").toInt(), 3);
    QCOMPARE(bed.value("v1", "STATUS").toInt(), 3);
    QCOMPARE(bed.value("v2", "STATUS").toInt(), 6);
    // Status 5 cannot be paused: the row is unchanged and the logged message names the file by
    // FILENAME.
    manager.pauseUpload("m");
    QCOMPARE(bed.value("m", "STATUS").toInt(), 5);
    QVERIFY(log.contains("任务【m.mp4】正在入库中...,不能暂停"));
    // Nothing to pause in a finished task, nor in another user's; nothing is said of them.
    manager.pauseUpload("done,x");
    QCOMPARE(bed.value("done", "STATUS").toInt(), 6);
    QCOMPARE(bed.value("x", "STATUS").toInt(), 2);
    // The message is counted once, which proves that the finished row and U2's row added no
    // message of their own.
    QCOMPARE(log.count("正在入库中"), 1);

    // Priority is set on the current user's unfinished row only; the finished row and U2's row
    // keep 0.
    manager.priorityUpload("w,done,x");
    QCOMPARE(bed.value("w", "PRIORITY").toInt(), 1);
    QCOMPARE(bed.value("done", "PRIORITY").toInt(), 0);
    QCOMPARE(bed.value("x", "PRIORITY").toInt(), 0);
    // Deleting another user's row leaves it, and its status, as they were.
    manager.deleteUploadTask("x", true);
    QCOMPARE(bed.value("x", "STATUS").toInt(), 2);
    manager.deleteUploadTask("done", false);
    QVERIFY(!bed.value("done", "ID").isValid());

    // Deleting the parent of a separate-audio group removes its child rows too. The file on disk
    // is still there afterwards.
    manager.deleteUploadTask("v", true);
    QVERIFY(!bed.value("v", "ID").isValid());
    QVERIFY(!bed.value("v1", "ID").isValid());
    // Left in the running count are w, m and i; i came from the Import source and is counted with
    // the others.
    QCOMPARE(manager.runningCount(), 3L); // w, m and the ingest task i
    QVERIFY(QFileInfo::exists(f));

    // The parked submission writes its row at once, so the clear below removes it as well.
    manager.submitUploadTaskToWait(QJsonObject{{"uploadTaskList", QJsonArray{item("late", f)}}});
    // The list of every upload clears what it counts, the ingest task too.
    manager.clearUploadTaskByStatus("1,2,3,4,5", "");
    QCOMPARE(manager.runningCount(), 0L);
    QVERIFY(!bed.value("i", "ID").isValid());
    QVERIFY(!bed.value("w", "ID").isValid());
    QVERIFY(!bed.value("m", "ID").isValid());
    manager.logout();
    // After logout only U2's row remains, still at status 2.
    QCOMPARE(bed.rowCount(), 1); // the parked submission's row went with the clear; another user's stays
    QCOMPARE(bed.value("x", "STATUS").toInt(), 2);
}

void TestUploadManager::automaticRetryReportsEachFailure()
{
    UploadTestBed bed;
    QVERIFY(bed.ready);
    // Three retries configured; this case expects five attempts of one task, seen as five addFile
    // requests.
    retryUploadMaxCount = 3;
    // The first argument is the first restart delay, which doubles on each restart
    // (outageRetriesSpreadAndResume checks 150, 300, 600, 1200). The second is the period for
    // asking whether the platform answers (platformAskedOncePerPeriod).
    UploadManager::setRetryDelays(60, 60000);
    ReportReceiver receiver;
    // Every chunk of every attempt gets HTTP 500.
    bed.platform.chunkFault = [](int, FakePlatformServer::Reply *reply) {
        reply->status = 500;
        return true;
    };
    QVERIFY(bed.insertTask("i", bed.makeFile("a.mp4", "abc"), {{"SOURCE", "Import"}}));
    LogCapture log;
    UploadManager manager(nullptr);
    manager.setIngestReportPort(receiver.serverPort());
    manager.startUpload("i");
    QVERIFY(waitUntilIdle(manager, 30000));
    // Restarted four times: five attempts, five reports.
    QCOMPARE(bed.server.requestsTo("/plupload/plupload/addFile").size(), 5);
    QCOMPARE(bed.value("i", "STATUS").toInt(), 1);
    QCOMPARE(bed.value("i", "ERRORDESC").toString(), QStringLiteral("平台处理请求时出错(HTTP 500),请稍后重试"));
    QVERIFY(log.contains("UploadManager toast: \"文件a.mp4上传失败:平台处理请求时出错(HTTP 500),请稍后重试\""));
    // Each of the five attempts sends its own report, every one with status 11, the value ingest
    // reports carry for a failed attempt in this suite.
    QTRY_COMPARE(receiver.reports.size(), 5);
    for (const QByteArray &report : receiver.reports)
        QVERIFY(report.contains("\"status\": 11"));
}

void TestUploadManager::outageRetriesSpreadAndResume_data()
{
    QTest::addColumn<bool>("dropped");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no answer") << true << QStringLiteral("平台无应答");
    QTest::newRow("gateway 503") << false << QStringLiteral("平台暂不可用(HTTP 503)");
}

// The platform goes down while two files upload: the restarts come at growing intervals, the
// reason is in the row and the toast, and when the platform answers again both go on.
void TestUploadManager::outageRetriesSpreadAndResume()
{
    // Two variants of the outage: connections dropped without an answer, or a gateway answering
    // 503. The expected error text differs between them.
    QFETCH(bool, dropped);
    QFETCH(QString, reason);
    UploadTestBed bed;
    QVERIFY(bed.ready);
    retryUploadMaxCount = 3;
    const int firstDelay = 150;
    UploadManager::setRetryDelays(firstDelay, 400);
    std::atomic<bool> down{true};
    // While down is set, every chunk fails in the chosen way. Clearing it later lets the same
    // tasks finish.
    bed.platform.chunkFault = [&down, dropped](int, FakePlatformServer::Reply *reply) {
        if (!down)
            return false;
        if (dropped)
            reply->drop = true;
        else
            reply->status = 503;
        return true;
    };
    QMutex mutex;
    QList<qint64> attempts;
    QElapsedTimer clock;
    clock.start();
    // A direct connection records the time of each upload2 request in the server's own thread,
    // which is why the list is guarded by the mutex.
    QObject::connect(&bed.server, &FakePlatformServer::requestReceived, &bed.server, [&](const QString &path) {
        QMutexLocker locker(&mutex);
        if (path == QLatin1String("/plupload/plupload/upload2"))
            attempts << clock.elapsed();
    }, Qt::DirectConnection);
    // The heart-beat goes down with the platform.
    bed.server.route("*", "/api/survivalNotice", [&down, dropped](const FakePlatformServer::Request &) {
        FakePlatformServer::Reply reply;
        reply.body = "{}";
        reply.drop = down && dropped;
        reply.status = down && !dropped ? 503 : 200;
        return reply;
    });
    QVERIFY(bed.insertTask("a", bed.makeFile("a.mp4", "abc")));
    QVERIFY(bed.insertTask("b", bed.makeFile("b.mp4", "defg")));
    LogCapture log;
    UploadManager manager(nullptr);
    manager.startUpload("a,b");
    // Both failed for good: five attempts each, then they wait for the platform.
    QVERIFY(QTest::qWaitFor([&] {
        QMutexLocker locker(&mutex);
        return attempts.size() >= 10 && manager.taskCount() == 0;
    }, kComesWithinMs));
    for (const QString id : {"a", "b"}) {
        QCOMPARE(bed.value(id, "STATUS").toInt(), 1);
        QVERIFY2(bed.value(id, "ERRORDESC").toString().startsWith(reason),
                 qPrintable(bed.value(id, "ERRORDESC").toString()));
    }
    // One toast for the outage, naming the file that failed first.
    QCOMPARE(log.count(QStringLiteral("UploadManager toast: \"文件")), 1);
    QVERIFY(log.contains(QStringLiteral(".mp4上传失败:") + reason));
    const QJsonArray list = manager.loadUploadingList("").value("list").toArray();
    QCOMPARE(list.size(), 2);
    QVERIFY(list.first().toObject().value("errorDesc").toString().startsWith(reason));
    {
        // Each file's restarts came at least 150, 300, 600 and 1200 ms after its attempt before.
        QMutexLocker locker(&mutex);
        // With both files restarting together, the sorted times interleave: indices 2n and 2n+1
        // hold the n-th attempts of the two files. Comparing index 2n with 2(n-1) measures one
        // restart gap, allowing 20 ms of timer slack. For n = 3 the gap must be at least (150 <<
        // 2) - 20 = 580 ms.
        QList<qint64> first = attempts.mid(0, 10);
        std::sort(first.begin(), first.end());
        // The two files go together: take every second attempt.
        for (int n = 1; n < 5; ++n) {
            const qint64 gap = first.at(2 * n) - first.at(2 * (n - 1));
            QVERIFY2(gap >= (firstDelay << (n - 1)) - 20, qPrintable(QStringLiteral("restart %1 after %2 ms").arg(n).arg(gap)));
        }
    }
    // While the platform stays down it is asked now and then whether it answers; no file is
    // sent meanwhile, and nothing more is told.
    const int toasts = log.count(QStringLiteral("UploadManager toast: \"文件"));
    // Two heartbeat questions show the waiting has gone on past a period. The attempt count
    // staying at ten shows no file was sent in between.
    QVERIFY(QTest::qWaitFor([&] { return bed.server.requestsTo("/api/survivalNotice").size() >= 2; }, kComesWithinMs));
    {
        QMutexLocker locker(&mutex);
        QCOMPARE(attempts.size(), 10);
    }
    // Once the platform answers, both tasks go on by themselves and finish, with no further toast.
    down = false;
    QVERIFY(QTest::qWaitFor([&] { return bed.value("a", "STATUS").toInt() == 6 && bed.value("b", "STATUS").toInt() == 6; },
                            kComesWithinMs));
    QVERIFY(waitUntilIdle(manager));
    QCOMPARE(log.count(QStringLiteral("UploadManager toast: \"文件")), toasts);
    QCOMPARE(bed.platform.assembled("b"), QByteArray("defg"));
}

// The platform does not answer: the first failure says so at once, long before the restarts
// have run out, and the other file of the outage adds no toast of its own.
void TestUploadManager::outageSaysSoAtOnce()
{
    UploadTestBed bed;
    QVERIFY(bed.ready);
    retryUploadMaxCount = 3;
    // Restart delays of ten minutes keep any restart out of the case, so only the first failure of
    // each file is seen.
    UploadManager::setRetryDelays(600000, 600000);
    bed.platform.chunkFault = [](int, FakePlatformServer::Reply *reply) {
        reply->drop = true;
        return true;
    };
    QVERIFY(bed.insertTask("a", bed.makeFile("a.mp4", "abc")));
    QVERIFY(bed.insertTask("b", bed.makeFile("b.mp4", "defg")));
    LogCapture log;
    UploadManager manager(nullptr);
    manager.startUpload("a,b");
    // Both have failed once and wait for their first restart.
    QVERIFY(QTest::qWaitFor([&] { return bed.value("a", "STATUS").toInt() == 1 && bed.value("b", "STATUS").toInt() == 1; },
                            kComesWithinMs));
    // One toast, for the first failure, carrying the no-answer message; the second file's failure
    // adds none.
    QCOMPARE(log.count(QStringLiteral("UploadManager toast: \"文件")), 1);
    QVERIFY(log.contains(QStringLiteral(".mp4上传失败:平台无应答,请检查网络,平台恢复后将自动继续上传")));
}

// A file whose chunk the platform takes and never answers fails while the platform answers:
// the fault is the file's, and it does not wait for the platform. Another one fails while the
// platform is down and goes on once it answers again; the stalled one is not sent again.
void TestUploadManager::silentTaskDoesNotHoldAnOutage()
{
    UploadTestBed bed;
    QVERIFY(bed.ready);
    // A stall of 300 ms fails a chunk without progress. The guard sets the 60000 ms value back
    // even if a check fails.
    UploadManager::setRetryDelays(60, 200);
    UploadThread::setStallTimeoutMs(300);
    const auto restore = qScopeGuard([] { UploadThread::setStallTimeoutMs(60000); });
    std::atomic<bool> down{false};
    // Chunks of 5 MiB: only the silent file has a second one.
    bed.platform.chunkFault = [&down](int chunk, FakePlatformServer::Reply *reply) {
        if (chunk == 1) {
            reply->stall = true;
        } else if (down) {
            reply->drop = true;
        } else {
            return false;
        }
        return true;
    };
    bed.server.route("*", "/api/survivalNotice", [&down](const FakePlatformServer::Request &) {
        FakePlatformServer::Reply reply;
        reply.body = "{}";
        reply.drop = down;
        return reply;
    });
    QVERIFY(bed.insertTask("s", bed.makeFile("s.mp4", UploadTestBed::randomBytes(5242880 + 10))));
    QVERIFY(bed.insertTask("a", bed.makeFile("a.mp4", "abc")));
    LogCapture log;
    // Counting this log line shows whether s was started again later.
    const QString silentStarts = QStringLiteral("UploadManager start id: \"s\"");
    UploadManager manager(nullptr);
    manager.startUpload("s");
    // s stalls while the platform answers, so it fails for good with the stall message after one
    // start.
    QVERIFY(QTest::qWaitFor([&] { return bed.value("s", "STATUS").toInt() == 1; }, kComesWithinMs));
    QCOMPARE(bed.value("s", "ERRORDESC").toString(), QStringLiteral("上传长时间无进展"));
    QCOMPARE(log.count(silentStarts), 1);

    // Now the platform is down and a fails with the no-answer message. Once down is cleared a goes
    // on without a new start call, while s stays failed and is not restarted.
    down = true;
    manager.startUpload("a");
    QVERIFY(QTest::qWaitFor([&] { return bed.value("a", "STATUS").toInt() == 1; }, kComesWithinMs));
    QVERIFY2(bed.value("a", "ERRORDESC").toString().startsWith(QStringLiteral("平台无应答")),
             qPrintable(bed.value("a", "ERRORDESC").toString()));
    down = false;
    QVERIFY(QTest::qWaitFor([&] { return bed.value("a", "STATUS").toInt() == 6; }, kComesWithinMs));
    QCOMPARE(bed.platform.assembled("a"), QByteArray("abc"));
    QVERIFY(waitUntilIdle(manager));
    QCOMPARE(bed.value("s", "STATUS").toInt(), 1);
    QCOMPARE(log.count(silentStarts), 1);
}

// Uploads and downloads wait for the platform at once: it is asked whether it answers once a
// period, not once per queue.
void TestUploadManager::platformAskedOncePerPeriod()
{
    UploadTestBed bed;
    QVERIFY(bed.ready);
    const int period = 400;
    // Here the second argument is the period for asking whether the platform answers, 400 ms.
    UploadManager::setRetryDelays(60, period);
    bed.platform.chunkFault = [](int, FakePlatformServer::Reply *reply) {
        reply->drop = true;
        return true;
    };
    QMutex mutex;
    QList<qint64> asked;
    QElapsedTimer clock;
    clock.start();
    // The heartbeat records each question's time and always answers 503, so both queues keep
    // waiting for the whole case.
    bed.server.route("*", "/api/survivalNotice", [&](const FakePlatformServer::Request &) {
        QMutexLocker locker(&mutex);
        asked << clock.elapsed();
        FakePlatformServer::Reply reply;
        reply.status = 503; // the gateway says the platform is away
        return reply;
    });
    QVERIFY(bed.insertTask("a", bed.makeFile("a.mp4", "abc")));
    LogCapture log;
    {
        UploadManager manager(nullptr);
        // The download queue keeps its waiting rows the same way.
        PlatformOutage downloads(&WebNet::askPlatform,
                                 {[](const QStringList &ids) { return ids; }, [](const QStringList &) {}});
        manager.startUpload("a");
        QVERIFY(QTest::qWaitFor([&] { return bed.value("a", "STATUS").toInt() == 1 && manager.taskCount() == 0; }, kComesWithinMs));
        // Noting a download while the upload queue already waits puts both queues on the platform
        // at once.
        downloads.note("d1");
        QVERIFY(QTest::qWaitFor([&] {
            QMutexLocker locker(&mutex);
            return asked.size() >= 6;
        }, kComesWithinMs));
    }
    QMutexLocker locker(&mutex);
    // Five periods between the first question and the sixth; asked by each queue, they would
    // come in pairs, two periods apart. (A late tick shortens the gap to the next one.)
    QVERIFY2(asked.at(5) - asked.at(0) >= 7 * period / 2,
             qPrintable(QStringLiteral("six questions in %1 ms").arg(asked.at(5) - asked.at(0))));
    const int questions = asked.size();
    locker.unlock();
    // Every question has had its answer before the case ends.
    QTRY_COMPARE(log.count(QStringLiteral("WebNet the platform answers: false")), questions);
}

void TestUploadManager::usersOwnTryIsTold_data()
{
    QTest::addColumn<bool>("reserved");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("told");
    // A row with a destination path is already reserved, so a try goes straight to the chunk
    // upload. The other row first asks for a reservation, and its toast names that step.
    QTest::newRow("file") << true << QStringLiteral("/plupload/plupload/upload2")
                          << QStringLiteral("UploadManager toast: \"文件o.mp4上传失败:平台暂不可用(HTTP 503)");
    QTest::newRow("reservation") << false << QStringLiteral("/vun/api/app/appoinment")
                                 << QStringLiteral("UploadManager toast: \"预约空间失败:平台暂不可用(HTTP 503)");
}

// 开始 and 一键重试 on a file that waits for the platform try it at once, and the user is told
// when the try fails, although the outage was told before and its other failures say nothing.
void TestUploadManager::usersOwnTryIsTold()
{
    QFETCH(bool, reserved);
    QFETCH(QString, asked);
    QFETCH(QString, told);
    UploadTestBed bed;
    QVERIFY(bed.ready);
    // No automatic try within the case.
    UploadManager::setRetryDelays(600000, 600000);
    const auto unavailable = [](FakePlatformServer::Reply *reply) {
        reply->status = 503;
        reply->contentType = "text/html";
        reply->body = "<html><body><h1>503 Service Temporarily Unavailable</h1></body></html>";
    };
    bed.platform.chunkFault = [&](int, FakePlatformServer::Reply *reply) {
        unavailable(reply);
        return true;
    };
    bed.server.route("POST", "/vun/api/app/appoinment", [&](const FakePlatformServer::Request &) {
        FakePlatformServer::Reply reply;
        unavailable(&reply);
        return reply;
    });
    // An empty DESTFILEPATH leaves the row unreserved.
    QVariantMap columns;
    if (!reserved)
        columns.insert("DESTFILEPATH", QString());
    QVERIFY(bed.insertTask("o1", bed.makeFile("o.mp4", "abc"), columns));
    LogCapture log;
    UploadManager manager(nullptr);
    // A try has ended when the chosen path has had exactly that many requests, the row is failed
    // and nothing runs.
    const auto triesEnded = [&](int tries) {
        return bed.server.requestsTo(asked).size() == tries && bed.value("o1", "STATUS").toInt() == 1
               && manager.taskCount() == 0;
    };
    manager.startUpload("o1");
    QTRY_VERIFY_WITH_TIMEOUT(triesEnded(1), kComesWithinMs);
    QTRY_COMPARE(log.count(told), 1);
    // A start with the second argument true and the retry() below each make a new try, and each
    // new failure is toasted again. No try reports the platform as answering again.
    manager.startUpload("o1", true);
    QTRY_VERIFY_WITH_TIMEOUT(triesEnded(2), kComesWithinMs);
    QTRY_COMPARE_WITH_TIMEOUT(log.count(told), 2, kComesWithinMs);
    manager.retry();
    QTRY_VERIFY_WITH_TIMEOUT(triesEnded(3), kComesWithinMs);
    QTRY_COMPARE_WITH_TIMEOUT(log.count(told), 3, kComesWithinMs);
    QVERIFY(!log.contains(QStringLiteral("the platform answers again")));
    QVERIFY(waitUntilIdle(manager));
}

void TestUploadManager::tokenThatDidNotCome_data()
{
    // Status 0 means the token request's connection is dropped with no answer. Any other value is
    // the HTTP status sent with the body.
    QTest::addColumn<int>("status"); // of the token's answer; 0: none, the connection closes
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("reason");
    // Missing rather than refused: the uploads wait for the platform and go on by themselves.
    QTest::addColumn<bool>("waits");
    const QString promise = QStringLiteral(",平台恢复后将自动继续上传");
    QTest::newRow("no answer") << 0 << QByteArray() << QStringLiteral("获取上传认证失败:平台无应答") + promise << true;
    QTest::newRow("gateway 503 page") << 503 << QByteArray("<html><h1>503 Service Temporarily Unavailable</h1></html>")
                                      << QStringLiteral("获取上传认证失败:平台暂不可用(HTTP 503)") + promise << true;
    QTest::newRow("500 page") << 500 << QByteArray("<html><h1>Internal Server Error</h1></html>")
                              << QStringLiteral("获取上传认证失败:平台处理请求时出错(HTTP 500)") + promise << true;
    QTest::newRow("200 not JSON") << 200 << QByteArray("<html>portal</html>")
                                  << QStringLiteral("获取上传认证失败:平台的应答无法识别(HTTP 200)") + promise << true;
    QTest::newRow("answered without a token") << 200 << QByteArray(R"({"token":""})")
                                              << QStringLiteral("获取大文件认证失败,不允许上传文件,请检查后端网关配置")
                                              << false;
}

// The start-up got no upload token: an upload over HTTP asks for it when it needs it, and waits
// in its row with the reason while none comes. A token that did not come (no answer, an error
// page, an answer that is not JSON) is asked for again once the platform answers, and the
// uploads go on by themselves; a platform that answers without one fails them for good, told
// once, until the user tries again.
void TestUploadManager::tokenThatDidNotCome()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, reason);
    QFETCH(bool, waits);
    UploadTestBed bed;
    QVERIFY(bed.ready);
    // Clearing the global token makes every upload ask for one when it starts.
    strUploadToken.clear();
    UploadManager::setRetryDelays(60, 200);
    std::atomic<bool> issued{false};
    // Until issued is set the token request fails in the row's way; afterwards it returns the test
    // bed's token.
    bed.server.route("GET", kUploadTokenPath, [&](const FakePlatformServer::Request &) {
        FakePlatformServer::Reply reply;
        if (issued) {
            reply.body = QByteArray(R"({"token":")") + UploadTestBed::kToken + "\"}";
        } else {
            reply.drop = status == 0;
            reply.status = status;
            reply.body = body;
            // An HTML body gets an HTML content type, so the "not JSON" case differs only in its
            // body.
            reply.contentType = body.startsWith('<') ? "text/html" : "application/json";
        }
        return reply;
    });
    // The rest of the platform answers, but while nothing does.
    bed.server.route("*", "/api/survivalNotice", [&](const FakePlatformServer::Request &) {
        FakePlatformServer::Reply reply;
        reply.body = "{}";
        // The heartbeat fails only in the no-answer case, so in the other cases the platform is
        // seen as answering and the token is asked for again.
        reply.drop = status == 0 && !issued;
        return reply;
    });
    // One file reserved before, one to reserve first.
    QVERIFY(bed.insertTask("a", bed.makeFile("a.mp4", "abc")));
    QVERIFY(bed.insertTask("b", bed.makeFile("b.mp4", "defg"), {{"DESTFILEPATH", QString()}}));
    LogCapture log;
    UploadManager manager(nullptr);
    manager.startUpload("a,b");
    const auto failedWithReason = [&](const char *id) {
        return bed.value(id, "STATUS").toInt() == 1 && bed.value(id, "ERRORDESC").toString() == reason;
    };
    QTRY_VERIFY_WITH_TIMEOUT(failedWithReason("a") && failedWithReason("b") && manager.taskCount() == 0, kComesWithinMs);
    // One toast for the whole failure, although two tasks failed.
    QTRY_COMPARE(log.count(QStringLiteral("UploadManager toast: \"") + reason), 1);
    const QJsonArray rows = manager.loadUploadingList("").value("list").toArray();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.first().toObject().value("errorDesc").toString(), reason);
    if (waits) {
        // Whether the platform answers is asked each period; while it answers all but the token,
        // the token is asked for again, and the same failure is told no more.
        QTRY_VERIFY_WITH_TIMEOUT(bed.server.requestsTo("/api/survivalNotice").size() >= 2, kComesWithinMs);
        // With no answer the heartbeat itself fails, so the token is not asked for again until it
        // answers. In the other cases the token is asked for at least three times in all.
        if (status != 0)
            QTRY_VERIFY_WITH_TIMEOUT(bed.server.requestsTo(kUploadTokenPath).size() >= 3, kComesWithinMs);
    }
    QCOMPARE(bed.server.requestsTo("/plupload/plupload/addFile").size(), 0);
    // Once a token is issued, waiting uploads go on by themselves. A token refused outright does
    // not, and only the user's own start asks again.
    issued = true;
    if (waits) {
        QTRY_VERIFY_WITH_TIMEOUT(bed.value("a", "STATUS").toInt() == 6 && bed.value("b", "STATUS").toInt() == 6, kComesWithinMs);
        QCOMPARE(bed.platform.assembled("a"), QByteArray("abc"));
        QCOMPARE(bed.platform.assembled("b"), QByteArray("defg"));
        QCOMPARE(log.count(QStringLiteral("UploadManager toast: \"") + reason), 1);
    } else {
        // Nothing goes on by itself: the user's 开始 of one file asks again and sends it, while
        // the other keeps its reason.
        const int asked = bed.server.requestsTo(kUploadTokenPath).size();
        manager.startUpload("a", true);
        QTRY_VERIFY_WITH_TIMEOUT(bed.value("a", "STATUS").toInt() == 6, kComesWithinMs);
        // Exactly one more token request, made by the user's start of a; b keeps its reason and
        // the heartbeat was never asked.
        QCOMPARE(bed.server.requestsTo(kUploadTokenPath).size(), asked + 1);
        QVERIFY(failedWithReason("b"));
        QCOMPARE(bed.server.requestsTo("/api/survivalNotice").size(), 0);
    }
    QVERIFY(waitUntilIdle(manager));
}

void TestUploadManager::loginResetsInterruptedTasks()
{
    UploadTestBed bed;
    QVERIFY(bed.ready);
    const QString f = bed.makeFile("a.mp4", "abc");
    // Rows with status 4 (uploading) and 5 are left from an interrupted run. init() must start
    // them again, but not another user's status-4 row.
    QVERIFY(bed.insertTask("u", f, {{"STATUS", 4}}));
    QVERIFY(bed.insertTask("m", f, {{"STATUS", 5}}));
    QVERIFY(bed.insertTask("done", f, {{"STATUS", 6}}));
    QVERIFY(bed.insertTask("other", f, {{"STATUS", 4}, {"CREATEUSERID", "U2"}}));
    UploadManager manager(nullptr);
    QSignalSpy refresh(&manager, &UploadManager::refresh);
    manager.init();
    // init() emits one refresh, and the counts already include the two interrupted rows as running
    // and the finished row.
    QCOMPARE(refresh.size(), 1);
    QCOMPARE(manager.finishedCount(), 1L);
    QCOMPARE(manager.runningCount(), 2L);
    QVERIFY(QTest::qWaitFor([&] { return bed.value("u", "STATUS").toInt() == 6 && bed.value("m", "STATUS").toInt() == 6; },
                            kComesWithinMs));
    QVERIFY(waitUntilIdle(manager));
    QCOMPARE(bed.value("other", "STATUS").toInt(), 4);
}

// Two accounts of the computer share the database: B's login, the start of the next waiting
// tasks, B's retry, start and clear act on B's rows only, and every file goes out with B's token.
void TestUploadManager::anotherUsersRowsAreLeftAlone()
{
    UploadTestBed bed;
    QVERIFY(bed.ready);
    maxUploadTaskCount = 1;
    const QString f = bed.makeFile("a.mp4", "abc");
    // Each account gets a waiting row, a next row, a failed row and a finished row, under prefixes
    // a- for U1 and b- for U2.
    for (const QString user : {"U1", "U2"}) {
        const QString p = user == QLatin1String("U1") ? "a-" : "b-";
        QVERIFY(bed.insertTask(p + "wait", bed.makeFile(p + "wait.mp4", "a"), {{"CREATEUSERID", user}}));
        QVERIFY(bed.insertTask(p + "next", bed.makeFile(p + "next.mp4", "ab"), {{"CREATEUSERID", user}}));
        QVERIFY(bed.insertTask(p + "fail", f, {{"CREATEUSERID", user}, {"STATUS", 1}}));
        QVERIFY(bed.insertTask(p + "done", f, {{"CREATEUSERID", user}, {"STATUS", 6}}));
    }
    // A U2 row of tenant T2. It must not be started, because it belongs to another tenant than the
    // login.
    QVERIFY(bed.insertTask("t2-wait", f, {{"TENANTID", "T2"}, {"CREATEUSERID", "U2"}}));
    loginUser->userId = QStringLiteral("U2");
    loginUser->userName = QStringLiteral("bob");
    strUploadToken = QStringLiteral("token-of-bob");

    UploadManager manager(nullptr);
    manager.init();
    // Running are b-wait, b-next and b-fail; finished is b-done. The a- rows and the T2 row are
    // not counted.
    QCOMPARE(manager.runningCount(), 3L);
    QCOMPARE(manager.finishedCount(), 1L);
    QVERIFY(QTest::qWaitFor([&] {
        return bed.value("b-wait", "STATUS").toInt() == 6 && bed.value("b-next", "STATUS").toInt() == 6;
    }, kComesWithinMs));
    QVERIFY(waitUntilIdle(manager));
    // The retry restarts U2's failed row only. The start call names U1's rows, and those are left
    // alone.
    manager.retry();
    manager.startUpload("a-wait,a-fail", true);
    QVERIFY(QTest::qWaitFor([&] { return bed.value("b-fail", "STATUS").toInt() == 6; }, kComesWithinMs));
    QVERIFY(waitUntilIdle(manager));
    // Clearing finished rows removes only U2's, so b-done and b-wait are gone while a-done stays.
    manager.clearUploadTaskByStatus("6", "");

    QSet<QString> sent;
    for (const FakePlatformServer::Request &r : bed.server.requestsTo("/plupload/plupload/addFile")) {
        // Every announced file carries the token set for bob above.
        QCOMPARE(r.header("X-Access-Token"), QByteArray("token-of-bob"));
        for (const FakePlatformServer::Part &part : FakePlatformServer::multipartParts(r)) {
            if (part.name() == "fileId")
                sent.insert(QString::fromUtf8(part.data));
        }
    }
    QCOMPARE(sent, (QSet<QString>{"b-wait", "b-next", "b-fail"}));
    for (const QJsonObject &registration : bed.platform.registrations())
        QVERIFY(!QJsonDocument(registration).toJson().contains("res-a-"));
    QCOMPARE(bed.value("a-wait", "STATUS").toInt(), 2);
    QCOMPARE(bed.value("a-next", "STATUS").toInt(), 2);
    QCOMPARE(bed.value("a-fail", "STATUS").toInt(), 1);
    // a-fail is still failed with an empty ERRORDESC, so the retry did not touch it.
    QVERIFY(bed.value("a-fail", "ERRORDESC").toString().isEmpty());
    QCOMPARE(bed.value("a-done", "STATUS").toInt(), 6);
    QCOMPARE(bed.value("t2-wait", "STATUS").toInt(), 2);
    QVERIFY(!bed.value("b-done", "ID").isValid());
    QVERIFY(!bed.value("b-wait", "ID").isValid());
}

void TestUploadManager::lists()
{
    UploadTestBed bed;
    QVERIFY(bed.ready);
    const QString f = bed.makeFile("a.mp4", "abc");
    // w has an empty relative folder and v has show\day1. The list paths show how each is appended
    // to the base path of the test bed.
    QVERIFY(bed.insertTask("w", f, {{"RELATIVEFOLDER", ""}}));
    QVERIFY(bed.insertTask("v", f, {{"ISVASEPARATE", 1}, {"TOTALFILESIZE", 900}, {"TOTALUPLOADEDSIZE", 300},
                                    {"RELATIVEFOLDER", "show\\day1"}, {"STATUS", 3}}));
    QVERIFY(bed.insertTask("d", f, {{"STATUS", 6}, {"FINISHED", "2026-12-14 12:00:00"}}));
    QVERIFY(bed.insertTask("imp", f, {{"STATUS", 2}, {"SOURCE", "Import"}}));
    UploadManager manager(nullptr);
    const QJsonObject running = manager.loadUploadingList("");
    // Counted in the table for both sources, and listed as counted.
    QCOMPARE(running.value("runningCount").toString(), QStringLiteral("3"));
    QCOMPARE(running.value("finishedCount").toString(), QStringLiteral("1"));
    const QJsonArray list = running.value("list").toArray();
    QCOMPARE(list.size(), 3);
    QJsonObject w, v;
    for (const QJsonValue &x : list) {
        const QString id = x.toObject().value("id").toString();
        if (id != "imp")
            (id == "w" ? w : v) = x.toObject();
    }
    QCOMPARE(w.value("path").toString(), QStringLiteral("\\公共资源\\A\\"));
    // A plain row shows its file's size, 3 bytes. The separate-audio row v shows its
    // TOTALFILESIZE, 900, and TOTALUPLOADEDSIZE, 300.
    QCOMPARE(w.value("fileSize").toInt(), 3);
    QCOMPARE(v.value("path").toString(), QStringLiteral("\\公共资源\\A\\show\\day1"));
    QCOMPARE(v.value("fileSize").toInt(), 900);
    QCOMPARE(v.value("uploadedSize").toInt(), 300);
    // Filtering by the source "Import" leaves only imp.
    QCOMPARE(manager.loadUploadingList("Import").value("list").toArray().size(), 1);
    const QJsonArray finished = manager.loadUploadFinishedList("");
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().toObject().value("finished").toString(), QStringLiteral("2026-12-14 12:00:00"));
    QCOMPARE(manager.finishedCount(), 1L);
    compareRowsWithList(manager.uploadFinishedRows(""), finished);
    compareRowsWithList(manager.uploadingRows("Import"), manager.loadUploadingList("Import").value("list").toArray());
    QObject *runningRows = manager.uploadingRows("");
    QCOMPARE(runningRows->property("runningCount"), QVariant(QStringLiteral("3")));
    QCOMPARE(runningRows->property("finishedCount"), QVariant(QStringLiteral("1")));
    compareRowsWithList(runningRows, list);
    // A finished row is read when first shown: one deleted since the list was read keeps only its id.
    const QScopedPointer<TaskListRows> rows(qobject_cast<TaskListRows *>(manager.uploadFinishedRows("")));
    QSqlQuery(bed.raw).exec("delete from TSK_UPLOAD where ID='d'");
    QCOMPARE(rows->count(), 1);
    QCOMPARE(rows->at(0), QVariantMap({{"id", QStringLiteral("d")}}));
    QCOMPARE(rows->indexOfId("d"), 0);

    maxUploadTaskCount = 0;
    // A limit of zero is reported as 1.
    QCOMPARE(manager.maxUploadTaskCount(), 1);
    maxUploadTaskCount = 2;
    // With a limit of 2, a submission of two is allowed and one of three is not.
    QVERIFY(manager.canSubmitUploadTask(2));
    QVERIFY(!manager.canSubmitUploadTask(3));
    QVERIFY(manager.currentFileNameIsFolder(bed.files.path()));
    QVERIFY(!manager.currentFileNameIsFolder(f));
}

void TestUploadManager::folderFiles()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("c"));
    // The file b has no dot and is left out. Files directly in the folder come before the
    // subfolder's, and a.mp4 sorts before B.txt regardless of case.
    for (const QString name : {"a.mp4", "b", "c/d.wav", "B.txt"}) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    UploadManager manager(nullptr);
    QCOMPARE(manager.recursFolderToAllFilesPath(dir.path()),
             (QJsonArray{dir.path() + "/a.mp4", dir.path() + "/B.txt", dir.path() + "/c/d.wav"}));
    // A folder that does not exist lists nothing and gives an empty array.
    QCOMPARE(manager.recursFolderToAllFilesPath(dir.filePath("none")), QJsonArray());
}

void TestUploadManager::ingestLink()
{
    UploadManager manager(nullptr);
    // The first link sets tenantID and taskName. The second does not carry them, so they keep the
    // first link's values while the other fields are replaced.
    manager.parseEKOLTProtocolParam("ekolt://transfertask/ingest?tenantID=T0&taskName=N");
    manager.parseEKOLTProtocolParam(
        "ekolt://transfertask/ingest?xmlPath=C:\\jobs\\a.xml&taskID=T1&userName=%E7%94%A8%E6%88%B7");
    const KoltProtocolParam &p = manager.koltProtocolParam();
    QCOMPARE(p.protocolPrefix, QStringLiteral("ekolt://transfertask/ingest"));
    QCOMPARE(p.xmlPath, QStringLiteral("C:\\jobs\\a.xml"));
    QCOMPARE(p.taskId, QStringLiteral("T1"));
    // The userName value is percent-encoded UTF-8 and is decoded when parsed.
    QCOMPARE(p.userName, QStringLiteral("用户"));
    QCOMPARE(p.tenantId, QStringLiteral("T0"));
    QCOMPARE(p.taskName, QStringLiteral("N"));
}

namespace {

// Writes the ingest metadata file. Each file becomes one INGESTFILE element with its name and full
// path, inside the CDATA of taskInfo, and the path of meta.xml is returned.
QString writeMetadata(const UploadTestBed &bed, const QStringList &files)
{
    QString ingest;
    for (const QString &f : files)
        ingest += QStringLiteral("<INGESTFILE enumFileType=\"1\" strFileName=\"%1\" strLocalFullFileName=\"%2\"/>")
                      .arg(QFileInfo(f).fileName(), f);
    const QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Root><MetaData><Object ObjectID=\"R9\" ObjectName=\"节目\" "
        "ParentID=\"P\" RootID=\"RT\" CCID=\"视音频\" Type=\"5\" InPoint=\"10\" OutPoint=\"20\" Duration=\"10\"/>"
        "<programCode>PC</programCode><source>Import</source><importConfigId>scp7</importConfigId>"
        "<folderId>f7</folderId><domainType>1</domainType><tags>t1</tags>"
        "<taskInfo><![CDATA[<TASK><FILES>%1</FILES></TASK>]]></taskInfo></MetaData></Root>")
                            .arg(ingest);
    return bed.makeFile("meta.xml", xml.toUtf8());
}

} // namespace

void TestUploadManager::ingestCommand()
{
    UploadTestBed bed;
    QVERIFY(bed.ready);
    bed.server.routeReply("POST", "/vun/api/app/appoinment", FakePlatformServer::Reply{200, "{}", {}, "application/json", 0, true, -1});
    const QStringList files{bed.makeFile("v.mxf", "v"), bed.makeFile("a1.wav", "1"), bed.makeFile("a2.wav", "2")};
    const QString xml = writeMetadata(bed, files);
    UploadManager manager(nullptr);
    manager.init();
    // The task id is given with spaces around it, and the row is written under "TASK1" without
    // them.
    manager.messageReceived("ekolt://transfertask/ingest?xmlPath=" + xml + "&taskID= TASK1 &userID=U1&tenantID=T1");
    // One main row and two audio children marked ISVASEPARATE: three files, three rows.
    QCOMPARE(bed.rowCount(), 3);
    QCOMPARE(bed.value("TASK1", "PARENTID").toString(), QString(""));
    QCOMPARE(bed.value("TASK1", "SOURCE").toString(), QStringLiteral("Import"));
    // The metadata holds a tags element, yet the ingest row's TAGS is empty.
    QCOMPARE(bed.value("TASK1", "TAGS").toString(), QString(""));
    QCOMPARE(bed.value("TASK1", "SCPINID").toString(), QStringLiteral("scp7"));
    QCOMPARE(bed.value("TASK1", "TARGETFOLDERID").toString(), QStringLiteral("f7"));
    QCOMPARE(bed.value("TASK1", "DOMAINTYPE").toInt(), 1);
    QCOMPARE(bed.value("TASK1", "RESOURCEID").toString(), QStringLiteral("R9"));
    QCOMPARE(bed.value("TASK1", "ISVASEPARATE").toInt(), 1);
    // The metadata is stored again as the MetaData element alone, under an XML declaration that
    // names UTF-16.
    QVERIFY(bed.value("TASK1", "METADATAINFO").toString().startsWith(
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?><MetaData>"));
    QVERIFY(bed.value("TASK1", "METADATAINFO").toString().endsWith("</MetaData>"));
    QVERIFY(bed.value("TASK1", "TASKINFO").toString().contains("INGESTFILE"));
    const QJsonObject extension = QJsonDocument::fromJson(bed.value("TASK1", "EXTENSIONINFO").toByteArray()).object();
    // programType and hdFlag are -1. resourceType 5 comes from the Type attribute, and programCode
    // and rootId come from their elements.
    QCOMPARE(extension.value("programType").toInt(), -1);
    QCOMPARE(extension.value("hdFlag").toInt(), -1);
    QCOMPARE(extension.value("resourceType").toInt(), 5);
    QCOMPARE(extension.value("programCode").toString(), QStringLiteral("PC"));
    QCOMPARE(extension.value("rootId").toString(), QStringLiteral("RT"));
    QSqlQuery q(bed.raw);
    QVERIFY(q.exec("select count(*) from TSK_UPLOAD where PARENTID='TASK1' and ISVASEPARATE=1"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 2);
    // Once the job is written, the stored link's task id is cleared.
    QVERIFY(manager.koltProtocolParam().taskId.isEmpty());
}

void TestUploadManager::ingestCommandWaitsForLogin()
{
    UploadTestBed bed;
    QVERIFY(bed.ready);
    bed.server.routeReply("POST", "/vun/api/app/appoinment", FakePlatformServer::Reply{200, "{}", {}, "application/json", 0, true, -1});
    const QString xml = writeMetadata(bed, {bed.makeFile("v.mxf", "v")});
    const QString link = "ekolt://transfertask/ingest?xmlPath=" + xml + "&taskID=TASK1&userID=U1&tenantID=T1";
    // With no logged-in user, processing the parsed link writes nothing. The job is written by the
    // init() after login, under that user's ids.
    loginUser->userId.clear();
    loginUser->tenantId.clear();
    UploadManager manager(nullptr);
    manager.parseEKOLTProtocolParam(link);
    manager.processEkoltProtocolParamToAddTsk();
    QCOMPARE(bed.rowCount(), 0);
    loginUser->userId = "U1";
    loginUser->tenantId = "T1";
    manager.init();
    QCOMPARE(bed.rowCount(), 1);
    QCOMPARE(bed.value("TASK1", "CREATEUSERID").toString(), QStringLiteral("U1"));
    QCOMPARE(bed.value("TASK1", "TENANTID").toString(), QStringLiteral("T1"));
    // No ISVASEPARATE with one file.
    QCOMPARE(bed.value("TASK1", "ISVASEPARATE").toInt(), 0);
}

void TestUploadManager::ingestCommandRefusals_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("rows");
    // Each row gives the text the message box would show, as captured by BoxCloser, and the number
    // of rows expected. The last row's metadata lists a folder next to the file: one row is
    // written and no box is shown.
    QTest::newRow("no task id") << "userID=U1&tenantID=T1" << "错误|taskId is empty" << 0;
    QTest::newRow("another user") << "taskID=T&userID=U2&tenantID=T1" << "错误|ingest user is not the logged-in user" << 0;
    QTest::newRow("another tenant") << "taskID=T&userID=U1&tenantID=T2" << "错误|ingest user is not the logged-in user" << 0;
    QTest::newRow("missing metadata") << "taskID=T&userID=U1&xmlPath=/nonexistent/m.xml" << "错误|xmlPath file /nonexistent/m.xml is not exists" << 0;
    QTest::newRow("folder among the files") << "taskID=T&userID=U1&tenantID=T1&META" << "" << 1;
}

void TestUploadManager::ingestCommandRefusals()
{
    QFETCH(QString, query);
    QFETCH(QString, box);
    QFETCH(int, rows);
    UploadTestBed bed;
    QVERIFY(bed.ready);
    bed.server.routeReply("POST", "/vun/api/app/appoinment", FakePlatformServer::Reply{200, "{}", {}, "application/json", 0, true, -1});
    const QString xml = writeMetadata(bed, {bed.makeFile("v.mxf", "v"), bed.files.path()});
    // META stands for the xmlPath of the file written above. Only the last row uses it.
    query.replace("META", "xmlPath=" + xml);
    UploadManager manager(nullptr);
    manager.init();
    BoxCloser closer;
    manager.messageReceived("ekolt://transfertask/ingest?" + query);
    QCOMPARE(closer.text, box);
    QCOMPARE(bed.rowCount(), rows);
    // A datagram-like text without the command is ignored.
    manager.messageReceived("ekolt://downloadTask/cre?guid=1");
    QCOMPARE(bed.rowCount(), rows);
}

void TestUploadManager::ingestJobWithoutItsFirstFile_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<QString>("reason");
    // The reasons carry %1, filled with the first file's path. "missing" points at a path never
    // created, "not readable" drops the file's permissions, and "no file listed" writes metadata
    // without INGESTFILE.
    QTest::newRow("missing") << false << true << QStringLiteral("filePath file %1 is not exists");
    QTest::newRow("not readable") << true << true << QStringLiteral("无法读取本地文件,请检查文件是否存在及读取权限:%1");
    QTest::newRow("no file listed") << true << false << QStringLiteral("taskInfo has no INGESTFILE");
}

// The job's first file is gone or cannot be read, or it lists none: the job fails whole, with a
// message and a report, and leaves no rows that wait for a task that was never written.
void TestUploadManager::ingestJobWithoutItsFirstFile()
{
    QFETCH(bool, exists);
    QFETCH(bool, listed);
    QFETCH(QString, reason);
    UploadTestBed bed;
    QVERIFY(bed.ready);
    bed.server.routeReply("POST", "/vun/api/app/appoinment", FakePlatformServer::Reply{200, "{}", {}, "application/json", 0, true, -1});
    const QString first = exists ? bed.makeFile("v.mxf", "v") : bed.files.filePath("v.mxf");
    const QString xml = writeMetadata(
        bed, listed ? QStringList{first, bed.makeFile("a1.wav", "1"), bed.makeFile("a2.wav", "2")} : QStringList());
    ReadPermissionsApply apply;
    if (exists && listed) {
        // All permissions are removed from the first file. Processes that can still read it, such
        // as one with elevated rights, skip the case.
        QVERIFY(QFile::setPermissions(first, QFileDevice::Permissions()));
        if (ReadPermissionsApply::canRead(first))
            QSKIP("this process reads files whatever their permissions");
    }
    ReportReceiver receiver;
    UploadManager manager(nullptr);
    manager.setIngestReportPort(receiver.serverPort());
    manager.init();
    BoxCloser closer;
    manager.messageReceived("ekolt://transfertask/ingest?xmlPath=" + xml + "&taskID=T3&userID=U1&tenantID=T1");
    // The box and the report give the same reason. No row is written, so no row is left waiting
    // for a main task that does not exist.
    QCOMPARE(closer.text, QStringLiteral("错误|") + reason.arg(first));
    QCOMPARE(bed.rowCount(), 0);
    QCOMPARE(manager.runningCount(), 0L);
    QTRY_COMPARE(receiver.reports.size(), 1);
    const QByteArray report = receiver.reports.first();
    const QJsonObject body = QJsonDocument::fromJson(report.mid(report.indexOf("\r\n\r\n") + 4)).object();
    // The report's keys are taskID, status and "escription", spelled as the manager writes them;
    // reportBytes checks the same key. Status is 11, the failed-attempt value.
    QCOMPARE(body, (QJsonObject{{"taskID", "T3"}, {"status", 11}, {"escription", reason.arg(first)}}));
}

void TestUploadManager::ingestJobWhoseReservationFails_data()
{
    QTest::addColumn<bool>("platformDown");
    QTest::newRow("handed over while the platform is down") << true;
    QTest::newRow("reservation refused") << false;
}

// A job handed over while the platform is down fails its reservation for want of an answer and
// waits for the platform: when the platform is back on its port, the job is reserved, uploaded
// and reported done. A reservation the platform refuses fails the job for good, and the
// companion hears of that too.
void TestUploadManager::ingestJobWhoseReservationFails()
{
    QFETCH(bool, platformDown);
    UploadTestBed bed;
    QVERIFY(bed.ready);
    // Short restart delays and a 200 ms platform period, so the job is picked up soon after the
    // platform comes back.
    UploadManager::setRetryDelays(60, 200);
    if (!platformDown)
        bed.server.routeJson("POST", "/vun/api/app/appoinment", R"({"isOss":false,"uncPath":""})");
    const QStringList files{bed.makeFile("v.mxf", "video"), bed.makeFile("a1.wav", "left"), bed.makeFile("a2.wav", "right")};
    const QString xml = writeMetadata(bed, files);
    const quint16 port = bed.server.port();
    ReportReceiver receiver;
    UploadManager manager(nullptr);
    manager.setIngestReportPort(receiver.serverPort());
    manager.init();
    // Stopping the server after init() makes the reservation of the new job find no one listening.
    if (platformDown)
        bed.server.stop();
    manager.messageReceived("ekolt://transfertask/ingest?xmlPath=" + xml + "&taskID=TASK1&userID=U1&tenantID=T1");
    QTRY_COMPARE(bed.value("TASK1", "STATUS").toInt(), 1);
    const auto statuses = [&] { return receiver.statusesOf("TASK1"); };
    // Either way the companion is told of the failure once, with status 11.
    QTRY_COMPARE(statuses(), QList<int>{11});
    if (!platformDown) {
        QCOMPARE(bed.value("TASK1", "ERRORDESC").toString(), QStringLiteral("预约空间失败"));
        return;
    }
    QVERIFY2(bed.value("TASK1", "ERRORDESC").toString().startsWith(QStringLiteral("预约空间失败:平台无应答")),
             qPrintable(bed.value("TASK1", "ERRORDESC").toString()));
    // The server starts again on the port it had, so the manager reaches it at the same address
    // and the job goes on by itself.
    QVERIFY(bed.server.start(port));
    QVERIFY(QTest::qWaitFor([&] { return bed.value("TASK1", "STATUS").toInt() == 6; }, kComesWithinMs));
    QCOMPARE(bed.platform.assembled("TASK1"), QByteArray("video"));
    QSqlQuery q(bed.raw);
    QVERIFY(q.exec("select count(*) from TSK_UPLOAD where PARENTID='TASK1' and STATUS=6"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 2);
    // The end is reported as status 6 after the earlier 11.
    QTRY_COMPARE(statuses(), (QList<int>{11, 6}));
    QVERIFY(waitUntilIdle(manager));
}

void TestUploadManager::ingestJobHandedOverAgain_data()
{
    QTest::addColumn<QString>("firstUser"); // who was handed the job first
    QTest::addColumn<int>("status");        // what became of it
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("report"); // the status told the companion program again, 0 for none
    const QString known = QStringLiteral("错误|任务【TASK1】已存在,不再重复提交:");
    // Each row gives the status the first job is set to, the box shown on the second hand-over and
    // any status told again. A finished job is told 6 again, and its finish time appears in the
    // box.
    QTest::newRow("waiting") << "U1" << 2 << known + "等待上传" << 0;
    QTest::newRow("uploading") << "U1" << 4 << known + "正在上传" << 0;
    // A failed job goes on: nothing is refused, and its end is told when it comes.
    QTest::newRow("failed") << "U1" << 1 << "" << 0;
    QTest::newRow("finished") << "U1" << 6 << known + "已于2026-01-02 10:00:00上传完成" << 6;
    QTest::newRow("another account's job")
        << "U2" << 6 << "错误|任务【TASK1】的编号已被本机其他用户的任务使用,未提交" << 0;
}

// The same job handed over again: one job id is one job. Its rows stay as they are, and the
// user hears what became of it; the job of another account is not named to this one.
void TestUploadManager::ingestJobHandedOverAgain()
{
    QFETCH(QString, firstUser);
    QFETCH(int, status);
    QFETCH(QString, box);
    QFETCH(int, report);
    UploadTestBed bed;
    QVERIFY(bed.ready);
    bed.server.routeReply("POST", "/vun/api/app/appoinment", FakePlatformServer::Reply{200, "{}", {}, "application/json", 0, true, -1});
    const QString xml = writeMetadata(bed, {bed.makeFile("v.mxf", "v"), bed.makeFile("a1.wav", "1")});
    const QString link = "ekolt://transfertask/ingest?xmlPath=" + xml + "&taskID=TASK1&tenantID=T1&userID=";
    ReportReceiver receiver;
    UploadManager manager(nullptr);
    manager.setIngestReportPort(receiver.serverPort());
    manager.init();
    loginUser->userId = firstUser;
    // The first hand-over writes the job under firstUser, with the login switched to match, so the
    // job of another account is written under U2.
    manager.messageReceived(link + firstUser);
    QCOMPARE(bed.rowCount(), 2);
    // The main row is set to the chosen status and given a finish time and an error text, as if
    // the job had reached that point.
    QSqlQuery(bed.raw).exec(QStringLiteral("update TSK_UPLOAD set STATUS=%1, FINISHED='2026-01-02 10:00:00', "
                                           "ERRORDESC='预约空间失败' where ID='TASK1'").arg(status));

    loginUser->userId = QStringLiteral("U1");
    BoxCloser closer;
    // The second hand-over comes from U1 with the same task id. The box must match the row's
    // status, and no row may be added or changed.
    manager.messageReceived(link + "U1");
    QCOMPARE(closer.text, box);
    QCOMPARE(bed.rowCount(), 2);
    QSqlQuery q(bed.raw);
    QVERIFY(q.exec("select count(*), min(CREATEUSERID), min(STATUS), min(FINISHED) from TSK_UPLOAD where ID='TASK1'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    QCOMPARE(q.value(1).toString(), firstUser);
    QCOMPARE(q.value(2).toInt(), status);
    QCOMPARE(q.value(3).toString(), QStringLiteral("2026-01-02 10:00:00"));
    // A report sent after this one marks the end of what this hand-over sent.
    manager.callBackIngest("marker", 6, "success");
    QTRY_VERIFY(std::any_of(receiver.reports.cbegin(), receiver.reports.cend(),
                            [](const QByteArray &r) { return r.contains("\"marker\""); }));
    QCOMPARE(receiver.statusesOf("TASK1"), report ? QList<int>{report} : QList<int>());
}

void TestUploadManager::failedIngestJobFinishes_data()
{
    // Besides the two faults, resume picks how the job goes on: retry() on the same manager,
    // retry() on a new one, the same link handed over again, or the platform starting again.
    QTest::addColumn<QString>("fault");  // "500": the main file's chunks refused; "away": the platform goes
                                         // away in the middle of the main file
    QTest::addColumn<QString>("resume"); // what goes on with the job afterwards
    QTest::newRow("500, 一键重试") << "500" << "retry";
    QTest::newRow("500, 一键重试 after a restart") << "500" << "restart";
    QTest::newRow("500, handed over again") << "500" << "again";
    QTest::newRow("platform away, it answers again") << "away" << "answers";
}

// An ingest job of a main file and two audio files fails for good because of its main file,
// after the audio files were sent whole. Afterwards the job goes on from where it stood and
// finishes: the audio files are not sent again, the platform holds every file as it is on the
// disk, and the companion program hears of each failed attempt and of the end once.
void TestUploadManager::failedIngestJobFinishes()
{
    QFETCH(QString, fault);
    QFETCH(QString, resume);
    UploadTestBed bed;
    QVERIFY(bed.ready);
    retryUploadMaxCount = 3;
    UploadManager::setRetryDelays(40, 200);
    std::atomic<bool> failing{true};
    std::atomic<bool> cutReached{false};
    // Only the main file TASK1 is faulted, and only while failing is set. With "500" every chunk
    // of it fails; with "away" its second chunk never gets an answer.
    bed.platform.fileChunkFault = [&](const QString &fileId, int chunk, FakePlatformServer::Reply *reply) {
        if (fileId != QLatin1String("TASK1") || !failing)
            return false;
        if (fault == QLatin1String("500")) {
            reply->status = 500;
            reply->contentType = "text/html";
            reply->body = "<html><head><title>Error</title></head><body><h1>HTTP Status 500 - Internal Server "
                          "Error</h1></body></html>";
            return true;
        }
        if (chunk != 1)
            return false;
        // The second chunk of the main file never gets its answer: the platform goes away.
        reply->stall = true;
        cutReached = true;
        return true;
    };
    // Chunks are 5 MiB, so 5242880 + 1000 bytes makes two chunks, and the "away" fault falls on
    // the second. The two audio files fit in one chunk each.
    const QByteArray video = UploadTestBed::randomBytes(5242880 + 1000, 11);
    const QByteArray left = UploadTestBed::randomBytes(7000, 12);
    const QByteArray right = UploadTestBed::randomBytes(9000, 13);
    const QString xml = writeMetadata(
        bed, {bed.makeFile("c.mxf", video), bed.makeFile("c_A1.wav", left), bed.makeFile("c_A2.wav", right)});
    const QString link = "ekolt://transfertask/ingest?xmlPath=" + xml + "&taskID=TASK1&userID=U1&tenantID=T1";
    const quint16 port = bed.server.port();
    ReportReceiver receiver;
    const auto told = [&receiver] { return receiver.statusesOf("TASK1"); };
    QScopedPointer<UploadManager> manager(new UploadManager(nullptr));
    manager->setIngestReportPort(receiver.serverPort());
    manager->init();
    manager->messageReceived(link);
    QMap<QString, QByteArray> audio;
    {
        QSqlQuery q(bed.raw);
        // Maps each audio child's row id to the bytes of its file, matched by the file name stored
        // in the row.
        QVERIFY(q.exec("select ID, FILENAME from TSK_UPLOAD where PARENTID='TASK1'"));
        while (q.next())
            audio.insert(q.value(0).toString(), q.value(1).toString() == "c_A1.wav" ? left : right);
    }
    QCOMPARE(audio.size(), 2);
    if (fault == QLatin1String("away")) {
        // The server is stopped only once the stalled chunk has been reached, so the first chunk
        // and the audio files were sent.
        QVERIFY(QTest::qWaitFor([&] { return cutReached.load(); }, kComesWithinMs));
        bed.server.stop();
    }
    // The restarts are used up: the job has failed, and each attempt was told.
    QVERIFY(QTest::qWaitFor([&] { return bed.value("TASK1", "STATUS").toInt() == 1 && manager->taskCount() == 0; },
                            kComesWithinMs));
    const QString reason = bed.value("TASK1", "ERRORDESC").toString();
    if (fault == QLatin1String("500"))
        QCOMPARE(reason, QStringLiteral("平台处理请求时出错(HTTP 500),请稍后重试"));
    else
        QVERIFY2(reason.startsWith(QStringLiteral("平台无应答")), qPrintable(reason));
    // Five failed-attempt reports: the first attempt and four restarts, as the code's own comment
    // counts them.
    const QList<int> failedAttempts{11, 11, 11, 11, 11}; // the first attempt and its four restarts
    QTRY_COMPARE(told(), failedAttempts);
    for (auto it = audio.cbegin(); it != audio.cend(); ++it) {
        QCOMPARE(bed.platform.assembled(it.key()), it.value());
        // Before any resumption the audio files are already whole on the platform, and their rows
        // record all their bytes as uploaded.
        QCOMPARE(bed.value(it.key(), "UPLOADEDSIZE").toLongLong(), qint64(it.value().size()));
    }

    failing = false;
    BoxCloser closer;
    if (resume == QLatin1String("retry")) {
        manager->retry();
    } else if (resume == QLatin1String("restart")) {
        // Resetting destroys the old manager before a new one reads the same rows, as a restart
        // would.
        manager.reset(new UploadManager(nullptr));
        manager->setIngestReportPort(receiver.serverPort());
        manager->init();
        manager->retry();
    } else if (resume == QLatin1String("again")) {
        manager->messageReceived(link);
    } else {
        QVERIFY(bed.server.start(port));
    }
    QVERIFY2(QTest::qWaitFor([&] { return bed.value("TASK1", "STATUS").toInt() == 6; }, kComesWithinMs),
             qPrintable(bed.value("TASK1", "ERRORDESC").toString()));
    QVERIFY(waitUntilIdle(*manager));
    // None of the four ways shows a box; handing the failed job over again is accepted without
    // one.
    QCOMPARE(closer.text, QString());
    QCOMPARE(bed.rowCount(), 3);
    QCOMPARE(bed.platform.assembled("TASK1"), video);
    for (auto it = audio.cbegin(); it != audio.cend(); ++it) {
        QCOMPARE(bed.platform.assembled(it.key()), it.value());
        // Sent once: the bytes the platform held were kept.
        QCOMPARE(bed.platform.file(it.key())->bytesReceived, qint64(it.value().size()));
        QCOMPARE(bed.value(it.key(), "STATUS").toInt(), 6);
    }
    QCOMPARE(bed.platform.registrations().size(), 1);
    // The end is told once, after the five failed attempts, and the marker below shows nothing
    // follows it.
    QTRY_COMPARE(told(), failedAttempts + QList<int>{6});
    // Nothing more comes after the end.
    manager->callBackIngest("marker", 6, "success");
    QTRY_VERIFY(std::any_of(receiver.reports.cbegin(), receiver.reports.cend(),
                            [](const QByteArray &r) { return r.contains("\"marker\""); }));
    QCOMPARE(told(), failedAttempts + QList<int>{6});
}

void TestUploadManager::reportBytes()
{
    ReportReceiver receiver;
    UploadManager manager(nullptr);
    manager.setIngestReportPort(receiver.serverPort());
    manager.callBackIngest("T1", 6, "success");
    manager.callBackIngest("T2", 11, "success");
    QTRY_COMPARE(receiver.reports.size(), 2);
    // The expected body is 69 bytes, keys sorted and indented four spaces, and the header's
    // Content-Length must give that number.
    const QByteArray body = "{\n    \"escription\": \"success\",\n    \"status\": 6,\n    \"taskID\": \"T1\"\n}\n";
    QCOMPARE(body.size(), 69);
    const QByteArray expected = "POST / HTTP/1.1\r\nAccept: */*\r\nUser-Agent: Brevant\r\n"
                                "Content-Type: text/html;charset=UTF-8\r\nContent-Length: 69\r\n\r\n"
                                + body;
    QVERIFY(receiver.reports.contains(expected));
    for (const QByteArray &report : receiver.reports) {
        // For each report, the length after the blank line must equal the Content-Length value.
        // That value is read after the 16 characters of "Content-Length: " up to the next carriage
        // return.
        const int split = report.indexOf("\r\n\r\n");
        const int length = report.mid(report.indexOf("Content-Length: ") + 16).split('\r').first().toInt();
        QCOMPARE(report.size() - split - 4, length);
    }
}

// QTEST_MAIN creates the application object the manager and its message boxes run under.
QTEST_MAIN(TestUploadManager)
#include "tst_uploadmanager.moc"
