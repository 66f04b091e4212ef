// Library benchmark: the real main window with the production library listed by a fake
// platform. A listing page of 100 resources is asked for again and again, in thumbnail and in
// row mode; each run prints the GUI-thread time from the platform's reply to the next frame
// rendered with the page. Ends with the medians and the peak resident memory.
// Run by bench/run-library, never by CTest.

#include "database/database.h"
#include "fakeplatformserver.h"
#include "framelesswindow.h"
#include "global.h"
#include "launcherobjects.h"
#include "loginuser.h"
#include "procstatus.h"
#include "testinstalltree.h"
#include "webnet.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace {

// A 320 by 180 PNG in two colours whose hue steps by 37 degrees per index: index 10 gives hue 10,
// index 11 gives 47.
QByteArray keyFramePng(int index)
{
    QImage image(320, 180, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((index * 37) % 360, 120, 200));
    QPainter(&image).fillRect(0, 120, 320, 60, QColor::fromHsv((index * 37 + 60) % 360, 160, 120));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

// A listing reply of 100 resources with key frames served by the fake platform.
QByteArray listingReply(const QString &base, int variant)
{
    QJsonArray items;
    for (int i = 0; i < 100; ++i) {
        // Of the 100 items, 10 get type 7, 30 type 1 and 60 type 0.
        const int type = i % 10 == 0 ? 7 : (i % 3 == 0 ? 1 : 0);
        QJsonObject item{{"id", QStringLiteral("res%1-%2").arg(variant).arg(i)},
                         {"name", QStringLiteral("资源 %1-%2").arg(variant).arg(i)},
                         {"type", type}, {"status", 1}, {"domainType", 0},
                         {"created", "2024-01-01 10:00:00"}, {"creatorName", "张三"},
                         {"fullPathName", "/公共空间/新闻"}, {"files", QJsonArray()}};
        // Type 7 items get no icon address.
        if (type != 7)
            item.insert("iconUrl", base + QStringLiteral("/frames/%1.png").arg((i + variant) % 20));
        items.append(item);
    }
    return QJsonDocument(QJsonObject{{"totalCount", 100}, {"currentPage", 1}, {"totalPage", 3}, {"itemList", items}})
        .toJson(QJsonDocument::Compact);
}


// Lets the property's notify signal, connected by its SLOT name, reach a lambda.
class Notifier : public QObject
{
    Q_OBJECT
public slots:
    void trigger() { emit triggered(); }
signals:
    void triggered();
};

// Takes the upper middle for an even count (index 2 of 4 values); an empty list gives 0.
double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Defaults to 15 measured runs per mode, each after one warm-up listing.
    const int runs = argc > 1 ? QByteArray(argv[1]).toInt() : 15;

    FakePlatformServer server;
    if (!server.start())
        return 1;
    for (int i = 0; i < 20; ++i)
        server.routeFile(QStringLiteral("/frames/%1.png").arg(i), keyFramePng(i));
    // Two pages in turn, so that every listing changes what is shown.
    const QByteArray pages[] = {listingReply(server.baseUrl(), 0), listingReply(server.baseUrl(), 1)};
    QAtomicInt listings;
    server.route("POST", QStringLiteral("/resourcemanagerservice/api/search"),
                 [&](const FakePlatformServer::Request &) {
                     FakePlatformServer::Reply reply;
                     // The nth search gets pages[n % 2], so consecutive listings always differ.
                     reply.body = pages[listings.fetchAndAddRelaxed(1) % 2];
                     return reply;
                 });
    // The container call answers with no child folders.
    server.routeJson("POST", "/resourcemanagerservice/api/resource/container/get",
                     R"({"containerList":[{"children":[]}]})");
    hostAddress = server.baseUrl();

    TestInstallTree tree;
    if (!tree.copyShippedDatabase() || !localDatabase->open(tree.databasePath()))
        return 1;
    installRoot = tree.root();
    appPath = tree.programDir();
    mountPoint = tree.path(QStringLiteral("m"));
    loginMode = 0;
    loginUser->tenantId = QStringLiteral("t1");
    loginUser->userId = QStringLiteral("u1");

    registerLauncherQmlTypes();
    QQmlApplicationEngine engine;
    int result = 0;
    {
        LauncherObjects objects(&app, &engine, nullptr, tree.root() + QLatin1Char('/'));
        objects.baseSlots.initUI();
        QQuickWindow *window = objects.baseSlots.mainWindow();
        if (!window)
            return 1;
        QMetaObject::invokeMethod(window, "show", Q_ARG(QVariant, QStringLiteral("init")));
        // Emitted directly, so the window proceeds as if a login had finished.
        emit objects.baseSlots.loginFinish();
        objects.baseSlots.updateCurrentTab(0);
        auto *fileList = window->findChild<QQuickItem *>(QStringLiteral("resoureLibFileListObjectName"));
        QObject *toolBar = window->findChild<QObject *>(QStringLiteral("panToolsBarCombObjectName"));
        if (!fileList || !toolBar)
            return 1;
        // Lets pending events run for 500 ms before the first listing.
        QTest::qWait(500);

        Notifier pageNotifier;
        QElapsedTimer clock;
        bool waitingForPage = false;
        bool pageShown = false;
        double elapsedMs = -1;
        // The clock starts when WebNet reports the page parsed.
        QObject::connect(sharedWebNet, &WebNet::LoadResFinished, &app, [&] {
            clock.start();
            waitingForPage = true;
        });
        // The page is in the list once its property changes; the next frame shows it.
        QQmlProperty(fileList, QStringLiteral("resourceFileList")).connectNotifySignal(&pageNotifier, SLOT(trigger()));
        QObject::connect(&pageNotifier, &Notifier::triggered, &app, [&] {
            pageShown = true;
            window->update();
        });
        // The first frame swapped after both the reply and the property change records the time;
        // later frames leave it alone until the next run resets it.
        QObject::connect(window, &QQuickWindow::frameSwapped, &app, [&] {
            if (waitingForPage && pageShown) {
                elapsedMs = clock.nsecsElapsed() / 1e6;
                waitingForPage = false;
            }
        });

        const auto measure = [&](bool thumbs) {
            QMetaObject::invokeMethod(fileList, "switchShowView", Q_ARG(QVariant, thumbs));
            QVector<double> times;
            // runs + 1 listings, the first one discarded.
            for (int run = 0; run <= runs; ++run) {
                elapsedMs = -1;
                pageShown = false;
                QMetaObject::invokeMethod(toolBar, "searchAtPage", Q_ARG(QVariant, 1));
                // A missing page ends that mode with -1; the printed flags tell whether the reply
                // or the property change never came.
                if (!QTest::qWaitFor([&] { return elapsedMs >= 0; }, 10000)) {
                    std::printf("%s run %d: no page within 10 s (reply %d, page %d)\n", thumbs ? "thumbnails" : "rows",
                                run, int(waitingForPage), int(pageShown));
                    return -1.0;
                }
                if (run == 0) {
                    std::printf("%s warm-up: %.1f ms (discarded)\n", thumbs ? "thumbnails" : "rows", elapsedMs);
                    continue;
                }
                times.append(elapsedMs);
                std::printf("%s run %d: %.1f ms\n", thumbs ? "thumbnails" : "rows", run, elapsedMs);
                std::fflush(stdout);
            }
            return median(times);
        };
        const double thumbs = measure(true);
        const double rows = measure(false);
        std::printf("median reply-to-frame, thumbnails: %.1f ms, rows: %.1f ms (goal: under 50 ms per page)\n",
                    thumbs, rows);
        std::printf("peak resident memory with the library open: %lld KiB\n", procStatusKb("VmHWM"));
        // The row mode is still measured after a failed thumbnail mode; either failure makes the
        // exit code 1.
        if (thumbs < 0 || rows < 0)
            result = 1;
    }
    return result;
}

#include "librarybench.moc"
