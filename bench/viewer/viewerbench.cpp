// Viewer start-up benchmark, run under Xvfb by bench/run-viewer. Serves a clip and a large
// catalogue from the fake platform, then alternates runs of gst-launch-1.0 playbin, of a minimal
// Qt Quick player on the viewer's own media stack (minimal_player) and of the real Clipdeck on
// the same clip (one discarded warm-up run of each first). For
// Clipdeck it takes the time from the start to the first video frame on the screen and to the
// catalogue pages filled (the last OCR row built, after the speech and face lists), and the
// viewer's peak resident memory; for the two references the time until their first frame was
// shown.
// The catalogue pages count as filled when the OCR list's rows, built last, have all logged their
// heights: the time of the last new row line, seen stable for 100 ms.
// Usage: viewer_bench [RUNS]

#include "fakeplatformserver.h"
#include "mediaclip.h"
#include "../procstatus.h"
#include "testinstalltree.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace {

// Catalogue sizes that catalogue() builds and that the summary line repeats next to the medians.
constexpr int kSpeechRows = 2000;
constexpr int kOcrItems = 500;
constexpr int kFaces = 200;
// Where the video area stands with the window at (0, 0).
const QRect kVideoArea(40, 60, 370, 213);
// Where gst-launch-1.0's window shows the clip: at (0, 0) of the display, 160 x 90.
const QRect kGstArea(8, 8, 144, 74);

// Builds the catalogue reply in three arrays: speech rows 2000 ms apart lasting 1900 ms, OCR items
// 1000 ms apart with one titles detail each, and faces every 25 frames lasting 20 frames. The
// groupType cycles as -1 when i % 4 is 3, else i % 3, so i = 3 gives -1, i = 4 gives 1 and i = 5
// gives 2. Every face image points at the face.png route on the same server.
QJsonObject catalogue(const QString &base)
{
    QJsonArray voices;
    for (int i = 0; i < kSpeechRows; ++i)
        voices.append(QJsonObject{{"id", QStringLiteral("s%1").arg(i)}, {"inPoint", i * 2000}, {"outPoint", i * 2000 + 1900},
                                  {"content", QStringLiteral("第%1句 今天的新闻和天气，明天的安排。").arg(i)}});
    QJsonArray ocr;
    for (int i = 0; i < kOcrItems; ++i)
        ocr.append(QJsonObject{{"id", QStringLiteral("o%1").arg(i)}, {"inPoint", i * 1000}, {"outPoint", i * 1000 + 900},
                               {"ocrDetails", QJsonArray{QJsonObject{{"type", "titles"}, {"content", QStringLiteral("标题%1").arg(i)},
                                                                     {"index", 0}}}}});
    QJsonArray faces;
    for (int i = 0; i < kFaces; ++i)
        faces.append(QJsonObject{{"id", QStringLiteral("f%1").arg(i)}, {"faceId", QStringLiteral("p%1").arg(i)},
                                 {"faceName", QStringLiteral("人物%1").arg(i)}, {"groupType", i % 4 == 3 ? -1 : i % 3},
                                 {"imageUrl", base + "/media/face.png"}, {"resourceId", "v1"}, {"rootId", "v1"},
                                 {"faceDetails", QJsonArray{QJsonObject{{"startFrame", i * 25}, {"endFrame", i * 25 + 20}}}}});
    return QJsonObject{{"voiceInfo", voices}, {"ocrInfo", ocr}, {"faceInfo", faces}};
}

// Grabs the given screen area and samples every 8th pixel in each direction, counting those with a
// gray level above 60. For kVideoArea (370 x 213) that is 47 x 27 = 1269 samples, for kGstArea
// (144 x 74) 18 x 10 = 180; more than 20 bright samples count as a shown frame.
bool videoShows(QScreen *screen, const QRect &area)
{
    const QImage image = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    int bright = 0;
    for (int y = 0; y < image.height(); y += 8) {
        for (int x = 0; x < image.width(); x += 8)
            bright += qGray(image.pixel(x, y)) > 60;
    }
    return bright > 20;
}


// Rereads the whole file on every call, so the count is current; a log not yet created counts as
// 0.
int countLines(const QString &path, const QByteArray &prefix)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    int count = 0;
    for (const QByteArray &line : file.readAll().split('\n'))
        count += line.startsWith(prefix);
    return count;
}

// A run that saw no frame (-1) has no time to count.
double median(QList<double> values)
{
    // Drops the -1 entries first; an even count then averages the middle two, e.g. {-1, 30, 10,
    // 20, 40} gives (20 + 30) / 2 = 25, and an empty list gives 0.
    values.removeIf([](double value) { return value < 0; });
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n == 0 ? 0 : n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

// One viewer run's figures; each stays -1 when the run's 30 s deadline passes before it is seen,
// and peakKb is -1 when the status file cannot be read.
struct ViewerRun
{
    double firstFrameMs = -1;
    double filledMs = -1;
    double filledAfterReplyMs = -1;
    qint64 peakKb = -1;
};

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    // At least one measured run, five by default; the warm-up runs come on top.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QScreen *screen = QGuiApplication::primaryScreen();

    // Holds the generated clip, which is removed with the directory when main returns.
    QTemporaryDir work;
    QString error;
    // An empty result means the clip could not be made, with the reason in error.
    const QByteArray clip = makeMediaClip(QDir(work.path()), &error);
    if (clip.isEmpty()) {
        std::fprintf(stderr, "viewer_bench: %s\n", qPrintable(error));
        return 1;
    }
    FakePlatformServer server;
    if (!server.start())
        return 1;
    const QString base = server.baseUrl();
    // One clock for the run starts and for catalogueAnsweredAt, so their differences compare
    // directly.
    QElapsedTimer clock;
    clock.start();
    // Written by the catalogue route handler and reset before each viewer run, so it holds the
    // answer time of the current run.
    qint64 catalogueAnsweredAt = -1;
    server.routeFile(QStringLiteral("/media/clip.mov"), clip);
    server.routeFile(QStringLiteral("/media/face.png"), pngPicture(53, 53, QColor(214, 170, 130)));
    server.routeJson("GET", "/authorizeservice/api/userPrivilegeList", R"({"itemList":[]})");
    server.routeJson("POST", "/resourcemanagerservice/api/resource/userCanOpearte", R"({"results":[{"canOperate":true}]})");
    server.routeJson("GET", "/resourcemanagerservice/api/limitedWord", R"({"wordItemList":[]})");
    // Describes a 160 x 90 clip whose streamMediaPath and fileName together give the clip.mov
    // route served above.
    const QJsonObject resource{{"id", "v1"}, {"type", 0}, {"duration", 300}, {"standardRate", 25}, {"standardScale", 1},
                               {"width", 160}, {"height", 90},
                               {"files", QJsonArray{QJsonObject{{"isMain", 1}, {"fileType", 2}, {"fileTypeId", "LOW"},
                                                                {"streamMediaPath", base + "/media"}, {"fileName", "clip.mov"},
                                                                {"width", 160}, {"height", 90}}}}};
    server.routeJson("POST", "/resourcemanagerservice/api/resource/get",
                     QJsonDocument(QJsonObject{{"resourcesList", QJsonArray{resource}}}).toJson());
    // Serialized once, compact, so each catalogue request only copies the bytes.
    const QByteArray catalogueBody = QJsonDocument(catalogue(base)).toJson(QJsonDocument::Compact);
    // Captures by reference: each answer overwrites catalogueAnsweredAt with the time on the
    // shared clock.
    server.route("GET", "/resourcemanagerservice/api/resource/intelcatalogdata/*",
                 [&](const FakePlatformServer::Request &) {
        FakePlatformServer::Reply reply;
        reply.body = catalogueBody;
        catalogueAnsweredAt = clock.elapsed();
        return reply;
    });

    TestInstallTree tree;
    if (!tree.copyStagedProgram(QStringLiteral("Clipdeck/Clipdeck")) || !tree.makePrivateHome()) {
        std::fprintf(stderr, "viewer_bench: build Clipdeck first\n");
        return 1;
    }
    // Sends the viewer's log into the tree's log directory, where runViewer counts its lines.
    tree.writeIni(QStringLiteral("logRecordToFile=1\nlogRecordFilePath=%1\n").arg(tree.path(QStringLiteral("log"))));
    // Places the window at (0, 0) with width 458, which fixes where kVideoArea falls; base is
    // percent-encoded because it goes inside a query value.
    const QString launch = QStringLiteral("?pos=0|0&width=458&height=730&tenantId=t1&userId=u1&userName=bench&url=%1"
                                          "&resourceId=v1&isProductLib=1&theme=0")
                               .arg(QString::fromLatin1(QUrl::toPercentEncoding(base)));
    // Empty when gst-launch-1.0 is not on the path; runGst then ends at once with -1, which the
    // medians drop.
    const QString gst = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));

    auto runViewer = [&]() {
        ViewerRun result;
        // Cleared before each run so that lines from an earlier run do not count in this one.
        QDir(tree.path(QStringLiteral("log"))).removeRecursively();
        QDir().mkpath(tree.path(QStringLiteral("log")));
        const QString log = tree.path(QStringLiteral("log/")) + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
                            + QStringLiteral("_video_log.txt");
        QProcessEnvironment env = tree.privateEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // The link on free ports: Launcher orders of other programs on this machine stay out.
        env.insert(QStringLiteral("CLIPDECK_TEST_UDP_PORTS"), QStringLiteral("0,0"));
        QProcess viewer;
        viewer.setProcessEnvironment(env);
        viewer.setStandardOutputFile(QProcess::nullDevice());
        viewer.setStandardErrorFile(QProcess::nullDevice());
        // Reset so that filledAfterReplyMs refers to this run's catalogue answer.
        catalogueAnsweredAt = -1;
        const qint64 start = clock.elapsed();
        viewer.start(tree.path(QStringLiteral("bin/Clipdeck/Clipdeck")), {launch});
        QDeadlineTimer deadline(30000);
        int rowLines = 0;
        qint64 lastRowLineAt = -1;
        // Polls until both figures are known or 30 s pass; the 2 ms event processing also lets the
        // in-process server answer the viewer's requests.
        while (!deadline.hasExpired() && (result.firstFrameMs < 0 || result.filledMs < 0)) {
            app.processEvents(QEventLoop::AllEvents, 2);
            const qint64 now = clock.elapsed();
            if (result.firstFrameMs < 0 && videoShows(screen, kVideoArea))
                result.firstFrameMs = now - start;
            // The OCR row count is watched only once the setOcrInfo line has been logged.
            if (result.filledMs >= 0 || countLines(log, "setOcrInfo be called:") == 0)
                continue;
            // Each change in the row count restarts the 100 ms wait; e.g. with start at 10000, the
            // answer at 11400 and the last new row at 11850, still unchanged at 11950, filledMs is
            // 1850 and filledAfterReplyMs 450.
            const int lines = countLines(log, "OcrItem content:");
            if (lines != rowLines) {
                rowLines = lines;
                lastRowLineAt = now;
            } else if (lines > 0 && now - lastRowLineAt >= 100) {
                result.filledMs = lastRowLineAt - start;
                result.filledAfterReplyMs = lastRowLineAt - catalogueAnsweredAt;
            }
        }
        // Read while the viewer still runs, since its status file goes away once it exits.
        result.peakKb = procStatusKb("VmHWM", QStringLiteral("/proc/%1/status").arg(viewer.processId()));
        viewer.kill();
        viewer.waitForFinished(5000);
        return result;
    };
    // The timer starts before the process, so the figure includes launching gst-launch-1.0.
    auto runGst = [&]() {
        QProcess player;
        player.setStandardOutputFile(QProcess::nullDevice());
        player.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        // An X window on the same display, watched the same way as the viewer's video area.
        player.start(gst, {QStringLiteral("-q"), QStringLiteral("playbin"), QStringLiteral("uri=") + base + "/media/clip.mov",
                           QStringLiteral("video-sink=videoconvert ! ximagesink")});
        double firstFrame = -1;
        QDeadlineTimer deadline(30000);
        // Stops early when the player exits, leaving -1 for that run.
        while (firstFrame < 0 && !deadline.hasExpired() && player.state() != QProcess::NotRunning) {
            // The clip is served from this process's own event loop.
            app.processEvents(QEventLoop::AllEvents, 2);
            if (videoShows(screen, kGstArea))
                firstFrame = timer.elapsed();
        }
        player.kill();
        player.waitForFinished(5000);
        return firstFrame;
    };

    // The minimal player stands where the viewer's video stands, started the same way.
    const QString quickPlayer = QCoreApplication::applicationDirPath() + QStringLiteral("/minimal_player");
    // The minimal player's VideoOutput spans x 4 to 454 and y 40 to 293, so kVideoArea (x 40 to
    // 410, y 60 to 273) lies inside it, as it does in the viewer.
    auto runQuick = [&]() {
        QProcess player;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        player.setProcessEnvironment(env);
        player.setStandardOutputFile(QProcess::nullDevice());
        player.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        player.start(quickPlayer, {base + "/media/clip.mov"});
        double firstFrame = -1;
        QDeadlineTimer deadline(30000);
        while (firstFrame < 0 && !deadline.hasExpired() && player.state() != QProcess::NotRunning) {
            app.processEvents(QEventLoop::AllEvents, 2);
            if (videoShows(screen, kVideoArea))
                firstFrame = timer.elapsed();
        }
        player.kill();
        player.waitForFinished(5000);
        return firstFrame;
    };

    // Warm-up runs whose results are discarded.
    runGst();
    runQuick();
    runViewer();
    QList<double> gstMs, quickMs, frameMs, filledMs, afterReplyMs;
    // Starts at 0, so a run whose peak reads -1 never becomes the maximum.
    qint64 peakKb = 0;
    // Each round runs the three players in the same order, one after another.
    for (int i = 0; i < runs; ++i) {
        const double g = runGst();
        const double q = runQuick();
        const ViewerRun v = runViewer();
        std::printf("run %d: gst_first_frame_ms %.0f  quick_first_frame_ms %.0f  clipdeck_first_frame_ms %.0f"
                    "  catalogue_filled_ms %.0f  after_reply_ms %.0f  peak_rss_mb %.1f\n",
                    i + 1, g, q, v.firstFrameMs, v.filledMs, v.filledAfterReplyMs, v.peakKb / 1024.0);
        std::fflush(stdout);
        gstMs << g;
        quickMs << q;
        frameMs << v.firstFrameMs;
        filledMs << v.filledMs;
        afterReplyMs << v.filledAfterReplyMs;
        peakKb = std::max(peakKb, v.peakKb);
    }
    std::printf("catalogue: %d speech rows, %d OCR items, %d faces\n", kSpeechRows, kOcrItems, kFaces);
    std::printf("median gst_first_frame_ms %.0f\n", median(gstMs));
    std::printf("median quick_first_frame_ms %.0f\n", median(quickMs));
    // Ratios are taken between medians, not per run.
    std::printf("median clipdeck_first_frame_ms %.0f  ratio to gst %.2f (goal 1.5 or less)"
                "  ratio to quick %.2f (goal 1.3 or less)\n",
                median(frameMs), median(frameMs) / median(gstMs), median(frameMs) / median(quickMs));
    std::printf("median catalogue_filled_ms %.0f  after_reply_ms %.0f (goal 300 or less)\n", median(filledMs),
                median(afterReplyMs));
    std::printf("clipdeck_peak_rss_mb %.1f\n", peakKb / 1024.0);
    return 0;
}
