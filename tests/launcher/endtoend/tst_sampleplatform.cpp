#include "sampleplatform.h"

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

// The stand-in platform's own rules, beyond what the end-to-end run shows: its portal, its
// searches, and the changes it keeps in its data folder across a restart.

namespace {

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

    void portalLogin_data();
    void portalLogin();
    void directPortalLogin();
    void searches_data();
    void searches();
    void changesOutliveARestart();
    void uploadsStayInTheirFolder();

private:
    Answer send(const QByteArray &method, const QString &path, const QByteArray &body = QByteArray(),
                const QByteArray &contentType = "application/json", const QByteArray &cookie = QByteArray());
    QStringList ids(const Answer &answer) const;

    QTemporaryDir m_data;
    std::unique_ptr<SamplePlatform> m_platform;
    QNetworkAccessManager m_nam;
};

Answer TestSamplePlatform::send(const QByteArray &method, const QString &path, const QByteArray &body,
                                const QByteArray &contentType, const QByteArray &cookie)
{
    QNetworkRequest request(QUrl(m_platform->baseUrl() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Cookies go only where a test puts them.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    if (!cookie.isEmpty())
        request.setRawHeader("Cookie", cookie);
    std::unique_ptr<QNetworkReply> reply(m_nam.sendCustomRequest(request, method, body));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    if (!reply->isFinished())
        finished.wait(20000);
    Answer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    answer.cookie = reply->rawHeader("Set-Cookie").split(';').first();
    answer.location = reply->rawHeader("Location");
    return answer;
}

QStringList TestSamplePlatform::ids(const Answer &answer) const
{
    QStringList out;
    for (const QJsonValue &item : answer.object().value(QStringLiteral("itemList")).toArray())
        out << item.toObject().value(QStringLiteral("id")).toString();
    return out;
}

void TestSamplePlatform::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0")).isEmpty())
        QSKIP("gst-launch-1.0 is not installed; the sample library cannot be made");
    QVERIFY(m_data.isValid());
    m_platform = std::make_unique<SamplePlatform>(m_data.path());
    QString error;
    QVERIFY2(m_platform->start(&error), qPrintable(error));
    QCOMPARE(m_platform->password().size(), 12);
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
    for (const char *id : {"loginName", "loginPwd", "rememberUserAndPwd", "submitLoginBtn"})
        QVERIFY(page.body.contains(QByteArray("id=\"") + id + '"'));

    const QByteArray form = "loginName=" + m_platform->userName().toUtf8() + "&loginPwd="
                            + QUrl::toPercentEncoding(rightPassword ? m_platform->password() : QStringLiteral("x&y"));
    const Answer login = send("POST", QStringLiteral("/ids/login"), form, "application/x-www-form-urlencoded");
    QCOMPARE(login.status, 302);
    QCOMPARE(login.location, rightPassword ? QByteArray("/dist/index.html") : QByteArray("/wcm/verifyids.jsp?error=1"));
    QCOMPARE(login.cookie.isEmpty(), !rightPassword);

    const QString query = QStringLiteral("/wcm/mlfcenter.do?methodname=getCurrUserInfo&serviceid=mlf_extuser");
    const QJsonObject user = send("GET", query, {}, "text/html", login.cookie).object();
    QCOMPARE(user.value(QStringLiteral("ID")).toString(), rightPassword ? m_platform->userId() : QString());
    // A made-up session is nobody.
    QVERIFY(send("GET", query, {}, "text/html", "SAMPLEPORTALSESSION=made-up").object().isEmpty());
}

void TestSamplePlatform::directPortalLogin()
{
    const QByteArray form = "password=" + QUrl::toPercentEncoding(m_platform->password()) + "&loginType=email&loginKey="
                            + m_platform->userName().toUtf8() + "&sourceName=ids_internal&login=true";
    const Answer accepted = send("POST", QStringLiteral("/ids/admin/sendVerifyCodeFor2FA.jsp"), form,
                                 "application/x-www-form-urlencoded");
    QCOMPARE(accepted.body, QByteArray("NO|true"));
    QVERIFY(!accepted.cookie.isEmpty());
    const Answer refused = send("POST", QStringLiteral("/ids/admin/sendVerifyCodeFor2FA.jsp"),
                                "password=wrong&loginKey=" + m_platform->userName().toUtf8(),
                                "application/x-www-form-urlencoded");
    QVERIFY(refused.body != "NO|true");
    QVERIFY(refused.cookie.isEmpty());
}

void TestSamplePlatform::searches_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("folder listing: sub-folders first, then resources")
        << QByteArray(R"({"conditions":[{"id":"FOLDERID","value":"pub-news"}]})")
        << QStringList{"pub-sports", "res-clip-city"};
    QTest::newRow("below a folder, folders excluded, newest first")
        << QByteArray(R"({"conditions":[{"id":"FULLPATH","value":"pub-news"},{"id":"type","operator":"1","value":"7"}]})")
        << QStringList{"res-clip-bars", "res-clip-city"};
    QTest::newRow("keyword")
        << QByteArray(R"({"conditionGroups":[{"conditionGroups":[{"conditions":[{"id":"FULLPATH","operator":5,"value":"_GLOBAL_DOMAIN_"}]}]},{"conditionGroups":[{"conditions":[{"id":"CONTENT","value":"晨景"}],"logic":1}]}]})")
        << QStringList{"res-clip-city"};
    QTest::newRow("kind in the personal space")
        << QByteArray(R"({"conditions":[{"id":"FULLPATH","value":"sample"},{"id":"TYPE","value":"3"}]})")
        << QStringList{"res-pic-mine"};
    QTest::newRow("a page past the end") << QByteArray(R"({"conditions":[{"id":"FOLDERID","value":"pub-news"}],"start":42})")
                                         << QStringList();
}

void TestSamplePlatform::searches()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, expected);
    QCOMPARE(ids(send("POST", QStringLiteral("/resourcemanagerservice/api/search"), body)), expected);
}

// A new folder, a renamed resource, catalogue edits, a metadata value and access rights are kept in the data
// folder: a new platform on the same folder serves them.
void TestSamplePlatform::changesOutliveARestart()
{
    QCOMPARE(send("POST", QStringLiteral("/resourcemanagerservice/api/resource/container"),
                  R"({"resourceList":[{"id":"folder-new","parentId":"pub-promo","name":"新建"}]})")
                 .status,
             200);
    send("PUT", QStringLiteral("/resourcemanagerservice/api/resource"),
         R"({"resourceList":[{"id":"res-clip-bars","name":"彩条"}]})");
    const QByteArray faceEdit = R"({"datalist":[{"type":"ResourceInfoFace","datalist":[{"id":"face-1","faceName":"李四"}]}],
                                   "resourceId":"res-clip-city"})";
    QVERIFY(send("PUT", QStringLiteral("/resourcemanagerservice/api/resource/intelcatalogdata/updateIntelMetadataBatch"),
                 faceEdit)
                .body.contains("success"));
    QVERIFY(send("POST", QStringLiteral("/resourcemanagerservice/api/resource/intelcatalogdata/remove"),
                 R"({"datalist":[{"type":"ResourceInfoOcr","datalist":["ocr-1"]}],"resourceId":"res-clip-city"})")
                .body.contains("success"));
    send("POST", QStringLiteral("/resourcemanagerservice/api/metadata/value"),
         R"({"resourceDynamicDataList":[{"resourceIdList":["res-clip-city"],"dynamicData":{"描述":"新的描述"}}]})");
    const QString acl = QStringLiteral("/resourcemanagerservice/api/resource/getAclContent?tenantId=sample-org&resourceId=res-pic-studio");
    QCOMPARE(send("GET", acl).object().value(QStringLiteral("aclContentName")).toString(),
             QStringLiteral("sample:示例用户,10,15;"));
    QVERIFY(send("POST", QStringLiteral("/resourcemanagerservice/api/resource/updateAclContent"),
                 R"({"resourceList":[{"id":"res-pic-studio","aclContent":"sample,10,15;role-7,11,1;"}]})")
                .body.contains("true"));

    m_platform = std::make_unique<SamplePlatform>(m_data.path());
    QString error;
    QVERIFY2(m_platform->start(&error), qPrintable(error));

    const QJsonArray children =
        send("POST", QStringLiteral("/resourcemanagerservice/api/resource/container/get"), R"({"parentId":"pub-promo"})")
            .object()
            .value(QStringLiteral("containerList"))
            .toArray()
            .first()
            .toObject()
            .value(QStringLiteral("children"))
            .toArray();
    QCOMPARE(children.size(), 1);
    QCOMPARE(children.first().toObject().value(QStringLiteral("name")).toString(), QStringLiteral("新建"));

    const QJsonObject details =
        send("POST", QStringLiteral("/resourcemanagerservice/api/resource/get"), R"({"idList":["res-clip-bars","res-clip-city"]})")
            .object();
    const QJsonArray resources = details.value(QStringLiteral("resourcesList")).toArray();
    QCOMPARE(resources.size(), 2);
    QCOMPARE(resources.at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("彩条"));
    const QJsonObject metadata = resources.at(1).toObject().value(QStringLiteral("metadata")).toArray().first().toObject();
    QCOMPARE(metadata.value(QStringLiteral("value")).toString(), QStringLiteral("新的描述"));

    const QJsonObject catalogue =
        send("GET", QStringLiteral("/resourcemanagerservice/api/resource/intelcatalogdata/res-clip-city/sample")).object();
    const QJsonObject face = catalogue.value(QStringLiteral("faceInfo")).toArray().first().toObject();
    QCOMPARE(face.value(QStringLiteral("faceName")).toString(), QStringLiteral("李四"));
    QVERIFY(face.value(QStringLiteral("imageUrl")).toString().startsWith(m_platform->baseUrl()));
    QVERIFY(catalogue.value(QStringLiteral("ocrInfo")).toArray().isEmpty());
    QCOMPARE(catalogue.value(QStringLiteral("voiceInfo")).toArray().size(), 2);
    QCOMPARE(send("GET", acl).object().value(QStringLiteral("aclContentName")).toString(),
             QStringLiteral("sample:示例用户,10,15;role-7:role-7,11,1;"));
}

// A client file id that reads like a path still names one file in the upload folder.
void TestSamplePlatform::uploadsStayInTheirFolder()
{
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
        form->setParent(reply.get());
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        if (!reply->isFinished())
            finished.wait(20000);
        return QJsonDocument::fromJson(reply->readAll()).object();
    };
    const QJsonObject added = post(QStringLiteral("/plupload/plupload/addFile"),
                                   {{"fileId", "../../escape"}, {"fileSize", "3"}, {"fileName", "e.mp4"}});
    const QString realId = added.value(QStringLiteral("result")).toObject().value(QStringLiteral("realId")).toString();
    QVERIFY(!realId.isEmpty());
    const QJsonObject stored = post(QStringLiteral("/plupload/plupload/upload2"),
                                    {{"fileId", realId.toUtf8()}, {"chunk", "0"}, {"chunks", "1"}, {"chunkSize", "3"},
                                     {"file", "abc"}});
    QCOMPARE(stored.value(QStringLiteral("code")).toInt(), 0);
    const QStringList files = QDir(m_data.filePath(QStringLiteral("uploads"))).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY(!files.first().contains(QLatin1Char('/')));
    QVERIFY(!QFileInfo::exists(m_data.filePath(QStringLiteral("../escape"))));
}

QTEST_GUILESS_MAIN(TestSamplePlatform)
#include "tst_sampleplatform.moc"
