#include "../download/downloadfixture.h"
#include "localfiles.h"
#include "download/downloadmanager.h"
#include "fakefoldersearch.h"
#include "libraryshell.h"
#include "logcapture.h"
#include "queuedmarker.h"
#include "requestmarker.h"
#include "webnet.h"
#include "waits.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QQmlContext>
#include <QQmlExpression>
#include <QtTest>

// The library's download hand-off against the fake platform and a real task database: single
// resources, checked selections with their rate limit, folders enumerated page by page with
// the pending queue, and the pending list carried across a logout to the same user only.
class TestQresModelDownload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void resourceBecomesTask_data();
    void resourceBecomesTask();
    void localCopyIsReported();
    void unfinishedTaskRestarts();
    void clipWhileTheTargetsAreMissing();
    void folderAlreadyPresent_data();
    void folderAlreadyPresent();
    void folderAfterAFailedAttempt();
    void folderDownloadedAgainStaysOneFolder_data();
    void folderDownloadedAgainStaysOneFolder();
    void batchRateLimit();
    void folderPagesAndQueue();
    void folderPageSizes_data();
    void folderPageSizes();
    void emptyFolder();
    void clearDropsTheRunningSearch();
    void pendingListRoundTrip();
    void pendingFileContents_data();
    void pendingFileContents();
    void invokablesFromQml();
    void listedResourceNamedByItsFile_data();
    void listedResourceNamedByItsFile();
    void runningDownloadKeepsItsMark_data();
    void runningDownloadKeepsItsMark();
    void markedDownloadedByItsOwnTask();

private:
    // The item of the first page the file list receives for a listing of the platform's items.
    QJsonObject listedItem(const QJsonArray &items);
    QStringList toasts() const { return m_lib->window()->property("toasts").toStringList(); }
    QList<QSqlRecord> rows() { return m_db.rows(QStringLiteral("select * from TSK_DOWNLOAD order by CREATED, rowid")); }
    // A fresh model, as a new program start makes it.
    void newModel();
    void login(const QString &tenant, const QString &user);

    DownloadDbFixture m_db;
    FakePlatformServer m_server;
    std::unique_ptr<libraryshell::LibraryShell> m_lib;
    std::unique_ptr<DownloadManager> m_manager;
    std::unique_ptr<QresModel> m_model;
};

namespace {

const QString kSearch = QStringLiteral("/resourcemanagerservice/api/search");

QJsonObject resource(const QString &id, const QString &name)
{
    return QJsonObject{{"id", id},
                       {"name", name},
                       {"type", 0},
                       {"filePath", "\\\\share\\vol\\" + id + "\\hi.mxf"},
                       {"lowFilePath", "\\\\share\\vol\\" + id + "\\low.mp4"},
                       {"hiFileName", "hi.mxf"},
                       {"lowFileName", "low.mp4"},
                       {"extName", "mxf"},
                       {"standardRate", 25},
                       {"standardScale", 1}};
}

// A folder-search item below /Root/Trip (id path root/fold-1) with a main and a low file.
QJsonObject folderItem(int i)
{
    return QJsonObject{
        {"id", QStringLiteral("res-%1").arg(i)},
        {"name", QStringLiteral("clip %1").arg(i)},
        {"type", 0},
        {"fullPathId", QStringLiteral("root/fold-1/sub-%1/res-%1").arg(i % 2)},
        {"fullPathName", QStringLiteral("Root/Trip/day%1/clip %2").arg(i % 2).arg(i)},
        {"files", QJsonArray{QJsonObject{{"fileName", "hi.mxf"}, {"uncPath", "\\\\share\\t"}, {"fileType", 0}, {"isMain", 1}},
                             QJsonObject{{"fileName", "low.mp4"}, {"uncPath", "\\\\share\\t"}, {"fileType", 2}, {"isMain", 0}}}}};
}

QJsonObject folder(const QString &id, const QString &name)
{
    return QJsonObject{{"id", id}, {"name", name}, {"type", 7}, {"fullPathId", "root/" + id}};
}

void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

} // namespace

void TestQresModelDownload::initTestCase()
{
    QVERIFY(m_db.open());
    QVERIFY(m_server.start());
    hostAddress = m_server.baseUrl();
    WebNet::setTimeoutCapForTesting(0);
    m_lib = std::make_unique<libraryshell::LibraryShell>();
    QVERIFY(m_lib->window());
    // The shell's own model would take the folder pages too.
    m_lib->model.reset();
}

void TestQresModelDownload::init()
{
    QVERIFY(m_db.exec(QStringLiteral("delete from TSK_DOWNLOAD")));
    m_server.clearRoutes();
    m_server.clearRequests();
    m_lib->window()->setProperty("toasts", QVariantList());
    workMode = 1;
    maxDownloadTaskCount = 5;
    dragUseHightCodeFile = true;
    configLoopWaitDownloadTaskTimeInSec = 1;
    hasClearDownTask = false;
    QDir(m_db.downloadFolder()).removeRecursively();
    QFile::remove(m_lib->tree.path(QStringLiteral("temp/waitDownloadList.json")));
    login(QStringLiteral("T1"), QStringLiteral("U1"));
    // The platform names its download targets, which a clip's application needs.
    m_server.routeJson("GET", DownloadPaths::Targets,
                       R"([{"type": 11, "name": "down", "id": "tgt-1"}, {"type": 1, "name": "lib", "id": "tgt-a"}])");
    m_manager = std::make_unique<DownloadManager>(nullptr);
    m_manager->init();
    newModel();
}

void TestQresModelDownload::cleanup()
{
    m_model.reset();
    m_manager.reset();
    resetDownloadQueue();
    QVERIFY2(requestsSettled(), "a platform request outlived its case");
}

void TestQresModelDownload::cleanupTestCase()
{
    m_lib.reset();
    WebNet::setTimeoutCapForTesting(0);
    *loginUser = LoginUserInfo();
}

QJsonObject TestQresModelDownload::listedItem(const QJsonArray &items)
{
    m_server.routeJson("POST", kSearch,
                       QJsonDocument(QJsonObject{{"commonResponse", QJsonObject{{"success", true}}},
                                                 {"itemList", items},
                                                 {"totalCount", items.size()}})
                           .toJson());
    QObject *fileList = m_lib->probe("resoureLibFileListObjectName");
    fileList->setProperty("pages", QVariantList());
    m_model->onResSearch(0, QString(), true, QString(), QString(), QStringLiteral("pub-news"));
    if (!QTest::qWaitFor([&] { return !fileList->property("pages").toList().isEmpty(); }, kComesWithinMs))
        return QJsonObject();
    const QString text = fileList->property("pages").toList().first().toMap().value("text").toString();
    return QJsonDocument::fromJson(text.toUtf8()).object().value("resourceList").toArray().first().toObject();
}

void TestQresModelDownload::newModel()
{
    m_model = std::make_unique<QresModel>(m_lib->shell.get(), nullptr, nullptr, m_lib->tree.root() + QLatin1Char('/'),
                                          m_manager.get());
}

void TestQresModelDownload::login(const QString &tenant, const QString &user)
{
    loginUser->tenantId = tenant;
    loginUser->userId = user;
}

void TestQresModelDownload::resourceBecomesTask_data()
{
    QTest::addColumn<QJsonObject>("item");
    QTest::addColumn<bool>("isAssetLib");
    QTest::addColumn<bool>("highSetting");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("resId");
    QTest::addColumn<QString>("favId");
    QTest::addColumn<QString>("hiPath");
    QTest::addColumn<QString>("lowPath");
    QTest::addColumn<int>("part");

    const QJsonObject plain = resource("r1", "News: day 1");
    QTest::newRow("high file") << plain << false << true << "News： day 1_hi.mxf" << "r1" << ""
                               << "\\\\share\\vol\\r1\\hi.mxf" << "" << 0;
    QTest::newRow("low file by setting") << plain << false << false << "News： day 1_low.mp4" << "r1" << "" << ""
                                         << "\\\\share\\vol\\r1\\low.mp4" << 0;
    QJsonObject va = plain;
    va.insert("bVA", true);
    QTest::newRow("audio and video apart") << va << false << true << "News： day 1_low.mp4" << "r1" << "" << ""
                                           << "\\\\share\\vol\\r1\\low.mp4" << 0;
    QJsonObject link = plain;
    link.insert("linkResId", "r-linked");
    QTest::newRow("link") << link << false << true << "News： day 1_hi.mxf" << "r-linked" << "r1"
                          << "\\\\share\\vol\\r1\\hi.mxf" << "" << 0;
    QJsonObject clip = plain;
    clip.insert("isFavoritesRes", true);
    clip.insert("resLength", 1000);
    clip.insert("inpoint", 25);
    clip.insert("outpoint", 75.9);
    QTest::newRow("clip") << clip << false << true << "News： day 1-00：00：01：00-00：00：03：00.mxf" << "r1" << ""
                          << "\\\\share\\vol\\r1\\hi.mxf" << "" << 1;
    clip.insert("name", "Cut-00:00:01:00-00:00:03:00");
    QTest::newRow("clip named by its range") << clip << false << true << "Cut-00：00：01：00-00：00：03：00.mxf" << "r1"
                                             << "" << "\\\\share\\vol\\r1\\hi.mxf" << "" << 1;
    QJsonObject kind = plain;
    kind.insert("isFavoritesRes", true);
    kind.insert("ccid", "镜头");
    kind.insert("hiFileName", "noext");
    QTest::newRow("shot without a file extension")
        << kind << false << true << "News： day 1-00：00：00：00-00：00：00：00.mxf" << "r1" << ""
        << "\\\\share\\vol\\r1\\hi.mxf" << "" << 1;
    QJsonObject asset = plain;
    asset.insert("fileStatus", 3);
    QTest::newRow("asset part") << asset << true << true << "hi.mxf" << "r1" << "" << "\\\\share\\vol\\r1\\hi.mxf" << ""
                                << 1;
    QTest::newRow("asset file outside the asset library")
        << asset << false << true << "News： day 1_hi.mxf" << "r1" << "" << "\\\\share\\vol\\r1\\hi.mxf" << "" << 0;
}

// Each resource kind becomes one task named as the list marks its copy.
void TestQresModelDownload::resourceBecomesTask()
{
    QFETCH(QJsonObject, item);
    QFETCH(bool, isAssetLib);
    QFETCH(bool, highSetting);
    QFETCH(QString, name);
    QFETCH(QString, resId);
    QFETCH(QString, favId);
    QFETCH(QString, hiPath);
    QFETCH(QString, lowPath);
    QFETCH(int, part);
    dragUseHightCodeFile = highSetting;
    if (part) {
        // The platform takes the clip's application once it has named the targets.
        m_server.route("POST", DownloadPaths::Application, [](const FakePlatformServer::Request &request) {
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            const QJsonValue taskId = body.value("resourceList").toArray().first().toObject().value("taskId");
            FakePlatformServer::Reply reply;
            reply.body = QJsonDocument(QJsonObject{{"item", QJsonObject{{"taskList", QJsonArray{taskId}},
                                                                        {"success", true}}}})
                             .toJson();
            return reply;
        });
        QTRY_VERIFY(!(isAssetLib ? downloadAssetLibTargetId : downloadTargetId).isEmpty());
    }

    QCOMPARE(m_model->toDownload(item, QStringLiteral("/target"), isAssetLib, QString(), true), 1);
    const QList<QSqlRecord> created = rows();
    QCOMPARE(created.size(), 1);
    const QSqlRecord row = created.first();
    QCOMPARE(row.value("NAME").toString(), name);
    QCOMPARE(row.value("RESOURCEID").toString(), resId);
    QCOMPARE(row.value("FAVID").toString(), favId);
    QCOMPARE(row.value("HI_PATH").toString(), hiPath);
    QCOMPARE(row.value("LOW_PATH").toString(), lowPath);
    QCOMPARE(row.value("DOWNPART").toInt(), part);
    QCOMPARE(row.value("DOWNLOADPATH").toString(), QStringLiteral("/target"));
    QCOMPARE(row.value("TENANTID").toString(), QStringLiteral("T1"));
    QCOMPARE(row.value("USERID").toString(), QStringLiteral("U1"));
    QCOMPARE(m_manager->runningCount(), 1);
    QCOMPARE(toasts(), QStringList{QStringLiteral("资源下载中，请稍候")});

    // The list marks the copy under the same name once this task has put it into the download
    // folder; a file of that name alone is no proof.
    touch(m_manager->localFilePath(name));
    const bool useHigh = item.value("bVA").toBool() ? false : highSetting;
    const auto state = [&] {
        return m_manager->downloadedState(false, part && !isAssetLib, isAssetLib && part, resId,
                                          item.value("name").toString(), item.value("hiFileName").toString(),
                                          item.value("lowFileName").toString(), useHigh, item.value("extName").toString(),
                                          25, 1, qint64(item.value("inpoint").toDouble()),
                                          qint64(item.value("outpoint").toDouble()));
    };
    QCOMPARE(state(), 0);
    QVERIFY(m_db.exec(QStringLiteral("update TSK_DOWNLOAD set STATUS=5, DOWNLOADPATH=''")));
    QCOMPARE(state(), 2);
}

// A resource whose copy is in the download folder is reported downloaded, with no task; the user
// who asked is told so.
// Downloaded means this resource was downloaded to this folder and its file is still there; a
// file of the same name proves nothing.
void TestQresModelDownload::localCopyIsReported()
{
    const QString elsewhere = m_db.tree.homeDir() + QStringLiteral("/Elsewhere");
    QVERIFY(m_db.exec(QStringLiteral("insert into TSK_DOWNLOAD(ID,TENANTID,USERID,TASKID,STATUS,NAME,RESOURCEID,HI_PATH,"
                                     "DOWNLOADPATH,FOLDERRESID,CREATED,FILESIZE,PROGRESS,PRIORITY) values('t-done','T1',"
                                     "'U1','t-done',5,'News_hi.mxf','r1','\\\\share\\hi.mxf','','',"
                                     "'2026-01-01 10:00:00',7,7,0)")));
    touch(m_manager->localFilePath(QStringLiteral("News_hi.mxf")));
    QCOMPARE(m_model->toDownload(resource("r1", "News"), QString(), false, QString(), true), 2);
    QCOMPARE(m_db.count(), 1);
    QCOMPARE(toasts(), QStringList{QStringLiteral("该资源已下载")});
    QCOMPARE(m_manager->runningCount(), 0);
    // A checked selection tells each item's outcome; one item alone is told about like above.
    m_lib->window()->setProperty("toasts", QVariantList());
    QCOMPARE(m_model->batchToDownload(QJsonArray{resource("r1", "News")}, false, QString()), QJsonArray{2});
    QCOMPARE(toasts(), QStringList{QStringLiteral("该资源已下载")});
    QCOMPARE(m_db.count(), 1);
    QCOMPARE(m_model->batchToDownload(QJsonArray{resource("r1", "News"), resource("r3", "Other")}, false, QString()),
             (QJsonArray{2, 1}));
    QCOMPARE(m_db.count(QStringLiteral("RESOURCEID='r3'")), 1);

    // Another resource of the same name is a download of its own, under a numbered name.
    QCOMPARE(m_model->toDownload(resource("r2", "News"), QString()), 1);
    QCOMPARE(m_db.count(QStringLiteral("RESOURCEID='r2' and NAME='News_hi(1).mxf'")), 1);
    // The same resource to another folder is downloaded there.
    QCOMPARE(m_model->toDownload(resource("r1", "News"), elsewhere), 1);
    QCOMPARE(m_db.count(QStringLiteral("RESOURCEID='r1' and DOWNLOADPATH=?"), {elsewhere}), 1);
    // Its file gone, the resource is downloaded again.
    QVERIFY(QFile::remove(m_manager->localFilePath(QStringLiteral("News_hi.mxf"))));
    QCOMPARE(m_model->toDownload(resource("r1", "News"), QString()), 1);
    QCOMPARE(m_db.count(QStringLiteral("RESOURCEID='r1'")), 3);
}

// A second download of a resource with an unfinished task starts that task again.
void TestQresModelDownload::unfinishedTaskRestarts()
{
    QVERIFY(m_db.exec(QStringLiteral("insert into TSK_DOWNLOAD(ID,TENANTID,USERID,TASKID,STATUS,NAME,RESOURCEID,HI_PATH,"
                                     "CREATED,FILESIZE,PROGRESS,PRIORITY) values('t-old','T1','U1','t-old',2,"
                                     "'News_hi.mxf','r1','\\\\share\\hi.mxf','2026-01-01 10:00:00',1,0,0)")));
    QCOMPARE(m_model->toDownload(resource("r1", "News"), QString()), 1);
    QCOMPARE(m_db.count(), 1);
    DOWNLOAD_TASK *task = m_manager->listedTask(QStringLiteral("t-old"));
    QVERIFY(task);
    QCOMPARE(task->STATUS, 1);
    // Another user's unfinished task of the same resource is not this user's.
    login(QStringLiteral("T1"), QStringLiteral("U2"));
    m_manager->init();
    QCOMPARE(m_model->toDownload(resource("r1", "News"), QString()), 1);
    QCOMPARE(m_db.count(), 2);
}

// A clip downloaded while the download targets have not come is not shown as under way: the
// card stays clickable (0) and the user is told it waits for the platform, also when 下载 is
// clicked again, which keeps its one task. Once the targets come, 下载 applies for it.
void TestQresModelDownload::clipWhileTheTargetsAreMissing()
{
    // The login's answer is in; this run's platform names no targets when asked again.
    QTRY_VERIFY(!downloadTargetId.isEmpty());
    m_server.routeJson("GET", DownloadPaths::Targets, "oops");
    downloadTargetId.clear();
    downloadAssetLibTargetId.clear();
    m_manager->init();
    QTRY_VERIFY(!m_server.requestsTo(DownloadPaths::Targets).isEmpty());
    QVERIFY(requestsSettled());
    QJsonObject clip = resource("r1", "News");
    clip.insert("isFavoritesRes", true);
    clip.insert("resLength", 1000);
    clip.insert("inpoint", 25);
    clip.insert("outpoint", 75);

    QCOMPARE(m_model->toDownload(clip, QString(), false, QString(), true), 0);
    QCOMPARE(toasts(), QStringList{DownloadManager::platformWaitNotice()});
    QCOMPARE(m_db.count(QStringLiteral("STATUS=0 and DOWNPART=1")), 1);
    QCOMPARE(m_model->toDownload(clip, QString(), false, QString(), true), 0);
    QCOMPARE(toasts(), (QStringList{DownloadManager::platformWaitNotice(), DownloadManager::platformWaitNotice()}));
    QCOMPARE(m_db.count(), 1);
    QCOMPARE(m_server.requestsTo(DownloadPaths::Application).size(), 0);

    // The targets come with the platform's return; a 下载 on the failed clip applies for it.
    m_server.routeJson("GET", DownloadPaths::Targets, R"([{"type": 11, "name": "down", "id": "tgt-1"}])");
    m_manager->askForMissingTargets();
    QTRY_COMPARE(m_server.requestsTo(DownloadPaths::Application).size(), 1);
    QVERIFY(requestsSettled());
    // No platform route takes it: it fails, and a 下载 applies for it again, told as under way.
    QTRY_COMPARE(m_db.count(QStringLiteral("STATUS=4")), 1);
    m_lib->window()->setProperty("toasts", QVariantList());
    QCOMPARE(m_model->toDownload(clip, QString(), false, QString(), true), 1);
    QCOMPARE(toasts(), QStringList{QStringLiteral("资源下载中，请稍候")});
    QTRY_COMPARE(m_server.requestsTo(DownloadPaths::Application).size(), 2);
    QCOMPARE(m_db.count(), 1);
}

void TestQresModelDownload::folderAlreadyPresent_data()
{
    QTest::addColumn<QString>("folderName");
    QTest::addColumn<int>("rowStatus");
    QTest::addColumn<bool>("refused");
    QTest::newRow("under way") << "fold-1" << 0 << true;
    QTest::newRow("working folder of a failed attempt") << "fold-1" << 4 << false;
    QTest::newRow("finished earlier") << "fold-1_Trip： 2" << 5 << false;
}

// Only a download of the folder under way refuses another.
void TestQresModelDownload::folderAlreadyPresent()
{
    QFETCH(QString, folderName);
    QFETCH(int, rowStatus);
    QFETCH(bool, refused);
    QVERIFY(QDir().mkpath(m_db.downloadFolder() + QLatin1Char('/') + folderName));
    QVERIFY(m_db.insertTask(QStringLiteral("f-row"), rowStatus));
    QVERIFY(m_db.exec(QStringLiteral("update TSK_DOWNLOAD set FOLDERRESID='fold-1'")));
    m_server.route("POST", kSearch, fakeFolderSearch(3));
    QCOMPARE(m_model->toDownload(folder("fold-1", "Trip: 2"), QString(), false, QString(), true), refused ? 2 : 1);
    QCOMPARE(toasts(), QStringList{refused ? QStringLiteral("该文件夹已下载") : QStringLiteral("资源下载中，请稍候")});
    if (refused) {
        WebNet beat;
        QVERIFY(requestsBesideHeartbeat(beat, m_server) >= 0);
        QCOMPARE(m_server.requestsTo(kSearch).size(), 0);
    } else {
        QTRY_COMPARE(m_server.requestsTo(kSearch).size(), 1);
    }
    QCOMPARE(m_manager->downloadedState(true, false, false, "fold-1", "Trip: 2", "", "", true, "", 25, 1, 0, 0),
             folderName.contains('_') ? 2 : 0);
}

// A folder downloaded again after a failed attempt continues that attempt: the resources already
// there are not fetched twice under numbered names, the failed one starts again, so the folder
// is complete when it is renamed.
void TestQresModelDownload::folderAfterAFailedAttempt()
{
    const QString chosen = m_db.tree.homeDir() + QStringLiteral("/Chosen");
    m_server.route("POST", kSearch, fakeFolderSearch(3, folderItem));
    // A slow platform: the file lists are still being asked for while the test looks.
    m_server.route("POST", QStringLiteral("/downloadservice/api/downloadApplication/loadDownloadFilesByResIds"),
                   [](const FakePlatformServer::Request &) {
                       FakePlatformServer::Reply reply;
                       reply.delayMs = 2000;
                       reply.body = "{}";
                       return reply;
                   });
    QCOMPARE(m_model->toDownload(folder("fold-1", "Trip"), chosen), 1);
    QTRY_COMPARE(m_db.count(QStringLiteral("FOLDERRESID='fold-1'")), 3);
    // The program ends with two resources downloaded and one failed.
    m_model.reset();
    m_manager.reset();
    resetDownloadQueue();
    const QList<QSqlRecord> first = rows();
    for (int i = 0; i < 3; ++i)
        QVERIFY(m_db.exec(QStringLiteral("update TSK_DOWNLOAD set STATUS=? where ID=?"),
                          {i < 2 ? 5 : 4, first[i].value(QStringLiteral("ID"))}));
    m_manager = std::make_unique<DownloadManager>(nullptr);
    m_manager->init();
    newModel();
    for (int i = 0; i < 2; ++i) {
        std::unique_ptr<DOWNLOAD_TASK> task(
            m_manager->listedOrStoredTask(first[i].value(QStringLiteral("ID")).toString()));
        QVERIFY(task);
        touch(m_manager->targetFolderOf(*task) + QLatin1Char('/') + task->NAME);
    }
    const QString failedId = first[2].value(QStringLiteral("ID")).toString();

    QCOMPARE(m_model->toDownload(folder("fold-1", "Trip"), chosen), 1);
    QTRY_COMPARE(m_server.requestsTo(kSearch).size(), 2);
    // On a busy machine the restarted task may come later than the default bound.
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->listedTask(failedId), kComesWithinMs);
    QCOMPARE(taskStatus(m_manager->listedTask(failedId)), int(DownloadPreparing));
    QCOMPARE(m_db.count(), 3);
    QCOMPARE(m_db.count(QStringLiteral("STATUS=5")), 2);
    QCOMPARE(m_db.count(QStringLiteral("NAME like '%(1)%'")), 0);
}

void TestQresModelDownload::folderDownloadedAgainStaysOneFolder_data()
{
    QTest::addColumn<int>("resources");
    QTest::addColumn<bool>("sideBySide");
    QTest::newRow("one task at a time") << 2 << false;
    QTest::newRow("side by side, the new row still writing") << 2 << true;
    // Ten resources are handed on at once, the eleventh by the pending queue's timer.
    QTest::newRow("a resource handed on later") << 11 << true;
}

// A folder whose first file failed while the others finished, downloaded again after the user
// deleted its local copy: the failed row starts again and the other files get new rows. The
// folder takes its finished name only when all have ended, with every file in it and no
// partial file left anywhere.
void TestQresModelDownload::folderDownloadedAgainStaysOneFolder()
{
    using namespace DownloadPaths;
    QFETCH(int, resources);
    QFETCH(bool, sideBySide);
    maxDownloadTaskCount = sideBySide ? 5 : 1;
    QHash<QString, QByteArray> files;
    for (int i = 1; i <= resources; ++i)
        files.insert(QStringLiteral("f%1.mp4").arg(i), downloadTestData(i == 2 ? 300000 : 3000 + i, i));
    m_server.route("POST", kSearch, fakeFolderSearch(resources, [](int i) {
                       return QJsonObject{
                           {"id", QStringLiteral("res-%1").arg(i + 1)},
                           {"name", QStringLiteral("条目%1").arg(i + 1)},
                           {"type", 0},
                           {"fullPathId", QStringLiteral("root/F/res-%1").arg(i + 1)},
                           {"fullPathName", QStringLiteral("Root/Show/条目%1").arg(i + 1)},
                           {"files", QJsonArray{QJsonObject{{"fileName", QStringLiteral("f%1.mp4").arg(i + 1)},
                                                            {"uncPath", "\\\\share\\t"},
                                                            {"fileType", 0},
                                                            {"isMain", 1}}}}};
                   }));
    QJsonObject fileLists;
    for (int i = 1; i <= resources; ++i)
        fileLists.insert(QStringLiteral("res-%1").arg(i),
                         QJsonArray{serviceFileEntry(QStringLiteral("f%1.mp4").arg(i), 0)});
    m_server.routeJson("POST", FilesByRes, QJsonDocument(fileLists).toJson());
    const auto fileOf = [](const FakePlatformServer::Request &request) {
        return request.query.queryItemValue(QStringLiteral("fileName"), QUrl::FullyDecoded);
    };
    m_server.route("GET", Size, [&](const FakePlatformServer::Request &request) {
        FakePlatformServer::Reply reply;
        reply.body = QJsonDocument(QJsonObject{{"fileSize", files.value(fileOf(request)).size()}}).toJson();
        return reply;
    });
    // Round one: the platform cannot serve f1. Round two: f2 comes late, when side by side.
    bool f1Fails = true;
    int f2DelayMs = 0;
    m_server.route("GET", Data, [&](const FakePlatformServer::Request &request) {
        const QString name = fileOf(request);
        if (f1Fails && name == QLatin1String("f1.mp4")) {
            FakePlatformServer::Reply reply;
            reply.status = 500;
            reply.body = "{\"error\":\"storage offline\"}";
            return reply;
        }
        FakePlatformServer::Reply reply = FakePlatformServer::rangeReply(files.value(name), request);
        if (name == QLatin1String("f2.mp4"))
            reply.delayMs = f2DelayMs;
        return reply;
    });
    const QString base = m_db.downloadFolder();
    const QString finished = QStringLiteral("STATUS=5");
    auto statusOf = [this](const QString &id) {
        return m_db.scalar(QStringLiteral("select STATUS from TSK_DOWNLOAD where ID=?"), {id}).toInt();
    };

    QCOMPARE(m_model->toDownload(folder("F", "Show"), QString()), 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_db.count(QStringLiteral("FOLDERRESID='F'")), resources, kComesWithinMs);
    const QString f1Row = m_db.scalar(QStringLiteral("select ID from TSK_DOWNLOAD where RESOURCEID='res-1'")).toString();
    QTRY_COMPARE_WITH_TIMEOUT(statusOf(f1Row), 4, kComesWithinMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_db.count(finished), resources - 1, kComesWithinMs);
    QCOMPARE(readWholeFile(base + QStringLiteral("/F/Show/条目2_f2.mp4")), files.value("f2.mp4"));
    QVERIFY(!QFileInfo::exists(base + QStringLiteral("/F_Show")));
    QTRY_VERIFY(!m_model->pendingDownloadTimerRunning());

    // The user deletes the local copy and downloads the folder again; the last resource comes
    // when the others may well have ended.
    QVERIFY(QDir(base + QStringLiteral("/F")).removeRecursively());
    f1Fails = false;
    f2DelayMs = sideBySide ? 1500 : 0;
    configLoopWaitDownloadTaskTimeInSec = 3;
    QCOMPARE(m_model->toDownload(folder("F", "Show"), QString()), 1);
    QTRY_COMPARE(m_server.requestsTo(kSearch).size(), 2);
    QTRY_COMPARE(m_db.count(QStringLiteral("RESOURCEID='res-2' and STATUS<>5")), 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_db.count(finished), 2 * resources - 1, kComesWithinMs);
    QCOMPARE(statusOf(f1Row), 5);
    QCOMPARE(m_db.count(), 2 * resources - 1);
    QTRY_VERIFY(QFileInfo::exists(base + QStringLiteral("/F_Show")));
    QStringList expected{QStringLiteral("F_Show"), QStringLiteral("F_Show/Show")};
    for (int i = 1; i <= resources; ++i)
        expected << QStringLiteral("F_Show/Show/条目%1_f%1.mp4").arg(i);
    expected.sort();
    const QStringList left = entriesUnder(base);
    QCOMPARE(left, expected);
    for (int i = 1; i <= resources; ++i) {
        const QString name = QStringLiteral("f%1.mp4").arg(i);
        QCOMPARE(readWholeFile(base + QStringLiteral("/F_Show/Show/条目%1_").arg(i) + name), files.value(name));
    }
}

// Batches of up to 10 are never refused; a larger one within 10 ms of the previous non-empty
// batch is, and the refused call counts as the previous batch; an empty one changes nothing.
void TestQresModelDownload::batchRateLimit()
{
    // Objects without keys hand nothing on, so the calls follow each other within microseconds.
    QJsonArray ten, eleven;
    for (int i = 0; i < 10; ++i)
        ten.append(QJsonObject());
    eleven = ten;
    eleven.append(QJsonObject());
    // Returns once the limit's 10 ms have passed since now.
    const auto waitPastTheInterval = [] {
        const qint64 since = QDateTime::currentMSecsSinceEpoch();
        QTRY_VERIFY(QDateTime::currentMSecsSinceEpoch() - since > 10);
    };
    // The refusals need the four calls within 10 ms; a machine that stalls the test between
    // them gets another round, for as long as a busy machine may need.
    QList<bool> accepted;
    for (QDeadlineTimer deadline(60000); !deadline.hasExpired();) {
        waitPastTheInterval();
        m_lib->window()->setProperty("toasts", QVariantList());
        QElapsedTimer timer;
        timer.start();
        accepted = {!m_model->batchToDownload(ten, false, QString()).isEmpty(),
                    !m_model->batchToDownload(ten, false, QString()).isEmpty(),
                    !m_model->batchToDownload(eleven, false, QString()).isEmpty(),
                    !m_model->batchToDownload(eleven, false, QString()).isEmpty()};
        if (timer.elapsed() < 10)
            break;
    }
    QCOMPARE(accepted, (QList<bool>{true, true, false, false}));
    QCOMPARE(toasts(), (QStringList{"提交了多条下载任务", "提交了多条下载任务", "您提交得太频繁了，过会吧!",
                                    "您提交得太频繁了，过会吧!"}));

    waitPastTheInterval();
    m_lib->window()->setProperty("toasts", QVariantList());
    QVERIFY(m_model->batchToDownload(QJsonArray(), false, QString()).isEmpty());
    QCOMPARE(toasts(), QStringList{"请选择资源发起下载"});
    // The empty call did not count: the interval has passed since the last non-empty batch.
    QCOMPARE(m_model->batchToDownload(eleven, false, QString()).size(), 11);

    // A real selection: every item becomes a task.
    waitPastTheInterval();
    QCOMPARE(m_model->batchToDownload(QJsonArray{resource("a", "A"), resource("b", "B")}, false, QStringLiteral("/t")),
             (QJsonArray{1, 1}));
    QCOMPARE(m_db.count(QStringLiteral("DOWNLOADPATH='/t' and FOLDERRESID=''")), 2);
    QCOMPARE(m_manager->runningCount(), 2);
}

// A folder of 2025 resources: pages of 1000 by item offset, ten of each page at once, the rest
// queued and handed on one per tick, first in first out.
void TestQresModelDownload::folderPagesAndQueue()
{
    configLoopWaitDownloadTaskTimeInSec = 3600; // the test ticks itself
    m_server.route("POST", kSearch, fakeFolderSearch(2025, folderItem));
    QCOMPARE(m_model->toDownload(folder("fold-1", "Trip"), QStringLiteral("/t"), false, QString(), true), 1);
    QCOMPARE(toasts(), QStringList{QStringLiteral("资源下载中，请稍候")});
    QTRY_COMPARE(m_db.count(), 30);
    QTRY_COMPARE(m_model->pendingDownloads().size(), 1995);
    WebNet beat;
    QVERIFY(requestsBesideHeartbeat(beat, m_server) >= 0); // a fourth page would have come first
    const QList<FakePlatformServer::Request> pages = m_server.requestsTo(kSearch);
    QCOMPARE(pages.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QJsonObject body = QJsonDocument::fromJson(pages[i].body).object();
        QCOMPARE(body.value("start").toInt(), i * 1000);
        QCOMPARE(body.value("limit").toInt(), 1000);
        QVERIFY(pages[i].body.contains("\"fold-1\""));
    }
    QVERIFY(m_model->pendingDownloadTimerRunning());

    const QSqlRecord first = m_db.row(m_db.scalar("select TASKID from TSK_DOWNLOAD where RESOURCEID='res-1'").toString());
    QCOMPARE(first.value("FOLDERRESID").toString(), QStringLiteral("fold-1"));
    QCOMPARE(first.value("TOTALCOUNT").toInt(), 2025);
    QCOMPARE(first.value("FOLDERPATH").toString(), QStringLiteral("/Trip/day1"));
    QCOMPARE(first.value("NAME").toString(), QStringLiteral("clip 1_hi.mxf"));
    QCOMPARE(first.value("HI_PATH").toString(), QStringLiteral("\\\\share\\t\\hi.mxf"));
    QCOMPARE(first.value("DOWNLOADPATH").toString(), QStringLiteral("/t"));

    const QJsonObject next = m_model->pendingDownloads().first();
    QCOMPARE(next.value("id").toString(), QStringLiteral("res-10"));
    QCOMPARE(next.value("submitFolderId").toString(), QStringLiteral("fold-1"));
    QCOMPARE(next.value("downTargetPath").toString(), QStringLiteral("/t"));
    QCOMPARE(next.value("lowFilePath").toString(), QStringLiteral("\\\\share\\t\\low.mp4"));
    m_model->loopWaitDownloadTask();
    m_model->loopWaitDownloadTask();
    QCOMPARE(m_db.count(QStringLiteral("RESOURCEID in ('res-10','res-11') and FOLDERRESID='fold-1'")), 2);
    QCOMPARE(m_model->pendingDownloads().size(), 1993);
    QCOMPARE(m_manager->runningCount(), 32);

    m_model->clearDownloadTask();
    QVERIFY(m_model->pendingDownloads().isEmpty());
    QVERIFY(!m_model->pendingDownloadTimerRunning());
}

void TestQresModelDownload::folderPageSizes_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("timer");
    QTest::newRow("exactly 10") << 10 << false;
    QTest::newRow("25") << 25 << true;
}

// One entry per tick; the first tick that finds the queue empty stops the timer.
void TestQresModelDownload::folderPageSizes()
{
    QFETCH(int, count);
    QFETCH(bool, timer);
    configLoopWaitDownloadTaskTimeInSec = 3600; // the test ticks itself
    m_server.route("POST", kSearch, fakeFolderSearch(count, folderItem));
    m_model->toDownload(folder("fold-1", "Trip"), QStringLiteral("/t"));
    QTRY_COMPARE(m_db.count(), 10);
    QCOMPARE(m_model->pendingDownloadTimerRunning(), timer);
    QCOMPARE(m_model->pendingDownloads().size(), count - 10);
    for (int tick = 1; tick <= count - 10; ++tick) {
        m_model->loopWaitDownloadTask();
        QCOMPARE(m_db.count(), 10 + tick);
    }
    QCOMPARE(m_model->pendingDownloadTimerRunning(), timer);
    m_model->loopWaitDownloadTask();
    QVERIFY(!m_model->pendingDownloadTimerRunning());
    QCOMPARE(m_manager->runningCount(), count);
}

void TestQresModelDownload::emptyFolder()
{
    m_server.route("POST", kSearch, fakeFolderSearch(0));
    m_model->toDownload(folder("fold-9", "Empty <1>"), QString());
    QTRY_COMPARE(toasts(), QStringList{QStringLiteral("空文件夹Empty <1>不能下载")});
    QCOMPARE(m_db.count(), 0);
}

// Cleared while the first page is on its way: that page and the folder's later pages never
// come; a folder download started afterwards runs normally.
void TestQresModelDownload::clearDropsTheRunningSearch()
{
    const FakePlatformServer::Handler pages = fakeFolderSearch(1500, folderItem);
    m_server.route("POST", kSearch, [pages](const FakePlatformServer::Request &request) {
        FakePlatformServer::Reply reply = pages(request);
        reply.delayMs = 200;
        return reply;
    });
    m_model->toDownload(folder("fold-1", "Trip"), QString());
    QTRY_COMPARE(m_server.requestsTo(kSearch).size(), 1);
    m_model->clearDownloadTask();
    QVERIFY(hasClearDownTask);
    QTRY_VERIFY(!hasClearDownTask); // the late page has come and was dropped
    QVERIFY(runQueuedBefore(m_model.get()));
    QCOMPARE(m_server.requestsTo(kSearch).size(), 1);
    QCOMPARE(m_db.count(), 0);

    m_server.route("POST", kSearch, fakeFolderSearch(5, folderItem));
    m_model->toDownload(folder("fold-2", "Other"), QString());
    QTRY_COMPARE(m_db.count(QStringLiteral("FOLDERRESID='fold-2'")), 5);
}

// Pending entries saved at a logout resume at the next login of the same user only, with
// every value as it was; another user's login leaves them in the file.
void TestQresModelDownload::pendingListRoundTrip()
{
    configLoopWaitDownloadTaskTimeInSec = 3600; // the test ticks itself
    const QString file = m_lib->tree.path(QStringLiteral("temp/waitDownloadList.json"));
    m_server.route("POST", kSearch, fakeFolderSearch(13, [](int i) {
                       QJsonObject item = folderItem(i);
                       item.insert("name", QStringLiteral("two  blanks\tand\nlines %1").arg(i));
                       return item;
                   }));
    m_model->toDownload(folder("fold-1", "Trip"), QStringLiteral("/t  t"));
    QTRY_COMPARE(m_model->pendingDownloads().size(), 3);
    const QList<QJsonObject> saved = m_model->pendingDownloads();
    m_model->logout();
    QVERIFY(!m_model->pendingDownloadTimerRunning());
    QVERIFY(QFileInfo(file).isFile());
    QVERIFY(!readWholeFile(file).contains('\n'));

    // Another user logs in on this computer: nothing of the first user's queue runs.
    login(QStringLiteral("T1"), QStringLiteral("U2"));
    newModel();
    m_model->init();
    QVERIFY(m_model->pendingDownloads().isEmpty());
    QVERIFY(QFileInfo(file).isFile());
    // The same user id in another tenant is another user.
    login(QStringLiteral("T2"), QStringLiteral("U1"));
    newModel();
    m_model->init();
    QVERIFY(m_model->pendingDownloads().isEmpty());
    // The second user leaves a queue of their own.
    login(QStringLiteral("T1"), QStringLiteral("U2"));
    m_model->clearDownloadTask();
    hasClearDownTask = false;
    m_server.route("POST", kSearch, fakeFolderSearch(11, folderItem));
    m_model->toDownload(folder("fold-2", "Other"), QString());
    QTRY_COMPARE(m_model->pendingDownloads().size(), 1);
    m_model->logout();

    login(QStringLiteral("T1"), QStringLiteral("U1"));
    newModel();
    const int before = m_db.count();
    m_model->init();
    QCOMPARE(m_model->pendingDownloads(), saved);
    QVERIFY(m_model->pendingDownloadTimerRunning());
    QVERIFY(QFileInfo(file).isFile()); // the second user's entry waits for them
    QCOMPARE(m_model->pendingDownloads().first().value("name").toString(), QStringLiteral("two  blanks\tand\nlines 10"));
    m_model->loopWaitDownloadTask();
    QCOMPARE(m_db.count(), before + 1);
    // The local name has no control characters; the blanks stay.
    QCOMPARE(m_db.count(QStringLiteral("NAME=? and DOWNLOADPATH='/t  t' and USERID='U1'"),
                        {QStringLiteral("two  blanks_and_lines 10_hi.mxf")}),
             1);

    login(QStringLiteral("T1"), QStringLiteral("U2"));
    newModel();
    m_model->init();
    QCOMPARE(m_model->pendingDownloads().size(), 1);
    QCOMPARE(m_model->pendingDownloads().first().value("submitFolderId").toString(), QStringLiteral("fold-2"));
    QVERIFY(!QFileInfo::exists(file));
}

void TestQresModelDownload::pendingFileContents_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("resumed");
    QTest::addColumn<bool>("timer");
    QTest::newRow("object") << QByteArray(R"({"id": "r1", "ownerTenantId": "T1", "ownerUserId": "U1"})") << 0 << false;
    QTest::newRow("empty array") << QByteArray("[]") << 0 << true;
    QTest::newRow("entry without an owner") << QByteArray(R"([{"id": "r1", "name": "n"}])") << 0 << true;
    QTest::newRow("own entry and a non-object")
        << QByteArray(R"([{"id": "r1", "ownerTenantId": "T1", "ownerUserId": "U1"}, 5])") << 1 << true;
}

void TestQresModelDownload::pendingFileContents()
{
    QFETCH(QByteArray, content);
    QFETCH(int, resumed);
    QFETCH(bool, timer);
    const QString file = m_lib->tree.path(QStringLiteral("temp/waitDownloadList.json"));
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
    }
    configLoopWaitDownloadTaskTimeInSec = 0;
    m_model->init();
    QCOMPARE(m_model->pendingDownloads().size(), resumed);
    QCOMPARE(m_model->pendingDownloadTimerRunning(), timer);
    QVERIFY(!QFileInfo::exists(file));
    if (resumed)
        QCOMPARE(m_model->pendingDownloads().first(), (QJsonObject{{"id", "r1"}}));
    QTRY_VERIFY(!m_model->pendingDownloadTimerRunning());
    // Nothing pending at logout writes nothing.
    m_model->logout();
    QVERIFY(!QFileInfo::exists(file));
}

// The hand-off and drag invokables with the argument counts the views use.
void TestQresModelDownload::invokablesFromQml()
{
    QQmlContext context(&m_lib->engine);
    context.setContextProperty(QStringLiteral("QresModel"), m_model.get());
    const auto eval = [&context](const QString &expression) {
        QQmlExpression e(&context, nullptr, expression);
        const QVariant value = e.evaluate();
        if (e.hasError())
            qWarning() << e.error().toString();
        return value;
    };
    QCOMPARE(eval(QStringLiteral("QresModel.toDownload({}, '')")).toInt(), 0);
    QCOMPARE(eval(QStringLiteral("QresModel.toDownload({'id': 'q1', 'name': 'Q', 'hiFileName': 'a.mp4'}, '/q', false)"))
                 .toInt(),
             1);
    QCOMPARE(eval(QStringLiteral("QresModel.toDownload({'id': 'q2', 'name': 'Q', 'hiFileName': 'a.mp4'}, '/q', false, "
                                 "'', true)"))
                 .toInt(),
             1);
    QCOMPARE(m_db.count(QStringLiteral("DOWNLOADPATH='/q'")), 2);
    QCOMPARE(eval(QStringLiteral("QresModel.batchToDownload([], false, '').length")).toInt(), 0);
    QCOMPARE(eval(QStringLiteral("QresModel.onDrapOut([], null)")).toBool(), false);
    QCOMPARE(eval(QStringLiteral("QresModel.dragMimeType()")).toString(), QresModel::resourceDragMimeType);
    eval(QStringLiteral("QresModel.clearDownloadTask()"));
    QVERIFY(hasClearDownTask);
}

// A listed resource downloads as its name, "_" and its file's own name, in whichever style the
// platform gives the storage folder.
void TestQresModelDownload::listedResourceNamedByItsFile_data()
{
    QTest::addColumn<QString>("uncPath");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("filePath");
    QTest::addColumn<QString>("hiFileName");
    QTest::newRow("folder of this computer") << "/srv/media/res-clip-city" << "res-clip-city.mov"
                                             << "/srv/media/res-clip-city/res-clip-city.mov" << "res-clip-city.mov";
    QTest::newRow("name below a folder") << "/srv/media/" << "/2026/res-clip-city.mov"
                                         << "/srv/media/2026/res-clip-city.mov" << "res-clip-city.mov";
    QTest::newRow("share path") << "\\\\nas\\media" << "res-clip-city.mov"
                                << "\\\\nas\\media\\res-clip-city.mov" << "res-clip-city.mov";
}

void TestQresModelDownload::listedResourceNamedByItsFile()
{
    QFETCH(QString, uncPath);
    QFETCH(QString, fileName);
    QFETCH(QString, filePath);
    QFETCH(QString, hiFileName);
    const QJsonObject item = listedItem(QJsonArray{QJsonObject{
        {"id", "res-clip-city"}, {"name", "城市晨景"}, {"type", 0},
        {"files", QJsonArray{QJsonObject{{"fileName", fileName}, {"uncPath", uncPath}, {"fileType", 0}, {"isMain", 1}}}}}});
    QCOMPARE(item.value("filePath").toString(), filePath);
    QCOMPARE(item.value("hiFileName").toString(), hiFileName);
    QCOMPARE(item.value("extName").toString(), QStringLiteral("mov"));

    QCOMPARE(m_model->toDownload(item, QString(), false, QString(), true), 1);
    QCOMPARE(rows().size(), 1);
    QCOMPARE(rows().first().value("NAME").toString(), QStringLiteral("城市晨景_res-clip-city.mov"));
}

// A page listed while a resource's download is under way shows it downloading; a paused one
// shows it not downloaded.
void TestQresModelDownload::runningDownloadKeepsItsMark_data()
{
    QTest::addColumn<bool>("pause");
    QTest::addColumn<int>("downStatus");
    QTest::newRow("running") << false << 1;
    QTest::newRow("paused") << true << 0;
}

void TestQresModelDownload::runningDownloadKeepsItsMark()
{
    QFETCH(bool, pause);
    QFETCH(int, downStatus);
    const QJsonArray items{QJsonObject{
        {"id", "r1"}, {"name", "News"}, {"type", 0},
        {"files", QJsonArray{QJsonObject{{"fileName", "hi.mxf"}, {"uncPath", "/srv/r1"}, {"fileType", 0}, {"isMain", 1}}}}}};
    const QJsonObject item = listedItem(items);
    QCOMPARE(item.value("downStatus").toInt(), 0);
    QCOMPARE(m_model->toDownload(item, QString(), false, QString(), true), 1);
    QCOMPARE(rows().size(), 1);
    if (pause)
        m_manager->pauseDownload({rows().first().value("TASKID").toString()});

    QCOMPARE(listedItem(items).value("downStatus").toInt(), downStatus);
    // Another user's running task of the resource is not this user's.
    login(QStringLiteral("T1"), QStringLiteral("U2"));
    QCOMPARE(listedItem(items).value("downStatus").toInt(), 0);
}

// A listed item shows as downloaded for its own finished task whose file is there, not for a
// file of the same name that another resource left.
void TestQresModelDownload::markedDownloadedByItsOwnTask()
{
    const auto items = [](const QString &id) {
        return QJsonArray{QJsonObject{
            {"id", id}, {"name", "News"}, {"type", 0},
            {"files", QJsonArray{QJsonObject{{"fileName", "hi.mxf"}, {"uncPath", "/srv/" + id}, {"fileType", 0},
                                             {"isMain", 1}}}}}};
    };
    QCOMPARE(m_model->toDownload(listedItem(items("r1")), QString(), false, QString(), true), 1);
    QCOMPARE(rows().size(), 1);
    const QString name = rows().first().value("NAME").toString();
    QVERIFY(m_db.exec(QStringLiteral("update TSK_DOWNLOAD set STATUS=5")));
    touch(m_manager->localFilePath(name));

    QCOMPARE(listedItem(items("r1")).value("downStatus").toInt(), 2);
    QCOMPARE(listedItem(items("r2")).value("downStatus").toInt(), 0);
    // Its file gone, r1 is no longer downloaded either.
    QVERIFY(QFile::remove(m_manager->localFilePath(name)));
    QCOMPARE(listedItem(items("r1")).value("downStatus").toInt(), 0);
}

QTEST_MAIN(TestQresModelDownload)
#include "tst_qresmodeldownload.moc"
