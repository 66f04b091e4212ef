/*
 * Drives QresModel's drag-out code against real files under a temporary folder and a
 * download-folder fixture. For each resource it checks which local file URL goes into the mime
 * data, the drag text, the custom id payload, any toast on the library window, and the log lines
 * for refused paths. initTestCase builds one LibraryShell and log capture and sets the login
 * globals. init resets the mount and mode globals, rebuilds the file tree, and creates a fresh
 * DownloadManager and QresModel for each test; cleanup drops them again, model first. dragData is
 * table-driven over mount state and work mode, severalItems covers a drag of several items, and
 * dragAndClipboard runs the real drag through onDrapOut and then inspects the clipboard and the
 * cursor.
 */
#include "../download/downloadfixture.h"
#include "baseslotsclass.h"
#include "download/downloadmanager.h"
#include "libraryshell.h"
#include "logcapture.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QMimeData>
#include <QtTest>

// Drag-out against fixtures of the mounted shared storage, the download folder and the shared
// network path: which local file each item brings, the drag text, the toasts, the paths that
// are refused, and the drag itself with its clipboard copy.
class TestQresModelDragOut : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void dragData_data();
    void dragData();
    void severalItems();
    void dragAndClipboard();

private:
    // Reads the window's "toasts" property; init clears it, so a test sees only the toasts raised
    // since it started.
    QStringList toasts() const { return m_lib->window()->property("toasts").toStringList(); }
    QString fixturePath(QString text) const;

    DownloadDbFixture m_db;
    QTemporaryDir m_dir;
    // One shell for the whole run; its own model is released in initTestCase, so tests reach the
    // model only through m_model.
    std::unique_ptr<libraryshell::LibraryShell> m_lib;
    std::unique_ptr<DownloadManager> m_manager;
    // Built with m_manager.get(), so it must be destroyed before m_manager; cleanup resets the two
    // in that order.
    std::unique_ptr<QresModel> m_model;
    std::unique_ptr<LogCapture> m_log;
};

namespace {

// Creates an empty file, first making any missing parent folders; only its existence matters to
// the model.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // QVERIFY returns from this void helper only: a failed open is recorded as a failure, but the
    // calling test runs on.
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// Every item is named "News" with hi.mxf/low.mp4 and rate 25/1. The rows expect downloaded copies
// to be named from these, e.g. "News_hi.mxf", and a clip with outpoint 25 to be named up to
// 00：00：01：00 (25 frames at 25/1 is one second).
QJsonObject item(const QString &id, const QString &filePath, const QString &lowFilePath = QString())
{
    return QJsonObject{{"id", id},
                       {"name", "News"},
                       {"type", 0},
                       {"filePath", filePath},
                       {"lowFilePath", lowFilePath},
                       {"hiFileName", "hi.mxf"},
                       {"lowFileName", "low.mp4"},
                       {"extName", "mxf"},
                       {"standardRate", 25},
                       {"standardScale", 1}};
}

} // namespace

void TestQresModelDragOut::initTestCase()
{
    QVERIFY(m_db.open());
    QVERIFY(m_dir.isValid());
    m_lib = std::make_unique<libraryshell::LibraryShell>();
    QVERIFY(m_lib->window());
    // Drops the shell's own model so that only the per-test m_model handles drags.
    m_lib->model.reset();
    m_log = std::make_unique<LogCapture>();
    loginUser->tenantId = QStringLiteral("T1");
    loginUser->userId = QStringLiteral("U1");
}

void TestQresModelDragOut::init()
{
    m_lib->window()->setProperty("toasts", QVariantList());
    m_log->clear();
    // removeRecursively deletes the temporary folder itself as well, so mkpath has to recreate the
    // mount folder below it.
    QDir(m_dir.path()).removeRecursively();
    QVERIFY(QDir().mkpath(m_dir.path() + QStringLiteral("/install/mnt")));
    QDir(m_db.downloadFolder()).removeRecursively();
    QVERIFY(QDir().mkpath(m_db.downloadFolder()));
    // Mounted rows map addresses under this folder with host and server dropped, e.g.
    // "\\srv\vol\dir\b.mxf" becomes {tmp}/install/mnt/vol/dir/b.mxf.
    mountPoint = m_dir.path() + QStringLiteral("/install/mnt");
    // Defaults for tests that do not set them; dragData overrides rcloneIsMounted and workMode for
    // each row.
    rcloneIsMounted = false;
    workMode = 1;
    dragUseHightCodeFile = true;
    // Files present in every case: on the mounted storage, on the share, and a secret beside them.
    for (const QString &file : {QStringLiteral("install/mnt/bucket/vol/a.mxf"), QStringLiteral("install/mnt/vol/dir/b.mxf"),
                                QStringLiteral("share/r1/hi.mxf"), QStringLiteral("share/r1/low.mp4"),
                                QStringLiteral("secret.txt"), QStringLiteral("install/secret.txt")})
        touch(m_dir.path() + QLatin1Char('/') + file);
    // The manager and model are built after the folders exist, so each test starts from an empty
    // download folder and a new model.
    m_manager = std::make_unique<DownloadManager>(nullptr);
    m_manager->init();
    m_model = std::make_unique<QresModel>(m_lib->shell.get(), nullptr, nullptr, m_lib->tree.root() + QLatin1Char('/'),
                                          m_manager.get());
}

void TestQresModelDragOut::cleanup()
{
    // The model goes first because it holds a raw pointer to the manager.
    m_model.reset();
    m_manager.reset();
    rcloneIsMounted = false;
}

void TestQresModelDragOut::cleanupTestCase()
{
    m_log.reset();
    // The log capture is released before the shell; the global login user is then reset to a
    // default-constructed value.
    m_lib.reset();
    *loginUser = LoginUserInfo();
}

// "{tmp}" is the fixture folder, "{dl}" the download folder.
QString TestQresModelDragOut::fixturePath(QString text) const
{
    // Text without placeholders is returned as given; "secret.txt" stays relative, and
    // "{dl}/News_hi.mxf" becomes the download folder plus "/News_hi.mxf".
    text.replace(QStringLiteral("{tmp}"), m_dir.path());
    text.replace(QStringLiteral("{dl}"), m_db.downloadFolder());
    return text;
}

void TestQresModelDragOut::dragData_data()
{
    QTest::addColumn<bool>("mounted");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("isAssetLib");
    QTest::addColumn<QJsonObject>("resource");
    QTest::addColumn<QString>("copy");     // a downloaded copy made first, or empty
    QTest::addColumn<QString>("expected"); // the dragged file, or empty
    QTest::addColumn<QString>("toast");
    QTest::addColumn<QString>("refused");  // a log fragment of a refused path, or empty

    const QString mountFail = QStringLiteral("文件挂载失败");
    QTest::newRow("mounted object-store address")
        << true << 1 << false << item("r1", "http://store.example:9000/bucket/vol/a.mxf") << "" << "{tmp}/install/mnt/bucket/vol/a.mxf"
        << "" << "";
    QTest::newRow("mounted network path") << true << 1 << false << item("r1", "\\\\srv\\vol\\dir\\b.mxf") << ""
                                          << "{tmp}/install/mnt/vol/dir/b.mxf" << "" << "";
    QTest::newRow("mounted without a file path") << true << 1 << false << item("r1", "") << "" << "" << mountFail << "";
    QTest::newRow("mounted server name only") << true << 1 << false << item("r1", "\\\\srv") << "" << "" << mountFail << "";
    QTest::newRow("mounted file missing") << true << 1 << false << item("r1", "\\\\srv\\vol\\dir\\gone.mxf") << "" << ""
                                          << mountFail << "";
    // "\\srv\..\secret.txt" resolves to {tmp}/install/secret.txt, a file that init creates, so the
    // refusal must come from the path check and not from a missing file.
    QTest::newRow("mounted network path climbing out")
        << true << 1 << false << item("r1", "\\\\srv\\..\\secret.txt") << "" << "" << mountFail << "outside the mount point";
    // x/../.. climbs two levels above the mount folder and lands on the existing
    // {tmp}/install/secret.txt.
    QTest::newRow("mounted address climbing out")
        << true << 1 << false << item("r1", "http://h/x/../../secret.txt") << "" << "" << mountFail << "outside the mount point";
    QJsonObject clip = item("r1", "\\\\srv\\vol\\dir\\b.mxf");
    clip.insert("isFavoritesRes", true);
    clip.insert("ccid", "片段");
    clip.insert("outpoint", 25);
    // A favourites clip (ccid, outpoint 25) is dragged only as its downloaded copy, even though
    // its mounted source file b.mxf exists.
    QTest::newRow("mounted clip is only a downloaded copy")
        << true << 1 << false << clip << "News-00：00：00：00-00：00：01：00.mxf"
        << "{dl}/News-00：00：00：00-00：00：01：00.mxf" << "" << "";
    // With no copy the clip brings no file and no toast: the drag text is just marked as not
    // downloaded.
    QTest::newRow("mounted clip without a copy") << true << 1 << false << clip << "" << "" << "" << "";

    QTest::newRow("mode 1 downloaded copy") << false << 1 << false << item("r1", "{tmp}/share/r1/hi.mxf") << "News_hi.mxf"
                                            << "{dl}/News_hi.mxf" << "" << "";
    // Mode 1 never falls back to the share file, even though hi.mxf exists, and it raises no
    // toast.
    QTest::newRow("mode 1 without a copy") << false << 1 << false << item("r1", "{tmp}/share/r1/hi.mxf") << "" << ""
                                           << "" << "";
    QJsonObject asset = item("r1", "{tmp}/share/r1/hi.mxf");
    asset.insert("fileStatus", 3);
    // For an asset-library item with fileStatus 3, the expected copy is named by hiFileName alone
    // ("hi.mxf"), not "News_hi.mxf".
    QTest::newRow("mode 1 asset part by its file name") << false << 1 << true << asset << "hi.mxf" << "{dl}/hi.mxf" << ""
                                                        << "";
    // A file named ".." is downloaded under a visible name inside the download folder.
    asset.insert("hiFileName", "..");
    QTest::newRow("mode 1 asset part named ..") << false << 1 << true << asset << "_.." << "{dl}/_.." << "" << "";

    QTest::newRow("mode 0 downloaded copy first") << false << 0 << false << item("r1", "{tmp}/share/r1/hi.mxf")
                                                  << "News_hi.mxf" << "{dl}/News_hi.mxf" << "" << "";
    // Mode 0 without a downloaded copy drags filePath, the high file, not lowFilePath.
    QTest::newRow("mode 0 share file") << false << 0 << false
                                       << item("r1", "{tmp}/share/r1/hi.mxf", "{tmp}/share/r1/low.mp4") << ""
                                       << "{tmp}/share/r1/hi.mxf" << "" << "";
    // With bVA set and an empty filePath, mode 0 drags the low file.
    QJsonObject va = item("r1", "", "{tmp}/share/r1/low.mp4");
    va.insert("bVA", true);
    QTest::newRow("mode 0 low file of separate audio and video") << false << 0 << false << va << ""
                                                                 << "{tmp}/share/r1/low.mp4" << "" << "";
    // A missing high file and a missing low file (next rows) each give their own toast text.
    QTest::newRow("mode 0 share file missing")
        << false << 0 << false << item("r1", "{tmp}/share/r1/gone.mxf") << "" << "" << "拖拽高码文件不存在,或者没有挂盘!" << "";
    va.insert("lowFilePath", "{tmp}/share/r1/gone.mp4");
    QTest::newRow("mode 0 low file missing") << false << 0 << false << va << "" << "" << "拖拽低码文件不存在,或者没有挂盘!" << "";
    // share/r1/../.. resolves to {tmp}/secret.txt, which exists, so only the share-path check can
    // refuse it.
    QTest::newRow("mode 0 share path climbing out")
        << false << 0 << false << item("r1", "{tmp}/share/r1/../../secret.txt") << "" << ""
        << "拖拽高码文件不存在,或者没有挂盘!" << "not on the shared network path";
    QTest::newRow("mode 0 relative share path")
        << false << 0 << false << item("r1", "secret.txt") << "" << "" << "拖拽高码文件不存在,或者没有挂盘!"
        << "not on the shared network path";
    // Even in mode 0 with its share file present, a clip with no downloaded copy brings no file
    // and no toast.
    QJsonObject zeroClip = clip;
    zeroClip.insert("filePath", "{tmp}/share/r1/hi.mxf");
    QTest::newRow("mode 0 clip without a copy") << false << 0 << false << zeroClip << "" << "" << "" << "";
}

void TestQresModelDragOut::dragData()
{
    QFETCH(bool, mounted);
    QFETCH(int, mode);
    QFETCH(bool, isAssetLib);
    QFETCH(QJsonObject, resource);
    QFETCH(QString, copy);
    QFETCH(QString, expected);
    QFETCH(QString, toast);
    QFETCH(QString, refused);
    rcloneIsMounted = mounted;
    workMode = mode;
    // Placeholders are expanded in the row's copy of the resource before the model sees it.
    for (const char *key : {"filePath", "lowFilePath"})
        resource.insert(key, fixturePath(resource.value(key).toString()));
    // The copy must exist before resourceDragData, because the model looks for it on disk.
    if (!copy.isEmpty())
        touch(m_db.downloadFolder() + QLatin1Char('/') + copy);

    // The returned mime data is owned by the test and freed by the unique_ptr.
    std::unique_ptr<QMimeData> data(m_model->resourceDragData(QJsonArray{resource}, isAssetLib));
    const QString id = resource.value("id").toString();
    if (expected.isEmpty()) {
        QVERIFY(data->urls().isEmpty());
        QCOMPARE(data->text(), QStringLiteral("notDown&VUNResourceId=") + id);
    } else {
        QCOMPARE(data->urls(), QList<QUrl>{QUrl::fromLocalFile(fixturePath(expected))});
        QCOMPARE(data->text(), QStringLiteral("VUNResourceId=") + id);
    }
    // The custom mime type carries the id whether or not a file was found.
    QCOMPARE(data->data(QresModel::resourceDragMimeType), id.toUtf8());
    QCOMPARE(toasts(), toast.isEmpty() ? QStringList() : QStringList{toast});
    // A row with no expected refusal also requires that the log contains no "refused" at all.
    if (!refused.isEmpty())
        QVERIFY2(m_log->contains(refused), qPrintable(refused));
    else
        QVERIFY(!m_log->contains(QStringLiteral("refused")));
}

// Three items of which one has a file: one URL, all three ids in list order, the link's id
// for the link, one toast for each item that deserves one.
void TestQresModelDragOut::severalItems()
{
    workMode = 0;
    // The link points at a missing file, and its linkResId replaces its own id "fav-1" in the text
    // and the payload.
    QJsonObject link = item("fav-1", fixturePath("{tmp}/share/r1/gone.mxf"));
    link.insert("linkResId", "r-linked");
    const QJsonArray list{item("r0", fixturePath("{tmp}/share/r1/hi.mxf")), link, item("r2", QString())};
    std::unique_ptr<QMimeData> data(m_model->resourceDragData(list, false));
    QCOMPARE(data->text(), QStringLiteral("VUNResourceId=r0,r-linked,r2"));
    QCOMPARE(data->urls(), QList<QUrl>{QUrl::fromLocalFile(fixturePath("{tmp}/share/r1/hi.mxf"))});
    // r0's file exists, so only the link's missing file and r2's empty path give toasts.
    QCOMPARE(toasts().size(), 2);
    QCOMPARE(data->data(QresModel::resourceDragMimeType), QByteArray("r0,r-linked,r2"));
}

// The drag runs until it ends (here the user cancels it); the clipboard keeps the same data,
// and the pointer goes back over the main window.
void TestQresModelDragOut::dragAndClipboard()
{
    // workMode is 1 from init, so r1 with an empty path is dragged as this downloaded copy.
    touch(m_db.downloadFolder() + QStringLiteral("/News_hi.mxf"));
    QGuiApplication::clipboard()->clear();
    QQuickWindow *window = m_lib->window();
    window->setPosition(120, 80);
    bool cancelled = false;
    // Escape is sent from the event loop after 50 ms; on a display, onDrapOut blocks until then,
    // so the captured reference is still valid.
    QTimer::singleShot(50, window, [window, &cancelled] {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &escape);
        cancelled = true;
    });
    QVERIFY(m_model->onDrapOut(QJsonArray{item("r1", QString())}, nullptr, false));
    // The offscreen platform has no drag: it ends at once. On a display the call returns only
    // when the drag has ended (see the tst_qresmodeldragout_x11 run).
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        QVERIFY(cancelled);
    const QMimeData *clip = QGuiApplication::clipboard()->mimeData();
    QVERIFY(clip);
    QCOMPARE(clip->text(), QStringLiteral("VUNResourceId=r1"));
    QCOMPARE(clip->urls(), QList<QUrl>{QUrl::fromLocalFile(m_db.downloadFolder() + QStringLiteral("/News_hi.mxf"))});
    QCOMPARE(clip->data(QresModel::resourceDragMimeType), QByteArray("r1"));
    // The expected position is 300,200 past the window origin set above.
    QCOMPARE(QCursor::pos(), QPoint(420, 280));
    QVERIFY(m_log->contains(QStringLiteral("拖拽完成")));
    // An empty list is refused and returns false.
    QVERIFY(!m_model->onDrapOut(QJsonArray(), nullptr, false));
}

QTEST_MAIN(TestQresModelDragOut)
#include "tst_qresmodeldragout.moc"
