#include "fakeplatformserver.h"
#include "inprocesslauncher.h"
#include "itemsearch.h"
#include "logcapture.h"
#include "platformoutage.h"
#include "requestmarker.h"
#include "requestssettled.h"
#include "startupplatform.h"
#include "testparts.h"

#include <QApplication>
#include <QJSValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlContext>
#include <QQmlError>
#include <QQmlExpression>
#include <QQuickItem>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

// What Launcher asks the platform for once, at its start and at the login, while the platform
// is away, hangs, or answers with a gateway's error, an error page or text that is no answer;
// then the platform answers. The session gets each answer without a restart, and what depends on
// it follows: the 资产库 tab, the KNN flag of the picture search, the application's values, the
// user's security level, the import dialog's classes, the operation groups, the download targets
// and the privileges. An answer that came is not asked for again.

namespace {

constexpr int kTimeoutMs = 30000;
const QString kTenant = QStringLiteral("tenant-7");
const QString kUser = QStringLiteral("user-7");
const QString kSecurityName = QStringLiteral("机密");
const QString kSecurityPath = QStringLiteral("/authorizeservice/api/security/getUserSecurity");
const QString kClassesPath = QStringLiteral("/resourcemanagerservice/api/resource/class");
const QString kGroupsPath = QStringLiteral("/resourcemanagerservice/api/operationGroupManager");
const QString kTargetsPath = QStringLiteral("/vun/api/app/loadLocalDownloadTargetList");
const QString kPrivilegesPath = QStringLiteral("/authorizeservice/api/userPrivilegeList");
const QString kFoldersPath = QStringLiteral("/resourcemanagerservice/api/resource/container/get");
const QString kSearchPath = QStringLiteral("/resourcemanagerservice/api/search");
const QString kPublicSpacePath = QStringLiteral("/storagemanagerservice/api/storage/space/public/_PUBLIC_DOMAIN_/tenant-7");
const QString kHeartBeatPath = QStringLiteral("/api/survivalNotice");
const QString kFilesPath = QStringLiteral("/downloadservice/api/downloadApplication/loadDownloadFilesByResIds");
const QString kFileSizePath = QStringLiteral("/downloadservice/api/downloadApplication/getFileSizeByFullPathName");
const QString kFileDataPath = QStringLiteral("/downloadservice/api/downloadApplication/downloadFileByFullPathName");
// What a search for this word in 公共空间 finds.
const QString kKeyword = QStringLiteral("晨景");

// How the platform fails while it fails; a refusal is its considered answer to the request.
enum class Way { Away, Hangs, Gateway, ErrorPage, Garbage, Refusal };

// The clip a listing shows: in 公共空间, found there by kKeyword, or in the user's own folder.
struct Clip
{
    const char *id;
    const char *name;
};
const Clip kPublicClip{"clip-pub", "宣传短片"};
const Clip kFoundClip{"clip-found", "城市晨景"};
const Clip kOwnClip{"clip-mine", "我的短片"};

QByteArray clipData()
{
    QByteArray data;
    for (int i = 0; i < 40000; ++i)
        data.append(char('a' + i % 26));
    return data;
}

// The default environment values and the login's environment values share their address.
bool asksDefaultEnvironment(const FakePlatformServer::Request &request)
{
    return request.path == StartupPlatform::kEnvironmentPath && request.body.contains("IMAGESEARCH");
}

// A list of texts from the document, whichever way the engine hands it over.
QStringList texts(const QVariant &value)
{
    if (value.userType() == qMetaTypeId<QJSValue>())
        return value.value<QJSValue>().toVariant().toStringList();
    return value.toStringList();
}

// The folder a search lists or searches in.
QString listedFolder(const FakePlatformServer::Request &request)
{
    for (const QJsonValue &value : QJsonDocument::fromJson(request.body).object().value("conditions").toArray()) {
        const QJsonObject condition = value.toObject();
        const QString field = condition.value("id").toString();
        if (field == QLatin1String("FOLDERID") || field == QLatin1String("FULLPATH"))
            return condition.value("value").toString();
    }
    return QString();
}

QByteArray fileContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

Q_DECLARE_METATYPE(Way)

class TestStartupAnswers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void startupAnswersComeLater_data();
    void startupAnswersComeLater();
    void loginAnswersComeLater_data();
    void loginAnswersComeLater();
    void privilegesOfALeftSelectionAreNotAskedAgain();
    void importChecksTheSecurityLevelOnceKnown_data();
    void importChecksTheSecurityLevelOnceKnown();
    void selectedFolderRightsComeWithThePlatform_data();
    void selectedFolderRightsComeWithThePlatform();
    void treeSaysWhyItsSpacesAreMissing_data();
    void treeSaysWhyItsSpacesAreMissing();
    void shownListingComesWithThePlatform_data();
    void shownListingComesWithThePlatform();
    void refusedListingIsNotAskedAgain();

private:
    // The platform's answer to every request of the start-up and the login; those the failing
    // test names fail in the case's way.
    FakePlatformServer::Reply answer(const FakePlatformServer::Request &request) const;
    FakePlatformServer::Reply failure() const;
    // Starts Launcher on a fresh install tree and logs the user in through the portal, or from
    // the remembered automatic login.
    bool startSession(bool automatic = false);
    // The import dialog of the main window with these files, and its 确定 clicked.
    void importFiles(const QStringList &paths);
    void clickImportConfirm();
    bool importDialogOpen() const { return documentValue(QStringLiteral("G.importFileDialog.opened")).toBool(); }
    QString lastToast() const;
    int uploadRows() const;
    // The status of the user's download of a resource; -1 while there is none.
    int downloadStatus(const QString &resourceId) const;
    // The searches the platform received since the requests were cleared that list or search
    // folderId, with the keyword or without.
    int searchesOf(const QString &folderId, bool withKeyword) const;
    void typeText(const QString &text);
    QVariant documentValue(const QString &expression) const;
    void click(QQuickItem *item);
    // The production library's page, shown by a click on its tab.
    QQuickItem *showProductionLibrary();
    // The row of the production tree that shows name, once it is on screen.
    QQuickItem *treeRow(QQuickItem *page, const QString &name) const;
    // The expand arrow of a row of the production tree.
    QQuickItem *treeArrow(QQuickItem *page, const QString &folderId) const;
    int requestsTo(const QString &path) const { return m_server.requestsTo(path).size(); }
    int defaultEnvironmentRequests() const;
    // The requests the platform has been asked so far, once the marker has come after them.
    bool settled();

    FakePlatformServer m_server;
    quint16 m_port = 0;
    bool m_serverDown = false;
    InProcessLauncher m_launcher;
    std::unique_ptr<LogCapture> m_log;
    Way m_way = Way::Gateway;
    std::function<bool(const FakePlatformServer::Request &)> m_failing;
    // The platform's security mode in the application information, and whether the user has no
    // security level.
    QString m_securityMode = QStringLiteral("1");
    bool m_userWithoutLevel = false;
    int m_listingDelayMs = 0; // the platform's time for a search
};

void TestStartupAnswers::initTestCase()
{
    QVERIFY(m_server.start());
    m_port = m_server.port();
    m_server.route("*", QStringLiteral("/*"), [this](const FakePlatformServer::Request &request) {
        return m_failing && m_failing(request) ? failure() : answer(request);
    });
    // Whether the platform answers is asked every few tenths of a second, not every 30 s.
    PlatformOutage::setProbeMsForTesting(200);
}

void TestStartupAnswers::init()
{
    m_failing = nullptr;
    m_securityMode = QStringLiteral("1");
    m_userWithoutLevel = false;
    m_listingDelayMs = 0;
    m_server.clearRequests();
    WebNet::setTimeoutCapForTesting(8000);
    m_log = std::make_unique<LogCapture>(true);
}

void TestStartupAnswers::cleanup()
{
    m_failing = nullptr;
    if (m_serverDown)
        QVERIFY(m_server.start(m_port));
    m_serverDown = false;
    PlatformOutage::setProbeMsForTesting(200);
    QVERIFY2(requestsSettled(), "a platform request outlived its case");
    if (loginUser)
        StartupPlatform::resetStartupValues();
    m_launcher.stop();
    downloadTargetId.clear();
    downloadAssetLibTargetId.clear();
    const QStringList qmlWarnings = m_log->qmlWarnings();
    m_log.reset();
    QVERIFY2(qmlWarnings.isEmpty(), qPrintable(qmlWarnings.join('\n')));
}

void TestStartupAnswers::cleanupTestCase()
{
    PlatformOutage::setProbeMsForTesting(0);
    WebNet::setTimeoutCapForTesting(0);
}

FakePlatformServer::Reply TestStartupAnswers::failure() const
{
    FakePlatformServer::Reply reply;
    switch (m_way) {
    case Way::Away: // the server does not listen
    case Way::Hangs: reply.stall = true; break;
    case Way::Gateway:
        reply.status = 503;
        reply.contentType = "text/html";
        reply.body = "<html><body><h1>503 Service Temporarily Unavailable</h1></body></html>";
        break;
    case Way::ErrorPage:
        reply.contentType = "text/html";
        reply.body = "<html><head><title>Apache Tomcat/9.0 - Error report</title></head>"
                     "<body><h1>HTTP Status 500</h1></body></html>";
        break;
    case Way::Garbage:
        reply.contentType = "text/html";
        reply.body = "<html><body>系统维护中，请稍后再试</body></html>";
        break;
    case Way::Refusal:
        reply.status = 403;
        reply.body = QJsonDocument(QJsonObject{{"success", false}, {"message", "没有访问权限"}}).toJson();
        break;
    }
    return reply;
}

FakePlatformServer::Reply TestStartupAnswers::answer(const FakePlatformServer::Request &request) const
{
    FakePlatformServer::Reply reply;
    const QString path = request.path;
    const auto json = [&reply](const QJsonValue &value) {
        reply.body = value.isArray() ? QJsonDocument(value.toArray()).toJson() : QJsonDocument(value.toObject()).toJson();
    };
    if (path == StartupPlatform::kSystemTypePath) {
        reply.body = "2";
        reply.contentType = "text/plain;charset=UTF-8";
    } else if (asksDefaultEnvironment(request)) {
        reply.body = fileContent(StartupPlatform::fixture(QStringLiteral("defaultenvironment.json")));
    } else if (path == StartupPlatform::kEnvironmentPath) {
        json(QJsonObject{{"item", QJsonObject{{"items", QJsonArray()}}}});
    } else if (path == StartupPlatform::kUploadTokenPath) {
        reply.body = fileContent(StartupPlatform::fixture(QStringLiteral("uploadtoken.json")));
    } else if (path == StartupPlatform::kAppLoadPath) {
        QJsonObject application =
            QJsonDocument::fromJson(fileContent(StartupPlatform::fixture(QStringLiteral("appload.json")))).object();
        application.insert("securityMode", m_securityMode);
        json(application);
    } else if (path == kSecurityPath) {
        json(QJsonObject{{"itemList", m_userWithoutLevel ? QJsonArray()
                                                         : QJsonArray{QJsonObject{{"name", kSecurityName}}}}});
    } else if (path == QLatin1String("/authorizeservice/api/loadDomainByPid")) {
        json(QJsonObject{{"item", QJsonObject{{"domainByPidList", QJsonArray{QJsonObject{{"domainId", "_PUBLIC_DOMAIN_"}}}}}}});
    } else if (path == kClassesPath) {
        json(QJsonObject{{"ccList", QJsonArray{QJsonObject{{"id", "素材"}, {"name", "素材"}, {"type", 1}, {"resourceType", 0}}}}});
    } else if (path == kGroupsPath) {
        json(QJsonObject{{"operationGroupList",
                          QJsonArray{QJsonObject{{"id", "1"}, {"name", "查看"}, {"operationNameList", QJsonArray{"查看"}}}}}});
    } else if (path == kTargetsPath) {
        json(QJsonArray{QJsonObject{{"type", 11}, {"id", "target-1"}, {"name", "本地下载"}}});
    } else if (path == kPrivilegesPath) {
        json(QJsonObject{{"itemList", QJsonArray{QJsonObject{{"privilegeid", "PID_RESOURCE_OPERATER"}, {"userid", kUser}}}}});
    } else if (path == kFoldersPath) {
        // One folder in the public space and one in the asset library.
        const QString parentId = QJsonDocument::fromJson(request.body).object().value("parentId").toString();
        QJsonArray children;
        if (parentId == QLatin1String("_PUBLIC_DOMAIN_") || parentId == QLatin1String("LIBRARY_PUBLIC_DOMAIN_")) {
            const bool asset = parentId.startsWith(QLatin1String("LIBRARY"));
            children.append(QJsonObject{{"id", asset ? "asset-1" : "pub-1"},
                                        {"name", asset ? "资产素材" : "宣传片"},
                                        {"domainId", parentId},
                                        {"domainType", 0}});
        }
        json(QJsonObject{{"containerList", QJsonArray{QJsonObject{{"children", children}}}}});
    } else if (path == kSearchPath) {
        // One clip: the one found by the keyword, else the one in the folder listed.
        const Clip clip = request.body.contains(kKeyword.toUtf8()) ? kFoundClip
                          : listedFolder(request) == kUser                  ? kOwnClip
                                                                            : kPublicClip;
        const QJsonObject item{{"id", clip.id}, {"name", QString::fromUtf8(clip.name)}, {"type", 0}, {"status", 1},
                               {"fileStatus", 1}, {"usedSpace", clipData().size()},
                               {"files", QJsonArray{QJsonObject{{"fileName", "clip.mp4"}, {"uncPath", "\\\\share\\clips"},
                                                                {"fileType", 0}, {"isMain", 1}, {"width", 1920},
                                                                {"height", 1080}}}}};
        json(QJsonObject{{"commonResponse", QJsonObject{{"success", true}}}, {"currentPage", 0}, {"totalPage", 1},
                         {"totalCount", 1}, {"itemList", QJsonArray{item}}});
        reply.delayMs = m_listingDelayMs;
    } else if (path == kPublicSpacePath) {
        json(QJsonObject{{"storageList", QJsonArray{QJsonObject{{"totalSpace", 10737418240.0}, {"usedSpace", 3221225472.0}}}}});
    } else if (path == kFilesPath) {
        QJsonObject files;
        for (const Clip &clip : {kPublicClip, kFoundClip, kOwnClip}) {
            files.insert(clip.id, QJsonArray{QJsonObject{{"pathId", "p1"}, {"relativePath", "rel"}, {"fileName", "clip.mp4"},
                                                         {"fileSize", clipData().size()}, {"targetFileName", "clip.mp4"}}});
        }
        json(files);
    } else if (path == kFileSizePath) {
        json(QJsonObject{{"fileSize", clipData().size()}});
    } else if (path == kFileDataPath) {
        return FakePlatformServer::rangeReply(clipData(), request);
    } else {
        reply.body = "{}";
    }
    return reply;
}

bool TestStartupAnswers::startSession(bool automatic)
{
    if (!m_launcher.makeTree(QStringLiteral("http://127.0.0.1:%1").arg(m_port), kTenant, kUser) || !m_launcher.start())
        return false;
    BaseSlotsClass &shell = m_launcher.objects().baseSlots;
    if (automatic)
        shell.getLoginedUserInfo(kTenant, kUser, QString(), QStringLiteral("init"));
    else
        shell.authSuccessSlot(QJsonObject{{"userId", kUser}, {"userName", "sample"}, {"showUserName", "示例用户"}});
    return shell.isLoggedIn() && m_launcher.window()->isVisible();
}

void TestStartupAnswers::importFiles(const QStringList &paths)
{
    QStringList urls;
    for (const QString &path : paths)
        urls << QStringLiteral("\"%1\"").arg(QUrl::fromLocalFile(path).toString());
    documentValue(QStringLiteral("G.importFileDialog.openImportFileDialog([%1], 0, false)").arg(urls.join(',')));
    QTRY_VERIFY(importDialogOpen());
}

void TestStartupAnswers::clickImportConfirm()
{
    auto *confirm = qobject_cast<QQuickItem *>(
        documentValue(QStringLiteral("G.importFileDialog.confirmButton")).value<QObject *>());
    QVERIFY(confirm && confirm->isVisible() && confirm->isEnabled());
    click(confirm);
}

QString TestStartupAnswers::lastToast() const
{
    return documentValue(QStringLiteral("(function () { var t = G.root.toastManager.toastArray;"
                                        " return t.length > 0 ? t[t.length - 1].text : \"\" })()"))
        .toString();
}

int TestStartupAnswers::uploadRows() const
{
    const QString name = QStringLiteral("upload-rows");
    int rows = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(m_launcher.tree().databasePath());
        QSqlQuery count(db);
        if (db.open() && count.exec(QStringLiteral("select count(*) from TSK_UPLOAD")) && count.next())
            rows = count.value(0).toInt();
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

int TestStartupAnswers::downloadStatus(const QString &resourceId) const
{
    const QString name = QStringLiteral("download-rows");
    int status = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(m_launcher.tree().databasePath());
        QSqlQuery query(db);
        if (db.open() && query.prepare(QStringLiteral("select STATUS from TSK_DOWNLOAD where RESOURCEID=? and USERID=?"))) {
            query.addBindValue(resourceId);
            query.addBindValue(kUser);
            if (query.exec() && query.next())
                status = query.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return status;
}

int TestStartupAnswers::searchesOf(const QString &folderId, bool withKeyword) const
{
    int count = 0;
    for (const FakePlatformServer::Request &request : m_server.requestsTo(kSearchPath)) {
        if (listedFolder(request) == folderId && request.body.contains(kKeyword.toUtf8()) == withKeyword)
            ++count;
    }
    return count;
}

void TestStartupAnswers::typeText(const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::KeyAction::Click, m_launcher.window(), Qt::Key_unknown, QString(c), Qt::NoModifier);
}

QVariant TestStartupAnswers::documentValue(const QString &expression) const
{
    QQuickWindow *window = m_launcher.window();
    QQmlExpression value(qmlContext(window), window, expression);
    const QVariant result = value.evaluate();
    if (value.hasError())
        qWarning() << value.error().toString();
    return result;
}

void TestStartupAnswers::click(QQuickItem *item)
{
    QVERIFY(item);
    QTest::mouseClick(m_launcher.window(), Qt::LeftButton, Qt::NoModifier,
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

QQuickItem *TestStartupAnswers::showProductionLibrary()
{
    QQuickWindow *window = m_launcher.window();
    QQuickItem *tab = itemNamed(window->contentItem(), QStringLiteral("tabButtonProductLib"));
    QQuickItem *page = itemNamed(window->contentItem(), QStringLiteral("resourceLibPanObjName"));
    if (!tab || !page)
        return nullptr;
    click(tab);
    if (!QTest::qWaitFor([page] { return page->isVisible() && page->mapToScene(QPointF(0, 0)).x() >= 0; },
                         kTimeoutMs))
        return nullptr;
    return page;
}

QQuickItem *TestStartupAnswers::treeRow(QQuickItem *page, const QString &name) const
{
    QQuickItem *tree = itemNamed(page, QStringLiteral("folderTreeView"));
    QQuickItem *row = nullptr;
    const bool shown = QTest::qWaitFor([&] {
        row = shownItem(tree, [&name](QQuickItem *item) { return item->property("text").toString() == name; });
        return row != nullptr;
    }, kTimeoutMs);
    return shown ? row : nullptr;
}

QQuickItem *TestStartupAnswers::treeArrow(QQuickItem *page, const QString &folderId) const
{
    QQuickItem *tree = itemNamed(page, QStringLiteral("folderTreeView"));
    return shownItem(tree, [&folderId](QQuickItem *item) {
        return item->objectName() == QLatin1String("treeArrow") && item->parentItem()
               && item->parentItem()->property("folderId").toString() == folderId;
    });
}

int TestStartupAnswers::defaultEnvironmentRequests() const
{
    int count = 0;
    for (const FakePlatformServer::Request &request : m_server.requestsTo(StartupPlatform::kEnvironmentPath))
        count += asksDefaultEnvironment(request) ? 1 : 0;
    return count;
}

bool TestStartupAnswers::settled()
{
    WebNet marker;
    return requestsSettled() && requestsBesideHeartbeat(marker, m_server) >= 0;
}

void TestStartupAnswers::startupAnswersComeLater_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<bool>("systemTypeFails");
    QTest::addColumn<bool>("environmentFails");
    // Asked for again by the user's 刷新 before the next question whether the platform answers.
    QTest::addColumn<bool>("byRefresh");
    // The whole platform, the heart-beat's address included.
    QTest::newRow("away") << Way::Away << true << true << false;
    QTest::newRow("hangs") << Way::Hangs << true << true << false;
    QTest::newRow("gateway 503") << Way::Gateway << true << true << false;
    QTest::newRow("error page") << Way::ErrorPage << true << true << false;
    QTest::newRow("text that is no answer") << Way::Garbage << true << true << false;
    QTest::newRow("away, then 刷新") << Way::Away << true << true << true;
    // One service: the other answer came at the start and is not asked for again.
    QTest::newRow("system type alone, gateway 503") << Way::Gateway << true << false << false;
    QTest::newRow("default environment alone, text that is no answer") << Way::Garbage << false << true << false;
}

void TestStartupAnswers::startupAnswersComeLater()
{
    QFETCH(Way, way);
    QFETCH(bool, systemTypeFails);
    QFETCH(bool, environmentFails);
    QFETCH(bool, byRefresh);

    m_way = way;
    if (byRefresh)
        PlatformOutage::setProbeMsForTesting(10 * 60 * 1000);
    const bool whole = systemTypeFails && environmentFails;
    m_failing = [=](const FakePlatformServer::Request &request) {
        return whole || (systemTypeFails && request.path == StartupPlatform::kSystemTypePath)
               || (environmentFails && asksDefaultEnvironment(request));
    };
    if (way == Way::Away) {
        m_server.stop();
        m_serverDown = true;
    }
    // Only the platform that never answers makes the requests wait less.
    if (way == Way::Hangs)
        WebNet::setTimeoutCapForTesting(1000);
    QVERIFY(startSession());
    QQuickWindow *window = m_launcher.window();
    auto *assetTab = itemNamed(window->contentItem(), QStringLiteral("tabButtonAssetLib"));
    auto *assetPage = itemNamed(window->contentItem(), QStringLiteral("assetLibPanObjName"));
    QVERIFY(assetTab && assetPage);

    // The session as the start-up left it.
    QCOMPARE(systemType, systemTypeFails ? 0 : 2);
    QCOMPARE(assetTab->isVisible(), !systemTypeFails);
    QCOMPARE(documentValue("G.useKnn").toBool(), !environmentFails);
    const int environmentAsked = defaultEnvironmentRequests();
    const int systemTypeAsked = requestsTo(StartupPlatform::kSystemTypePath);

    // The platform answers.
    m_failing = nullptr;
    WebNet::setTimeoutCapForTesting(8000);
    if (way == Way::Away) {
        QVERIFY(m_server.start(m_port));
        m_serverDown = false;
    }
    if (byRefresh) {
        click(itemNamed(window->contentItem(), QStringLiteral("tabButtonProductLib")));
        auto *page = itemNamed(window->contentItem(), QStringLiteral("resourceLibPanObjName"));
        QVERIFY(page);
        QQuickItem *refresh = itemNamed(page, QStringLiteral("refreshButton"));
        QVERIFY(refresh);
        QTRY_VERIFY(refresh->isVisible() && refresh->mapToScene(QPointF(0, 0)).x() >= 0);
        click(refresh);
    }

    QTRY_COMPARE_WITH_TIMEOUT(systemType, 2, kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(assetTab->isVisible(), kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(documentValue("G.useKnn").toBool(), kTimeoutMs);
    QVERIFY(useKnn);
    // The tab in its place, its page in the row.
    QCOMPARE(texts(documentValue("G.tabs")), (QStringList{"生产库", "资产库", "任务"}));
    QCOMPARE(documentValue("G.showAssertLib").toBool(), true);
    QVERIFY(assetPage->isVisible());
    auto *layout = itemNamed(window->contentItem(), QStringLiteral("launcherLayout"));
    QVERIFY(layout);
    QCOMPARE(texts(layout->property("tabs")), (QStringList{"生产库", "资产库", "任务"}));

    // Asked for again until it came, and once it came never again: neither by the platform's
    // answers nor by 刷新.
    QVERIFY(settled());
    if (!systemTypeFails)
        QCOMPARE(requestsTo(StartupPlatform::kSystemTypePath), systemTypeAsked);
    else
        QVERIFY(requestsTo(StartupPlatform::kSystemTypePath) > systemTypeAsked);
    if (!environmentFails)
        QCOMPARE(defaultEnvironmentRequests(), environmentAsked);
    else
        QVERIFY(defaultEnvironmentRequests() > environmentAsked);
    const int systemTypeAnswered = requestsTo(StartupPlatform::kSystemTypePath);
    const int environmentAnswered = defaultEnvironmentRequests();
    m_launcher.objects().resModel.askForWhatIsMissing();
    QVERIFY(settled());
    QCOMPARE(requestsTo(StartupPlatform::kSystemTypePath), systemTypeAnswered);
    QCOMPARE(defaultEnvironmentRequests(), environmentAnswered);
}

void TestStartupAnswers::loginAnswersComeLater_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<QString>("path");
    // Whether what the answer decides is there: a QML expression of the main window, or what
    // the program's objects hold.
    QTest::addColumn<QString>("arrived");

    QTest::newRow("application information: the project and the security levels")
        << Way::Gateway << StartupPlatform::kAppLoadPath
        << QStringLiteral("G.projectId === \"proj-7\" && G.securityMode === 1 && G.userSecurityName === \"机密\"");
    QTest::newRow("user security level") << Way::Garbage << kSecurityPath
                                         << QStringLiteral("G.securityMode === 1 && G.userSecurityName === \"机密\"");
    QTest::newRow("resource classes") << Way::ErrorPage << kClassesPath
                                      << QStringLiteral("G.combBoxResTypeNames.indexOf(\"素材\") >= 0");
    QTest::newRow("operation groups") << Way::Gateway << kGroupsPath << QStringLiteral("G.aclActs.indexOf(\"1\") >= 0");
    QTest::newRow("download targets") << Way::Garbage << kTargetsPath << QStringLiteral("download target");
    QTest::newRow("first levels of the folder trees") << Way::Gateway << kFoldersPath << QStringLiteral("folders");
    QTest::newRow("privileges") << Way::Gateway << kPrivilegesPath << QStringLiteral("G.resourcesBasicOperation === true");
}

void TestStartupAnswers::loginAnswersComeLater()
{
    QFETCH(Way, way);
    QFETCH(QString, path);
    QFETCH(QString, arrived);

    m_way = way;
    m_failing = [path](const FakePlatformServer::Request &request) { return request.path == path; };
    QVERIFY(startSession());
    // The library page selected shows its rights.
    if (path == kPrivilegesPath)
        m_launcher.objects().resModel.tryToGetUserPrivilege(0, QStringLiteral("_PUBLIC_DOMAIN_"), true);
    const auto came = [&] {
        if (arrived == QLatin1String("download target"))
            return downloadTargetId == QLatin1String("target-1");
        if (arrived == QLatin1String("folders"))
            return m_launcher.objects().treeModel.folderIdToModelIndex(QStringLiteral("pub-1")).isValid()
                   && m_launcher.objects().assetTreeModel.folderIdToModelIndex(QStringLiteral("asset-1")).isValid();
        return documentValue(arrived).toBool();
    };
    QTRY_VERIFY_WITH_TIMEOUT(requestsTo(path) > 0, kTimeoutMs);
    QVERIFY(settled());
    QVERIFY(!came());

    m_failing = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(came(), kTimeoutMs);

    // Once it came, it is not asked for again.
    QVERIFY(settled());
    const int answered = requestsTo(path);
    m_launcher.objects().resModel.askForWhatIsMissing();
    QVERIFY(settled());
    QCOMPARE(requestsTo(path), answered);
}

// The rights of a selection that got none are asked for again only while it is selected: once the
// user has gone where the platform's rights are not asked for (a share), the platform's return
// changes nothing.
void TestStartupAnswers::privilegesOfALeftSelectionAreNotAskedAgain()
{
    m_way = Way::Gateway;
    // The operation groups stay missing, so that the platform is asked whether it answers.
    bool privilegesFail = true;
    m_failing = [&privilegesFail](const FakePlatformServer::Request &request) {
        return request.path == kGroupsPath || (privilegesFail && request.path == kPrivilegesPath);
    };
    QVERIFY(startSession());
    QresModel &library = m_launcher.objects().resModel;
    library.tryToGetUserPrivilege(0, QStringLiteral("_PUBLIC_DOMAIN_"), true);
    QTRY_VERIFY_WITH_TIMEOUT(requestsTo(kPrivilegesPath) > 0, kTimeoutMs);
    library.tryToGetUserPrivilege(13, QStringLiteral("user-7_MY_SHARE"), false);
    QVERIFY(settled());
    const int asked = requestsTo(kPrivilegesPath);

    privilegesFail = false;
    const QString heartBeat = QStringLiteral("/api/survivalNotice");
    const int probes = requestsTo(heartBeat);
    QTRY_VERIFY_WITH_TIMEOUT(requestsTo(heartBeat) >= probes + 2, kTimeoutMs);
    QVERIFY(settled());
    QCOMPARE(requestsTo(kPrivilegesPath), asked);
    QCOMPARE(documentValue("G.resourcesBasicOperation").toBool(), false);
}

void TestStartupAnswers::importChecksTheSecurityLevelOnceKnown_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<QString>("path"); // the request that fails; none: the whole platform
    QTest::addColumn<bool>("automatic"); // the remembered automatic login, else the portal's
    QTest::addColumn<QString>("mode");    // the platform's security mode
    QTest::addColumn<bool>("withoutLevel");
    // What 确定 says while the check cannot be made; none: the check can be made at once.
    QTest::addColumn<QString>("waiting");

    const QString mode = QStringLiteral("尚未获取到平台的密级设置（%1），无法核对文件密级，正在重新获取，请稍后再上传");
    const QString level = QStringLiteral("尚未获取到当前用户的密级（%1），无法核对文件密级，正在重新获取，请稍后再上传");
    QTest::newRow("platform away at the log-on") << Way::Away << QString() << false << "1" << false
                                                 << mode.arg(QStringLiteral("平台无应答"));
    QTest::newRow("application information alone, gateway 503")
        << Way::Gateway << StartupPlatform::kAppLoadPath << false << "1" << false
        << mode.arg(QStringLiteral("平台处理请求时出错(HTTP 503)"));
    QTest::newRow("security level alone, error page") << Way::ErrorPage << kSecurityPath << false << "1" << false
                                                      << level.arg(QStringLiteral("平台的应答无法识别(HTTP 200)"));
    QTest::newRow("automatic login, security level alone, gateway 503")
        << Way::Gateway << kSecurityPath << true << "1" << false << level.arg(QStringLiteral("平台处理请求时出错(HTTP 503)"));
    // The check is off where the platform has no security levels or the user has none.
    QTest::newRow("no security levels") << Way::Gateway << QString() << false << "0" << false << QString();
    QTest::newRow("user without a level") << Way::Gateway << QString() << true << "1" << true << QString();
}

// The import dialog checks the files' security level against the user's as soon as both the
// platform's security mode and the user's level are known; until then 确定 says what is missing
// and why, and nothing is submitted. The check is never skipped.
void TestStartupAnswers::importChecksTheSecurityLevelOnceKnown()
{
    QFETCH(Way, way);
    QFETCH(QString, path);
    QFETCH(bool, automatic);
    QFETCH(QString, mode);
    QFETCH(bool, withoutLevel);
    QFETCH(QString, waiting);

    m_way = way;
    m_securityMode = mode;
    m_userWithoutLevel = withoutLevel;
    if (!waiting.isEmpty())
        m_failing = [path](const FakePlatformServer::Request &request) { return path.isEmpty() || request.path == path; };
    if (way == Way::Away) {
        m_server.stop();
        m_serverDown = true;
    }
    QVERIFY(startSession(automatic));
    QTemporaryDir media;
    QVERIFY(media.isValid());
    const auto file = [&media](const QString &name) {
        QFile made(media.filePath(name));
        return made.open(QIODevice::WriteOnly) && made.write("data") == 4 ? made.fileName() : QString();
    };
    const QString plain = file(QStringLiteral("clip.mp4"));
    const QString cleared = file(kSecurityName + QStringLiteral("clip.mp4"));
    QVERIFY(!plain.isEmpty() && !cleared.isEmpty());

    if (waiting.isEmpty()) {
        QVERIFY(settled());
        importFiles({plain});
        clickImportConfirm();
        QTRY_VERIFY(!importDialogOpen());
        QTRY_COMPARE(uploadRows(), 1);
        return;
    }

    if (!path.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(requestsTo(path) > 0, kTimeoutMs);
        QVERIFY(settled());
    }
    importFiles({plain});
    clickImportConfirm();
    QVERIFY2(importDialogOpen(), "the file went without the check");
    QCOMPARE(lastToast(), waiting);
    QCOMPARE(uploadRows(), 0);

    // The platform answers: the check is made as soon as the level has come.
    m_failing = nullptr;
    if (way == Way::Away) {
        QVERIFY(m_server.start(m_port));
        m_serverDown = false;
    }
    QTRY_VERIFY_WITH_TIMEOUT(documentValue(QStringLiteral("G.securityMode === 1 && G.userSecurityName === \"%1\"")
                                               .arg(kSecurityName))
                                 .toBool(),
                             kTimeoutMs);
    clickImportConfirm();
    QVERIFY2(importDialogOpen(), "the file went without the check");
    QCOMPARE(lastToast(), QStringLiteral("文件密级与当前用户密级不符，无法上传文件"));
    QCOMPARE(uploadRows(), 0);
    documentValue(QStringLiteral("G.importFileDialog.closeDialog()"));

    importFiles({cleared});
    clickImportConfirm();
    QTRY_VERIFY(!importDialogOpen());
    QTRY_COMPARE(uploadRows(), 1);
}


void TestStartupAnswers::selectedFolderRightsComeWithThePlatform_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<QString>("folder"); // the tree row the user selects while the platform is away
    // Asked for again by the user's 刷新 before the next question whether the platform answers.
    QTest::addColumn<bool>("byRefresh");
    QTest::newRow("away, 公共空间") << Way::Away << QStringLiteral("公共空间") << false;
    QTest::newRow("hangs, 公共空间") << Way::Hangs << QStringLiteral("公共空间") << false;
    QTest::newRow("away, 收藏") << Way::Away << QStringLiteral("收藏") << false;
    QTest::newRow("away, 收藏, then 刷新") << Way::Away << QStringLiteral("收藏") << true;
}

// The whole platform is away, or hangs, when Launcher starts, and the user selects a folder of
// the production library; then the platform answers. The rights of the selection come without
// another selection: its create buttons show, and its clips may be downloaded.
void TestStartupAnswers::selectedFolderRightsComeWithThePlatform()
{
    QFETCH(Way, way);
    QFETCH(QString, folder);
    QFETCH(bool, byRefresh);

    m_way = way;
    m_failing = [](const FakePlatformServer::Request &) { return true; };
    if (way == Way::Away) {
        m_server.stop();
        m_serverDown = true;
    }
    // Only the platform that never answers makes the requests wait less.
    if (way == Way::Hangs)
        WebNet::setTimeoutCapForTesting(1000);
    if (byRefresh)
        PlatformOutage::setProbeMsForTesting(10 * 60 * 1000);
    QVERIFY(startSession());
    QQuickItem *page = showProductionLibrary();
    QVERIFY(page);
    const int chainsBefore = m_log->count("the privileges of the selection did not come");
    if (folder == QStringLiteral("收藏")) {
        // It lies in 个人空间, which its arrow opens.
        QQuickItem *arrow = treeArrow(page, QStringLiteral("_PERSON_DOMAIN_"));
        QVERIFY(arrow);
        click(arrow);
    }
    QQuickItem *row = treeRow(page, folder);
    QVERIFY(row);
    click(row);
    if (folder == QStringLiteral("公共空间"))
        QTRY_VERIFY_WITH_TIMEOUT(m_log->count("the privileges of the selection did not come") > chainsBefore, kTimeoutMs);
    else
        QTRY_VERIFY_WITH_TIMEOUT(m_log->count("the privileges of the selection did not come") > 0, kTimeoutMs);
    QQuickItem *newFolder = itemNamed(page, QStringLiteral("newFolderButton"));
    QVERIFY(newFolder);
    const QString downloadAllowed = QStringLiteral("QresModel.canDownloadFile(G.currentDomainType)");
    QVERIFY(!documentValue(downloadAllowed).toBool());
    QVERIFY(!newFolder->isVisible());
    const int askedBefore = requestsTo(kPrivilegesPath);

    // The platform answers.
    m_failing = nullptr;
    WebNet::setTimeoutCapForTesting(8000);
    if (way == Way::Away) {
        QVERIFY(m_server.start(m_port));
        m_serverDown = false;
    }
    if (byRefresh) {
        QQuickItem *refresh = itemNamed(page, QStringLiteral("refreshButton"));
        QVERIFY(refresh);
        click(refresh);
    }
    QTRY_VERIFY_WITH_TIMEOUT(documentValue("G.resourcesBasicOperation").toBool(), kTimeoutMs);
    QVERIFY(requestsTo(kPrivilegesPath) > askedBefore);
    QVERIFY(documentValue(downloadAllowed).toBool());
    // Only a folder of a space shows the create buttons.
    QCOMPARE(newFolder->isVisible(), folder == QStringLiteral("公共空间"));
}

void TestStartupAnswers::treeSaysWhyItsSpacesAreMissing_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<QString>("reason");
    QTest::newRow("gateway 503") << Way::Gateway << QStringLiteral("平台处理请求时出错(HTTP 503)");
    QTest::newRow("text that is no answer") << Way::Garbage << QStringLiteral("平台的应答无法识别(HTTP 200)");
    QTest::newRow("hangs") << Way::Hangs << QStringLiteral("平台无应答");
}

// The top levels of the production tree's spaces do not come at the login. The tree says that
// they load while they are on their way, and why they did not come, in both themes; the arrow of
// 公共空间 asks for them again. Once the platform answers, 刷新 brings them, and the words go.
void TestStartupAnswers::treeSaysWhyItsSpacesAreMissing()
{
    QFETCH(Way, way);
    QFETCH(QString, reason);

    m_way = way;
    m_failing = [](const FakePlatformServer::Request &request) { return request.path == kFoldersPath; };
    // The platform's return is awaited until the case lets it come.
    PlatformOutage::setProbeMsForTesting(10 * 60 * 1000);
    QVERIFY(startSession());
    QQuickItem *page = showProductionLibrary();
    QVERIFY(page);
    QQuickItem *line = itemNamed(page, QStringLiteral("treeRootsState"));
    QVERIFY(line);
    const QString failed = QStringLiteral("文件夹加载失败：%1。请点击“刷新”重试").arg(reason);
    const auto says = [line] { return line->isVisible() ? line->property("text").toString() : QString(); };
    QTRY_COMPARE_WITH_TIMEOUT(says(), failed, kTimeoutMs);
    // Below the rows, inside the tree's panel, readable in both themes.
    QQuickItem *tree = itemNamed(page, QStringLiteral("folderTreeView"));
    QQuickItem *view = tree->parentItem();
    const QRectF shownAt = line->mapRectToItem(view, QRectF(0, 0, line->width(), line->height()));
    QVERIFY(view->contains(shownAt.topLeft()) && view->contains(shownAt.bottomRight() - QPointF(1, 1)));
    QVERIFY(line->mapToItem(tree, QPointF(0, 0)).y() >= 3 * 35);
    QSet<QRgb> grounds;
    for (int theme : {0, 1}) {
        documentValue(QStringLiteral("G.root.config.currentTheme = %1").arg(theme));
        const QColor text = line->property("color").value<QColor>();
        const QColor ground = view->property("color").value<QColor>();
        grounds.insert(ground.rgb());
        const auto luminance = [](const QColor &c) {
            const auto channel = [](qreal v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
        };
        const qreal a = luminance(text), b = luminance(ground);
        const qreal contrast = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
        QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("theme %1: %2 on %3").arg(theme).arg(text.name(), ground.name())));
    }
    documentValue(QStringLiteral("G.root.config.currentTheme = 0"));
    QCOMPARE(grounds.size(), 2);

    // The arrow of 公共空间 asks for its folders again.
    const int asked = requestsTo(kFoldersPath);
    QQuickItem *arrow = treeArrow(page, QStringLiteral("_PUBLIC_DOMAIN_"));
    QVERIFY(arrow);
    click(arrow);
    QTRY_VERIFY_WITH_TIMEOUT(requestsTo(kFoldersPath) > asked, kTimeoutMs);
    if (way == Way::Hangs)
        QCOMPARE(says(), QStringLiteral("正在加载文件夹…"));
    QTRY_COMPARE_WITH_TIMEOUT(says(), failed, kTimeoutMs);

    // The platform answers; 刷新 asks, as the words say.
    m_failing = nullptr;
    QQuickItem *refresh = itemNamed(page, QStringLiteral("refreshButton"));
    QVERIFY(refresh);
    click(refresh);
    QVERIFY(treeRow(page, QStringLiteral("宣传片")));
    QTRY_COMPARE_WITH_TIMEOUT(says(), QString(), kTimeoutMs);
}

void TestStartupAnswers::shownListingComesWithThePlatform_data()
{
    QTest::addColumn<Way>("way");
    // What the user has the page show while the platform fails: 公共空间 ("folder"), a search in
    // it ("search"), or 公共空间 and then 目录树 ("another").
    QTest::addColumn<QString>("shown");
    QTest::newRow("away, 公共空间") << Way::Away << QStringLiteral("folder");
    QTest::newRow("hangs, 公共空间") << Way::Hangs << QStringLiteral("folder");
    QTest::newRow("gateway 503, 公共空间") << Way::Gateway << QStringLiteral("folder");
    QTest::newRow("error page, 公共空间") << Way::ErrorPage << QStringLiteral("folder");
    QTest::newRow("text that is no answer, 公共空间") << Way::Garbage << QStringLiteral("folder");
    QTest::newRow("away, a search in 公共空间") << Way::Away << QStringLiteral("search");
    QTest::newRow("away, 公共空间 and then 目录树") << Way::Away << QStringLiteral("another");
}

// The whole platform fails from the start while the user has the production library show a
// folder or a search: the list and the storage line say why they are empty. Once the platform
// answers, what the page shows comes by itself, the list showing its wait meanwhile: the page of
// the listing shown last and its folder's space, and nothing the user left. A clip of it can be
// downloaded at once.
void TestStartupAnswers::shownListingComesWithThePlatform()
{
    QFETCH(Way, way);
    QFETCH(QString, shown);

    m_way = way;
    m_failing = [](const FakePlatformServer::Request &) { return true; };
    if (way == Way::Away) {
        m_server.stop();
        m_serverDown = true;
    }
    // Only the platform that never answers makes the requests wait less.
    if (way == Way::Hangs)
        WebNet::setTimeoutCapForTesting(1000);
    QVERIFY(startSession());
    QQuickItem *page = showProductionLibrary();
    QVERIFY(page);
    QQuickItem *fileList = itemNamed(page, QStringLiteral("resoureLibFileListObjectName"));
    QVERIFY(fileList);
    QQuickItem *failed = itemNamed(fileList, QStringLiteral("listingFailedText"));
    QQuickItem *waiting = itemNamed(fileList, QStringLiteral("listingWaitText"));
    QQuickItem *storage = itemNamed(page, QStringLiteral("treeStorageText"));
    QVERIFY(failed && waiting && storage);
    const auto listedIds = [fileList] {
        QStringList ids;
        for (const QVariant &item : fileList->property("resourceFileList").toList())
            ids << item.toMap().value(QStringLiteral("id")).toString();
        return ids;
    };
    const auto storageText = [storage] { return storage->property("text").toString(); };

    QQuickItem *publicSpace = treeRow(page, QStringLiteral("公共空间"));
    QVERIFY(publicSpace);
    int failures = m_log->count("listing failed, folder:");
    click(publicSpace);
    QTRY_VERIFY_WITH_TIMEOUT(m_log->count("listing failed, folder:") > failures, kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(failed->isVisible(), kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(storageText().startsWith(QStringLiteral("空间使用情况获取失败：")), kTimeoutMs);
    Clip expected = kPublicClip;
    if (shown == QLatin1String("search")) {
        QQuickItem *field = itemNamed(page, QStringLiteral("keyWordsInput"));
        QVERIFY(field);
        click(field);
        typeText(kKeyword);
        QTRY_COMPARE(field->property("text").toString(), kKeyword);
        failures = m_log->count("listing failed, folder:");
        QTest::keyClick(m_launcher.window(), Qt::Key_Return);
        expected = kFoundClip;
    } else if (shown == QLatin1String("another")) {
        QQuickItem *arrow = treeArrow(page, QStringLiteral("_PERSON_DOMAIN_"));
        QVERIFY(arrow);
        click(arrow);
        QQuickItem *own = treeRow(page, QStringLiteral("目录树"));
        QVERIFY(own);
        failures = m_log->count("listing failed, folder:");
        click(own);
        expected = kOwnClip;
        // The personal space has no storage line.
        QTRY_COMPARE(storageText(), QString());
    }
    QTRY_VERIFY_WITH_TIMEOUT(m_log->count("listing failed, folder:") > failures, kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(failed->isVisible(), kTimeoutMs);
    QVERIFY(listedIds().isEmpty());

    // The platform answers; its searches take a while, so that the wait can be seen.
    m_listingDelayMs = 1500;
    m_server.clearRequests();
    m_failing = nullptr;
    WebNet::setTimeoutCapForTesting(8000);
    if (way == Way::Away) {
        QVERIFY(m_server.start(m_port));
        m_serverDown = false;
    }
    QTRY_VERIFY_WITH_TIMEOUT(waiting->isVisible() && !failed->isVisible(), kTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(listedIds(), QStringList{QString::fromLatin1(expected.id)}, kTimeoutMs);
    QVERIFY(!failed->isVisible());
    QVERIFY(!waiting->isVisible());
    if (shown == QLatin1String("another")) {
        QCOMPARE(storageText(), QString());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(storageText(), QStringLiteral("空间使用占比3.00G/10.00G"), kTimeoutMs);
    }
    // Only what the page shows was asked for again.
    QVERIFY(settled());
    QCOMPARE(searchesOf(QStringLiteral("_PUBLIC_DOMAIN_"), false), shown == QLatin1String("folder") ? 1 : 0);
    QCOMPARE(searchesOf(QStringLiteral("_PUBLIC_DOMAIN_"), true), shown == QLatin1String("search") ? 1 : 0);
    QCOMPARE(searchesOf(kUser, false), shown == QLatin1String("another") ? 1 : 0);
    QCOMPARE(requestsTo(kPublicSpacePath), shown == QLatin1String("another") ? 0 : 1);

    // 下载 on the clip's card.
    QTRY_VERIFY_WITH_TIMEOUT(documentValue(QStringLiteral("QresModel.canDownloadFile(G.currentDomainType)")).toBool(),
                             kTimeoutMs);
    QQuickItem *card = shownItem(fileList, [&expected](QQuickItem *item) {
        return item->objectName() == QLatin1String("thumbCard")
               && shownItem(item, [&expected](QQuickItem *text) {
                      return text->property("text").toString() == QString::fromUtf8(expected.name);
                  });
    });
    QVERIFY(card);
    QQuickItem *mark = shownItem(card, [](QQuickItem *item) { return item->objectName() == QLatin1String("downloadMark"); });
    QVERIFY(mark);
    click(mark);
    QTRY_COMPARE_WITH_TIMEOUT(downloadStatus(QString::fromLatin1(expected.id)), 5, kTimeoutMs);
    QVERIFY(lastToast() != QStringLiteral("当前无下载权限！"));
}

// A listing and a folder space that the platform refuses with its own words are not asked for
// again by themselves, while the platform answers other questions: the list keeps saying why.
void TestStartupAnswers::refusedListingIsNotAskedAgain()
{
    m_way = Way::Refusal;
    // The operation groups stay missing, so that the platform is asked whether it answers.
    m_failing = [](const FakePlatformServer::Request &request) {
        return request.path == kSearchPath || request.path == kPublicSpacePath || request.path == kGroupsPath;
    };
    QVERIFY(startSession());
    QQuickItem *page = showProductionLibrary();
    QVERIFY(page);
    QQuickItem *failed = itemNamed(page, QStringLiteral("listingFailedText"));
    QQuickItem *storage = itemNamed(page, QStringLiteral("treeStorageText"));
    QVERIFY(failed && storage);
    QQuickItem *publicSpace = treeRow(page, QStringLiteral("公共空间"));
    QVERIFY(publicSpace);
    click(publicSpace);
    QTRY_VERIFY_WITH_TIMEOUT(failed->isVisible(), kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(storage->property("text").toString().startsWith(QStringLiteral("空间使用情况获取失败：")),
                             kTimeoutMs);
    QVERIFY(settled());
    const int listings = requestsTo(kSearchPath);
    const int spaces = requestsTo(kPublicSpacePath);

    const int probes = requestsTo(kHeartBeatPath);
    QTRY_VERIFY_WITH_TIMEOUT(requestsTo(kHeartBeatPath) >= probes + 2, kTimeoutMs);
    QVERIFY(settled());
    QCOMPARE(requestsTo(kSearchPath), listings);
    QCOMPARE(requestsTo(kPublicSpacePath), spaces);
    QVERIFY(failed->isVisible());
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestStartupAnswers test;
    QTEST_SET_MAIN_SOURCE_PATH
    return TestParts::exec(&test, argc, argv);
}
#include "tst_startupanswers.moc"
