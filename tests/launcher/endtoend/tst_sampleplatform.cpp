/*
 * End-to-end checks of the sample platform that the client's own request and model code talk to.
 * initTestCase starts one SamplePlatform on a temporary data folder and builds a QresModel on a
 * temporary root, and init points the client's globals (hostAddress, loginUser, source) at that
 * platform before every case. Raw HTTP goes through send, which returns status, body, cookie and
 * redirect target. Listings go through list, which drives the model's search and collects the ids
 * that WebNet reports. changesOutliveARestart replaces m_platform with a new one on the same data
 * folder, so the cases after it run against the restarted platform.
 */
#include "global.h"
#include "loginuser.h"
#include "qresmodel.h"
#include "sampleplatform.h"
#include "webnet.h"
#include "waits.h"

#include <QDir>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The stand-in platform's own rules, beyond what the end-to-end run shows: its portal, paging
// and kinds of its searches, and the changes it keeps in its data folder across a restart.
// Library requests go through the client's own request code.

namespace {

// What send returns for one request. status is -1 when no reply finished in time. cookie keeps
// only the part of Set-Cookie before the first ';', so it can be sent back as is. object() yields
// an empty object when the body is not a JSON object, so chained lookups read empty values instead
// of failing.
struct Answer
{
    int status = 0;
    QByteArray body;
    QByteArray cookie;
    QByteArray location;
    QJsonObject object() const { return QJsonDocument::fromJson(body).object(); }
};

} // namespace

class TestSamplePlatform : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void portalLogin_data();
    void portalLogin();
    void directPortalLogin();
    void searches_data();
    void searches();
    void changesOutliveARestart();
    void uploadsStayInTheirFolder();

private:
    // Sends one request and blocks for up to kComesWithinMs. The reply is deleted on return, so
    // everything a test checks is read into the Answer first.
    Answer send(const QByteArray &method, const QString &path, const QByteArray &body = QByteArray(),
                const QByteArray &contentType = "application/json", const QByteArray &cookie = QByteArray());
    // The ids of one listing page as the client parsed it.
    QStringList list(int domainType, const QString &folderId, const QString &keyword, int kind, int page);

    // The folder the platform keeps its changes and uploads in. It outlives the platform, which is
    // what the restart and upload cases inspect.
    QTemporaryDir m_data;
    // The model's root; initTestCase hands it over with a trailing slash.
    QTemporaryDir m_root;
    // Replaced in changesOutliveARestart; init then takes the new base URL for the later cases.
    std::unique_ptr<SamplePlatform> m_platform;
    std::unique_ptr<QresModel> m_model;
    QNetworkAccessManager m_nam;
};

Answer TestSamplePlatform::send(const QByteArray &method, const QString &path, const QByteArray &body,
                                const QByteArray &contentType, const QByteArray &cookie)
{
    QNetworkRequest request(QUrl(m_platform->baseUrl() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    // A redirect must not be followed, so the login's 302 and its Location stay visible to the
    // test.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Cookies go only where a test puts them.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    if (!cookie.isEmpty())
        request.setRawHeader("Cookie", cookie);
    // One call serves GET, POST and PUT alike, since the method is passed as raw bytes.
    std::unique_ptr<QNetworkReply> reply(m_nam.sendCustomRequest(request, method, body));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    // If the reply already finished before the spy was connected, waiting would only run out the
    // timeout.
    if (!reply->isFinished())
        finished.wait(kComesWithinMs);
    Answer answer;
    // -1 when no answer came: no check of a status takes it.
    answer.status = reply->isFinished() ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : -1;
    answer.body = reply->readAll();
    // With no Set-Cookie header this gives an empty cookie, which portalLogin takes as "no
    // session".
    answer.cookie = reply->rawHeader("Set-Cookie").split(';').first();
    answer.location = reply->rawHeader("Location");
    return answer;
}

QStringList TestSamplePlatform::list(int domainType, const QString &folderId, const QString &keyword, int kind,
                                     int page)
{
    QStringList out;
    bool done = false;
    const auto connection = connect(sharedWebNet, &WebNet::LoadResFinished, this,
                                    [&](bool, bool, bool, SResInfoAry *records, int, int, int) {
                                        for (const RESOURCE_INFO *r : *records)
                                            out << r->id;
                                        done = true;
                                    });
    // Sorted by "created desc", so resources come newest first; the "newest first" search row
    // relies on this.
    m_model->onResSearch(domainType, QString(), true, QString(), folderId, QString(), kind, keyword,
                         QStringLiteral("created desc"), page, false);
    // On timeout it only warns and returns what it has, often empty, so the comparison in searches
    // fails rather than the run hanging.
    if (!QTest::qWaitFor([&] { return done; }, kComesWithinMs))
        qWarning("no listing arrived");
    disconnect(connection);
    return out;
}

void TestSamplePlatform::initTestCase()
{
    // The platform cannot make its sample library without gst-launch-1.0, so every case is
    // skipped.
    if (QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0")).isEmpty())
        QSKIP("gst-launch-1.0 is not installed; the sample library cannot be made");
    QVERIFY(m_data.isValid());
    m_platform = std::make_unique<SamplePlatform>(m_data.path());
    QString error;
    QVERIFY2(m_platform->start(&error), qPrintable(error));
    QCOMPARE(m_platform->password().size(), 12);
    QVERIFY(m_root.isValid());
    // Raises WebNet's timeout cap to 20000 ms for this run; cleanupTestCase sets it back to 0.
    WebNet::setTimeoutCapForTesting(20000);
    m_model = std::make_unique<QresModel>(nullptr, nullptr, nullptr, m_root.path() + QLatin1Char('/'), nullptr);
}

void TestSamplePlatform::init()
{
    // Run before every case, so hostAddress always names the current platform, including the one
    // started again in changesOutliveARestart.
    hostAddress = m_platform->baseUrl();
    loginUser->tenantId = QStringLiteral("sample-org");
    loginUser->userId = m_platform->userId();
    loginUser->userName = m_platform->userName();
    source = QStringLiteral("Launcher");
}

void TestSamplePlatform::cleanupTestCase()
{
    // The model goes before the timeout cap is reset, while the platform is still up.
    m_model.reset();
    WebNet::setTimeoutCapForTesting(0);
}

void TestSamplePlatform::portalLogin_data()
{
    QTest::addColumn<bool>("rightPassword");
    QTest::newRow("right password") << true;
    QTest::newRow("wrong password") << false;
}

// The login page's form lands on /dist/ with a session cookie, which the current-user query
// then knows; a wrong password goes back to the page and no cookie is known.
void TestSamplePlatform::portalLogin()
{
    QFETCH(bool, rightPassword);
    const Answer page = send("GET", QStringLiteral("/wcm/verifyids.jsp"));
    QCOMPARE(page.status, 200);
    // The page must carry form elements with exactly these ids.
    for (const char *id : {"loginName", "loginPwd", "rememberUserAndPwd", "submitLoginBtn"})
        QVERIFY(page.body.contains(QByteArray("id=\"") + id + '"'));

    const QByteArray form = "loginName=" + m_platform->userName().toUtf8() + "&loginPwd="
                            + QUrl::toPercentEncoding(rightPassword ? m_platform->password() : QStringLiteral("x&y"));
    const Answer login = send("POST", QStringLiteral("/ids/login"), form, "application/x-www-form-urlencoded");
    QCOMPARE(login.status, 302);
    QCOMPARE(login.location, rightPassword ? QByteArray("/dist/index.html") : QByteArray("/wcm/verifyids.jsp?error=1"));
    // The session cookie is empty exactly when the password was wrong.
    QCOMPARE(login.cookie.isEmpty(), !rightPassword);

    const QString query = QStringLiteral("/wcm/mlfcenter.do?methodname=getCurrUserInfo&serviceid=mlf_extuser");
    // After a wrong password login.cookie is empty, so no Cookie header is sent and the reply must
    // carry no ID.
    const QJsonObject user = send("GET", query, {}, "text/html", login.cookie).object();
    QCOMPARE(user.value(QStringLiteral("ID")).toString(), rightPassword ? m_platform->userId() : QString());
    // A made-up session is nobody.
    QVERIFY(send("GET", query, {}, "text/html", "SAMPLEPORTALSESSION=made-up").object().isEmpty());
}

// The client's own form login.
void TestSamplePlatform::directPortalLogin()
{
    // hmwkLogin posts to portalUrl. The cookie is cleared first, so a non-empty one afterwards can
    // only come from this login.
    portalUrl = m_platform->baseUrl();
    customerLoginCookie.clear();
    QCOMPARE(sharedWebNet->hmwkLogin(m_platform->userName(), m_platform->password()), QStringLiteral("NO|true"));
    QVERIFY(!customerLoginCookie.isEmpty());
    // The cookie as the client keeps it names the session (the client's own query gives up after
    // 1 s, too short to rely on here).
    const QJsonObject user = send("GET", QStringLiteral("/wcm/mlfcenter.do?methodname=getCurrUserInfo&serviceid=mlf_extuser"),
                                  {}, "text/html", customerLoginCookie.toUtf8())
                                 .object();
    QCOMPARE(user.value(QStringLiteral("ID")).toString(), m_platform->userId());

    const QString accepted = customerLoginCookie;
    // A failed login must leave the accepted session cookie as it was.
    QVERIFY(sharedWebNet->hmwkLogin(m_platform->userName(), QStringLiteral("wrong")) != QStringLiteral("NO|true"));
    QCOMPARE(customerLoginCookie, accepted);
}

void TestSamplePlatform::searches_data()
{
    QTest::addColumn<int>("domainType");
    QTest::addColumn<QString>("folderId");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("expected");

    // Rows with kind -1 list sub-folders as well as resources, while the kind 0 row lists only the
    // two clips. Both of pub-news's entries fit on page 0, so page 1 is empty.
    QTest::newRow("folder listing: sub-folders first, then resources")
        << 0 << "pub-news" << QString() << -1 << 0 << QStringList{"pub-sports", "res-clip-city"};
    QTest::newRow("a kind below a folder, newest first")
        << 0 << "pub-news" << QString() << 0 << 0 << QStringList{"res-clip-bars", "res-clip-city"};
    // Searches by keyword from the public domain root instead of one folder.
    QTest::newRow("keyword") << 0 << "_PUBLIC_DOMAIN_" << QStringLiteral("晨景") << -1 << 0 << QStringList{"res-clip-city"};
    QTest::newRow("kind in the personal space") << 2 << "sample" << QString() << 3 << 0 << QStringList{"res-pic-mine"};
    QTest::newRow("a page past the end") << 0 << "pub-news" << QString() << -1 << 1 << QStringList();
}

void TestSamplePlatform::searches()
{
    QFETCH(int, domainType);
    QFETCH(QString, folderId);
    QFETCH(QString, keyword);
    QFETCH(int, kind);
    QFETCH(int, page);
    QFETCH(QStringList, expected);
    QCOMPARE(list(domainType, folderId, keyword, kind, page), expected);
}

// A new folder, a renamed resource, catalogue edits, a metadata value and access rights are kept in the data
// folder: a new platform on the same folder serves them.
void TestSamplePlatform::changesOutliveARestart()
{
    // The model reports the creation through createFolderRetSig, whose first argument carries a
    // "success" flag.
    QSignalSpy created(m_model.get(), &QresModel::createFolderRetSig);
    m_model->createFolder(QStringLiteral("folder-new"), QStringLiteral("pub-promo"), QStringLiteral("新建"));
    QVERIFY(created.wait(kComesWithinMs));
    QCOMPARE(created.last().first().toJsonObject().value(QStringLiteral("success")).toBool(), true);
    // Only the arrival of updateResourceSig is awaited; the new name itself is checked after the
    // restart.
    QSignalSpy renamed(sharedWebNet, &WebNet::updateResourceSig);
    m_model->renameResource(QStringLiteral("res-clip-bars"), QStringLiteral("彩条"));
    QVERIFY(renamed.wait(kComesWithinMs));
    // The viewer's bodies (it is a Qt 6 program, so they are written out here as it sends them).
    QByteArray faceEdit = R"({"datalist":[{"type":"ResourceInfoFace","datalist":[{"faceDetails":[],"faceId":"person-1",
                                   "faceName":"李四","groupType":0,"id":"face-1","imageLocation":"","imageTimestamp":"",
                                   "imageUrl":"%URL%/media/res-clip-city/thumb.png","resourceId":"res-clip-city","score":0,"sumDuration":3000,"version":1}]}],
                                   "operatorId":"sample","resourceId":"res-clip-city","rootId":"res-clip-city",
                                   "tenantId":"sample-org","userName":"sample"})";
    faceEdit.replace("%URL%", m_platform->baseUrl().toUtf8());
    QVERIFY(send("PUT", QStringLiteral("/resourcemanagerservice/api/resource/intelcatalogdata/updateIntelMetadataBatch"),
                 faceEdit)
                .body.contains("success"));
    QVERIFY(send("POST", QStringLiteral("/resourcemanagerservice/api/resource/intelcatalogdata/remove"),
                 R"({"datalist":[{"type":"ResourceInfoOcr","datalist":[{"itemIndex":0,"id":"ocr-1","index":0}]}],)"
                 R"("operatorId":"sample","resourceId":"res-clip-city"})")
                .body.contains("success"));
    // The answer is accepted only if results[0].success is true.
    QVERIFY(send("POST", QStringLiteral("/resourcemanagerservice/api/metadata/value"),
                 R"({"resourceDynamicDataList":[{"addOrUpdate":1,"dynamicData":{"描述":"新的描述"},)"
                 R"("resourceIdList":["res-clip-city"],"type":0}]})")
                .object()
                .value(QStringLiteral("results"))
                .toArray()
                .first()
                .toObject()
                .value(QStringLiteral("success"))
                .toBool());
    // The ACL before the edit, with one entry; the update adds role-7, which must still be listed
    // after the restart.
    QCOMPARE(m_model->getAclContentList(QStringLiteral("res-pic-studio"), false), QStringLiteral("sample:示例用户,10,15"));
    QVERIFY(m_model->updateAclContent(QStringLiteral("res-pic-studio"), false, QStringLiteral("sample,10,15;role-7,11,1;"),
                                      QStringLiteral("示例用户[sample]-完全控制,"), 1));

    // The old platform is destroyed when replaced, before the new one on the same data folder
    // starts.
    m_platform = std::make_unique<SamplePlatform>(m_data.path());
    QString error;
    QVERIFY2(m_platform->start(&error), qPrintable(error));
    // The model's requests go to hostAddress, so it must name the new platform, whose base URL may
    // differ.
    hostAddress = m_platform->baseUrl();

    const QJsonArray children = m_model->loadResTreeByParentId(0, QStringLiteral("pub-promo"));
    QCOMPARE(children.size(), 1);
    QCOMPARE(children.first().toObject().value(QStringLiteral("id")).toString(), QStringLiteral("folder-new"));
    QCOMPARE(children.first().toObject().value(QStringLiteral("name")).toString(), QStringLiteral("新建"));

    const QJsonObject details =
        send("POST", QStringLiteral("/resourcemanagerservice/api/resource/get"), R"({"idList":["res-clip-bars","res-clip-city"]})")
            .object();
    const QJsonArray resources = details.value(QStringLiteral("resourcesList")).toArray();
    // The resources are read in idList order: index 0 is res-clip-bars and index 1 is
    // res-clip-city.
    QCOMPARE(resources.size(), 2);
    QCOMPARE(resources.at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("彩条"));
    QString description;
    for (const QJsonValue &m : resources.at(1).toObject().value(QStringLiteral("metadata")).toArray()) {
        if (m.toObject().value(QStringLiteral("attributeId")).toString() == QStringLiteral("描述"))
            description = m.toObject().value(QStringLiteral("value")).toString();
    }
    QCOMPARE(description, QStringLiteral("新的描述"));

    const QJsonObject catalogue =
        send("GET", QStringLiteral("/resourcemanagerservice/api/resource/intelcatalogdata/res-clip-city/sample")).object();
    const QJsonObject face = catalogue.value(QStringLiteral("faceInfo")).toArray().first().toObject();
    QCOMPARE(face.value(QStringLiteral("faceName")).toString(), QStringLiteral("李四"));
    QVERIFY(face.value(QStringLiteral("imageUrl")).toString().startsWith(m_platform->baseUrl()));
    // One text of the span went; the other stays.
    const QJsonArray ocr = catalogue.value(QStringLiteral("ocrInfo")).toArray();
    QStringList indexes;
    for (const QJsonValue &span : ocr)
        for (const QJsonValue &d : span.toObject().value(QStringLiteral("ocrDetails")).toArray())
            indexes << QString::number(d.toObject().value(QStringLiteral("index")).toInt());
    QCOMPARE(indexes, (QStringList{"1", "2"}));
    // The voice entries were not edited and both remain.
    QCOMPARE(catalogue.value(QStringLiteral("voiceInfo")).toArray().size(), 2);
    QCOMPARE(m_model->getAclContentList(QStringLiteral("res-pic-studio"), false),
             QStringLiteral("sample:示例用户,10,15;role-7:role-7,11,1"));
}

// A client file id that reads like a path still names one file in the upload folder.
void TestSamplePlatform::uploadsStayInTheirFolder()
{
    // Posts a multipart form with one part for each name/value pair and returns the JSON object of
    // the reply.
    auto post = [this](const QString &path, const QList<QPair<QByteArray, QByteArray>> &fields) {
        auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (const auto &field : fields) {
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QByteArray("form-data; name=\"") + field.first + '"');
            part.setBody(field.second);
            form->append(part);
        }
        std::unique_ptr<QNetworkReply> reply(m_nam.post(QNetworkRequest(QUrl(m_platform->baseUrl() + path)), form));
        // The form is parented to the reply, so it is deleted together with it when the unique_ptr
        // goes.
        form->setParent(reply.get());
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        if (!reply->isFinished())
            finished.wait(kComesWithinMs);
        return QJsonDocument::fromJson(reply->readAll()).object();
    };
    // The client's fileId reads like a path two levels up; the platform returns the id to use as
    // realId.
    const QJsonObject added = post(QStringLiteral("/plupload/plupload/addFile"),
                                   {{"fileId", "../../escape"}, {"fileSize", "3"}, {"fileName", "e.mp4"}});
    const QString realId = added.value(QStringLiteral("result")).toObject().value(QStringLiteral("realId")).toString();
    QVERIFY(!realId.isEmpty());
    const QJsonObject stored = post(QStringLiteral("/plupload/plupload/upload2"),
                                    {{"fileId", realId.toUtf8()}, {"chunk", "0"}, {"chunks", "1"}, {"chunkSize", "3"},
                                     {"file", "abc"}});
    QCOMPARE(stored.value(QStringLiteral("code")).toInt(), 0);
    // Exactly one file, with no '/' in its name, must be in the uploads folder, and nothing may
    // appear beside the data folder under the name escape.
    const QStringList files = QDir(m_data.filePath(QStringLiteral("uploads"))).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY(!files.first().contains(QLatin1Char('/')));
    QVERIFY(!QFileInfo::exists(m_data.filePath(QStringLiteral("../escape"))));
}

QTEST_MAIN(TestSamplePlatform)
#include "tst_sampleplatform.moc"
