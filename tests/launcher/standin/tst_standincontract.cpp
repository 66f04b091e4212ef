// The stand-in platform program answers the client's own requests (WebNet, QresModel and the
// upload manager, as the library sends them) with what the client reads, and keeps every change
// in its library.json.

#include "../upload/uploadtestbed.h"
#include "global.h"
#include "heldport.h"
#include "loginuser.h"
#include "qresmodel.h"
#include "standinprocess.h"
#include "upload/uploadmanager.h"
#include "webnet.h"
#include "waits.h"

#include <QDir>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <functional>
#include <memory>

// Declared before its body so that Family can take the test object as its argument; every row of
// requestFamily_data is such a callable, run on the one test object.
class TestStandinContract;
using Family = std::function<void(TestStandinContract &)>;
// Registers the std::function type with Qt's metatype system, which QTest::addColumn<Family> and
// QFETCH need to carry a lambda through the data table of requestFamily.
Q_DECLARE_METATYPE(Family)

namespace {

QString uuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Collects the "id" of each item in listing order; an item without one gives an empty string.
// Order matters, since many checks compare the whole list with QCOMPARE.
QStringList idsOf(const QJsonArray &items)
{
    QStringList ids;
    for (const QJsonValue &item : items)
        ids << item.toObject().value(QStringLiteral("id")).toString();
    return ids;
}

// Short names for the static helpers of StandInProcess, so the rows look up listing items and
// catalogue attributes without naming the class.
const auto itemById = StandInProcess::byId;
const auto attribute = StandInProcess::attribute;

// The whole file, or an empty array when it cannot be opened; a missing media file then shows as a
// failed comparison.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestStandinContract : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs before every test function and every data row, so a row that changes a global such as
    // loginUser->userId leaves nothing behind for the next one.
    void init();
    void cleanupTestCase();

    void requestFamily_data();
    void requestFamily();
    void assetLibrary();
    void processingEnds();
    void olderLibraryIsBroughtUpToDate();
    void abandonedUploadsAreRemoved();
    void damagedLibraryIsKept_data();
    void damagedLibraryIsKept();

public:
    // One listing page as the client parsed it: the record fields the library views read.
    QJsonArray list(int domainType, const QString &folderId, const QString &keyword = QString(), bool assetLib = false,
                    const QString &orderBy = QStringLiteral("created desc"), int kind = -1,
                    const QString &resourceIds = QString());
    // Plain HTTP GET through m_nam, outside the client classes, for share links and platform
    // pages.
    QByteArray get(const QString &url, int *status = nullptr);

    QTemporaryDir m_data;
    // Root path handed to the model, with a trailing slash added in initTestCase.
    QTemporaryDir m_root;
    StandInProcess m_standIn;
    std::unique_ptr<QresModel> m_model;
    // Its own network manager, kept apart from the client's WebNet, for the raw GET and POST calls
    // of get() and the login row.
    QNetworkAccessManager m_nam;
};

// Starts a search through the model and collects the one LoadResFinished answer it brings. Folders
// and resources both come back as RESOURCE_INFO records; only the fields the checks read are
// copied.
QJsonArray TestStandinContract::list(int domainType, const QString &folderId, const QString &keyword, bool assetLib,
                                     const QString &orderBy, int kind, const QString &resourceIds)
{
    QJsonArray out;
    // Set by the handler; the wait below polls it while the event loop delivers the answer.
    bool done = false;
    // The handler captures out and done by reference, so it lives only for this call and is
    // disconnected before the locals go away.
    const auto connection = connect(sharedWebNet, &WebNet::LoadResFinished, this,
                                    [&](bool, bool, bool, SResInfoAry *records, int, int, int) {
                                        // The records are read inside the handler only, and each
                                        // field is copied into a JSON object so that rows can
                                        // compare plain values and look items up with itemById.
                                        for (const RESOURCE_INFO *r : *records)
                                            out.append(QJsonObject{{"id", r->id},
                                                                   {"name", r->name},
                                                                   {"type", r->type},
                                                                   {"status", r->status},
                                                                   {"folderId", r->folderId},
                                                                   {"domainId", r->domainId},
                                                                   {"realDomainType", r->realDomainType},
                                                                   {"fullPathId", r->fullPathId},
                                                                   {"fullPathName", r->fullPathName}});
                                        // Only the first answer counts; any later one lands in the
                                        // same locals until the disconnect below.
                                        done = true;
                                    });
    // Folder, kind, keyword, order and asset-library flag go where onResSearch takes them; the
    // answer arrives through the connection above.
    m_model->onResSearch(domainType, QString(), true, resourceIds, folderId, QString(), kind, keyword, orderBy, 0, assetLib);
    // On timeout there is only a warning and the caller gets an empty array, which then fails its
    // own comparison with a readable list.
    if (!QTest::qWaitFor([&] { return done; }, kComesWithinMs))
        qWarning("no listing arrived");
    // Without this a late answer would write into out and done after this frame has returned.
    disconnect(connection);
    return out;
}

// The body of a 200 answer, else nothing; status: the HTTP status, -1 when no answer came.
QByteArray TestStandinContract::get(const QString &url, int *status)
{
    // The reply is deleted at every return through the unique_ptr.
    std::unique_ptr<QNetworkReply> reply(m_nam.get(QNetworkRequest(QUrl(url))));
    // A reply may already have finished by the time the spy exists, so the wait runs only when
    // isFinished() is still false.
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    if (!reply->isFinished())
        finished.wait(kComesWithinMs);
    const int code = reply->isFinished() ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : -1;
    if (status)
        *status = code;
    // Only a 200 yields a body; a 302 or 404 gives an empty array while *status still holds the
    // code.
    return code == 200 ? reply->readAll() : QByteArray();
}

void TestStandinContract::initTestCase()
{
    if (!StandInProcess::canRun())
        QSKIP("gst-launch-1.0 is not installed; the sample library cannot be made");
    QVERIFY(m_data.isValid() && m_root.isValid());
    QVERIFY(m_standIn.start(m_data.path(), {QStringLiteral("--show-login")}));
    // Caps the client's request timeouts for the run; cleanupTestCase sets it back to 0.
    WebNet::setTimeoutCapForTesting(20000);
    m_model = std::make_unique<QresModel>(nullptr, nullptr, nullptr, m_root.path() + QLatin1Char('/'), nullptr);
}

void TestStandinContract::init()
{
    hostAddress = m_standIn.url();
    // The sample tenant and user the library belongs to; "folder delete" and "permissions" switch
    // the user id to another name, which this undoes for the rows after them.
    loginUser->tenantId = QStringLiteral("sample-org");
    loginUser->userId = QStringLiteral("sample");
    loginUser->userName = QStringLiteral("sample");
    // A global the client reads; set here so each test starts from the same value.
    source = QStringLiteral("Launcher");
}

void TestStandinContract::cleanupTestCase()
{
    m_model.reset();
    m_standIn.stop();
    // Takes back the timeout cap set in initTestCase.
    WebNet::setTimeoutCapForTesting(0);
}

void TestStandinContract::requestFamily_data()
{
    QTest::addColumn<Family>("family");

    // Posts the portal form the way a browser would, then asks for the current user.
    QTest::newRow("portal login") << Family([](TestStandinContract &t) {
        // The login page's form logs in the user the program names: by the login name the page
        // asks for, and by the display name the current-user query gives the client to show.
        QNetworkRequest form(QUrl(t.m_standIn.url() + QStringLiteral("/ids/login")));
        form.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
        // Both values are percent-encoded so any character in the printed user name or password
        // survives in the form body.
        std::unique_ptr<QNetworkReply> login(t.m_nam.post(form, "loginName=" + QUrl::toPercentEncoding(t.m_standIn.userName())
                                                                    + "&loginPwd="
                                                                    + QUrl::toPercentEncoding(t.m_standIn.password())));
        // The spy is made after post(); a reply that has already finished passes the check without
        // waiting.
        QSignalSpy finished(login.get(), &QNetworkReply::finished);
        QVERIFY(login->isFinished() || finished.wait(kComesWithinMs));
        // A 302 to the portal's index page is the accepted login; a refused one gives another
        // status or Location.
        QCOMPARE(login->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 302);
        QCOMPARE(login->rawHeader("Location"), QByteArray("/dist/index.html"));
        // The query goes through get(), so a non-200 answer gives an empty body and empty fields
        // below.
        const QJsonObject user =
            QJsonDocument::fromJson(t.get(t.m_standIn.url()
                                          + QStringLiteral("/wcm/mlfcenter.do?methodname=getCurrUserInfo&serviceid=mlf_extuser")))
                .object();
        QCOMPARE(user.value("ID").toString(), t.m_standIn.userId());
        QCOMPARE(user.value("USERNAME").toString(), t.m_standIn.userName());
        // Without this an empty display name would pass the comparison below against an empty
        // TRUENAME.
        QVERIFY(!t.m_standIn.displayName().isEmpty());
        QCOMPARE(user.value("TRUENAME").toString(), t.m_standIn.displayName());
    });
    // Each global is cleared or set to another value first, so the comparison after the call shows
    // the call wrote it.
    QTest::newRow("start-up and environment") << Family([](TestStandinContract &) {
        // 1 is the value without --asset-library; assetLibrary expects 2 with it.
        systemType = 0;
        sharedWebNet->loadSystemType();
        QCOMPARE(systemType, 1);
        useKnn = false;
        sharedWebNet->loadDefaultEnvironment();
        QCOMPARE(useKnn, false); // a picture search goes through the picture service
        strUploadToken.clear();
        QVERIFY(sharedWebNet->GetUploadToken());
        QVERIFY(!strUploadToken.isEmpty());
        projectId.clear();
        QVERIFY(sharedWebNet->ReadApplicaton());
        QCOMPARE(projectId, QStringLiteral("sample-project"));
        // Made before loadEnvironment so the answer cannot be missed.
        QSignalSpy environment(sharedWebNet, &WebNet::loadEnviromentSig);
        sharedWebNet->loadEnvironment();
        QVERIFY(environment.wait(kComesWithinMs));
        // The first signal argument is a JSON array of key/value objects; joining them as
        // "key=value" lets the whole list, in order, be compared in one step.
        const QJsonArray values = environment.last().first().toJsonArray();
        QStringList keys;
        for (const QJsonValue &v : values)
            keys << v.toObject().value("key").toString() + QLatin1Char('=') + v.toObject().value("value").toString();
        // Mode 3: the search box offers picture and face search.
        QCOMPARE(keys, (QStringList{"USE_VECTOR_SEARCH=1", "FULLTEXT_SEARCH_MODE=3", "KNNDEBUG=0"}));
        // Ingest configurations: the import dialog takes an id and a naming rule (a number).
        QSignalSpy scpIn(sharedWebNet, &WebNet::loadScpInListSig);
        // The answer comes as JSON text in the first argument of loadScpInListSig.
        sharedWebNet->loadScpInList(false);
        QVERIFY(scpIn.wait(kComesWithinMs));
        // Only the first entry of "scpInList" is checked.
        const QJsonObject scp = QJsonDocument::fromJson(scpIn.last().first().toString().toUtf8())
                                    .object().value("scpInList").toArray().first().toObject();
        QVERIFY(!scp.value("id").toString().isEmpty());
        // isDouble() holds for any JSON number, so a name rule sent as text fails here.
        QVERIFY(scp.value("fileNameRule").isDouble());
    });
    QTest::newRow("folder listing") << Family([](TestStandinContract &t) {
        // Domain type 0 with folder pub-news lists that folder's direct children: its sub-folder
        // and one clip.
        const QJsonArray page = t.list(0, QStringLiteral("pub-news"));
        // The whole list in order, so an extra item or a folder after a resource fails.
        QCOMPARE(idsOf(page), (QStringList{"pub-sports", "res-clip-city"}));
        // Folders and finished resources are finished: no endless re-listing.
        const QJsonObject folder = itemById(page, QStringLiteral("pub-sports"));
        QCOMPARE(folder.value("type").toInt(), 7);
        QCOMPARE(folder.value("status").toInt(), 1);
        // Path ids and path names run in the same order from the space down, joined with '/'.
        QCOMPARE(folder.value("fullPathId").toString(), QStringLiteral("_PUBLIC_DOMAIN_/pub-news/pub-sports"));
        QCOMPARE(folder.value("fullPathName").toString(), QStringLiteral("公共空间/新闻素材/体育"));
        const QJsonObject clip = itemById(page, QStringLiteral("res-clip-city"));
        QCOMPARE(clip.value("status").toInt(), 1);
        QCOMPARE(clip.value("fullPathId").toString(), QStringLiteral("_PUBLIC_DOMAIN_/pub-news/res-clip-city"));
        QCOMPARE(clip.value("fullPathName").toString(), QStringLiteral("公共空间/新闻素材/城市晨景"));
        QCOMPARE(clip.value("domainId").toString(), QStringLiteral("_PUBLIC_DOMAIN_"));
        // The one sample still being processed.
        QCOMPARE(itemById(t.list(0, QStringLiteral("pub-sports")), QStringLiteral("res-clip-bars")).value("status").toInt(), 2);
    });
    QTest::newRow("orders") << Family([](TestStandinContract &t) {
        // Folders first, then the order asked for.
        const QStringList byName = idsOf(t.list(0, QStringLiteral("_PUBLIC_DOMAIN_"), QString(), false,
                                               QStringLiteral("NAME asc")));
        // The NAME order puts pub-news before pub-promo ascending and the reverse descending, as
        // the next check shows.
        QCOMPARE(byName, (QStringList{"pub-news", "pub-promo"})); // xinwen before xuanchuan
        QCOMPARE(idsOf(t.list(0, QStringLiteral("_PUBLIC_DOMAIN_"), QString(), false, QStringLiteral("NAME desc"))),
                 (QStringList{"pub-promo", "pub-news"}));
        // The clips below the public space, by time.
        QCOMPARE(idsOf(t.list(0, QStringLiteral("_PUBLIC_DOMAIN_"), QString(), false, QStringLiteral("created asc"), 0)),
                 (QStringList{"res-clip-city", "res-clip-bars"}));
        QCOMPARE(idsOf(t.list(0, QStringLiteral("_PUBLIC_DOMAIN_"), QString(), false, QStringLiteral("created desc"), 0)),
                 (QStringList{"res-clip-bars", "res-clip-city"}));
    });
    QTest::newRow("kinds") << Family([](TestStandinContract &t) {
        // "视音频" (0) is video and audio; "音频" (1) audio alone; "图片" (3) pictures.
        const QStringList videoAndAudio = idsOf(t.list(1, QStringLiteral("proj-doc"), QString(), false,
                                                       QStringLiteral("created desc"), 0));
        // QVERIFY2 prints the ids found when the audio resource is missing.
        QVERIFY2(videoAndAudio.contains(QStringLiteral("res-audio-talk")), qPrintable(videoAndAudio.join(',')));
        // Kind 1 leaves only the audio, so the list must be exactly that one id.
        QCOMPARE(idsOf(t.list(1, QStringLiteral("proj-doc"), QString(), false, QStringLiteral("created desc"), 1)),
                 QStringList{"res-audio-talk"});
        QVERIFY(!idsOf(t.list(1, QStringLiteral("proj-doc"), QString(), false, QStringLiteral("created desc"), 3))
                     .contains(QStringLiteral("res-audio-talk")));
        // The same in the all-spaces search, whose kind is a number, over the spaces named.
        domainIds.clear();
        // The spaces arrive asynchronously into the global domainIds; the all-spaces listing below
        // searches over them, so it must wait for them.
        sharedWebNet->loadDomainByPid();
        QTRY_VERIFY_WITH_TIMEOUT(!domainIds.isEmpty(), kComesWithinMs);
        // Domain type 3 with _GLOBAL_DOMAIN_ is the all-spaces view; kind 0 there must still
        // include the audio.
        QVERIFY(idsOf(t.list(3, QStringLiteral("_GLOBAL_DOMAIN_"), QString(), false, QStringLiteral("created desc"), 0))
                    .contains(QStringLiteral("res-audio-talk")));
    });
    QTest::newRow("keyword search") << Family([](TestStandinContract &t) {
        // A keyword in the title finds only that clip.
        QCOMPARE(idsOf(t.list(0, QStringLiteral("_PUBLIC_DOMAIN_"), QStringLiteral("晨景"))),
                 QStringList{"res-clip-city"});
        // What is said and shown in the clip is searched too.
        QCOMPARE(idsOf(t.list(0, QStringLiteral("_PUBLIC_DOMAIN_"), QStringLiteral("热闹"))),
                 QStringList{"res-clip-city"});
        // A third keyword, matched by the clip's catalogue rather than its title, finds the same
        // one clip.
        QCOMPARE(idsOf(t.list(0, QStringLiteral("_PUBLIC_DOMAIN_"), QStringLiteral("早间新闻"))),
                 QStringList{"res-clip-city"});
    });
    QTest::newRow("all spaces") << Family([](TestStandinContract &t) {
        // Cleared first so the timed comparison shows this call refilled it.
        domainIds.clear();
        sharedWebNet->loadDomainByPid();
        // The model keeps the spaces the platform named; their listing shows their top folders.
        QTRY_COMPARE_WITH_TIMEOUT(domainIds, QStringLiteral("_PUBLIC_DOMAIN_,D_proj-doc"), kComesWithinMs);
        // The all-spaces view of the top folders of every space named.
        const QStringList ids = idsOf(t.list(3, QStringLiteral("_GLOBAL_DOMAIN_")));
        // Each top folder of the public and group spaces is present.
        for (const char *id : {"pub-news", "pub-promo", "proj-doc"})
            QVERIFY2(ids.contains(QLatin1String(id)), qPrintable(ids.join(',')));
        // The asset folder, the personal folder and a second-level folder are left out of this
        // view.
        for (const char *id : {"asset-main", "per-mine", "pub-sports"})
            QVERIFY2(!ids.contains(QLatin1String(id)), qPrintable(ids.join(',')));
    });
    QTest::newRow("folder trees of the move and copy dialogs") << Family([](TestStandinContract &t) {
        // Returns the tree at once, without a signal; 0, 1 and 2 go with the public, group and
        // personal spaces.
        QCOMPARE(idsOf(t.m_model->loadResTreeByParentId(0, QStringLiteral("_PUBLIC_DOMAIN_"))),
                 (QStringList{"pub-news", "pub-promo"}));
        // The group space lists its one project folder.
        QCOMPARE(idsOf(t.m_model->loadResTreeByParentId(1, QStringLiteral("_GROUP_DOMAIN_"))), QStringList{"proj-doc"});
        // The personal space is asked for by its name.
        QCOMPARE(idsOf(t.m_model->loadResTreeByParentId(2, QStringLiteral("_PERSON_DOMAIN_"))), QStringList{"per-mine"});
        // The favourites folders of the favourites dialog.
        QCOMPARE(idsOf(t.m_model->loadUserFolderList()), QStringList{"fav-picked"});
    });
    QTest::newRow("folder space") << Family([](TestStandinContract &t) {
        // One spy for both requests; each wait needs a new answer, so the second wait sees the
        // group folder's numbers.
        QSignalSpy space(sharedWebNet, &WebNet::GetFolderSpaceFinished);
        sharedWebNet->GetFolderSpace(QStringLiteral("pub-news"), QStringLiteral("public"), QStringLiteral("sample-org"));
        QVERIFY(space.wait(kComesWithinMs));
        // The first signal argument is the used size and the second the total.
        const double used = space.last().at(0).toDouble();
        const double total = space.last().at(1).toDouble();
        QVERIFY(total > used);
        // What lies in the folder and below it, not the whole library.
        const double expected = t.m_standIn.record("resources", QStringLiteral("res-clip-city")).value("fileSize").toDouble()
                                + t.m_standIn.record("resources", QStringLiteral("res-clip-bars")).value("fileSize").toDouble();
        QCOMPARE(used, expected);
        // A group folder holding one audio resource, whose size alone must be its used space.
        sharedWebNet->GetFolderSpace(QStringLiteral("proj-doc-interviews"), QStringLiteral("group"), QStringLiteral("sample-org"));
        QVERIFY(space.wait(kComesWithinMs));
        QCOMPARE(space.last().at(0).toDouble(),
                 t.m_standIn.record("resources", QStringLiteral("res-audio-talk")).value("fileSize").toDouble());
    });
    QTest::newRow("folder create and rename") << Family([](TestStandinContract &t) {
        // createFolderRetSig answers both createFolder and editFolder, so each wait below takes
        // the next answer in call order.
        QSignalSpy created(t.m_model.get(), &QresModel::createFolderRetSig);
        // The client chooses the new folder's id and the answer must echo it.
        const QString id = uuid();
        t.m_model->createFolder(id, QStringLiteral("pub-promo"), QStringLiteral("新建文件夹"));
        QVERIFY(created.wait(kComesWithinMs));
        QCOMPARE(created.last().first().toJsonObject().value("success").toBool(), true);
        QCOMPARE(created.last().first().toJsonObject().value("id").toString(), id);
        // Read back from library.json: the folder is kept under the parent asked for, with its
        // name.
        QCOMPARE(t.m_standIn.record("folders", id).value("parentId").toString(), QStringLiteral("pub-promo"));
        QCOMPARE(t.m_standIn.record("folders", id).value("name").toString(), QStringLiteral("新建文件夹"));

        // Renames the folder made above; the answer arrives on the same signal.
        t.m_model->editFolder(id, QStringLiteral("改过的名字"));
        QVERIFY(created.wait(kComesWithinMs));
        QCOMPARE(created.last().first().toJsonObject().value("success").toBool(), true);
        QCOMPARE(t.m_standIn.record("folders", id).value("name").toString(), QStringLiteral("改过的名字"));
        // The listing of the parent shows the new name too, not only the saved file.
        QCOMPARE(itemById(t.list(0, QStringLiteral("pub-promo")), id).value("name").toString(), QStringLiteral("改过的名字"));

        // A name a folder beside it has already is refused with the platform's words, which the
        // folder dialog shows as "同名的文件夹已存在"; so is a rename to such a name.
        const QString twin = uuid();
        // Same parent, same name as the folder just renamed.
        t.m_model->createFolder(twin, QStringLiteral("pub-promo"), QStringLiteral("改过的名字"));
        QVERIFY(created.wait(kComesWithinMs));
        QCOMPARE(created.last().first().toJsonObject().value("success").toBool(), false);
        // Even a refusal carries the id the client asked for.
        QCOMPARE(created.last().first().toJsonObject().value("id").toString(), twin);
        QVERIFY(created.last().first().toJsonObject().value("description").toObject().value("zh").toString()
                    .contains(QStringLiteral("对象重名")));
        // A refused folder is not saved.
        QVERIFY(t.m_standIn.record("folders", twin).isEmpty());
        // pub-news is renamed to a name a folder beside it already has.
        t.m_model->editFolder(QStringLiteral("pub-news"), QStringLiteral("宣传片"));
        QVERIFY(created.wait(kComesWithinMs));
        QCOMPARE(created.last().first().toJsonObject().value("success").toBool(), false);
        QVERIFY(created.last().first().toJsonObject().value("description").toObject().value("zh").toString()
                    .contains(QStringLiteral("对象重名")));
        // The refused rename leaves the saved name as it was.
        QCOMPARE(t.m_standIn.record("folders", QStringLiteral("pub-news")).value("name").toString(), QStringLiteral("新闻素材"));
        // The same name in another folder is fine.
        const QString elsewhere = uuid();
        // Same name under pub-news instead of pub-promo.
        t.m_model->createFolder(elsewhere, QStringLiteral("pub-news"), QStringLiteral("改过的名字"));
        QVERIFY(created.wait(kComesWithinMs));
        QCOMPARE(created.last().first().toJsonObject().value("success").toBool(), true);

        // A blank name, or a folder that is not there, is refused with words, for the container
        // asked for: the dialogs keep only the answer with their own id.
        const QString blank = uuid();
        // Only spaces: counted as blank and refused.
        t.m_model->createFolder(blank, QStringLiteral("pub-promo"), QStringLiteral("   "));
        QVERIFY(created.wait(kComesWithinMs));
        QCOMPARE(created.last().first().toJsonObject().value("success").toBool(), false);
        QCOMPARE(created.last().first().toJsonObject().value("id").toString(), blank);
        // Only a non-empty Chinese description is required here, not a particular wording.
        QVERIFY(!created.last().first().toJsonObject().value("description").toObject().value("zh").toString().isEmpty());
        const QString orphan = uuid();
        // A parent id the library does not know.
        t.m_model->createFolder(orphan, QStringLiteral("no-such-folder"), QStringLiteral("孤儿"));
        QVERIFY(created.wait(kComesWithinMs));
        QCOMPARE(created.last().first().toJsonObject().value("success").toBool(), false);
        QCOMPARE(created.last().first().toJsonObject().value("id").toString(), orphan);
        // Renaming a folder that is not there answers with the id asked for.
        t.m_model->editFolder(QStringLiteral("no-such-folder"), QStringLiteral("新名字"));
        QVERIFY(created.wait(kComesWithinMs));
        QCOMPARE(created.last().first().toJsonObject().value("success").toBool(), false);
        QCOMPARE(created.last().first().toJsonObject().value("id").toString(), QStringLiteral("no-such-folder"));
    });
    QTest::newRow("resource rename") << Family([](TestStandinContract &t) {
        // The rename answer comes through sharedWebNet, not through the model's own signal.
        QSignalSpy updated(sharedWebNet, &WebNet::updateResourceSig);
        t.m_model->renameResource(QStringLiteral("res-pic-studio"), QStringLiteral("演播室全景"));
        QVERIFY(updated.wait(kComesWithinMs));
        // The answer names the resource, as the folder answers name their folder: the rename
        // dialog knows its answer by it.
        QCOMPARE(updated.last().first().toJsonObject().value("success").toBool(), true);
        QCOMPARE(updated.last().first().toJsonObject().value("id").toString(), QStringLiteral("res-pic-studio"));
        // The saved record changes both its name and its 正题名 catalogue attribute.
        const QJsonObject saved = t.m_standIn.record("resources", QStringLiteral("res-pic-studio"));
        QCOMPARE(saved.value("name").toString(), QStringLiteral("演播室全景"));
        QCOMPARE(attribute(saved, QStringLiteral("正题名")), QStringLiteral("演播室全景"));
        // An unknown resource is refused, and the answer still names it.
        t.m_model->renameResource(QStringLiteral("no-such-resource"), QStringLiteral("新名字"));
        QVERIFY(updated.wait(kComesWithinMs));
        QCOMPARE(updated.last().first().toJsonObject().value("success").toBool(), false);
        QCOMPARE(updated.last().first().toJsonObject().value("id").toString(), QStringLiteral("no-such-resource"));
        QVERIFY(!updated.last().first().toJsonObject().value("description").toObject().value("zh").toString().isEmpty());
    });
    QTest::newRow("move and copy") << Family([](TestStandinContract &t) {
        // One spy for every move in this row; each wait takes the next answer.
        QSignalSpy moved(sharedWebNet, &WebNet::moveResResultSig);
        // Moves one picture from its folder into pub-sports; the saved folderId shows it went.
        t.m_model->moveResource(QJsonObject{{"folderId", "pub-sports"}, {"resourceList", QJsonArray{"res-pic-mine"}},
                                            {"syncMode", 1}});
        QVERIFY(moved.wait(kComesWithinMs));
        QCOMPARE(moved.last().first().toJsonObject().value("success").toBool(), true);
        QCOMPARE(t.m_standIn.record("resources", QStringLiteral("res-pic-mine")).value("folderId").toString(),
                 QStringLiteral("pub-sports"));
        // A folder never goes below itself.
        t.m_model->moveResource(QJsonObject{{"folderId", "pub-sports"}, {"resourceList", QJsonArray{"pub-news"}}});
        QVERIFY(moved.wait(kComesWithinMs));
        QCOMPARE(moved.last().first().toJsonObject().value("success").toBool(), false);
        // The refused move leaves pub-news where it was, directly under the public space.
        QCOMPARE(t.m_standIn.record("folders", QStringLiteral("pub-news")).value("parentId").toString(),
                 QStringLiteral("_PUBLIC_DOMAIN_"));

        // One spy for the three copies of this row.
        QSignalSpy copied(sharedWebNet, &WebNet::copyResResultSig);
        // Copies res-clip-snow into pub-promo; the copy gets its own id, so it is found below by
        // name.
        t.m_model->copyResource(QJsonObject{{"folderId", "pub-promo"}, {"saveStyle", 1},
                                            {"resourceList", QJsonArray{QJsonObject{{"id", "res-clip-snow"}}}}});
        QVERIFY(copied.wait(kComesWithinMs));
        QCOMPARE(copied.last().first().toJsonObject().value("success").toBool(), true);
        QStringList names;
        for (const QJsonValue &item : t.list(0, QStringLiteral("pub-promo")))
            names << item.toObject().value("name").toString();
        QVERIFY2(names.contains(QStringLiteral("雪景")), qPrintable(names.join(',')));

        // What lies at the top of the personal space is of its domain type.
        t.m_model->copyResource(QJsonObject{{"folderId", "_PERSON_DOMAIN_"}, {"saveStyle", 1},
                                            {"resourceList", QJsonArray{QJsonObject{{"id", "res-pic-studio"}}}}});
        QVERIFY(copied.wait(kComesWithinMs));
        QCOMPARE(copied.last().first().toJsonObject().value("success").toBool(), true);
        int personalCopies = 0;
        // The personal space is listed with domain type 2 and the user id as folder.
        for (const QJsonValue &item : t.list(2, QStringLiteral("sample"))) {
            // Type 3 items other than the picture's own id are copies; each must carry domain type
            // 2, and exactly one must exist.
            if (item.toObject().value("type").toInt() == 3 && item.toObject().value("id").toString() != "res-pic-studio") {
                QCOMPARE(item.toObject().value("realDomainType").toInt(), 2);
                ++personalCopies;
            }
        }
        QCOMPARE(personalCopies, 1);
        // The picture itself, in pub-promo, keeps domain type 0 of the public space.
        QCOMPARE(itemById(t.list(0, QStringLiteral("pub-promo")), QStringLiteral("res-pic-studio")).value("realDomainType")
                     .toInt(), 0);

        // A folder is copied with what is in it.
        t.m_model->copyResource(QJsonObject{{"folderId", "pub-promo"}, {"saveStyle", 1},
                                            {"resourceList", QJsonArray{QJsonObject{{"id", "pub-sports"}}}}});
        QVERIFY(copied.wait(kComesWithinMs));
        QCOMPARE(copied.last().first().toJsonObject().value("success").toBool(), true);
        // The copy has a new id, so it is found as the folder of type 7 named like pub-sports.
        QString folderCopy;
        for (const QJsonValue &item : t.list(0, QStringLiteral("pub-promo"))) {
            if (item.toObject().value("type").toInt() == 7 && item.toObject().value("name").toString() == QStringLiteral("体育"))
                folderCopy = item.toObject().value("id").toString();
        }
        QVERIFY(!folderCopy.isEmpty());
        QStringList copiedNames;
        // The copied folder holds a copy of the clip, found by its name.
        for (const QJsonValue &item : t.list(0, folderCopy))
            copiedNames << item.toObject().value("name").toString();
        QVERIFY2(copiedNames.contains(QStringLiteral("彩条测试")), qPrintable(copiedNames.join(',')));
        // The clip itself stays in pub-sports: a copy, not a move.
        QCOMPARE(t.m_standIn.record("resources", QStringLiteral("res-clip-bars")).value("folderId").toString(),
                 QStringLiteral("pub-sports"));
    });
    QTest::newRow("folder delete") << Family([](TestStandinContract &t) {
        QSignalSpy created(t.m_model.get(), &QresModel::createFolderRetSig);
        const QString id = uuid();
        // A new folder in the personal space, to be deleted with what is moved into it.
        t.m_model->createFolder(id, QStringLiteral("per-mine"), QStringLiteral("待删除"));
        QVERIFY(created.wait(kComesWithinMs));
        QSignalSpy moved(sharedWebNet, &WebNet::moveResResultSig);
        // res-clip-snow is put inside the folder so the delete must take a resource and its media
        // along.
        t.m_model->moveResource(QJsonObject{{"folderId", id}, {"resourceList", QJsonArray{"res-clip-snow"}}});
        QVERIFY(moved.wait(kComesWithinMs));
        // deleteResource takes a query string of the form "id=<id>&" and answers at once with a
        // bool.
        QVERIFY(t.m_model->deleteResource(QStringLiteral("id=") + id + QLatin1Char('&')));
        // The folder goes with what is in it, media included.
        QVERIFY(t.m_standIn.record("folders", id).isEmpty());
        QVERIFY(t.m_standIn.record("resources", QStringLiteral("res-clip-snow")).isEmpty());
        // Its media folder under the data folder is gone too.
        QVERIFY(!QFileInfo::exists(t.m_data.filePath(QStringLiteral("media/res-clip-snow"))));
        // Deleting an unknown folder is refused.
        QVERIFY(!t.m_model->deleteResource(QStringLiteral("id=no-such-folder&")));
        // Only the library's user deletes.
        loginUser->userId = QStringLiteral("someone-else");
        QVERIFY(!t.m_model->deleteResource(QStringLiteral("id=pub-promo&")));
        // The refused delete leaves pub-promo in the library.
        QVERIFY(!t.m_standIn.record("folders", QStringLiteral("pub-promo")).isEmpty());
    });
    QTest::newRow("permissions") << Family([](TestStandinContract &t) {
        // userCanOpearte takes an action and one or more ids and answers at once with the id it
        // judged and canOperate.
        const QJsonObject space = t.m_model->userCanOpearte(QStringLiteral("new"), QStringLiteral("_PUBLIC_DOMAIN_"));
        QCOMPARE(space.value("id").toString(), QStringLiteral("_PUBLIC_DOMAIN_"));
        QCOMPARE(space.value("canOperate").toBool(), true);
        // Given a folder and a resource, comma-separated, the answer names pub-news.
        const QJsonObject folder = t.m_model->userCanOpearte(QStringLiteral("edit"), QStringLiteral("pub-news,res-clip-city"));
        QCOMPARE(folder.value("id").toString(), QStringLiteral("pub-news"));
        QCOMPARE(folder.value("canOperate").toBool(), true);
        // An unknown id cannot be operated on.
        QCOMPARE(t.m_model->userCanOpearte(QStringLiteral("delete"), QStringLiteral("no-such")).value("canOperate").toBool(),
                 false);
        // A space is added to, not renamed; the all-spaces view takes nothing.
        QCOMPARE(t.m_model->userCanOpearte(QStringLiteral("edit"), QStringLiteral("_PUBLIC_DOMAIN_")).value("canOperate").toBool(),
                 false);
        QCOMPARE(t.m_model->userCanOpearte(QStringLiteral("new"), QStringLiteral("_GLOBAL_DOMAIN_")).value("canOperate").toBool(),
                 false);
        // init restores the user id after this row.
        loginUser->userId = QStringLiteral("someone-else");
        QCOMPARE(t.m_model->userCanOpearte(QStringLiteral("edit"), QStringLiteral("pub-news")).value("canOperate").toBool(),
                 false);
    });
    QTest::newRow("privileges") << Family([](TestStandinContract &) {
        QSignalSpy privileges(sharedWebNet, &WebNet::getUserPrivilegeListSig);
        // The answer comes through getUserPrivilegeListSig: first argument a text, second the list
        // of privileges.
        sharedWebNet->getUserPrivilegeList(3, 0, QString());
        QVERIFY(privileges.wait(kComesWithinMs));
        QCOMPARE(privileges.last().at(0).toString(), QStringLiteral("0|"));
        QStringList ids;
        for (const QJsonValue &item : privileges.last().at(1).toJsonArray())
            ids << item.toObject().value("privilegeid").toString();
        // Only these two privileges must be present; others may be listed too.
        QVERIFY(ids.contains(QStringLiteral("PID_RESOURCE_VIEW")));
        QVERIFY(ids.contains(QStringLiteral("PID_DOWNLOAD")));
    });
    QTest::newRow("share link and favourites") << Family([](TestStandinContract &t) {
        const QString link = t.m_model->createShareResLink(QStringLiteral("res-pic-studio"), QStringLiteral("演播室"), 3, 7);
        QVERIFY(link.startsWith(t.m_standIn.url() + QStringLiteral("/share/")));
        // Fetching the link gives exactly the bytes of the picture's media file.
        QCOMPARE(t.get(link), fileBytes(t.m_data.filePath(QStringLiteral("media/res-pic-studio/res-pic-studio.png"))));
        // One share in the saved library: this is the first share made on the shared library.
        QCOMPARE(t.m_standIn.library().value("shares").toObject().size(), 1);
        int status = 0;
        QVERIFY(t.get(t.m_standIn.url() + QStringLiteral("/share/made-up"), &status).isEmpty());
        QCOMPARE(status, 404);
        // Favourites: linked into the top favourites folder and a folder below it, listed there,
        // removed from the listing's item or by resource.
        const QString root = QStringLiteral("sample_MY_FAVORITE");
        QVERIFY(t.m_model->resourceLink(root, QStringLiteral("res-clip-city")));
        // Linking the same resource twice still succeeds; the top listing of two items below shows
        // it was kept once.
        QVERIFY(t.m_model->resourceLink(root, QStringLiteral("res-clip-city"))); // once only
        // Two resources at once, comma-separated, into the favourites folder below the top.
        QVERIFY(t.m_model->resourceLink(QStringLiteral("fav-picked"), QStringLiteral("res-pic-studio,res-audio-talk")));
        // An unknown favourites folder or an unknown resource is refused.
        QVERIFY(!t.m_model->resourceLink(QStringLiteral("no-such-favourites"), QStringLiteral("res-clip-city")));
        QVERIFY(!t.m_model->resourceLink(root, QStringLiteral("no-such-resource")));
        // The tree names the favourites folder it lists, as a click on it does.
        const auto favourites = [&t](const QString &folder, int kind = -1) {
            latestListFolderId = folder;
            return t.list(17, folder, QString(), false, QStringLiteral("created desc"), kind);
        };
        // The top holds the folder fav-picked first, then the one linked clip.
        const QJsonArray top = favourites(root);
        QCOMPARE(top.size(), 2);
        const QJsonObject folderItem = top.at(0).toObject();
        QCOMPARE(folderItem.value("id").toString(), QStringLiteral("fav-picked"));
        QCOMPARE(folderItem.value("type").toInt(), 7);
        const QJsonObject clipItem = top.at(1).toObject();
        QCOMPARE(clipItem.value("name").toString(), QStringLiteral("城市晨景"));
        // Type 0 here is the clip's own type, not a folder.
        QCOMPARE(clipItem.value("type").toInt(), 0);
        // fav-picked holds the picture and the audio; kind 3 leaves only the picture.
        QCOMPARE(favourites(QStringLiteral("fav-picked")).size(), 2);
        QCOMPARE(favourites(QStringLiteral("fav-picked"), 3).size(), 1);
        // Removed by the id of the listed item, with the flag true.
        QVERIFY(t.m_model->deleteResLink(QJsonArray{clipItem.value("id").toString()}, true));
        QCOMPARE(favourites(root).size(), 1);
        // Removed by resource id, with the flag false.
        QVERIFY(t.m_model->deleteResLink(QJsonArray{"res-audio-talk"}, false));
        QCOMPARE(favourites(QStringLiteral("fav-picked")).size(), 1);
        // An unknown link id is refused.
        QVERIFY(!t.m_model->deleteResLink(QJsonArray{"no-such-link"}, true));
        // Of the three links made, the clip and the audio were removed, leaving only the picture
        // in fav-picked.
        QCOMPARE(t.m_standIn.library().value("favouriteLinks").toArray().size(), 1);
    });
    QTest::newRow("picture and face search") << Family([](TestStandinContract &t) {
        // A picture like the one of 外景照片 finds it first, with its key frame's shot.
        const QString picture = QString::fromLatin1(
            fileBytes(t.m_data.filePath(QStringLiteral("media/res-pic-mine/thumb.png"))).toBase64());
        // Results come on imageResourceKeyFrameSig; imageSearchFailSig is counted for both
        // searches and must stay at 0.
        QSignalSpy shots(sharedWebNet, &WebNet::imageResourceKeyFrameSig);
        QSignalSpy failed(sharedWebNet, &WebNet::imageSearchFailSig);
        sharedWebNet->imageSearchResource(picture, false);
        QVERIFY(shots.wait(kComesWithinMs));
        const QJsonObject found = shots.last().at(1).toJsonObject();
        // resIdList is a comma-separated string, best match first: the picture itself, then at
        // least one more.
        const QStringList ids = found.value("resIdList").toString().split(',');
        QCOMPARE(ids.first(), QStringLiteral("res-pic-mine"));
        QVERIFY(ids.size() > 1);
        // The score is text with a percent sign, and the identical picture gets the full score.
        QCOMPARE(found.value("imgSearchRetObj").toObject().value("res-pic-mine").toObject().value("score").toString(),
                 QStringLiteral("100.0%"));
        const QJsonArray shotList = shots.last().at(0).toJsonArray();
        // One shot per resource found.
        QCOMPARE(shotList.size(), ids.size());
        // Shot ids are "shot-" plus the resource id plus a shot number, here the first.
        const QJsonObject shot = StandInProcess::byId(shotList, QStringLiteral("shot-res-pic-mine-0"));
        QCOMPARE(shot.value("rootId").toString(), QStringLiteral("res-pic-mine"));
        // The shot's icon is the resource's thumbnail under its media folder.
        QVERIFY(shot.value("iconUrl").toString().endsWith(QStringLiteral("/res-pic-mine/thumb.png")));

        // A face like 张三's finds the clip he is seen in, from the frame he first shows.
        const QString face = QString::fromLatin1(
            fileBytes(t.m_data.filePath(QStringLiteral("media/res-clip-city/thumb.png"))).toBase64());
        QSignalSpy faceShots(sharedWebNet, &WebNet::faceResourceKeyFrameSig);
        sharedWebNet->faceSearchResource(face, false);
        QVERIFY(faceShots.wait(kComesWithinMs));
        // Only the one clip is found.
        QCOMPARE(faceShots.last().at(1).toJsonObject().value("resIdList").toString(), QStringLiteral("res-clip-city"));
        const QJsonObject faceShot = faceShots.last().at(0).toJsonArray().first().toObject();
        QCOMPARE(faceShot.value("rootId").toString(), QStringLiteral("res-clip-city"));
        // The shot starts at the time the face was first seen, 25 seconds in.
        QCOMPARE(faceShot.value("inpoint").toDouble(), 25.0);
        QCOMPARE(failed.count(), 0);
    });
    QTest::newRow("access rights") << Family([](TestStandinContract &t) {
        QCOMPARE(t.m_model->getAclContentList(QStringLiteral("res-clip-city"), false), QStringLiteral("sample:示例用户,10,15"));
        // The entries go in raw, each ending with ';', with a text of names and the last number as
        // the call takes them.
        QVERIFY(t.m_model->updateAclContent(QStringLiteral("res-clip-city"), false, QStringLiteral("sample,10,15;role-7,11,1;"),
                                            QStringLiteral("示例用户[sample]-完全控制,"), 1));
        // Saved under the resource id exactly as sent.
        QCOMPARE(t.m_standIn.library().value("acl").toObject().value("res-clip-city").toString(),
                 QStringLiteral("sample,10,15;role-7,11,1;"));
        // Read back, the role with no known name repeats its id where the name would go.
        QCOMPARE(t.m_model->getAclContentList(QStringLiteral("res-clip-city"), false),
                 QStringLiteral("sample:示例用户,10,15;role-7:role-7,11,1"));
    });
    QTest::newRow("review submission") << Family([](TestStandinContract &t) {
        QSignalSpy outcome(sharedWebNet, &WebNet::submitCensorRetSig);
        const QJsonObject body{{"submitUserId", "sample"}, {"submitUserName", "sample"}, {"ruleCode", "r1"},
                               {"columnCode", "c1"}, {"columnName", "新闻"}, {"resourceId", "pub-news"}};
        // submitCensor takes the body as JSON text.
        sharedWebNet->submitCensor(QString::fromUtf8(QJsonDocument(body).toJson()));
        // Counted at once without a wait: the answer is emitted before submitCensor returns.
        QCOMPARE(outcome.count(), 1);
        QCOMPARE(outcome.first().first().toBool(), true);
        // The last saved submission equals the body sent, field for field.
        QCOMPARE(t.m_standIn.library().value("censorSubmissions").toArray().last().toObject(), body);
    });
    QTest::newRow("download application and files") << Family([](TestStandinContract &t) {
        // Cleared so the timed check shows loadDownLoadTargetId filled it.
        downloadTargetId.clear();
        sharedWebNet->loadDownLoadTargetId();
        QTRY_VERIFY_WITH_TIMEOUT(!downloadTargetId.isEmpty(), kComesWithinMs);
        QSignalSpy applied(sharedWebNet, &WebNet::addDownloadApplicationSig);
        const QString taskId = uuid();
        // The second uuid is the task id the answer must echo; the first is a separate fresh id.
        QVERIFY(sharedWebNet->addDownloadApplication(uuid(), taskId, QStringLiteral("res-clip-city"),
                                                     QStringLiteral("城市晨景"), 25, 100, true, false));
        QVERIFY(applied.wait(kComesWithinMs));
        // The answer names the task and reports success.
        QCOMPARE(applied.last().at(0).toString(), taskId);
        QCOMPARE(applied.last().at(1).toBool(), true);

        QSignalSpy byTask(sharedWebNet, &WebNet::loadDownloadFileInfoRetSig);
        // Asks for the task's files by its id, with a JSON body naming the task again.
        sharedWebNet->loadDownloadFilesByTskId(
            taskId, QString::fromUtf8(QJsonDocument(QJsonObject{{"requestId", uuid()}, {"taskId", taskId}, {"isFolder", false}})
                                          .toJson()));
        QVERIFY(byTask.wait(kComesWithinMs));
        const QJsonObject files = byTask.last().at(1).toJsonObject();
        QCOMPARE(files.value("status").toInt(), 100);
        QCOMPARE(files.value("resourceId").toString(), QStringLiteral("res-clip-city"));
        QCOMPARE(files.value("files").toArray().first().toObject().value("fileName").toString(),
                 QStringLiteral("res-clip-city.mov"));

        // The finished task's report is kept with it.
        WebNet reports;
        reports.updateStatusToServer(hostAddress + QStringLiteral("/downloadservice/api/downloadTask/update"),
                                     QJsonObject{{"id", taskId}, {"result", 100}, {"desc", "success"}});
        // The report is saved under "result:" plus the task id; the timed comparison waits for the
        // asynchronous post.
        QTRY_COMPARE_WITH_TIMEOUT(t.m_standIn.library().value("downloadTasks").toObject().value("result:" + taskId)
                                      .toObject().value("result").toInt(),
                                  100, kComesWithinMs);

        QSignalSpy byResource(sharedWebNet, &WebNet::loadDownloadFileInfoByResIdRetSig);
        // Files asked for by resource id, in a JSON body with an id list.
        sharedWebNet->loadDownloadFilesByResourceId(
            QStringLiteral("t2"), QStringLiteral(R"({"idList":["res-audio-talk"],"isLow":false})"));
        QVERIFY(byResource.wait(kComesWithinMs));
        // The answer maps each resource id to its files; the first file's pathId is the resource
        // id.
        QCOMPARE(byResource.last().at(1).toJsonObject().value("res-audio-talk").toArray().first().toObject()
                     .value("pathId").toString(),
                 QStringLiteral("res-audio-talk"));
    });
    QTest::newRow("folder enumeration for download") << Family([](TestStandinContract &) {
        QSignalSpy page(sharedWebNet, &WebNet::searchFolderResForDownRet);
        // The folder pub-news is enumerated from its own id, with a target path and a page of up
        // to 1000 items.
        sharedWebNet->doSearchFolderResForDown(false, QStringLiteral("pub-news"), QStringLiteral("新闻素材"),
                                               QStringLiteral("pub-news"), QStringLiteral("/tmp/x"), 0, 1000);
        QVERIFY(page.wait(kComesWithinMs));
        // The items come as a JSON array in the first signal argument.
        const QJsonArray items = page.last().at(0).toJsonArray();
        // Resources of the folder and of its sub-folder, no folders.
        QVERIFY(idsOf(items).contains(QStringLiteral("res-clip-city")));
        QVERIFY(idsOf(items).contains(QStringLiteral("res-clip-bars")));
        QVERIFY(!idsOf(items).contains(QStringLiteral("pub-sports")));
        // The downloaded folder stands inside each item's path, after the space.
        for (const QJsonValue &value : items) {
            const QJsonObject item = value.toObject();
            // Paths are split on '/' so the position of pub-news can be compared between ids and
            // names.
            const QStringList ids = item.value("fullPathId").toString().split('/');
            const QStringList names = item.value("fullPathName").toString().split('/');
            // Greater than 0: something, the space, stands before the downloaded folder in each
            // path.
            QVERIFY(ids.indexOf(QStringLiteral("pub-news")) > 0);
            QCOMPARE(names.size(), ids.size());
            // The name at the same position is the folder's own name.
            QCOMPARE(names.at(ids.indexOf(QStringLiteral("pub-news"))), QStringLiteral("新闻素材"));
        }
    });
    QTest::newRow("upload reservation, chunks and registration") << Family([](TestStandinContract &t) {
        // The bed holds the upload tasks the manager reads; ready is false when it could not be
        // set up.
        UploadTestBed bed;
        QVERIFY(bed.ready);
        // Set again after the bed is made, to the same values init gave them.
        hostAddress = t.m_standIn.url();
        loginUser->tenantId = QStringLiteral("sample-org");
        loginUser->userId = QStringLiteral("sample");
        // 6 MiB plus 3 bytes, 6291459 in all, so the data does not split into whole chunks of any
        // power-of-two size from 4 bytes up.
        const QByteArray data = UploadTestBed::randomBytes(6 * 1024 * 1024 + 3);
        const QString path = bed.makeFile(QStringLiteral("上传的片子.mp4"), data);
        // Task columns as the manager reads them: target folder pub-promo, resource id res-up1,
        // and one catalogue value in METADATAINFO.
        QVERIFY(bed.insertTask(QStringLiteral("up1"), path,
                               {{"TENANTID", "sample-org"}, {"CREATEUSERID", "sample"}, {"TARGETFOLDERID", "pub-promo"},
                                {"RESOURCEID", "res-up1"}, {"RESOURCENAME", "上传的片子"}, {"DESTFILEPATH", ""},
                                {"DESTUNCPATH", ""}, {"DESTRELATIVEPATH", ""},
                                {"METADATAINFO", R"({"描述":"上传时写的描述"})"}}));
        // A file of an imported folder, whose name is taken beside the target already.
        QCOMPARE(t.m_model->addSameResourceToNewName(QStringLiteral("/home/u/宣传片"), QStringLiteral("_PUBLIC_DOMAIN_")),
                 QStringLiteral("宣传片(1)"));
        QCOMPARE(t.m_model->addSameResourceToNewName(QStringLiteral("/home/u/素材夹"), QStringLiteral("pub-promo")), QString());
        // A second task whose RELATIVEFOLDER uses a backslash between two folder levels.
        QVERIFY(bed.insertTask(QStringLiteral("up2"), bed.makeFile(QStringLiteral("b.wav"), "RIFF"),
                               {{"TENANTID", "sample-org"}, {"CREATEUSERID", "sample"}, {"TARGETFOLDERID", "pub-promo"},
                                {"RESOURCEID", "res-up2"}, {"RESOURCENAME", "b"}, {"TYPE", 1},
                                {"RELATIVEFOLDER", "素材夹\\子目录"}}));
        UploadManager manager(nullptr);
        // Marks the upload as running before both tasks are started together.
        manager.taskInUploadRunning(true);
        manager.startUpload(QStringLiteral("up1,up2"));
        // Every task is done once the manager holds none.
        QVERIFY(QTest::qWaitFor([&] { return manager.taskCount() == 0; }, kComesWithinMs));
        // The bed records status 6 for up1 after the run.
        QCOMPARE(bed.value("up1", "STATUS").toInt(), 6);
        // The resource lands in pub-promo with its name and the description from METADATAINFO.
        const QJsonObject saved = t.m_standIn.record("resources", QStringLiteral("res-up1"));
        QCOMPARE(saved.value("folderId").toString(), QStringLiteral("pub-promo"));
        QCOMPARE(saved.value("name").toString(), QStringLiteral("上传的片子"));
        QCOMPARE(attribute(saved, QStringLiteral("描述")), QStringLiteral("上传时写的描述"));
        // Byte for byte the file uploaded, under media/<resource id>/ with the file's own name.
        QCOMPARE(fileBytes(t.m_data.filePath(QStringLiteral("media/res-up1/上传的片子.mp4"))), data);
        // The imported folder's files land in folders of the same names.
        const QJsonObject imported = t.m_standIn.record("resources", QStringLiteral("res-up2"));
        // The resource's folder is the inner level, its parent the outer level, whose parent is
        // the target folder.
        const QJsonObject sub = t.m_standIn.record("folders", imported.value("folderId").toString());
        QCOMPARE(sub.value("name").toString(), QStringLiteral("子目录"));
        QCOMPARE(t.m_standIn.record("folders", sub.value("parentId").toString()).value("name").toString(),
                 QStringLiteral("素材夹"));
        QCOMPARE(t.m_standIn.record("folders", sub.value("parentId").toString()).value("parentId").toString(),
                 QStringLiteral("pub-promo"));
        // New files are processed for a while before they are finished.
        QCOMPARE(itemById(t.list(0, QStringLiteral("pub-promo")), QStringLiteral("res-up1")).value("status").toInt(), 2);
    });
    QTest::newRow("an empty file becomes an empty resource") << Family([](TestStandinContract &t) {
        UploadTestBed bed;
        QVERIFY(bed.ready);
        hostAddress = t.m_standIn.url();
        loginUser->tenantId = QStringLiteral("sample-org");
        loginUser->userId = QStringLiteral("sample");
        // A file of zero bytes, TYPE 4.
        QVERIFY(bed.insertTask(QStringLiteral("up0"), bed.makeFile(QStringLiteral("空白说明.txt"), QByteArray()),
                               {{"TENANTID", "sample-org"}, {"CREATEUSERID", "sample"}, {"TARGETFOLDERID", "pub-promo"},
                                {"RESOURCEID", "res-up0"}, {"RESOURCENAME", "空白说明"}, {"TYPE", 4},
                                {"DESTFILEPATH", ""}, {"DESTUNCPATH", ""}, {"DESTRELATIVEPATH", ""}}));
        // No taskInUploadRunning call here, unlike the row above.
        UploadManager manager(nullptr);
        manager.startUpload(QStringLiteral("up0"));
        QVERIFY(QTest::qWaitFor([&] { return manager.taskCount() == 0; }, kComesWithinMs));
        // The empty file ends with the same status as the 6 MiB one.
        QCOMPARE(bed.value("up0", "STATUS").toInt(), 6);
        const QJsonObject saved = t.m_standIn.record("resources", QStringLiteral("res-up0"));
        QCOMPARE(saved.value("name").toString(), QStringLiteral("空白说明"));
        // The saved media file exists and is empty.
        const QFileInfo media(t.m_data.filePath(QStringLiteral("media/res-up0/空白说明.txt")));
        QVERIFY(media.isFile());
        QCOMPARE(media.size(), 0);
        // contains("id") only checks the listing has the item; itemById gives an empty object
        // otherwise.
        QVERIFY(itemById(t.list(0, QStringLiteral("pub-promo")), QStringLiteral("res-up0")).contains("id"));
    });
}

// Upload storage that no upload holds (a task the user deleted while the platform was down, an
// earlier run's leftovers) is removed when the platform starts.
void TestStandinContract::abandonedUploadsAreRemoved()
{
    // A file in the uploads folder that no task names.
    const QString leftover = m_data.filePath(QStringLiteral("uploads/real-deleted-task"));
    {
        QFile file(leftover);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 4 MiB, so a leftover of real size is made.
        QVERIFY(file.resize(4 * 1024 * 1024));
    }
    m_standIn.stop();
    QVERIFY(m_standIn.start(m_data.path()));
    QVERIFY(!QFileInfo::exists(leftover));
    // Nothing at all remains in uploads/, not only the file made here.
    QVERIFY(QDir(m_data.filePath(QStringLiteral("uploads"))).isEmpty());
}

void TestStandinContract::damagedLibraryIsKept_data()
{
    // The bytes of library.json, whether a media file lies beside it, and the text the error
    // message must contain.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("withMedia");
    QTest::addColumn<QString>("problem");
    // Rows cover text that is no JSON, an object without a user, a cut array with and without
    // media, and an array where an object belongs.
    QTest::newRow("garbage beside its media") << QByteArray("garbage") << true << "not valid JSON";
    QTest::newRow("an empty object beside its media") << QByteArray("{}") << true << "names no user";
    QTest::newRow("a cut array, no media") << QByteArray("[1,2") << false << "not valid JSON";
    QTest::newRow("a cut array beside its media") << QByteArray("[1,2") << true << "not valid JSON";
    QTest::newRow("an array, no media") << QByteArray("[1,2]") << false << "not a library object";
}

// A library file that cannot be read stops the start with the file and what is wrong with it,
// and is never taken for a new data folder: the file and what lies beside it stay as they were.
void TestStandinContract::damagedLibraryIsKept()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, withMedia);
    QFETCH(QString, problem);
    // A data folder of its own, so the shared library is never touched.
    QTemporaryDir data;
    QVERIFY(data.isValid());
    const QString libraryFile = data.filePath(QStringLiteral("library.json"));
    const QString keptMedia = data.filePath(QStringLiteral("media/res-upload-kept/kept.mov"));
    {
        QFile file(libraryFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The write is checked byte for byte, so the start below sees exactly content.
        QCOMPARE(file.write(content), content.size());
    }
    if (withMedia) {
        // The media folder tree is made first, then a four-byte file in it.
        QVERIFY(QDir().mkpath(QFileInfo(keptMedia).absolutePath()));
        QFile media(keptMedia);
        QVERIFY(media.open(QIODevice::WriteOnly));
        QVERIFY(media.write("kept") == 4);
    }

    // A bare QProcess rather than StandInProcess, so standard error and the exit code can be read
    // here.
    QProcess standIn;
    // The same program and arguments as StandInProcess::start, without --show-login.
    standIn.start(QStringLiteral(STANDIN_PLATFORM_PATH), {QStringLiteral("--data"), data.path(), QStringLiteral("--until-eof")});
    QVERIFY(standIn.waitForStarted(kComesWithinMs));
    standIn.closeWriteChannel(); // a platform that did start ends again at once
    // The same wait StandInProcess allows for making sample media.
    QVERIFY(standIn.waitForFinished(180000));
    const QString message = QString::fromUtf8(standIn.readAllStandardError());
    // A normal exit with code 1, not a crash.
    QCOMPARE(standIn.exitStatus(), QProcess::NormalExit);
    QCOMPARE(standIn.exitCode(), 1);
    // The message names the program, then the library file's path, then the problem of the row.
    QVERIFY2(message.contains(QStringLiteral("standin-platform: ") + libraryFile + QStringLiteral(": "))
                 && message.contains(problem),
             qPrintable(message));
    QVERIFY(!standIn.readAllStandardOutput().contains("ready"));
    // library.json still holds the bytes written.
    QCOMPARE(fileBytes(libraryFile), content);
    // Nothing was added beside it: only library.json, plus media when the row made it.
    QCOMPARE(QDir(data.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             withMedia ? QStringList({QStringLiteral("library.json"), QStringLiteral("media")})
                       : QStringList({QStringLiteral("library.json")}));
    // And media still holds only the folder made by the test.
    if (withMedia)
        QCOMPARE(QDir(data.filePath(QStringLiteral("media"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList({QStringLiteral("res-upload-kept")}));
}

void TestStandinContract::requestFamily()
{
    // Runs the lambda of the current row on this test object.
    QFETCH(Family, family);
    family(*this);
}

// With --asset-library the platform is of system type 2: the asset tree, a listing of the asset
// library and a move inside it.
void TestStandinContract::assetLibrary()
{
    QTemporaryDir data;
    StandInProcess assets;
    // On the port where a client already looks for it.
    const HeldPort port(true);
    QVERIFY(port.isValid());
    QVERIFY(assets.start(data.path(), {QStringLiteral("--asset-library"), QStringLiteral("--port"),
                                       QString::number(port.port())}));
    QCOMPARE(assets.url(), QStringLiteral("http://127.0.0.1:%1").arg(port.port()));
    hostAddress = assets.url();

    // Cleared so the comparison shows loadSystemType wrote 2.
    systemType = 0;
    sharedWebNet->loadSystemType();
    QCOMPARE(systemType, 2);

    // A WebNet of its own, so the handler sees only this folder request.
    WebNet folders;
    QStringList children;
    // Only children of the asset library's public root are collected; answers for other parents
    // are ignored.
    connect(&folders, &WebNet::LoadChildFolderFinished, this,
            [&children](SResFolderListAry &list, QString parentId, bool) {
                if (parentId == QLatin1String("LIBRARY_PUBLIC_DOMAIN_"))
                    for (const SResFolderList *folder : list)
                        children << folder->id;
            });
    // The call takes an array argument that is not read here; the result comes through the signal.
    SResFolderListAry unused;
    folders.LoadChildFolderByParentID(unused, 0, QStringLiteral("LIBRARY_PUBLIC_DOMAIN_"), QStringLiteral("公共空间"),
                                      loginUser->userId, loginUser->tenantId, true);
    // Both asset folders, in this order.
    QTRY_COMPARE_WITH_TIMEOUT(children, (QStringList{"asset-main", "asset-archive"}), kComesWithinMs);

    // Domain type 4 with the asset flag lists a sub-folder and a resource of asset-main.
    QCOMPARE(idsOf(list(4, QStringLiteral("asset-main"), QString(), true)), (QStringList{"asset-history", "res-asset-notes"}));
    // The production library's listing leaves the asset library out.
    QVERIFY(!idsOf(list(0, QStringLiteral("_PUBLIC_DOMAIN_"), QStringLiteral("资产"))).contains("res-asset-notes"));

    // The move answer comes through sharedWebNet, which also uses hostAddress.
    QSignalSpy moved(sharedWebNet, &WebNet::moveResResultSig);
    // Both the id list and the info list name the resource.
    m_model->moveResource(QJsonObject{{"folderId", "asset-archive"}, {"resourceList", QJsonArray{"res-asset-notes"}},
                                      {"resourceInfoList", QJsonArray{QJsonObject{{"id", "res-asset-notes"}}}}});
    QVERIFY(moved.wait(kComesWithinMs));
    QCOMPARE(moved.last().first().toJsonObject().value("success").toBool(), true);
    // The resource is now the only item of asset-archive, and saved there.
    QCOMPARE(idsOf(list(4, QStringLiteral("asset-archive"), QString(), true)), QStringList{"res-asset-notes"});
    QCOMPARE(assets.record("resources", QStringLiteral("res-asset-notes")).value("folderId").toString(),
             QStringLiteral("asset-archive"));

    // Without the option the platform has no asset library.
    hostAddress = m_standIn.url();
    sharedWebNet->loadSystemType();
    QCOMPARE(systemType, 1);
}

// A resource still being processed is listed so until its time is over, then as finished.
void TestStandinContract::processingEnds()
{
    // The media folder is made first.
    QTemporaryDir data;
    QVERIFY(QDir().mkpath(data.filePath(QStringLiteral("media"))));
    // Writes a copy of a library with res-clip-city marked as being processed until readyAt, in
    // milliseconds since the epoch.
    const auto writeLibrary = [&data](QJsonObject library, qint64 readyAt) {
        QJsonArray resources = library.value("resources").toArray();
        // QJsonArray hands out copies, so each changed record is put back with replace, and the
        // array back into the object.
        for (int i = 0; i < resources.size(); ++i) {
            QJsonObject r = resources.at(i).toObject();
            if (r.value("id").toString() == QLatin1String("res-clip-city")) {
                r.insert("status", 2);
                r.insert("readyAt", double(readyAt));
            }
            resources.replace(i, r);
        }
        library.insert("resources", resources);
        QFile file(data.filePath(QStringLiteral("library.json")));
        // False when the file cannot be opened or nothing is written.
        return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(library).toJson()) > 0;
    };
    // One moment for both writes, so the two ends are an hour ahead and a second behind it.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // 3600000 ms is an hour ahead, so the clip is still being processed while the test runs.
    QVERIFY(writeLibrary(m_standIn.library(), now + 3600000));
    {
        StandInProcess standIn;
        QVERIFY(standIn.start(data.path()));
        hostAddress = standIn.url();
        // Listed with status 2 while readyAt lies ahead.
        QCOMPARE(itemById(list(0, QStringLiteral("pub-news")), QStringLiteral("res-clip-city")).value("status").toInt(), 2);
    }
    // Its time is over: the next listing finds it finished, and so does the saved library.
    QVERIFY(writeLibrary(m_standIn.library(), now - 1000));
    StandInProcess standIn;
    QVERIFY(standIn.start(data.path()));
    hostAddress = standIn.url();
    // The listing gives 1 once the time is over.
    QCOMPARE(itemById(list(0, QStringLiteral("pub-news")), QStringLiteral("res-clip-city")).value("status").toInt(), 1);
    QCOMPARE(standIn.record("resources", QStringLiteral("res-clip-city")).value("status").toInt(), 1);
    // The saved record is marked finished and its readyAt is dropped.
    QVERIFY(!standIn.record("resources", QStringLiteral("res-clip-city")).contains("readyAt"));
}

// A library.json of the first layout (no statuses, titles, formats or asset library, a face
// picture with the port of an earlier run) loads and is brought up to date in place.
void TestStandinContract::olderLibraryIsBroughtUpToDate()
{
    QTemporaryDir data;
    QVERIFY(QDir().mkpath(data.filePath(QStringLiteral("media"))));
    QJsonObject library = m_standIn.library();
    // Without "format" the file counts as the first layout.
    library.remove("format");
    QJsonArray resources;
    for (const QJsonValue &value : library.value("resources").toArray()) {
        QJsonObject r = value.toObject();
        // Asset resources are left out, as in a library without an asset library.
        if (r.value("id").toString().startsWith(QLatin1String("res-asset")))
            continue;
        // The status is dropped and, of the metadata, only the 描述 entry is kept.
        r.remove("status");
        QJsonArray metadata;
        for (const QJsonValue &m : r.value("metadata").toArray()) {
            if (m.toObject().value("attributeId").toString() == QLatin1String("描述"))
                metadata.append(m);
        }
        r.insert("metadata", metadata);
        resources.append(r);
    }
    library.insert("resources", resources);
    QJsonArray folders;
    // Asset folders are left out as well.
    for (const QJsonValue &value : library.value("folders").toArray()) {
        if (!value.toObject().value("id").toString().startsWith(QLatin1String("asset")))
            folders.append(value);
    }
    library.insert("folders", folders);
    // JSON values are copies, so each nested level is changed and put back into its parent, up to
    // library.
    QJsonObject catalogue = library.value("catalogue").toObject();
    QJsonObject city = catalogue.value("res-clip-city").toObject();
    QJsonArray faces = city.value("faceInfo").toArray();
    QJsonObject face = faces.first().toObject();
    // A face picture address pointing at another port, as an earlier run would have saved it.
    face.insert("imageUrl", "http://127.0.0.1:1/media/res-clip-city/thumb.png");
    faces.replace(0, face);
    city.insert("faceInfo", faces);
    catalogue.insert("res-clip-city", city);
    library.insert("catalogue", catalogue);
    QFile file(data.filePath(QStringLiteral("library.json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(library).toJson());
    file.close();

    StandInProcess standIn;
    QVERIFY(standIn.start(data.path()));
    hostAddress = standIn.url();
    const QJsonObject upgraded = standIn.library();
    // The rewritten file carries format 2.
    QCOMPARE(upgraded.value("format").toInt(), 2);
    const QJsonObject clip = standIn.record("resources", QStringLiteral("res-clip-city"));
    // Status, title and file format are filled in again for the clip.
    QCOMPARE(clip.value("status").toInt(), 1);
    QCOMPARE(attribute(clip, QStringLiteral("正题名")), QStringLiteral("城市晨景"));
    QCOMPARE(attribute(clip, QStringLiteral("文件格式")), QStringLiteral("MOV"));
    // The asset folders are added back.
    QVERIFY(!standIn.record("folders", QStringLiteral("asset-main")).isEmpty());
    // The face address is kept relative, with no host or port.
    QCOMPARE(upgraded.value("catalogue").toObject().value("res-clip-city").toObject().value("faceInfo").toArray().first()
                 .toObject().value("imageUrl").toString(),
             QStringLiteral("/media/res-clip-city/thumb.png"));
    // The upgraded clip is listed as finished.
    QCOMPARE(itemById(list(0, QStringLiteral("pub-news")), QStringLiteral("res-clip-city")).value("status").toInt(), 1);
}

// Provides main(), which runs the private slots in their declared order.
QTEST_MAIN(TestStandinContract)
#include "tst_standincontract.moc"
