// The viewer's requests (ResModel, as the viewer sends them) against the stand-in platform
// program: what the window is handed back, and what the stand-in keeps in its library.json.

#include "../launcher/standin/standinprocess.h"
#include "launchparams.h"
#include "recorderwindow.h"
#include "resmodel.h"
#include "viewersettings.h"
#include "waits.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

class TestStandinViewer;
using Step = std::function<void(TestStandinViewer &)>;
// Registers the function type so QTest::addColumn<Step> and QFETCH can carry a callable in a data
// row.
Q_DECLARE_METATYPE(Step)

namespace {

// The resource id the viewer is launched on and the key of the clip's catalogue in the saved
// library; it also appears in the saved face picture path.
const QString kClip = QStringLiteral("res-clip-city");
const auto byId = StandInProcess::byId;
const auto attribute = StandInProcess::attribute;

// Collects the content of each ocrDetails entry of a span in array order; a span without
// ocrDetails gives an empty list.
QStringList texts(const QJsonObject &span)
{
    QStringList out;
    for (const QJsonValue &d : span.value(QStringLiteral("ocrDetails")).toArray())
        out << d.toObject().value(QStringLiteral("content")).toString();
    return out;
}

// Builds the one-entry change list the batch calls take, e.g. changeList("ResourceInfoVoice", {e})
// gives [{"type":"ResourceInfoVoice","datalist":[e]}].
QJsonArray changeList(const char *kind, const QJsonArray &elements)
{
    return QJsonArray{QJsonObject{{"type", QString::fromLatin1(kind)}, {"datalist", elements}}};
}

} // namespace

class TestStandinViewer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void request_data();
    void request();

public:
    // The catalogue as the window is handed it after a load (logo false: titles and content).
    QJsonArray loaded(const char *setter, bool logo = false)
    {
        // Clearing first makes lastArgs report this load's setter call, not one left from an
        // earlier load in the same row.
        m_recorder->clear();
        m_model->loadIntelCatalogdata(logo);
        // The catalogue array is the first argument of the setter's latest call.
        return m_recorder->lastArgs(QString::fromLatin1(setter)).first().toArray();
    }
    // The catalogue of the clip as the stand-in saved it.
    QJsonObject saved() const { return m_standIn.library().value("catalogue").toObject().value(kClip).toObject(); }

    QTemporaryDir m_data;
    // Shared by every row, so its library carries each row's changes into the next.
    StandInProcess m_standIn;
    // Recreated for each row in init and dropped in cleanup.
    std::unique_ptr<RecorderWindow> m_recorder;
    std::unique_ptr<ResModel> m_model;
};

void TestStandinViewer::initTestCase()
{
    if (!StandInProcess::canRun())
        QSKIP("gst-launch-1.0 is not installed; the sample library cannot be made");
    QVERIFY(m_data.isValid());
    QVERIFY(m_standIn.start(m_data.path()));
    viewerSettings.requestHeader = QStringLiteral("ZEB");
    ResModel::setUdpPortsForTesting(0, 0);
}

void TestStandinViewer::init()
{
    // Globals are reset for each row so privileges fetched in one row cannot satisfy the checks of
    // another.
    viewerPrivileges = ViewerPrivileges();
    launchParams = LaunchParams();
    launchParams.url = m_standIn.url();
    launchParams.tenantId = QStringLiteral("sample-org");
    launchParams.userId = QStringLiteral("sample");
    launchParams.userName = QStringLiteral("sample");
    launchParams.resourceId = kClip;
    launchParams.isProductLib = 1;
    m_recorder = std::make_unique<RecorderWindow>();
    // Fails the row before the model is built on a missing window.
    QVERIFY(m_recorder->window());
    // The model is handed the recorder's window, so its setter calls are recorded there.
    m_model = std::make_unique<ResModel>(m_recorder->window());
    // The catalogue filter follows the resource's kind, known from its detail.
    m_model->loadResourceDetail();
}

void TestStandinViewer::cleanup()
{
    // The model goes first because it was given the recorder's window.
    m_model.reset();
    m_recorder.reset();
}

void TestStandinViewer::cleanupTestCase()
{
    m_standIn.stop();
}

void TestStandinViewer::request_data()
{
    QTest::addColumn<Step>("step");

    // Reads the detail that init's loadResourceDetail already sent, so this row makes no request
    // of its own.
    QTest::newRow("detail") << Step([](TestStandinViewer &t) {
        const QJsonObject detail = t.m_recorder->lastArgs("setResoureInfo").first().toObject();
        QCOMPARE(detail.value("type").toInt(), 0);
        QCOMPARE(detail.value("width").toInt(), 640);
        // What the basic page shows as source and picture quality.
        QCOMPARE(detail.value("sourceName").toString(), QStringLiteral("Launcher"));
        // Checked apart from the value, because toInt turns a missing, string or bool field into 0
        // and would let the next check pass anyway.
        QVERIFY(detail.value("hdFlag").isDouble());
        QCOMPARE(detail.value("hdFlag").toInt(), 0);
        QCOMPARE(attribute(detail, QStringLiteral("正题名")), QStringLiteral("城市晨景"));
        QCOMPARE(attribute(detail, QStringLiteral("文件格式")), QStringLiteral("MOV"));
        QVERIFY(!attribute(detail, QStringLiteral("描述")).isEmpty());
    });
    QTest::newRow("catalogue and the logo filter") << Step([](TestStandinViewer &t) {
        // Two speech entries; the speech removal row later expects one to be left.
        QCOMPARE(t.loaded("setVoiceInfo").size(), 2);
        const QJsonObject face = t.loaded("setFaceInfo").first().toObject();
        QVERIFY(face.value("imageUrl").toString().startsWith(t.m_standIn.url() + QStringLiteral("/media/")));
        const QJsonArray spans = t.loaded("setOcrInfo");
        // One content span with two texts; later rows edit its second text and remove its first.
        QCOMPARE(spans.size(), 1);
        QCOMPARE(texts(spans.first().toObject()), (QStringList{"城市晨景", "早间新闻"}));
        // With logo set to true the load returns the logo spans, which are kept apart from the
        // content spans.
        const QJsonArray logos = t.loaded("setOcrLogoInfo", true);
        QCOMPARE(logos.size(), 1);
        QCOMPARE(texts(logos.first().toObject()), QStringList{"示例台"});
    });
    QTest::newRow("speech edit changes the text") << Step([](TestStandinViewer &t) {
        QVERIFY(t.m_model->updateIntelMetadataBatch(
            kClip, changeList("ResourceInfoVoice", {QJsonObject{{"id", "voice-1"}, {"inPointChange", 0},
                                                                {"outPointChange", 2400}, {"contentChange", "改过的台词"}}})));
        QCOMPARE(byId(t.loaded("setVoiceInfo"), "voice-1").value("content").toString(), QStringLiteral("改过的台词"));
        const QJsonObject voice = byId(t.saved().value("voiceInfo").toArray(), "voice-1");
        QCOMPARE(voice.value("content").toString(), QStringLiteral("改过的台词"));
        // The stored entry holds the applied text under content, not the change key.
        QVERIFY(!voice.contains("contentChange"));
        QCOMPARE(voice.value("outPoint").toInt(), 2400);
    });
    QTest::newRow("OCR edit changes one text") << Step([](TestStandinViewer &t) {
        // An index of 1 picks the span's second text, so only "早间新闻" becomes "午间新闻".
        QVERIFY(t.m_model->updateIntelMetadataBatch(
            kClip, changeList("ResourceInfoOcr", {QJsonObject{{"id", "ocr-1"}, {"inPointChange", 0}, {"outPointChange", 3000},
                                                              {"index", 1}, {"contentChange", "午间新闻"}}})));
        QCOMPARE(texts(t.loaded("setOcrInfo").first().toObject()), (QStringList{"城市晨景", "午间新闻"}));
    });
    QTest::newRow("OCR removal takes one text") << Step([](TestStandinViewer &t) {
        // Index 0 removes the first text of ocr-1, leaving the text the previous row wrote; the
        // logo span must be untouched.
        QVERIFY(t.m_model->removeOcrDetailContent(kClip, {QJsonObject{{"itemIndex", 0}, {"id", "ocr-1"}, {"index", 0}}}));
        QCOMPARE(texts(t.loaded("setOcrInfo").first().toObject()), QStringList{"午间新闻"});
        QCOMPARE(t.loaded("setOcrLogoInfo", true).size(), 1);
        // An edit of the removed text makes no empty span.
        QVERIFY(!t.m_model->updateIntelMetadataBatch(
            kClip, changeList("ResourceInfoOcr", {QJsonObject{{"id", "ocr-1"}, {"index", 0}, {"contentChange", "x"}}})));
        QCOMPARE(t.saved().value("ocrInfo").toArray().size(), 1);
        // The window still shows the remaining text unchanged after the refused edit.
        QCOMPARE(texts(t.loaded("setOcrInfo").first().toObject()), QStringList{"午间新闻"});
    });
    QTest::newRow("a refused edit never says success") << Step([](TestStandinViewer &t) {
        // The viewer reads any answer holding the word as a success, so a refusal must not hold it.
        const QJsonArray change = changeList("ResourceInfoOcr", {QJsonObject{{"id", "no-such-span"}, {"index", 0},
                                                                            {"contentChange", "x"}}});
        // An unknown span id is refused through the model.
        QVERIFY(!t.m_model->updateIntelMetadataBatch(kClip, change));
        // An unknown resource is refused for removal too.
        QVERIFY(!t.m_model->removeOcrDetailContent(QStringLiteral("no-such-resource"), {QJsonObject{{"id", "ocr-1"}}}));
        // The same edit is sent directly for a known and an unknown resource, so the raw answer
        // text can be checked and not just ResModel's verdict.
        for (const QJsonObject &body :
             {QJsonObject{{"datalist", change}, {"resourceId", kClip}, {"operatorId", "sample"}},
              QJsonObject{{"datalist", change}, {"resourceId", "no-such-resource"}, {"operatorId", "sample"}}}) {
            QNetworkAccessManager nam;
            QNetworkRequest request(QUrl(t.m_standIn.url()
                                         + QStringLiteral("/resourcemanagerservice/api/resource/intelcatalogdata/"
                                                          "updateIntelMetadataBatch")));
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json;charset=UTF-8"));
            // The reply is owned here and deleted at the end of each pass.
            std::unique_ptr<QNetworkReply> reply(nam.put(request, QJsonDocument(body).toJson(QJsonDocument::Compact)));
            QSignalSpy finished(reply.get(), &QNetworkReply::finished);
            // The finished signal may already have fired before the spy existed, so a finished
            // reply is accepted without waiting.
            QVERIFY(reply->isFinished() || finished.wait(kComesWithinMs));
            const QByteArray text = reply->readAll();
            // An empty answer also fails; on failure the answer text is printed.
            QVERIFY2(!text.isEmpty() && !text.contains("success"), text.constData());
        }
    });
    QTest::newRow("face rename keeps a picture path") << Step([](TestStandinViewer &t) {
        // The loaded face carries the absolute picture address, and the rename is sent with that
        // object as it is.
        QJsonObject face = t.loaded("setFaceInfo").first().toObject();
        face.insert("faceName", "李四");
        face.insert("version", 1);
        QVERIFY(t.m_model->updateFaceInfo(face));
        QCOMPARE(t.loaded("setFaceInfo").first().toObject().value("faceName").toString(), QStringLiteral("李四"));
        // Saved without this run's port, so it still shows after a restart on another one.
        QCOMPARE(t.saved().value("faceInfo").toArray().first().toObject().value("imageUrl").toString(),
                 QStringLiteral("/media/res-clip-city/thumb.png"));
    });
    QTest::newRow("face segment and face removal") << Step([](TestStandinViewer &t) {
        const QJsonObject face = t.loaded("setFaceInfo").first().toObject();
        // Only the fields that identify the face; without an index the removal takes the whole
        // face.
        const QJsonObject element{{"id", face.value("id")}, {"faceName", face.value("faceName")},
                                  {"faceId", face.value("faceId")}};
        QJsonObject segment = element;
        // With an index the removal takes one detail of the face; the detail starting at frame 25
        // must stay.
        segment.insert("index", 125);
        QVERIFY(t.m_model->removeFaceCode(kClip, face.value("rootId").toString(), changeList("ResourceInfoFace", {segment})));
        const QJsonArray left = t.loaded("setFaceInfo").first().toObject().value("faceDetails").toArray();
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first().toObject().value("startFrame").toInt(), 25);

        // Both the window and the saved library must end with no faces.
        QVERIFY(t.m_model->removeFaceCode(kClip, face.value("rootId").toString(), changeList("ResourceInfoFace", {element})));
        QVERIFY(t.loaded("setFaceInfo").isEmpty());
        QVERIFY(t.saved().value("faceInfo").toArray().isEmpty());
    });
    QTest::newRow("speech removal") << Step([](TestStandinViewer &t) {
        // Speech removal goes through the same call with an empty root id; the two entries seen
        // earlier drop to one.
        QVERIFY(t.m_model->removeFaceCode(kClip, QString(), changeList("ResourceInfoVoice", {QJsonObject{{"id", "voice-2"}}})));
        QCOMPARE(t.loaded("setVoiceInfo").size(), 1);
    });
    QTest::newRow("description") << Step([](TestStandinViewer &t) {
        // Only the description is sent; the reloaded title shows the other attributes are kept.
        QVERIFY(t.m_model->updateMetaData(kClip, QJsonObject{{"描述", "新的描述"}}));
        // Cleared so the check reads the reload, not the detail sent in init.
        t.m_recorder->clear();
        t.m_model->loadResourceDetail();
        const QJsonObject detail = t.m_recorder->lastArgs("setResoureInfo").first().toObject();
        QCOMPARE(attribute(detail, QStringLiteral("描述")), QStringLiteral("新的描述"));
        QCOMPARE(attribute(detail, QStringLiteral("正题名")), QStringLiteral("城市晨景"));
    });
    QTest::newRow("permission and privileges") << Step([](TestStandinViewer &t) {
        t.m_recorder->clear();
        // The answer reaches the window as a single true argument of setUserCanEdit.
        t.m_model->userCanOpearte();
        QCOMPARE(t.m_recorder->lastArgs("setUserCanEdit"), QJsonArray{true});
        // Fills the global privileges that init reset for this row.
        t.m_model->getUserPrivilege();
        QVERIFY(viewerPrivileges.downloadPower);
        QVERIFY(viewerPrivileges.resourcesBasicOperation);
    });
    QTest::newRow("folder queries") << Step([](TestStandinViewer &t) {
        QStringList ids;
        // The folder list is returned directly, and the ids are compared in the order given.
        for (const QJsonValue &folder : t.m_model->loadResTreeByParentId(0, QStringLiteral("_PUBLIC_DOMAIN_")))
            ids << folder.toObject().value("id").toString();
        QCOMPARE(ids, (QStringList{"pub-news", "pub-promo"}));
        // The sample's one favourites folder.
        QStringList favourites;
        for (const QJsonValue &folder : t.m_model->loadUserFolderList())
            favourites << folder.toObject().value("name").toString();
        QCOMPARE(favourites, QStringList{QStringLiteral("精选素材")});
    });
}

void TestStandinViewer::request()
{
    QFETCH(Step, step);
    step(*this);
}

// Generates main; the moc include that follows is needed because this Q_OBJECT class is declared
// in the source file.
QTEST_MAIN(TestStandinViewer)
#include "tst_standinviewer.moc"
