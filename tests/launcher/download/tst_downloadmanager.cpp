#include "downloadfixture.h"
#include "localfiles.h"
#include "logcapture.h"
#include "waits.h"

#include "download/downloadmanager.h"
#include "download/downloadnaming.h"
#include "download/downloadthread.h"
#include "queuedmarker.h"
#include "requestmarker.h"
#include "tasklistcheck.h"
#include "transferspeed.h"
#include "webnet.h"

#include <algorithm>
#include <functional>

#include <QDirIterator>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace DownloadPaths;

// The download manager with a real task database and the fake platform serving the download
// service: creation, file information, workers, control, lists and download links.
class TestDownloadManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void libraryResourceEndToEnd();
    void sameNamesGetFilesOfTheirOwn();
    void applicationLinkEndToEnd();
    void linkWithTaskIds();
    void linkBeforeTheLoginIsHeld();
    void linkOfAnotherUserIsRefused();
    void pauseThenResume();
    void deletePreparingAndHeldTasks();
    void clearRemovesOnlyTheUsersRows();
    void priorityAndRetry();
    void fileInformationFailures_data();
    void fileInformationFailures();
    void workerFailureIsWritten();
    void batchInsertPagesCommitEachBatch();
    void logoutWritesWhatIsPending();
    void listsCapThePercent();
    void downloadedStateNames_data();
    void downloadedStateNames();
    void folderOfALibraryDownloadIsRenamed();
    void folderDownloadedTwice();
    void clipNeedsAnApplication_data();
    void clipNeedsAnApplication();
    void clipWaitsForTheTargets_data();
    void clipWaitsForTheTargets();
    void clipAppliesAgainWhenRetried_data();
    void clipAppliesAgainWhenRetried();
    void rowsOfOneTaskIdKeepTheirOwnState();
    void sameApplicationTwiceAddsNothing();
    void priorityMovesTheQueue();
    void newTaskAsksForItsFilesAtOnce();
    void emptyResourceIsAnEmptyFile();
    void fullDiskIsReportedAsFull();
    void errorPageIsNeverPartOfTheFile_data();
    void errorPageIsNeverPartOfTheFile();
    void emptySizeOfAListedFileFails_data();
    void emptySizeOfAListedFileFails();
    void stalledDownloadEnds_data();
    void stalledDownloadEnds();
    void stalledRowShowsTheBytesOnDisk();
    void outageFailuresResumeWhenThePlatformAnswers();
    void silentRowDoesNotHoldAnOutage_data();
    void silentRowDoesNotHoldAnOutage();
    void localFailuresSayWhy_data();
    void localFailuresSayWhy();
    void retriedFolderFileResumesIntoOneFolder();
    void deletedTasksTakeTheirPartialFiles();
    void deletedTasksLeaveNoEmptyFolder_data();
    void deletedTasksLeaveNoEmptyFolder();
    void namesTheFileSystemCannotHold_data();
    void namesTheFileSystemCannotHold();
    void libraryFolderOfALongName();
    void failedRowKeepsTheBytesOnDisk_data();
    void failedRowKeepsTheBytesOnDisk();
    void removedFolderEndsTheDownloadAtOnce_data();
    void removedFolderEndsTheDownloadAtOnce();
    void reasonsInTheUsersWords_data();
    void reasonsInTheUsersWords();
    void folderWithAFileThatCannotBeFetched_data();
    void folderWithAFileThatCannotBeFetched();
    void listActionsApplyToTheRowsStates();
    void sameReasonIsToldOnce();
    void usersOwnTryIsTold();
    void rowShowsTheSpeedItMovesAt();
    void burstsShowTheirMeanRate();
    void slowRowsShowTheirRateFromTheFirstFigure_data();
    void slowRowsShowTheirRateFromTheFirstFigure();

private:
    void servePlatform();
    // Answers the file list of a task by task id with these entries.
    void serveFilesById(const QString &taskId, const QJsonArray &files, const QString &folderPath = QString(),
                        int status = 100, const QString &desc = QString());
    QString fileInfo(const QJsonArray &entries) const { return QString::fromUtf8(QJsonDocument(entries).toJson()); }
    // The platform takes a clip's application: the clip's files become known by its task id.
    FakePlatformServer::Reply takeApplication(const FakePlatformServer::Request &request, const QByteArray &clip);
    // The running list's item of a row; empty when it is not listed.
    static QJsonObject runningItem(DownloadManager &manager, const QString &id);
    int rowStatus(const QString &taskId) { return m_db.row(taskId).value(QStringLiteral("STATUS")).toInt(); }
    // How many of the tasks have bytes in their partial file (each in its own folder).
    int partialFiles(const QStringList &ids);
    // Adds the tasks whose row has failed to seen and gives its size: a row tried again is in
    // another state for a moment, so a failure seen once counts.
    int seenFailed(const QStringList &ids, QSet<QString> *seen);

    DownloadDbFixture m_db;
    FakePlatformServer m_server;
    QHash<QString, QByteArray> m_files;       // by file name, served through the download service
    QHash<QString, QJsonObject> m_byTaskId;   // file-information replies by task id
    QJsonObject m_byResId;                    // file lists by resource id
    int m_dataDelayMs = 0;
    int m_dataStatus = 0;                     // a failure status for every data request
    QString m_slowResId;                      // its file list comes late
    QHash<QString, int> m_cutFirstAt;         // by file name: a request from byte 0 is cut after these bytes
    QHash<QString, int> m_stallFirstAt;       // by file name: a request from byte 0 stalls after these bytes
    QSet<QString> m_refused;                  // by file name: any other request is refused
    QSet<QString> m_silent;                   // by file name: every request is taken and never answered
    QSet<QString> m_missing;                  // by file name: size and data requests answer 404
    QHash<QString, QString> m_servedFromDisk; // by file name: a file on disk, paced by the server's rate
    // When set, answers every data request.
    std::function<FakePlatformServer::Reply(const FakePlatformServer::Request &)> m_dataReply;
};

void TestDownloadManager::initTestCase()
{
    QVERIFY(m_db.open());
    QVERIFY(m_server.start());
    hostAddress = m_server.baseUrl();
    WebNet::setTimeoutCapForTesting(0);
    servePlatform();
}

void TestDownloadManager::init()
{
    QVERIFY(m_db.exec(QStringLiteral("delete from TSK_DOWNLOAD")));
    m_server.clearRequests();
    m_server.clearFaults();
    DownloadThread::setStallTimeoutMsForTesting(0);
    DownloadManager::setOutageProbeMsForTesting(0);
    m_files.clear();
    m_byTaskId = {};
    m_byResId = {};
    m_dataDelayMs = 0;
    m_dataStatus = 0;
    m_slowResId.clear();
    m_cutFirstAt.clear();
    m_stallFirstAt.clear();
    m_refused.clear();
    m_silent.clear();
    m_missing.clear();
    m_servedFromDisk.clear();
    m_dataReply = nullptr;
    m_server.setFileRate(0);
    downloadChunkSize = 1073741824;
    loginUser->tenantId = QStringLiteral("T1");
    loginUser->userId = QStringLiteral("U1");
    workMode = 1;
    useStreamToDown = 1;
    maxDownloadTaskCount = 5;
    loopDownTaskFileMaxCount = 30;
    loopWaitDownloadTaskTimeInSec = configLoopWaitDownloadTaskTimeInSec = 1;
    dragUseHightCodeFile = true;
    QDir(m_db.downloadFolder()).removeRecursively();
}

void TestDownloadManager::cleanup()
{
    QVERIFY2(requestsSettled(), "a platform request outlived its case");
    resetDownloadQueue();
    *loginUser = LoginUserInfo();
}

void TestDownloadManager::servePlatform()
{
    m_server.routeJson("GET", Targets, R"([{"type": 11, "name": "down", "id": "tgt-1"}])");
    m_server.routeJson("POST", Report, "{}");
    m_server.route("GET", Size, [this](const FakePlatformServer::Request &request) {
        const QString name = request.query.queryItemValue(QStringLiteral("fileName"), QUrl::FullyDecoded);
        FakePlatformServer::Reply reply;
        reply.body = QJsonDocument(QJsonObject{{QStringLiteral("fileSize"), m_files.value(name).size()}}).toJson();
        if (m_missing.contains(name)) {
            reply.status = 404;
            reply.body = "{}";
        }
        return reply;
    });
    m_server.route("GET", Data, [this](const FakePlatformServer::Request &request) {
        const QString name = request.query.queryItemValue(QStringLiteral("fileName"), QUrl::FullyDecoded);
        if (m_dataReply)
            return m_dataReply(request);
        FakePlatformServer::Reply reply = m_servedFromDisk.contains(name)
                                              ? FakePlatformServer::fileRangeReply(m_servedFromDisk.value(name), request)
                                              : FakePlatformServer::rangeReply(m_files.value(name), request);
        reply.delayMs = m_dataDelayMs;
        const bool fromStart = request.header("range").startsWith("bytes=0-");
        if (fromStart && m_cutFirstAt.contains(name)) {
            reply.cutAfter = m_cutFirstAt.value(name);
        } else if (fromStart && m_stallFirstAt.contains(name)) {
            reply.stallAfter = m_stallFirstAt.value(name);
        } else if (m_refused.contains(name)) {
            reply = FakePlatformServer::Reply();
            reply.status = 404;
            reply.headers.insert("errorInfo", QUrl::toPercentEncoding(QStringLiteral("文件暂时无法读取")));
            reply.body = "{}";
        }
        if (m_missing.contains(name)) {
            reply = FakePlatformServer::Reply();
            reply.status = 404;
        }
        if (m_silent.contains(name)) {
            reply = FakePlatformServer::Reply();
            reply.stall = true;
        }
        if (m_dataStatus) {
            reply = FakePlatformServer::Reply();
            reply.status = m_dataStatus;
            reply.body = "{\"error\":\"storage offline\"}";
        }
        return reply;
    });
    m_server.route("POST", FilesById, [this](const FakePlatformServer::Request &request) {
        const QString taskId = QJsonDocument::fromJson(request.body).object().value(QStringLiteral("taskId")).toString();
        FakePlatformServer::Reply reply;
        reply.body = QJsonDocument(m_byTaskId.value(taskId, QJsonObject{{QStringLiteral("status"), 10}})).toJson();
        return reply;
    });
    m_server.route("POST", FilesByRes, [this](const FakePlatformServer::Request &request) {
        FakePlatformServer::Reply reply;
        reply.body = QJsonDocument(m_byResId).toJson();
        if (!m_slowResId.isEmpty() && request.body.contains(m_slowResId.toUtf8()))
            reply.delayMs = 400;
        return reply;
    });
}

void TestDownloadManager::serveFilesById(const QString &taskId, const QJsonArray &files, const QString &folderPath,
                                         int status, const QString &desc)
{
    m_byTaskId.insert(taskId, QJsonObject{{QStringLiteral("status"), status},
                                          {QStringLiteral("files"), files},
                                          {QStringLiteral("desc"), desc},
                                          {QStringLiteral("resourceId"), QStringLiteral("res-") + taskId},
                                          {QStringLiteral("name"), QStringLiteral("platform name")},
                                          {QStringLiteral("folderPath"), folderPath}});
}

int TestDownloadManager::partialFiles(const QStringList &ids)
{
    int n = 0;
    for (const QString &id : ids)
        n += QFileInfo(partialFilePath(m_db.downloadFolder() + QLatin1Char('/') + id, id)).size() > 0;
    return n;
}

int TestDownloadManager::seenFailed(const QStringList &ids, QSet<QString> *seen)
{
    for (const QString &id : ids) {
        if (rowStatus(id) == 4)
            seen->insert(id);
    }
    return seen->size();
}

void TestDownloadManager::libraryResourceEndToEnd()
{
    m_files.insert(QStringLiteral("master.mxf"), downloadTestData(70000));
    m_byResId.insert(QStringLiteral("res-9"), QJsonArray{serviceFileEntry(QStringLiteral("master.mxf"), 70000)});
    DownloadManager manager(nullptr);
    manager.init();
    QSignalSpy finished(&manager, &DownloadManager::downloadFinished);
    QSignalSpy counts(&manager, &DownloadManager::notifyTaskCount);

    QVERIFY(manager.addDownloadTask(QStringLiteral("\\\\share\\hi.mxf"), QString(), 1, QString(), QString(),
                                    QStringLiteral("res-9"), QStringLiteral("fav-1"), QStringLiteral("News.mxf"),
                                    QString(), false, 0, 0, true, false));
    // The counters follow the table at once, with no window or panel to ask for them.
    QVERIFY(!counts.isEmpty());
    QCOMPARE(counts.last().at(0).toLongLong(), 1);
    QCOMPARE(counts.last().at(1).toLongLong(), 0);
    const QList<QSqlRecord> created = m_db.rows(QStringLiteral("select * from TSK_DOWNLOAD"));
    QCOMPARE(created.size(), 1);
    const QString taskId = created[0].value(QStringLiteral("TASKID")).toString();
    QCOMPARE(created[0].value(QStringLiteral("ID")).toString(), taskId);
    QCOMPARE(created[0].value(QStringLiteral("STATUS")).toInt(), 0);
    QCOMPARE(created[0].value(QStringLiteral("TENANTID")).toString(), QStringLiteral("T1"));
    QCOMPARE(created[0].value(QStringLiteral("HI_PATH")).toString(), QStringLiteral("\\\\share\\hi.mxf"));
    QVERIFY(created[0].value(QStringLiteral("LOW_PATH")).toString().isEmpty());

    // Asked for at once, not at the next turn of the file-information loop.
    QTRY_COMPARE_WITH_TIMEOUT(rowStatus(taskId), 5, kComesWithinMs);
    const auto asked = m_server.requestsTo(FilesByRes);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(QJsonDocument::fromJson(asked[0].body).object(),
             (QJsonObject{{QStringLiteral("idList"), QJsonArray{QStringLiteral("res-9")}},
                          {QStringLiteral("isLow"), false}}));
    const QSqlRecord row = m_db.row(taskId);
    QCOMPARE(row.value(QStringLiteral("PROGRESS")).toLongLong(), 70000);
    QCOMPARE(row.value(QStringLiteral("FILESIZE")).toLongLong(), 70000);
    QVERIFY(!row.value(QStringLiteral("FINISHED")).toString().isEmpty());
    QVERIFY(!row.value(QStringLiteral("TASKFILEINFO")).toString().isEmpty());
    QCOMPARE(readWholeFile(m_db.downloadFolder() + QStringLiteral("/News.mxf")), m_files.value("master.mxf"));
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished[0], (QVariantList{taskId, "res-9", "fav-1", "News.mxf", true}));
    QTRY_COMPARE(counts.last().at(0).toLongLong(), 0);
    QCOMPARE(counts.last().at(1).toLongLong(), 1);
    QCOMPARE(manager.getDownloadedList().size(), 1);
    QCOMPARE(manager.finishedCount(), 1);
    // A top-level task reports nothing to the platform.
    QCOMPARE(m_server.requestsTo(Report).size(), 0);
}

// Two resources of one name started together: each task gets a local name of its own (a file
// of the name already there counts too), and each file ends with its own resource's bytes.
void TestDownloadManager::sameNamesGetFilesOfTheirOwn()
{
    for (const int n : {1, 2}) {
        m_files.insert(QStringLiteral("master%1.mxf").arg(n), downloadTestData(300000, n));
        m_byResId.insert(QStringLiteral("res-%1").arg(n),
                         QJsonArray{serviceFileEntry(QStringLiteral("master%1.mxf").arg(n), 300000)});
    }
    QVERIFY(QDir().mkpath(m_db.downloadFolder()));
    QFile existing(m_db.downloadFolder() + QStringLiteral("/News(1).mxf"));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();
    m_dataDelayMs = 200;
    DownloadManager manager(nullptr);
    manager.init();
    for (const QString resId : {"res-1", "res-2"})
        QVERIFY(manager.addDownloadTask(QStringLiteral("\\\\share\\hi.mxf"), QString(), 1, QString(), QString(), resId,
                                        QString(), QStringLiteral("News.mxf"), QString(), false, 0, 0, true, false));
    const QList<QSqlRecord> rows = m_db.rows(QStringLiteral("select TASKID,RESOURCEID,NAME from TSK_DOWNLOAD"));
    QCOMPARE(rows.size(), 2);
    manager.loopLoadFileInfoTask();
    QTRY_COMPARE_WITH_TIMEOUT(m_db.count(QStringLiteral("STATUS=5")), 2, kComesWithinMs);
    QMap<QString, QString> nameOf;
    for (const QSqlRecord &row : rows)
        nameOf.insert(row.value(1).toString(), row.value(2).toString());
    QCOMPARE(nameOf.value("res-1"), QStringLiteral("News.mxf"));
    QCOMPARE(nameOf.value("res-2"), QStringLiteral("News(2).mxf"));
    QCOMPARE(readWholeFile(m_db.downloadFolder() + "/News.mxf"), m_files.value("master1.mxf"));
    QCOMPARE(readWholeFile(m_db.downloadFolder() + "/News(2).mxf"), m_files.value("master2.mxf"));
    QCOMPARE(QFileInfo(m_db.downloadFolder() + "/News(1).mxf").size(), qint64(0));
    QCOMPARE(QDir(m_db.downloadFolder()).entryList(QDir::Files).size(), 3);
}

void TestDownloadManager::applicationLinkEndToEnd()
{
    maxDownloadTaskCount = 2;
    m_server.routeJson("GET", TaskIds, R"({"folderTaskId": {"F1": "a,b"}, "taskId": "d"})");
    for (const QString &id : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d")}) {
        m_files.insert(id + QStringLiteral(".mp4"), downloadTestData(4000 + id.at(0).unicode(), id.at(0).unicode()));
        serveFilesById(id, {serviceFileEntry(id + QStringLiteral(".mp4"), 0)},
                       id == QLatin1String("d") ? QString() : QStringLiteral("/Sub/../../deep"));
    }
    DownloadManager manager(nullptr);
    manager.init();
    manager.messageReceived(QStringLiteral("ekolt://downloadTask/cre?appId=A1&containFolderRes=1&userId=U1&tenantId=T1"));
    QTRY_COMPARE(m_db.count(), 3);
    const auto asked = m_server.requestsTo(TaskIds);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].query.queryItemValue(QStringLiteral("id")), QStringLiteral("A1"));
    QCOMPARE(manager.runningCount(), 3);
    const QString folderRes = m_db.row(QStringLiteral("a")).value(QStringLiteral("FOLDERRESID")).toString();
    QVERIFY2(QRegularExpression(QStringLiteral("^F1\\(\\d{14}\\)$")).match(folderRes).hasMatch(), qPrintable(folderRes));
    QCOMPARE(m_db.row(QStringLiteral("b")).value(QStringLiteral("FOLDERRESID")).toString(), folderRes);
    QVERIFY(m_db.row(QStringLiteral("d")).value(QStringLiteral("FOLDERRESID")).toString().isEmpty());
    QCOMPARE(m_db.count(QStringLiteral("TENANTID='T1' and USERID='U1' and ID<>TASKID")), 3);

    manager.loopLoadFileInfoTask();
    QTRY_COMPARE_WITH_TIMEOUT(m_server.requestsTo(Report).size(), 3, kComesWithinMs);
    // The first sub-task ended while two others were unfinished: its row waits for the batch.
    manager.loopWaitUpdateDownTask();
    QCOMPARE(m_db.count(QStringLiteral("STATUS=5")), 3);
    QStringList reported;
    for (const auto &r : m_server.requestsTo(Report)) {
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        QCOMPARE(body.value(QStringLiteral("result")).toInt(), 100);
        QCOMPARE(body.value(QStringLiteral("desc")).toString(), QStringLiteral("success"));
        reported << body.value(QStringLiteral("id")).toString();
    }
    reported.sort();
    QCOMPARE(reported, (QStringList{"a", "b", "d"}));
    // Folder paths from the platform stay inside the download folder.
    const QString base = m_db.downloadFolder();
    QCOMPARE(readWholeFile(base + "/" + folderRes + "/Sub/deep/a.mp4"), m_files.value("a.mp4"));
    QCOMPARE(readWholeFile(base + "/" + folderRes + "/Sub/deep/b.mp4"), m_files.value("b.mp4"));
    QCOMPARE(readWholeFile(base + "/d(d)/d.mp4"), m_files.value("d.mp4"));
    QCOMPARE(m_db.row(QStringLiteral("a")).value(QStringLiteral("FOLDERPATH")).toString(), QStringLiteral("/Sub/deep"));
    // NAME keeps the task id the row was written with.
    QCOMPARE(m_db.row(QStringLiteral("a")).value(QStringLiteral("NAME")).toString(), QStringLiteral("a"));
}

void TestDownloadManager::linkWithTaskIds()
{
    QVERIFY(m_db.insertTask(QStringLiteral("t0"), 0, QString(), QStringLiteral("row-t0")));
    QVERIFY(m_db.insertTask(QStringLiteral("t1"), 4, QString(), QStringLiteral("row-t1")));
    QVERIFY(m_db.insertTask(QStringLiteral("t2"), 5, QString(), QStringLiteral("row-t2")));
    // Another user's unfinished row of a task id is not this user's task.
    QVERIFY(m_db.insertTask(QStringLiteral("t4"), 0, QString(), QStringLiteral("row-t4"), QStringLiteral("T1"),
                            QStringLiteral("U2")));
    DownloadManager manager(nullptr);
    manager.init();
    m_server.clearRequests();
    manager.messageReceived(QStringLiteral("ekolt://downloadTask/create?appId=A1&taskId=t0,t1,t2,t2,t3,t4&"
                                           "containFolderRes=0&userId=U1&tenantId=T1&userName=%E5%BC%A0"));
    QCOMPARE(manager.koltProtocolParam().userName, QStringLiteral("张"));
    QVERIFY(manager.koltProtocolParam().taskId.isEmpty());
    QCOMPARE(m_server.requestsTo(TaskIds).size(), 0);
    // Unfinished rows start again (a waiting one only), finished and unknown ids become new rows.
    QCOMPARE(m_db.count(QStringLiteral("TASKID='t0'")), 1);
    QCOMPARE(m_db.count(QStringLiteral("TASKID='t1'")), 1);
    QCOMPARE(m_db.count(QStringLiteral("TASKID='t2'")), 2);
    QCOMPARE(m_db.count(QStringLiteral("TASKID='t3'")), 1);
    QCOMPARE(m_db.count(QStringLiteral("TASKID='t2' and STATUS=0 and USERID='U1'")), 1);
    QCOMPARE(rowStatus(QStringLiteral("t1")), 4);
    QCOMPARE(m_db.count(QStringLiteral("TASKID='t4' and USERID='U1'")), 1);
    QCOMPARE(m_db.count(QStringLiteral("TASKID='t4' and USERID='U2' and STATUS=0")), 1);
}

void TestDownloadManager::linkBeforeTheLoginIsHeld()
{
    m_server.routeJson("GET", TaskIds, R"({"taskId": "n1,n2"})");
    DownloadManager manager(nullptr);
    manager.parseEKOLTProtocolParam(QStringLiteral("ekolt://downloadTask/cre?appId=A7&userId=U1&tenantId=T1"));
    manager.handleProtocolDownloadTask();
    WebNet beat;
    QVERIFY(requestsBesideHeartbeat(beat, m_server) >= 0);
    QCOMPARE(m_server.requestsTo(TaskIds).size(), 0);
    QVERIFY(loginUser->tenantId == QLatin1String("T1")); // set by the login, not by the link

    manager.init();
    QTRY_COMPARE(m_db.count(), 2);
    QCOMPARE(m_server.requestsTo(TaskIds)[0].query.queryItemValue(QStringLiteral("id")), QStringLiteral("A7"));
    QCOMPARE(m_db.count(QStringLiteral("TENANTID='T1' and USERID='U1'")), 2);
    // The rows are this session's: their file lists are asked for at once.
    auto asked = [this](const QString &taskId) {
        const auto requests = m_server.requestsTo(FilesById);
        return std::any_of(requests.begin(), requests.end(), [&taskId](const FakePlatformServer::Request &r) {
            return QJsonDocument::fromJson(r.body).object().value(QStringLiteral("taskId")).toString() == taskId;
        });
    };
    QTRY_VERIFY(asked(QStringLiteral("n1")) && asked(QStringLiteral("n2")));
}

void TestDownloadManager::linkOfAnotherUserIsRefused()
{
    m_server.routeJson("GET", TaskIds, R"({"taskId": "x1"})");
    DownloadManager manager(nullptr);
    manager.init();
    manager.messageReceived(QStringLiteral("ekolt://downloadTask/cre?appId=A1&taskId=x1&userId=U2&tenantId=T1"));
    manager.messageReceived(QStringLiteral("ekolt://downloadTask/cre?appId=A1&userId=U2&tenantId=T1"));
    WebNet beat;
    QVERIFY(requestsBesideHeartbeat(beat, m_server) >= 0);
    QCOMPARE(m_db.count(), 0);
    QCOMPARE(m_server.requestsTo(TaskIds).size(), 0);
}

void TestDownloadManager::pauseThenResume()
{
    m_files.insert(QStringLiteral("p.bin"), downloadTestData(9000));
    QVERIFY(m_db.insertTask(QStringLiteral("p1"), 0, fileInfo({serviceFileEntry(QStringLiteral("p.bin"), 9000)})));
    m_dataDelayMs = 1500;
    DownloadManager manager(nullptr);
    QSignalSpy status(&manager, &DownloadManager::statusChanged);
    manager.init();
    QTRY_COMPARE(rowStatus(QStringLiteral("p1")), 3);
    QCOMPARE(manager.getRunningTaskCount(), 1);

    manager.pauseDownload({QStringLiteral("p1")});
    QCOMPARE(rowStatus(QStringLiteral("p1")), 2);
    QTRY_VERIFY(status.contains(QVariantList{"p1", 2}));
    QCOMPARE(manager.getRunningTaskCount(), 0);
    QVERIFY(m_db.row(QStringLiteral("p1")).value(QStringLiteral("ERRORINFO")).toString().isEmpty());

    m_dataDelayMs = 0;
    manager.startDownload({QStringLiteral("p1")});
    QTRY_COMPARE_WITH_TIMEOUT(rowStatus(QStringLiteral("p1")), 5, kComesWithinMs);
    QCOMPARE(readWholeFile(m_db.downloadFolder() + QStringLiteral("/p1")), m_files.value("p.bin"));
}

void TestDownloadManager::deletePreparingAndHeldTasks()
{
    maxDownloadTaskCount = 1;
    m_files.insert(QStringLiteral("h.bin"), downloadTestData(5000));
    QVERIFY(m_db.insertTask(QStringLiteral("held"), 0, fileInfo({serviceFileEntry(QStringLiteral("h.bin"), 5000)}),
                            QString(), QStringLiteral("T1"), QStringLiteral("U1"), QStringLiteral("2026-01-01 09:00:00")));
    QVERIFY(m_db.insertTask(QStringLiteral("preparing"), 0));
    m_dataDelayMs = 1500;
    DownloadManager manager(nullptr);
    manager.init();
    QTRY_COMPARE(rowStatus(QStringLiteral("held")), 3);
    // Started, waiting for its file information: in memory, held by no worker.
    maxDownloadTaskCount = 2;
    manager.startDownload({QStringLiteral("preparing")});
    QSignalSpy refresh(&manager, &DownloadManager::refresh);
    manager.tryDeleteDownloadTask({QStringLiteral("preparing"), QStringLiteral("held")}, true);
    QCOMPARE(refresh.size(), 1);
    QCOMPARE(m_db.count(), 0);
    {
        QMutexLocker locker(&downTaskWorkQueueMutex);
        QVERIFY(downTaskWorkQueue.isEmpty());
        QCOMPARE(downTaskHeldRecords.size(), 1);
    }
    // The held record goes when its worker reports; its row does not come back.
    QTRY_VERIFY_WITH_TIMEOUT(downTaskHeldRecords.isEmpty(), kComesWithinMs);
    QVERIFY(runQueuedBefore(&manager));
    QCOMPARE(m_db.count(), 0);
    QVERIFY(!QFileInfo::exists(m_db.downloadFolder() + QStringLiteral("/held")));
}

void TestDownloadManager::clearRemovesOnlyTheUsersRows()
{
    for (int status = 0; status <= 5; ++status) {
        QVERIFY(m_db.insertTask(QStringLiteral("mine-%1").arg(status), status));
        QVERIFY(m_db.insertTask(QStringLiteral("other-%1").arg(status), status, QString(), QString(),
                                QStringLiteral("T1"), QStringLiteral("U2")));
    }
    DownloadManager manager(nullptr);
    manager.init();
    manager.clearDownloadTaskByStatus(QStringLiteral("0,1,2,3,4"), true);
    QCOMPARE(manager.runningCount(), 0);
    QCOMPARE(m_db.count(QStringLiteral("USERID='U1'")), 1);
    QCOMPARE(rowStatus(QStringLiteral("mine-5")), 5);
    QCOMPARE(m_db.count(QStringLiteral("USERID='U2'")), 6);
    manager.clearDownloadTaskByStatus(QStringLiteral("5"), false);
    QCOMPARE(m_db.count(QStringLiteral("USERID='U1'")), 0);
    QCOMPARE(m_db.count(QStringLiteral("USERID='U2'")), 6);
    QCOMPARE(manager.getRunningTaskCount(), 0);
}

void TestDownloadManager::priorityAndRetry()
{
    maxDownloadTaskCount = 1;
    m_files.insert(QStringLiteral("r.bin"), downloadTestData(3000));
    const QString files = fileInfo({serviceFileEntry(QStringLiteral("r.bin"), 3000)});
    QVERIFY(m_db.insertTask(QStringLiteral("old"), 4, files, QString(), "T1", "U1", "2026-01-01 08:00:00"));
    QVERIFY(m_db.insertTask(QStringLiteral("w1"), 0, files, QString(), "T1", "U1", "2026-01-01 08:00:00"));
    QVERIFY(m_db.insertTask(QStringLiteral("w2"), 0, files, QString(), "T1", "U1", "2026-01-01 09:00:00"));
    maxDownloadTaskCount = 0; // nothing starts at the login
    DownloadManager manager(nullptr);
    manager.init();
    manager.priorityDownload({QStringLiteral("w2")});
    QCOMPARE(m_db.scalar(QStringLiteral("select PRIORITY from TSK_DOWNLOAD where TASKID='w2'")).toInt(), 1);
    // The raised task is chosen first although it is younger.
    maxDownloadTaskCount = 1;
    manager.init();
    QTRY_COMPARE_WITH_TIMEOUT(rowStatus(QStringLiteral("w2")), 5, kComesWithinMs);
    QTRY_COMPARE_WITH_TIMEOUT(rowStatus(QStringLiteral("w1")), 5, kComesWithinMs);
    QCOMPARE(rowStatus(QStringLiteral("old")), 4);
    manager.retry();
    QTRY_COMPARE_WITH_TIMEOUT(rowStatus(QStringLiteral("old")), 5, kComesWithinMs);
}

void TestDownloadManager::fileInformationFailures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("downloadStatus");
    QTest::addColumn<QString>("errorInfo");
    QTest::newRow("platform gave up") << "gaveup" << 4 << 120 << "转码失败";
    QTest::newRow("no files for the resource") << "nores" << 4 << 0 << "该资源文件未准备就绪或不存在";
    QTest::newRow("not ready too often") << "notready" << 0 << 0 << "转码中";
}

void TestDownloadManager::fileInformationFailures()
{
    QFETCH(QString, kind);
    QFETCH(int, status);
    QFETCH(int, downloadStatus);
    QFETCH(QString, errorInfo);
    loopDownTaskFileMaxCount = 1;
    const QString taskId = QStringLiteral("f1");
    if (kind == QLatin1String("nores")) {
        QVERIFY(m_db.insertTask(taskId, 0)); // top-level: asked by resource id
    } else {
        QVERIFY(m_db.insertTask(taskId, 0, QString(), QStringLiteral("row-f1")));
        serveFilesById(taskId, {}, QString(), kind == QLatin1String("gaveup") ? 120 : 50,
                       kind == QLatin1String("gaveup") ? QStringLiteral("转码失败") : QStringLiteral("转码中"));
    }
    maxDownloadTaskCount = 0; // nothing starts by itself
    DownloadManager manager(nullptr);
    manager.init();
    maxDownloadTaskCount = 5;
    manager.startDownload({kind == QLatin1String("nores") ? taskId : QStringLiteral("row-f1")});
    const int rounds = kind == QLatin1String("notready") ? 2 : 1;
    QSignalSpy answered(sharedWebNet, &WebNet::loadDownloadFileInfoRetSig);
    for (int i = 0; i < rounds; ++i) {
        const int before = m_server.requestCount();
        manager.loopLoadFileInfoTask();
        QTRY_VERIFY(m_server.requestCount() > before);
        if (i + 1 < rounds) // the next round asks once this answer has been handled
            QTRY_VERIFY_WITH_TIMEOUT(answered.count() >= i + 1, kComesWithinMs);
    }
    QTRY_COMPARE(rowStatus(taskId), status);
    QTRY_COMPARE(m_db.row(taskId).value(QStringLiteral("ERRORINFO")).toString(), errorInfo);
    QCOMPARE(m_db.row(taskId).value(QStringLiteral("DOWNLOADSTATUS")).toInt(), downloadStatus);
    QCOMPARE(manager.getRunningTaskCount(), 0);
}

void TestDownloadManager::workerFailureIsWritten()
{
    m_files.insert(QStringLiteral("e.bin"), downloadTestData(2000));
    QVERIFY(m_db.insertTask(QStringLiteral("e1"), 0, fileInfo({serviceFileEntry(QStringLiteral("e.bin"), 2000)})));
    m_dataStatus = 503;
    DownloadManager manager(nullptr);
    QSignalSpy finished(&manager, &DownloadManager::downloadFinished);
    manager.init();
    QTRY_COMPARE_WITH_TIMEOUT(rowStatus(QStringLiteral("e1")), 4, kComesWithinMs);
    const QString error = m_db.row(QStringLiteral("e1")).value(QStringLiteral("ERRORINFO")).toString();
    QVERIFY2(error.contains(QStringLiteral("HTTP 503")), qPrintable(error));
    // The gateway says the platform is away: the task goes on by itself when it is back.
    QVERIFY2(error.contains(QStringLiteral("平台恢复后将自动继续下载")), qPrintable(error));
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished[0].last().toBool(), false);
    // Nothing of the error body reached the download folder.
    QVERIFY(!QFileInfo::exists(m_db.downloadFolder() + QStringLiteral("/e1")));
    QCOMPARE(QFileInfo(partialFilePath(m_db.downloadFolder() + QStringLiteral("/e1"), QStringLiteral("e1"))).size(),
             qint64(0));
}

void TestDownloadManager::batchInsertPagesCommitEachBatch()
{
    QStringList ids;
    for (int i = 0; i < 250; ++i)
        ids << QStringLiteral("id%1").arg(i);
    ids[40] = QString(); // two commas in a row
    ids.append(QString()); // and a trailing empty element
    DownloadManager manager(nullptr);
    manager.init();
    QSignalSpy counts(&manager, &DownloadManager::notifyTaskCount);
    manager.addDownloadTask(ids, QStringLiteral("F9"));
    QCOMPARE(m_db.count(), 99);
    // Each page counts once it is stored, not before.
    QVERIFY(!counts.isEmpty());
    QCOMPARE(counts.last().at(0).toLongLong(), 99);
    // Nothing is left open between event-loop turns: another connection can write at once.
    QVERIFY(m_db.exec(QStringLiteral("update TSK_DOWNLOAD set PRIORITY=0 where 1=0")));
    manager.loopWaitSubmitTask();
    QCOMPARE(m_db.count(), 199);
    QCOMPARE(counts.last().at(0).toLongLong(), 199);
    manager.loopWaitSubmitTask();
    QCOMPARE(m_db.count(), 249);
    manager.loopWaitSubmitTask();
    QCOMPARE(m_db.count(), 249);
    QCOMPARE(m_db.count(QStringLiteral("FOLDERRESID like 'F9(%)' and STATUS=0 and NAME=TASKID")), 249);
    QCOMPARE(m_db.scalar(QStringLiteral("select count(distinct ID) from TSK_DOWNLOAD")).toInt(), 249);
    QVERIFY(m_db.exec(QStringLiteral("update TSK_DOWNLOAD set PRIORITY=0 where 1=0")));
}

void TestDownloadManager::logoutWritesWhatIsPending()
{
    m_files.insert(QStringLiteral("s.bin"), downloadTestData(4000));
    QVERIFY(m_db.insertTask(QStringLiteral("run1"), 0, fileInfo({serviceFileEntry(QStringLiteral("s.bin"), 4000)})));
    m_dataDelayMs = 3000;
    QStringList ids;
    for (int i = 0; i < 150; ++i)
        ids << QStringLiteral("p%1").arg(i);
    DownloadManager manager(nullptr);
    manager.init();
    QTRY_COMPARE(rowStatus(QStringLiteral("run1")), 3);
    manager.addDownloadTask(ids, QString());
    QCOMPARE(m_db.count(QStringLiteral("TASKID like 'p%'")), 100);
    manager.logout();
    QCOMPARE(m_db.count(QStringLiteral("TASKID like 'p%'")), 150);
    QCOMPARE(manager.runningCount(), 0);
    // The stopped worker gives its task back unfinished; the next login puts it back to waiting.
    QTRY_VERIFY_WITH_TIMEOUT(downTaskHeldRecords.isEmpty(), kComesWithinMs);
    QVERIFY(runQueuedBefore(&manager));
    QCOMPARE(rowStatus(QStringLiteral("run1")), 3);
    QVERIFY(!QFileInfo::exists(m_db.downloadFolder() + QStringLiteral("/run1")));
}

void TestDownloadManager::listsCapThePercent()
{
    QVERIFY(m_db.insertTask(QStringLiteral("l1"), 2));
    QVERIFY(m_db.exec(QStringLiteral("update TSK_DOWNLOAD set FILESIZE=100, PROGRESS=250 where TASKID='l1'")));
    QVERIFY(m_db.insertTask(QStringLiteral("l2"), 4));
    QVERIFY(m_db.exec(QStringLiteral("update TSK_DOWNLOAD set FILESIZE=0, PROGRESS=0, ERRORINFO=?, NAME=? "
                                     "where TASKID='l2'"),
                      {QStringLiteral("下载发生网络错误:\n\"quoted\" \\ path\t,请稍后重试"), QStringLiteral("名字\u0001.mp4")}));
    QVERIFY(m_db.insertTask(QStringLiteral("l3"), 5));
    DownloadManager manager(nullptr);
    manager.init();
    const QJsonObject running = manager.getDownloadingList();
    QCOMPARE(running.value(QStringLiteral("runningCount")), QJsonValue(QStringLiteral("2")));
    QCOMPARE(running.value(QStringLiteral("finishedCount")), QJsonValue(QStringLiteral("1")));
    const QJsonArray list = running.value(QStringLiteral("list")).toArray();
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[0][QStringLiteral("taskId")].toString(), QStringLiteral("l2"));
    QCOMPARE(list[0][QStringLiteral("percent")].toString(), QStringLiteral("0"));
    QCOMPARE(list[0][QStringLiteral("errorInfo")].toString(),
             QStringLiteral("下载发生网络错误:\n\"quoted\" \\ path\t,请稍后重试"));
    QCOMPARE(list[0][QStringLiteral("name")].toString(), QStringLiteral("名字\u0001.mp4"));
    QCOMPARE(list[1][QStringLiteral("fileSize")].toDouble(), 100.0);
    QCOMPARE(list[1][QStringLiteral("downloadedSize")].toDouble(), 250.0);
    QCOMPARE(list[1][QStringLiteral("percent")].toString(), QStringLiteral("100"));
    const QJsonArray done = manager.getDownloadedList();
    QCOMPARE(done.size(), 1);
    QVERIFY(!done[0].toObject().contains(QStringLiteral("percent")));
    const QJsonArray drag = manager.loadDownloadTaskForDragList();
    QCOMPARE(drag.size(), 2);
    compareRowsWithList(manager.downloadedRows(), done);
    QObject *runningRows = manager.downloadingRows();
    QCOMPARE(runningRows->property("runningCount"), QVariant(QStringLiteral("2")));
    QCOMPARE(runningRows->property("finishedCount"), QVariant(QStringLiteral("1")));
    compareRowsWithList(runningRows, list);
}

void TestDownloadManager::downloadedStateNames_data()
{
    QTest::addColumn<bool>("isClip");
    QTest::addColumn<bool>("keepFileName");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("localFile");
    QTest::newRow("clip") << true << false << "News" << "News-00：00：00：00-00：00：01：00.mp4";
    QTest::newRow("clip named by its span") << true << false << "News-00:00:00:00-00:00:01:00"
                                            << "News-00：00：00：00-00：00：01：00.mp4";
    QTest::newRow("whole resource") << false << false << "News" << "News_a.mp4";
    QTest::newRow("file name kept") << false << true << "News" << "a.mp4";
}

void TestDownloadManager::downloadedStateNames()
{
    QFETCH(bool, isClip);
    QFETCH(bool, keepFileName);
    QFETCH(QString, name);
    QFETCH(QString, localFile);
    DownloadManager manager(nullptr);
    manager.init();
    QCOMPARE(manager.downloadedState(false, isClip, keepFileName, "r", name, "a.mp4", "low.mp4", true, ".mxf", 25, 1,
                                     0, 25),
             0);
    QVERIFY(QDir().mkpath(m_db.downloadFolder()));
    QFile file(m_db.downloadFolder() + QLatin1Char('/') + localFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // A file of the name alone is no proof; the resource's finished task that put it there is.
    QCOMPARE(manager.downloadedState(false, isClip, keepFileName, "r", name, "a.mp4", "low.mp4", true, ".mxf", 25, 1,
                                     0, 25),
             0);
    QVERIFY(m_db.exec(QStringLiteral("insert into TSK_DOWNLOAD(ID,TENANTID,USERID,TASKID,STATUS,NAME,RESOURCEID,HI_PATH,"
                                     "DOWNLOADPATH,FOLDERRESID,CREATED,FILESIZE,PROGRESS,PRIORITY) values('t-r','T1','U1',"
                                     "'t-r',5,?,'r','/srv/r/a.mp4','','','2026-01-01 10:00:00',0,0,0)"),
                      {localFile}));
    QCOMPARE(manager.downloadedState(false, isClip, keepFileName, "r", name, "a.mp4", "low.mp4", true, ".mxf", 25, 1,
                                     0, 25),
             2);
}

void TestDownloadManager::folderOfALibraryDownloadIsRenamed()
{
    // A library folder download: the folder's resources come from the folder enumeration, the
    // library hands each to the manager, and the last one names the folder by id and name.
    const QJsonArray items{
        QJsonObject{{"id", "res-a"}, {"name", "a.mp4"}, {"fullPathName", "/Root/Trip/day1/a.mp4"}},
        QJsonObject{{"id", "res-b"}, {"name", "b.mp4"}, {"fullPathName", "/Root/Trip/b.mp4"}}};
    m_server.routeJson("POST", QStringLiteral("/resourcemanagerservice/api/search"),
                       QJsonDocument(QJsonObject{{"totalCount", 2}, {"itemList", items}}).toJson());
    for (const QString &name : {QStringLiteral("a.mp4"), QStringLiteral("b.mp4")}) {
        m_files.insert(name, downloadTestData(1500 + name.at(0).unicode(), name.at(0).unicode()));
        m_byResId.insert(QStringLiteral("res-") + name.at(0), QJsonArray{serviceFileEntry(name, 0)});
    }
    DownloadManager manager(nullptr);
    manager.init();
    QSignalSpy finished(&manager, &DownloadManager::downloadFinished);
    QSignalSpy counts(&manager, &DownloadManager::notifyTaskCount);
    connect(sharedWebNet, &WebNet::searchFolderResForDownRet, &manager,
            [&manager](QJsonArray list, bool isAssetLib, QString folderId, QString, QString, QString, int total) {
                for (const QJsonValue &value : list) {
                    const QJsonObject item = value.toObject();
                    QStringList names = item.value("fullPathName").toString().split(QLatin1Char('/'));
                    const QString folderPath = QLatin1Char('\\') + names.mid(2, names.size() - 3).join(QLatin1Char('\\'));
                    manager.addDownloadTask(QString(), QStringLiteral("low"), total, folderPath, folderId,
                                            item.value("id").toString(), QString(), item.value("name").toString(),
                                            QString(), false, 0, 0, false, isAssetLib);
                }
            });
    sharedWebNet->doSearchFolderResForDown(false, QStringLiteral("fold-1"), QStringLiteral("Trip"),
                                           QStringLiteral("root/fold-1"), QStringLiteral("/Root/Trip"), 0, 1000);
    QTRY_COMPARE(m_db.count(QStringLiteral("FOLDERRESID='fold-1' and TOTALCOUNT=2")), 2);
    disconnect(sharedWebNet, &WebNet::searchFolderResForDownRet, &manager, nullptr);
    // Both counted as they came in; the manager's own round may have started them since.
    QVERIFY(std::any_of(counts.cbegin(), counts.cend(),
                        [](const QList<QVariant> &count) { return count.first().toLongLong() == 2; }));

    manager.loopLoadFileInfoTask();
    QTRY_COMPARE_WITH_TIMEOUT(m_db.count(QStringLiteral("STATUS=5")), 2, kComesWithinMs);
    QCOMPARE(manager.runningCount(), 0);
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished[0].at(1).toString(), QStringLiteral("fold-1"));
    QCOMPARE(finished[0].last().toBool(), true);
    const QString folder = m_db.downloadFolder() + QStringLiteral("/fold-1_Trip");
    QCOMPARE(readWholeFile(folder + QStringLiteral("/Trip/day1/a.mp4")), m_files.value("a.mp4"));
    QCOMPARE(readWholeFile(folder + QStringLiteral("/Trip/b.mp4")), m_files.value("b.mp4"));
    QCOMPARE(manager.downloadedState(true, false, false, "fold-1", "Trip", "", "", true, "", 25, 1, 0, 0), 2);
}

// A folder downloaded into a chosen folder, twice (the first copy moved away in between), with
// another user's finished rows of the same folder in the database: each time all files gather
// in the folder's working folder, which is renamed only when the last one ends.
void TestDownloadManager::folderDownloadedTwice()
{
    for (const QString name : {"a.mp4", "b.mp4"}) {
        m_files.insert(name, downloadTestData(2000, name.at(0).unicode()));
        m_byResId.insert(QStringLiteral("res-") + name.at(0), QJsonArray{serviceFileEntry(name, 0)});
    }
    for (const QString id : {"u2-a", "u2-b"})
        QVERIFY(m_db.exec(QStringLiteral("insert into TSK_DOWNLOAD(ID,TENANTID,USERID,TASKID,STATUS,NAME,FOLDERRESID,"
                                         "TOTALCOUNT,CREATED,PRIORITY) values(?,'T1','U2',?,5,'a.mp4','fold-1',2,"
                                         "'2026-01-01 10:00:00',0)"),
                          {id, id}));
    const QString chosen = m_db.tree.homeDir() + QStringLiteral("/chosen");
    const QString working = chosen + QStringLiteral("/fold-1");
    const QString finishedName = chosen + QStringLiteral("/fold-1_Trip");
    DownloadManager manager(nullptr);
    manager.init();
    QSignalSpy finished(&manager, &DownloadManager::downloadFinished);
    int round = 0;
    auto download = [&](const QString &res, const QString &folderPath) {
        QVERIFY(manager.addDownloadTask(QString(), QStringLiteral("low"), 2, folderPath, QStringLiteral("fold-1"),
                                        QStringLiteral("res-") + res, QString(), res + QStringLiteral(".mp4"),
                                        QDir::toNativeSeparators(chosen), false, 0, 0, false, false));
        manager.loopLoadFileInfoTask();
        QTRY_COMPARE_WITH_TIMEOUT(m_db.count(QStringLiteral("USERID='U1' and STATUS=5 and RESOURCEID=?"),
                                             {QStringLiteral("res-") + res}),
                                  round + 1, kComesWithinMs);
    };
    for (; round < 2; ++round) {
        finished.clear();
        download(QStringLiteral("a"), QStringLiteral("\\Trip\\day1"));
        QCOMPARE(readWholeFile(working + QStringLiteral("/Trip/day1/a.mp4")), m_files.value("a.mp4"));
        QVERIFY(!QFileInfo::exists(finishedName));
        QVERIFY(finished.isEmpty());
        download(QStringLiteral("b"), QStringLiteral("\\Trip"));
        QTRY_VERIFY(QFileInfo::exists(finishedName));
        QVERIFY(!QFileInfo::exists(working));
        QCOMPARE(readWholeFile(finishedName + QStringLiteral("/Trip/day1/a.mp4")), m_files.value("a.mp4"));
        QCOMPARE(readWholeFile(finishedName + QStringLiteral("/Trip/b.mp4")), m_files.value("b.mp4"));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished[0].at(1).toString(), QStringLiteral("fold-1"));
        QCOMPARE(finished[0].last().toBool(), true);
        // The user moves the copy away and downloads the folder again.
        QVERIFY(QDir().rename(finishedName, chosen + QStringLiteral("/copy %1").arg(round)));
    }
    QCOMPARE(m_db.count(QStringLiteral("USERID='U1' and STATUS=5")), 4);
    QCOMPARE(m_db.count(QStringLiteral("USERID='U2' and FOLDERRESID='fold-1'")), 2);
}

void TestDownloadManager::clipNeedsAnApplication_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::newRow("accepted") << "accepted" << 5 << QString();
    QTest::newRow("refused") << "refused" << 4 << QStringLiteral("添加下载任务申请失败");
    QTest::newRow("no download target") << "notarget" << 4 << QStringLiteral("添加下载任务申请失败:平台未提供下载目标");
}

void TestDownloadManager::clipNeedsAnApplication()
{
    QFETCH(QString, answer);
    QFETCH(int, status);
    QFETCH(QString, error);
    downloadTargetId.clear();
    m_server.route("POST", Application, [this, answer](const FakePlatformServer::Request &request) {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        const QString taskId = body.value("resourceList").toArray().first().toObject().value("taskId").toString();
        m_files.insert(QStringLiteral("clip.mp4"), downloadTestData(2222));
        serveFilesById(taskId, {serviceFileEntry(QStringLiteral("clip.mp4"), 0)});
        FakePlatformServer::Reply reply;
        reply.body = QJsonDocument(QJsonObject{{"item", QJsonObject{{"taskList", QJsonArray{taskId}},
                                                                    {"success", answer == "accepted"}}}})
                         .toJson();
        return reply;
    });
    if (answer == QLatin1String("notarget"))
        m_server.routeJson("GET", Targets, "[]");
    DownloadManager manager(nullptr);
    manager.init();
    if (answer != QLatin1String("notarget"))
        QTRY_COMPARE(downloadTargetId, QStringLiteral("tgt-1"));
    else
        QTRY_VERIFY(!m_server.requestsTo(Targets).isEmpty());
    QVERIFY(manager.addDownloadTask(QStringLiteral("hi.mxf"), QString(), 1, QString(), QString(), QStringLiteral("res-c"),
                                    QString(), QStringLiteral("News-00:00:01:00-00:00:02:00.mp4"), QString(), true,
                                    25, 50, true, false));
    const QString taskId = m_db.rows("select TASKID from TSK_DOWNLOAD").value(0).value(0).toString();
    QCOMPARE(m_db.row(taskId).value("DOWNPART").toInt(), 1);
    if (answer == QLatin1String("accepted")) {
        QTRY_COMPARE(m_server.requestsTo(Application).size(), 1);
        // The clip is asked for by task id until it is ready.
        QTRY_VERIFY(manager.listedTask(taskId));
        manager.loopLoadFileInfoTask();
        QTRY_COMPARE_WITH_TIMEOUT(rowStatus(taskId), status, kComesWithinMs);
        QCOMPARE(m_server.requestsTo(FilesByRes).size(), 0);
        QCOMPARE(readWholeFile(m_db.downloadFolder() + QStringLiteral("/News-00：00：01：00-00：00：02：00.mp4")),
                 m_files.value("clip.mp4"));
    } else {
        QTRY_COMPARE(rowStatus(taskId), status);
        QCOMPARE(m_db.row(taskId).value("ERRORINFO").toString(), error);
        QCOMPARE(m_server.requestsTo(Application).size(), answer == QLatin1String("refused") ? 1 : 0);
    }
    m_server.routeJson("GET", Targets, R"([{"type": 11, "name": "down", "id": "tgt-1"}])");
}


namespace {

QString applicationTaskId(const FakePlatformServer::Request &request)
{
    return QJsonDocument::fromJson(request.body)
        .object()
        .value("resourceList")
        .toArray()
        .first()
        .toObject()
        .value("taskId")
        .toString();
}

FakePlatformServer::Reply applicationAnswer(const QString &taskId, bool success)
{
    FakePlatformServer::Reply reply;
    const QJsonObject item{{"taskList", QJsonArray{taskId}}, {"success", success}};
    reply.body = QJsonDocument(QJsonObject{{"item", item}}).toJson();
    return reply;
}

const QByteArray kBothTargets =
    R"([{"type": 11, "name": "down", "id": "tgt-1"}, {"type": 1, "name": "lib", "id": "tgt-a"}])";

} // namespace

FakePlatformServer::Reply TestDownloadManager::takeApplication(const FakePlatformServer::Request &request,
                                                               const QByteArray &clip)
{
    const QString taskId = applicationTaskId(request);
    m_files.insert(QStringLiteral("clip.mp4"), clip);
    serveFilesById(taskId, {serviceFileEntry(QStringLiteral("clip.mp4"), clip.size())});
    return applicationAnswer(taskId, true);
}

QJsonObject TestDownloadManager::runningItem(DownloadManager &manager, const QString &id)
{
    for (const QJsonValue &item : manager.getDownloadingList().value("list").toArray()) {
        if (item.toObject().value("id").toString() == id)
            return item.toObject();
    }
    return QJsonObject();
}

// A clip downloaded while the download targets did not come (the platform answered what is no
// list, an error page, or only its gateway answered) is not failed: it waits for them, and its
// row says so. Once the platform names them the clip is applied for, by itself and once, and its
// file comes whole.
void TestDownloadManager::clipWaitsForTheTargets_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("targets");
    QTest::addColumn<bool>("assetLib");
    QTest::newRow("not a list") << 200 << QByteArray(R"({"type": 11})") << false;
    QTest::newRow("error page") << 500 << QByteArray("<html>Internal Server Error</html>") << false;
    QTest::newRow("gateway, the platform away") << 503 << QByteArray("<html>503 Service Unavailable</html>") << false;
    QTest::newRow("asset library, not a list") << 200 << QByteArray("oops") << true;
}

void TestDownloadManager::clipWaitsForTheTargets()
{
    QFETCH(int, status);
    QFETCH(QByteArray, targets);
    QFETCH(bool, assetLib);
    downloadTargetId.clear();
    downloadAssetLibTargetId.clear();
    DownloadManager::setOutageProbeMsForTesting(200);
    const auto restoreRoutes = qScopeGuard([this] {
        m_server.clearRoutes();
        servePlatform();
    });
    FakePlatformServer::Reply missing;
    missing.status = status;
    missing.body = targets;
    m_server.routeReply("GET", Targets, missing);
    const QByteArray clip = downloadTestData(5555, 7);
    m_server.route("POST", Application, [this, clip](const FakePlatformServer::Request &request) {
        return takeApplication(request, clip);
    });
    LogCapture log;
    DownloadManager manager(nullptr);
    manager.init();
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("the download targets did not come")), kComesWithinMs);

    QString id;
    QVERIFY(manager.addDownloadTask(QStringLiteral("hi.mxf"), QString(), 1, QString(), QString(), QStringLiteral("res-c"),
                                    QString(), QStringLiteral("Cut.mp4"), QString(), true, 25, 50, true, assetLib, &id));
    QCOMPARE(m_db.row(id).value("DOWNPART").toInt(), 1);
    const QJsonObject item = runningItem(manager, id);
    QCOMPARE(item.value("status").toInt(), int(DownloadPreparing));
    QCOMPARE(item.value("waitText").toString(), QStringLiteral("等待平台应答"));
    QCOMPARE(manager.startStateOf(id), DownloadManager::StartState::Waiting);
    QCOMPARE(rowStatus(id), 0);
    QVERIFY(m_db.row(id).value("ERRORINFO").toString().isEmpty());
    // Nothing was applied for, and no file of a task the platform does not know was asked for.
    QCOMPARE(m_server.requestsTo(Application).size(), 0);
    QCOMPARE(m_server.requestsTo(FilesById).size(), 0);

    // The platform names its targets when it is asked again.
    m_server.routeJson("GET", Targets, kBothTargets);
    QTRY_COMPARE_WITH_TIMEOUT(rowStatus(id), 5, kComesWithinMs);
    QCOMPARE(readWholeFile(m_db.downloadFolder() + QStringLiteral("/Cut.mp4")), clip);
    const auto applied = m_server.requestsTo(Application);
    QCOMPARE(applied.size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(applied[0].body).object();
    QCOMPARE(body.value("targetid").toString(), assetLib ? QStringLiteral("tgt-a") : QStringLiteral("tgt-1"));
    const QJsonObject resource = body.value("resourceList").toArray().first().toObject();
    QCOMPARE(resource.value("taskId").toString(), id);
    QCOMPARE(resource.value("inpoint").toDouble(), 25.0);
    QCOMPARE(resource.value("outpoint").toDouble(), 50.0);
    QVERIFY(m_db.row(id).value("ERRORINFO").toString().isEmpty());
}

// A clip whose application could not be made (no download target) or that the platform did not
// take (refused, an error page, an answer that is none) fails with the reason and is not shown as
// under way. The user's retry (一键重试, 开始, 下载 again) applies for the same clip again and never
// asks for the files of a task the platform does not know. One whose application got no answer
// from the platform applies again by itself once it answers.
void TestDownloadManager::clipAppliesAgainWhenRetried_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("retry");
    QTest::addColumn<QString>("error");
    QTest::newRow("no download target, 一键重试")
        << "no target" << "一键重试" << QStringLiteral("添加下载任务申请失败:平台未提供下载目标");
    QTest::newRow("refused, 开始") << "refused" << "开始" << QStringLiteral("添加下载任务申请失败");
    QTest::newRow("error page, 下载 again")
        << "500" << "下载" << QStringLiteral("添加下载任务申请失败:平台处理请求时出错(HTTP 500)");
    QTest::newRow("no answer to read, 一键重试")
        << "garbage" << "一键重试" << QStringLiteral("添加下载任务申请失败:平台的应答无法识别(HTTP 200)");
    QTest::newRow("gateway, the platform's return")
        << "503" << "" << QStringLiteral("添加下载任务申请失败:平台处理请求时出错(HTTP 503),平台恢复后将自动继续下载");
}

void TestDownloadManager::clipAppliesAgainWhenRetried()
{
    QFETCH(QString, failure);
    QFETCH(QString, retry);
    QFETCH(QString, error);
    DownloadManager::setOutageProbeMsForTesting(200);
    bool takes = false;
    const auto restoreRoutes = qScopeGuard([this] {
        m_server.clearRoutes();
        servePlatform();
    });
    downloadTargetId.clear();
    if (failure == QLatin1String("no target"))
        m_server.routeJson("GET", Targets, "[]");
    // Whether the platform answers: only its gateway does while it is away.
    m_server.route("GET", QStringLiteral("/api/survivalNotice"), [&](const FakePlatformServer::Request &) {
        FakePlatformServer::Reply reply;
        reply.status = failure == QLatin1String("503") && !takes ? 503 : 200;
        reply.body = "{}";
        return reply;
    });
    const QByteArray clip = downloadTestData(4321, 9);
    m_server.route("POST", Application, [this, &takes, &failure, clip](const FakePlatformServer::Request &request) {
        if (takes)
            return takeApplication(request, clip);
        FakePlatformServer::Reply reply = applicationAnswer(applicationTaskId(request), false);
        if (failure == QLatin1String("500") || failure == QLatin1String("503")) {
            reply.status = failure.toInt();
            reply.contentType = "text/html";
            reply.body = "<html><body>unavailable</body></html>";
        } else if (failure == QLatin1String("garbage")) {
            reply.body = "busy";
        }
        return reply;
    });
    LogCapture log;
    DownloadManager manager(nullptr);
    QSignalSpy finished(&manager, &DownloadManager::downloadFinished);
    manager.init();
    if (failure != QLatin1String("no target"))
        QTRY_COMPARE(downloadTargetId, QStringLiteral("tgt-1"));
    QString id;
    QVERIFY(manager.addDownloadTask(QStringLiteral("hi.mxf"), QString(), 1, QString(), QString(), QStringLiteral("res-c"),
                                    QString(), QStringLiteral("Cut.mp4"), QString(), true, 25, 50, true, false, &id));
    // Until it takes the application the platform knows no such task.
    serveFilesById(id, {}, QString(), 101, QStringLiteral("下载任务不存在"));
    QTRY_COMPARE_WITH_TIMEOUT(rowStatus(id), 4, kComesWithinMs);
    QCOMPARE(m_db.row(id).value("ERRORINFO").toString(), error);
    const int appliedBefore = m_server.requestsTo(Application).size();
    QCOMPARE(appliedBefore, failure == QLatin1String("no target") ? 0 : 1);

    // The platform takes the application from now on.
    takes = true;
    m_server.routeJson("GET", Targets, kBothTargets);
    if (retry == QStringLiteral("一键重试")) {
        manager.retry();
    } else if (retry == QStringLiteral("开始")) {
        manager.startDownload({id});
    } else if (retry == QStringLiteral("下载")) {
        // The library's 下载 of the same resource starts its unfinished task.
        DOWNLOAD_TASK *task = manager.listedOrStoredTask(id);
        QVERIFY(task);
        manager.tryToDownload(task, true);
        if (!manager.listedTask(id))
            delete task;
    }
    QTRY_COMPARE_WITH_TIMEOUT(rowStatus(id), 5, kComesWithinMs);
    QCOMPARE(readWholeFile(m_db.downloadFolder() + QStringLiteral("/Cut.mp4")), clip);
    QVERIFY(m_db.row(id).value("ERRORINFO").toString().isEmpty());

    // The same clip applied for again: application, range and task as the first time.
    const auto applied = m_server.requestsTo(Application);
    QVERIFY(applied.size() > appliedBefore);
    if (!retry.isEmpty())
        QCOMPARE(applied.size(), appliedBefore + 1);
    const QJsonObject last = QJsonDocument::fromJson(applied.last().body).object();
    QCOMPARE(last.value("resourceList").toArray().first().toObject().value("taskId").toString(), id);
    QCOMPARE(last.value("targetid").toString(), QStringLiteral("tgt-1"));
    for (const auto &request : applied) {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        QCOMPARE(body.value("resourceList"), last.value("resourceList"));
        QCOMPARE(body.value("application").toObject().value("id"), last.value("application").toObject().value("id"));
    }
    // Its files were asked for only once the platform had the task.
    int sinceTaken = 0;
    for (const auto &request : m_server.requests()) {
        if (request.path == Application)
            sinceTaken = 0;
        else if (request.path == FilesById)
            ++sinceTaken;
    }
    QCOMPARE(sinceTaken, m_server.requestsTo(FilesById).size());
    // The failure was not shown as under way, and was told once.
    QVERIFY(finished.contains(QVariantList{id, "res-c", "", "Cut.mp4", false}));
    QCOMPARE(log.count(QStringLiteral("DownloadManager toast: \"") + error), 1);
}

// Rows may share a task id (a link task downloaded twice, or by two users): each write, list
// and command acts on the row it names, of the logged-in user only.
void TestDownloadManager::rowsOfOneTaskIdKeepTheirOwnState()
{
    m_files.insert(QStringLiteral("t4.bin"), downloadTestData(4000));
    const QString files = fileInfo({serviceFileEntry(QStringLiteral("t4.bin"), 4000)});
    QVERIFY(m_db.insertTask(QStringLiteral("t4"), 5, files, QStringLiteral("u1-old")));
    QVERIFY(m_db.insertTask(QStringLiteral("t4"), 0, files, QStringLiteral("u1-new"), "T1", "U1", "2026-01-02 10:00:00"));
    QVERIFY(m_db.insertTask(QStringLiteral("t4"), 0, files, QStringLiteral("u2-row"), "T1", "U2"));
    QVERIFY(m_db.exec(QStringLiteral("update TSK_DOWNLOAD set FINISHED='2026-01-01 11:00:00' where ID='u1-old'")));
    auto statusOf = [this](const char *id) {
        return m_db.scalar(QStringLiteral("select STATUS from TSK_DOWNLOAD where ID=?"), {QString::fromLatin1(id)}).toInt();
    };
    DownloadManager manager(nullptr);
    QSignalSpy status(&manager, &DownloadManager::statusChanged);
    manager.init();
    QTRY_COMPARE_WITH_TIMEOUT(statusOf("u1-new"), 5, kComesWithinMs);
    QVERIFY(status.contains(QVariantList{QStringLiteral("u1-new"), 5}));
    QCOMPARE(statusOf("u2-row"), 0);
    QCOMPARE(m_db.scalar(QStringLiteral("select FINISHED from TSK_DOWNLOAD where ID='u1-old'")).toString(),
             QStringLiteral("2026-01-01 11:00:00"));
    const QJsonArray finished = manager.getDownloadedList();
    QCOMPARE(finished.size(), 2);
    QCOMPARE(finished[0].toObject().value(QStringLiteral("id")).toString(), QStringLiteral("u1-new"));

    // Another user's row is out of reach of every command of this login.
    manager.priorityDownload({QStringLiteral("u2-row")});
    manager.pauseDownload({QStringLiteral("u2-row")});
    manager.startDownload({QStringLiteral("u2-row")});
    manager.tryDeleteDownloadTask({QStringLiteral("u2-row")}, true);
    // A start would have sent its requests and queued its reports by now.
    WebNet beat;
    QVERIFY(requestsBesideHeartbeat(beat, m_server) >= 0);
    QVERIFY(runQueuedBefore(&manager));
    QCOMPARE(m_db.count(QStringLiteral("ID='u2-row' and STATUS=0 and PRIORITY=0")), 1);
    QCOMPARE(manager.runningCount(), 0);
    // Deleting one finished entry deletes that row alone.
    manager.tryDeleteDownloadTask({QStringLiteral("u1-old")}, false);
    QCOMPARE(m_db.count(QStringLiteral("ID='u1-old'")), 0);
    QCOMPARE(m_db.count(QStringLiteral("TASKID='t4'")), 2);
}

// A download application opened twice makes no second row of its tasks.
void TestDownloadManager::sameApplicationTwiceAddsNothing()
{
    m_server.routeJson("GET", TaskIds, R"({"taskId": "a1,a2"})");
    maxDownloadTaskCount = 0; // the rows stay waiting
    DownloadManager manager(nullptr);
    manager.init();
    const QString link = QStringLiteral("ekolt://downloadTask/cre?appId=A5&containFolderRes=0&userId=U1&tenantId=T1");
    manager.messageReceived(link);
    QTRY_COMPARE(m_db.count(), 2);
    manager.messageReceived(link);
    QTRY_COMPARE(m_server.requestsTo(TaskIds).size(), 2);
    // Another application opened after it: once its row is in, the second answer was handled.
    m_server.routeJson("GET", TaskIds, R"({"taskId": "a3"})");
    manager.messageReceived(QStringLiteral("ekolt://downloadTask/cre?appId=A6&containFolderRes=0&userId=U1&tenantId=T1"));
    QTRY_COMPARE(m_db.count(QStringLiteral("TASKID='a3'")), 1);
    QCOMPARE(m_db.count(QStringLiteral("TASKID='a1'")), 1);
    QCOMPARE(m_db.count(QStringLiteral("TASKID='a2'")), 1);
}

// 优先处理 on a queued task: it starts next, before the tasks queued ahead of it.
void TestDownloadManager::priorityMovesTheQueue()
{
    maxDownloadTaskCount = 1;
    m_dataDelayMs = 1000;
    m_slowResId = QStringLiteral("res-q7"); // the last to join the queue
    QStringList ids;
    for (int i = 1; i <= 7; ++i) {
        const QString id = QStringLiteral("q%1").arg(i);
        ids << id;
        m_files.insert(id + QStringLiteral(".bin"), downloadTestData(3000, i));
        m_byResId.insert(QStringLiteral("res-") + id, QJsonArray{serviceFileEntry(id + QStringLiteral(".bin"), 3000)});
        QVERIFY(m_db.insertTask(id, 0, QString(), QString(), "T1", "U1",
                                QStringLiteral("2026-01-01 10:00:0%1").arg(i)));
    }
    maxDownloadTaskCount = 0; // nothing starts at the login
    DownloadManager manager(nullptr);
    QSignalSpy status(&manager, &DownloadManager::statusChanged);
    manager.init();
    maxDownloadTaskCount = 1;
    // Started by hand: each waits for its file list, then joins the queue of the one worker.
    manager.startDownload(ids);
    manager.loopLoadFileInfoTask();
    QTRY_COMPARE(m_db.count(QStringLiteral("TASKFILEINFO<>''")), 7);
    manager.priorityDownload({QStringLiteral("q7")});
    QTRY_COMPARE_WITH_TIMEOUT(m_db.count(QStringLiteral("STATUS=5")), 7, kComesWithinMs);
    QStringList started;
    for (const QList<QVariant> &change : qAsConst(status)) {
        if (change.at(1).toInt() == Downloading)
            started << change.at(0).toString();
    }
    QCOMPARE(started.size(), 7);
    QCOMPARE(started.indexOf(QStringLiteral("q7")), 1);
}

// A new task asks for its file list at once, not at the next turn of the 30 s loop; until the
// list is known the running list says its size is not known.
void TestDownloadManager::newTaskAsksForItsFilesAtOnce()
{
    m_files.insert(QStringLiteral("n.bin"), downloadTestData(5000));
    m_byResId.insert(QStringLiteral("res-n"), QJsonArray{serviceFileEntry(QStringLiteral("n.bin"), 5000)});
    m_dataDelayMs = 1500;
    DownloadManager manager(nullptr);
    manager.init();
    QVERIFY(manager.addDownloadTask(QStringLiteral("\\\\share\\n.mxf"), QString(), 1, QString(), QString(),
                                    QStringLiteral("res-n"), QString(), QStringLiteral("n.mxf"), QString(), false, 0,
                                    0, true, false));
    const QJsonArray before = manager.getDownloadingList().value(QStringLiteral("list")).toArray();
    QCOMPARE(before.size(), 1);
    QCOMPARE(before[0].toObject().value(QStringLiteral("sizeKnown")).toBool(), false);
    QTRY_COMPARE(m_server.requestsTo(FilesByRes).size(), 1);
    QTRY_COMPARE(m_db.count(QStringLiteral("STATUS=3")), 1);
    const QJsonObject after = manager.getDownloadingList().value(QStringLiteral("list")).toArray()[0].toObject();
    QCOMPARE(after.value(QStringLiteral("sizeKnown")).toBool(), true);
    QCOMPARE(after.value(QStringLiteral("fileSize")).toDouble(), 5000.0);
    QTRY_COMPARE_WITH_TIMEOUT(m_db.count(QStringLiteral("STATUS=5")), 1, kComesWithinMs);
}

void TestDownloadManager::emptyResourceIsAnEmptyFile()
{
    m_files.insert(QStringLiteral("zero.bin"), QByteArray());
    QVERIFY(m_db.insertTask(QStringLiteral("z1"), 0, fileInfo({serviceFileEntry(QStringLiteral("zero.bin"), 0)})));
    DownloadManager manager(nullptr);
    manager.init();
    QTRY_COMPARE_WITH_TIMEOUT(rowStatus(QStringLiteral("z1")), 5, kComesWithinMs);
    const QFileInfo file(m_db.downloadFolder() + QStringLiteral("/z1"));
    QVERIFY(file.isFile());
    QCOMPARE(file.size(), qint64(0));
    QVERIFY(m_db.row(QStringLiteral("z1")).value(QStringLiteral("ERRORINFO")).toString().isEmpty());
}

// A download onto a full disk says the disk is full and keeps what it wrote for the resume.
void TestDownloadManager::fullDiskIsReportedAsFull()
{
    QTemporaryDir mountPoint;
    QVERIFY(mountPoint.isValid());
    QProcess mount;
    mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                          QStringLiteral("size=1m"), QStringLiteral("tmpfs"), mountPoint.path()});
    if (!mount.waitForFinished(kComesWithinMs) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0)
        QSKIP("a small file system cannot be mounted here (needs root and mount rights)");
    auto unmount = qScopeGuard([&mountPoint] {
        QProcess::execute(QStringLiteral("umount"), {mountPoint.path()});
    });
    m_files.insert(QStringLiteral("big.bin"), downloadTestData(3 * 1024 * 1024));
    QVERIFY(m_db.insertTask(QStringLiteral("full1"), 0,
                            fileInfo({serviceFileEntry(QStringLiteral("big.bin"), 3 * 1024 * 1024)})));
    QVERIFY(m_db.exec(QStringLiteral("update TSK_DOWNLOAD set DOWNLOADPATH=?"), {mountPoint.path()}));
    DownloadManager manager(nullptr);
    manager.init();
    QTRY_COMPARE_WITH_TIMEOUT(rowStatus(QStringLiteral("full1")), 4, kComesWithinMs);
    const QString error = m_db.row(QStringLiteral("full1")).value(QStringLiteral("ERRORINFO")).toString();
    QVERIFY2(error.contains(QStringLiteral("磁盘空间不足")), qPrintable(error));
    QVERIFY2(!error.contains(QStringLiteral("权限")), qPrintable(error));
    QTRY_VERIFY(downTaskHeldRecords.isEmpty());
    const QFileInfo partial(partialFilePath(mountPoint.path() + QStringLiteral("/full1"), QStringLiteral("full1")));
    QVERIFY(partial.isFile());
    QVERIFY(partial.size() > 0);
}

// A proxy's error page sent as 200 is never written: the attempt fails with the status and
// leaves the partial file as it was; a retry ends with the resource's bytes.
void TestDownloadManager::errorPageIsNeverPartOfTheFile_data()
{
    QTest::addColumn<int>("onDisk");
    QTest::newRow("first request") << 0;
    QTest::newRow("resumed request") << 30000;
}

void TestDownloadManager::errorPageIsNeverPartOfTheFile()
{
    QFETCH(int, onDisk);
    const QByteArray data = downloadTestData(70000, 5);
    m_files.insert(QStringLiteral("page.bin"), data);
    QVERIFY(m_db.insertTask(QStringLiteral("ep1"), 0, fileInfo({serviceFileEntry(QStringLiteral("page.bin"), 70000)})));
    const QString target = m_db.downloadFolder() + QStringLiteral("/ep1");
    const QString partial = partialFilePath(target, QStringLiteral("ep1"));
    if (onDisk > 0) {
        QVERIFY(QDir().mkpath(m_db.downloadFolder()));
        QFile file(partial);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(data.left(onDisk)), qint64(onDisk));
    }
    m_server.setFault(Data, FakePlatformServer::Fault::ErrorPageAs200, 1);
    DownloadManager manager(nullptr);
    manager.init();
    QTRY_COMPARE_WITH_TIMEOUT(rowStatus(QStringLiteral("ep1")), 4, kComesWithinMs);
    const QString error = m_db.row(QStringLiteral("ep1")).value(QStringLiteral("ERRORINFO")).toString();
    QVERIFY2(error.contains(QStringLiteral("HTTP 200")), qPrintable(error));
    QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(readWholeFile(partial), data.left(onDisk));

    manager.retry();
    QTRY_COMPARE_WITH_TIMEOUT(rowStatus(QStringLiteral("ep1")), 5, kComesWithinMs);
    QCOMPARE(readWholeFile(target), data);
    const auto ranges = m_server.requestsTo(Data);
    QCOMPARE(ranges.size(), 2);
    QCOMPARE(ranges[1].header("Range"), QByteArray("bytes=") + QByteArray::number(onDisk) + "-69999");
}

// A size of 0 from the platform for a file its list names with bytes is a file it cannot
// serve, not an empty file: the task fails with a reason and nothing is finished.
void TestDownloadManager::emptySizeOfAListedFileFails_data()
{
    QTest::addColumn<bool>("subTask");
    QTest::newRow("resource") << false;
    QTest::newRow("task of a folder download") << true;
}

void TestDownloadManager::emptySizeOfAListedFileFails()
{
    QFETCH(bool, subTask);
    m_files.insert(QStringLiteral("gone.bin"), downloadTestData(3145728));
    QVERIFY(m_db.insertTask(QStringLiteral("g1"), 0, fileInfo({serviceFileEntry(QStringLiteral("gone.bin"), 3145728)}),
                            subTask ? QStringLiteral("row-g1") : QString()));
    const QString id = subTask ? QStringLiteral("row-g1") : QStringLiteral("g1");
    m_server.setFault(Size, FakePlatformServer::Fault::ZeroSize);
    DownloadManager manager(nullptr);
    QSignalSpy finished(&manager, &DownloadManager::downloadFinished);
    manager.init();
    QTRY_COMPARE_WITH_TIMEOUT(rowStatus(QStringLiteral("g1")), 4, kComesWithinMs);
    const QString error = m_db.row(QStringLiteral("g1")).value(QStringLiteral("ERRORINFO")).toString();
    QVERIFY2(error.startsWith(QStringLiteral("获取文件大小失败")), qPrintable(error));
    QCOMPARE(m_db.count(QStringLiteral("STATUS=5")), 0);
    QVERIFY(!QFileInfo::exists(m_db.downloadFolder() + QLatin1Char('/') + (subTask ? QStringLiteral("gone.bin") : id)));
    QCOMPARE(m_server.requestsTo(Data).size(), 0);
    if (!subTask) {
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished[0].last().toBool(), false);
    }
}

// A server that goes silent gives the request up after the stall time-out (60 s, shortened
// here); the bytes on disk stay and the next request resumes from them.
void TestDownloadManager::stalledDownloadEnds_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("times");
    QTest::addColumn<int>("status");
    QTest::newRow("half the body, then silence") << int(FakePlatformServer::Fault::StallMidBody) << 1 << 5;
    QTest::newRow("no answer at all") << int(FakePlatformServer::Fault::StallBeforeAnswer) << -1 << 4;
}

void TestDownloadManager::stalledDownloadEnds()
{
    QFETCH(int, fault);
    QFETCH(int, times);
    QFETCH(int, status);
    DownloadThread::setStallTimeoutMsForTesting(1000);
    const QByteArray data = downloadTestData(80000, 9);
    m_files.insert(QStringLiteral("s.bin"), data);
    QVERIFY(m_db.insertTask(QStringLiteral("st1"), 0, fileInfo({serviceFileEntry(QStringLiteral("s.bin"), 80000)})));
    m_server.setFault(Data, FakePlatformServer::Fault(fault), times);
    DownloadManager manager(nullptr);
    manager.init();
    QTRY_COMPARE_WITH_TIMEOUT(rowStatus(QStringLiteral("st1")), status, kComesWithinMs);
    const QString target = m_db.downloadFolder() + QStringLiteral("/st1");
    const auto ranges = m_server.requestsTo(Data);
    if (status == 5) {
        QCOMPARE(readWholeFile(target), data);
        QCOMPARE(ranges.size(), 2);
        QCOMPARE(ranges[1].header("Range"), QByteArray("bytes=40000-79999"));
    } else {
        const QString error = m_db.row(QStringLiteral("st1")).value(QStringLiteral("ERRORINFO")).toString();
        QVERIFY2(error.contains(QStringLiteral("未发送数据")), qPrintable(error));
        QCOMPARE(ranges.size(), DownloadThread::kMaxUnproductiveRequests);
        QVERIFY(!QFileInfo::exists(target));
        // The slot is free again.
        QTRY_VERIFY(downTaskHeldRecords.isEmpty());
        QCOMPARE(manager.getRunningTaskCount(), 0);
    }
}

// Half the file arrives, then nothing: while the request waits, the row shows the half on disk
// and, once nothing came for the speed's span, no speed, not the progress and speed of the bytes
// as they came.
void TestDownloadManager::stalledRowShowsTheBytesOnDisk()
{
    DownloadThread::setStallTimeoutMsForTesting(int(TransferRate::kSpanMs) + 3000);
    const QByteArray data = downloadTestData(3 * 1024 * 1024, 5);
    m_files.insert(QStringLiteral("h.bin"), data);
    QVERIFY(m_db.insertTask(QStringLiteral("sr1"), 0, fileInfo({serviceFileEntry(QStringLiteral("h.bin"), data.size())})));
    m_server.setFault(Data, FakePlatformServer::Fault::StallMidBody, 1);
    DownloadManager manager(nullptr);
    manager.taskInDownloadRunning(true);
    QSignalSpy percents(&manager, &DownloadManager::percentSign);
    manager.init();
    // The first request is still the only one: the row has not waited for it to be given up.
    QTRY_VERIFY_WITH_TIMEOUT(!percents.isEmpty() && percents.last().at(2).toString() == QLatin1String("50")
                                 && percents.last().at(3).toString().isEmpty(),
                             kComesWithinMs);
    QCOMPARE(m_server.requestsTo(Data).size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(rowStatus(QStringLiteral("sr1")), 5, kComesWithinMs);
    QCOMPARE(readWholeFile(m_db.downloadFolder() + QStringLiteral("/sr1")), data);
}

// The platform goes down in the middle of four downloads and comes back on its port: the
// tasks that failed for want of an answer go on by themselves and end with the right bytes.
void TestDownloadManager::outageFailuresResumeWhenThePlatformAnswers()
{
    maxDownloadTaskCount = 2;
    DownloadManager::setOutageProbeMsForTesting(200);
    QStringList ids;
    for (int i = 1; i <= 4; ++i) {
        const QString name = QStringLiteral("o%1.bin").arg(i);
        m_files.insert(name, downloadTestData(200000, i));
        ids << QStringLiteral("o%1").arg(i);
        QVERIFY(m_db.insertTask(ids.last(), 0, fileInfo({serviceFileEntry(name, 200000)}), QString(), "T1", "U1",
                                QStringLiteral("2026-01-01 08:0%1:00").arg(i)));
    }
    // The first two get half their bytes, then the platform is silent until it goes down.
    m_server.setFault(Data, FakePlatformServer::Fault::StallMidBody, 2);
    const quint16 port = m_server.port();
    LogCapture log;
    DownloadManager manager(nullptr);
    manager.init();
    const QString folder = m_db.downloadFolder();
    QTRY_COMPARE_WITH_TIMEOUT(partialFiles(ids), 2, kComesWithinMs);
    m_server.stop();
    // Every row fails; a row tried again meanwhile is in another state for a moment.
    QSet<QString> failed;
    QTRY_COMPARE_WITH_TIMEOUT(seenFailed(ids, &failed), 4, kComesWithinMs);
    for (const QString &id : ids) {
        const QString error = m_db.row(id).value(QStringLiteral("ERRORINFO")).toString();
        QVERIFY2(error.contains(QStringLiteral("平台无应答")), qPrintable(error));
    }
    // Still failed while the platform is away and has been asked whether it answers: no row is
    // tried on the others' behalf.
    QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("WebNet the platform answers: false")) >= 2, kComesWithinMs);
    QCOMPARE(m_db.count(QStringLiteral("STATUS=4")), 4);

    m_server.clearRequests();
    QVERIFY(m_server.start(port));
    QTRY_COMPARE_WITH_TIMEOUT(m_db.count(QStringLiteral("STATUS=5")), 4, kComesWithinMs);
    for (int i = 1; i <= 4; ++i)
        QCOMPARE(readWholeFile(folder + QStringLiteral("/o%1").arg(i)), downloadTestData(200000, i));
    // The interrupted two resumed from their bytes on disk.
    int resumed = 0;
    for (const auto &request : m_server.requestsTo(Data))
        resumed += request.header("Range") == "bytes=100000-199999";
    QCOMPARE(resumed, 2);
}

// Rows whose server sends the headers and then nothing fail while the platform answers: the
// fault is theirs, and they do not wait for the platform. Then the platform goes down under two
// other rows and comes back on its port: those go on within one period of its return, however
// many stalled rows failed before them, and the stalled rows are not tried again.
void TestDownloadManager::silentRowDoesNotHoldAnOutage_data()
{
    QTest::addColumn<int>("stalled");
    QTest::newRow("one stalled row ahead") << 1;
    QTest::newRow("three stalled rows ahead") << 3;
}

void TestDownloadManager::silentRowDoesNotHoldAnOutage()
{
    QFETCH(int, stalled);
    const int periodMs = 4000;
    DownloadManager::setOutageProbeMsForTesting(periodMs);
    DownloadThread::setStallTimeoutMsForTesting(200);
    QStringList silentIds;
    for (int i = 1; i <= stalled; ++i) {
        const QString name = QStringLiteral("silent%1.bin").arg(i);
        m_files.insert(name, downloadTestData(100000, 10 + i));
        m_stallFirstAt.insert(name, 0);
        silentIds << QStringLiteral("s%1").arg(i);
        QVERIFY(m_db.insertTask(silentIds.last(), 0, fileInfo({serviceFileEntry(name, 100000)}), QString(), "T1",
                                "U1", QStringLiteral("2026-01-01 07:0%1:00").arg(i)));
    }
    const QStringList ids{QStringLiteral("o1"), QStringLiteral("o2")};
    for (int i = 1; i <= 2; ++i) {
        const QString name = QStringLiteral("o%1.bin").arg(i);
        m_files.insert(name, downloadTestData(200000, i));
        QVERIFY(m_db.insertTask(ids[i - 1], 2, fileInfo({serviceFileEntry(name, 200000)}), QString(), "T1", "U1",
                                QStringLiteral("2026-01-01 08:0%1:00").arg(i)));
    }
    const auto silentRequests = [&] {
        int n = 0;
        for (const auto &request : m_server.requestsTo(Data))
            n += request.query.queryItemValue(QStringLiteral("fileName")).startsWith(QLatin1String("silent"));
        return n;
    };
    const quint16 port = m_server.port();
    DownloadManager manager(nullptr);
    manager.init();
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(silentIds.cbegin(), silentIds.cend(), [&](const QString &id) { return rowStatus(id) == 4; }),
                             kComesWithinMs);
    for (const QString &id : silentIds) {
        const QString error = m_db.row(id).value(QStringLiteral("ERRORINFO")).toString();
        QVERIFY2(error.startsWith(QStringLiteral("平台1秒未发送数据")) && !error.contains(QStringLiteral("平台恢复后")),
                 qPrintable(error));
    }
    QCOMPARE(silentRequests(), stalled * DownloadThread::kMaxUnproductiveRequests);
    // A try of a stalled row would last minutes from now on.
    DownloadThread::setStallTimeoutMsForTesting(60000);

    m_server.stop();
    manager.startDownload(ids);
    QSet<QString> failed;
    QTRY_COMPARE_WITH_TIMEOUT(seenFailed(ids, &failed), 2, kComesWithinMs);
    for (const QString &id : ids) {
        const QString reason = m_db.row(id).value(QStringLiteral("ERRORINFO")).toString();
        QVERIFY2(reason.contains(QStringLiteral("平台无应答")), qPrintable(reason));
    }
    m_server.clearRequests();
    QVERIFY(m_server.start(port));
    QElapsedTimer back;
    back.start();
    QTRY_COMPARE_WITH_TIMEOUT(m_db.count(QStringLiteral("STATUS=5")), 2, kComesWithinMs);
    // Within a period of the return, with room for a machine whose every core is busy.
    QVERIFY2(back.elapsed() < periodMs + 10000, qPrintable(QStringLiteral("resumed %1 ms after the return").arg(back.elapsed())));
    for (int i = 1; i <= 2; ++i)
        QCOMPARE(readWholeFile(m_db.downloadFolder() + QStringLiteral("/o%1").arg(i)), downloadTestData(200000, i));
    // The stalled rows stay as they failed: nothing took them for rows of the outage.
    for (const QString &id : silentIds)
        QCOMPARE(rowStatus(id), 4);
    QCOMPARE(silentRequests(), 0);
    QCOMPARE(manager.getRunningTaskCount(), 0);

    // Deleting the stalled rows leaves nothing under way.
    manager.tryDeleteDownloadTask(silentIds, true);
    QTRY_VERIFY_WITH_TIMEOUT(downTaskHeldRecords.isEmpty(), kComesWithinMs);
    QCOMPARE(m_db.count(QStringLiteral("ID like 's%'")), 0);
}

namespace {

// A folder no file can be written to: read-only for a user, a read-only mount for root.
bool makeReadOnlyFolder(const QString &folder, QString *mounted)
{
    if (!QDir().mkpath(folder))
        return false;
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                      | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    QFile probe(folder + QStringLiteral("/probe"));
    if (!probe.open(QIODevice::WriteOnly))
        return true;
    probe.close();
    probe.remove();
    if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                    QStringLiteral("ro,size=1m"), QStringLiteral("tmpfs"), folder})
        != 0)
        return false;
    *mounted = folder;
    return true;
}

// Every file below folder, with the folders it lies in, relative to folder; hidden ones too.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

} // namespace

void TestDownloadManager::localFailuresSayWhy_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no permission") << "readonly" << "请检查权限";
    QTest::newRow("path too long") << "deep" << "文件名或路径过长";
    QTest::newRow("folder moved away meanwhile") << "moved" << "下载目录已不存在";
}

// A file that cannot be written says why, in words that name the cause, not always "请检查权限".
void TestDownloadManager::localFailuresSayWhy()
{
    QFETCH(QString, cause);
    QFETCH(QString, reason);
    m_files.insert(QStringLiteral("w.bin"), downloadTestData(6000));
    QVERIFY(m_db.insertTask(QStringLiteral("w1"), 0, fileInfo({serviceFileEntry(QStringLiteral("w.bin"), 6000)})));
    QString folder = m_db.downloadFolder();
    QString mounted;
    auto unmount = qScopeGuard([&mounted] {
        if (!mounted.isEmpty())
            QProcess::execute(QStringLiteral("umount"), {mounted});
    });
    if (cause == QLatin1String("readonly")) {
        folder = m_db.tree.homeDir() + QStringLiteral("/readonly");
        if (!makeReadOnlyFolder(folder, &mounted))
            QSKIP("no read-only folder can be made here (root without mount rights)");
    } else if (cause == QLatin1String("deep")) {
        // A folder whose path leaves no room for the file's name in the longest path there is.
        folder = m_db.tree.homeDir() + QStringLiteral("/deep");
        while (folder.toUtf8().size() < 3900)
            folder += QLatin1Char('/') + QString(150, QLatin1Char('d'));
        folder += QLatin1Char('/') + QString(4080 - folder.toUtf8().size() - 1, QLatin1Char('e'));
        QVERIFY(QDir().mkpath(folder));
    } else {
        m_dataDelayMs = 1500;
    }
    QVERIFY(m_db.exec(QStringLiteral("update TSK_DOWNLOAD set DOWNLOADPATH=?"), {folder}));
    DownloadManager manager(nullptr);
    manager.init();
    if (cause == QLatin1String("moved")) {
        // The user moves the download folder while the file is on its way.
        QTRY_VERIFY(QFileInfo::exists(partialFilePath(folder + QStringLiteral("/w1"), QStringLiteral("w1"))));
        QVERIFY(QDir().rename(folder, folder + QStringLiteral("-moved")));
    }
    QTRY_COMPARE_WITH_TIMEOUT(rowStatus(QStringLiteral("w1")), 4, kComesWithinMs);
    const QString error = m_db.row(QStringLiteral("w1")).value(QStringLiteral("ERRORINFO")).toString();
    QVERIFY2(error.contains(reason), qPrintable(error));
    if (cause != QLatin1String("readonly"))
        QVERIFY2(!error.contains(QStringLiteral("权限")), qPrintable(error));
    QVERIFY2(!error.contains(QStringLiteral("磁盘空间不足")), qPrintable(error));
    QTRY_VERIFY(downTaskHeldRecords.isEmpty());
}

// A file of a folder download fails after part of it arrived, the other file being done: the
// folder keeps its working name; 一键重试 resumes the file from its partial file, and the folder
// takes its finished name once, with both files in it.
void TestDownloadManager::retriedFolderFileResumesIntoOneFolder()
{
    m_files.insert(QStringLiteral("a.mp4"), downloadTestData(3000, 1));
    m_files.insert(QStringLiteral("b.mp4"), downloadTestData(400000, 2));
    for (const QString name : {"a.mp4", "b.mp4"})
        m_byResId.insert(QStringLiteral("res-") + name.at(0), QJsonArray{serviceFileEntry(name, 0)});
    m_cutFirstAt.insert(QStringLiteral("b.mp4"), 150000);
    m_refused.insert(QStringLiteral("b.mp4"));
    const QString working = m_db.downloadFolder() + QStringLiteral("/fold-1");
    const QString finishedName = m_db.downloadFolder() + QStringLiteral("/fold-1_Trip");
    DownloadManager manager(nullptr);
    manager.init();
    QSignalSpy finished(&manager, &DownloadManager::downloadFinished);
    auto add = [&manager](const QString &res, const QString &folderPath) {
        return manager.addDownloadTask(QString(), QStringLiteral("low"), 2, folderPath, QStringLiteral("fold-1"),
                                       QStringLiteral("res-") + res, QString(), res + QStringLiteral(".mp4"), QString(),
                                       false, 0, 0, false, false);
    };
    auto statusOf = [this](const char *res) {
        return m_db.scalar(QStringLiteral("select STATUS from TSK_DOWNLOAD where RESOURCEID=?"),
                           {QStringLiteral("res-") + QLatin1String(res)})
            .toInt();
    };
    QVERIFY(add(QStringLiteral("a"), QStringLiteral("\\Trip")));
    QTRY_COMPARE_WITH_TIMEOUT(statusOf("a"), 5, kComesWithinMs);
    QVERIFY(add(QStringLiteral("b"), QStringLiteral("\\Trip\\day1")));
    QTRY_COMPARE_WITH_TIMEOUT(statusOf("b"), 4, kComesWithinMs);
    const QString bId = m_db.scalar(QStringLiteral("select ID from TSK_DOWNLOAD where RESOURCEID='res-b'")).toString();
    const QString partial = partialFilePath(working + QStringLiteral("/Trip/day1/b.mp4"), bId);
    QCOMPARE(QFileInfo(partial).size(), qint64(150000));
    QVERIFY(!QFileInfo::exists(finishedName));
    QCOMPARE(readWholeFile(working + QStringLiteral("/Trip/a.mp4")), m_files.value("a.mp4"));
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished[0].at(1).toString(), QStringLiteral("fold-1"));
    QCOMPARE(finished[0].last().toBool(), false);

    m_refused.clear();
    m_server.clearRequests();
    manager.retry();
    QTRY_COMPARE_WITH_TIMEOUT(statusOf("b"), 5, kComesWithinMs);
    const auto asked = m_server.requestsTo(Data);
    QVERIFY(!asked.isEmpty());
    QCOMPARE(asked.first().header("range"), QByteArray("bytes=150000-399999"));
    QTRY_VERIFY(QFileInfo::exists(finishedName));
    QVERIFY(!QFileInfo::exists(working));
    QVERIFY(!QFileInfo::exists(finishedName + QStringLiteral("(1)")));
    QCOMPARE(filesBelow(m_db.downloadFolder()),
             (QStringList{QStringLiteral("fold-1_Trip/Trip/a.mp4"), QStringLiteral("fold-1_Trip/Trip/day1/b.mp4")}));
    QCOMPARE(readWholeFile(finishedName + QStringLiteral("/Trip/day1/b.mp4")), m_files.value("b.mp4"));
    QTRY_COMPARE(finished.size(), 2);
    QCOMPARE(finished[1].last().toBool(), true);
}

// Deleting a running or a paused task, and clearing a failed one, removes what they wrote; the
// partial file of another user's row in the same folder stays.
void TestDownloadManager::deletedTasksTakeTheirPartialFiles()
{
    for (const QString name : {"run", "pause", "fail"}) {
        m_files.insert(name + QStringLiteral(".bin"), downloadTestData(400000, name.size()));
        QVERIFY(m_db.insertTask(name, 0, fileInfo({serviceFileEntry(name + QStringLiteral(".bin"), 400000)})));
    }
    m_stallFirstAt.insert(QStringLiteral("run.bin"), 100000);
    m_stallFirstAt.insert(QStringLiteral("pause.bin"), 100000);
    m_cutFirstAt.insert(QStringLiteral("fail.bin"), 100000);
    m_refused.insert(QStringLiteral("fail.bin"));
    QVERIFY(m_db.insertTask(QStringLiteral("other"), 2, fileInfo({serviceFileEntry(QStringLiteral("run.bin"), 400000)}),
                            QString(), QStringLiteral("T1"), QStringLiteral("U2")));
    const QString folder = m_db.downloadFolder();
    auto partialOf = [&folder](const QString &id) { return partialFilePath(folder + QLatin1Char('/') + id, id); };
    QVERIFY(QDir().mkpath(folder));
    QFile other(partialOf(QStringLiteral("other")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    QCOMPARE(other.write(downloadTestData(5000)), qint64(5000));
    other.close();

    auto held = [](const QString &id) {
        QMutexLocker locker(&downTaskWorkQueueMutex);
        return downTaskRowHeld(id);
    };
    DownloadManager manager(nullptr);
    manager.init();
    for (const QString id : {"run", "pause", "fail"})
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(partialOf(id)).size() > 0, kComesWithinMs);
    QTRY_COMPARE_WITH_TIMEOUT(rowStatus(QStringLiteral("fail")), 4, kComesWithinMs);
    manager.pauseDownload({QStringLiteral("pause")});
    // Reported by its worker, which has let go of it.
    QTRY_VERIFY(!held(QStringLiteral("pause")));
    QVERIFY(runQueuedBefore(&manager));
    QCOMPARE(rowStatus(QStringLiteral("pause")), 2);

    manager.tryDeleteDownloadTask({QStringLiteral("run"), QStringLiteral("pause")}, true);
    QVERIFY(!QFileInfo::exists(partialOf(QStringLiteral("pause"))));
    // The running one goes once its worker has let go of the file.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(partialOf(QStringLiteral("run"))), kComesWithinMs);
    QVERIFY(QFileInfo::exists(partialOf(QStringLiteral("fail"))));
    manager.clearDownloadTaskByStatus(QStringLiteral("0,1,2,3,4"), true);
    QVERIFY(!QFileInfo::exists(partialOf(QStringLiteral("fail"))));
    QTRY_VERIFY(downTaskHeldRecords.isEmpty());
    QVERIFY(runQueuedBefore(&manager));
    QCOMPARE(filesBelow(folder), QStringList{QFileInfo(partialOf(QStringLiteral("other"))).fileName()});
    QCOMPARE(m_db.count(QStringLiteral("USERID='U1'")), 0);
}

void TestDownloadManager::deletedTasksLeaveNoEmptyFolder_data()
{
    QTest::addColumn<bool>("userFile");
    QTest::newRow("folders left empty") << false;
    QTest::newRow("a file of the user's in a task's folder") << true;
}

// Deleting unfinished tasks removes the folders made for them once nothing is left in them: the
// folder of a task of a link, the folders of an application's folder download when its last
// row goes. A folder that still holds a file stays, and so does an empty one another unfinished
// row goes into (its worker may be about to write there), and the download folder itself.
void TestDownloadManager::deletedTasksLeaveNoEmptyFolder()
{
    QFETCH(bool, userFile);
    const QString folderId = QStringLiteral("F(20260101100000)");
    const QString base = m_db.downloadFolder();
    const QString fa = base + QLatin1Char('/') + folderId + QStringLiteral("/Show/day1");
    const QString fb = base + QLatin1Char('/') + folderId + QStringLiteral("/Show");
    const QString run = base + QStringLiteral("/run(run)");
    struct Row
    {
        QString name, id, folderPath, folder;
    };
    const QList<Row> rows{{QStringLiteral("run"), QStringLiteral("run-row"), QString(), run},
                          {QStringLiteral("fa"), QStringLiteral("fa-row"), QStringLiteral("/Show/day1"), fa},
                          {QStringLiteral("fb"), QStringLiteral("fb-row"), QStringLiteral("/Show"), fb},
                          {QStringLiteral("top"), QStringLiteral("top"), QString(), base},
                          {QStringLiteral("fc"), QStringLiteral("fc-row"), QStringLiteral("/Show/day1"), fa}};
    for (const Row &row : rows) {
        const QString file = row.name + QStringLiteral(".bin");
        m_files.insert(file, downloadTestData(400000, row.name.size()));
        // fc waits, paused, for the folder fa is fetched into.
        const int status = row.name == QLatin1String("fc") ? 2 : 0;
        QVERIFY(m_db.insertTask(row.name, status, fileInfo({serviceFileEntry(file, 400000)}), row.id));
        if (!row.folderPath.isEmpty())
            QVERIFY(m_db.exec(QStringLiteral("update TSK_DOWNLOAD set FOLDERRESID=?,FOLDERPATH=? where ID=?"),
                              {folderId, row.folderPath, row.id}));
        (row.name == QLatin1String("fb") ? m_cutFirstAt : m_stallFirstAt).insert(file, 100000);
    }
    m_refused.insert(QStringLiteral("fb.bin"));
    if (userFile) {
        QVERIFY(QDir().mkpath(fa));
        QFile notes(fa + QStringLiteral("/notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
    }
    auto partialOf = [](const Row &row) {
        return partialFilePath(row.folder + QLatin1Char('/') + row.name + (row.id == row.name ? "" : ".bin"), row.id);
    };
    auto held = [](const QString &id) {
        QMutexLocker locker(&downTaskWorkQueueMutex);
        return downTaskRowHeld(id);
    };
    DownloadManager manager(nullptr);
    manager.init();
    for (const Row &row : rows.mid(0, 4))
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(partialOf(row)).size() > 0, kComesWithinMs);
    QTRY_COMPARE_WITH_TIMEOUT(rowStatus(QStringLiteral("fb")), 4, kComesWithinMs);
    manager.pauseDownload({QStringLiteral("fa-row")});
    QTRY_VERIFY(!held(QStringLiteral("fa-row")));
    QVERIFY(runQueuedBefore(&manager));

    // A paused one goes at once, the running ones once their workers have let go.
    manager.tryDeleteDownloadTask({QStringLiteral("fa-row"), QStringLiteral("run-row"), QStringLiteral("top")}, true);
    QVERIFY(!QFileInfo::exists(partialOf(rows.at(1))));
    QVERIFY(QFileInfo(fa).isDir());
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(run), kComesWithinMs);
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(partialOf(rows.last())), kComesWithinMs);
    QTRY_VERIFY(downTaskHeldRecords.isEmpty());
    QVERIFY(runQueuedBefore(&manager));
    // The folder of the failed row of the same folder download holds its partial file.
    QVERIFY(QFileInfo(partialOf(rows.at(2))).isFile());

    manager.clearDownloadTaskByStatus(QStringLiteral("0,1,2,3,4"), true);
    QVERIFY(!QFileInfo::exists(partialOf(rows.at(2))));
    QCOMPARE(m_db.count(), 0);
    QVERIFY(QFileInfo(base).isDir());
    const QStringList left = entriesUnder(base);
    const QStringList kept{folderId, folderId + QStringLiteral("/Show"), folderId + QStringLiteral("/Show/day1"),
                           folderId + QStringLiteral("/Show/day1/notes.txt")};
    QCOMPARE(left, userFile ? kept : QStringList());
}

void TestDownloadManager::namesTheFileSystemCannotHold_data()
{
    QTest::addColumn<bool>("library");
    // The library resource's name, or the target names of a link task's files.
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("folderPath");
    // The files below the download folder, for the names in order.
    QTest::addColumn<QStringList>("expected");
    const QString longLatin(300, QLatin1Char('L'));
    const QString longCjk(100, QChar(0x4E2D));
    const QString nul(1, QChar(0));
    QTest::newRow("library resource of 300 × L")
        << true << QStringList{longLatin} << QString() << QStringList{QString(251, QLatin1Char('L')) + ".mp4"};
    QTest::newRow("library resource of 100 × 中")
        << true << QStringList{longCjk} << QString() << QStringList{QString(83, QChar(0x4E2D)) + ".mp4"};
    QTest::newRow("library resource named ..") << true << QStringList{".."} << QString() << QStringList{"_.._a.mp4"};
    QTest::newRow("link file of 100 × 中") << false << QStringList{longCjk + ".mov"} << QString()
                                            << QStringList{"t1(t1)/" + QString(83, QChar(0x4E2D)) + ".mov"};
    QTest::newRow("two long names in one link task")
        << false << QStringList{longLatin + "A.mp4", longLatin + "B.mp4"} << QString()
        << QStringList{"t1(t1)/" + QString(251, QLatin1Char('L')) + ".mp4",
                       "t1(t1)/" + QString(248, QLatin1Char('L')) + "(2).mp4"};
    QTest::newRow("folder segment of 300 characters")
        << false << QStringList{"x.mp4"} << "/" + QString(300, QLatin1Char('F')) + "/day1"
        << QStringList{"t1(t1)/" + QString(255, QLatin1Char('F')) + "/day1/x.mp4"};
    QTest::newRow("control characters")
        << false
        << QStringList{"ESC05" + nul + "tail.mp4", "a" + QString(QChar(1)) + "b.mp4", "c" + QString(QChar(0x1b)) + "d.mp4",
                       "e\nf.mp4"}
        << QString() << QStringList{"t1(t1)/ESC05_tail.mp4", "t1(t1)/a_b.mp4", "t1(t1)/c_d.mp4", "t1(t1)/e_f.mp4"};
    QTest::newRow("dot names") << false << QStringList{".", ".."} << QString()
                               << QStringList{"t1(t1)/_.", "t1(t1)/_.."};
}

// Names too long for a folder, with control characters or made only of dots end as files of
// their own that the file system holds and shows, each with its resource's bytes.
void TestDownloadManager::namesTheFileSystemCannotHold()
{
    QFETCH(bool, library);
    QFETCH(QStringList, names);
    QFETCH(QString, folderPath);
    QFETCH(QStringList, expected);
    QJsonArray entries;
    for (int i = 0; i < names.size(); ++i) {
        const QString source = QStringLiteral("src%1.mp4").arg(i);
        // Big enough that a partial file is written before the file is complete.
        m_files.insert(source, downloadTestData(200000 + i, i + 1));
        entries.append(serviceFileEntry(source, 0, names.at(i)));
    }
    DownloadManager manager(nullptr);
    manager.init();
    const QString localName = libraryLocalFileName(false, false, names.first(), QStringLiteral("a.mp4"),
                                                   QStringLiteral(".mp4"), 25, 1, 0, 0);
    if (library) {
        m_byResId.insert(QStringLiteral("res-n"), entries);
        QVERIFY(manager.addDownloadTask(QStringLiteral("\\\\share\\n.mp4"), QString(), 1, QString(), QString(),
                                        QStringLiteral("res-n"), QString(), localName, QString(), false, 0, 0, true,
                                        false));
    } else {
        serveFilesById(QStringLiteral("t1"), entries, folderPath);
        manager.addDownloadTask(QStringList{QStringLiteral("t1")}, QString());
        manager.loopLoadFileInfoTask();
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_db.count(QStringLiteral("STATUS in (4,5)")), 1, kComesWithinMs);
    QCOMPARE(m_db.scalar(QStringLiteral("select ERRORINFO from TSK_DOWNLOAD")).toString(), QString());
    QCOMPARE(m_db.count(QStringLiteral("STATUS=5")), 1);
    QTRY_VERIFY(downTaskHeldRecords.isEmpty());
    QStringList sortedExpected = expected;
    sortedExpected.sort();
    QCOMPARE(filesBelow(m_db.downloadFolder()), sortedExpected);
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(readWholeFile(m_db.downloadFolder() + QLatin1Char('/') + expected.at(i)),
                 m_files.value(QStringLiteral("src%1.mp4").arg(i)));
        for (const QString &segment : expected.at(i).split(QLatin1Char('/')))
            QVERIFY2(segment.toUtf8().size() <= 255, qPrintable(segment));
    }
    // The library marks the resource as downloaded: its name is the one on disk.
    if (library)
        QCOMPARE(manager.downloadedState(false, false, false, QStringLiteral("res-n"), names.first(),
                                         QStringLiteral("a.mp4"), QStringLiteral("low.mp4"), true,
                                         QStringLiteral(".mp4"), 25, 1, 0, 0),
                 2);
}

// A library folder whose name fills a folder name: it downloads under the name cut short, is
// renamed to its id and as much of the name as fits, and the library finds it there.
void TestDownloadManager::libraryFolderOfALongName()
{
    const QString name(300, QLatin1Char('F'));
    m_files.insert(QStringLiteral("a.mp4"), downloadTestData(3000, 1));
    m_byResId.insert(QStringLiteral("res-a"), QJsonArray{serviceFileEntry(QStringLiteral("a.mp4"), 0)});
    DownloadManager manager(nullptr);
    manager.init();
    QCOMPARE(manager.downloadedState(true, false, false, "fold-1", name, "", "", true, "", 25, 1, 0, 0), 0);
    QVERIFY(manager.addDownloadTask(QString(), QStringLiteral("low"), 1, QLatin1Char('\\') + name, QStringLiteral("fold-1"),
                                    QStringLiteral("res-a"), QString(), QStringLiteral("a.mp4"), QString(), false, 0,
                                    0, false, false));
    QTRY_COMPARE_WITH_TIMEOUT(rowStatus(m_db.scalar(QStringLiteral("select TASKID from TSK_DOWNLOAD")).toString()), 5,
                              kComesWithinMs);
    const QString finished = QStringLiteral("fold-1_") + QString(248, QLatin1Char('F'));
    QTRY_COMPARE(filesBelow(m_db.downloadFolder()),
                 QStringList{finished + QLatin1Char('/') + QString(255, QLatin1Char('F')) + QStringLiteral("/a.mp4")});
    QCOMPARE(manager.downloadedState(true, false, false, "fold-1", name, "", "", true, "", 25, 1, 0, 0), 2);
}

namespace {

// A file the fake platform serves from disk, so that its rate paces it.
QString writeServedFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return QString();
    return path;
}

} // namespace

void TestDownloadManager::failedRowKeepsTheBytesOnDisk_data()
{
    QTest::addColumn<int>("cutAt"); // the first reply closes after these bytes, the next is refused
    QTest::addColumn<bool>("sizeUnanswered"); // then tried again while size requests go unanswered
    QTest::addColumn<QString>("percent");
    QTest::newRow("one byte short") << 399999 << false << "99";
    QTest::newRow("no size when tried again") << 150000 << true << "37";
}

// A failed row shows the bytes its partial file holds: one byte short is not all of it, and a
// try that fails before its first byte (no size from the platform) keeps what the earlier try left.
void TestDownloadManager::failedRowKeepsTheBytesOnDisk()
{
    QFETCH(int, cutAt);
    QFETCH(bool, sizeUnanswered);
    QFETCH(QString, percent);
    m_files.insert(QStringLiteral("k.bin"), downloadTestData(400000, 4));
    QVERIFY(m_db.insertTask(QStringLiteral("k1"), 0, fileInfo({serviceFileEntry(QStringLiteral("k.bin"), 400000)})));
    m_cutFirstAt.insert(QStringLiteral("k.bin"), cutAt);
    m_refused.insert(QStringLiteral("k.bin"));
    DownloadManager manager(nullptr);
    manager.init();
    QTRY_COMPARE_WITH_TIMEOUT(rowStatus(QStringLiteral("k1")), 4, kComesWithinMs);
    if (sizeUnanswered) {
        m_server.setFault(Size, FakePlatformServer::Fault::Drop);
        manager.retry();
        QTRY_VERIFY_WITH_TIMEOUT(m_db.row(QStringLiteral("k1"))
                                     .value(QStringLiteral("ERRORINFO"))
                                     .toString()
                                     .startsWith(QStringLiteral("获取文件大小失败:平台无应答")),
                                 kComesWithinMs);
    }
    QTRY_VERIFY(downTaskHeldRecords.isEmpty());
    QCOMPARE(QFileInfo(partialFilePath(m_db.downloadFolder() + QStringLiteral("/k1"), QStringLiteral("k1"))).size(),
             qint64(cutAt));
    QCOMPARE(m_db.row(QStringLiteral("k1")).value(QStringLiteral("PROGRESS")).toLongLong(), qint64(cutAt));
    const QJsonArray list = manager.getDownloadingList().value(QStringLiteral("list")).toArray();
    QCOMPARE(list.size(), 1);
    QCOMPARE(list[0][QStringLiteral("status")].toInt(), 4);
    QCOMPARE(list[0][QStringLiteral("percent")].toString(), percent);
    compareRowsWithList(manager.downloadingRows(), list);
}

void TestDownloadManager::removedFolderEndsTheDownloadAtOnce_data()
{
    QTest::addColumn<QString>("id");      // the row's ID; its task id is rf
    QTest::addColumn<QString>("removed"); // below the download folder; empty: the download folder
    QTest::newRow("the folder of a link's task") << "row-rf" << "rf(rf)";
    QTest::newRow("the download folder") << "rf" << "";
}

// The user deletes the folder a file is being downloaded into, the reply coming slowly: the
// download ends within seconds, not after the last byte went into a file without a name; it
// says why, and the row shows the bytes it has there: none.
void TestDownloadManager::removedFolderEndsTheDownloadAtOnce()
{
    QFETCH(QString, id);
    QFETCH(QString, removed);
    const int size = 4 * 1024 * 1024;
    const QString served =
        writeServedFile(m_db.tree.homeDir() + QStringLiteral("/served/rf.bin"), downloadTestData(size, 6));
    QVERIFY(!served.isEmpty());
    m_files.insert(QStringLiteral("rf.bin"), QByteArray(size, 'x')); // its size
    m_servedFromDisk.insert(QStringLiteral("rf.bin"), served);
    m_server.setFileRate(200 * 1024); // 20 s for the whole file
    QVERIFY(m_db.insertTask(QStringLiteral("rf"), 0, fileInfo({serviceFileEntry(QStringLiteral("rf.bin"), size)}), id));
    const qint64 sentBefore = m_server.fileBytesSent();
    DownloadManager manager(nullptr);
    manager.taskInDownloadRunning(true);
    QSignalSpy percents(&manager, &DownloadManager::percentSign);
    manager.init();
    const QString folder = removed.isEmpty() ? m_db.downloadFolder() : m_db.downloadFolder() + QLatin1Char('/') + removed;
    const QString target = folder + (removed.isEmpty() ? QStringLiteral("/rf") : QStringLiteral("/rf.bin"));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(partialFilePath(target, id)).size() > 0, kComesWithinMs);
    QVERIFY(QDir(folder).removeRecursively());
    QTRY_COMPARE_WITH_TIMEOUT(rowStatus(QStringLiteral("rf")), 4, kComesWithinMs);
    QVERIFY(m_server.fileBytesSent() - sentBefore < size);
    const QSqlRecord row = m_db.row(QStringLiteral("rf"));
    const QString error = row.value(QStringLiteral("ERRORINFO")).toString();
    QVERIFY2(error.contains(QStringLiteral("下载目录已不存在")), qPrintable(error));
    QCOMPARE(row.value(QStringLiteral("PROGRESS")).toLongLong(), qint64(0));
    // The last progress the running list was told of is the row's.
    QTRY_VERIFY(downTaskHeldRecords.isEmpty());
    QVERIFY(runQueuedBefore(&manager));
    QVERIFY(!percents.isEmpty());
    QCOMPARE(percents.last().at(2).toString(), QStringLiteral("0"));
    const QJsonArray list = manager.getDownloadingList().value(QStringLiteral("list")).toArray();
    QCOMPARE(list[0][QStringLiteral("percent")].toString(), QStringLiteral("0"));
    QVERIFY(!QFileInfo::exists(target));
}

void TestDownloadManager::reasonsInTheUsersWords_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("500 with a body") << "500" << "平台处理请求时出错(HTTP 500),请稍后重试";
    QTest::newRow("302 to itself") << "302" << "平台未返回文件数据,而是转向了其他地址(HTTP 302)";
    QTest::newRow("404 without a body") << "404" << "平台上找不到该文件(HTTP 404)";
    QTest::newRow("503 without a body") << "503" << "平台暂不可用(HTTP 503),平台恢复后将自动继续下载";
    QTest::newRow("range other than asked for") << "range" << "平台返回的数据范围与请求的不一致,请稍后重试";
}

// Why a download failed is said in the user's words, the HTTP status at most in figures, and a
// reply that came but was wrong is no network error. Once the platform serves the file,
// 一键重试 finishes the row, which keeps no reason of the failed try.
void TestDownloadManager::reasonsInTheUsersWords()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    const QByteArray data = downloadTestData(50000, 8);
    m_files.insert(QStringLiteral("r.bin"), data);
    QVERIFY(m_db.insertTask(QStringLiteral("rw"), 0, fileInfo({serviceFileEntry(QStringLiteral("r.bin"), data.size())})));
    const QByteArray base = m_server.baseUrl().toUtf8();
    m_dataReply = [fault, data, base](const FakePlatformServer::Request &request) {
        FakePlatformServer::Reply reply;
        if (fault == QLatin1String("500")) {
            reply.status = 500;
            reply.body = R"({"error":"Internal Server Error"})";
        } else if (fault == QLatin1String("302")) {
            reply.status = 302;
            reply.headers.insert("Location", base + request.rawTarget);
            reply.contentType = "text/plain";
            reply.body = "Found";
        } else if (fault == QLatin1String("range")) {
            reply = FakePlatformServer::rangeReply(data, request);
            reply.headers.insert("Content-Range", "bytes 10-49999/50000");
            reply.body = data.mid(10);
        } else {
            reply.status = fault.toInt();
        }
        return reply;
    };
    DownloadManager manager(nullptr);
    manager.init();
    QTRY_COMPARE_WITH_TIMEOUT(rowStatus(QStringLiteral("rw")), 4, kComesWithinMs);
    QCOMPARE(m_db.row(QStringLiteral("rw")).value(QStringLiteral("ERRORINFO")).toString(), reason);
    QTRY_VERIFY(downTaskHeldRecords.isEmpty());

    m_dataReply = nullptr;
    manager.retry();
    QTRY_COMPARE_WITH_TIMEOUT(rowStatus(QStringLiteral("rw")), 5, kComesWithinMs);
    QCOMPARE(readWholeFile(m_db.downloadFolder() + QStringLiteral("/rw")), data);
    QCOMPARE(m_db.row(QStringLiteral("rw")).value(QStringLiteral("ERRORINFO")).toString(), QString());
    const QJsonArray done = manager.getDownloadedList();
    QCOMPARE(done.size(), 1);
    QCOMPARE(done[0][QStringLiteral("errorInfo")].toString(), QString());
}

void TestDownloadManager::folderWithAFileThatCannotBeFetched_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("its failed row deleted") << "delete";
    QTest::newRow("the running list cleared") << "clear";
    QTest::newRow("its row deleted while its file comes") << "running";
    QTest::newRow("another resource added after the deletion") << "later";
}

// A library folder of which one file cannot be fetched (404): the folder keeps its working name
// while that row is there, also after 一键重试. Once the user has deleted the row, every row
// left has finished and the folder takes its finished name, without the deleted row's empty
// sub-folder; a resource of the folder that comes after the deletion is waited for.
void TestDownloadManager::folderWithAFileThatCannotBeFetched()
{
    QFETCH(QString, how);
    const bool later = how == QLatin1String("later");
    for (const QString name : {"a.mp4", "b.mp4", "c.mp4"}) {
        m_files.insert(name, downloadTestData(3000, name.at(0).unicode()));
        m_byResId.insert(QStringLiteral("res-") + name.at(0), QJsonArray{serviceFileEntry(name, 0)});
    }
    if (how == QLatin1String("running")) {
        m_files.insert(QStringLiteral("b.mp4"), downloadTestData(2 * 1024 * 1024, 2));
        const QString served = writeServedFile(m_db.tree.homeDir() + QStringLiteral("/served/b.mp4"),
                                               m_files.value(QStringLiteral("b.mp4")));
        QVERIFY(!served.isEmpty());
        m_servedFromDisk.insert(QStringLiteral("b.mp4"), served);
        m_server.setFileRate(100 * 1024);
    } else {
        m_missing.insert(QStringLiteral("b.mp4"));
    }
    const QString working = m_db.downloadFolder() + QStringLiteral("/fold-1");
    const QString finishedName = m_db.downloadFolder() + QStringLiteral("/fold-1_Trip");
    DownloadManager manager(nullptr);
    manager.init();
    QSignalSpy finished(&manager, &DownloadManager::downloadFinished);
    auto add = [&manager, later](const QString &res, const QString &folderPath) {
        return manager.addDownloadTask(QString(), QStringLiteral("low"), later ? 3 : 2, folderPath,
                                       QStringLiteral("fold-1"), QStringLiteral("res-") + res, QString(),
                                       res + QStringLiteral(".mp4"), QString(), false, 0, 0, false, false);
    };
    auto column = [this](const char *res, const char *name) {
        return m_db.scalar(QStringLiteral("select %1 from TSK_DOWNLOAD where RESOURCEID=?").arg(QLatin1String(name)),
                           {QStringLiteral("res-") + QLatin1String(res)});
    };
    QVERIFY(add(QStringLiteral("a"), QStringLiteral("\\Trip")));
    QTRY_COMPARE_WITH_TIMEOUT(column("a", "STATUS").toInt(), 5, kComesWithinMs);
    QVERIFY(add(QStringLiteral("b"), QStringLiteral("\\Trip\\day1")));
    const QString bId = column("b", "ID").toString();
    if (how == QLatin1String("running")) {
        QTRY_VERIFY_WITH_TIMEOUT(
            QFileInfo(partialFilePath(working + QStringLiteral("/Trip/day1/b.mp4"), bId)).size() > 0, kComesWithinMs);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(column("b", "STATUS").toInt(), 4, kComesWithinMs);
        QCOMPARE(column("b", "ERRORINFO").toString(), QStringLiteral("获取文件大小失败:平台上找不到该文件(HTTP 404)"));
        QTRY_VERIFY(downTaskHeldRecords.isEmpty());
        // 一键重试 while the platform still cannot serve it: it fails again, the folder stays.
        m_server.clearRequests();
        manager.retry();
        QTRY_VERIFY_WITH_TIMEOUT(m_server.requestsTo(Size).size() == 1 && column("b", "STATUS").toInt() == 4
                                     && downTaskHeldRecords.isEmpty(),
                                 kComesWithinMs);
        QVERIFY(runQueuedBefore(&manager));
        QVERIFY(QFileInfo(working + QStringLiteral("/Trip/day1")).isDir());
    }
    QVERIFY(!QFileInfo::exists(finishedName));

    if (how == QLatin1String("clear"))
        manager.clearDownloadTaskByStatus(QStringLiteral("0,1,2,3,4"), true);
    else
        manager.tryDeleteDownloadTask({bId}, true);
    if (later) {
        QVERIFY(runQueuedBefore(&manager));
        QVERIFY(!QFileInfo::exists(finishedName));
        QVERIFY(add(QStringLiteral("c"), QStringLiteral("\\Trip")));
    }
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(finishedName).isDir(), kComesWithinMs);
    QVERIFY(!QFileInfo::exists(working));
    QStringList expected{QStringLiteral("fold-1_Trip/Trip/a.mp4")};
    if (later)
        expected << QStringLiteral("fold-1_Trip/Trip/c.mp4");
    QCOMPARE(filesBelow(m_db.downloadFolder()), expected);
    QVERIFY(!QFileInfo::exists(finishedName + QStringLiteral("/Trip/day1")));
    QCOMPARE(readWholeFile(finishedName + QStringLiteral("/Trip/a.mp4")), m_files.value(QStringLiteral("a.mp4")));
    QTRY_VERIFY(!finished.isEmpty() && finished.last().at(1).toString() == QLatin1String("fold-1")
                && finished.last().last().toBool());
    QCOMPARE(manager.downloadedState(true, false, false, "fold-1", "Trip", "", "", true, "", 25, 1, 0, 0), 2);
    QTRY_VERIFY(downTaskHeldRecords.isEmpty());
}

// 暂停, 开始, 优先 and 一键重试 act only on rows in a state they apply to: a finished row stays
// finished, another user's row is not touched, and 开始 on a row under way says nothing of a queue.
void TestDownloadManager::listActionsApplyToTheRowsStates()
{
    maxDownloadTaskCount = 1;
    m_files.insert(QStringLiteral("d.bin"), downloadTestData(4000, 3));
    m_files.insert(QStringLiteral("r.bin"), downloadTestData(4000, 4));
    QVERIFY(m_db.insertTask(QStringLiteral("done"), 0, fileInfo({serviceFileEntry(QStringLiteral("d.bin"), 4000)})));
    QVERIFY(m_db.insertTask(QStringLiteral("other"), 0, QString(), QStringLiteral("other-row"), QStringLiteral("T1"),
                            QStringLiteral("U2")));
    LogCapture log;
    DownloadManager manager(nullptr);
    manager.init();
    QTRY_COMPARE_WITH_TIMEOUT(rowStatus(QStringLiteral("done")), 5, kComesWithinMs);
    QTRY_VERIFY(downTaskHeldRecords.isEmpty());
    // A list that still shows it running: each action on it leaves it finished.
    manager.pauseDownload({QStringLiteral("done"), QStringLiteral("other-row")});
    manager.priorityDownload({QStringLiteral("done"), QStringLiteral("other-row")});
    manager.startDownload({QStringLiteral("done")}, false);
    manager.retry();
    QCOMPARE(rowStatus(QStringLiteral("done")), 5);
    QCOMPARE(m_db.count(QStringLiteral("ID='other-row' and STATUS=0 and PRIORITY=0")), 1);
    QCOMPARE(m_db.count(QStringLiteral("PRIORITY<>0")), 0);

    // 开始 on the row that runs: nothing waits, nothing is said.
    m_dataDelayMs = 1500;
    QVERIFY(m_db.insertTask(QStringLiteral("run"), 0, fileInfo({serviceFileEntry(QStringLiteral("r.bin"), 4000)})));
    manager.startDownload({QStringLiteral("run")}, false);
    QTRY_COMPARE(rowStatus(QStringLiteral("run")), 3);
    manager.startDownload({QStringLiteral("run")}, false);
    QVERIFY(!log.contains(QStringLiteral("超出任务数")));
    QTRY_COMPARE_WITH_TIMEOUT(rowStatus(QStringLiteral("run")), 5, kComesWithinMs);
    QTRY_VERIFY(downTaskHeldRecords.isEmpty());
}

// A platform that keeps refusing with 502 is tried again at every probe; the row's reason is told
// once, and again when it changes.
void TestDownloadManager::sameReasonIsToldOnce()
{
    DownloadManager::setOutageProbeMsForTesting(200);
    m_files.insert(QStringLiteral("u.bin"), downloadTestData(5000, 5));
    QVERIFY(m_db.insertTask(QStringLiteral("u1"), 0, fileInfo({serviceFileEntry(QStringLiteral("u.bin"), 5000)})));
    const auto status = std::make_shared<int>(502);
    m_dataReply = [status](const FakePlatformServer::Request &) {
        FakePlatformServer::Reply reply;
        reply.status = *status;
        return reply;
    };
    LogCapture log;
    DownloadManager manager(nullptr);
    manager.init();
    const QString told502 = QStringLiteral("DownloadManager toast: \"平台暂不可用(HTTP 502)");
    const QString told503 = QStringLiteral("DownloadManager toast: \"平台暂不可用(HTTP 503)");
    const QString resumed = QStringLiteral("DownloadManager the platform answers again, restarting:");
    QTRY_VERIFY_WITH_TIMEOUT(log.count(resumed) >= 3 && rowStatus(QStringLiteral("u1")) == 4, kComesWithinMs);
    QCOMPARE(log.count(told502), 1);
    *status = 503;
    const int tries = log.count(resumed);
    QTRY_VERIFY_WITH_TIMEOUT(log.count(resumed) >= tries + 3 && rowStatus(QStringLiteral("u1")) == 4, kComesWithinMs);
    QCOMPARE(log.count(told503), 1);
    QCOMPARE(log.count(told502), 1);
    // The user's own try is answered.
    manager.pauseDownload({QStringLiteral("u1")});
    QTRY_VERIFY(downTaskHeldRecords.isEmpty());
    manager.startDownload({QStringLiteral("u1")}, false);
    QTRY_COMPARE_WITH_TIMEOUT(log.count(told503), 2, kComesWithinMs);
    manager.pauseDownload({QStringLiteral("u1")});
    QTRY_VERIFY(downTaskHeldRecords.isEmpty());
}

// 开始 and 一键重试 on a row that waits for the platform try it at once, and the user is told
// when the try fails, although the platform's refusal was told before and the automatic tries
// say it only once.
void TestDownloadManager::usersOwnTryIsTold()
{
    // No automatic try within the case.
    DownloadManager::setOutageProbeMsForTesting(600000);
    m_files.insert(QStringLiteral("o.bin"), downloadTestData(5000, 6));
    QVERIFY(m_db.insertTask(QStringLiteral("o1"), 0, fileInfo({serviceFileEntry(QStringLiteral("o.bin"), 5000)})));
    m_dataStatus = 503;
    LogCapture log;
    DownloadManager manager(nullptr);
    manager.init();
    const QString told = QStringLiteral("DownloadManager toast: \"平台暂不可用(HTTP 503)");
    const auto triesEnded = [&](int tries) {
        return m_server.requestsTo(Data).size() == tries && rowStatus(QStringLiteral("o1")) == 4
               && manager.listedTask(QStringLiteral("o1")) == nullptr;
    };
    QTRY_VERIFY_WITH_TIMEOUT(triesEnded(1), kComesWithinMs);
    QTRY_COMPARE(log.count(told), 1);
    manager.startDownload({QStringLiteral("o1")}, false);
    QTRY_VERIFY_WITH_TIMEOUT(triesEnded(2), kComesWithinMs);
    QTRY_COMPARE_WITH_TIMEOUT(log.count(told), 2, kComesWithinMs);
    manager.retry();
    QTRY_VERIFY_WITH_TIMEOUT(triesEnded(3), kComesWithinMs);
    QTRY_COMPARE_WITH_TIMEOUT(log.count(told), 3, kComesWithinMs);
    QVERIFY(!log.contains(QStringLiteral("the platform answers again")));
}

// A row moving slowly shows the speed it moves at, soon and again each second; a row that stalls
// or stops shows none, in its notices and in the list.
void TestDownloadManager::rowShowsTheSpeedItMovesAt()
{
    const int size = 400 * 1024;
    m_files.insert(QStringLiteral("slow.bin"), downloadTestData(size, 9));
    const QString served =
        writeServedFile(m_db.tree.homeDir() + QStringLiteral("/served/slow.bin"), m_files.value(QStringLiteral("slow.bin")));
    QVERIFY(!served.isEmpty());
    m_servedFromDisk.insert(QStringLiteral("slow.bin"), served);
    m_server.setFileRate(40 * 1024);
    QVERIFY(m_db.insertTask(QStringLiteral("slow"), 0, fileInfo({serviceFileEntry(QStringLiteral("slow.bin"), size)})));
    DownloadManager manager(nullptr);
    manager.taskInDownloadRunning(true);
    QSignalSpy notices(&manager, &DownloadManager::percentSign);
    manager.init();
    const auto speedOf = [](const QList<QVariant> &notice) { return notice.at(3).toString(); };
    QTRY_VERIFY_WITH_TIMEOUT(notices.size() >= 2 && speedOf(notices.last()).endsWith(QLatin1String("KB/s")), kComesWithinMs);
    const double kib = speedOf(notices.last()).chopped(4).toDouble();
    QVERIFY2(kib >= 10 && kib <= 160, qPrintable(speedOf(notices.last())));
    const QJsonObject running = manager.getDownloadingList().value(QStringLiteral("list")).toArray().at(0).toObject();
    QVERIFY2(running.value(QStringLiteral("speed")).toString().endsWith(QLatin1String("KB/s")),
             qPrintable(running.value(QStringLiteral("speed")).toString()));
    manager.pauseDownload({QStringLiteral("slow")});
    QTRY_VERIFY(downTaskHeldRecords.isEmpty());
    const QJsonObject paused = manager.getDownloadingList().value(QStringLiteral("list")).toArray().at(0).toObject();
    QCOMPARE(paused.value(QStringLiteral("status")).toInt(), 2);
    QCOMPARE(paused.value(QStringLiteral("speed")).toString(), QString());
    for (const QList<QVariant> &notice : qAsConst(notices))
        QVERIFY2(!speedOf(notice).startsWith(QLatin1String("0.0")) && speedOf(notice) != QLatin1String("1MB/s"),
                 qPrintable(speedOf(notice)));

    // It stalls half-way: once nothing comes, its notice carries no speed.
    notices.clear();
    m_server.setFileRate(0);
    m_servedFromDisk.clear();
    m_stallFirstAt.insert(QStringLiteral("slow.bin"), size / 2);
    QDir(m_db.downloadFolder()).removeRecursively();
    QVERIFY(m_db.exec(QStringLiteral("update TSK_DOWNLOAD set PROGRESS=0")));
    // The request is given up only after the speed's span has passed without a byte.
    DownloadThread::setStallTimeoutMsForTesting(int(TransferRate::kSpanMs) + 3000);
    manager.startDownload({QStringLiteral("slow")}, false);
    QTRY_VERIFY_WITH_TIMEOUT(!notices.isEmpty() && speedOf(notices.last()).isEmpty()
                                 && notices.last().at(2).toInt() > 0,
                             int(TransferRate::kSpanMs) + 5000);
    manager.pauseDownload({QStringLiteral("slow")});
    QTRY_VERIFY_WITH_TIMEOUT(downTaskHeldRecords.isEmpty(), kComesWithinMs);
}

// A row fed in bursts (the platform answers the first range at once, each later one after a
// pause) shows the mean rate it moves at from the second burst on, after each burst and in the
// pauses between them, in the words of the upload list. The first burst alone has no rate: its
// bytes came before the time measured.
void TestDownloadManager::burstsShowTheirMeanRate()
{
    const int burst = 8192;
    const int bursts = 5;
    const int pauseMs = 2500;
    m_files.insert(QStringLiteral("burst.bin"), downloadTestData(burst * bursts, 13));
    downloadChunkSize = burst - 1; // a range of one burst per request
    const QByteArray data = m_files.value(QStringLiteral("burst.bin"));
    m_dataReply = [data, pauseMs](const FakePlatformServer::Request &request) {
        FakePlatformServer::Reply reply = FakePlatformServer::rangeReply(data, request);
        if (!request.header("range").startsWith("bytes=0-"))
            reply.delayMs = pauseMs;
        return reply;
    };
    QVERIFY(m_db.insertTask(QStringLiteral("burst"), 0,
                            fileInfo({serviceFileEntry(QStringLiteral("burst.bin"), burst * bursts)})));
    DownloadManager manager(nullptr);
    manager.taskInDownloadRunning(true);
    QSignalSpy notices(&manager, &DownloadManager::percentSign);
    manager.init();
    QTRY_COMPARE_WITH_TIMEOUT(rowStatus(QStringLiteral("burst")), 5, kComesWithinMs);

    const double kibPerSecond = burst * 1000.0 / pauseMs / 1024;
    static const QRegularExpression words(QStringLiteral("^(\\d+\\.\\d) KB/s$"));
    QSet<int> percents;
    const int firstBurst = 100 / bursts;
    for (const QList<QVariant> &notice : qAsConst(notices)) {
        const int percent = notice.at(2).toInt();
        if (percent == 0)
            continue; // nothing has come yet
        const QString speed = notice.at(3).toString();
        if (percent == firstBurst) {
            QVERIFY2(speed.isEmpty(), qPrintable(QStringLiteral("%1%: \"%2\"").arg(percent).arg(speed)));
            continue;
        }
        const QRegularExpressionMatch m = words.match(speed);
        QVERIFY2(m.hasMatch(), qPrintable(QStringLiteral("%1%: \"%2\"").arg(percent).arg(speed)));
        const double kib = m.captured(1).toDouble();
        QVERIFY2(kib >= kibPerSecond * 0.75 && kib <= kibPerSecond * 1.25,
                 qPrintable(QStringLiteral("%1%: %2, moving at %3 KB/s").arg(percent).arg(speed).arg(kibPerSecond)));
        percents.insert(percent);
    }
    // Every later burst was shown with its speed.
    QCOMPARE(percents.size(), bursts - 1);
    QTRY_VERIFY(downTaskHeldRecords.isEmpty());
}

void TestDownloadManager::slowRowsShowTheirRateFromTheFirstFigure_data()
{
    QTest::addColumn<int>("rate");   // bytes a second the platform sends each row
    QTest::addColumn<int>("blocks"); // of 4096 bytes, the least the platform sends at a time
    QTest::addColumn<int>("rows");
    QTest::newRow("3.2 KB/s") << 3277 << 5 << 1;
    QTest::newRow("2.0 KB/s") << 2048 << 3 << 1;
    QTest::newRow("three rows at 3.2 KB/s") << 3277 << 5 << 3;
}

// A slow row gets its bytes in blocks more than a second apart, the first with the reply's
// headers, at once. Every figure it shows is the rate it moves at, the first one included: the
// first block counts from when it came, not from when the quiet after it was noticed. A busy
// machine may send late, which only lowers the rate.
void TestDownloadManager::slowRowsShowTheirRateFromTheFirstFigure()
{
    QFETCH(int, rate);
    QFETCH(int, blocks);
    QFETCH(int, rows);
    const int size = 4096 * blocks;
    QStringList ids;
    for (int i = 1; i <= rows; ++i) {
        const QString name = QStringLiteral("paced%1.bin").arg(i);
        m_files.insert(name, downloadTestData(size, 20 + i));
        const QString served = writeServedFile(m_db.tree.homeDir() + QStringLiteral("/served/") + name, m_files.value(name));
        QVERIFY(!served.isEmpty());
        m_servedFromDisk.insert(name, served);
        ids << QStringLiteral("paced%1").arg(i);
        QVERIFY(m_db.insertTask(ids.last(), 0, fileInfo({serviceFileEntry(name, size)})));
    }
    m_server.setFileRate(rate);
    DownloadManager manager(nullptr);
    manager.taskInDownloadRunning(true);
    QSignalSpy notices(&manager, &DownloadManager::percentSign);
    manager.init();
    for (const QString &id : qAsConst(ids))
        QTRY_COMPARE_WITH_TIMEOUT(rowStatus(id), 5, 30000);

    static const QRegularExpression words(QStringLiteral("^(\\d+(?:\\.\\d)?) (B|KB)/s$"));
    QHash<QString, int> figures;
    for (const QList<QVariant> &notice : qAsConst(notices)) {
        const QString speed = notice.at(3).toString();
        if (speed.isEmpty())
            continue;
        const QRegularExpressionMatch m = words.match(speed);
        QVERIFY2(m.hasMatch(), qPrintable(speed));
        const double shown = m.captured(1).toDouble() * (m.captured(2) == QLatin1String("KB") ? 1024 : 1);
        QVERIFY2(shown >= rate * 0.5 && shown <= rate * 1.25,
                 qPrintable(QStringLiteral("%1 at %2%: %3, moving at %4 B/s")
                                .arg(notice.at(0).toString(), notice.at(2).toString(), speed)
                                .arg(rate)));
        ++figures[notice.at(0).toString()];
    }
    for (const QString &id : qAsConst(ids))
        QVERIFY2(figures.value(id) > 0, qPrintable(id + QStringLiteral(" showed no speed")));
    QTRY_VERIFY(downTaskHeldRecords.isEmpty());
}

QTEST_MAIN(TestDownloadManager)
#include "tst_downloadmanager.moc"
