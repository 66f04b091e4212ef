// Measures one download through the download manager and its worker, as Launcher runs it with
// the file log on, and the time to build the download lists over many task rows.
//
// download_bench <base address> <file name> <file size> <database file> [lists]
//
// The file is fetched from <base address>/<file name> (a server that honours byte ranges) into
// the desktop download folder of $HOME. With "lists", the list timings over 20,000 rows are
// measured first. Prints one "key: value" line per figure.

#include "database/database.h"
#include "download/downloadmanager.h"
#include "global.h"
#include "loginuser.h"
#include "logmanager.h"
#include "procstatus.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {


double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void quietHandler(QtMsgType, const QMessageLogContext &, const QString &)
{
}

DOWNLOAD_TASK row(const QString &taskId, int status, const QString &fileInfo)
{
    DOWNLOAD_TASK task;
    task.ID = task.TASKID = taskId;
    task.TENANTID = QStringLiteral("T1");
    task.USERID = QStringLiteral("U1");
    task.STATUS = status;
    task.NAME = taskId + QStringLiteral(".mp4");
    task.TASKFILEINFO = fileInfo;
    task.FILESIZE = 104857600;
    task.PROGRESS = status == DownloadFinished ? task.FILESIZE : 52428800;
    task.CREATED = QStringLiteral("2026-01-01 10:00:00");
    task.FINISHED = status == DownloadFinished ? QStringLiteral("2026-01-01 11:00:00") : QString();
    return task;
}

// The lists over 10,000 finished and 10,000 unfinished rows (paused and failed, so that none of
// them starts).
void measureLists(const QString &entry)
{
    localDatabase->transaction();
    for (int i = 0; i < 20000; ++i)
        localDatabase->addDownloadTask(row(QStringLiteral("list-%1").arg(i), i < 10000 ? DownloadFinished : (i % 2 ? DownloadPaused : DownloadFailed), entry));
    localDatabase->commit();
    DownloadManager lister(nullptr);
    lister.init();
    QList<double> running;
    QList<double> finished;
    int runningItems = 0;
    int finishedItems = 0;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer t;
        t.start();
        runningItems = lister.getDownloadingList().value(QStringLiteral("list")).toArray().size();
        running << t.nsecsElapsed() / 1e6;
        t.restart();
        finishedItems = lister.getDownloadedList().size();
        finished << t.nsecsElapsed() / 1e6;
    }
    std::sort(running.begin(), running.end());
    std::sort(finished.begin(), finished.end());
    std::printf("running_list_items: %d\n", runningItems);
    std::printf("running_list_ms: %.1f\n", running.at(running.size() / 2));
    std::printf("finished_list_items: %d\n", finishedItems);
    std::printf("finished_list_ms: %.1f\n", finished.at(finished.size() / 2));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5 && !(args.size() == 6 && args[5] == QLatin1String("lists"))) {
        std::fprintf(stderr, "usage: download_bench <base address> <file name> <file size> <database file> [lists]\n");
        return 2;
    }
    const QString base = args[1];
    const QString fileName = args[2];
    const qint64 size = args[3].toLongLong();

    // The file log as Launcher keeps it, without a console copy.
    qInstallMessageHandler(quietHandler);
    const QString logFolder = QDir::homePath() + QStringLiteral("/log");
    QDir().mkpath(logFolder);
    LogManager::instance()->init(logFolder);

    if (!localDatabase->open(args[4])) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(args[4]));
        return 3;
    }
    hostAddress = base;
    loginUser->tenantId = QStringLiteral("T1");
    loginUser->userId = QStringLiteral("U1");
    workMode = 1;
    useStreamToDown = 1;

    const QJsonArray files{QJsonObject{{QStringLiteral("s3Path"), base},
                                       {QStringLiteral("fileName"), fileName},
                                       {QStringLiteral("fileSize"), double(size)},
                                       {QStringLiteral("targetFileName"), fileName}}};
    DOWNLOAD_TASK task = row(QStringLiteral("bench-task"), DownloadWaiting, QString::fromUtf8(QJsonDocument(files).toJson()));
    task.NAME = fileName;
    task.FILESIZE = size;
    task.PROGRESS = 0;

    if (args.size() == 6)
        measureLists(QString::fromUtf8(QJsonDocument(files).toJson()));

    // The download alone from here on.
    localDatabase->del(DbName::TskDownload, {{DbName::UserId, QStringLiteral("U1")}});
    localDatabase->addDownloadTask(task);

    // One download, the running list on screen so progress reaches the views.
    DownloadManager manager(nullptr);
    manager.taskInDownloadRunning(true);
    bool done = false;
    bool success = false;
    QObject::connect(&manager, &DownloadManager::downloadFinished, &app,
                     [&](QString, QString, QString, QString, bool ok) {
                         done = true;
                         success = ok;
                         app.quit();
                     });
    // Peak resident memory from here on: writing 5 to clear_refs resets VmHWM.
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
    clearRefs.close();
    const qint64 rssBefore = procStatusKb("VmRSS");
    const double cpuBefore = threadCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    manager.init();
    if (!done)
        app.exec();
    const double seconds = wall.nsecsElapsed() / 1e9;
    const double guiCpu = threadCpuSeconds() - cpuBefore;
    const qint64 peak = procStatusKb("VmHWM");
    const QString target = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)
                           + QStringLiteral("/DownloadPath/") + fileName;
    const qint64 written = QFileInfo(target).size();
    const double gib = double(size) / 1073741824.0;

    std::printf("worker_ok: %s\n", success && written == size ? "yes" : "no");
    std::printf("worker_file: %s\n", qPrintable(target));
    std::printf("worker_seconds: %.3f\n", seconds);
    std::printf("worker_mib_per_s: %.1f\n", double(size) / 1048576.0 / seconds);
    std::printf("rss_before_mib: %.1f\n", rssBefore / 1024.0);
    std::printf("rss_peak_mib: %.1f\n", peak / 1024.0);
    std::printf("rss_growth_mib: %.1f\n", (peak - rssBefore) / 1024.0);
    std::printf("gui_thread_cpu_ms_per_gib: %.1f\n", guiCpu * 1000.0 / gib);
    std::fflush(stdout);

    return success && written == size ? 0 : 1;
}
