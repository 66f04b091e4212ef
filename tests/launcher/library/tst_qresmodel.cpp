#include "database/database.h"
#include "fakeplatformserver.h"
#include "global.h"
#include "itemsearch.h"
#include "libraryshell.h"
#include "logcapture.h"
#include "loginuser.h"
#include "networkhelper.h"
#include "webnet.h"
#include "waits.h"

#include <QJsonDocument>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <memory>

// The resource list model against the fake platform and the real main window: the start at
// login, listing and search pages, the refresh loop, key frames, the environment with the
// mount configuration, privileges and operation checks, and the import filters.
class TestQresModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void startAtLogin();
    void folderSpace_data();
    void folderSpace();
    void lateFolderSpaceAnswerDropped();
    void searchRequest_data();
    void searchRequest();
    void listPage();
    void staleListingIsNotShown();
    void allSpacesListedOnceTheSpacesArrive_data();
    void allSpacesListedOnceTheSpacesArrive();
    void spacesAskedAgainAfterAFailure_data();
    void spacesAskedAgainAfterAFailure();
    void resetAutoLogin();
    void refreshLoop_data();
    void refreshLoop();
    void failedListingEndsTheRelisting();
    void keyFramesAndScores();
    void environment_data();
    void environment();
    void intentSwitchShown_data();
    void intentSwitchShown();
    void environmentAskedAgainAfterAFailure_data();
    void environmentAskedAgainAfterAFailure();
    void privilegeChain_data();
    void privilegeChain();
    void privilegesOfAReplacedSelectionAreDropped();
    void privilegesClearedAtTheStartOfAChain();
    void failedPrivilegeChain_data();
    void failedPrivilegeChain();
    void rightsWhileTheSelectionIsAskedAgain_data();
    void rightsWhileTheSelectionIsAskedAgain();
    void downloadAndDragChecks_data();
    void downloadAndDragChecks();
    void userCanOpearte_data();
    void userCanOpearte();
    void importFilters_data();
    void importFilters();
    void singleFolderDrop();
    void invokablesFromQml_data();
    void invokablesFromQml();

private:
    QJsonObject lastPage(const char *probe) const;
    bool newMountControl();
    void checkUnmounts(int calls) const;
    // The rights requests the platform received, each as "domainType" or "domainType/groupId".
    QStringList privilegeRequestsSent() const;
    FakePlatformServer m_server;
    // The mount program's remote control, a server of its own for each case: the unmount gives
    // up after 100 ms, and a busy machine may deliver such a call late, into the next case.
    std::unique_ptr<FakePlatformServer> m_mountControl;
    std::unique_ptr<libraryshell::LibraryShell> m_lib;
    std::unique_ptr<LogCapture> m_log;
};

namespace {

const QString kSecret = QStringLiteral("SECRET-9c1e");
const QString kSearchPath = QStringLiteral("/resourcemanagerservice/api/search");
const QString kPrivilegePath = QStringLiteral("/authorizeservice/api/userPrivilegeList");
const QString kFileTypePath = QStringLiteral("/storagemanagerservice/api/storage/fileType");

QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(TEST_FIXTURES_DIR "/library/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject privilegeObject(const QStringList &granted)
{
    UserPrivileges flags;
    for (const QString &id : granted)
        flags.grant(id);
    return flags.toJson();
}

RESOURCE_INFO *record(const QString &id, int domainType, int status)
{
    auto *r = new RESOURCE_INFO;
    r->id = id;
    r->domainType = domainType;
    r->status = status;
    return r;
}

// The platform failing a start-up request: "stall" never answers, "500" answers an error page,
// "html" answers a page with 200.
FakePlatformServer::Reply failedReply(const QString &failure)
{
    FakePlatformServer::Reply bad;
    if (failure == QLatin1String("stall")) {
        bad.stall = true;
    } else {
        bad.status = failure == QLatin1String("500") ? 500 : 200;
        bad.contentType = "text/html;charset=UTF-8";
        bad.body = "<html><body><h1>系统维护中</h1></body></html>";
    }
    return bad;
}

} // namespace

QStringList TestQresModel::privilegeRequestsSent() const
{
    QStringList sent;
    for (const FakePlatformServer::Request &request : m_server.requestsTo(kPrivilegePath)) {
        QString entry = request.query.queryItemValue("domainType");
        if (request.query.hasQueryItem("groupId"))
            entry += "/" + request.query.queryItemValue("groupId");
        sent.append(entry);
    }
    return sent;
}

void TestQresModel::initTestCase()
{
    QVERIFY(m_server.start());
    hostAddress = m_server.baseUrl();
    WebNet::setTimeoutCapForTesting(0);
    QVERIFY(newMountControl());
    m_lib = std::make_unique<libraryshell::LibraryShell>();
    QVERIFY(m_lib->window());
    QVERIFY(m_lib->probe("resoureLibFileListObjectName"));
    m_lib->shell->updateCurrentTab(0);
    m_log = std::make_unique<LogCapture>();
}

void TestQresModel::init()
{
    m_server.clearRoutes();
    m_server.clearRequests();
    QVERIFY(newMountControl());
    m_log->clear();
    loginUser->userId = QStringLiteral("u1");
    loginUser->tenantId = QStringLiteral("t1");
    loginUser->token = kSecret;
    userPrivileges = UserPrivileges();
    privilegeBypassUserId = QStringLiteral("admin");
    knnDebug = false;
    m_lib->model->clearSearchKeyFrameIconUrl();
    m_lib->model->stopLoopRefreshCurrentResLib();
    for (const char *name : {"resoureLibFileListObjectName", "assetLibFileListObjectName"})
        m_lib->probe(name)->setProperty("pages", QVariantList());
}

void TestQresModel::cleanup()
{
    for (const LogCapture::Line &line : m_log->lines())
        QVERIFY2(!line.text.contains(kSecret), qPrintable(line.text));
    clearResInfoList(*resInfoResultList);
}

void TestQresModel::cleanupTestCase()
{
    m_log.reset();
    m_lib.reset();
    m_mountControl.reset();
    WebNet::setMountControlAddress(QStringLiteral("127.0.0.1"), 5572);
    WebNet::setTimeoutCapForTesting(0);
}

QJsonObject TestQresModel::lastPage(const char *probe) const
{
    const QVariantList pages = m_lib->probe(probe)->property("pages").toList();
    if (pages.isEmpty())
        return QJsonObject();
    const QString text = pages.last().toMap().value(QStringLiteral("text")).toString();
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

bool TestQresModel::newMountControl()
{
    m_mountControl = std::make_unique<FakePlatformServer>();
    if (!m_mountControl->start())
        return false;
    m_mountControl->routeJson("POST", "/config/create", "{}");
    m_mountControl->routeJson("POST", "/mount/unmount", "{}");
    WebNet::setMountControlAddress(QStringLiteral("127.0.0.1"), m_mountControl->port());
    return true;
}

// The unmount calls made since the log was cleared: the call logs its answer, and an answered
// call has reached the server. On a busy machine the call may give up (100 ms) before the
// request is out or while it is on its way; then it arrives once at most.
void TestQresModel::checkUnmounts(int calls) const
{
    int made = 0;
    int answered = 0;
    for (const LogCapture::Line &line : m_log->lines()) {
        if (line.text.contains(QLatin1String("UnMount() replystr:"))) {
            ++made;
            answered += line.text.endsWith(QLatin1String("\"{}\""));
        }
    }
    QCOMPARE(made, calls);
    const QList<FakePlatformServer::Request> received = m_mountControl->requestsTo("/mount/unmount");
    QVERIFY2(received.size() >= answered && received.size() <= calls,
             qPrintable(QStringLiteral("%1 received, %2 answered").arg(received.size()).arg(answered)));
    for (const FakePlatformServer::Request &request : received)
        QCOMPARE(QJsonDocument::fromJson(request.body).object(), (QJsonObject{{"mountPoint", mountPoint}}));
}

// The four requests of a login in their order, and where their answers go.
void TestQresModel::startAtLogin()
{
    m_server.routeJson("POST", "/resourceconfigservice/api/environment/value",
                       R"({"item":{"items":[{"key":"USE_VECTOR_SEARCH","value":"1"}]}})");
    m_server.routeJson("POST", "/authorizeservice/api/loadDomainByPid",
                       R"({"item":{"domainByPidList":[{"domainId":"a,b"},{"domainId":"b,c"}]}})");
    m_server.routeJson("GET", "/resourcemanagerservice/api/resource/class",
                       R"({"ccList":[{"id":"c1","name":"新闻"}]})");
    m_server.routeJson("GET", "/resourcemanagerservice/api/operationGroupManager",
                       R"({"operationGroupList":[{"id":"g1","name":"读"}]})");
    QSignalSpy env(m_lib->window(), SIGNAL(updateEnvSig(QVariant)));

    emit m_lib->shell->loginFinish();
    QTRY_COMPARE(m_server.requestCount(), 4);
    // Sent in this order; several connections may deliver them in another.
    QStringList paths;
    for (const FakePlatformServer::Request &request : m_server.requests())
        paths.append(request.path);
    paths.sort();
    QCOMPARE(paths, (QStringList{"/authorizeservice/api/loadDomainByPid",
                                 "/resourceconfigservice/api/environment/value",
                                 "/resourcemanagerservice/api/operationGroupManager",
                                 "/resourcemanagerservice/api/resource/class"}));

    QTRY_COMPARE(domainIds, QStringLiteral("a,b,c"));
    QTRY_COMPARE(env.count(), 1);
    // Then the unmount, without a mount configuration.
    QTRY_VERIFY(m_log->contains("UnMount() replystr:"));
    checkUnmounts(1);
    QCOMPARE(env.first().first().toMap(), (QVariantMap{{"useVectorSearch", 1}, {"searchMode", 0}}));
    QTRY_COMPARE(m_lib->window()->property("resourceClassify").toList().size(), 1);
    QTRY_COMPARE(m_lib->window()->property("operationGroupList").toList().size(), 1);
}

void TestQresModel::folderSpace_data()
{
    QTest::addColumn<int>("domainType");
    QTest::addColumn<QString>("folderId");
    QTest::addColumn<QString>("expectedPath"); // empty: no request
    QTest::addColumn<int>("signalCount");
    QTest::newRow("personal") << 2 << "f" << "" << 1;
    QTest::newRow("project root") << 0 << "_GROUP_DOMAIN_" << "" << 1;
    QTest::newRow("public") << 0 << "f" << "/storagemanagerservice/api/storage/space/public/f/t1" << 1;
    QTest::newRow("group") << 1 << "g" << "/storagemanagerservice/api/storage/space/group/g/t1" << 1;
    QTest::newRow("favourites") << 17 << "f" << "" << 0;
}

void TestQresModel::folderSpace()
{
    QFETCH(int, domainType);
    QFETCH(QString, folderId);
    QFETCH(QString, expectedPath);
    QFETCH(int, signalCount);
    m_server.routeJson("GET", expectedPath.isEmpty() ? QStringLiteral("/none") : expectedPath,
                       R"({"storageList":[{"usedSpace":5,"totalSpace":9}]})");
    QSignalSpy spy(m_lib->model.get(), &QresModel::folderSpaceSig);
    m_lib->model->getFolderSpace(domainType, folderId);
    if (signalCount)
        QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(m_server.requestCount(), expectedPath.isEmpty() ? 0 : 1);
    if (expectedPath.isEmpty() && signalCount)
        QCOMPARE(spy.first(), (QList<QVariant>{-1.0, -1.0}));
    else if (signalCount)
        QCOMPARE(m_server.requests().first().path, expectedPath);
    // A public folder's space asked for next marks the end: nothing more came before its answer.
    const QString marker = QStringLiteral("/storagemanagerservice/api/storage/space/public/marker/t1");
    m_server.routeJson("GET", marker, R"({"storageList":[{"usedSpace":1,"totalSpace":2}]})");
    m_lib->model->getFolderSpace(0, QStringLiteral("marker"));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), signalCount + 1, kComesWithinMs);
    QCOMPARE(spy.last(), (QList<QVariant>{1.0, 2.0}));
    QCOMPARE(m_server.requestCount(), expectedPath.isEmpty() ? 1 : 2);
}

// The space of a folder chosen before another one, answered last, is not shown for the other.
void TestQresModel::lateFolderSpaceAnswerDropped()
{
    FakePlatformServer::Reply late;
    late.body = R"({"storageList":[{"usedSpace":3,"totalSpace":9}]})";
    late.delayMs = 1000;
    m_server.routeReply("GET", QStringLiteral("/storagemanagerservice/api/storage/space/public/left/t1"), late);
    m_server.routeJson("GET", QStringLiteral("/storagemanagerservice/api/storage/space/public/chosen/t1"),
                       R"({"storageList":[{"usedSpace":5,"totalSpace":9}]})");
    QSignalSpy spy(m_lib->model.get(), &QresModel::folderSpaceSig);
    m_lib->model->getFolderSpace(0, QStringLiteral("left"));
    m_lib->model->getFolderSpace(0, QStringLiteral("chosen"));
    QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount(), 2, kComesWithinMs);
    // Both answers are in once no request is out; the space of a folder asked for then comes
    // after anything they gave.
    QTRY_COMPARE_WITH_TIMEOUT(NetworkHelper::liveCount(), 0, kComesWithinMs);
    m_server.routeJson("GET", QStringLiteral("/storagemanagerservice/api/storage/space/public/marker/t1"),
                       R"({"storageList":[{"usedSpace":1,"totalSpace":2}]})");
    m_lib->model->getFolderSpace(0, QStringLiteral("marker"));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, kComesWithinMs);
    QCOMPARE(spy.first(), (QList<QVariant>{5.0, 9.0}));
    QCOMPARE(spy.last(), (QList<QVariant>{1.0, 2.0}));
}

// The body sent is the search body of the request layer for the folder, domain type and type
// name the model should have chosen; a share root is looked up first.
void TestQresModel::searchRequest_data()
{
    QTest::addColumn<int>("domainType");
    QTest::addColumn<QString>("resId");
    QTest::addColumn<QString>("parentId");
    QTest::addColumn<int>("resType");
    QTest::addColumn<int>("sentDomainType");
    QTest::addColumn<QString>("sentFolder");
    QTest::addColumn<QString>("typeName");
    QTest::newRow("parent folder") << 0 << "" << "P" << 0 << 0 << "P" << "视音频";
    QTest::newRow("resource id wins") << 0 << "R" << "P" << 1 << 0 << "R" << "音频";
    QTest::newRow("type 2") << 1 << "" << "P" << 2 << 1 << "P" << "全部";
    QTest::newRow("type 5") << 1 << "" << "P" << 5 << 1 << "P" << "全部";
    QTest::newRow("no type") << 2 << "" << "P" << -1 << 2 << "P" << "全部";
    QTest::newRow("books") << 2 << "" << "P" << 17 << 2 << "P" << "图书";
    QTest::newRow("inside my shares") << 14 << "" << "S1" << 3 << 2 << "S1" << "图片";
    QTest::newRow("inside shared to me") << 15 << "" << "S2" << 4 << 2 << "S2" << "文档";
    QTest::newRow("my shares root") << 14 << "" << "u1_share" << 7 << 14 << "u1_share" << "文件夹";
}

void TestQresModel::searchRequest()
{
    QFETCH(int, domainType);
    QFETCH(QString, resId);
    QFETCH(QString, parentId);
    QFETCH(int, resType);
    QFETCH(int, sentDomainType);
    QFETCH(QString, sentFolder);
    QFETCH(QString, typeName);
    m_server.routeJson("POST", kSearchPath, R"({"commonResponse":{"success":true},"itemList":[]})");

    m_lib->model->onResSearch(domainType, QString(), true, QString(), resId, parentId, resType, QStringLiteral("kw"),
                              QStringLiteral("created desc"), 2, false);
    QTRY_COMPARE(m_server.requestsTo(kSearchPath).size(), 1);
    const QByteArray sent = m_server.requestsTo(kSearchPath).first().body;
    if (sentDomainType == 14) {
        // The user's own share root is searched through the share lookup.
        QVERIFY(m_server.requestCount() > 1);
        return;
    }
    QCOMPARE(m_server.requestCount(), 1);
    QString expected;
    sharedWebNet->CreateResInfoRequest(QString(), true, QString(), QString(), sentFolder, sentDomainType,
                                       QStringLiteral("kw"), typeName, QStringLiteral("u1"), QStringLiteral("t1"),
                                       QStringLiteral("created desc"), expected, 2, 42, false);
    QCOMPARE(QJsonDocument::fromJson(sent), QJsonDocument::fromJson(expected.toUtf8()));
}

// The exact page object of a search reply, handed to the production or the asset file list.
void TestQresModel::listPage()
{
    m_server.routeJson("POST", kSearchPath, fixture(QStringLiteral("searchpage.json")));
    const QJsonObject expected = QJsonDocument::fromJson(fixture(QStringLiteral("listpage-expected.json"))).object();

    m_lib->model->onResSearch(0, QString(), true, QString(), QString(), QStringLiteral("F1"), -1, QString(),
                              QStringLiteral("created desc"), 1, false);
    QTRY_VERIFY(!lastPage("resoureLibFileListObjectName").isEmpty());
    const QJsonObject page = lastPage("resoureLibFileListObjectName");
    if (qEnvironmentVariableIsSet("DUMP_PAGE")) {
        QFile dump(qEnvironmentVariable("DUMP_PAGE"));
        if (dump.open(QIODevice::WriteOnly))
            dump.write(QJsonDocument(page).toJson());
    }
    QCOMPARE(page, expected);
    // r1 is still being processed in domain 0: the page is listed again in 10 s.
    QVERIFY(m_lib->model->refreshLoopRunning());

    m_lib->model->onResSearch(0, QString(), true, QString(), QString(), QStringLiteral("F1"), -1, QString(),
                              QStringLiteral("created desc"), 1, true);
    QTRY_VERIFY(!lastPage("assetLibFileListObjectName").isEmpty());
    QCOMPARE(m_lib->probe("resoureLibFileListObjectName")->property("pages").toList().size(), 1);
}

// A page asked for later wins over an earlier one that answers late.
void TestQresModel::staleListingIsNotShown()
{
    m_server.route("POST", kSearchPath, [](const FakePlatformServer::Request &request) {
        const bool slow = request.body.contains("SLOW");
        FakePlatformServer::Reply reply;
        reply.body = QStringLiteral(R"({"commonResponse":{"success":true},"itemList":[{"id":"%1"}],"totalCount":1})")
                         .arg(slow ? "old" : "new")
                         .toUtf8();
        reply.delayMs = slow ? 400 : 0;
        return reply;
    });
    m_lib->model->onResSearch(0, QString(), true, QString(), QStringLiteral("SLOW"), QString());
    QTRY_COMPARE(m_server.requestCount(), 1);
    m_lib->model->onResSearch(0, QString(), true, QString(), QStringLiteral("FAST"), QString());
    QTRY_VERIFY(!lastPage("resoureLibFileListObjectName").isEmpty());
    QVERIFY(m_log->waitFor(QStringLiteral("stale listing reply dropped"), 10000)); // the slow answer is in
    const QVariantList pages = m_lib->probe("resoureLibFileListObjectName")->property("pages").toList();
    QCOMPARE(pages.size(), 1);
    QCOMPARE(lastPage("resoureLibFileListObjectName").value("resourceList").toArray().first()["id"].toString(),
             QStringLiteral("new"));
}

// Right after a login the tree lists 全部空间 before the user's spaces are known: that listing
// is sent again when they arrive, unless the user has listed something else meanwhile.
void TestQresModel::allSpacesListedOnceTheSpacesArrive_data()
{
    QTest::addColumn<bool>("otherListing");
    QTest::newRow("first visit") << false;
    QTest::newRow("another folder listed meanwhile") << true;
}

void TestQresModel::allSpacesListedOnceTheSpacesArrive()
{
    QFETCH(bool, otherListing);
    FakePlatformServer::Reply spaces;
    spaces.body = R"({"item":{"domainByPidList":[{"domainId":"d1,d2"}]}})";
    spaces.delayMs = 300;
    m_server.routeReply("POST", "/authorizeservice/api/loadDomainByPid", spaces);
    // The platform finds resources only in the spaces the listing names.
    m_server.route("POST", kSearchPath, [](const FakePlatformServer::Request &request) {
        const bool inSpaces = request.body.contains("d1,d2");
        const bool inFolder = request.body.contains("F1");
        FakePlatformServer::Reply reply;
        reply.body = QStringLiteral(R"({"commonResponse":{"success":true},"itemList":[%1],"totalCount":%2})")
                         .arg(inSpaces ? R"({"id":"r-all"})" : inFolder ? R"({"id":"r-f1"})" : "")
                         .arg(inSpaces || inFolder ? 1 : 0)
                         .toUtf8();
        return reply;
    });
    // A new login: the spaces of the previous one are gone.
    m_lib->model->logout();
    domainIds.clear();

    m_lib->model->init();
    m_lib->model->onResSearch(3, QString(), true, QString(), QString(), QStringLiteral("_GLOBAL_DOMAIN_"));
    if (otherListing)
        m_lib->model->onResSearch(0, QString(), true, QString(), QString(), QStringLiteral("F1"));
    QTRY_COMPARE(domainIds, QStringLiteral("d1,d2"));

    if (!otherListing) {
        QTRY_COMPARE(lastPage("resoureLibFileListObjectName").value("totalCount").toInt(), 1);
        QCOMPARE(lastPage("resoureLibFileListObjectName").value("resourceList").toArray().first()["id"].toString(),
                 QStringLiteral("r-all"));
        QCOMPARE(m_server.requestsTo(kSearchPath).size(), 2);
        return;
    }
    // The folder's page stays; a listing asked for later is the marker that any re-sent one
    // would have come before.
    QTRY_COMPARE(lastPage("resoureLibFileListObjectName").value("resourceList").toArray().first()["id"].toString(),
                 QStringLiteral("r-f1"));
    m_lib->model->onResSearch(0, QString(), true, QString(), QString(), QStringLiteral("F2"));
    QTRY_COMPARE(m_server.requestsTo(kSearchPath).size(), 3);
    QTRY_COMPARE(lastPage("resoureLibFileListObjectName").value("totalCount").toInt(), 0);
    for (const FakePlatformServer::Request &request : m_server.requestsTo(kSearchPath))
        QVERIFY(!request.body.contains("d1,d2"));
}

void TestQresModel::spacesAskedAgainAfterAFailure_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("no answer, then the platform answers") << "stall";
    QTest::newRow("500 with an error page, then 刷新") << "500";
    QTest::newRow("200 that is not JSON, then 刷新") << "html";
}

// The space list that a listing of all spaces needs did not come at the login: it is asked for
// again once the platform answers (no answer) or at 刷新 (an answer that was no list), and the
// listing of all spaces asked for meanwhile is then sent with the spaces.
void TestQresModel::spacesAskedAgainAfterAFailure()
{
    QFETCH(QString, failure);
    const QString spacesPath = QStringLiteral("/authorizeservice/api/loadDomainByPid");
    m_server.routeReply("POST", spacesPath, failedReply(failure));
    m_server.routeJson("GET", "/api/survivalNotice", "alive");
    m_server.route("POST", kSearchPath, [](const FakePlatformServer::Request &request) {
        FakePlatformServer::Reply reply;
        reply.body = request.body.contains("d1,d2")
                         ? QByteArray(R"({"commonResponse":{"success":true},"itemList":[{"id":"r-all"}],"totalCount":1})")
                         : QByteArray(R"({"commonResponse":{"success":true},"itemList":[],"totalCount":0})");
        return reply;
    });
    PlatformOutage::setProbeMsForTesting(100);
    // Only a platform that does not answer is given up on soon; the cap goes once the stalled
    // request has gone out, so that the answers after it keep their own time-outs.
    WebNet::setTimeoutCapForTesting(failure == QLatin1String("stall") ? 500 : 0);
    const auto restore = qScopeGuard([] {
        PlatformOutage::setProbeMsForTesting(0);
        WebNet::setTimeoutCapForTesting(0);
    });
    m_lib->model->logout();
    domainIds.clear();

    m_lib->model->init();
    m_lib->model->onResSearch(3, QString(), true, QString(), QString(), QStringLiteral("_GLOBAL_DOMAIN_"));
    QTRY_COMPARE(m_server.requestsTo(spacesPath).size(), 1);
    WebNet::setTimeoutCapForTesting(0);
    // From now on the platform answers; the request taken already stays as it was.
    m_server.routeJson("POST", spacesPath, R"({"item":{"domainByPidList":[{"domainId":"d1,d2"}]}})");
    QTRY_COMPARE(lastPage("resoureLibFileListObjectName").value("totalCount").toInt(), 0);
    // A platform that answered with no list is asked again by 刷新.
    if (failure != QLatin1String("stall")) {
        QTRY_COMPARE(NetworkHelper::liveCount(), 0);
        QCOMPARE(domainIds, QString());
        m_lib->model->askForWhatIsMissing();
    }
    QTRY_COMPARE(domainIds, QStringLiteral("d1,d2"));
    QCOMPARE(m_server.requestsTo(spacesPath).size(), 2);
    QTRY_COMPARE(lastPage("resoureLibFileListObjectName").value("totalCount").toInt(), 1);
    // Nothing is asked again once the list is there.
    m_lib->model->askForWhatIsMissing();
    QTRY_COMPARE(NetworkHelper::liveCount(), 0);
    QCOMPARE(m_server.requestsTo(spacesPath).size(), 2);
}

void TestQresModel::resetAutoLogin()
{
    QVERIFY(m_lib->tree.copyShippedDatabase());
    QVERIFY(localDatabase->open(m_lib->tree.databasePath()));
    for (const char *user : {"u1", "u2"}) {
        QCOMPARE(localDatabase->add(DbName::CamLogin, {{DbName::Id, QString("row-") + user}, {DbName::TenantId, "t1"},
                                                       {DbName::UserId, user}, {DbName::AutoLogin, "1"}}),
                 1);
    }
    m_lib->model->resetAutoLogin();
    QVERIFY(m_log->contains("resetAutoLogin db ret  1"));
    QMap<QString, QString> autoLogin;
    for (const QVariantMap &row : m_lib->tree.rows(DbName::CamLogin))
        autoLogin.insert(row.value(DbName::UserId).toString(), row.value(DbName::AutoLogin).toString());
    QCOMPARE(autoLogin, (QMap<QString, QString>{{"u1", "0"}, {"u2", "1"}}));
}

// A listing that fails is told to the views with its reason; the list then holds nothing being
// processed, so the relisting of the page before ends at its next tick.
void TestQresModel::failedListingEndsTheRelisting()
{
    SResInfoAry processing{record(QStringLiteral("p"), 0, 0)};
    m_lib->model->LoadResFinished(false, false, false, &processing, 0, 1, 1);
    QVERIFY(m_lib->model->refreshLoopRunning());
    QObject *toolBar = m_lib->probe("panToolsBarCombObjectName");
    const int refreshesBefore = toolBar->property("refreshes").toInt();

    m_server.routeJson("POST", kSearchPath, "<html>Bad Gateway</html>", 502);
    QSignalSpy failed(m_lib->model.get(), &QresModel::listingFailed);
    m_lib->model->onResSearch(0, QString(), true, QString(), QString(), QStringLiteral("F2"), -1, QString(),
                              QStringLiteral("created desc"), 0, true);
    QVERIFY(failed.wait(kComesWithinMs));
    QCOMPARE(failed.first(), (QVariantList{false, true, QStringLiteral("平台返回错误 502")}));
    m_lib->model->loopRefreshCurrentResLibTask();
    QCOMPARE(toolBar->property("refreshes").toInt(), refreshesBefore);
    QVERIFY(!m_lib->model->refreshLoopRunning());
    clearResInfoList(processing);
}

// Which pages arm the refresh, and what a tick does.
void TestQresModel::refreshLoop_data()
{
    QTest::addColumn<QList<int>>("domainAndStatus"); // pairs
    QTest::addColumn<bool>("armed");
    QTest::newRow("all finished") << QList<int>{0, 1, 0, 3, 0, 5, 1, 7} << false;
    QTest::newRow("share item waiting") << QList<int>{14, 0} << false;
    QTest::newRow("own domain unknown, waiting") << QList<int>{-1, 0} << true;
    QTest::newRow("public, failed") << QList<int>{0, 4} << true;
    QTest::newRow("all spaces, status 6") << QList<int>{3, 6} << true;
    QTest::newRow("asset root, status 2") << QList<int>{4, 2} << false;
}

void TestQresModel::refreshLoop()
{
    QFETCH(QList<int>, domainAndStatus);
    QFETCH(bool, armed);
    SResInfoAry list;
    for (int i = 0; i + 1 < domainAndStatus.size(); i += 2)
        list.append(record(QString::number(i), domainAndStatus[i], domainAndStatus[i + 1]));
    QObject *toolBar = m_lib->probe("panToolsBarCombObjectName");
    const int refreshesBefore = toolBar->property("refreshes").toInt();

    m_lib->model->LoadResFinished(false, false, false, &list, 0, 1, list.size());
    QCOMPARE(m_lib->model->refreshLoopRunning(), armed);
    m_lib->model->loopRefreshCurrentResLibTask();
    QCOMPARE(toolBar->property("refreshes").toInt(), refreshesBefore + (armed ? 1 : 0));
    QCOMPARE(m_lib->model->refreshLoopRunning(), armed);

    // A page without processing items: the next tick stops the loop; the tasks tab at once.
    SResInfoAry done{record(QStringLiteral("d"), 0, 1)};
    m_lib->model->LoadResFinished(false, false, false, &done, 0, 1, 1);
    m_lib->model->loopRefreshCurrentResLibTask();
    QVERIFY(!m_lib->model->refreshLoopRunning());
    m_lib->model->LoadResFinished(false, false, false, &list, 0, 1, list.size());
    m_lib->model->hasTabToTask();
    QVERIFY(!m_lib->model->refreshLoopRunning());
    m_lib->model->hasTabToTask();
    // Back in the library, a page being processed is relisted again.
    m_lib->model->hasTabToLib();
    QCOMPARE(m_lib->model->refreshLoopRunning(), armed);
    m_lib->model->hasTabToLib();
    QCOMPARE(m_lib->model->refreshLoopRunning(), armed);
    m_lib->model->stopLoopRefreshCurrentResLib();
    clearResInfoList(list);
    clearResInfoList(done);
}

void TestQresModel::keyFramesAndScores()
{
    SResInfoAry list{record(QStringLiteral("a"), 0, 1), record(QStringLiteral("b"), 0, 1)};
    list[0]->iconUrl = QStringLiteral("own-a");
    list[1]->iconUrl = QStringLiteral("own-b");
    auto item = [&](int i, bool vector) {
        return m_lib->model->resourceListPage(vector, false, list, 0, 1, 2)
            .value("resourceList").toArray().at(i).toObject();
    };

    const QJsonArray frames{QJsonObject{{"rootId", "a"}, {"iconUrl", "kf-a1"}},
                            QJsonObject{{"rootId", "a"}, {"iconUrl", "kf-a2"}},
                            QJsonObject{{"rootId", "b"}}};
    m_lib->model->imageResourceKeyFrameSlot(
        frames, QJsonObject{{"resIdList", "a,b"},
                            {"imgSearchRetObj", QJsonObject{{"a", QJsonObject{{"score", "92%"}}},
                                                            {"b", QJsonObject{{"score", "0.92"}}}}},
                            {"isAssetLib", true}});
    QTRY_COMPARE(m_lib->probe("assetLibSearchBoxObjectName")->property("results").toStringList(),
                 QStringList{"a,b"});
    QCOMPARE(item(0, false).value("iconUrl").toString(), QStringLiteral("kf-a2"));
    QCOMPARE(item(0, false).value("score").toDouble(), 0.92);
    QCOMPARE(item(1, false).value("iconUrl").toString(), QStringLiteral("own-b"));
    QCOMPARE(item(1, false).value("score").toDouble(), 0.0);
    // A text-vector page shows no score unless the diagnostics are on.
    QCOMPARE(item(0, true).value("score").toDouble(), 0.0);
    knnDebug = true;
    QCOMPARE(item(0, true).value("score").toDouble(), 0.92);
    knnDebug = false;

    // A face search replaces the icons but keeps the picture scores.
    m_lib->model->faceResourceKeyFrameSlot(QJsonArray{QJsonObject{{"rootId", "b"}, {"iconUrl", "face-b"}}},
                                           QJsonObject{{"resIdList", "b"}, {"isAssetLib", false}});
    QTRY_COMPARE(m_lib->probe("searchBoxObjectName")->property("results").toStringList(), QStringList{"b"});
    QCOMPARE(item(0, false).value("iconUrl").toString(), QStringLiteral("own-a"));
    QCOMPARE(item(1, false).value("iconUrl").toString(), QStringLiteral("face-b"));
    QCOMPARE(item(0, false).value("score").toDouble(), 0.92);

    m_lib->model->clearSearchKeyFrameIconUrl();
    QCOMPARE(item(1, false).value("iconUrl").toString(), QStringLiteral("own-b"));
    QCOMPARE(item(0, false).value("score").toDouble(), 0.0);
    clearResInfoList(list);
}

// The environment object for the search boxes and the mount configuration handed to the
// mount control: credentials are replaced by the names of the variables that carry them, and
// neither the reply nor the configuration reaches the log.
void TestQresModel::environment_data()
{
    QTest::addColumn<QJsonArray>("items");
    QTest::addColumn<QVariantMap>("env");
    QTest::addColumn<bool>("mountable");
    QTest::addColumn<QJsonObject>("created"); // body of /config/create; empty: none sent

    const QJsonObject s3{{"name", "store"}, {"type", "s3"},
                         {"parameters", QJsonObject{{"access_key_id", kSecret}, {"secret_access_key", kSecret},
                                                    {"endpoint", "http://s3"}}}};
    const QJsonObject smb{{"name", "nas"}, {"type", "smb"},
                          {"parameters", QJsonObject{{"user", kSecret}, {"host", kSecret}}}};
    QTest::newRow("nothing") << QJsonArray() << QVariantMap{{"useVectorSearch", 0}, {"searchMode", 0}} << false
                             << QJsonObject();
    QTest::newRow("search options")
        << QJsonArray{QJsonObject{{"key", "USE_VECTOR_SEARCH"}, {"value", "1"}},
                      QJsonObject{{"key", "FULLTEXT_SEARCH_MODE"}, {"value", "2"}},
                      QJsonObject{{"key", "FULLTEXT_SEARCH_MODE"}, {"value", "4"}},
                      QJsonObject{{"key", "use_vector_search"}, {"value", "0"}}}
        << QVariantMap{{"useVectorSearch", 1}, {"searchMode", 2}} << false << QJsonObject();
    QTest::newRow("s3") << QJsonArray{QJsonObject{{"key", "LauncherMountConfig"}, {"value", s3}}}
                        << QVariantMap{{"useVectorSearch", 0}, {"searchMode", 0}} << true
                        << QJsonObject{{"name", "store"}, {"type", "s3"}, {"env_auth", true},
                                       {"parameters",
                                        QJsonObject{{"access_key_id", "RCLONE_S3_ACCESS_KEY_ID"},
                                                    {"secret_access_key", "RCLONE_S3_SECRET_ACCESS_KEY"},
                                                    {"endpoint", "http://s3"}}}};
    QTest::newRow("smb") << QJsonArray{QJsonObject{{"key", "LauncherMountConfig"}, {"value", smb}}}
                         << QVariantMap{{"useVectorSearch", 0}, {"searchMode", 0}} << true
                         << QJsonObject{{"name", "nas"}, {"type", "smb"}, {"env_auth", true},
                                        {"parameters", QJsonObject{{"user", "RCLONE_SMB_USER"},
                                                                   {"host", "RCLONE_SMB_HOST"}}}};
    QJsonObject ftp = s3;
    ftp.insert("type", "ftp");
    QTest::newRow("other storage type") << QJsonArray{QJsonObject{{"key", "LauncherMountConfig"}, {"value", ftp}}}
                                        << QVariantMap{{"useVectorSearch", 0}, {"searchMode", 0}} << false
                                        << QJsonObject();
    QTest::newRow("no name") << QJsonArray{QJsonObject{{"key", "LauncherMountConfig"},
                                                       {"value", QJsonObject{{"type", "s3"}}}}}
                             << QVariantMap{{"useVectorSearch", 0}, {"searchMode", 0}} << false << QJsonObject();
}

void TestQresModel::environment()
{
    QFETCH(QJsonArray, items);
    QFETCH(QVariantMap, env);
    QFETCH(bool, mountable);
    QFETCH(QJsonObject, created);
    rcloneCanMount = false;
    rcloneConfigCreated = false;
    mountConfig = QJsonObject();
    QSignalSpy spy(m_lib->window(), SIGNAL(updateEnvSig(QVariant)));

    m_lib->model->loadEnviromentSlot(items);
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toMap(), env);
    QCOMPARE(rcloneCanMount, mountable);
    QCOMPARE(rcloneConfigCreated, mountable);
    // The calls are synchronous: whatever was created or unmounted is done by now.
    QCOMPARE(m_mountControl->requestsTo("/config/create").size(), created.isEmpty() ? 0 : 1);
    checkUnmounts(mountable ? 0 : 1);
    if (!created.isEmpty()) {
        QCOMPARE(QJsonDocument::fromJson(m_mountControl->requestsTo("/config/create").first().body).object(),
                 created);
        QCOMPARE(mountConfig, created);
        if (created.value("type") == "s3")
            QCOMPARE(mountS3SecretAccessKey, kSecret);
        else
            QCOMPARE(mountSmbHost, kSecret);
    }
}

// The keyword/intent switch of the production page's search box follows the platform's
// USE_VECTOR_SEARCH as the model parses it.
void TestQresModel::intentSwitchShown_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("shown");
    QTest::newRow("on") << "1" << true;
    QTest::newRow("off") << "0" << false;
    QTest::newRow("on again") << "1" << true;
}

void TestQresModel::intentSwitchShown()
{
    QFETCH(QString, value);
    QFETCH(bool, shown);
    m_server.routeJson("POST", "/resourceconfigservice/api/environment/value",
                       QStringLiteral(R"({"item":{"items":[{"key":"USE_VECTOR_SEARCH","value":"%1"}]}})")
                           .arg(value)
                           .toUtf8());
    QQuickItem *box = nullptr;
    for (QQuickItem *item : m_lib->window()->findChildren<QQuickItem *>("searchBoxObjectName")) {
        if (item->property("useVectorSearch").isValid())
            box = item;
    }
    QVERIFY(box);
    QSignalSpy env(m_lib->window(), SIGNAL(updateEnvSig(QVariant)));

    sharedWebNet->loadEnvironment();
    QTRY_COMPARE(env.count(), 1);
    for (const char *name : {"keywordModeButton", "intentModeButton"}) {
        auto *button = itemNamed(box, QString::fromLatin1(name));
        QVERIFY(button);
        QTRY_COMPARE(button->isVisible(), shown);
    }
}

void TestQresModel::environmentAskedAgainAfterAFailure_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("no answer") << "stall";
    QTest::newRow("500 with an error page") << "500";
    QTest::newRow("200 that is not JSON") << "html";
    QTest::newRow("200 without the values") << "no values";
}

// The environment values of the login did not come or could not be read: the search options
// are asked for again once the platform answers, and the picture and face search buttons and
// the keyword/intent switch of the production page's search box then show.
void TestQresModel::environmentAskedAgainAfterAFailure()
{
    QFETCH(QString, failure);
    const QString environmentPath = QStringLiteral("/resourceconfigservice/api/environment/value");
    FakePlatformServer::Reply bad;
    if (failure == QLatin1String("no values"))
        bad.body = R"({"item":{"items":"维护中"}})";
    else
        bad = failedReply(failure);
    m_server.routeReply("POST", environmentPath, bad);
    m_server.routeJson("GET", "/api/survivalNotice", "alive");
    m_server.routeJson("POST", "/authorizeservice/api/loadDomainByPid",
                       R"({"item":{"domainByPidList":[{"domainId":"d1"}]}})");
    m_server.routeJson("GET", "/resourcemanagerservice/api/resource/class", R"({"ccList":[]})");
    m_server.routeJson("GET", "/resourcemanagerservice/api/operationGroupManager", R"({"operationGroupList":[]})");
    PlatformOutage::setProbeMsForTesting(100);
    // Only a platform that does not answer is given up on soon, until the stalled request has
    // gone out.
    WebNet::setTimeoutCapForTesting(failure == QLatin1String("stall") ? 500 : 0);
    const auto restore = qScopeGuard([] {
        PlatformOutage::setProbeMsForTesting(0);
        WebNet::setTimeoutCapForTesting(0);
    });
    QQuickItem *box = nullptr;
    for (QQuickItem *item : m_lib->window()->findChildren<QQuickItem *>("searchBoxObjectName")) {
        if (item->property("useVectorSearch").isValid())
            box = item;
    }
    QVERIFY(box);
    const QStringList shownByTheValues{"pictureSearchButton", "faceSearchButton", "keywordModeButton",
                                       "intentModeButton"};
    QSignalSpy env(m_lib->window(), SIGNAL(updateEnvSig(QVariant)));
    // What an earlier login showed is gone.
    m_lib->model->loadEnviromentSlot(QJsonArray());
    QTRY_COMPARE(env.count(), 1);
    for (const QString &name : shownByTheValues)
        QTRY_VERIFY2(!itemNamed(box, name)->isVisible(), qPrintable(name));
    m_lib->model->logout();

    m_lib->model->init();
    QTRY_VERIFY(!m_server.requestsTo(environmentPath).isEmpty());
    WebNet::setTimeoutCapForTesting(0);
    // From now on the platform answers well; the requests taken already stay as they were.
    m_server.routeJson("POST", environmentPath,
                       R"({"item":{"items":[{"key":"USE_VECTOR_SEARCH","value":"1"},)"
                       R"({"key":"FULLTEXT_SEARCH_MODE","value":"3"}]}})");
    for (const QString &name : shownByTheValues)
        QTRY_VERIFY2(itemNamed(box, name)->isVisible(), qPrintable(name));
    QCOMPARE(env.count(), 2);
    // Nothing is asked again once the values are there.
    QTRY_COMPARE(NetworkHelper::liveCount(), 0);
    const int asked = m_server.requestsTo(environmentPath).size();
    m_lib->model->askForWhatIsMissing();
    QTRY_COMPARE(NetworkHelper::liveCount(), 0);
    QCOMPARE(m_server.requestsTo(environmentPath).size(), asked);
}

// The chain of privilege requests: what goes out, and the object the main window receives.
void TestQresModel::privilegeChain_data()
{
    QTest::addColumn<QList<QVariantList>>("calls"); // domainType, groupId, refresh
    QTest::addColumn<QStringList>("requests");      // domainType[/groupId] of each request
    QTest::addColumn<QJsonObject>("privileges");

    // Answers: all spaces grant download, domain 0 grants drag, group g1 grants copy.
    const QJsonObject allSpaces = privilegeObject({"PID_DOWNLOAD"});
    QTest::newRow("project group") << QList<QVariantList>{{1, "g1", false}} << QStringList{"3", "1/g1"}
                                   << privilegeObject({"PID_DOWNLOAD", "PID_RESOURCE_COPY"});
    QTest::newRow("same group twice") << QList<QVariantList>{{1, "g1", false}, {1, "g1", false}}
                                      << QStringList{"3", "1/g1"}
                                      << privilegeObject({"PID_DOWNLOAD", "PID_RESOURCE_COPY"});
    QTest::newRow("two groups") << QList<QVariantList>{{1, "g1", false}, {1, "g2", false}}
                                << QStringList{"3", "1/g1", "3", "1/g2"} << allSpaces;
    QTest::newRow("public twice") << QList<QVariantList>{{0, "a", false}, {0, "b", false}} << QStringList{"3", "0"}
                                  << privilegeObject({"PID_DOWNLOAD", "PID_APP_DRAG"});
    QTest::newRow("asset root") << QList<QVariantList>{{4, "x", false}} << QStringList{"3", "0"}
                                << privilegeObject({"PID_DOWNLOAD", "PID_APP_DRAG"});
    QTest::newRow("favourites") << QList<QVariantList>{{17, "x", false}} << QStringList{"3"} << allSpaces;
    QTest::newRow("share root") << QList<QVariantList>{{13, "x", false}} << QStringList() << QJsonObject();
    QTest::newRow("project root") << QList<QVariantList>{{1, "_GROUP_DOMAIN_", false}} << QStringList()
                                  << QJsonObject();
    QJsonObject personal = privilegeObject({"PID_DOWNLOAD", "PID_RESOURCE_OPERATER", "PID_RESOURCE_ADMIN",
                                            "PID_RESOURCE_OPERATERNOR", "PID_RESOURCE_OPERATERNORPLUS",
                                            "PID_RESOURCE_COPY", "PID_RESOURCE_MOVE"});
    personal.remove("globalDragResPower");
    QTest::newRow("personal") << QList<QVariantList>{{2, "", false}} << QStringList() << personal;
    QTest::newRow("personal, refresh") << QList<QVariantList>{{2, "", true}} << QStringList{"3"} << allSpaces;
    QTest::newRow("public, refresh twice") << QList<QVariantList>{{0, "", true}, {0, "", true}}
                                           << QStringList{"3", "0", "3", "0"}
                                           << privilegeObject({"PID_DOWNLOAD", "PID_APP_DRAG"});
}

void TestQresModel::privilegeChain()
{
    QFETCH(QList<QVariantList>, calls);
    QFETCH(QStringList, requests);
    QFETCH(QJsonObject, privileges);
    m_server.route("GET", kPrivilegePath, [](const FakePlatformServer::Request &request) {
        const QString domain = request.query.queryItemValue("domainType");
        const QString group = request.query.queryItemValue("groupId");
        QString id = domain == "3" ? "PID_DOWNLOAD" : domain == "0" ? "PID_APP_DRAG"
                                                    : group == "g1" ? "PID_RESOURCE_COPY" : "PID_OTHER";
        FakePlatformServer::Reply reply;
        reply.body = QStringLiteral(R"({"itemList":[{"privilegeid":" %1 "}]})").arg(id).toUtf8();
        return reply;
    });
    QQuickWindow *window = m_lib->window();
    window->setProperty("privileges", QVariantMap());

    // A fresh model: the cache starts empty.
    QresModel model(m_lib->shell.get(), nullptr, nullptr, m_lib->tree.root() + "/", nullptr);
    for (const QVariantList &call : calls) {
        // The chain has ended when every request it sent has been answered; the model sends
        // the next one while it handles an answer.
        m_log->clear();
        model.tryToGetUserPrivilege(call[0].toInt(), call[1].toString(), call[2].toBool());
        QTRY_COMPARE(m_log->count("getUserPrivilegeListSlot callInfo:"),
                     m_log->count("needToLoadPrivilegeList") + m_log->count("to get nextDomainType:"));
    }
    QCOMPARE(privilegeRequestsSent(), requests);
    QTRY_COMPARE(QJsonObject::fromVariantMap(window->property("privileges").toMap()), privileges);
}

// A quick change of domain: the answers of the first chain never reach the flags, so the
// rights shown are those of the second domain alone.
void TestQresModel::privilegesOfAReplacedSelectionAreDropped()
{
    m_server.route("GET", kPrivilegePath, [](const FakePlatformServer::Request &request) {
        FakePlatformServer::Reply reply;
        const QString domain = request.query.queryItemValue("domainType");
        const bool groupChain = request.query.queryItemValue("groupId") == "g1";
        if (domain == "3")
            reply.body = R"({"itemList":[]})";
        else
            reply.body = groupChain ? R"({"itemList":[{"privilegeid":"PID_RESOURCE_ADMIN"}]})"
                                    : R"({"itemList":[{"privilegeid":"PID_APP_DRAG"}]})";
        reply.delayMs = groupChain ? 600 : 0;
        return reply;
    });
    QresModel model(m_lib->shell.get(), nullptr, nullptr, m_lib->tree.root() + "/", nullptr);
    model.tryToGetUserPrivilege(1, "g1");
    QTRY_COMPARE(m_server.requestsTo(kPrivilegePath).size(), 2); // the group request is on its way
    model.tryToGetUserPrivilege(0, "x");
    QTRY_COMPARE(m_server.requestsTo(kPrivilegePath).size(), 4);
    // The first chain's request goes with its request object: the late group answer can reach
    // nothing.
    QTRY_VERIFY(m_log->contains("request dropped, its WebNet is gone"));
    QTRY_VERIFY(userPrivileges.globalDragResPower);
    QVERIFY(!userPrivileges.resourceAdmin);
}

// A new chain starts without rights, in the checks and in the window, until its answer.
void TestQresModel::privilegesClearedAtTheStartOfAChain()
{
    m_server.route("GET", kPrivilegePath, [](const FakePlatformServer::Request &) {
        FakePlatformServer::Reply reply;
        reply.body = R"({"itemList":[{"privilegeid":"PID_DOWNLOAD"}]})";
        reply.delayMs = 300;
        return reply;
    });
    QresModel model(m_lib->shell.get(), nullptr, nullptr, m_lib->tree.root() + "/", nullptr);
    userPrivileges.downloadPower = true;
    userPrivileges.resourceAdmin = true;
    userPrivileges.globalDragResPower = true;
    m_lib->window()->setProperty("privileges", privilegeObject({"PID_RESOURCE_ADMIN"}).toVariantMap());
    model.tryToGetUserPrivilege(3, "_GLOBAL_DOMAIN_", true);
    QVERIFY(!model.canDownloadFile(0));
    QVERIFY(!model.canDragResFile(0));
    QTRY_COMPARE(QJsonObject::fromVariantMap(m_lib->window()->property("privileges").toMap()), privilegeObject({}));
    QTRY_VERIFY(userPrivileges.downloadPower);
    QVERIFY(!userPrivileges.resourceAdmin);
    QTRY_COMPARE(QJsonObject::fromVariantMap(m_lib->window()->property("privileges").toMap()),
                 privilegeObject({"PID_DOWNLOAD"}));
}

void TestQresModel::failedPrivilegeChain_data()
{
    QTest::addColumn<QString>("failingDomain"); // domainType of the request that fails
    QTest::addColumn<bool>("timeout");          // else an HTTP 500 with a JSON body
    QTest::addColumn<QStringList>("granted");   // rights left after the chain
    QTest::newRow("all spaces answered 500") << "3" << false << QStringList();
    QTest::newRow("all spaces timed out") << "3" << true << QStringList();
    QTest::newRow("group answered 500") << "1" << false << QStringList{"PID_RESOURCE_OPERATERNOR"};
}

// The public domain grants download and drag; then a group is selected whose chain fails.
// Its rights are those its chain delivered (none when its first request failed), never the
// public domain's.
void TestQresModel::failedPrivilegeChain()
{
    QFETCH(QString, failingDomain);
    QFETCH(bool, timeout);
    QFETCH(QStringList, granted);
    const auto restoreCap = qScopeGuard([] { WebNet::setTimeoutCapForTesting(0); });
    auto failing = std::make_shared<std::atomic<bool>>(false);
    m_server.route("GET", kPrivilegePath, [=](const FakePlatformServer::Request &request) {
        const QString domain = request.query.queryItemValue("domainType");
        FakePlatformServer::Reply reply;
        if (*failing && domain == failingDomain) {
            reply.stall = timeout;
            reply.status = 500;
            reply.body = R"({"success":false,"description":"error"})";
        } else if (domain == "0") {
            reply.body = R"({"itemList":[{"privilegeid":"PID_DOWNLOAD"},{"privilegeid":"PID_APP_DRAG"}]})";
        } else {
            reply.body = R"({"itemList":[{"privilegeid":"PID_RESOURCE_OPERATERNOR"}]})";
        }
        return reply;
    });
    QresModel model(m_lib->shell.get(), nullptr, nullptr, m_lib->tree.root() + "/", nullptr);
    model.tryToGetUserPrivilege(0, "_PUBLIC_DOMAIN_");
    QTRY_VERIFY(userPrivileges.globalDragResPower);
    QVERIFY(model.canDownloadFile(0));

    *failing = true;
    m_log->clear();
    // The failing request is the chain's first: only its wait is short, so that a busy
    // machine's slow answers to the public domain's chain are not taken for time-outs.
    if (timeout)
        WebNet::setTimeoutCapForTesting(500);
    model.tryToGetUserPrivilege(1, "g1");
    QTRY_VERIFY(m_log->contains("WebNet getUserPrivilegeList http fail!"));
    UserPrivileges expected;
    for (const QString &id : granted)
        expected.grant(id);
    QCOMPARE(userPrivileges.toJson(), expected.toJson());
    QCOMPARE(model.canDownloadFile(1), !granted.isEmpty());
    QVERIFY(!model.canDragResFile(1));
    QTRY_COMPARE(QJsonObject::fromVariantMap(m_lib->window()->property("privileges").toMap()), expected.toJson());
}

void TestQresModel::rightsWhileTheSelectionIsAskedAgain_data()
{
    QTest::addColumn<QVariantList>("first");        // domainType, groupId: the selection whose rights came
    QTest::addColumn<QList<QVariantList>>("again"); // domainType, groupId, refresh: the calls that follow
    QTest::addColumn<bool>("kept");                 // the rights of first stay until the new answer
    QTest::addColumn<QStringList>("requests");      // domainType[/groupId] of the requests they send

    // The same selection, or one whose rights are asked by the same requests.
    QTest::newRow("public, 刷新") << QVariantList{0, "_PUBLIC_DOMAIN_"}
                                  << QList<QVariantList>{{0, "_PUBLIC_DOMAIN_", true}} << true << QStringList{"3", "0"};
    QTest::newRow("public, 刷新 twice while asked")
        << QVariantList{0, "_PUBLIC_DOMAIN_"}
        << QList<QVariantList>{{0, "_PUBLIC_DOMAIN_", true}, {0, "_PUBLIC_DOMAIN_", true}} << true
        << QStringList{"3", "0"};
    QTest::newRow("all spaces, 刷新") << QVariantList{3, "_GLOBAL_DOMAIN_"}
                                      << QList<QVariantList>{{3, "_GLOBAL_DOMAIN_", true}} << true << QStringList{"3"};
    QTest::newRow("asset folder, then the asset root")
        << QVariantList{0, "as1"} << QList<QVariantList>{{4, "LIBRARY_PUBLIC_DOMAIN_", false}} << true
        << QStringList{"3", "0"};
    QTest::newRow("project, 项目空间, the project again")
        << QVariantList{1, "g1"} << QList<QVariantList>{{1, "_GROUP_DOMAIN_", false}, {1, "g1", false}} << true
        << QStringList{"3", "1/g1"};
    // Another selection: none of the rights shown before are its own.
    QTest::newRow("another project") << QVariantList{1, "g1"} << QList<QVariantList>{{1, "g2", false}} << false
                                     << QStringList{"3", "1/g2"};
    QTest::newRow("public, then a project") << QVariantList{0, "_PUBLIC_DOMAIN_"}
                                            << QList<QVariantList>{{1, "g1", false}} << false << QStringList{"3", "1/g1"};
    QTest::newRow("all spaces, then public") << QVariantList{3, "_GLOBAL_DOMAIN_"}
                                             << QList<QVariantList>{{0, "_PUBLIC_DOMAIN_", false}} << false
                                             << QStringList{"3", "0"};
    QTest::newRow("personal, then public") << QVariantList{2, ""} << QList<QVariantList>{{0, "_PUBLIC_DOMAIN_", false}}
                                           << false << QStringList{"3", "0"};
}

// The rights of a selection that is asked for them again stay in force, in the checks and in
// the window, until the new answers replace them whole; another selection has none until its
// own answers come.
void TestQresModel::rightsWhileTheSelectionIsAskedAgain()
{
    QFETCH(QVariantList, first);
    QFETCH(QList<QVariantList>, again);
    QFETCH(bool, kept);
    QFETCH(QStringList, requests);
    // At first every domain grants a right of its own; then each grants another, slowly.
    auto later = std::make_shared<std::atomic<bool>>(false);
    m_server.route("GET", kPrivilegePath, [later](const FakePlatformServer::Request &request) {
        const QString domain = request.query.queryItemValue("domainType");
        const QString group = request.query.queryItemValue("groupId");
        const QString id = *later ? (domain == "3" ? "PID_RESOURCE_MOVE" : "PID_RESOURCE_OPERATERNOR")
                                  : domain == "3" ? "PID_DOWNLOAD"
                                  : domain == "0" ? "PID_APP_DRAG"
                                  : group == "g1" ? "PID_RESOURCE_COPY" : "PID_RESOURCE_ADMIN";
        FakePlatformServer::Reply reply;
        reply.body = QStringLiteral(R"({"itemList":[{"privilegeid":"%1"}]})").arg(id).toUtf8();
        reply.delayMs = *later ? 1500 : 0;
        return reply;
    });
    const auto chainEnded = [this] {
        return m_log->count("getUserPrivilegeListSlot callInfo:")
               == m_log->count("needToLoadPrivilegeList") + m_log->count("to get nextDomainType:");
    };
    const auto shown = [this] { return QJsonObject::fromVariantMap(m_lib->window()->property("privileges").toMap()); };
    QresModel model(m_lib->shell.get(), nullptr, nullptr, m_lib->tree.root() + "/", nullptr);
    const int domain = first[0].toInt();
    // A selection of the personal space has its fixed rights at once.
    model.tryToGetUserPrivilege(domain, first[1].toString(), domain != 2);
    QTRY_VERIFY(chainEnded() && NetworkHelper::liveCount() == 0);
    const QJsonObject before = userPrivileges.toJson();
    QCOMPARE(before != privilegeObject({}), domain != 2);
    QTRY_VERIFY(shown() != privilegeObject({}));
    const QJsonObject shownBefore = shown();
    const int downloadDomain = again.last()[0].toInt();
    const bool downloadBefore = model.canDownloadFile(downloadDomain);

    *later = true;
    m_server.clearRequests();
    m_log->clear();
    for (const QVariantList &call : again)
        model.tryToGetUserPrivilege(call[0].toInt(), call[1].toString(), call[2].toBool());
    if (kept) {
        QCOMPARE(userPrivileges.toJson(), before);
        QCOMPARE(model.canDownloadFile(downloadDomain), downloadBefore);
    } else {
        QCOMPARE(userPrivileges.toJson(), privilegeObject({}));
        QVERIFY(!model.canDownloadFile(downloadDomain));
    }
    QTRY_COMPARE(shown(), kept ? shownBefore : privilegeObject({}));
    // The first of the new answers alone replaces nothing that was shown.
    QTRY_VERIFY(m_log->count("getUserPrivilegeListSlot callInfo:") >= 1);
    if (requests.size() > 1) {
        QCOMPARE(userPrivileges.toJson(), kept ? before : privilegeObject({"PID_RESOURCE_MOVE"}));
        QTRY_COMPARE(shown(), kept ? shownBefore : privilegeObject({"PID_RESOURCE_MOVE"}));
    }
    QTRY_VERIFY(chainEnded() && NetworkHelper::liveCount() == 0);
    const QJsonObject after =
        privilegeObject(requests.size() > 1 ? QStringList{"PID_RESOURCE_MOVE", "PID_RESOURCE_OPERATERNOR"}
                                            : QStringList{"PID_RESOURCE_MOVE"});
    QCOMPARE(userPrivileges.toJson(), after);
    QTRY_COMPARE(shown(), after);
    QCOMPARE(privilegeRequestsSent(), requests);
    QVERIFY(!m_log->contains("request dropped, its WebNet is gone"));
}

void TestQresModel::downloadAndDragChecks_data()
{
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("bypassUser");
    QTest::addColumn<QStringList>("granted");
    QTest::addColumn<int>("domainType");
    QTest::addColumn<bool>("download");
    QTest::addColumn<bool>("drag");
    QTest::newRow("personal, no rights") << "u1" << "admin" << QStringList() << 2 << true << true;
    QTest::newRow("public, no rights") << "u1" << "admin" << QStringList() << 0 << false << false;
    QTest::newRow("built-in user") << "admin" << "admin" << QStringList() << 0 << true << true;
    QTest::newRow("built-in user set elsewhere") << "admin" << "root" << QStringList() << 0 << false << false;
    QTest::newRow("other built-in user") << "root" << "root" << QStringList() << 0 << true << true;
    QTest::newRow("operator") << "u1" << "admin" << QStringList{"PID_RESOURCE_OPERATERNOR"} << 0 << true << false;
    QTest::newRow("drag only") << "u1" << "admin" << QStringList{"PID_APP_DRAG"} << 1 << false << true;
}

void TestQresModel::downloadAndDragChecks()
{
    QFETCH(QString, userId);
    QFETCH(QString, bypassUser);
    QFETCH(QStringList, granted);
    QFETCH(int, domainType);
    QFETCH(bool, download);
    QFETCH(bool, drag);
    loginUser->userId = userId;
    privilegeBypassUserId = bypassUser;
    for (const QString &id : granted)
        userPrivileges.grant(id);
    projectId = QStringLiteral("P7");
    QCOMPARE(m_lib->model->canDownloadFile(domainType), download);
    QCOMPARE(m_lib->model->canDragResFile(domainType), drag);
    QCOMPARE(m_log->contains("P7 can not drag File"), !drag);
}

void TestQresModel::userCanOpearte_data()
{
    QTest::addColumn<QString>("ids");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QJsonArray>("sentIds");
    QTest::addColumn<QJsonObject>("result");
    const QByteArray twoResults = R"({"results":[{"id":"r1","canOperate":true},{"id":"r2","canOperate":false}]})";
    QTest::newRow("two ids") << "r1,r2" << twoResults << QJsonArray{"r1", "r2"}
                             << QJsonObject{{"id", "r1"}, {"canOperate", true}};
    QTest::newRow("one id") << "r1" << twoResults << QJsonArray{"r1"} << QJsonObject{{"id", "r1"}, {"canOperate", true}};
    QTest::newRow("empty part kept") << "r1," << twoResults << QJsonArray{"r1", ""}
                                     << QJsonObject{{"id", "r1"}, {"canOperate", true}};
    QTest::newRow("no results") << "r1" << QByteArray(R"({"results":[]})") << QJsonArray{"r1"} << QJsonObject();
    QTest::newRow("not json") << "r1" << QByteArray("oops") << QJsonArray{"r1"} << QJsonObject();
}

void TestQresModel::userCanOpearte()
{
    QFETCH(QString, ids);
    QFETCH(QByteArray, reply);
    QFETCH(QJsonArray, sentIds);
    QFETCH(QJsonObject, result);
    m_server.routeJson("POST", "/resourcemanagerservice/api/resource/userCanOpearte", reply);
    QCOMPARE(m_lib->model->userCanOpearte(QStringLiteral("delete"), ids), result);
    const QJsonObject body =
        QJsonDocument::fromJson(m_server.requestsTo("/resourcemanagerservice/api/resource/userCanOpearte").first().body)
            .object();
    QCOMPARE(body, (QJsonObject{{"tenantId", "t1"}, {"userId", "u1"}, {"operation", "delete"},
                                {"resourceIds", sentIds}}));
}

// Files of the import dialog: the platform is asked only for extensions outside the four
// lists, and a refused extension only once per call.
void TestQresModel::importFilters_data()
{
    QTest::addColumn<bool>("urls");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("accepted");
    QTest::addColumn<QStringList>("refused");
    QTest::addColumn<bool>("character");
    QTest::addColumn<int>("requests");
    for (bool urls : {false, true}) {
        const char *kind = urls ? "urls: " : "paths: ";
        QTest::newRow(qPrintable(QString(kind) + "drop of three"))
            << urls << QStringList{"/d/a.mp4", "/d/b.MP4", "/d/c.xyz"} << QStringList{"/d/a.mp4"}
            << QStringList{".MP4", ".xyz"} << false << 2;
        QTest::newRow(qPrintable(QString(kind) + ".mp inside the video list"))
            << urls << QStringList{"/d/a.mp"} << QStringList{"/d/a.mp"} << QStringList() << false << 0;
        QTest::newRow(qPrintable(QString(kind) + "same refused extension"))
            << urls << QStringList{"/d/a.abc", "/d/b.abc"} << QStringList() << QStringList{".abc"} << false << 1;
        QTest::newRow(qPrintable(QString(kind) + "accepted by the platform"))
            << urls << QStringList{"/d/a.ok", "/d/b.ok"} << QStringList{"/d/a.ok", "/d/b.ok"} << QStringList()
            << false << 2;
        QTest::newRow(qPrintable(QString(kind) + "double dash"))
            << urls << QStringList{"/d/x--y.mp4", "/d/z.wav"} << QStringList{"/d/z.wav"} << QStringList() << true << 0;
        // The path filter skips a refused extension before looking for "--"; the URL filter
        // looks for "--" first.
        QTest::newRow(qPrintable(QString(kind) + "double dash after a refusal"))
            << urls << QStringList{"/d/a.abc", "/d/x--y.abc"} << QStringList() << QStringList{".abc"} << urls << 1;
    }
    QTest::newRow("paths: no dot") << false << QStringList{"README"} << QStringList() << QStringList{"README"}
                                   << false << 1;
}

void TestQresModel::importFilters()
{
    QFETCH(bool, urls);
    QFETCH(QStringList, files);
    QFETCH(QStringList, accepted);
    QFETCH(QStringList, refused);
    QFETCH(bool, character);
    QFETCH(int, requests);
    m_server.route("GET", kFileTypePath, [](const FakePlatformServer::Request &request) {
        FakePlatformServer::Reply reply;
        reply.body = request.query.queryItemValue("extension") == ".ok" ? R"({"fileTypeList":[{"id":1}]})"
                                                                       : R"({"fileTypeList":[]})";
        return reply;
    });
    QJsonObject result;
    if (urls) {
        QList<QUrl> list;
        for (const QString &file : files)
            list.append(QUrl::fromLocalFile(file));
        result = m_lib->model->urlListToLocalFileJsonListWithExtensionFilter(list);
    } else {
        result = m_lib->model->filesExtensionFilter(QJsonArray::fromStringList(files));
    }
    QCOMPARE(result.value("localFileJsonArray").toArray(), QJsonArray::fromStringList(accepted));
    QCOMPARE(result.value("allSupport").toBool(), refused.isEmpty());
    QCOMPARE(result.contains("noSupportMsg"), !refused.isEmpty());
    if (!refused.isEmpty()) {
        const QString message = result.value("noSupportMsg").toString();
        QVERIFY(message.startsWith(QStringLiteral("不支持后缀为")) && message.endsWith(QStringLiteral("的文件上传")));
        const QString names = message.mid(6, message.size() - 11);
        QStringList named = names.split(' ');
        named.sort();
        refused.sort();
        QCOMPARE(named, refused);
    }
    QCOMPARE(result.value("hasFilterSomeCharacter").toBool(), character);
    QCOMPARE(result.value("hasFilterSomeNotice").toString(),
             character ? QStringLiteral("带特殊字符--的文件无法导入") : QString());
    QCOMPARE(m_server.requestsTo(kFileTypePath).size(), requests);
}

void TestQresModel::singleFolderDrop()
{
    const QString folder = m_lib->tree.path("data");
    const QString file = m_lib->tree.path("conf/Launcher.ini");
    m_lib->tree.writeIni("URL=x\n");
    QVERIFY(m_lib->model->isSingleDir({QUrl::fromLocalFile(folder)}));
    QVERIFY(!m_lib->model->isSingleDir({QUrl::fromLocalFile(folder), QUrl::fromLocalFile(file)}));
    QVERIFY(!m_lib->model->isSingleDir({QUrl::fromLocalFile(file)}));
    QVERIFY(!m_lib->model->isSingleDir({}));
    const QJsonObject result = m_lib->model->urlListToLocalFileJsonListWithExtensionFilter({QUrl::fromLocalFile(folder)});
    QCOMPARE(result, (QJsonObject{{"allSupport", true}, {"hasFilterSomeCharacter", false},
                                  {"localFileJsonArray", QJsonArray()}}));
    QCOMPARE(m_server.requestCount(), 0);
}

// The views reach the model through the context property and model(), with the shorter
// signatures where a default is given.
void TestQresModel::invokablesFromQml_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("model") << "QresModel.model() === QresModel.model()" << QVariant(true);
    QTest::newRow("tabs") << "JSON.stringify(qresModel.getSystemTabShowInfo())"
                          << QVariant(R"({"showAssertLib":false,"showProductLib":true})");
    QTest::newRow("user") << "qresModel.getUserId()" << QVariant("u1");
    QTest::newRow("search, six arguments") << "qresModel.onResSearch(0, '', true, '', '', '_GROUP_DOMAIN_'); 1"
                                           << QVariant(1);
    QTest::newRow("privileges, one argument") << "qresModel.tryToGetUserPrivilege(13); 1" << QVariant(1);
    QTest::newRow("download check") << "qresModel.canDownloadFile(2)" << QVariant(true);
    QTest::newRow("filter") << "qresModel.filesExtensionFilter(['/a.mp4']).localFileJsonArray[0]"
                            << QVariant("/a.mp4");
    QTest::newRow("dropped urls") << "qresModel.urlListToLocalFileJsonListWithExtensionFilter(['file:///a.wav'])"
                                     ".localFileJsonArray.length"
                                  << QVariant(1);
    QTest::newRow("single folder") << "qresModel.isSingleDir(['file:///'])" << QVariant(true);
    QTest::newRow("tree search") << "qresModel.findNodeWithPathByName([{id: 'a', name: 'ab'}], 'b')[0].id"
                                 << QVariant("a");
    QTest::newRow("refresh stop") << "qresModel.hasTabToTask(); qresModel.stopLoopRefreshCurrentResLib(); 1"
                                  << QVariant(1);
}

void TestQresModel::invokablesFromQml()
{
    QFETCH(QString, expression);
    QFETCH(QVariant, expected);
    QQmlContext context(m_lib->engine.rootContext());
    context.setContextProperty(QStringLiteral("QresModel"), m_lib->model.get());
    context.setContextProperty(QStringLiteral("qresModel"), m_lib->model->model());
    QQmlExpression qml(&context, nullptr, expression);
    const QVariant value = qml.evaluate();
    QVERIFY2(!qml.hasError(), qPrintable(qml.error().toString()));
    QCOMPARE(value.toString(), expected.toString());
    QCOMPARE(m_server.requestCount(), 0);
}

QTEST_MAIN(TestQresModel)
#include "tst_qresmodel.moc"
