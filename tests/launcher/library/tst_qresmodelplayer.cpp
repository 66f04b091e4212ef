/*
 * Qt Test suite for what the library shell's resource model does when an item is played: the
 * argument string the viewer receives, the URLs handed to the desktop, and the toasts shown.
 * initTestCase starts a fake platform server and builds one shell that every test shares. It also
 * exports the record file's path as ENTRY_ARG_RECORD and routes file, http and https opening to
 * openedByDesktop. init clears that file, the captured URLs, the log and the toasts before each
 * row, and resets the login globals. Tests call onPlayResObj or onPlayRes, then read the recorded
 * argument or wait on StartedProgramsMarker; viewerGeometry is checked both with fixed rectangles
 * and through the real window.
 */
#include "fakeplatformserver.h"
#include "global.h"
#include "libraryshell.h"
#include "logcapture.h"
#include "loginuser.h"
#include "programsmarker.h"
#include "waits.h"

#include <QDesktopServices>
#include <QScreen>
#include <QUrlQuery>
#include <QtTest>

// Playing a resource: the launch-parameter string the viewer receives, and what the desktop
// is asked to open.
class TestQresModelPlayer : public QObject
{
    Q_OBJECT

public slots:
    // Invoked by name through QDesktopServices::setUrlHandler, so it must stay a slot; each URL is
    // kept so rows can count the opens and compare the URL.
    void openedByDesktop(const QUrl &url) { m_opened.append(url); }

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void launchString_data();
    void launchString();
    void itemsTheViewerDoesNotPlay_data();
    void itemsTheViewerDoesNotPlay();
    void localPreview_data();
    void localPreview();
    void viewerBesideTheWindow_data();
    void viewerBesideTheWindow();
    void viewerOpensOnTheScreen();

private:
    // Waits up to kComesWithinMs for the file to exist and be non-empty, and returns an empty
    // string on timeout or open failure, so a viewer that never ran fails the later startsWith
    // check instead of hanging.
    QString recordedArgument();
    FakePlatformServer m_server;
    std::unique_ptr<libraryshell::LibraryShell> m_lib;
    std::unique_ptr<LogCapture> m_log;
    QList<QUrl> m_opened;
    // Removed in init, so a file found after a call was written during that row.
    QString m_recordFile;
};

void TestQresModelPlayer::initTestCase()
{
    QVERIFY(m_server.start());
    m_lib = std::make_unique<libraryshell::LibraryShell>();
    QVERIFY(m_lib->window());
    m_recordFile = m_lib->tree.path("temp/args.txt");
    // Exported before any play call, so programs started by the model see the same path.
    qputenv("ENTRY_ARG_RECORD", m_recordFile.toLocal8Bit());
    // The desktop's handlers are replaced, so nothing is opened for real.
    for (const char *scheme : {"file", "http", "https"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "openedByDesktop");
    m_log = std::make_unique<LogCapture>();
}

void TestQresModelPlayer::init()
{
    // Without this removal, the negative rows' "!QFile::exists" checks could see a file left by an
    // earlier row.
    QFile::remove(m_recordFile);
    m_opened.clear();
    m_log->clear();
    // Each row's QTRY_COMPARE on toasts then sees only toasts raised by that row.
    m_lib->window()->setProperty("toasts", QVariantList());
    // Reset every time because itemsTheViewerDoesNotPlay may point it at a missing program.
    playerExePath = QStringLiteral(ARG_RECORDER);
    viewerRunning = false;
    // These values hold '&', '=', '?', spaces and non-ASCII text. An unencoded userName would
    // split off a spurious "isProductLib" key, and launchString's key-order check would catch it.
    loginUser->tenantId = QStringLiteral("t&1");
    loginUser->userId = QStringLiteral("u=1");
    loginUser->userName = QStringLiteral("张 三&isProductLib=0?x");
    hostAddress = QStringLiteral("http://h:8/p?a=b");
    themeNumber = 1;
}

void TestQresModelPlayer::cleanupTestCase()
{
    for (const char *scheme : {"file", "http", "https"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    m_log.reset();
    m_lib.reset();
}

QString TestQresModelPlayer::recordedArgument()
{
    QFile file(m_recordFile);
    if (!QTest::qWaitFor([&] { return file.exists() && file.size() > 0; }, kComesWithinMs) || !file.open(QIODevice::ReadOnly))
        return QString();
    // trimmed drops any trailing newline written after the argument.
    return QString::fromUtf8(file.readAll()).trimmed();
}

void TestQresModelPlayer::launchString_data()
{
    QTest::addColumn<QJsonObject>("item");
    QTest::addColumn<bool>("isAssetLib");
    QTest::addColumn<QString>("resourceId");
    QTest::addColumn<QString>("inpoint"); // empty: no range
    QTest::addColumn<QString>("outpoint");
    // Base fixture: range 250..1234567 inside a resLength of 5000000.
    const QJsonObject video{{"id", "r1"}, {"rootId", "root1"}, {"type", 0}, {"streamMediaPath", "http://s/v.mp4"},
                            {"inpoint", 250}, {"outpoint", 1234567}, {"resLength", 5000000}};
    QTest::newRow("video") << video << false << "r1" << "" << "";
    QJsonObject favourite = video;
    favourite.insert("isFavoritesRes", true);
    favourite.insert("linkResId", "linked");
    // As a favourite, the id sent is linkResId and the range is passed through.
    QTest::newRow("favourite longer than its range") << favourite << false << "linked" << "250" << "1234567";
    QJsonObject shot = video;
    shot.insert("ccid", QStringLiteral("镜头"));
    // A non-empty ccid makes resourceId the rootId; not a favourite, so no range.
    QTest::newRow("shot found by a search") << shot << false << "root1" << "" << "";
    shot.insert("isFavoritesRes", true);
    shot.insert("resLength", 0);
    // With isFavoritesRes set, the range is sent even though resLength is 0, and resourceId stays
    // rootId.
    QTest::newRow("shot in favourites") << shot << false << "root1" << "250" << "1234567";
    QJsonObject asset = video;
    asset.insert("fileStatus", 2);
    // 12.9 is expected as "12": the fraction is dropped, not rounded.
    asset.insert("inpoint", 12.9);
    asset.insert("type", 3);
    QTest::newRow("asset part") << asset << true << "r1" << "12" << "1234567";
    asset.insert("fileStatus", 1);
    // fileStatus 1 instead of 2 sends no range.
    QTest::newRow("asset whole") << asset << true << "r1" << "" << "";
}

// Every value is percent-encoded: after decoding, each field holds exactly what it was given.
void TestQresModelPlayer::launchString()
{
    QFETCH(QJsonObject, item);
    QFETCH(bool, isAssetLib);
    QFETCH(QString, resourceId);
    QFETCH(QString, inpoint);
    QFETCH(QString, outpoint);
    QQuickWindow *window = m_lib->window();
    // A fixed geometry makes the position and height checks below compare against a known window.
    window->setGeometry(30, 60, 1100, 730);

    m_lib->model->onPlayResObj(item, isAssetLib);
    const QString argument = recordedArgument();
    QVERIFY(argument.startsWith("?pos="));
    QVERIFY(viewerRunning);
    QVERIFY(m_log->contains("startSuccess to Player:"));

    QStringList keys;
    QMap<QString, QString> values;
    // mid(1) drops the leading '?'. The string is split on '&' before any decoding, so a value
    // with an unencoded '&' would show up as an extra part.
    for (const QString &part : argument.mid(1).split('&')) {
        const int eq = part.indexOf('=');
        // Rejects parts with no '=' or an empty key.
        QVERIFY2(eq > 0, qPrintable(argument));
        keys.append(part.left(eq));
        values.insert(part.left(eq), QUrl::fromPercentEncoding(part.mid(eq + 1).toUtf8()));
    }
    QStringList expectedKeys{"pos", "width", "height", "tenantId", "userId", "userName", "url", "resourceId",
                             "isProductLib"};
    if (!inpoint.isEmpty())
        expectedKeys << "inpoint" << "outpoint";
    expectedKeys << "theme";
    // Order is compared too: the range keys sit between isProductLib and theme.
    QCOMPARE(keys, expectedKeys);
    const QRect viewer = QresModel::viewerGeometry(window->geometry(), window->screen()->availableGeometry());
    QCOMPARE(values["pos"], QStringLiteral("%1|%2").arg(viewer.x()).arg(viewer.y()));
    // width carries the window's width, not the viewer's 458.
    QCOMPARE(values["width"], QString::number(window->width()));
    QCOMPARE(values["height"], QString::number(viewer.height()));
    QCOMPARE(values["tenantId"], loginUser->tenantId);
    QCOMPARE(values["userId"], loginUser->userId);
    QCOMPARE(values["userName"], loginUser->userName);
    QCOMPARE(values["url"], hostAddress);
    QCOMPARE(values["resourceId"], resourceId);
    // isProductLib is the inverse of isAssetLib.
    QCOMPARE(values["isProductLib"], isAssetLib ? QStringLiteral("0") : QStringLiteral("1"));
    // value() yields an empty string when the key is absent, matching the rows with no range.
    QCOMPARE(values.value("inpoint"), inpoint);
    QCOMPARE(values.value("outpoint"), outpoint);
    QCOMPARE(values["theme"], QStringLiteral("1"));
}

void TestQresModelPlayer::itemsTheViewerDoesNotPlay_data()
{
    QTest::addColumn<QJsonObject>("item");
    QTest::addColumn<bool>("playerExists");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<QString>("openedUrl"); // empty: the desktop is not asked
    QTest::newRow("no low-bitrate file") << QJsonObject{{"type", 0}} << true << QStringLiteral("获取低码文件失败") << "";
    QTest::newRow("viewer missing") << QJsonObject{{"type", 1}, {"streamMediaPath", "http://s/a.mp3"}} << false
                                    << QStringLiteral("请安装Clipdeck播放器") << "";
    QTest::newRow("document") << QJsonObject{{"type", 4}, {"streamMediaPath", "/srv/doc.pdf"}} << true << QString()
                              << "file:///srv/doc.pdf";
    // Compared FullyEncoded below, so the "%2B" in the signature must reach the desktop unchanged,
    // not as '+'.
    const QString onPlatform = m_server.baseUrl() + QStringLiteral("/stream/doc.pdf?sig=a%2Bb");
    QTest::newRow("document on the platform")
        << QJsonObject{{"type", 4}, {"streamMediaPath", onPlatform}} << true << QString() << onPlatform;
    // The expected URL has a lowercase scheme even though the item's path is uppercase.
    QTest::newRow("other kind over https")
        << QJsonObject{{"type", 100}, {"streamMediaPath", "HTTPS://s/book.epub"}} << true << QString()
        << "https://s/book.epub";
    // .exe and .desktop paths are refused with a toast whatever the item type.
    QTest::newRow("program") << QJsonObject{{"type", 4}, {"streamMediaPath", "/srv/setup.exe"}} << true
                             << QStringLiteral("该文件格式不支持预览") << "";
    QTest::newRow("shortcut") << QJsonObject{{"type", 100}, {"streamMediaPath", "/srv/a.desktop"}} << true
                              << QStringLiteral("该文件格式不支持预览") << "";
}

void TestQresModelPlayer::itemsTheViewerDoesNotPlay()
{
    QFETCH(QJsonObject, item);
    QFETCH(bool, playerExists);
    QFETCH(QString, toast);
    QFETCH(QString, openedUrl);
    if (!playerExists)
        playerExePath = m_lib->tree.path("bin/Clipdeck/Clipdeck");
    StartedProgramsMarker started;
    QVERIFY(started.isValid());
    m_lib->model->onPlayResObj(item, false);
    // Waiting for started programs to end before asserting makes "nothing was recorded"
    // meaningful.
    QVERIFY(started.waitUntilEnded());
    QVERIFY(!QFile::exists(m_recordFile));
    QVERIFY(!viewerRunning);
    QCOMPARE(m_opened.size(), openedUrl.isEmpty() ? 0 : 1);
    if (!openedUrl.isEmpty())
        QCOMPARE(m_opened.first().toString(QUrl::FullyEncoded), openedUrl);
    // QTRY_COMPARE retries because a toast may appear only after the call returns.
    QTRY_COMPARE(m_lib->window()->property("toasts").toStringList(), toast.isEmpty() ? QStringList() : QStringList{toast});
}

void TestQresModelPlayer::localPreview_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("viewerArgument"); // empty: the viewer is not started
    QTest::addColumn<QString>("openedUrl");      // empty: the desktop is not asked
    QTest::addColumn<QString>("toast");
    // In C++ the path is "a\b/\c". Backslashes become '/' and the doubled slash collapses:
    // "a\b/\c" becomes "a/b/c".
    QTest::newRow("stream to the viewer") << 0 << "http://s/a\\b/\\c.mp4" << "http://s/a/b/c.mp4" << "" << "";
    QTest::newRow("stream to the desktop") << 4 << "https://s/d.pdf" << "" << "https://s/d.pdf" << "";
    QTest::newRow("missing file") << 0 << "/nowhere/x.mp4" << "" << "" << "播放文件地址无效或不存在";
    // A leading '@' means a path inside the test tree; it is resolved in the test body.
    QTest::newRow("local file") << 3 << "@conf/Launcher.ini" << "" << "@conf/Launcher.ini" << "";
    QTest::newRow("local program") << 3 << "@bin/tool" << "" << "" << "该文件格式不支持预览";
    QTest::newRow("empty path") << 0 << "" << "" << "" << "获取高码文件失败,请查看该资源文件是否存在";
}

void TestQresModelPlayer::localPreview()
{
    QFETCH(int, type);
    QFETCH(QString, path);
    QFETCH(QString, viewerArgument);
    QFETCH(QString, openedUrl);
    QFETCH(QString, toast);
    m_lib->tree.writeIni("URL=x\n");
    QFile program(m_lib->tree.path("bin/tool"));
    QVERIFY(program.open(QIODevice::WriteOnly));
    program.close();
    // The owner-execute bit makes bin/tool count as a program, which the "local program" row
    // expects to be refused.
    program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (path.startsWith('@'))
        path = m_lib->tree.path(path.mid(1));
    if (openedUrl.startsWith('@'))
        openedUrl = QUrl::fromLocalFile(m_lib->tree.path(openedUrl.mid(1))).toString();

    StartedProgramsMarker started;
    QVERIFY(started.isValid());
    m_lib->model->onPlayRes(type, path);
    QVERIFY(started.waitUntilEnded());
    if (viewerArgument.isEmpty()) {
        QVERIFY(!QFile::exists(m_recordFile));
    } else {
        QVERIFY(QFile::exists(m_recordFile)); // written before the viewer ended
        QCOMPARE(recordedArgument(), viewerArgument);
    }
    QCOMPARE(m_opened.size(), openedUrl.isEmpty() ? 0 : 1);
    if (!openedUrl.isEmpty())
        QCOMPARE(m_opened.first().toString(), openedUrl);
    QVERIFY(!viewerRunning);
    QTRY_COMPARE(m_lib->window()->property("toasts").toStringList(), toast.isEmpty() ? QStringList() : QStringList{toast});
}

// The viewer (458 px wide) opens right of the main window, left of it when the right side has
// no room, and always wholly on the screen that holds the window.
void TestQresModelPlayer::viewerBesideTheWindow_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("viewer");
    const QRect fullHd(0, 0, 1920, 1040);
    // Right side fits: x = 100 + 1100 = 1200, with the same y and height.
    QTest::newRow("room on the right") << QRect(100, 50, 1100, 730) << fullHd << QRect(1200, 50, 458, 730);
    // 1900 + 458 > 1920, so the viewer goes left: 800 - 458 = 342.
    QTest::newRow("at the right edge") << QRect(800, 50, 1100, 730) << fullHd << QRect(342, 50, 458, 730);
    // 1463 + 458 = 1921, one pixel past 1920. Placed left, 363 - 458 = -95 is clamped to 0.
    QTest::newRow("right side just too narrow") << QRect(363, 50, 1100, 730) << fullHd << QRect(0, 50, 458, 730);
    QTest::newRow("no room on either side") << QRect(300, 50, 1500, 730) << fullHd << QRect(0, 50, 458, 730);
    // The bottom would be 1230 > 1040, so y becomes 1040 - 730 = 310.
    QTest::newRow("below the bottom") << QRect(100, 500, 1100, 730) << fullHd << QRect(1200, 310, 458, 730);
    QTest::newRow("above the top") << QRect(100, -40, 1100, 730) << fullHd << QRect(1200, 0, 458, 730);
    // Height is clamped to the screen's 1040.
    QTest::newRow("taller than the screen") << QRect(100, 0, 1100, 1200) << fullHd << QRect(1200, 0, 458, 1040);
    // 3800 + 458 passes the second screen's edge at 3840. Placed left, 2700 - 458 = 2242, which
    // stays inside that screen (starting at 1920).
    QTest::newRow("second screen, right edge")
        << QRect(2700, 100, 1100, 730) << QRect(1920, 0, 1920, 1080) << QRect(2242, 100, 458, 730);
}

void TestQresModelPlayer::viewerBesideTheWindow()
{
    QFETCH(QRect, window);
    QFETCH(QRect, screen);
    QFETCH(QRect, viewer);
    QCOMPARE(QresModel::viewerGeometry(window, screen), viewer);
}

// Opened from a window that reaches the screen's right edge, the viewer's position and height
// keep it wholly on that screen.
void TestQresModelPlayer::viewerOpensOnTheScreen()
{
    QQuickWindow *window = m_lib->window();
    const QRect screen = window->screen()->availableGeometry();
    // The window is placed at its minimum size, flush with the right edge of the available area,
    // so the viewer cannot fit on the right.
    window->setGeometry(screen.right() + 1 - window->minimumWidth(), screen.y(), window->minimumWidth(),
                        window->minimumHeight());
    // QTRY_COMPARE because the new geometry may be applied only after a delay.
    QTRY_COMPARE(window->x() + window->width(), screen.right() + 1);

    m_lib->model->onPlayResObj(QJsonObject{{"id", "r1"}, {"type", 0}, {"streamMediaPath", "http://s/v.mp4"}}, false);
    const QUrlQuery query(recordedArgument().mid(1));
    // pos holds "x|y"; decoding restores the '|' before the split.
    const QStringList pos = query.queryItemValue("pos", QUrl::FullyDecoded).split('|');
    QCOMPARE(pos.size(), 2);
    // The width is fixed at 458 because the argument's width field holds the window's width.
    const QRect viewer(pos[0].toInt(), pos[1].toInt(), 458, query.queryItemValue("height").toInt());
    QVERIFY2(screen.contains(viewer), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                     .arg(viewer.x()).arg(viewer.y())
                                                     .arg(viewer.width()).arg(viewer.height())));
}

QTEST_MAIN(TestQresModelPlayer)
#include "tst_qresmodelplayer.moc"
