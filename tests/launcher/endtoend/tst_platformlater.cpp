#include "heldport.h"
#include "inprocesslauncher.h"
#include "itemsearch.h"
#include "networkhelper.h"
#include "platformoutage.h"
#include "sampleplatform.h"
#include "testdata.h"
#include "upload/uploadmanager.h"
#include "waits.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The computer comes up before its network: Launcher starts, and starts again, while nothing
// answers at the platform's address, and the stand-in platform comes up there later. Uploads
// made meanwhile (one before the restart, one from the import dialog and an ingest job handed
// over by link after it) go on by themselves once it answers, and each file lands whole. A
// platform with an asset library gets its 资产库 tab once it answers, and the tab lists the
// library.

namespace {

constexpr int kTimeoutMs = kComesWithinMs;
const QString kFolder = QStringLiteral("pub-promo");

} // namespace

class TestPlatformLater : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void uploadsGoOnOnceThePlatformComes();
    void assetLibraryComesWithThePlatform();
    void rightsOfTheSelectedFolderComeWithThePlatform();
    void searchOfTheSelectedFolderComesWithThePlatform();

private:
    // Starts Launcher's objects on the install tree and waits for the remembered user's login.
    bool startLauncher();
    void startAwayAndChoosePublicSpace(QQuickItem *&page);
    // A file of the import dialog's kind, as one submission of it.
    void submit(const QString &id, const QString &file);
    // The upload row of id in the database; empty while there is none.
    QVariantMap uploadRow(const QString &id) const;
    int uploadStatus(const QString &id) const { return uploadRow(id).value(QStringLiteral("STATUS"), -1).toInt(); }
    QString uploadReason(const QString &id) const { return uploadRow(id).value(QStringLiteral("ERRORDESC")).toString(); }
    QString makeFile(const QString &name, const QByteArray &data) const;
    // Clicks the middle of an item of the main window.
    void click(QQuickItem *item);

    QTemporaryDir m_data;
    QTemporaryDir m_files;
    QString m_tenant;
    QString m_user;
    std::unique_ptr<HeldPort> m_port;
    InProcessLauncher m_launcher;
    std::unique_ptr<SamplePlatform> m_platform;
};

void TestPlatformLater::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0")).isEmpty())
        QSKIP("gst-launch-1.0 is not installed; the sample library cannot be made");
    QVERIFY(m_data.isValid() && m_files.isValid());
    {
        // The library is made once, and who its user is read from it; the platform then goes.
        SamplePlatform made(m_data.path());
        QString error;
        QVERIFY2(made.start(&error), qPrintable(error));
        m_tenant = made.tenantId();
        m_user = made.userId();
    }
    // Where the platform will be: refused until it comes, and nobody else's meanwhile.
    m_port = std::make_unique<HeldPort>(true);
    QVERIFY(m_port->isValid());
    QVERIFY(m_launcher.makeTree(QStringLiteral("http://127.0.0.1:%1").arg(m_port->port()), m_tenant, m_user));
    // Whether the platform answers is asked every few tenths of a second, not every 30 s.
    UploadManager::setRetryDelays(200, 300);
    WebNet::setTimeoutCapForTesting(0);
}

void TestPlatformLater::cleanupTestCase()
{
    m_launcher.stop();
    m_platform.reset();
    UploadManager::setRetryDelays(10000, 0);
}

bool TestPlatformLater::startLauncher()
{
    if (!m_launcher.start())
        return false;
    m_launcher.objects().baseSlots.splash(false);
    return QTest::qWaitFor([&] { return loginUser && loginUser->userId == m_user; }, kTimeoutMs);
}

QString TestPlatformLater::makeFile(const QString &name, const QByteArray &data) const
{
    const QString path = m_files.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return QString();
    return path;
}

void TestPlatformLater::submit(const QString &id, const QString &file)
{
    const QJsonObject item{{"id", id},           {"type", 0},
                           {"resourceId", id},   {"resourceName", QFileInfo(file).completeBaseName()},
                           {"ccid", "视音频"},   {"fileName", QFileInfo(file).fileName()},
                           {"filePath", file}};
    const QJsonObject report = m_launcher.objects().uploadManager.submitUploadTask(
        QJsonObject{{"path", "公共资源\\宣传片"}, {"fileNameRule", 1}, {"targetFolderId", kFolder},
                    {"targetDomainType", 0}, {"totalSubmitCount", 1}, {"uploadTaskList", QJsonArray{item}}});
    QCOMPARE(report.value("submitted").toInt(), 1);
}

QVariantMap TestPlatformLater::uploadRow(const QString &id) const
{
    for (const QVariantMap &row : m_launcher.tree().rows(QStringLiteral("TSK_UPLOAD"))) {
        if (row.value(QStringLiteral("ID")).toString() == id)
            return row;
    }
    return {};
}

void TestPlatformLater::uploadsGoOnOnceThePlatformComes()
{
    const QString promise = PlatformOutage::returnPromise(QStringLiteral("上传"));
    const auto waitsForThePlatform = [&](const QString &id) {
        return uploadStatus(id) == 1 && uploadReason(id).endsWith(promise);
    };

    // Before the restart: an upload that fails for want of the platform, with its promise.
    const QByteArray before = generatedData(3 * 1024 * 1024 + 17, 11);
    const QString beforeFile = makeFile(QStringLiteral("before.mp4"), before);
    QVERIFY(startLauncher());
    submit(QStringLiteral("up-before"), beforeFile);
    QTRY_VERIFY_WITH_TIMEOUT(waitsForThePlatform(QStringLiteral("up-before")), kTimeoutMs);
    m_launcher.stop();

    // After it, still without the platform: a new upload and an ingest job by link.
    QVERIFY(startLauncher());
    const QByteArray fresh = generatedData(6 * 1024 * 1024 + 5, 12);
    submit(QStringLiteral("up-new"), makeFile(QStringLiteral("new.mp4"), fresh));
    const QByteArray ingested = generatedData(1024 * 1024 + 3, 13);
    const QString ingestFile = makeFile(QStringLiteral("ingest.mp4"), ingested);
    const QString xml = m_files.filePath(QStringLiteral("ingest.xml"));
    QVERIFY(writeIngestJob(xml, QStringLiteral("up-ingest"), QStringLiteral("交来的片段"), kFolder, ingestFile));
    m_launcher.objects().baseSlots.handOverMessage(
        QStringLiteral("ekolt://transfertask/ingest?xmlPath=%1&taskID=up-ingest&taskName=ingest&userID=%2"
                       "&tenantID=%3&userName=sample")
            .arg(xml, m_user, m_tenant));
    QTRY_VERIFY_WITH_TIMEOUT(waitsForThePlatform(QStringLiteral("up-new")) && waitsForThePlatform(QStringLiteral("up-ingest")),
                             kTimeoutMs);
    QCOMPARE(uploadStatus(QStringLiteral("up-before")), 1);

    // The platform comes where Launcher looks for it.
    QStringList seen;
    m_platform = std::make_unique<SamplePlatform>(m_data.path());
    connect(m_platform.get(), &SamplePlatform::requestSeen, this, [&](const QString &line) { seen << line; });
    QString error;
    QVERIFY2(m_platform->start(&error, m_port->port()), qPrintable(error));
    for (const QString &id : {QStringLiteral("up-before"), QStringLiteral("up-new"), QStringLiteral("up-ingest")})
        QTRY_VERIFY2_WITH_TIMEOUT(uploadStatus(id) == 6, qPrintable(id + ": " + uploadReason(id)), kTimeoutMs);
    QVERIFY(seen.contains(QStringLiteral("GET /resourceconfigservice/api/resource/file/getSuperUploadToken")));
    QVERIFY(fileContent(m_data.filePath(QStringLiteral("media/up-before/before.mp4"))) == before);
    QVERIFY(fileContent(m_data.filePath(QStringLiteral("media/up-new/new.mp4"))) == fresh);
    QVERIFY(fileContent(m_data.filePath(QStringLiteral("media/up-ingest/ingest.mp4"))) == ingested);
    QTRY_COMPARE_WITH_TIMEOUT(m_launcher.objects().uploadManager.taskCount(), 0, kTimeoutMs);
}

void TestPlatformLater::assetLibraryComesWithThePlatform()
{
    // Nothing answers where Launcher looks for the platform.
    m_launcher.stop();
    m_platform.reset();
    QVERIFY(startLauncher());
    QQuickWindow *window = m_launcher.window();
    QTRY_VERIFY(window->isVisible());
    auto *tab = itemNamed(window->contentItem(), QStringLiteral("tabButtonAssetLib"));
    auto *page = itemNamed(window->contentItem(), QStringLiteral("assetLibPanObjName"));
    QVERIFY(tab && page);
    QVERIFY(!tab->isVisible());
    QVERIFY(!page->isVisible());

    // A platform with an asset library comes.
    QStringList seen;
    m_platform = std::make_unique<SamplePlatform>(m_data.path());
    m_platform->setAssetLibrary(true);
    connect(m_platform.get(), &SamplePlatform::requestSeen, this, [&](const QString &line) { seen << line; });
    QString error;
    QVERIFY2(m_platform->start(&error, m_port->port()), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(tab->isVisible(), kTimeoutMs);
    QCOMPARE(seen.count(QStringLiteral("GET /resourceconfigservice/api/system/1")), 1);

    // A click on it lists the library's root folders.
    auto *fileList = itemNamed(page, QStringLiteral("assetLibFileListObjectName"));
    QVERIFY(fileList);
    const auto shownIds = [fileList] {
        QStringList ids;
        for (const QVariant &item : fileList->property("resourceFileList").toList())
            ids << item.toMap().value(QStringLiteral("id")).toString();
        return ids;
    };
    QTRY_VERIFY(tab->width() > 0);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                      tab->mapToScene(QPointF(tab->width() / 2, tab->height() / 2)).toPoint());
    QTRY_VERIFY_WITH_TIMEOUT(page->isVisible(), kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(shownIds().contains(QStringLiteral("asset-main")), kTimeoutMs);
    QVERIFY(shownIds().contains(QStringLiteral("asset-archive")));
}

void TestPlatformLater::click(QQuickItem *item)
{
    QVERIFY(item);
    QTRY_VERIFY(item->isVisible() && item->width() > 0);
    QTest::mouseClick(m_launcher.window(), Qt::LeftButton, Qt::NoModifier,
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

// Launcher starts while nothing answers, shows the production library and the user chooses
// 公共空间 in its tree; page is the library page.
void TestPlatformLater::startAwayAndChoosePublicSpace(QQuickItem *&page)
{
    m_launcher.stop();
    m_platform.reset();
    QVERIFY(startLauncher());
    QQuickWindow *window = m_launcher.window();
    QTRY_VERIFY(window->isVisible());
    click(itemNamed(window->contentItem(), QStringLiteral("tabButtonProductLib")));
    page = itemNamed(window->contentItem(), QStringLiteral("resourceLibPanObjName"));
    QVERIFY(page);
    QTRY_VERIFY(page->isVisible() && page->mapToScene(QPointF(0, 0)).x() >= 0);
    QQuickItem *publicSpace = nullptr;
    QTRY_VERIFY(publicSpace = shownItem(itemNamed(page, QStringLiteral("folderTreeView")), [](QQuickItem *item) {
                    return item->property("text").toString() == QStringLiteral("公共空间");
                }));
    click(publicSpace);
}

// Launcher starts while nothing answers, and the user chooses 公共空间; then the platform comes.
// The space's rights come with it, without another choice: 新建 and 上传 show, and its clips may
// be downloaded.
void TestPlatformLater::rightsOfTheSelectedFolderComeWithThePlatform()
{
    QQuickItem *page = nullptr;
    startAwayAndChoosePublicSpace(page);
    if (QTest::currentTestFailed())
        return;
    QQuickWindow *window = m_launcher.window();
    QQmlExpression downloadAllowed(qmlContext(window), window,
                                   QStringLiteral("QresModel.canDownloadFile(G.currentDomainType)"));
    QTRY_COMPARE(QQmlExpression(qmlContext(window), window, QStringLiteral("G.currentDomainType")).evaluate().toInt(), 0);
    // The rights were asked for, and nothing answered.
    QTRY_COMPARE(NetworkHelper::liveCount(), 0);
    QQuickItem *newFolder = itemNamed(page, QStringLiteral("newFolderButton"));
    QQuickItem *upload = itemNamed(page, QStringLiteral("uploadButton"));
    QVERIFY(newFolder && upload);
    QVERIFY(!newFolder->isVisible());
    QVERIFY(!downloadAllowed.evaluate().toBool());

    QStringList seen;
    m_platform = std::make_unique<SamplePlatform>(m_data.path());
    connect(m_platform.get(), &SamplePlatform::requestSeen, this, [&](const QString &line) { seen << line; });
    QString error;
    QVERIFY2(m_platform->start(&error, m_port->port()), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(newFolder->isVisible() && upload->isVisible(), kTimeoutMs);
    QVERIFY(downloadAllowed.evaluate().toBool());
    QVERIFY(seen.contains(QStringLiteral("GET /authorizeservice/api/userPrivilegeList")));
}

// Launcher starts while nothing answers; the user chooses 公共空间 and searches it for a word.
// The list and the storage line say why they stay empty. Then the platform comes: the search's
// page and the space's figures come without another click, and a clip found downloads whole.
void TestPlatformLater::searchOfTheSelectedFolderComesWithThePlatform()
{
    QQuickItem *page = nullptr;
    startAwayAndChoosePublicSpace(page);
    if (QTest::currentTestFailed())
        return;
    QQuickWindow *window = m_launcher.window();
    QQuickItem *fileList = itemNamed(page, QStringLiteral("resoureLibFileListObjectName"));
    QQuickItem *failed = itemNamed(page, QStringLiteral("listingFailedText"));
    QQuickItem *storage = itemNamed(page, QStringLiteral("treeStorageText"));
    QVERIFY(fileList && failed && storage);
    const auto storageText = [storage] { return storage->property("text").toString(); };
    QTRY_VERIFY_WITH_TIMEOUT(failed->isVisible(), kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(storageText().startsWith(QStringLiteral("空间使用情况获取失败：")), kTimeoutMs);
    QQuickItem *field = itemNamed(page, QStringLiteral("keyWordsInput"));
    QVERIFY(field);
    click(field);
    const QString word = QStringLiteral("晨景");
    for (const QChar c : word)
        QTest::sendKeyEvent(QTest::KeyAction::Click, window, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTRY_COMPARE(field->property("text").toString(), word);
    QTest::keyClick(window, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(NetworkHelper::liveCount(), 0, kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(failed->isVisible(), kTimeoutMs);

    m_platform = std::make_unique<SamplePlatform>(m_data.path());
    QString error;
    QVERIFY2(m_platform->start(&error, m_port->port()), qPrintable(error));
    const QString clip = QStringLiteral("城市晨景");
    QQuickItem *card = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(card = shownItem(fileList, [&clip](QQuickItem *item) {
                                 return item->objectName() == QLatin1String("thumbCard")
                                        && shownItem(item, [&clip](QQuickItem *text) {
                                               return text->property("text").toString() == clip;
                                           });
                             }),
                             kTimeoutMs);
    QVERIFY(!failed->isVisible());
    QTRY_VERIFY2_WITH_TIMEOUT(storageText().startsWith(QStringLiteral("空间使用占比")), qPrintable(storageText()),
                              kTimeoutMs);

    // 下载 on the clip's card: its file comes whole.
    QString served;
    QDirIterator media(m_data.filePath(QStringLiteral("media/res-clip-city")), {QStringLiteral("*.mov")}, QDir::Files);
    if (media.hasNext())
        served = media.next();
    QVERIFY(!served.isEmpty());
    QQmlExpression downloadAllowed(qmlContext(window), window,
                                   QStringLiteral("QresModel.canDownloadFile(G.currentDomainType)"));
    QTRY_VERIFY_WITH_TIMEOUT(downloadAllowed.evaluate().toBool(), kTimeoutMs);
    click(shownItem(card, [](QQuickItem *item) { return item->objectName() == QLatin1String("downloadMark"); }));
    const QString target = m_launcher.tree().homeDir() + QStringLiteral("/Desktop/DownloadPath/") + clip
                           + QLatin1Char('_') + QFileInfo(served).fileName();
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const QVariantMap &row : m_launcher.tree().rows(QStringLiteral("TSK_DOWNLOAD"))) {
                if (row.value(QStringLiteral("RESOURCEID")).toString() == QLatin1String("res-clip-city"))
                    return row.value(QStringLiteral("STATUS")).toInt() == 5;
            }
            return false;
        }(),
        kTimeoutMs);
    QVERIFY(fileContent(target) == fileContent(served));
}

QTEST_MAIN(TestPlatformLater)
#include "tst_platformlater.moc"
