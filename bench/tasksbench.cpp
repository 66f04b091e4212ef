// Measures the tasks tab over many task rows, in the real main window over the real task
// managers and a task database in a temporary install tree:
//  - for each of the four lists (running and finished downloads, running and finished uploads)
//    with 10,000 rows per kind, the GUI-thread time from choosing the list to its next frame;
//  - the GUI-thread CPU per second while 50 running downloads report progress ten times a second;
//  - the share of the managers: the time their finished lists take to build, before any view,
//    as JSON and as the rows the views read.
//
// tasks_bench <runs>   (the first run of each figure is a discarded warm-up)
// Prints one line per run and the medians, as "key: value".

#include "database/database.h"
#include "global.h"
#include "launcherobjects.h"
#include "launcherwindow.h"
#include "loginuser.h"
#include "procstatus.h"
#include "testinstalltree.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kRowsPerKind = 10000;
constexpr int kReporting = 50;

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}


void quietHandler(QtMsgType, const QMessageLogContext &, const QString &)
{
}

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

bool addRows(const QString &databasePath)
{
    QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_raw"));
    raw.setDatabaseName(databasePath);
    if (!raw.open())
        return false;
    raw.transaction();
    QSqlQuery down(raw);
    down.prepare(QStringLiteral("insert into TSK_DOWNLOAD(ID,TENANTID,USERID,TASKID,STATUS,NAME,TASKFILEINFO,CREATED,"
                                "FINISHED,FILESIZE,PROGRESS,FOLDERRESID,RESOURCEID,PRIORITY) "
                                "values(?,'T1','U1',?,?,?,'','2026-12-14 08:30:00',?,1048576000,?,'',?,0)"));
    QSqlQuery up(raw);
    up.prepare(QStringLiteral("insert into TSK_UPLOAD(ID,TENANTID,CREATEUSERID,STATUS,SOURCE,PARENTID,RESOURCENAME,"
                              "FILENAME,FILEPATH,FILESIZE,UPLOADEDSIZE,CREATED,FINISHED,PATH,RELATIVEFOLDER,ISVASEPARATE) "
                              "values(?,'T1','U1',?,'Launcher','',?,?,?,1048576000,?,'2026-12-14 08:40:00',"
                              "'2026-12-14 09:20:00','公共空间','',0)"));
    for (int finished = 0; finished < 2; ++finished) {
        for (int i = 0; i < kRowsPerKind; ++i) {
            const QString id = QStringLiteral("%1%2").arg(finished ? QLatin1Char('f') : QLatin1Char('r')).arg(i);
            down.addBindValue(QStringLiteral("d") + id);
            down.addBindValue(QStringLiteral("d") + id);
            down.addBindValue(finished ? 5 : 2);
            down.addBindValue(QStringLiteral("素材_%1.mp4").arg(id));
            down.addBindValue(finished ? QStringLiteral("2026-12-14 09:00:00") : QString());
            down.addBindValue(finished ? 1048576000 : i * 1000);
            down.addBindValue(QStringLiteral("res") + id);
            up.addBindValue(QStringLiteral("u") + id);
            up.addBindValue(finished ? 6 : 2);
            up.addBindValue(QStringLiteral("资源_%1").arg(id));
            up.addBindValue(QStringLiteral("资源_%1.mp4").arg(id));
            up.addBindValue(QStringLiteral("/media/资源_%1.mp4").arg(id));
            up.addBindValue(finished ? 1048576000 : i * 1000);
            if (!down.exec() || !up.exec())
                return false;
        }
    }
    return raw.commit();
}

// Runs the event loop until the window shows its next frame.
void waitForFrame(QQuickWindow *window)
{
    QEventLoop loop;
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    window->update();
    loop.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QUICK_BACKEND", "software"); // one thread renders: the GUI thread
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(2, atoi(argv[1])) : 6;

    TestInstallTree tree;
    if (!tree.copyShippedDatabase() || !localDatabase->open(tree.databasePath()) || !addRows(tree.databasePath())) {
        std::fprintf(stderr, "cannot prepare the task database\n");
        return 1;
    }
    installRoot = tree.root();
    appPath = tree.programDir();
    loginMode = 2;
    loginUser->tenantId = QStringLiteral("T1");
    loginUser->userId = QStringLiteral("U1");
    qInstallMessageHandler(quietHandler);

    registerLauncherQmlTypes();
    QQmlApplicationEngine engine;
    LauncherObjects objects(&app, &engine, nullptr, tree.root() + QLatin1Char('/'));
    QQuickWindow *window = startLoggedInMainWindow(objects);
    if (!window)
        return 1;
    {
        const double a = threadCpuSeconds();
        const int n = objects.downloadManager.getDownloadedList().size();
        const double b = threadCpuSeconds();
        const int m = objects.uploadManager.loadUploadFinishedList(QString()).size();
        const double c = threadCpuSeconds();
        std::printf("manager_finished_lists_ms: downloads (%d rows) %.1f, uploads (%d rows) %.1f\n", n, (b - a) * 1000, m, (c - b) * 1000);
        // The rows the views read.
        delete objects.downloadManager.downloadedRows();
        const double d = threadCpuSeconds();
        delete objects.uploadManager.uploadFinishedRows(QString());
        const double e = threadCpuSeconds();
        std::printf("manager_finished_rows_ms: downloads %.1f, uploads %.1f\n", (d - c) * 1000, (e - d) * 1000);
    }
    QMetaObject::invokeMethod(window, "show", Q_ARG(QVariant, QStringLiteral("transfer")));
    waitForFrame(window);
    QObject *leftPanel = window->findChild<QObject *>(QStringLiteral("leftPanelUploading"))->parent();
    // Up from the entry to the panel that lists the entries.
    while (leftPanel && !leftPanel->property("uploadingItem").isValid())
        leftPanel = leftPanel->parent();
    if (!leftPanel)
        return 1;

    const struct
    {
        const char *key;
        const char *entry;
    } lists[] = {{"download_running", "leftPanelDownloading"},
                 {"download_finished", "leftPanelDownloaded"},
                 {"upload_running", "leftPanelUploading"},
                 {"upload_finished", "leftPanelUploaded"}};
    const char *other[] = {"leftPanelUploaded", "leftPanelUploading", "leftPanelDownloaded", "leftPanelDownloading"};
    int index = 0;
    for (const auto &list : lists) {
        QObject *entry = window->findChild<QObject *>(QString::fromLatin1(list.entry));
        QObject *away = window->findChild<QObject *>(QString::fromLatin1(other[index++]));
        QVector<double> times;
        for (int run = 0; run < runs; ++run) {
            // From another list, so that the list is built again.
            QMetaObject::invokeMethod(leftPanel, "panelItemClicked", Q_ARG(QVariant, QVariant::fromValue(away)),
                                      Q_ARG(QVariant, away->property("rightPanel")));
            waitForFrame(window);
            const double cpuStart = threadCpuSeconds();
            QMetaObject::invokeMethod(leftPanel, "panelItemClicked", Q_ARG(QVariant, QVariant::fromValue(entry)),
                                      Q_ARG(QVariant, entry->property("rightPanel")));
            waitForFrame(window);
            const double ms = (threadCpuSeconds() - cpuStart) * 1000;
            std::printf("%s_run_%d_ms: %.1f%s\n", list.key, run, ms, run == 0 ? " (warm-up, discarded)" : "");
            if (run > 0)
                times << ms;
        }
        std::printf("%s_median_ms: %.1f (goal under 100)\n", list.key, median(times));
    }

    // 50 running downloads report progress ten times a second, as their workers would.
    QObject *downloading = window->findChild<QObject *>(QStringLiteral("leftPanelDownloading"));
    QMetaObject::invokeMethod(leftPanel, "panelItemClicked", Q_ARG(QVariant, QVariant::fromValue(downloading)),
                              Q_ARG(QVariant, downloading->property("rightPanel")));
    waitForFrame(window);
    QVector<double> loads;
    int tick = 0;
    QTimer reports;
    reports.setInterval(100);
    QObject::connect(&reports, &QTimer::timeout, [&] {
        ++tick;
        for (int i = 0; i < kReporting; ++i) {
            const QString id = QStringLiteral("dr%1").arg(i);
            emit objects.downloadManager.percentSign(id, QStringLiteral("res") + id, QString::number(tick % 100),
                                                     QStringLiteral("%1MB/s").arg(10 + i % 7));
        }
    });
    reports.start();
    for (int run = 0; run < runs; ++run) {
        const double cpuStart = threadCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QEventLoop loop;
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        loop.exec();
        const double percent = (threadCpuSeconds() - cpuStart) / (wall.nsecsElapsed() / 1e9) * 100;
        std::printf("progress_run_%d_gui_cpu_percent: %.2f%s\n", run, percent, run == 0 ? " (warm-up, discarded)" : "");
        if (run > 0)
            loads << percent;
    }
    reports.stop();
    std::printf("progress_median_gui_cpu_percent: %.2f (goal under 5)\n", median(loads));
    std::printf("peak_rss_mib: %.1f\n", procStatusKb("VmHWM") / 1024.0);
    return 0;
}
