#include "../standin/standinprocess.h"
#include "inprocesslauncher.h"
#include "requestssettled.h"
#include "localfiles.h"
#include "testdata.h"
#include "webnet.h"
#include "waits.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

// The whole client against the stand-in platform program: Launcher's objects and its real main
// window document, built as the program builds them from an install tree with the staged
// database and viewer, log in automatically, list a folder, download a clip, upload a file that
// then shows in its folder, open a clip in the real Clipdeck and log out. What the library views
// would do is done through the same invokables, links and root signals they use.

namespace {

constexpr int kTimeoutMs = kComesWithinMs;
const QString kClipId = QStringLiteral("res-clip-city");

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void automaticLogin();
    void folderListed();
    void clipDownloaded();
    void clipNamedAsTheLibraryNamesIt();
    void uploadListedInItsFolder();
    void clipOpenedInTheViewer();
    void logout();

private:
    bool sawRequest(const QString &line);
    // The page of the listing of folderId as the library's file list receives it.
    QJsonArray listFolder(const QString &folderId, int domainType);
    QJsonObject itemOf(const QJsonArray &page, const QString &id) const;

    QTemporaryDir m_dataDir;
    StandInProcess m_standin;
    QString m_user;
    quint16 m_viewerPort = 0;
    InProcessLauncher m_launcher;
};

bool TestEndToEnd::sawRequest(const QString &line)
{
    return m_standin.requests().contains(line);
}

void TestEndToEnd::initTestCase()
{
    // The stand-in platform, with a library of its own.
    QVERIFY(m_dataDir.isValid());
    if (!StandInProcess::canRun())
        QSKIP("the stand-in platform makes its sample media with gst-launch-1.0, which is not installed");
    QVERIFY(m_standin.start(m_dataDir.path()));
    m_user = m_standin.userId();

    // The install tree: settings for the platform, the shipped database with a remembered
    // automatic login of the sample user, and the staged viewer.
    QVERIFY(m_launcher.makeTree(m_standin.url(), m_standin.tenant(), m_user));
    QVERIFY(m_launcher.tree().copyStagedProgram(QStringLiteral("Clipdeck/Clipdeck")));
    // The viewer link on free ports (the viewer started later takes them from its environment).
    m_viewerPort = freeUdpPort();
    QVERIFY(m_launcher.start(0, m_viewerPort));
    QVERIFY(m_launcher.objects().baseSlots.udpReceivePort() != 0);
    qputenv("CLIPDECK_TEST_UDP_PORTS",
            QByteArray::number(m_launcher.objects().baseSlots.udpReceivePort()) + ',' + QByteArray::number(m_viewerPort));
}

// Each step ends once the requests it caused are answered: a late reply must not be taken for
// the next step's.
void TestEndToEnd::cleanup()
{
    QVERIFY2(requestsSettled(), "a platform request outlived its step");
}

void TestEndToEnd::cleanupTestCase()
{
    if (m_launcher.hasTree()) {
        for (qint64 pid : processesOf(m_launcher.tree().programDir() + QStringLiteral("/Clipdeck/Clipdeck")))
            QProcess::execute(QStringLiteral("kill"), {QString::number(pid)});
    }
    m_launcher.stop();
    m_standin.stop();
}

void TestEndToEnd::automaticLogin()
{
    m_launcher.objects().baseSlots.splash(false);
    QTRY_COMPARE_WITH_TIMEOUT(loginUser->userId, m_user, kTimeoutMs);
    QCOMPARE(loginUser->tenantId, m_standin.tenant());
    QTRY_VERIFY(m_launcher.objects().baseSlots.mainWindow()->isVisible());
    // The start-up and the login asked the platform for what they need.
    QTRY_VERIFY_WITH_TIMEOUT(sawRequest(QStringLiteral("GET /vun/api/app/loadLocalDownloadTargetList")), kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(sawRequest(QStringLiteral("POST /vun/api/app/load")), kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(sawRequest(QStringLiteral("POST /resourcemanagerservice/api/resource/container/get")),
                             kTimeoutMs);
}

QJsonArray TestEndToEnd::listFolder(const QString &folderId, int domainType)
{
    const int before = m_standin.requestCount(QStringLiteral("POST /resourcemanagerservice/api/search"));
    clearResInfoList(*resInfoResultList);
    m_launcher.objects().resModel.onResSearch(domainType, QString(), true, QString(), folderId, QString());
    if (!QTest::qWaitFor([&] { return !resInfoResultList->isEmpty(); }, kTimeoutMs))
        return QJsonArray();
    if (m_standin.requestCount(QStringLiteral("POST /resourcemanagerservice/api/search")) <= before)
        return QJsonArray();
    return m_launcher.objects().resModel.resourceListPage(false, false, *resInfoResultList, 0, 1, resInfoResultList->size())
        .value(QStringLiteral("resourceList"))
        .toArray();
}

QJsonObject TestEndToEnd::itemOf(const QJsonArray &page, const QString &id) const
{
    for (const QJsonValue &value : page) {
        if (value.toObject().value(QStringLiteral("id")).toString() == id)
            return value.toObject();
    }
    return QJsonObject();
}

void TestEndToEnd::folderListed()
{
    const QJsonArray page = listFolder(QStringLiteral("pub-news"), 0);
    QVERIFY(!itemOf(page, QStringLiteral("pub-sports")).isEmpty()); // the sub-folder
    const QJsonObject clip = itemOf(page, kClipId);
    QCOMPARE(clip.value(QStringLiteral("name")).toString(), QStringLiteral("城市晨景"));
    QVERIFY(clip.value(QStringLiteral("streamMediaPath")).toString().startsWith(m_standin.url()));
    // Only what lies directly in the folder.
    QVERIFY(itemOf(page, QStringLiteral("res-clip-bars")).isEmpty());
}

void TestEndToEnd::clipDownloaded()
{
    const QJsonObject clip = itemOf(listFolder(QStringLiteral("pub-news"), 0), kClipId);
    QVERIFY(!clip.isEmpty());
    QCOMPARE(m_launcher.objects().resModel.toDownload(clip, QString(), false, QString(), true), 1);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QList<QVariantMap> rows = m_launcher.tree().rows(QStringLiteral("TSK_DOWNLOAD"));
            return rows.size() == 1 && rows.first().value(QStringLiteral("STATUS")).toInt() == 5;
        }(),
        kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(
        sawRequest(QStringLiteral("GET /downloadservice/api/downloadApplication/downloadFileByFullPathName")), kTimeoutMs);

    // The finished file is the only one in the download folder of the private home: no part
    // file is left beside it.
    QStringList files;
    QDirIterator it(m_launcher.tree().homeDir() + QStringLiteral("/Desktop"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    QCOMPARE(files.size(), 1);
    QVERIFY2(files.first().endsWith(QStringLiteral(".mov")), qPrintable(files.first()));
    const QString downloaded = files.first();
    const QByteArray served = fileContent(m_dataDir.filePath(QStringLiteral("media/%1/%1.mov").arg(kClipId)));
    QVERIFY(!served.isEmpty());
    QVERIFY(fileContent(downloaded) == served);
}

// The downloaded clip carries its title and its file's own name, whatever separator the
// platform's storage path uses.
void TestEndToEnd::clipNamedAsTheLibraryNamesIt()
{
    QStringList names;
    QDirIterator it(m_launcher.tree().homeDir() + QStringLiteral("/Desktop"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        names << it.fileName();
    }
    QCOMPARE(names, QStringList{QStringLiteral("城市晨景_%1.mov").arg(kClipId)});
}

void TestEndToEnd::uploadListedInItsFolder()
{
    // A generated file handed over by an ingest link, as a companion program does, into the
    // public folder 宣传片.
    QTemporaryDir source;
    const QByteArray data = generatedData(12 * 1024 * 1024 + 321, 2463534242u);
    const QString file = source.filePath(QStringLiteral("generated.mp4"));
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(data) == data.size());
    }
    const QString xml = source.filePath(QStringLiteral("ingest.xml"));
    QVERIFY(writeIngestJob(xml, QStringLiteral("res-e2e-upload"), QStringLiteral("生成的片段"),
                           QStringLiteral("pub-promo"), file));
    m_launcher.objects().baseSlots.handOverMessage(
        QStringLiteral("ekolt://transfertask/ingest?xmlPath=%1&taskID=e2e-ingest&taskName=e2e&userID=%2&tenantID=%3"
                       "&userName=sample")
            .arg(xml, m_user, m_standin.tenant()));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QList<QVariantMap> rows = m_launcher.tree().rows(QStringLiteral("TSK_UPLOAD"));
            return rows.size() == 1 && rows.first().value(QStringLiteral("STATUS")).toInt() == 6;
        }(),
        kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_standin.requestCount(QStringLiteral("POST /plupload/plupload/upload2")) >= 2, kTimeoutMs);

    const QJsonObject uploaded = itemOf(listFolder(QStringLiteral("pub-promo"), 0), QStringLiteral("res-e2e-upload"));
    QCOMPARE(uploaded.value(QStringLiteral("name")).toString(), QStringLiteral("生成的片段"));
    QVERIFY(fileContent(m_dataDir.filePath(QStringLiteral("media/res-e2e-upload/generated.mp4"))) == data);
}

void TestEndToEnd::clipOpenedInTheViewer()
{
    const QJsonObject clip = itemOf(listFolder(QStringLiteral("pub-news"), 0), kClipId);
    QVERIFY(!clip.isEmpty());
    m_launcher.objects().resModel.onPlayResObj(clip, false);
    QVERIFY(viewerRunning);
    const QString detail = QStringLiteral("POST /resourcemanagerservice/api/resource/get");
    const QString catalogue =
        QStringLiteral("GET /resourcemanagerservice/api/resource/intelcatalogdata/%1/%2").arg(kClipId, m_user);
    QTRY_VERIFY_WITH_TIMEOUT(sawRequest(detail) && sawRequest(catalogue), kTimeoutMs);

    // Launcher's exit order reaches the viewer over its link; it closes.
    const QString program = m_launcher.tree().programDir() + QStringLiteral("/Clipdeck/Clipdeck");
    QVERIFY(!processesOf(program).isEmpty());
    QUdpSocket socket;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            socket.writeDatagram("closeWindow", QHostAddress::LocalHost, m_viewerPort);
            return processesOf(program).isEmpty();
        }(),
        kTimeoutMs);
}

void TestEndToEnd::logout()
{
    // The user menu's logout with no task running: the root's logout signal.
    QVERIFY(QMetaObject::invokeMethod(m_launcher.objects().baseSlots.mainWindow(), "logout"));
    QTRY_VERIFY(loginUser->userId.isEmpty());
    // The remembered automatic login is gone, the finished tasks stay.
    QVERIFY(m_launcher.tree().rows(QStringLiteral("CAM_LOGIN")).isEmpty());
    QCOMPARE(m_launcher.tree().rows(QStringLiteral("TSK_DOWNLOAD")).size(), 1);
}

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
