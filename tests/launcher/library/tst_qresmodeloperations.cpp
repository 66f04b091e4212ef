/*
 * Exercises QresModel's calls to the platform against a FakePlatformServer whose routes are set
 * for each row. It checks the JSON bodies and query strings the server receives, and what the
 * model returns, emits, toasts or reports through lastFailure. initTestCase starts the server,
 * points hostAddress at it and builds one LibraryShell whose model every test shares. init clears
 * the routes and recorded requests, resets the login and source globals and empties the toasts, so
 * no route survives from one test to the next. Rows cover success, refusals with a description,
 * bodies that are not JSON or lack results, error statuses and a stalled server; only stalled rows
 * get a short timeout cap. Asynchronous calls are awaited with QTRY_COMPARE or a signal spy, and
 * runQueuedBefore then lets queued work run before the exact counts are compared.
 */
#include "fakeplatformserver.h"
#include "global.h"
#include "libraryshell.h"
#include "loginuser.h"
#include "queuedmarker.h"
#include "webnet.h"
#include "waits.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

// Folder and resource operations, share links, favourites, access rights and principal lists
// of the resource list model: the bodies the fake platform receives and the results the views
// get back.
class TestQresModelOperations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void folders_data();
    void folders();
    void rename_data();
    void rename();
    void deleteResources_data();
    void deleteResources();
    void copyAndMove_data();
    void copyAndMove();
    void sameNameFolder_data();
    void sameNameFolder();
    void childFolders();
    void treeSearch_data();
    void treeSearch();
    void localPictureFiles();
    void shareLink_data();
    void shareLink();
    void favourites_data();
    void favourites();
    void accessRights_data();
    void accessRights();
    void principalPagesFromQml();

private:
    // Parses the last request sent to the path. With no request, or a body that is not a JSON
    // object, the result is an empty object, which no filled expected body can equal.
    QJsonObject lastBody(const QString &path) const;
    QStringList toasts() const { return m_lib->window()->property("toasts").toStringList(); }
    // Counts list refreshes through a probe object in the shell; tests compare it against the
    // count taken before the call.
    int refreshes() const { return m_lib->probe("panToolsBarCombObjectName")->property("refreshes").toInt(); }
    FakePlatformServer m_server;
    std::unique_ptr<libraryshell::LibraryShell> m_lib;
};

namespace {

const QString kResource = QStringLiteral("/resourcemanagerservice/api/resource");
const QString kContainer = QStringLiteral("/resourcemanagerservice/api/resource/container");

// The body defaults to "{}" when the row gives none.
FakePlatformServer::Reply statusReply(int status, const QByteArray &body = QByteArray("{}"))
{
    FakePlatformServer::Reply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

// hasChildren is true only when children are given, and the "children" key is left out otherwise;
// treeSearch relies on this when it compares pruned nodes.
QJsonObject folderNode(const QString &id, const QString &name, const QJsonArray &children = QJsonArray())
{
    QJsonObject node{{"id", id}, {"name", name}, {"hasChildren", !children.isEmpty()}};
    if (!children.isEmpty())
        node.insert("children", children);
    return node;
}

} // namespace

void TestQresModelOperations::initTestCase()
{
    QVERIFY(m_server.start());
    // All model requests go to the fake server from here on, and the share-link body is expected
    // to echo this address.
    hostAddress = m_server.baseUrl();
    // The cap stays 0 except in stalled rows, which raise it to 300 and put it back.
    WebNet::setTimeoutCapForTesting(0);
    m_lib = std::make_unique<libraryshell::LibraryShell>();
    QVERIFY(m_lib->window());
    m_lib->shell->updateCurrentTab(0);
}

void TestQresModelOperations::init()
{
    m_server.clearRoutes();
    m_server.clearRequests();
    loginUser->userId = QStringLiteral("u1");
    loginUser->tenantId = QStringLiteral("t1");
    loginUser->userName = QStringLiteral("ann");
    source = QStringLiteral("Launcher");
    m_lib->window()->setProperty("toasts", QVariantList());
}

void TestQresModelOperations::cleanupTestCase()
{
    m_lib.reset();
    WebNet::setTimeoutCapForTesting(0);
}

QJsonObject TestQresModelOperations::lastBody(const QString &path) const
{
    const QList<FakePlatformServer::Request> requests = m_server.requestsTo(path);
    return requests.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(requests.last().body).object();
}

// New and edited folders answer through one signal; the container bodies.
void TestQresModelOperations::folders_data()
{
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QJsonObject>("result");
    QTest::newRow("new folder") << false << QByteArray(R"({"results":[{"id":"n1","success":true}]})")
                                << QJsonObject{{"id", "n1"}, {"success", true}};
    QTest::newRow("refused new folder")
        << false << QByteArray(R"({"results":[{"id":"n1","success":false,"description":{"zh":"重名"}}]})")
        << QJsonObject{{"id", "n1"}, {"success", false}, {"description", QJsonObject{{"zh", "重名"}}}};
    QTest::newRow("edited folder") << true << QByteArray(R"({"results":[{"id":"f1","success":true}]})")
                                   << QJsonObject{{"id", "f1"}, {"success", true}};
}

void TestQresModelOperations::folders()
{
    QFETCH(bool, edit);
    QFETCH(QByteArray, reply);
    QFETCH(QJsonObject, result);
    // Creating a folder is a POST and editing one is a PUT, both on the same container path.
    m_server.routeJson(edit ? "PUT" : "POST", kContainer, reply);
    // Both create and edit report through createFolderRetSig.
    QSignalSpy spy(m_lib->model.get(), &QresModel::createFolderRetSig);
    if (edit)
        m_lib->model->editFolder(QStringLiteral("f1"), QStringLiteral("新名"));
    else
        m_lib->model->createFolder(QStringLiteral("n1"), QStringLiteral("p1"), QString());
    QTRY_COMPARE(spy.count(), 1);
    // The signal carries the first entry of "results" unchanged, description included.
    QCOMPARE(spy.first().first().toJsonObject(), result);
    // The create body has the parent, an empty name from the QString() argument and the global
    // source; the edit body has only id and name.
    const QJsonObject container = edit ? QJsonObject{{"id", "f1"}, {"name", "新名"}}
                                       : QJsonObject{{"id", "n1"}, {"parentId", "p1"}, {"name", ""}, {"source", "Launcher"}};
    // tenantId, userId and userName come from loginUser as set in init.
    QCOMPARE(lastBody(kContainer), (QJsonObject{{"containerList", QJsonArray{container}}, {"tenantId", "t1"},
                                                {"userId", "u1"}, {"userName", "ann"}}));
}

// Every rename ends in one outcome for the rename dialog, which tells it: the platform's result,
// or the failure of the request with why, each with the resource's id.
void TestQresModelOperations::rename_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("stall");
    QTest::addColumn<QJsonObject>("outcome");
    // Failures of the request itself add requestFailed, which lets the dialog tell them apart from
    // a refusal by the platform.
    auto failure = [](const char *reason) {
        return QJsonObject{{"id", "r1"}, {"success", false}, {"requestFailed", true},
                           {"description", QJsonObject{{"zh", reason}}}};
    };
    QTest::newRow("renamed") << 200 << QByteArray(R"({"results":[{"id":"r1","success":true}]})") << false
                             << QJsonObject{{"id", "r1"}, {"success", true}};
    QTest::newRow("refused") << 200 << QByteArray(R"({"results":[{"id":"r1","success":false,"description":{"zh":"无权限"}}]})")
                             << false
                             << QJsonObject{{"id", "r1"}, {"success", false}, {"description", QJsonObject{{"zh", "无权限"}}}};
    QTest::newRow("no answer") << 200 << QByteArray() << true << failure("平台无应答");
    QTest::newRow("500 with an error page") << 500 << QByteArray("<html><body>Internal Server Error</body></html>")
                                            << false << failure("平台处理请求时出错(HTTP 500)");
    // A 200 reply that is not JSON and one with an empty results array give the same failure text.
    QTest::newRow("200 not JSON") << 200 << QByteArray("<html><body>ok</body></html>") << false
                                  << failure("平台的应答无法识别(HTTP 200)");
    QTest::newRow("200 without results") << 200 << QByteArray(R"({"results":[]})") << false
                                         << failure("平台的应答无法识别(HTTP 200)");
}

void TestQresModelOperations::rename()
{
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(bool, stall);
    QFETCH(QJsonObject, outcome);
    FakePlatformServer::Reply r = statusReply(status, reply);
    r.stall = stall;
    m_server.routeReply("PUT", kResource, r);
    // Only the platform that never answers is given up on soon.
    WebNet::setTimeoutCapForTesting(stall ? 300 : 0);
    // The guard puts the cap back even when a QVERIFY below returns early, so a stalled row cannot
    // shorten later tests.
    const auto restoreCap = qScopeGuard([] { WebNet::setTimeoutCapForTesting(0); });
    QSignalSpy told(m_lib->model.get(), &QresModel::updateResourceRetSig);
    const int before = refreshes();
    m_lib->model->renameResource(QStringLiteral("r1"), QStringLiteral("新"));
    QVERIFY(told.wait(kComesWithinMs));
    // The exact count is taken only after queued work has run, so a second, queued emission would
    // be caught.
    QVERIFY(runQueuedBefore(m_lib->model.get()));
    QCOMPARE(told.count(), 1);
    QCOMPARE(told.first().first().toJsonObject(), outcome);
    const bool renamed = outcome.value("success").toBool();
    // Only a successful rename refreshes the list; every failure leaves it alone.
    QCOMPARE(refreshes(), before + (renamed ? 1 : 0));
    // Rename results go to the dialog through the signal, never as toasts.
    QVERIFY(toasts().isEmpty());
    // The rename body carries syncMode 1 next to the login ids.
    QCOMPARE(lastBody(kResource), (QJsonObject{{"resourceList", QJsonArray{QJsonObject{{"id", "r1"}, {"name", "新"}}}},
                                               {"tenantId", "t1"}, {"userId", "u1"}, {"syncMode", 1}}));
}

// A 2xx answer that can be read and does not refuse means the resources are gone; anything
// else is a failure with why (lastFailure).
void TestQresModelOperations::deleteResources_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("stall");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<QString>("failure");
    QTest::newRow("200") << 200 << QByteArray("{}") << false << true << "";
    // 204 with an empty body also counts as deleted.
    QTest::newRow("204") << 204 << QByteArray() << false << true << "";
    QTest::newRow("404") << 404 << QByteArray("{}") << false << false << "平台拒绝了请求(HTTP 404)";
    QTest::newRow("500") << 500 << QByteArray("<html>Internal Server Error</html>") << false << false
                         << "平台处理请求时出错(HTTP 500)";
    QTest::newRow("200 not JSON") << 200 << QByteArray("<html>ok</html>") << false << false
                                  << "平台的应答无法识别(HTTP 200)";
    // A 200 whose results refuse is a failure whose text is the platform's description.
    QTest::newRow("200 refused") << 200 << QByteArray(R"({"results":[{"success":false,"description":{"zh":"资源被引用"}}]})")
                                 << false << false << "资源被引用";
    QTest::newRow("no answer") << 200 << QByteArray("{}") << true << false << "平台无应答";
}

void TestQresModelOperations::deleteResources()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, stall);
    QFETCH(bool, deleted);
    QFETCH(QString, failure);
    FakePlatformServer::Reply reply = statusReply(status, body);
    reply.stall = stall;
    m_server.routeReply("DELETE", kResource, reply);
    WebNet::setTimeoutCapForTesting(stall ? 300 : 0);
    // The argument is a ready query fragment; the trailing "&" must not add an empty id, as the
    // query check below shows.
    const bool result = m_lib->model->deleteResource(QStringLiteral("id=a&id=b&"));
    // Reset right after the call; nothing waits on the network after this point.
    WebNet::setTimeoutCapForTesting(0);
    QCOMPARE(result, deleted);
    // lastFailure is empty after a successful delete.
    QCOMPARE(m_lib->model->lastFailure(), failure);
    const FakePlatformServer::Request request = m_server.requestsTo(kResource).first();
    QCOMPARE(request.query.allQueryItemValues("id"), (QStringList{"a", "b"}));
    QCOMPARE(request.query.queryItemValue("userId"), QStringLiteral("u1"));
    QVERIFY(toasts().isEmpty());
}

void TestQresModelOperations::copyAndMove_data()
{
    QTest::addColumn<bool>("move");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<int>("refreshed");
    const QByteArray allGood = R"({"results":[{"success":true},{"success":true}]})";
    // With two failures in the results, the toast is expected to show only the first description,
    // "第二个失败".
    const QByteArray oneBad =
        R"({"results":[{"success":true},{"success":false,"description":{"zh":"第二个失败"}},{"success":false,"description":{"zh":"第三个"}}]})";
    const QByteArray refused = R"({"results":[{"success":false,"description":{"zh":"目标文件夹不存在"}}]})";
    // A move refreshes the list once whatever the outcome, and a copy never refreshes it.
    QTest::newRow("copy") << false << 200 << allGood << "复制资源成功" << 0;
    QTest::newRow("copy, one fails") << false << 200 << oneBad << "第二个失败" << 0;
    QTest::newRow("move") << true << 200 << allGood << "移动资源成功" << 1;
    QTest::newRow("move, one fails") << true << 200 << oneBad << "第二个失败" << 1;
    // An error status with a JSON body is reported once, by the body.
    QTest::newRow("copy answered 500") << false << 500 << refused << "目标文件夹不存在" << 0;
    QTest::newRow("move answered 500") << true << 500 << refused << "目标文件夹不存在" << 1;
    // A JSON error body without a description falls back to the operation's failure text plus the
    // HTTP status.
    QTest::newRow("copy answered 500 without words") << false << 500 << QByteArray(R"({"status":500})")
                                                     << "复制资源失败:平台处理请求时出错(HTTP 500)" << 0;
    QTest::newRow("move answered 200, not JSON") << true << 200 << QByteArray("<html>ok</html>")
                                                 << "移动资源失败:平台的应答无法识别(HTTP 200)" << 1;
    QTest::newRow("copy answered 200, no outcome") << false << 200 << QByteArray("{}")
                                                   << "复制资源失败:平台的应答无法识别(HTTP 200)" << 0;
}

void TestQresModelOperations::copyAndMove()
{
    QFETCH(bool, move);
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(QString, toast);
    QFETCH(int, refreshed);
    const QString path = kResource + (move ? "/move" : "/copy");
    m_server.routeJson("POST", path, reply, status);
    const int before = refreshes();
    // tenantId "other" is sent here, but the body must carry the login tenant "t1" and gain
    // userId, so the model overwrites these fields.
    const QJsonObject param{{"folderId", "F"}, {"resourceList", QJsonArray{"r1"}}, {"tenantId", "other"}};
    if (move)
        m_lib->model->moveResource(param);
    else
        m_lib->model->copyResource(param);
    // Waits for the asynchronous reply's effects first; the exact compares after runQueuedBefore
    // then catch any extra refresh or toast.
    if (refreshed)
        QTRY_COMPARE(refreshes(), before + 1);
    if (!toast.isEmpty())
        QTRY_COMPARE(toasts(), QStringList{toast});
    QVERIFY(runQueuedBefore(m_lib->model.get()));
    QCOMPARE(refreshes(), before + refreshed);
    QCOMPARE(toasts(), toast.isEmpty() ? QStringList() : QStringList{toast});
    QCOMPARE(lastBody(path), (QJsonObject{{"folderId", "F"}, {"resourceList", QJsonArray{"r1"}}, {"tenantId", "t1"},
                                          {"userId", "u1"}}));
}

void TestQresModelOperations::sameNameFolder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("requested"); // empty: nothing sent
    QTest::addColumn<QString>("result");
    // Only the last path segment is sent as the name; the platform's name is returned only when it
    // differs from the one sent.
    QTest::newRow("renamed by the platform") << "D:/media/clips" << QByteArray(R"json({"results":[{"name":"clips(1)"}]})json")
                                             << "clips" << "clips(1)";
    QTest::newRow("same name") << "D:/media/clips" << QByteArray(R"({"results":[{"name":"clips"}]})") << "clips" << "";
    QTest::newRow("no results") << "/m/新闻" << QByteArray(R"({"results":[]})") << "新闻" << "";
    // An empty path and a path ending in "/" have no last segment, so nothing is sent and the
    // result is empty.
    QTest::newRow("no folder") << "" << QByteArray() << "" << "";
    QTest::newRow("trailing slash") << "D:/media/" << QByteArray() << "" << "";
}

void TestQresModelOperations::sameNameFolder()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, reply);
    QFETCH(QString, requested);
    QFETCH(QString, result);
    const QString route = kContainer + "/addSameResourceToNewName";
    m_server.routeJson("POST", route, reply);
    QCOMPARE(m_lib->model->addSameResourceToNewName(path, QStringLiteral("T")), result);
    QCOMPARE(m_server.requestsTo(route).size(), requested.isEmpty() ? 0 : 1);
    if (requested.isEmpty())
        return;
    const QJsonObject container = lastBody(route).value("containerList").toArray().first().toObject();
    QCOMPARE(container.value("name").toString(), requested);
    QCOMPARE(container.value("parentId").toString(), QStringLiteral("T"));
    QCOMPARE(container.value("source").toString(), QStringLiteral("Launcher"));
    // The new container id must parse as a UUID and be sent without braces.
    QCOMPARE(QUuid::fromString(container.value("id").toString()).isNull(), false);
    QVERIFY(!container.value("id").toString().startsWith('{'));
}

void TestQresModelOperations::childFolders()
{
    const QString route = kContainer + "/get";
    const QJsonArray children{folderNode("c1", "一"), folderNode("c2", "二")};
    m_server.routeJson("POST", route,
                       QJsonDocument(QJsonObject{{"containerList", QJsonArray{QJsonObject{{"children", children}}}}})
                           .toJson());
    // The result is the "children" array of the first container in the reply; the body asks for
    // one level ("recursively" false) with operation "new".
    QCOMPARE(m_lib->model->loadResTreeByParentId(2, QStringLiteral("u1")), children);
    QCOMPARE(lastBody(route), (QJsonObject{{"operation", "new"}, {"parentId", "u1"}, {"recursively", false},
                                           {"tenantId", "t1"}, {"userId", "u1"}}));
    // An empty container list and a reply that is not JSON both give an empty array.
    m_server.routeJson("POST", route, R"({"containerList":[]})");
    QCOMPARE(m_lib->model->loadResTreeByParentId(0, QStringLiteral("_PUBLIC_DOMAIN_")), QJsonArray());
    m_server.routeJson("POST", route, "not json");
    QCOMPARE(m_lib->model->loadResTreeByParentId(0, QStringLiteral("_PUBLIC_DOMAIN_")), QJsonArray());

    m_server.routeJson("GET", "/resourcemanagerservice/api/user/folder", R"({"userFolderList":[{"id":"fav"}]})");
    // The user folder list is returned as the reply's userFolderList array.
    QCOMPARE(m_lib->model->loadUserFolderList(), (QJsonArray{QJsonObject{{"id", "fav"}}}));
}

void TestQresModelOperations::treeSearch_data()
{
    QTest::addColumn<QJsonArray>("tree");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QJsonArray>("expected");
    const QJsonObject grandchild = folderNode("g", "clips");
    // Tree: a→b→{g "clips", h}, a→c, and d "clips box"→e.
    const QJsonArray tree{folderNode("a", "root", {folderNode("b", "mid", {grandchild, folderNode("h", "other")}),
                                                   folderNode("c", "side")}),
                          folderNode("d", "clips box", {folderNode("e", "inner")})};
    // The match g keeps only its ancestors a and b; siblings h and c are dropped, while a and b
    // keep hasChildren true.
    QTest::newRow("grandchild and a matching root")
        << tree << "clips"
        << QJsonArray{folderNode("a", "root", {folderNode("b", "mid", {grandchild})}),
                      // A matching folder loses its sub-folders that do not match.
                      QJsonObject{{"id", "d"}, {"name", "clips box"}, {"hasChildren", true}}};
    // "Clip" matches nothing, so the comparison with names is case-sensitive.
    QTest::newRow("case-sensitive") << tree << "Clip" << QJsonArray();
    // Folder x appears at the root and again under p, but it is returned only once.
    const QJsonArray twice{folderNode("x", "news"), folderNode("p", "parent", {folderNode("x", "news")})};
    QTest::newRow("folder listed twice") << twice << "news" << QJsonArray{folderNode("x", "news")};
}

void TestQresModelOperations::treeSearch()
{
    QFETCH(QJsonArray, tree);
    QFETCH(QString, text);
    QFETCH(QJsonArray, expected);
    QCOMPARE(m_lib->model->findNodeWithPathByName(tree, text), expected);
}

void TestQresModelOperations::localPictureFiles()
{
    // Both picture paths lie in the install tree's temp folder.
    QCOMPARE(m_lib->model->getCaptureIconSavePath(), m_lib->tree.path("temp/captureIcon.png"));
    QCOMPARE(m_lib->model->getDragIconSavePath(), m_lib->tree.path("temp/dragIcon.png"));
}

void TestQresModelOperations::shareLink_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("failure"); // lastFailure after the call
    // The double space in the reply's shareUrl is expected as a single space in the link, just as
    // "a  b.mp4" becomes "a b.mp4" in the request body.
    QTest::newRow("link") << QByteArray("{\"success\": true,\n \"shareUrl\": \"http://s/x  y\"}") << "http://s/x y"
                          << "";
    // A reply with success false gives no link even when it carries one, and without a description
    // lastFailure stays empty.
    QTest::newRow("refused with a link") << QByteArray(R"({"success":false,"shareUrl":"http://s/x"})") << "" << "";
    QTest::newRow("refused with words") << QByteArray(R"({"success":false,"description":"资源已删除"})") << ""
                                        << "资源已删除";
    QTest::newRow("not json") << QByteArray("error") << "" << "平台的应答无法识别(HTTP 200)";
}

void TestQresModelOperations::shareLink()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, link);
    QFETCH(QString, failure);
    const QString route = kResource + "/shareFile/addShareFile/t1/u1/r1";
    m_server.routeJson("POST", route, reply);
    // Arguments 2 and 0 come back as fileType and expireValue; the body's userName carries the
    // login user id "u1", not "ann".
    QCOMPARE(m_lib->model->createShareResLink(QStringLiteral("r1"), QStringLiteral("a  b.mp4"), 2, 0), link);
    QCOMPARE(m_lib->model->lastFailure(), failure);
    const QByteArray body = m_server.requestsTo(route).first().body;
    QCOMPARE(QJsonDocument::fromJson(body).object(),
             (QJsonObject{{"expireValue", 0}, {"fileType", 2}, {"resourceName", "a b.mp4"}, {"userName", "u1"},
                          {"requestUrl", hostAddress}}));
    if (!link.isEmpty()) {
        // Saving a link puts it on the system clipboard.
        m_lib->model->saveShareResLink(link);
        QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Clipboard), link);
    }
}

void TestQresModelOperations::favourites_data()
{
    QTest::addColumn<bool>("add");
    QTest::addColumn<QVariant>("ids");
    QTest::addColumn<bool>("inFavourites");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QJsonObject>("body"); // empty: nothing sent
    QTest::addColumn<QString>("failure");  // lastFailure after the call
    // One success and one failure; the "add" row still expects true.
    const QByteArray ok = R"({"results":[{"success":true},{"success":false}]})";
    // "a,,b" is split on commas into three ids, the middle one empty, and all three are sent.
    QTest::newRow("add") << true << QVariant("a,,b") << false << ok << true
                         << QJsonObject{{"tenantId", "t1"}, {"userId", "u1"}, {"type", 1}, {"folderId", "F"},
                                        {"resourceLinkList", QJsonArray{QJsonObject{{"resourceId", "a"}},
                                                                        QJsonObject{{"resourceId", ""}},
                                                                        QJsonObject{{"resourceId", "b"}}}}}
                         << "";
    QTest::newRow("add, refused") << true << QVariant("a") << false << QByteArray(R"({"results":[{"success":false}]})")
                                  << false
                                  << QJsonObject{{"tenantId", "t1"}, {"userId", "u1"}, {"type", 1}, {"folderId", "F"},
                                                 {"resourceLinkList", QJsonArray{QJsonObject{{"resourceId", "a"}}}}}
                                  << "";
    QTest::newRow("add, refused with words")
        << true << QVariant("a") << false
        << QByteArray(R"({"results":[{"success":false,"description":{"zh":"已收藏"}}]})") << false
        << QJsonObject{{"tenantId", "t1"}, {"userId", "u1"}, {"type", 1}, {"folderId", "F"},
                       {"resourceLinkList", QJsonArray{QJsonObject{{"resourceId", "a"}}}}}
        << "已收藏";
    QTest::newRow("add, not json") << true << QVariant("a") << false << QByteArray("<html>busy</html>") << false
                                   << QJsonObject{{"tenantId", "t1"}, {"userId", "u1"}, {"type", 1}, {"folderId", "F"},
                                                  {"resourceLinkList", QJsonArray{QJsonObject{{"resourceId", "a"}}}}}
                                   << "平台的应答无法识别(HTTP 200)";
    // An empty id text sends nothing and returns false without a failure text.
    QTest::newRow("add nothing") << true << QVariant("") << false << ok << false << QJsonObject() << "";
    // Removing from within favourites sends the ids under "id"; from elsewhere (next row) they go
    // under "resourceIds".
    QTest::newRow("remove in favourites") << false << QVariant(QStringList{"a", "b"}) << true << ok << true
                                          << QJsonObject{{"tenantId", "t1"}, {"userId", "u1"}, {"type", 1},
                                                         {"id", QJsonArray{"a", "b"}}}
                                          << "";
    QTest::newRow("remove elsewhere") << false << QVariant(QStringList{"a"}) << false << QByteArray(R"({"results":[]})")
                                      << false
                                      << QJsonObject{{"tenantId", "t1"}, {"userId", "u1"}, {"type", 1},
                                                     {"resourceIds", QJsonArray{"a"}}}
                                      << "平台的应答无法识别(HTTP 200)";
    // An empty id list sends nothing.
    QTest::newRow("remove nothing") << false << QVariant(QStringList()) << true << ok << false << QJsonObject() << "";
}

void TestQresModelOperations::favourites()
{
    QFETCH(bool, add);
    QFETCH(QVariant, ids);
    QFETCH(bool, inFavourites);
    QFETCH(QByteArray, reply);
    QFETCH(bool, result);
    QFETCH(QJsonObject, body);
    QFETCH(QString, failure);
    const QString route = QStringLiteral("/resourcemanagerservice/api/user/folder/resourceLink")
        + (add ? QString() : QStringLiteral("/deleteResourceLinkByPost"));
    m_server.routeJson("POST", route, reply);
    // Adding takes the ids as one comma-separated text, and removing takes them as a JSON array.
    const bool answer = add ? m_lib->model->resourceLink(QStringLiteral("F"), ids.toString())
                            : m_lib->model->deleteResLink(QJsonArray::fromStringList(ids.toStringList()), inFavourites);
    QCOMPARE(answer, result);
    QCOMPARE(m_lib->model->lastFailure(), failure);
    QCOMPARE(m_server.requestsTo(route).size(), body.isEmpty() ? 0 : 1);
    if (!body.isEmpty())
        QCOMPARE(lastBody(route), body);
}

// The rights text loses its last character only when that is ";"; the write sends numbers.
void TestQresModelOperations::accessRights_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("needParent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("failure"); // a text that could not be read is not "no rights"
    QTest::newRow("entries") << QByteArray(R"({"aclContentName":"u2:李,10,Editor;r3:编辑,11,Viewer;"})") << false
                             << "u2:李,10,Editor;r3:编辑,11,Viewer" << "";
    QTest::newRow("no trailing separator") << QByteArray(R"({"aclContentName":"u2:李,10,Editor"})") << true
                                           << "u2:李,10,Editor" << "";
    QTest::newRow("empty") << QByteArray(R"({"aclContentName":""})") << false << "" << "";
    // A reply that is not JSON gives empty text plus a failure, so a caller can tell it from a
    // resource with no rights.
    QTest::newRow("not json") << QByteArray("<html>") << false << "" << "平台的应答无法识别(HTTP 200)";
}

void TestQresModelOperations::accessRights()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, needParent);
    QFETCH(QString, text);
    QFETCH(QString, failure);
    const QString route = kResource + "/getAclContent";
    m_server.routeJson("GET", route, reply);
    QCOMPARE(m_lib->model->getAclContentList(QStringLiteral("r1"), needParent), text);
    QCOMPARE(m_lib->model->lastFailure(), failure);
    const FakePlatformServer::Request request = m_server.requestsTo(route).first();
    QCOMPARE(request.query.queryItemValue("resourceId"), QStringLiteral("r1"));
    // needParent is sent as a query item only when the argument is false.
    QCOMPARE(request.query.hasQueryItem("needParent"), !needParent);

    const QString update = kResource + "/updateAclContent";
    m_server.routeJson("POST", update, R"({"results":[{"success":true}]})");
    // With needParent true the body is expected to carry inheritAclFlag 0 and objectMark 0; with
    // false, 1 and 2.
    QVERIFY(m_lib->model->updateAclContent(QStringLiteral("r1"), needParent, QStringLiteral("u2,10,Editor;"),
                                           QStringLiteral("李[u2]-编辑,"), !needParent));
    QCOMPARE(lastBody(update),
             (QJsonObject{{"resourceList", QJsonArray{QJsonObject{{"id", "r1"}, {"aclContent", "u2,10,Editor;"},
                                                                  {"inheritAclFlag", needParent ? 0 : 1}}}},
                          {"tenantId", "t1"}, {"userId", "u1"}, {"objectMark", needParent ? 0 : 2},
                          {"wholeAcl", "李[u2]-编辑,"}}));
    // An update whose results are empty returns false and sets the unreadable-reply failure.
    m_server.routeJson("POST", update, R"({"results":[]})");
    QVERIFY(!m_lib->model->updateAclContent(QStringLiteral("r1"), false, QString(), QString(), false));
    QCOMPARE(m_lib->model->lastFailure(), QStringLiteral("平台的应答无法识别(HTTP 200)"));
}

// Called as the access-rights dialogs call them: the two-argument forms ask for pages of 10.
void TestQresModelOperations::principalPagesFromQml()
{
    const QByteArray page = R"({"item":{"list":[{"id":"p1"}],"currentPage":0,"totalNumber":1}})";
    // The expected answer is the reply's "item" object as it stands.
    const QJsonObject item{{"list", QJsonArray{QJsonObject{{"id", "p1"}}}}, {"currentPage", 0}, {"totalNumber", 1}};
    m_server.routeJson("GET", "/authorizeservice/api/role", page);
    m_server.routeJson("GET", "/authorizeservice/api/userList", page);
    // The group list route answers with text that is not JSON, so getGroupList must return an
    // empty object.
    m_server.routeJson("GET", "/groupservice/api/groupList", "oops");
    for (const char *method : {"getRoleList", "getUserList", "getGroupList"}) {
        QJsonObject answer;
        // The methods are invoked by name with a QString and an int, as the dialogs' QML calls
        // them.
        QVERIFY(QMetaObject::invokeMethod(m_lib->model.get(), method, Q_RETURN_ARG(QJsonObject, answer),
                                          Q_ARG(QString, QStringLiteral("张")), Q_ARG(int, 2)));
        QCOMPARE(answer, QByteArray(method) == "getGroupList" ? QJsonObject() : item);
    }
    // Every request asks for pages of 10, takes currentPage from the int argument (2), and sends
    // the name percent-encoded in the URL.
    for (const QString path : {"/authorizeservice/api/role", "/authorizeservice/api/userList", "/groupservice/api/groupList"}) {
        const FakePlatformServer::Request request = m_server.requestsTo(path).first();
        QCOMPARE(request.query.queryItemValue("pageSize"), QStringLiteral("10"));
        QCOMPARE(request.query.queryItemValue("currentPage"), QStringLiteral("2"));
        QCOMPARE(request.query.queryItemValue("name", QUrl::FullyDecoded), QStringLiteral("张"));
    }
}

QTEST_MAIN(TestQresModelOperations)
#include "tst_qresmodeloperations.moc"
