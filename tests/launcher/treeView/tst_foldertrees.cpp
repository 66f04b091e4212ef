/*
 * Drives two folder-tree models, QTreeModel and AssetTreeModel, through their shared
 * FolderTreeModel interface against a FakePlatformServer whose routes answer container,
 * favourites, search, storage and share requests. Each test builds a Trees fixture: a QML engine
 * whose loads pass through MainDocumentRedirect, the BaseSlotsClass shell, both models under
 * QAbstractItemModelTester, and a QSignalSpy on the test window's recorded signal. init() resets
 * the login globals, the m_containers replies and the server's routes and requests before every
 * test function and data row. loginAndLoad() then emits loginFinish, waits for the first loads and
 * the favourites, and clears the request and call records. After that, tests call the models
 * directly and compare rows, emitted signals, recorded window calls and the requests sent.
 */
#include "baseslotsclass.h"
#include "fakeplatformserver.h"
#include "global.h"
#include "logcapture.h"
#include "loginuser.h"
#include "maindocumentredirect.h"
#include "networkhelper.h"
#include "treeView/assettreemodel.h"
#include "treeView/qtreemodel.h"
#include "webnet.h"
#include "waits.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QJsonDocument>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

// Both folder trees with the real shell object, a stand-in main window that records the calls
// the trees make through the shell, and the fake platform answering the tree requests. Every
// tree runs under QAbstractItemModelTester.

namespace {

// Request paths the routes and the requestsTo() counts share, so a route and a count written with
// the same constant always refer to the same endpoint.
const QString kContainerPath = QStringLiteral("/resourcemanagerservice/api/resource/container/get");
const QString kSearchPath = QStringLiteral("/resourcemanagerservice/api/search");
const QString kUserFolderPath = QStringLiteral("/vun/api/user/folder");

// QJsonDocument::fromJson yields a null document for malformed text, and array() of anything that
// is not an array is empty, so a typo in a fixture turns silently into an empty list rather than
// failing.
QJsonArray jsonArray(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).array();
}

// Same as jsonArray: malformed text or a non-object document gives an empty QJsonObject, which
// some cases would then compare against.
QJsonObject jsonObject(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Folder records as the request layer hands them over, from {id, name, domainType,
// hasChildren, domainId, children}.
struct Folders
{
    // The list is filled on construction and handed to clearFolderList when the holder is
    // destroyed; tests that only need the call wrap the holder in a block so it ends right after
    // LoadChildFolderFinished.
    explicit Folders(const QJsonArray &json) { fill(json, list); }
    ~Folders() { clearFolderList(list); }
    // The list holds raw pointers made with new in fill(), so a copy would hand the same nodes to
    // clearFolderList twice.
    Q_DISABLE_COPY(Folders)

    static void fill(const QJsonArray &json, SResFolderListAry &target)
    {
        // One node per JSON entry, built depth-first, so nested "children" arrays become nested
        // SResFolderList records in the same order.
        for (const QJsonValue &value : json) {
            auto *node = new SResFolderList;
            node->id = value[QStringLiteral("id")].toString();
            // A missing name falls back to the id, which is why entries such as {"id":"a"} show up
            // as the row "a:a" in the merge cases.
            node->name = value[QStringLiteral("name")].toString(node->id);
            node->domainType = value[QStringLiteral("domainType")].toInt();
            node->domainId = value[QStringLiteral("domainId")].toString();
            // A missing "children" key gives an empty array, so the recursion stops at leaves
            // without a special case.
            fill(value[QStringLiteral("children")].toArray(), node->children);
            // Either flag makes the node expandable: pub1 in the public-space reply has no
            // hasChildren key but carries pub2, so it is marked as having children.
            node->hasChildren = value[QStringLiteral("hasChildren")].toBool() || !node->children.isEmpty();
            // Appended in reply order, so row order in the model can be checked against the order
            // in the JSON.
            target.append(node);
        }
    }
    SResFolderListAry list;
};

// Members are built in declaration order and destroyed in reverse: redirect before the engine that
// uses it, the engine before the shell that gets its address, the shell before both models, and
// the testers only once their models exist; the constructor body runs after all of them.
struct Trees
{
    Trees()
    {
        // Installed before shell.initUI() so that what the shell loads passes through redirect,
        // which holds the TREE_WINDOW_QML file URL.
        engine.setUrlInterceptor(&redirect);
        shell.initUI();
        // The window is found by object name among all top-level windows; with several matches the
        // last one wins, and with none window stays null.
        for (QWindow *w : QGuiApplication::topLevelWindows()) {
            if (w->objectName() == QLatin1String("treeTestWindow"))
                window = w;
        }
        // Without a window there is no spy, so callsOf() returns nothing and loginAndLoad() fails
        // at its QVERIFY.
        if (window)
            calls = std::make_unique<QSignalSpy>(window, SIGNAL(recorded(QString, QString)));
    }

    // Arguments of each recorded call of func, in order.
    QList<QJsonArray> callsOf(const QString &func) const
    {
        // Each spy entry is [function name, JSON text of its arguments]; the text is parsed back
        // into an array, and text that is not a JSON array gives an empty array for that call.
        QList<QJsonArray> out;
        if (!calls)
            return out;
        // Calls are kept in emission order, so first() and last() on the result refer to the
        // earliest and latest calls of func.
        for (const QList<QVariant> &call : *calls) {
            if (call.at(0).toString() == func)
                out.append(QJsonDocument::fromJson(call.at(1).toString().toUtf8()).array());
        }
        return out;
    }

    MainDocumentRedirect redirect{QUrl::fromLocalFile(QStringLiteral(TREE_WINDOW_QML))};
    QQmlApplicationEngine engine;
    // The shell receives the running application cast to QApplication; qobject_cast yields null if
    // the instance is not a QApplication.
    BaseSlotsClass shell{qobject_cast<QApplication *>(QCoreApplication::instance()), &engine};
    QTreeModel tree{&shell};
    AssetTreeModel asset{&shell};
    // QtTest reporting makes any consistency breach the tester sees, such as a bad rowsInserted
    // range or parent, fail the running test function, so every test also checks the models'
    // signals.
    QAbstractItemModelTester treeTester{&tree, QAbstractItemModelTester::FailureReportingMode::QtTest};
    QAbstractItemModelTester assetTester{&asset, QAbstractItemModelTester::FailureReportingMode::QtTest};
    QWindow *window = nullptr;
    std::unique_ptr<QSignalSpy> calls;
};

// Only "asset" picks the asset library; every other value, including "tree" and "production" used
// by the data rows, picks the production QTreeModel.
FolderTreeModel &modelOf(Trees &t, const QString &which)
{
    return which == QLatin1String("asset") ? static_cast<FolderTreeModel &>(t.asset) : t.tree;
}

// NodeNameRole holds "id;name", and the id is the part before the first ';', e.g.
// "_PUBLIC_DOMAIN_;公共空间" gives "_PUBLIC_DOMAIN_"; an invalid index gives an empty string.
QString idOf(const QModelIndex &index)
{
    return index.data(FolderTreeModel::NodeNameRole).toString().section(QLatin1Char(';'), 0, 0);
}

// "id:name" of each child row of a folder, through the model's own interface.
QStringList childRows(FolderTreeModel &model, const QString &folderId)
{
    // An empty id means the top level; an unknown id also gives an invalid index, since
    // folderIdToModelIndex("nope") is invalid, so the top-level rows would be listed for it.
    const QModelIndex parent = folderId.isEmpty() ? QModelIndex() : model.folderIdToModelIndex(folderId);
    QStringList rows;
    for (int r = 0; r < model.rowCount(parent); ++r)
        rows << model.index(r, 0, parent).data(FolderTreeModel::NodeNameRole).toString().replace(';', ':');
    return rows;
}

// Builds one expected path entry as the models send it: the id appears as both "id" and
// "folderId", and the name is padded with one space on each side, e.g. "公共一" becomes " 公共一 ", so
// comparisons need the exact padding.
QJsonObject pathEntry(const QString &id, const QString &name, int type, const QString &domainId, bool canUpload)
{
    const QString padded = QLatin1Char(' ') + name + QLatin1Char(' ');
    return QJsonObject{{"id", id},           {"folderId", id},       {"originName", padded}, {"folderName", padded},
                       {"domainType", type}, {"domainId", domainId}, {"canUpload", canUpload}};
}

// Each request becomes "METHOD rawTarget" with its query string kept; clickActions cuts the query
// off, while folderOpenedInFileList compares the full lines.
QStringList requestLines(const QList<FakePlatformServer::Request> &requests)
{
    QStringList lines;
    for (const FakePlatformServer::Request &r : requests)
        lines << QString::fromLatin1(r.method) + QLatin1Char(' ') + QString::fromLatin1(r.rawTarget);
    return lines;
}

} // namespace

// Qt Test runs the private slots in declaration order and feeds each slot from its _data slot, one
// run per row, with init() before every run.
class TestFolderTrees : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void treeItemOperations();
    void modelBasics();
    void skeletonAfterLogin();
    void projectSpaceAppearsWithFirstProjects();
    void rootsThatDidNotComeAreAskedAgain();
    void rootsStateFollowsTheirLoads_data();
    void rootsStateFollowsTheirLoads();
    void mergeChildFolders_data();
    void mergeChildFolders();
    void clickPathAndJson_data();
    void clickPathAndJson();
    void clickActions_data();
    void clickActions();
    void spaceAskedOncePerFolder();
    void folderOpenedInFileList_data();
    void folderOpenedInFileList();
    void expandAndRefresh();
    void refreshWaitsForAnOpenedPublicSpace();
    void idsToRootAndGroupDomain_data();
    void idsToRootAndGroupDomain();
    void logoutEmptiesLoadedFolders();
    void reviewRules_data();
    void reviewRules();
    void submitCensor_data();
    void submitCensor();
    void callableFromQml();

private:
    // Logs in and waits until the first loads of both trees and the favourites have merged.
    void loginAndLoad(Trees &t, QList<FakePlatformServer::Request> *sent = nullptr);

    // One server serves the whole run: started once in initTestCase, while init() clears and
    // rebuilds its routes and requests for each test.
    FakePlatformServer m_server;
    // The container route reads this hash through this at request time, so a test that edits it
    // after init, as expandAndRefresh does for P1, changes the replies that follow.
    QHash<QString, QJsonArray> m_containers; // children by parent id
    // Created once and cleared in every init(), so each test starts with an empty capture.
    std::unique_ptr<LogCapture> m_log;
};

void TestFolderTrees::initTestCase()
{
    // The server must be listening before hostAddress is taken from it, otherwise every later test
    // has no base URL to send to.
    QVERIFY(m_server.start());
    // The global hostAddress points the request layer at the local server for every test.
    hostAddress = m_server.baseUrl();
    // The shell object's viewer link on free ports.
    BaseSlotsClass::setUdpPortsForTesting(0, 0);
    WebNet::setTimeoutCapForTesting(0);
    loginMode = 0;
    m_log = std::make_unique<LogCapture>();
}

void TestFolderTrees::cleanupTestCase()
{
    WebNet::setTimeoutCapForTesting(0);
}

// Runs before each test function and each data row; rootsThatDidNotComeAreAskedAgain and
// rootsStateFollowsTheirLoads also call it mid-test to restore the normal routes after failing
// ones.
void TestFolderTrees::init()
{
    // These values appear in request bodies and queries (userId=u1, tenantId=t1) and in built-in
    // ids such as "u1_MY_FAVORITE", and logoutEmptiesLoadedFolders clears some of them, so they
    // are set again here.
    loginUser->userId = QStringLiteral("u1");
    loginUser->tenantId = QStringLiteral("t1");
    loginUser->userName = QStringLiteral("用户一");
    // Default source system for every test; reviewRules overrides it per row before building its
    // fixture.
    sourceSystem = 1;
    m_log->clear();
    // Children per parent id: the public and project replies already carry a second level (pub1
    // with pub2, P1 with g18 and p2, p2 with p3), and the entries for pub1, as1 and as2 answer
    // later loads of those folders directly.
    m_containers = {
        {"_PUBLIC_DOMAIN_", jsonArray(R"([{"id":"pub1","name":"公共一","domainType":0,"domainId":"_PUBLIC_DOMAIN_",
            "children":[{"id":"pub2","name":"公共二","domainType":0,"domainId":"_PUBLIC_DOMAIN_"}]}])")},
        {"_GROUP_DOMAIN_", jsonArray(R"([{"id":"P1","name":"项目一","domainType":1,"domainId":"D1","children":[
            {"id":"g18","name":"组共享","domainType":18,"domainId":"D1"},
            {"id":"p2","name":"项目子","domainType":1,"domainId":"D1",
             "children":[{"id":"p3","name":"项目孙","domainType":1,"domainId":"D1"}]}]}])")},
        {"LIBRARY_PUBLIC_DOMAIN_", jsonArray(R"([{"id":"as1","name":"资产一","domainType":4,"domainId":"L",
            "children":[{"id":"as2","name":"资产二","domainType":4,"domainId":"L"}]}])")},
        {"pub1", jsonArray(R"([{"id":"pub2","name":"公共二","domainType":0,"domainId":"_PUBLIC_DOMAIN_"}])")},
        {"as1", jsonArray(R"([{"id":"as2","name":"资产二","domainType":4,"domainId":"L"}])")},
        {"as2", jsonArray(R"([{"id":"as3","name":"资产三","domainType":4,"domainId":"L"}])")},
    };
    // Routes and recorded requests survive between tests on the shared server, so both are cleared
    // before the routes are set up again.
    m_server.clearRoutes();
    m_server.clearRequests();
    // The reply wraps the children for the body's parentId as containerList[0].children; e.g.
    // parentId "pub1" gives {"containerList":[{"children":[{"id":"pub2",...}]}]}, and an unknown
    // parent gets an empty children array from QHash::value.
    m_server.route("POST", kContainerPath, [this](const FakePlatformServer::Request &request) {
        const QString parentId = QJsonDocument::fromJson(request.body).object().value("parentId").toString();
        FakePlatformServer::Reply reply;
        reply.body = QJsonDocument(QJsonObject{{"containerList",
                                                QJsonArray{QJsonObject{{"children", m_containers.value(parentId)}}}}})
                         .toJson(QJsonDocument::Compact);
        return reply;
    });
    // A single favourite folder, so opening u1_MY_FAVORITE yields exactly one row, the count
    // loginAndLoad waits for.
    m_server.routeJson("GET", kUserFolderPath, R"({"userFolderList":[{"id":"fav1","name":"收藏夹一"}]})");
    // Searches always answer with no items, so clicks that search never add anything to the trees.
    m_server.routeJson("POST", kSearchPath, R"({"totalCount":0,"itemList":[]})");
    // Any storage path answers 5 used of 50, which folderSpaceSig reports as {5.0, 50.0} for
    // folders that ask for their space.
    m_server.routeJson("GET", "/storagemanagerservice/api/storage/space/*",
                       R"({"storageList":[{"usedSpace":5,"totalSpace":50}]})");
    m_server.routeJson("POST", "/resourcemanagerservice/api/resource/getAllShareByUser", R"({})");
    m_server.routeJson("POST", "/resourcemanagerservice/api/resource/getGroupShareFolder", R"({})");
}

// Needs a fixture whose window was found; on return both the server's request list and the
// recorded window calls are empty, so later counts cover only what the test itself triggers.
void TestFolderTrees::loginAndLoad(Trees &t, QList<FakePlatformServer::Request> *sent)
{
    QVERIFY(t.window);
    // The spies are created before loginFinish is emitted so that no openFolder signal sent during
    // the login is missed.
    QSignalSpy treeOpened(&t.tree, &QTreeModel::openFolder);
    QSignalSpy assetOpened(&t.asset, &AssetTreeModel::openFolder);
    emit t.shell.loginFinish();
    // Public space and project space open; the asset root opens.
    QTRY_COMPARE(treeOpened.count(), m_containers.value("_GROUP_DOMAIN_").isEmpty() ? 1 : 2);
    QTRY_COMPARE(assetOpened.count(), 1);
    // The favourites are not loaded by the login; expanding them sends the user-folder GET, and
    // the wait below ends once fav1 has arrived.
    t.tree.expandItem(t.tree.folderIdToModelIndex("u1_MY_FAVORITE"));
    QTRY_COMPARE(t.tree.rowCount(t.tree.folderIdToModelIndex("u1_MY_FAVORITE")), 1);
    // The requests are copied out before they are cleared, for skeletonAfterLogin to inspect.
    if (sent)
        *sent = m_server.requests();
    m_server.clearRequests();
    if (t.calls)
        t.calls->clear();
}

// Exercises QTreeItem without a model: insert positions, bounds, data columns, row lookup,
// depth-first search and removal.
void TestFolderTrees::treeItemOperations()
{
    // The parent lives on the stack while the children are made with new; the test deletes b
    // itself once it has been removed and leaves the rest with parent.
    QTreeItem parent({false, "p", "P", 1, true, "D"});
    auto *a = new QTreeItem({false, "a", "A", 1, false, "D"});
    auto *b = new QTreeItem({false, "b", "B", 1, false, "D"});
    auto *c = new QTreeItem({false, "c", "C", 1, false, "D"});
    parent.appendChild(a);
    parent.appendChild(b);
    parent.setGroupTopFolder(true);
    // Worked positions: children a, b; once parent is a group top folder, inserting c at 0 lands
    // at row 2, after a and b.
    parent.insertChild(0, c); // below a project's top folder: after the two group shares
    QCOMPARE(parent.child(2), c);
    auto *d = new QTreeItem({false, "d", "D", 1, false, "D"});
    // With three children, position 7 appends, so d sits at row 3.
    parent.insertChild(7, d); // past the end
    QCOMPARE(parent.child(3), d);
    auto *e = new QTreeItem({false, "e", "E", 1, false, "D"});
    // After the prepend the rows are e, a, b, c, d, so valid rows run 0 to 4 and both -1 and 5
    // give nullptr.
    parent.prependChild(e);
    QCOMPARE(parent.child(0), e);
    QCOMPARE(parent.child(-1), nullptr);
    QCOMPARE(parent.child(5), nullptr);

    // Column 6 is outside the item's data, so reading gives an empty QVariant and writing is
    // refused, as is column -1; column 1 holds the name.
    QCOMPARE(parent.data(6), QVariant());
    QVERIFY(!parent.setData(6, 1));
    QVERIFY(!parent.setData(-1, 1));
    QVERIFY(parent.setData(1, "p2"));
    QCOMPARE(parent.name(), QStringLiteral("p2"));

    // A constructor does not register with the parent.
    QTreeItem orphan({false, "o", "O"}, &parent);
    QCOMPARE(orphan.row(), -1);
    // An item without a registered parent reports row 0.
    QCOMPARE(parent.row(), 0);

    // Depth-first: a child's subtree before the child itself, children in order.
    auto *deep = new QTreeItem({false, "x", "B", 1, false, "D"});
    // deep's third entry is "B", the same as b's, yet deep is returned: a's subtree is searched
    // before the later sibling b.
    a->appendChild(deep);
    QCOMPARE(parent.findChildById("B", QString()), deep);
    QCOMPARE(parent.findChildById(QString(), "c"), c);
    // The search covers descendants only: "P" is the parent's own third entry and still gives
    // nullptr.
    QCOMPARE(parent.findChildById("P", QString()), nullptr);
    // Two empty keys match nothing rather than the first child.
    QCOMPARE(parent.findChildById(QString(), QString()), nullptr);

    // Removal reports success once; the second call finds b no longer listed and returns false.
    QVERIFY(parent.removeChild(b));
    QVERIFY(!parent.removeChild(b));
    delete b;
    parent.removeChildren();
    QCOMPARE(parent.childCount(), 0);
}

// Before the login the model has no roles, no rows and three columns at the top level; the checks
// after the login cover indexes, columns, flags and children.
void TestFolderTrees::modelBasics()
{
    Trees t;
    QVERIFY(t.tree.roleNames().isEmpty());
    QCOMPARE(t.tree.columnCount(), 3);
    QVERIFY(!t.tree.hasChildren());
    loginAndLoad(t);

    // Role numbers are Qt::UserRole + 1 and + 2.
    QCOMPARE(t.tree.roleNames(), (QHash<int, QByteArray>{{257, "nodeSelectState"}, {258, "nodeName"}}));
    const QModelIndex pub = t.tree.folderIdToModelIndex("_PUBLIC_DOMAIN_");
    // The public space is the third top-level row, after _GLOBAL_DOMAIN_ and _PERSON_DOMAIN_.
    QCOMPARE(pub.row(), 2);
    QCOMPARE(pub.data(257).toString(), QStringLiteral("_PUBLIC_DOMAIN_;公共空间"));
    // Both roles give the same "id;name" text, and column 2 of a row gives the same as column 0.
    QCOMPARE(t.tree.index(2, 2).data(258), pub.data(257));
    QCOMPARE(pub.data(Qt::DisplayRole), QVariant());
    // A valid parent reports six columns while the top level reports three.
    QCOMPARE(t.tree.columnCount(pub), 6);
    QCOMPARE(t.tree.rowCount(pub), 1);
    // Only column 0 carries children: column 1 of the public-space row has none even though the
    // folder does.
    QCOMPARE(t.tree.rowCount(t.tree.index(2, 1)), 0);
    // 33 is Qt::ItemIsSelectable (1) together with Qt::ItemIsEnabled (32); the invalid top-level
    // index has no flags.
    QCOMPARE(int(t.tree.flags(pub)), 33);
    QCOMPARE(int(t.tree.flags(QModelIndex())), 0);
    QVERIFY(t.tree.hasChildren(pub));
    QVERIFY(!t.tree.hasChildren(t.tree.folderIdToModelIndex("_GLOBAL_DOMAIN_")));
    QVERIFY(t.tree.hasChildren()); // the root has rows
    // There are only four top-level rows, so row 9 gives an invalid index rather than a crash.
    QVERIFY(!t.tree.index(9, 0).isValid());
    QVERIFY(!t.tree.folderIdToModelIndex("nope").isValid());
    QCOMPARE(t.tree.transeQModelIndexToJson(QModelIndex()), QJsonObject());
    QCOMPARE(t.tree.model(), static_cast<QAbstractItemModel *>(&t.tree));
    // Called without a check of its own; the model testers still watch any signals it sends.
    t.tree.setCurrentIndex(pub);
}

void TestFolderTrees::skeletonAfterLogin()
{
    Trees t;
    // Spies made before the login so that the single initTree of each model is counted.
    QSignalSpy treeInit(&t.tree, &QTreeModel::initTree);
    QSignalSpy assetInit(&t.asset, &AssetTreeModel::initTree);
    QList<FakePlatformServer::Request> sent;
    loginAndLoad(t, &sent);
    // The first loads of both trees, then the favourites opened by the test.
    QStringList bodies;
    QStringList folderLoads;
    // Only container bodies and favourites targets are kept; the other requests made during the
    // login are ignored here.
    for (const FakePlatformServer::Request &r : sent) {
        if (r.path == kContainerPath)
            bodies << QString::fromUtf8(QJsonDocument::fromJson(r.body).toJson(QJsonDocument::Compact));
        else if (r.path == kUserFolderPath)
            folderLoads << QString::fromLatin1(r.rawTarget);
    }
    QCOMPARE(folderLoads, QStringList{"/vun/api/user/folder?userId=u1&parentId=u1_MY_FAVORITE&tenantId=t1"});
    // The three root loads may reach the server in any order, so the bodies are sorted before
    // comparing.
    bodies.sort();
    // Each root load asks for one level only ("recursively":false) with the user and tenant from
    // init().
    QCOMPARE(bodies, (QStringList{
                         R"({"parentId":"LIBRARY_PUBLIC_DOMAIN_","recursively":false,"tenantId":"t1","userId":"u1"})",
                         R"({"parentId":"_GROUP_DOMAIN_","recursively":false,"tenantId":"t1","userId":"u1"})",
                         R"({"parentId":"_PUBLIC_DOMAIN_","recursively":false,"tenantId":"t1","userId":"u1"})"}));
    QCOMPARE(treeInit.count(), 1);
    QCOMPARE(assetInit.count(), 1);

    // The four top-level rows come in this fixed order whatever order the replies arrive in.
    QCOMPARE(childRows(t.tree, QString()), (QStringList{"_GLOBAL_DOMAIN_:全部空间", "_PERSON_DOMAIN_:个人空间",
                                                        "_PUBLIC_DOMAIN_:公共空间", "_GROUP_DOMAIN_:项目空间"}));
    QCOMPARE(childRows(t.tree, "_PERSON_DOMAIN_"),
             (QStringList{"u1:目录树", "u1_MY_SHARE:共享", "u1_MY_FAVORITE:收藏"}));
    QCOMPARE(childRows(t.tree, "u1_MY_SHARE"), (QStringList{"u1_share2Me:共享给我", "u1_share:我的共享"}));
    QCOMPARE(childRows(t.tree, "u1_MY_FAVORITE"), QStringList{"fav1:收藏夹一"});
    QCOMPARE(childRows(t.tree, "_PUBLIC_DOMAIN_"), QStringList{"pub1:公共一"});
    QCOMPARE(childRows(t.tree, "pub1"), QStringList{"pub2:公共二"});
    // P1's children come from the nested part of the _GROUP_DOMAIN_ reply, the group share first,
    // without a load of P1 itself.
    QCOMPARE(childRows(t.tree, "P1"), (QStringList{"g18:组共享", "p2:项目子"}));
    QCOMPARE(childRows(t.asset, QString()), QStringList{"LIBRARY_PUBLIC_DOMAIN_:公共空间"});
    QCOMPARE(childRows(t.asset, "LIBRARY_PUBLIC_DOMAIN_"), QStringList{"as1:资产一"});

    // Domain types and domain ids of the skeleton, through the tree item JSON and the path.
    const struct
    {
        const char *id;
        int type;
    } types[] = {{"_GLOBAL_DOMAIN_", 3}, {"_PERSON_DOMAIN_", 100}, {"u1", 2},  {"u1_MY_SHARE", 13},
                 {"u1_share2Me", 15},    {"u1_share", 14},         {"u1_MY_FAVORITE", 17}, {"_PUBLIC_DOMAIN_", 0},
                 {"_GROUP_DOMAIN_", 1}};
    for (const auto &row : types)
        QCOMPARE(t.tree.transeQModelIndexToJson(t.tree.folderIdToModelIndex(row.id)).value("domainType").toInt(),
                 row.type);
    // The asset library's single top-level row carries domain type 4.
    QCOMPARE(t.asset.transeQModelIndexToJson(t.asset.index(0, 0)).value("domainType").toInt(), 4);
    QVERIFY(!t.tree.hasChildren(t.tree.folderIdToModelIndex("u1_share")));
}

void TestFolderTrees::projectSpaceAppearsWithFirstProjects()
{
    // With no entry the project-space reply is empty, so that space is not shown: three top-level
    // rows.
    m_containers.remove("_GROUP_DOMAIN_");
    Trees t;
    loginAndLoad(t);
    QCOMPARE(t.tree.rowCount(), 3);

    QSignalSpy inserted(&t.tree, &QAbstractItemModel::rowsInserted);
    QSignalSpy opened(&t.tree, &QTreeModel::openFolder);
    {
        // An empty project list, an unknown parent and a child list for the all-spaces row must
        // each leave the tree untouched, with no rowsInserted.
        Folders none{QJsonArray()};
        t.tree.LoadChildFolderFinished(none.list, "_GROUP_DOMAIN_", true);
        Folders unknown{jsonArray(R"([{"id":"z"}])")};
        t.tree.LoadChildFolderFinished(unknown.list, "gone", true);
        t.tree.LoadChildFolderFinished(unknown.list, "_GLOBAL_DOMAIN_", true);
    }
    QCOMPARE(t.tree.rowCount(), 3);
    QCOMPARE(inserted.count(), 0);

    Folders projects{jsonArray(R"([{"id":"P9","name":"九","domainType":1,"domainId":"D9"}])")};
    // The first non-empty project list inserts the project-space row at top-level row 3 and opens
    // it once.
    t.tree.LoadChildFolderFinished(projects.list, "_GROUP_DOMAIN_", true);
    QCOMPARE(childRows(t.tree, QString()).value(3), QStringLiteral("_GROUP_DOMAIN_:项目空间"));
    QCOMPARE(inserted.first().at(1).toInt(), 3);
    QVERIFY(!inserted.first().at(0).toModelIndex().isValid());
    QCOMPARE(childRows(t.tree, "_GROUP_DOMAIN_"), QStringList{"P9:九"});
    QCOMPARE(opened.count(), 1);
    QCOMPARE(idOf(opened.first().at(0).toModelIndex()), QStringLiteral("_GROUP_DOMAIN_"));
    // A top project folder is its own project.
    QCOMPARE(t.tree.getGroupDomainId("P9"), QStringLiteral("P9"));

    // A sub-folder that repeats its project's id: the look-up finds it first and still ends.
    Folders echo{jsonArray(R"([{"id":"P9","name":"回声","domainType":1}])")};
    // The sub-folder named P9 sits below the project P9; the look-up still answers P9 and does not
    // loop.
    t.tree.LoadChildFolderFinished(echo.list, "P9", false);
    QCOMPARE(t.tree.getGroupDomainId("P9"), QStringLiteral("P9"));
}

// The top levels of 公共空间 and 项目空间 failed at the login (an error page): they are asked
// for again when the library asks for what it lacks, and only they.
void TestFolderTrees::rootsThatDidNotComeAreAskedAgain()
{
    FakePlatformServer::Reply failure;
    failure.status = 500;
    failure.contentType = "text/html;charset=UTF-8";
    failure.body = "<html><body>内部错误</body></html>";
    // Every container load now gets HTTP 500 with an HTML body, so none of the roots arrive.
    m_server.routeReply("POST", kContainerPath, failure);
    Trees t;
    QVERIFY(t.window);
    emit t.shell.loginFinish();
    // Three loads: public space, project space and the asset library's root.
    QTRY_COMPARE(m_server.requestsTo(kContainerPath).size(), 3); // with the asset library's root
    // Waits until every request has ended, so the checks below see the final state rather than one
    // still in flight.
    QTRY_COMPARE(NetworkHelper::liveCount(), 0);
    QCOMPARE(t.tree.rowCount(), 3); // no 项目空间
    QCOMPARE(childRows(t.tree, "_PUBLIC_DOMAIN_"), QStringList());

    // init() rebuilds the normal routes and also clears the recorded requests, so the counts below
    // start from zero.
    m_server.clearRoutes();
    init(); // the platform answers again
    // Only this model's missing roots are asked for again; the asset root belongs to the other
    // model, hence exactly two loads.
    t.tree.loadMissingRoots();
    QTRY_COMPARE(childRows(t.tree, QString()).value(3), QStringLiteral("_GROUP_DOMAIN_:项目空间"));
    QTRY_COMPARE(childRows(t.tree, "_PUBLIC_DOMAIN_"), QStringList{"pub1:公共一"});
    QCOMPARE(childRows(t.tree, "_GROUP_DOMAIN_"), QStringList{"P1:项目一"});
    QCOMPARE(m_server.requestsTo(kContainerPath).size(), 2);

    // With both roots loaded a second call sends nothing, so the count stays at 2.
    t.tree.loadMissingRoots();
    QTRY_COMPARE(NetworkHelper::liveCount(), 0);
    QCOMPARE(m_server.requestsTo(kContainerPath).size(), 2);
}

void TestFolderTrees::rootsStateFollowsTheirLoads_data()
{
    QTest::addColumn<QString>("which");
    // E.g. "_PUBLIC_DOMAIN_#2" answers the first public load and fails only the second, the one
    // the askAgain expansion sends.
    QTest::addColumn<QStringList>("failing"); // parent ids whose loads fail; "id#2": its second load
    QTest::addColumn<bool>("askAgain");       // 公共空间's arrow while its first load is on its way
    QTest::addColumn<QString>("failure");     // what the tree says afterwards
    // The failure text expected from the model once a root load got HTTP 500.
    const QString error = QStringLiteral("平台处理请求时出错(HTTP 500)");
    QTest::newRow("production, all come") << "tree" << QStringList() << false << QString();
    QTest::newRow("production, 项目空间 fails") << "tree" << QStringList{"_GROUP_DOMAIN_"} << false << error;
    QTest::newRow("production, 公共空间 fails twice") << "tree" << QStringList{"_PUBLIC_DOMAIN_"} << true
                                                                   << error;
    // The later load of 公共空间 fails after the first came: the space is there, and only
    // 项目空间 is missing.
    QTest::newRow("production, 公共空间 comes, its second load fails, 项目空间 fails")
        << "tree" << QStringList{"_PUBLIC_DOMAIN_#2", "_GROUP_DOMAIN_"} << true << error;
    QTest::newRow("asset library, all come") << "asset" << QStringList() << false << QString();
    QTest::newRow("asset library, its root fails") << "asset" << QStringList{"LIBRARY_PUBLIC_DOMAIN_"} << false
                                                   << error;
}

// What a tree tells its view of the top levels of its spaces: on their way from the login until
// every load of them ended, then why one did not come while one is missing, and nothing once
// all came.
void TestFolderTrees::rootsStateFollowsTheirLoads()
{
    QFETCH(QString, which);
    QFETCH(QStringList, failing);
    QFETCH(bool, askAgain);
    QFETCH(QString, failure);
    // A shared pointer so the per-parent load counter is shared by every copy of the route lambda
    // and outlives this scope's captures.
    auto loads = std::make_shared<QHash<QString, int>>();
    m_server.route("POST", kContainerPath, [this, failing, loads](const FakePlatformServer::Request &request) {
        const QString parentId = QJsonDocument::fromJson(request.body).object().value("parentId").toString();
        // Counts loads per parent: the first public load gets 1, the expansion's load 2.
        const int load = ++(*loads)[parentId];
        FakePlatformServer::Reply reply;
        // A bare id fails every load of that parent; an "id#n" entry fails only its n-th load.
        if (failing.contains(parentId) || failing.contains(parentId + QStringLiteral("#%1").arg(load))) {
            reply.status = 500;
            reply.contentType = "text/html;charset=UTF-8";
            reply.body = "<html><body>内部错误</body></html>";
            return reply;
        }
        reply.body = QJsonDocument(QJsonObject{{"containerList",
                                                QJsonArray{QJsonObject{{"children", m_containers.value(parentId)}}}}})
                         .toJson(QJsonDocument::Compact);
        return reply;
    });
    Trees t;
    QVERIFY(t.window);
    FolderTreeModel &model = modelOf(t, which);
    QSignalSpy changed(&model, &FolderTreeModel::rootsStateChanged);
    // Nothing is on its way before the login.
    QVERIFY(!model.rootsOnTheirWay());
    emit t.shell.loginFinish();
    // The state changes as soon as loginFinish is handled, before any reply.
    QVERIFY(model.rootsOnTheirWay());
    QCOMPARE(model.rootsFailure(), QString());
    if (askAgain)
        t.tree.expandItem(t.tree.folderIdToModelIndex(FolderTreeModel::kPublicDomain));
    QVERIFY(model.rootsOnTheirWay());
    QTRY_COMPARE(NetworkHelper::liveCount(), 0);
    QVERIFY(!model.rootsOnTheirWay());
    QCOMPARE(model.rootsFailure(), failure);
    // The roots count as loaded exactly when no failure text is left.
    QCOMPARE(model.rootsLoaded(), failure.isEmpty());
    QVERIFY(!changed.isEmpty());

    // Asked again once the platform answers: on their way, then nothing to say.
    if (failure.isEmpty())
        return;
    m_server.clearRoutes();
    init();
    // After a failure the same call asks again; the state is on its way at once and clears once
    // the replies merge.
    model.loadMissingRoots();
    QVERIFY(model.rootsOnTheirWay());
    QTRY_VERIFY(model.rootsLoaded());
    QVERIFY(!model.rootsOnTheirWay());
    QCOMPARE(model.rootsFailure(), QString());
}

void TestFolderTrees::mergeChildFolders_data()
{
    QTest::addColumn<QString>("parentId");
    QTest::addColumn<QJsonArray>("before");
    QTest::addColumn<QJsonArray>("reply");
    QTest::addColumn<QStringList>("after");
    // Row numbers from each rowsInserted signal, in order; "removed" counts rowsRemoved signals,
    // "changedIds" names the folder of each dataChanged signal.
    QTest::addColumn<QList<int>>("insertedRows");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QStringList>("changedIds");

    const QJsonArray abcd = jsonArray(R"([{"id":"a"},{"id":"b"},{"id":"c"},{"id":"d"}])");
    // b and c are gone from the reply, giving two removal signals, while a and d keep their nodes
    // and report a change each.
    QTest::newRow("stale neighbours are removed")
        << "pub1" << abcd << jsonArray(R"([{"id":"a"},{"id":"d"}])") << QStringList{"a:a", "d:d"} << QList<int>{}
        << 2 << QStringList{"a", "d"};
    QTest::newRow("known ids keep their nodes and take the new names")
        << "pub1" << jsonArray(R"([{"id":"a"},{"id":"b"}])") << jsonArray(R"([{"id":"a","name":"新"},{"id":"b"}])")
        << QStringList{"a:新", "b:b"} << QList<int>{} << 0 << QStringList{"a", "b"};
    QTest::newRow("a new first entry goes to row 0")
        << "pub1" << jsonArray(R"([{"id":"a"},{"id":"b"}])") << jsonArray(R"([{"id":"x"},{"id":"a"},{"id":"b"}])")
        << QStringList{"x:x", "a:a", "b:b"} << QList<int>{0} << 0 << QStringList{"x", "a", "b"};
    QTest::newRow("a new entry between two")
        << "pub1" << jsonArray(R"([{"id":"a"},{"id":"b"}])") << jsonArray(R"([{"id":"a"},{"id":"x"},{"id":"b"}])")
        << QStringList{"a:a", "x:x", "b:b"} << QList<int>{1} << 0 << QStringList{"a", "x", "b"};
    // Folders of domain types 18 and 19 stay though the reply omits them; only b, which is absent
    // and of neither type, is removed.
    QTest::newRow("group shares stay without being listed")
        << "pub1" << jsonArray(R"([{"id":"g","domainType":18},{"id":"h","domainType":19},{"id":"a"},{"id":"b"}])")
        << jsonArray(R"([{"id":"a"}])") << QStringList{"g:g", "h:h", "a:a"} << QList<int>{} << 1
        << QStringList{"a"};
    // P1 is a project top folder, so x, fourth in the reply (index 3), lands two rows further down
    // at row 5, after g18 and h.
    QTest::newRow("project top folder: a new entry lands after the group shares")
        << "P1"
        << jsonArray(R"([{"id":"g18","domainType":18},{"id":"h","domainType":19},{"id":"a"},{"id":"b"},{"id":"c"},
                         {"id":"d"}])")
        << jsonArray(R"([{"id":"a"},{"id":"b"},{"id":"c"},{"id":"x"},{"id":"d"}])")
        << QStringList{"g18:g18", "h:h", "a:a", "b:b", "c:c", "x:x", "d:d"} << QList<int>{5} << 0
        << QStringList{"a", "b", "c", "x", "d"};
    // m already sits under a, so the reply's m renames it there instead of adding a row under
    // pub1.
    QTest::newRow("a folder found deeper is changed where it is")
        << "pub1" << jsonArray(R"([{"id":"a","children":[{"id":"m"}]},{"id":"b"}])")
        << jsonArray(R"([{"id":"a"},{"id":"m","name":"新"}])") << QStringList{"a:a", "b:b"} << QList<int>{} << 0
        << QStringList{"a", "m"};
    QTest::newRow("an empty reply empties the folder")
        << "pub1" << jsonArray(R"([{"id":"a"},{"id":"b"}])") << QJsonArray() << QStringList{} << QList<int>{} << 2
        << QStringList{};
}

void TestFolderTrees::mergeChildFolders()
{
    QFETCH(QString, parentId);
    QFETCH(QJsonArray, before);
    QFETCH(QJsonArray, reply);
    QFETCH(QStringList, after);
    QFETCH(QList<int>, insertedRows);
    QFETCH(int, removed);
    QFETCH(QStringList, changedIds);

    Trees t;
    loginAndLoad(t);
    {
        // The first load replaces whatever the login put under the parent with the "before" list;
        // the holder ends with the block.
        Folders first{before};
        t.tree.LoadChildFolderFinished(first.list, parentId, false);
    }
    // Node pointers of the first load, used below to check that folders kept by the merge are the
    // same objects.
    QHash<QString, void *> nodes;
    for (int r = 0; r < t.tree.rowCount(t.tree.folderIdToModelIndex(parentId)); ++r) {
        const QModelIndex index = t.tree.index(r, 0, t.tree.folderIdToModelIndex(parentId));
        nodes.insert(idOf(index), index.internalPointer());
    }

    QSignalSpy inserted(&t.tree, &QAbstractItemModel::rowsInserted);
    QSignalSpy removedRows(&t.tree, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&t.tree, &QAbstractItemModel::dataChanged);
    Folders second{reply};
    // Spies are attached only now, so they count the merge of the second reply alone.
    t.tree.LoadChildFolderFinished(second.list, parentId, false);

    QCOMPARE(childRows(t.tree, parentId), after);
    QList<int> rows;
    for (const QList<QVariant> &args : inserted) {
        // Every insertion happens under the folder that was loaded.
        QCOMPARE(idOf(args.at(0).toModelIndex()), parentId);
        rows << args.at(1).toInt();
    }
    QCOMPARE(rows, insertedRows);
    QCOMPARE(removedRows.count(), removed);
    // Each change names the row of the folder that changed.
    QStringList changedNow;
    for (const QList<QVariant> &args : changed)
        changedNow << idOf(args.at(0).toModelIndex());
    QCOMPARE(changedNow, changedIds);
    for (const QString &row : after) {
        const QString id = row.section(':', 0, 0);
        // Only ids present before the merge are checked; new ones have no earlier pointer.
        if (nodes.contains(id))
            QCOMPARE(t.tree.folderIdToModelIndex(id).internalPointer(), nodes.value(id));
    }
    // hasChildren follows the rows left, so an empty reply leaves the folder without an arrow.
    QCOMPARE(t.tree.hasChildren(t.tree.folderIdToModelIndex(parentId)), !after.isEmpty());
}

void TestFolderTrees::clickPathAndJson_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("folderId");
    QTest::addColumn<QJsonArray>("path");
    QTest::addColumn<QJsonObject>("json");

    const QJsonObject pubRoot = pathEntry("_PUBLIC_DOMAIN_", "公共空间", 0, "_PUBLIC_DOMAIN_", true);
    const QJsonObject groupRoot = pathEntry("_GROUP_DOMAIN_", "项目空间", 1, "_GROUP_DOMAIN_", true);
    // Expected "path" strings join the names with backslashes from the space down to the folder.
    QTest::newRow("public sub-folder")
        << "production" << "pub2"
        << QJsonArray{pubRoot, pathEntry("pub1", "公共一", 0, "_PUBLIC_DOMAIN_", true),
                      pathEntry("pub2", "公共二", 0, "_PUBLIC_DOMAIN_", true)}
        << jsonObject(R"({"selected":false,"folderName":"公共二","folderId":"pub2","domainType":0,"canUpload":true,
                          "isRootDomain":false,"path":"公共空间\\公共一\\公共二"})");
    // The public space counts as a root domain while the project space does not; the top project
    // folder does.
    QTest::newRow("public space")
        << "production" << "_PUBLIC_DOMAIN_" << QJsonArray{pubRoot}
        << jsonObject(R"({"selected":false,"folderName":"公共空间","folderId":"_PUBLIC_DOMAIN_","domainType":0,
                          "canUpload":true,"isRootDomain":true,"path":"公共空间"})");
    QTest::newRow("top project folder")
        << "production" << "P1" << QJsonArray{groupRoot, pathEntry("P1", "项目一", 1, "D1", true)}
        << jsonObject(R"({"selected":false,"folderName":"项目一","folderId":"P1","domainType":1,"canUpload":true,
                          "isRootDomain":true,"path":"项目空间\\项目一"})");
    QTest::newRow("project space")
        << "production" << "_GROUP_DOMAIN_" << QJsonArray{groupRoot}
        << jsonObject(R"({"selected":false,"folderName":"项目空间","folderId":"_GROUP_DOMAIN_","domainType":1,
                          "canUpload":true,"isRootDomain":false,"path":"项目空间"})");
    // fav1's entry has an empty domain id because the favourites reply carries none.
    QTest::newRow("favourites folder")
        << "production" << "fav1"
        << QJsonArray{pathEntry("_PERSON_DOMAIN_", "个人空间", 100, "_PERSON_DOMAIN_", true),
                      pathEntry("u1_MY_FAVORITE", "收藏", 17, "_PERSON_DOMAIN_", false),
                      pathEntry("fav1", "收藏夹一", 17, "", false)}
        << jsonObject(R"({"selected":false,"folderName":"收藏夹一","folderId":"fav1","domainType":17,
                          "canUpload":false,"isRootDomain":false,"path":"个人空间\\收藏\\收藏夹一"})");
    QTest::newRow("shared to me")
        << "production" << "u1_share2Me"
        << QJsonArray{pathEntry("_PERSON_DOMAIN_", "个人空间", 100, "_PERSON_DOMAIN_", true),
                      pathEntry("u1_MY_SHARE", "共享", 13, "_PERSON_DOMAIN_", false),
                      pathEntry("u1_share2Me", "共享给我", 15, "_PERSON_DOMAIN_", false)}
        << jsonObject(R"({"selected":false,"folderName":"共享给我","folderId":"u1_share2Me","domainType":15,
                          "canUpload":false,"isRootDomain":false,"path":"个人空间\\共享\\共享给我"})");
    // Asset-library JSON has no isRootDomain key at all, so the whole object is compared rather
    // than single keys.
    QTest::newRow("asset-library folder")
        << "asset" << "as2"
        << QJsonArray{pathEntry("LIBRARY_PUBLIC_DOMAIN_", "公共空间", 4, "LIBRARY_PUBLIC_DOMAIN_", true),
                      pathEntry("as1", "资产一", 4, "L", true), pathEntry("as2", "资产二", 4, "L", true)}
        << jsonObject(R"({"selected":false,"folderName":"资产二","folderId":"as2","domainType":4,"canUpload":true,
                          "path":"公共空间\\资产一\\资产二"})");
}

void TestFolderTrees::clickPathAndJson()
{
    QFETCH(QString, which);
    QFETCH(QString, folderId);
    QFETCH(QJsonArray, path);
    QFETCH(QJsonObject, json);

    Trees t;
    loginAndLoad(t);
    FolderTreeModel &model = modelOf(t, which);
    QCOMPARE(model.transeQModelIndexToJson(model.folderIdToModelIndex(folderId)), json);

    // Calls from the asset tree are recorded with the "asset." prefix, so the two trees' path
    // calls are told apart.
    const QString func = which == QLatin1String("asset") ? "asset.refreshFolderPath" : "refreshFolderPath";
    // Called by name through the meta-object, the way QML reaches it; the path call may follow
    // later, hence the QTRY wait.
    QMetaObject::invokeMethod(&model, "onTreeViewItemClick", Q_ARG(QString, folderId));
    QTRY_COMPARE(t.callsOf(func).size(), 1);
    // The call has a single argument: the whole path array.
    QCOMPARE(t.callsOf(func).first(), QJsonArray{path});
}

void TestFolderTrees::clickActions_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("folderId");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QVariantList>("space");
    // -1 means no path call at all, which is checked only after pending events have been
    // processed.
    QTest::addColumn<int>("pathEntries"); // -1: the path is left alone
    QTest::addColumn<bool>("fileListEmptied");
    QTest::addColumn<int>("opened");      // openFolder once the reply has merged

    const QString search = "POST " + kSearchPath;
    QTest::newRow("public folder")
        << "production" << "pub1"
        << QStringList{search, "GET /storagemanagerservice/api/storage/space/public/pub1/t1"}
        << QVariantList{5.0, 50.0} << 2 << false << 0;
    QTest::newRow("project folder") << "production" << "p2"
                                    << QStringList{search, "GET /storagemanagerservice/api/storage/space/group/p2/t1"}
                                    << QVariantList{5.0, 50.0} << 3 << false << 0;
    QTest::newRow("all spaces") << "production" << "_GLOBAL_DOMAIN_" << QStringList{search}
                                << QVariantList{-1.0, -1.0} << 1 << false << 0;
    QTest::newRow("personal folder tree")
        << "production" << "u1" << QStringList{search} << QVariantList{-1.0, -1.0} << 2 << false << 0;
    QTest::newRow("my shares") << "production" << "u1_share"
                               << QStringList{"POST /resourcemanagerservice/api/resource/getAllShareByUser", search}
                               << QVariantList{-1.0, -1.0} << 3 << false << 0;
    // Neither the personal space nor the share root sends a request or a path.
    QTest::newRow("personal space") << "production" << "_PERSON_DOMAIN_" << QStringList{} << QVariantList{} << -1
                                    << false << 0;
    QTest::newRow("share root") << "production" << "u1_MY_SHARE" << QStringList{} << QVariantList{} << -1 << false
                                << 0;
    // Clicking the project space reloads its children, empties the file list and opens the space
    // once the reply merges.
    QTest::newRow("project space")
        << "production" << "_GROUP_DOMAIN_" << QStringList{"POST " + kContainerPath} << QVariantList{} << 1 << true
        << 1;
    QTest::newRow("group share without resources")
        << "production" << "g18" << QStringList{"POST /resourcemanagerservice/api/resource/getGroupShareFolder"}
        << QVariantList{} << 3 << true << 0;
    QTest::newRow("asset folder below the root")
        << "asset" << "as1" << QStringList{search, "POST " + kContainerPath} << QVariantList{} << 2 << false << 1;
    // as2 loads its children too, but unlike as1 the reply merges without openFolder.
    QTest::newRow("deeper asset folder")
        << "asset" << "as2" << QStringList{search, "POST " + kContainerPath} << QVariantList{} << 3 << false << 0;
}

void TestFolderTrees::clickActions()
{
    QFETCH(QString, which);
    QFETCH(QString, folderId);
    QFETCH(QStringList, requests);
    QFETCH(QVariantList, space);
    QFETCH(int, pathEntries);
    QFETCH(bool, fileListEmptied);
    QFETCH(int, opened);

    Trees t;
    loginAndLoad(t);
    FolderTreeModel &model = modelOf(t, which);
    QSignalSpy domainType(&model, &FolderTreeModel::clickTreeDomainTypeSig);
    QSignalSpy spaceSpy(&model, &FolderTreeModel::folderSpaceSig);
    QSignalSpy openSpy(&model, &FolderTreeModel::openFolder);
    QSignalSpy merged(&model, &QAbstractItemModel::rowsInserted);
    QMetaObject::invokeMethod(&model, "onTreeViewItemClick", Q_ARG(QString, folderId));

    // The domain-type signal is sent during the click itself, with the clicked id as its second
    // argument.
    QCOMPARE(domainType.count(), 1);
    QCOMPARE(domainType.first().at(1).toString(), folderId);
    QTRY_COMPARE(m_server.requestCount(), requests.size());
    QStringList sent;
    for (const QString &line : requestLines(m_server.requests()))
        sent << line.section('?', 0, 0);
    sent.sort();
    requests.sort();
    QCOMPARE(sent, requests);
    for (const FakePlatformServer::Request &r : m_server.requestsTo(kSearchPath)) {
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        // Every search body carries this limit, whatever folder was clicked.
        QCOMPARE(body.value("limit").toInt(), 42);
        // Except for the all-spaces row and my shares, every search body names the clicked folder.
        if (!folderId.startsWith(QLatin1String("_GLOBAL")) && !folderId.endsWith(QLatin1String("_share")))
            QVERIFY2(r.body.contains(folderId.toUtf8()), r.body.constData());
    }
    // Container loads triggered by a click always ask for the clicked folder's children.
    for (const FakePlatformServer::Request &r : m_server.requestsTo(kContainerPath))
        QCOMPARE(QJsonDocument::fromJson(r.body).object().value("parentId").toString(), folderId);

    if (!space.isEmpty()) {
        QTRY_COMPARE(spaceSpy.count(), 1);
        QCOMPARE(spaceSpy.first(), space);
    }
    if (opened > 0)
        QTRY_COMPARE(openSpy.count(), opened);
    if (folderId == QLatin1String("as2"))
        QTRY_COMPARE(merged.count(), 1); // the reply has merged without opening the folder
    const QString pathFunc = which == QLatin1String("asset") ? "asset.refreshFolderPath" : "refreshFolderPath";
    if (pathEntries >= 0) {
        QTRY_COMPARE(t.callsOf(pathFunc).size(), 1);
        QCOMPARE(t.callsOf(pathFunc).first().first().toArray().size(), pathEntries);
    }
    // Lets queued work run so that the absence checks below are not passed merely because nothing
    // has happened yet.
    QCoreApplication::processEvents();
    if (pathEntries < 0)
        QCOMPARE(t.callsOf(pathFunc).size(), 0);
    QCOMPARE(openSpy.count(), opened);
    if (space.isEmpty())
        QCOMPARE(spaceSpy.count(), 0);
    const QList<QJsonArray> emptied = t.callsOf("refreshResourceFileList");
    QCOMPARE(emptied.size(), fileListEmptied ? 1 : 0);
    if (fileListEmptied)
        QCOMPARE(emptied.first(), jsonArray(R"([false,{"totalCount":0,"currentPage":0,"totalPage":0,
                                                       "resourceList":[]}])"));
}

void TestFolderTrees::spaceAskedOncePerFolder()
{
    Trees t;
    loginAndLoad(t);
    QSignalSpy spaceSpy(&t.tree, &QTreeModel::folderSpaceSig);
    // First click on pub1: the space is requested and reported once its reply comes.
    t.tree.onTreeViewItemClick("pub1");
    QTRY_COMPARE(spaceSpy.count(), 1);
    t.tree.onTreeViewItemClick("pub1");
    t.tree.onTreeViewItemClick("u1_share2Me");
    // Clicking pub1 again sends no new space signal, while a folder without space reports {-1.0,
    // -1.0} at once, making two.
    QCOMPARE(spaceSpy.count(), 2);
    QCOMPARE(spaceSpy.last(), (QVariantList{-1.0, -1.0}));
    t.tree.onTreeViewItemClick("pub1");
    // Back on pub1 after another folder, its space is asked for again, so the storage path is
    // requested twice over the four clicks, while every click searches.
    QTRY_COMPARE(spaceSpy.count(), 3);
    QTRY_COMPARE(m_server.requestsTo(kSearchPath).size(), 4);
    QCOMPARE(m_server.requestsTo("/storagemanagerservice/api/storage/space/public/pub1/t1").size(), 2);
}

void TestFolderTrees::folderOpenedInFileList_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<int>("domainType");
    QTest::addColumn<QString>("folderId");
    QTest::addColumn<QJsonObject>("entry");
    QTest::addColumn<QStringList>("requests");

    QTest::newRow("public folder")
        << "production" << 0 << "pub1"
        << jsonObject(R"({"id":"pub1","domainId":"DX","originName":" 名 ","folderName":" 名 ","linkResId":"L1",
                          "canUpload":true})")
        << QStringList{"POST " + kContainerPath};
    QTest::newRow("favourites folder: listed here, tree left alone")
        << "production" << 17 << "fav1"
        << jsonObject(R"({"id":"fav1","domainId":"DX","originName":" 名 ","folderName":" 名 ","linkResId":"L1",
                          "canUpload":false})")
        << QStringList{"POST " + kSearchPath};
    QTest::newRow("shared folder")
        << "production" << 15 << "s1"
        << jsonObject(R"({"id":"s1","domainId":"DX","originName":" 名 ","folderName":" 名 ","linkResId":"L1",
                          "canUpload":false})")
        << QStringList{};
    QTest::newRow("asset-library folder")
        << "asset" << 4 << "as1"
        << jsonObject(R"({"id":"as1","domainId":"DX","originName":" 名 ","folderName":" 名 ","linkResId":"L1",
                          "canUpload":true})")
        << QStringList{"POST " + kContainerPath};
}

void TestFolderTrees::folderOpenedInFileList()
{
    QFETCH(QString, which);
    QFETCH(int, domainType);
    QFETCH(QString, folderId);
    QFETCH(QJsonObject, entry);
    QFETCH(QStringList, requests);

    Trees t;
    loginAndLoad(t);
    FolderTreeModel &model = modelOf(t, which);
    // Arguments in order: domain type, domain id, folder id, name, link resource id.
    QMetaObject::invokeMethod(&model, "onFolderClick", Q_ARG(int, domainType), Q_ARG(QString, "DX"),
                              Q_ARG(QString, folderId), Q_ARG(QString, "名"), Q_ARG(QString, "L1"));
    const QString func = which == QLatin1String("asset") ? "asset.appendFolderPath" : "appendFolderPath";
    // The folder is appended to the path during the call, with the name padded by spaces and
    // canUpload true only for the public and asset-library rows.
    QCOMPARE(t.callsOf(func), QList<QJsonArray>{QJsonArray{entry}});
    QTRY_COMPARE(m_server.requestCount(), requests.size());
    QCOMPARE(requestLines(m_server.requests()), requests);
    // A favourite lists the folder it links to; the request body and latestListFolderId carry L1
    // instead of fav1.
    if (domainType == 17) {
        // The favourite points at folder L1, which is what gets listed, as an asset-library page.
        QVERIFY(m_server.requests().first().body.contains("L1"));
        QCOMPARE(latestListFolderId, QStringLiteral("L1"));
    }
}

void TestFolderTrees::expandAndRefresh()
{
    Trees t;
    loginAndLoad(t);
    QSignalSpy opened(&t.tree, &QTreeModel::openFolder);
    // These built-in folders open at once on expansion without any request, as the zero count
    // below confirms.
    for (const char *fixed : {"_PERSON_DOMAIN_", "u1_MY_SHARE", "u1_share"}) {
        t.tree.expandItem(t.tree.folderIdToModelIndex(fixed));
        QCOMPARE(idOf(opened.takeFirst().at(0).toModelIndex()), QString::fromLatin1(fixed));
    }
    // Expanding an invalid index does nothing.
    t.tree.expandItem(QModelIndex());
    QCOMPARE(m_server.requestCount(), 0);

    // A project folder that came with its parent's reply was never opened after a load.
    t.tree.refreshTreeByDomainTypeAndId(1, "P1");
    // An unknown id and a personal folder do not load either.
    t.tree.refreshTreeByDomainTypeAndId(1, "nope");
    t.tree.refreshTreeByDomainTypeAndId(2, "u1");
    QCOMPARE(m_server.requestCount(), 0);
    // P1's children now come from its own load rather than from the project-space reply.
    m_containers.insert("P1", jsonArray(R"([{"id":"p2","name":"项目子","domainType":1}])"));
    t.tree.expandItem(t.tree.folderIdToModelIndex("P1"));
    QTRY_COMPARE(opened.count(), 1);
    QCOMPARE(idOf(opened.takeFirst().at(0).toModelIndex()), QStringLiteral("P1"));
    // The group share g18 stays first although the reply lists only p2.
    QCOMPARE(childRows(t.tree, "P1"), (QStringList{"g18:组共享", "p2:项目子"}));

    // Now opened: refreshed, without opening again.
    m_server.clearRequests();
    QSignalSpy changed(&t.tree, &QAbstractItemModel::dataChanged);
    t.tree.refreshTreeByDomainTypeAndId(1, "P1");
    // Two loads: P1 again and, for type 0, the public space whatever id is given.
    t.tree.refreshTreeByDomainTypeAndId(0, "whatever");
    QTRY_COMPARE(m_server.requestCount(), 2);
    QTRY_COMPARE(changed.count(), 3); // p2; pub2 and pub1
    QCoreApplication::processEvents();
    // The refreshes change data in place but never open a folder again.
    QCOMPARE(opened.count(), 0);
}

void TestFolderTrees::refreshWaitsForAnOpenedPublicSpace()
{
    // With an empty public reply the public space never opens; only the project space does.
    m_containers.insert("_PUBLIC_DOMAIN_", QJsonArray());
    Trees t;
    QSignalSpy treeOpened(&t.tree, &QTreeModel::openFolder);
    emit t.shell.loginFinish();
    QTRY_COMPARE(treeOpened.count(), 1); // only the project space has children
    QTRY_COMPARE(m_server.requestsTo(kContainerPath).size(), 3);
    m_server.clearRequests();
    // A type 0 refresh waits for the public space to be opened and sends nothing before that.
    t.tree.refreshTreeByDomainTypeAndId(0, QString());
    QCoreApplication::processEvents();
    QCOMPARE(m_server.requestCount(), 0);
}

void TestFolderTrees::idsToRootAndGroupDomain_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    // "ids" rows list the folder ids from the space down to the folder, comma-separated; an
    // unknown folder gives an empty string.
    QTest::newRow("ids of a top-level folder") << "production" << "ids" << "_PUBLIC_DOMAIN_" << "_PUBLIC_DOMAIN_";
    QTest::newRow("ids of a leaf") << "production" << "ids" << "p3" << "_GROUP_DOMAIN_,P1,p2,p3";
    QTest::newRow("ids of a favourite") << "production" << "ids" << "fav1" << "_PERSON_DOMAIN_,u1_MY_FAVORITE,fav1";
    QTest::newRow("ids of an unknown folder") << "production" << "ids" << "nope" << "";
    QTest::newRow("ids in the asset library") << "asset" << "ids" << "as2" << "LIBRARY_PUBLIC_DOMAIN_,as1,as2";
    // "group" rows give the project folder above a folder; an unknown id comes back unchanged, and
    // public or asset-library folders give "root".
    QTest::newRow("project of a folder two levels down") << "production" << "group" << "p3" << "P1";
    QTest::newRow("project of the top folder") << "production" << "group" << "P1" << "P1";
    QTest::newRow("project of an unknown folder") << "production" << "group" << "nope" << "nope";
    QTest::newRow("project of a public folder") << "production" << "group" << "pub2" << "root";
    QTest::newRow("project in the asset library") << "asset" << "group" << "as2" << "root";
}

void TestFolderTrees::idsToRootAndGroupDomain()
{
    QFETCH(QString, which);
    QFETCH(QString, call);
    QFETCH(QString, input);
    QFETCH(QString, expected);

    Trees t;
    loginAndLoad(t);
    FolderTreeModel &model = modelOf(t, which);
    QString result;
    // Both methods are reached by name with a return value, so each must stay invokable from the
    // meta-object.
    QMetaObject::invokeMethod(&model, call == QLatin1String("ids") ? "loadTreeIdsToRootByLeafId" : "getGroupDomainId",
                              Q_RETURN_ARG(QString, result), Q_ARG(QString, input));
    QCOMPARE(result, expected);
}

void TestFolderTrees::logoutEmptiesLoadedFolders()
{
    Trees t;
    loginAndLoad(t);
    // A personal folder loaded under u1, which the logout is expected to drop.
    Folders mine{jsonArray(R"([{"id":"m1","domainType":2}])")};
    t.tree.LoadChildFolderFinished(mine.list, "u1", false);
    QSignalSpy reset(&t.tree, &QAbstractItemModel::modelReset);
    QSignalSpy assetReset(&t.asset, &QAbstractItemModel::modelReset);

    // The logout resets the model once, keeps the four top-level rows and empties the loaded
    // spaces and u1, but keeps the favourite fav1.
    t.tree.logout();
    QCOMPARE(reset.count(), 1);
    QCOMPARE(t.tree.rowCount(), 4);
    for (const char *id : {"_PUBLIC_DOMAIN_", "_GROUP_DOMAIN_", "u1"})
        QCOMPARE(childRows(t.tree, id), QStringList());
    QCOMPARE(childRows(t.tree, "u1_MY_FAVORITE"), QStringList{"fav1:收藏夹一"});

    // The asset library's reset also clears the login user's id and name while the tenant id
    // stays; init() sets all three again for the next test.
    t.asset.clearUserInfo();
    QCOMPARE(assetReset.count(), 1);
    QCOMPARE(childRows(t.asset, "LIBRARY_PUBLIC_DOMAIN_"), QStringList());
    QCOMPARE(loginUser->userId, QString());
    QCOMPARE(loginUser->userName, QString());
    QCOMPARE(loginUser->tenantId, QStringLiteral("t1"));
}

void TestFolderTrees::reviewRules_data()
{
    QTest::addColumn<int>("system");
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<QJsonArray>("rules");

    const QJsonObject good = jsonObject(R"({"success":true,"rules":[{"code":"R1"}]})");
    QTest::newRow("rules reach the file list") << 0 << good << QString() << jsonArray(R"([{"code":"R1"}])");
    // A failed reply and an empty rule list both end in the same toast and store no rules.
    QTest::newRow("failure") << 0 << jsonObject(R"({"success":false,"rules":[{"code":"R1"}]})")
                             << "获取视频审核规则失败，将影响视频审核功能" << QJsonArray();
    QTest::newRow("no rules") << 0 << jsonObject(R"({"success":true,"rules":[]})")
                              << "获取视频审核规则失败，将影响视频审核功能" << QJsonArray();
    // Under source system 1 the same good reply has no effect at all: no toast, no stored rules.
    QTest::newRow("not handled in other source systems") << 1 << good << QString() << QJsonArray();
}

void TestFolderTrees::reviewRules()
{
    QFETCH(int, system);
    QFETCH(QJsonObject, reply);
    QFETCH(QString, toast);
    QFETCH(QJsonArray, rules);

    // Set before the fixture is built and logged in, so the models see this value from the start.
    sourceSystem = system;
    Trees t;
    loginAndLoad(t);
    // The reply is delivered by emitting the shared signal directly, with no request, so the
    // checks below need no wait.
    emit sharedWebNet->getCensorRuleRetSig(reply);
    const QList<QJsonArray> toasts = t.callsOf("showToast");
    QCOMPARE(toasts.size(), toast.isEmpty() ? 0 : 1);
    if (!toast.isEmpty())
        QCOMPARE(toasts.first(), QJsonArray{toast});
    const QList<QJsonArray> stored = t.callsOf("censorRules");
    QCOMPARE(stored.size(), rules.isEmpty() ? 0 : 1);
    if (!rules.isEmpty())
        QCOMPARE(stored.first(), QJsonArray{rules});
}

void TestFolderTrees::submitCensor_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("toast");
    QTest::newRow("accepted") << QByteArray(R"({"success":true})") << "提交视频审核成功";
    QTest::newRow("refused") << QByteArray(R"({"success":false})") << "提交视频审核失败";
}

void TestFolderTrees::submitCensor()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, toast);

    Trees t;
    loginAndLoad(t);
    // The censor route is added only now, after the login, and its reply decides the toast.
    m_server.routeJson("POST", "/resourcemanagerservice/api/resource/censor", reply);
    t.tree.submitCensor("R1", "C1", "栏目", "res&1");
    QCOMPARE(m_server.requestsTo("/resourcemanagerservice/api/resource/censor").size(), 1);
    // The submitter comes from the login user set in init(), and the resource id "res&1" reaches
    // the body unchanged.
    QCOMPARE(QJsonDocument::fromJson(m_server.requests().last().body).object(),
             jsonObject(R"({"submitUserId":"u1","submitUserName":"用户一","ruleCode":"R1","columnCode":"C1",
                            "columnName":"栏目","resourceId":"res&1"})"));
    // The toast follows the server's reply, so it is waited for.
    QTRY_COMPARE(t.callsOf("showToast"), QList<QJsonArray>{QJsonArray{toast}});
}

void TestFolderTrees::callableFromQml()
{
    Trees t;
    loginAndLoad(t);
    // Both models are exposed under their class names, the names the QML below uses.
    t.engine.rootContext()->setContextProperty("QTreeModel", &t.tree);
    t.engine.rootContext()->setContextProperty("AssetTreeModel", &t.asset);
    QList<QQmlError> warnings;
    // Warnings are collected so that any failed call from QML, such as an unknown method or a
    // wrong argument type, fails the test.
    connect(&t.engine, &QQmlEngine::warnings, this, [&](const QList<QQmlError> &list) { warnings << list; });
    QQmlComponent component(&t.engine);
    component.setData(R"(
        import QtQuick 2.15
        QtObject {
            property string results
            Component.onCompleted: {
                var tree = QTreeModel.model()
                var index = tree.folderIdToModelIndex("pub2")
                var assetIndex = AssetTreeModel.model().folderIdToModelIndex("as1")
                results = JSON.stringify({
                    rows: tree.rowCount(),
                    ids: tree.loadTreeIdsToRootByLeafId("pub2"),
                    path: tree.transeQModelIndexToJson(index).path,
                    group: tree.getGroupDomainId("p3"),
                    asset: AssetTreeModel.transeQModelIndexToJson(assetIndex).folderId,
                    assetGroup: AssetTreeModel.getGroupDomainId("as1")
                })
                tree.setCurrentIndex(index)
                tree.expandItem(tree.folderIdToModelIndex("pub1"))
                tree.refreshTreeByParentFolderId("pub1", "")
                tree.refreshTreeByParentFolderId("pub1", "", false)
                tree.refreshTreeByDomainTypeAndId(0, "")
                tree.onTreeViewItemClick("pub1")
                tree.onFolderClick(0, "D", "pub1", "n", "")
                tree.onTreeViewItemExpanded("pub1")
                tree.onTreeViewItemPress()
                AssetTreeModel.expandItem(assetIndex)
                AssetTreeModel.refreshTreeByParentFolderId("as1", "")
                AssetTreeModel.refreshTreeByParentFolderId("as1", "", false)
                AssetTreeModel.onTreeViewItemClick("as1")
                AssetTreeModel.onFolderClick(4, "L", "as1", "n", "")
            }
        })",
                      QUrl("qrc:/treecalls.qml"));
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.value(0).toString()));
    const QJsonObject results = QJsonDocument::fromJson(object->property("results").toString().toUtf8()).object();
    // Both sides are written as compact JSON from a QJsonObject, whose keys are kept sorted, so
    // the key order in JSON.stringify does not matter.
    QCOMPARE(QString::fromUtf8(QJsonDocument(results).toJson(QJsonDocument::Compact)),
             QString::fromUtf8(QJsonDocument(jsonObject(R"({"rows":4,"ids":"_PUBLIC_DOMAIN_,pub1,pub2",
                 "path":"公共空间\\公共一\\公共二","group":"P1","asset":"as1","assetGroup":"root"})"))
                                   .toJson(QJsonDocument::Compact)));
    // Container loads: 1 expand + 2 refreshes + 1 opened public space + 1 file-list open (production),
    // 1 expand + 2 refreshes + 1 click + 1 file-list open (asset library).
    QTRY_COMPARE(m_server.requestsTo(kContainerPath).size(), 10);
    // One search per tree, from each tree's onTreeViewItemClick.
    QTRY_COMPARE(m_server.requestsTo(kSearchPath).size(), 2);
    QTRY_COMPARE(t.callsOf("refreshFolderPath").size(), 1);
    QCOMPARE(t.callsOf("appendFolderPath").size(), 1);
    QTRY_COMPARE(t.callsOf("asset.refreshFolderPath").size(), 1);
    QCOMPARE(t.callsOf("asset.appendFolderPath").size(), 1);
}

// Creates the application and runs the slots; the moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_MAIN(TestFolderTrees)
#include "tst_foldertrees.moc"
