/*
 * Tests the download worker and its naming and rate helpers against a fake platform server in the
 * same process. Each case sets the shared globals in init(), builds one task with makeTask() from
 * a JSON array of file entries, and routes replies on the fake server. runTask() then hands the
 * task to a worker through the shared work queue and collects its signals into an Outcome. Checks
 * look at the task's fields, at the files under a fresh temporary directory, and at the requests
 * the server recorded. cleanup() empties the shared queue and held records so that no task pointer
 * outlives its case.
 */
#include "download/downloadnaming.h"
#include "download/downloadtasksync.h"
#include "download/downloadthread.h"
#include "fakeplatformserver.h"
#include "global.h"
#include "webnet.h"
#include "waits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Path of the size request: its JSON reply carries the file's byte count, which the data requests
// then use.
const QString kSizePath = QStringLiteral("/downloadservice/api/downloadApplication/getFileSizeByFullPathName");
// Path of the data requests; the fake server answers them with ranges of whatever serveFile() or a
// route registered.
const QString kDataPath = QStringLiteral("/downloadservice/api/downloadApplication/downloadFileByFullPathName");

// Returns size bytes from a linear congruential sequence seeded by seed, so equal arguments always
// give equal bytes and any offset mismatch in a written file shows up as a byte difference.
QByteArray testData(int size, int seed = 7)
{
    QByteArray data(size, Qt::Uninitialized);
    // The seed is mixed once so that small neighbouring seeds do not start the sequence from
    // neighbouring states.
    quint32 x = quint32(seed) * 2654435761u + 1;
    for (int i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        // Takes bits 16 to 23 of the state, since the lowest bits of this kind of step repeat with
        // short periods.
        data[i] = char(x >> 16);
    }
    return data;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An unreadable or missing file yields an empty array, so comparing against expected data
    // fails instead of throwing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &data)
{
    // Creates the parent directories first, because partial files are written before the worker
    // has made the download folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(data), qint64(data.size()));
}

// One platform file entry with a fixed pathId and a targetFileName equal to fileName; fileSize is
// stored as a double because JSON numbers are doubles.
QJsonObject serviceEntry(const QString &fileName, qint64 size, const QString &relativePath = QStringLiteral("a/b"))
{
    return QJsonObject{{QStringLiteral("pathId"), QStringLiteral("p1")},
                       {QStringLiteral("relativePath"), relativePath},
                       {QStringLiteral("fileName"), fileName},
                       {QStringLiteral("fileSize"), double(size)},
                       {QStringLiteral("targetFileName"), fileName}};
}

// What one run of a worker over one task reported.
struct Outcome
{
    // Task ids from downloadFinishedSign; runTask waits until this is non-empty.
    QStringList finished;
    QList<QPair<bool, QString>> notices; // currentFileFinished, targetName
    // Counts only noticeStatusChange signals whose status is Downloading, so 1 means the worker
    // took the task once.
    int statusNotices = 0;
};

} // namespace

// The download worker against the fake platform server: ranges, resume, the reply checks,
// the failure table, copies and the naming rules.
class TestDownloadThread : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void speedText_data();
    void speedText();
    void rateFromArrivals_data();
    void rateFromArrivals();
    void copyBlockSizes_data();
    void copyBlockSizes();
    void targetFileNames_data();
    void targetFileNames();
    void relativePathsStayInside_data();
    void relativePathsStayInside();

    void rangesThroughTheService();
    void resumesFromThePartialFile();
    void completeTargetNeedsNoRequest();
    void directUrlWithHead();
    void directUrlMustBeHttp();
    void replyFaults_data();
    void replyFaults();
    void errorInfoHeaderIsDecoded();
    void brokenReplySaysSoInWords();
    void sizeRequestTimesOut();
    void pauseDuringARange();
    void progressNoticesAreThinned();
    void copyMode_data();
    void copyMode();
    void copySourceMissing();
    void emptyFileListEndsAtOnce();
    void idleWorkerEnds();
    void pausedQueuedTaskIsNotTaken();

private:
    // Queues the task, runs a worker until it reports the task's end, then stops the worker.
    Outcome runTask(DOWNLOAD_TASK *task, int timeoutMs = 60000);
    // Replaces m_task with a new task owned by the fixture, so any pointer from an earlier call
    // dangles after the next call.
    DOWNLOAD_TASK *makeTask(const QJsonArray &entries, const QString &name = QStringLiteral("clip.mp4"));
    // Routes the size request to report data's length and the data path to serve data itself.
    void serveFile(const QByteArray &data);

    // One server for the whole run; init() clears its routes, recorded requests and faults so
    // cases do not see each other's traffic.
    FakePlatformServer m_server;
    // A new temporary directory per case, made in init(), so partial and target files never carry
    // over between cases.
    QScopedPointer<QTemporaryDir> m_dir;
    QString m_downloads;
    // Owns the task under test; cleanup() frees it only after the shared queue no longer holds it.
    QScopedPointer<DOWNLOAD_TASK> m_task;
};

void TestDownloadThread::initTestCase()
{
    // The worker's signals go over queued connections, which need the DownLoadTask* type
    // registered by this name.
    qRegisterMetaType<DownLoadTask *>("DownLoadTask*");
    QVERIFY(m_server.start());
    // Points the global platform address at the fake server so that every request the worker
    // builds lands there.
    hostAddress = m_server.baseUrl();
}

void TestDownloadThread::init()
{
    m_server.clearRoutes();
    m_server.clearRequests();
    m_server.clearFaults();
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    m_downloads = m_dir->path() + QStringLiteral("/downloads");
    // The service download mode is the default; the copy cases switch to 0 themselves.
    workMode = 1;
    useStreamToDown = 1;
    // A 1 GiB chunk makes every test file a single range unless a case lowers it.
    downloadChunkSize = 1073741824;
    dragUseHightCodeFile = true;
    // 0 lifts the short timeout cap that sizeRequestTimesOut sets, so a cap never leaks into the
    // next case.
    WebNet::setTimeoutCapForTesting(0);
}

void TestDownloadThread::cleanup()
{
    // The queue and held records are shared with worker threads, so they are cleared under the
    // same mutex the worker uses.
    QMutexLocker locker(&downTaskWorkQueueMutex);
    downTaskWorkQueue.clear();
    downTaskHeldRecords.clear();
    // Freed last, after no queue entry or held record can point to it.
    m_task.reset();
}

DOWNLOAD_TASK *TestDownloadThread::makeTask(const QJsonArray &entries, const QString &name)
{
    m_task.reset(new DOWNLOAD_TASK);
    // ID and TASKID start equal; the cases that set ID to a row-style value change only ID.
    m_task->ID = m_task->TASKID = QStringLiteral("task-1");
    m_task->NAME = name;
    m_task->STATUS = DownloadPreparing;
    m_task->DOWNLOADPATH = QDir::toNativeSeparators(m_downloads);
    // The worker reads the file list as JSON text from this field.
    m_task->TASKFILEINFO = QString::fromUtf8(QJsonDocument(entries).toJson());
    return m_task.data();
}

void TestDownloadThread::serveFile(const QByteArray &data)
{
    m_server.routeJson("GET", kSizePath, QJsonDocument(QJsonObject{{QStringLiteral("fileSize"), data.size()}}).toJson());
    m_server.routeFile(kDataPath, data);
}

Outcome TestDownloadThread::runTask(DOWNLOAD_TASK *task, int timeoutMs)
{
    // Filled by lambdas that run on this thread; it stays valid because runTask does not return
    // before the worker has stopped or been given up on.
    Outcome outcome;
    {
        QMutexLocker locker(&downTaskWorkQueueMutex);
        downTaskWorkQueue.append(task);
    }
    // The receiver of every connection below; when it dies at return, the connections go with it,
    // so late signals cannot write to a dead Outcome.
    QObject context;
    auto *worker = new DownloadThread;
    // The tenant id goes into the size request's query, which rangesThroughTheService checks
    // percent-encoded as tenant%201.
    worker->setTenantId(QStringLiteral("tenant 1"));
    connect(worker, &DownloadThread::downloadFinishedSign, &context,
            [&outcome](const QString &id) { outcome.finished << id; }, Qt::QueuedConnection);
    connect(worker, &DownloadThread::percentSign, &context,
            [&outcome](const QString &, bool done, const QString &target) { outcome.notices.append({done, target}); },
            Qt::QueuedConnection);
    connect(worker, &DownloadThread::noticeStatusChange, &context,
            [&outcome](const QString &, int status) { outcome.statusNotices += status == Downloading; },
            Qt::QueuedConnection);
    worker->start();
    // qWaitFor spins the event loop, which is what delivers the queued signals that fill outcome.
    if (!QTest::qWaitFor([&outcome] { return !outcome.finished.isEmpty(); }, timeoutMs))
        qWarning("the worker did not report the task's end");
    // stop() comes after the finished report, so the worker has already ended the task's run and
    // only its idle loop has to stop.
    worker->stop();
    if (!worker->wait(kComesWithinMs)) {
        // Deleting a running thread ends the program; the case fails on what it did not do.
        qWarning("the worker did not end");
        return outcome;
    }
    // Delivers signals queued just before the thread ended, so the Outcome is complete before the
    // worker is freed.
    QCoreApplication::processEvents();
    delete worker;
    QMutexLocker locker(&downTaskWorkQueueMutex);
    // The worker keeps a record of a task it has taken; removing it here keeps cleanup() from
    // seeing this task as still in use.
    downTaskHeldRecords.remove(task);
    return outcome;
}

void TestDownloadThread::speedText_data()
{
    QTest::addColumn<double>("bytesPerSecond");
    QTest::addColumn<QString>("text");
    QTest::newRow("bytes") << 500.0 << "500 B/s";
    QTest::newRow("kilobytes") << 1536.0 << "1.5 KB/s";
    QTest::newRow("megabytes") << 3145728.0 << "3.0 MB/s";
    // Negative rates are shown as zero instead of with a sign.
    QTest::newRow("negative") << -5.0 << "0 B/s";
}

void TestDownloadThread::speedText()
{
    QFETCH(double, bytesPerSecond);
    QFETCH(QString, text);
    QCOMPARE(transferSpeedText(bytesPerSecond), text);
}

void TestDownloadThread::rateFromArrivals_data()
{
    // Measured from a count of 0 at 0 ms; each point an arrival: x the time in ms, y the count.
    QTest::addColumn<QList<QPoint>>("arrivals");
    QTest::addColumn<int>("atMs");
    QTest::addColumn<double>("bytesPerSecond"); // 0: no figure
    QList<QPoint> steady;
    for (int ms = 100; ms <= 3000; ms += 100)
        steady << QPoint(ms, ms * 10);
    QTest::newRow("steady") << steady << 3000 << 10000.0;
    // Bursts of 8192 bytes every 2500 ms, the first 300 ms after the start.
    const QList<QPoint> bursts{{300, 8192}, {2800, 16384}, {5300, 24576}};
    // A single arrival gives no interval to divide by, so no figure.
    QTest::newRow("one arrival") << QList<QPoint>{{1200, 8192}} << 2000 << 0.0;
    // At 2800 ms no arrival is old enough, so the rate runs from the first arrival: (16384 - 8192)
    // bytes over 2500 ms is 3276.8 B/s.
    QTest::newRow("second burst") << bursts.mid(0, 2) << 2800 << 3276.8;
    QTest::newRow("first burst in pieces")
        << QList<QPoint>{{300, 4096}, {320, 8192}, {2800, 16384}} << 2800 << 8192 * 1000.0 / 2480;
    // At 7000 ms the reference is the arrival at 300 ms, giving 16384 bytes up to 5300 ms over
    // 5000 ms, which is 3276.8 B/s.
    QTest::newRow("between bursts") << bursts << 7000 << 3276.8;
    QTest::newRow("a pause within the span counts")
        << QList<QPoint>{{300, 8192}, {2800, 16384}, {7700, 24576}} << 7700 << 16384 * 1000.0 / 7400;
    // 5001 ms after the last arrival at 5300 ms there is no figure at all.
    QTest::newRow("nothing for the span") << bursts << 10301 << 0.0;
    // The 12000 ms pause before 17300 ms restarts the measure, so that arrival stands alone, like
    // the single-arrival row.
    QTest::newRow("first burst after a longer pause") << bursts + QList<QPoint>{{17300, 32768}} << 17300 << 0.0;
    QTest::newRow("second burst after a longer pause")
        << bursts + QList<QPoint>{{17300, 32768}, {19800, 40960}} << 19800 << 3276.8;
}

// The figure is the mean rate since the latest arrival at least the span old, or since the first
// arrival after the start or after a pause longer than the span, whose own bytes do not count.
void TestDownloadThread::rateFromArrivals()
{
    QFETCH(QList<QPoint>, arrivals);
    QFETCH(int, atMs);
    QFETCH(double, bytesPerSecond);
    qint64 now = 0;
    // The rate reads time only through this clock, so the test can set now by hand instead of
    // sleeping.
    TransferRate rate([&now] { return now; });
    // Starts the measure at 0 ms with a count of 0, which the arrival points are relative to.
    rate.restart(0);
    for (const QPoint &arrival : qAsConst(arrivals)) {
        now = arrival.x();
        rate.add(arrival.y());
    }
    now = atMs;
    QCOMPARE(rate.bytesPerSecond(), bytesPerSecond);
}

void TestDownloadThread::copyBlockSizes_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("block");
    // One byte under 1 MiB still copies in 1024-byte blocks; copyMode relies on this for its
    // 3000-byte file.
    QTest::newRow("1048575") << qint64(1048575) << 1024;
    QTest::newRow("1048576") << qint64(1048576) << 1048576;
    QTest::newRow("31457280") << qint64(31457280) << 5242880;
    QTest::newRow("104857600") << qint64(104857600) << 10485760;
}

void TestDownloadThread::copyBlockSizes()
{
    QFETCH(qint64, size);
    QFETCH(int, block);
    QCOMPARE(copyBlockSizeFor(size), block);
}

void TestDownloadThread::targetFileNames_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("topLevel");
    QTest::addColumn<QStringList>("expected");
    // A repeated name takes its 1-based position in the list as the suffix, inserted before the
    // extension.
    QTest::newRow("second of two") << QStringList{"a.mp4", "a.mp4"} << false << QStringList{"a.mp4", "a(2).mp4"};
    QTest::newRow("first and third") << QStringList{"a.mp4", "b.mp4", "a.mp4"} << false
                                     << QStringList{"a.mp4", "b.mp4", "a(3).mp4"};
    QTest::newRow("no dot") << QStringList{"a", "a"} << false << QStringList{"a", "a(2)"};
    QTest::newRow("top level takes the task name") << QStringList{"x.mp4", "y.mp4"} << true
                                                   << QStringList{"News.mp4", "News(2).mp4"};
    // A colon becomes a full-width colon and * and ? are removed.
    QTest::newRow("colon and forbidden characters") << QStringList{"a:b*?.mp4"} << false << QStringList{"a：b.mp4"};
    QTest::newRow("equal after cleaning") << QStringList{"a?.mp4", "a*.mp4"} << false
                                          << QStringList{"a.mp4", "a(2).mp4"};
    QTest::newRow("suffix already taken") << QStringList{"a(2).mp4", "a.mp4", "a.mp4"} << false
                                          << QStringList{"a(2).mp4", "a.mp4", "a(3).mp4"};
    QTest::newRow("dots and separators") << QStringList{"..", "../../etc/passwd"} << false
                                         << QStringList{"_..", "....etcpasswd"};
}

void TestDownloadThread::targetFileNames()
{
    QFETCH(QStringList, names);
    QFETCH(bool, topLevel);
    QFETCH(QStringList, expected);
    QJsonArray entries;
    for (const QString &name : names)
        entries.append(QJsonObject{{QStringLiteral("targetFileName"), name}});
    // The task name given here is used only by the top-level rows.
    const QJsonArray result = assignTargetFileNames(entries, topLevel, QStringLiteral("News.mp4"));
    QStringList actual;
    for (const QJsonValue &v : result)
        actual << v[QStringLiteral("targetFileName")].toString();
    QCOMPARE(actual, expected);
}

void TestDownloadThread::relativePathsStayInside_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "/folder/sub" << "/folder/sub";
    QTest::newRow("backslashes") << "\\folder\\sub" << "/folder/sub";
    // Parent steps are dropped instead of applied, so the result never climbs above the download
    // folder.
    QTest::newRow("parent steps") << "../../etc/x/.." << "/etc/x";
    // A drive colon becomes a full-width colon and the path is made relative with a leading slash.
    QTest::newRow("absolute drive") << "C:\\Windows" << "/C：/Windows";
    QTest::newRow("empty") << "" << "";
}

void TestDownloadThread::relativePathsStayInside()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(safeRelativePath(path), expected);
}

void TestDownloadThread::rangesThroughTheService()
{
    // The arithmetic of 2500000000 bytes in 1073741824-byte chunks, scaled down to 2500 in 1000.
    downloadChunkSize = 1000;
    const QByteArray data = testData(2500);
    serveFile(data);
    // The name holds a space and a plus so that the query check below shows both percent-encoded.
    DOWNLOAD_TASK *task = makeTask({serviceEntry(QStringLiteral("x y+z.mp4"), 2500)});
    const Outcome outcome = runTask(task);

    QCOMPARE(outcome.finished, QStringList{"task-1"});
    // The worker reported Downloading exactly once, when it took the task.
    QCOMPARE(outcome.statusNotices, 1);
    // On success the status stays Downloading; the finished signal marks the end of the run, not
    // the status.
    QCOMPARE(task->STATUS, int(Downloading));
    QCOMPARE(task->PROGRESS, qint64(2500));
    QCOMPARE(task->totalSize, qint64(2500));
    const QString target = m_downloads + QStringLiteral("/clip.mp4");
    QCOMPARE(readFile(target), data);
    // The partial file named after the task id is gone once the target is complete.
    QVERIFY(!QFileInfo::exists(partialFilePath(target, task->ID)));

    const auto sizes = m_server.requestsTo(kSizePath);
    QCOMPARE(sizes.size(), 1);
    QCOMPARE(sizes[0].header("ZEBINGORE"), QByteArray("ZEB"));
    const QByteArray query = sizes[0].rawTarget.mid(sizes[0].rawTarget.indexOf('?'));
    // Parameters come in the order tenantId, pathId, relativePath, fileName; the slash in a/b and
    // the plus in the name are encoded too.
    QCOMPARE(query, QByteArray("?tenantId=tenant%201&pathId=p1&relativePath=a%2Fb&fileName=x%20y%2Bz.mp4"));

    const auto ranges = m_server.requestsTo(kDataPath);
    QStringList rangeHeaders;
    for (const auto &r : ranges) {
        rangeHeaders << QString::fromLatin1(r.header("Range"));
        QCOMPARE(r.header("User-Agent"), QByteArray("MyOwnBrowser 1.0"));
        QCOMPARE(r.header("ZEBINGORE"), QByteArray("ZEB"));
        QCOMPARE(r.query.queryItemValue(QStringLiteral("fileSize")), QStringLiteral("2500"));
        QCOMPARE(r.query.queryItemValue(QStringLiteral("fileName"), QUrl::FullyDecoded), QStringLiteral("x y+z.mp4"));
    }
    // Each range ends at start plus chunk size, inclusive, and the next starts one byte later:
    // 0-1000, 1001-2001, then 2002 up to the last byte, 2499.
    QCOMPARE(rangeHeaders, (QStringList{"bytes=0-1000", "bytes=1001-2001", "bytes=2002-2499"}));
    // One non-final notice carries this marker as its target name; the worker sends it once the
    // size is known.
    QVERIFY(outcome.notices.contains({false, QStringLiteral("actTotalFileSizeModifiedFinished")}));
}

void TestDownloadThread::resumesFromThePartialFile()
{
    const QByteArray data = testData(1000);
    serveFile(data);
    DOWNLOAD_TASK *task = makeTask({serviceEntry(QStringLiteral("f.bin"), 1000)});
    const QString target = m_downloads + QStringLiteral("/clip.mp4");
    // 300 bytes already on disk under this task's partial name should move the next request's
    // start to byte 300.
    writeFile(partialFilePath(target, task->ID), data.left(300));
    // Another task's partial file of the same target is never resumed or added to.
    const QString others = partialFilePath(target, QStringLiteral("another-task"));
    writeFile(others, QByteArray(500, 'o'));
    runTask(task);
    const auto ranges = m_server.requestsTo(kDataPath);
    QCOMPARE(ranges.size(), 1);
    // Only the remainder is asked for, in one range, since the chunk size is 1 GiB.
    QCOMPARE(ranges[0].header("Range"), QByteArray("bytes=300-999"));
    QCOMPARE(readFile(target), data);
    QCOMPARE(task->PROGRESS, qint64(1000));
    // The other task's partial file is left byte for byte as it was.
    QCOMPARE(readFile(others), QByteArray(500, 'o'));
}

void TestDownloadThread::completeTargetNeedsNoRequest()
{
    const QByteArray data = testData(1000);
    serveFile(data);
    DOWNLOAD_TASK *task = makeTask({serviceEntry(QStringLiteral("f.bin"), 1000)});
    const QString target = m_downloads + QStringLiteral("/clip.mp4");
    // A target already on disk at the listed size counts as done.
    writeFile(target, data);
    runTask(task);
    QCOMPARE(m_server.requestsTo(kDataPath).size(), 0);
    QCOMPARE(task->PROGRESS, qint64(1000));
    QCOMPARE(task->STATUS, int(Downloading));
}

void TestDownloadThread::directUrlWithHead()
{
    const QByteArray data = testData(5000);
    // The route path holds a space, # and ?, so the request only matches if the worker
    // percent-encodes the file name in the URL.
    m_server.routeFile(QStringLiteral("/s3/bucket/dir/f #1?.bin"), data);
    QJsonObject entry{{QStringLiteral("s3Path"), m_server.baseUrl() + QStringLiteral("/s3/bucket")},
                      {QStringLiteral("relativePath"), QStringLiteral("dir")},
                      {QStringLiteral("fileName"), QStringLiteral("f #1?.bin")},
                      {QStringLiteral("fileSize"), 1},
                      {QStringLiteral("targetFileName"), QStringLiteral("f.bin")}};
    DOWNLOAD_TASK *task = makeTask({entry});
    task->ID = QStringLiteral("row-1"); // a sub-task keeps the platform's file name
    // FOLDERPATH puts the target under /Folder/sub inside the download path.
    task->FOLDERPATH = QStringLiteral("/Folder/sub");
    runTask(task);
    const auto requests = m_server.requestsTo(QStringLiteral("/s3/bucket/dir/f #1?.bin"));
    QCOMPARE(requests.size(), 2);
    // A direct URL is sized with HEAD before any range is asked for.
    QCOMPARE(requests[0].method, QByteArray("HEAD"));
    QCOMPARE(requests[1].header("Range"), QByteArray("bytes=0-4999"));
    QCOMPARE(task->totalSize, qint64(5000)); // the server's length, not the listed 1
    QCOMPARE(readFile(m_downloads + QStringLiteral("/Folder/sub/f.bin")), data);
}

void TestDownloadThread::directUrlMustBeHttp()
{
    // A file URL is refused before anything is read or written.
    QJsonObject entry{{QStringLiteral("s3Path"), QStringLiteral("file:///etc")},
                      {QStringLiteral("fileName"), QStringLiteral("passwd")},
                      {QStringLiteral("fileSize"), 10}};
    DOWNLOAD_TASK *task = makeTask({entry});
    runTask(task);
    QCOMPARE(task->STATUS, int(DownloadFailed));
    QCOMPARE(task->errorKind, 4);
    // The reason repeats the URL, joined from s3Path and fileName.
    QCOMPARE(task->ERRORINFO, QStringLiteral("file url file:///etc/passwd invalid"));
    QCOMPARE(QDir(m_downloads).entryList(QDir::Files).size(), 0);
}

void TestDownloadThread::replyFaults_data()
{
    QTest::addColumn<QString>("fault");
    // Partial files are filled with 'x', so a resumed request that got the file itself shows up as
    // different bytes.
    QTest::addColumn<int>("onDisk");       // bytes of the partial file before the run
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("partialAfter"); // -1: no partial file, the target is complete
    // How many data requests the route saw; retry rows expect 3, the others 1 or 2.
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("reason");

    // What the platform did wrong is said in words, its status at most in figures; the details go
    // to the log. The network worked: none of these is a network error.
    QTest::newRow("error body") << "error" << 0 << int(DownloadFailed) << 0 << 1
                                << "平台处理请求时出错(HTTP 500),请稍后重试";
    QTest::newRow("error page as 200") << "errorpage" << 0 << int(DownloadFailed) << 0 << 1
                                       << "平台返回的不是所请求的数据(HTTP 200),请稍后重试";
    QTest::newRow("error page as 200 to a resumed request") << "errorpage" << 300 << int(DownloadFailed) << 300 << 1
                                                            << "平台返回的不是所请求的数据(HTTP 200),请稍后重试";
    QTest::newRow("200 shorter than the file") << "short200" << 300 << int(DownloadFailed) << 300 << 1
                                               << "平台返回的不是所请求的数据(HTTP 200),请稍后重试";
    // A full 200 body to a request for bytes 300 on is taken as the whole file: the target is
    // written from it and the 'x' bytes are replaced.
    QTest::newRow("200 to a resumed request") << "whole" << 300 << int(Downloading) << -1 << 1 << "";
    QTest::newRow("wrong Content-Range") << "wrongrange" << 300 << int(DownloadFailed) << 300 << 1
                                         << "平台返回的数据范围与请求的不一致,请稍后重试";
    QTest::newRow("size over the expected") << "oversize" << 0 << int(DownloadFailed) << 0 << 1
                                            << "平台返回的文件大小与之前获取的不一致,请稍后重试";
    QTest::newRow("more bytes than the range") << "overlong" << 0 << int(DownloadFailed) << 0 << 1
                                               << "平台返回的数据比请求的多,请稍后重试";
    // A reply with no body is retried; the third empty reply fails the task.
    QTest::newRow("no-data reply") << "nodata" << 0 << int(DownloadFailed) << 0 << 3 << "平台多次未返回数据,请稍后重试";
    QTest::newRow("closing peer") << "close" << 0 << int(DownloadFailed) << 0 << 3 << "平台多次未返回数据,请稍后重试";
    // The first reply breaks off after 400 bytes; a second request resumes from there and the task
    // completes.
    QTest::newRow("cut reply resumes") << "cutonce" << 0 << int(Downloading) << -1 << 2 << "";
}

void TestDownloadThread::replyFaults()
{
    QFETCH(QString, fault);
    QFETCH(int, onDisk);
    QFETCH(int, status);
    QFETCH(int, partialAfter);
    QFETCH(int, requests);
    QFETCH(QString, reason);

    const QByteArray data = testData(1000);
    m_server.routeJson("GET", kSizePath, "{\"fileSize\": 1000}");
    int calls = 0;
    // Every data request starts as a correct range reply and is then spoiled according to the
    // row's fault.
    m_server.route("GET", kDataPath, [&](const FakePlatformServer::Request &request) {
        ++calls;
        FakePlatformServer::Reply reply = FakePlatformServer::rangeReply(data, request);
        if (fault == QLatin1String("error")) {
            reply = FakePlatformServer::Reply();
            reply.status = 500;
            reply.body = "oops, not the file";
        } else if (fault == QLatin1String("whole")) {
            reply = FakePlatformServer::Reply();
            reply.body = data;
        } else if (fault == QLatin1String("wrongrange")) {
            reply.headers.insert("Content-Range", "bytes 0-99/1000");
            reply.body = data.left(100);
        } else if (fault == QLatin1String("oversize")) {
            // The claimed total of 2000 differs from the 1000 the size request gave.
            reply.headers.insert("Content-Range", "bytes 0-999/2000");
        } else if (fault == QLatin1String("overlong")) {
            // One byte more than the 1000-byte file, while the Content-Range still says 0-999.
            reply.body = data + "x";
        } else if (fault == QLatin1String("nodata")) {
            reply.body.clear();
        } else if (fault == QLatin1String("close")) {
            // The connection is cut before any body byte is sent.
            reply.cutAfter = 0;
        } else if (fault == QLatin1String("cutonce") && calls == 1) {
            // Only the first call is cut, which is why the row expects two requests.
            reply.cutAfter = 400;
        } else if (fault == QLatin1String("short200")) {
            reply = FakePlatformServer::Reply();
            reply.body = data.left(700);
        }
        return reply;
    });
    if (fault == QLatin1String("errorpage"))
        m_server.setFault(kDataPath, FakePlatformServer::Fault::ErrorPageAs200);
    DOWNLOAD_TASK *task = makeTask({serviceEntry(QStringLiteral("f.bin"), 1000)});
    const QString target = m_downloads + QStringLiteral("/clip.mp4");
    if (onDisk > 0)
        writeFile(partialFilePath(target, task->ID), QByteArray(onDisk, 'x'));
    runTask(task);

    QCOMPARE(task->STATUS, status);
    QCOMPARE(calls, requests);
    if (partialAfter < 0) {
        QCOMPARE(readFile(target), data);
        QVERIFY(!QFileInfo::exists(partialFilePath(target, task->ID)));
        QCOMPARE(task->PROGRESS, qint64(1000));
    } else {
        // A failed run never produces the target, only the partial file.
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(QFileInfo(partialFilePath(target, task->ID)).size(), qint64(partialAfter));
        // PROGRESS matches what is on disk, so a failed try neither loses nor invents bytes.
        QCOMPARE(task->PROGRESS, qint64(partialAfter));
        QCOMPARE(task->ERRORINFO, reason);
    }
    if (fault == QLatin1String("cutonce")) {
        const auto ranges = m_server.requestsTo(kDataPath);
        // The second request starts at byte 400, right after the bytes the cut reply delivered.
        QCOMPARE(ranges[1].header("Range"), QByteArray("bytes=400-999"));
    }
}

void TestDownloadThread::errorInfoHeaderIsDecoded()
{
    m_server.routeJson("GET", kSizePath, "{\"fileSize\": 1000}");
    FakePlatformServer::Reply reply;
    reply.status = 200;
    reply.body = "body of an error";
    // The header is percent-encoded UTF-8, so the check below passes only if the worker decodes it
    // back to the Chinese text.
    reply.headers.insert("errorInfo", QUrl::toPercentEncoding(QStringLiteral("文件已被删除")));
    // This reply is sent for every data request, whatever range is asked for.
    m_server.routeReply("GET", kDataPath, reply);
    DOWNLOAD_TASK *task = makeTask({serviceEntry(QStringLiteral("f.bin"), 1000)});
    runTask(task);
    QCOMPARE(task->STATUS, int(DownloadFailed));
    // errorKind 0 here, unlike the 4 of a refused URL and the 1 of a missing copy source.
    QCOMPARE(task->errorKind, 0);
    QCOMPARE(task->ERRORINFO, QStringLiteral("下载发生网络错误:\n文件已被删除,请稍后重试"));
    // The error body is not written into the partial file, which exists and is empty.
    QCOMPARE(QFileInfo(partialFilePath(m_downloads + QStringLiteral("/clip.mp4"), task->ID)).size(), qint64(0));
}

// A peer whose range reply says its body is compressed, and it is not: the reason says the
// transfer broke off, with no text of the system's network layer in it.
void TestDownloadThread::brokenReplySaysSoInWords()
{
    QTcpServer peer;
    // A raw TCP peer stands in for the platform because the fake server cannot send a body that
    // contradicts its own encoding header.
    QVERIFY(peer.listen(QHostAddress::LocalHost, 0));
    connect(&peer, &QTcpServer::newConnection, &peer, [&peer] {
        while (QTcpSocket *socket = peer.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                const QByteArray request = socket->readAll();
                if (request.startsWith("HEAD"))
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
                else
                    socket->write("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-999/1000\r\n"
                                  "Content-Encoding: gzip\r\nContent-Length: 20\r\n\r\nnot gzip, not a file");
            });
            // Each socket frees itself when the worker closes the connection; the lambda above
            // already runs on the socket as its context.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    const QString base = QStringLiteral("http://127.0.0.1:%1/s3").arg(peer.serverPort());
    DOWNLOAD_TASK *task = makeTask({QJsonObject{{QStringLiteral("s3Path"), base},
                                                {QStringLiteral("fileName"), QStringLiteral("f.bin")},
                                                {QStringLiteral("fileSize"), 1000}}});
    runTask(task);
    QCOMPARE(task->STATUS, int(DownloadFailed));
    QVERIFY2(task->ERRORINFO.startsWith(QStringLiteral("下载发生网络错误:\n连接异常中断")), qPrintable(task->ERRORINFO));
    // Any Latin letter would show that text from the network layer leaked into the reason.
    QVERIFY2(!task->ERRORINFO.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(task->ERRORINFO));
}

void TestDownloadThread::sizeRequestTimesOut()
{
    // Caps the network layer's timeouts at 300 ms so the stalled size request fails quickly;
    // init() sets the cap back to 0.
    WebNet::setTimeoutCapForTesting(300);
    FakePlatformServer::Reply stall;
    // A stalled reply never answers, so the request can only end by timing out.
    stall.stall = true;
    m_server.routeReply("GET", kSizePath, stall);
    DOWNLOAD_TASK *task = makeTask({serviceEntry(QStringLiteral("f.bin"), 1000)});
    writeFile(partialFilePath(m_downloads + QStringLiteral("/clip.mp4"), task->ID), QByteArray(300, 'x'));
    // Captured before the run to show that a platform without an answer leaves errorKind as it
    // was.
    const int before = task->errorKind;
    runTask(task);
    QCOMPARE(task->STATUS, int(DownloadFailed));
    // No answer: said so, and the manager tries again once the platform answers.
    QVERIFY2(task->ERRORINFO.startsWith(QStringLiteral("获取文件大小失败:平台无应答")), qPrintable(task->ERRORINFO));
    // This flag, not errorKind, is what lets the manager retry once the platform answers.
    QVERIFY(task->platformUnreachable);
    QCOMPARE(task->errorKind, before);
    QCOMPARE(m_server.requestsTo(kDataPath).size(), 0);
    // The task still has the bytes of its earlier try.
    QCOMPARE(task->PROGRESS, qint64(300));
}

void TestDownloadThread::pauseDuringARange()
{
    m_server.routeJson("GET", kSizePath, "{\"fileSize\": 1000}");
    FakePlatformServer::Reply stall;
    stall.stall = true;
    // The data request stalls, so the task is still mid-range when the pause arrives.
    m_server.routeReply("GET", kDataPath, stall);
    DOWNLOAD_TASK *task = makeTask({serviceEntry(QStringLiteral("f.bin"), 1000)});
    writeFile(partialFilePath(m_downloads + QStringLiteral("/clip.mp4"), task->ID), QByteArray(300, 'x'));
    // Runs on this thread when the server sees the data request and pauses the task while the
    // worker waits for the reply.
    connect(&m_server, &FakePlatformServer::requestReceived, this, [task](const QString &path) {
        if (path == kDataPath)
            setTaskStatus(task, DownloadPaused);
    });
    const Outcome outcome = runTask(task);
    // Disconnected before the task is freed, since the lambda holds the raw task pointer.
    disconnect(&m_server, &FakePlatformServer::requestReceived, this, nullptr);
    // A pause still ends the run with exactly one finished report.
    QCOMPARE(outcome.finished.size(), 1);
    QCOMPARE(task->STATUS, int(DownloadPaused));
    // A pause is not a failure: no reason is set and the partial file keeps its 300 bytes.
    QVERIFY(task->ERRORINFO.isEmpty());
    QCOMPARE(task->PROGRESS, qint64(300));
}

void TestDownloadThread::progressNoticesAreThinned()
{
    const QByteArray data = testData(3 * 1024 * 1024);
    serveFile(data);
    DOWNLOAD_TASK *task = makeTask({serviceEntry(QStringLiteral("f.bin"), data.size())});
    const Outcome outcome = runTask(task);
    QCOMPARE(readFile(m_downloads + QStringLiteral("/clip.mp4")), data);
    int intermediate = 0;
    for (const auto &notice : outcome.notices)
        intermediate += !notice.first && notice.second.isEmpty();
    // At most one per 512000 bytes of a single 3 MiB range.
    QVERIFY2(intermediate <= data.size() / 512000, qPrintable(QString::number(intermediate)));
}

void TestDownloadThread::copyMode_data()
{
    // 700 bytes is a true prefix of the source; 5000 is the source plus 2000 'z' bytes.
    QTest::addColumn<int>("partialBytes"); // -1: none
    QTest::newRow("fresh") << -1;
    QTest::newRow("resume") << 700;
    QTest::newRow("partial larger than the source") << 5000;
}

void TestDownloadThread::copyMode()
{
    QFETCH(int, partialBytes);
    // Copy mode reads the file from the share path instead of downloading it.
    workMode = 0;
    const QByteArray data = testData(3000);
    const QString share = m_dir->path() + QStringLiteral("/share");
    writeFile(share + QStringLiteral("/rel/source.mxf"), data);
    // The source path is uncPath, then relativePath, then fileName; the target takes
    // targetFileName.
    QJsonObject entry{{QStringLiteral("uncPath"), QDir::toNativeSeparators(share)},
                      {QStringLiteral("relativePath"), QStringLiteral("rel")},
                      {QStringLiteral("fileName"), QStringLiteral("source.mxf")},
                      {QStringLiteral("targetFileName"), QStringLiteral("copy.mxf")}};
    DOWNLOAD_TASK *task = makeTask({entry});
    task->ID = QStringLiteral("row-2");
    const QString target = m_downloads + QStringLiteral("/copy.mxf");
    if (partialBytes >= 0) {
        QByteArray partial = data.left(qMin(partialBytes, data.size()));
        // Pads with 'z' only when the requested partial size is larger than the source.
        partial.append(QByteArray(qMax(0, partialBytes - data.size()), 'z'));
        writeFile(partialFilePath(target, task->ID), partial);
    }
    runTask(task);
    QCOMPARE(task->STATUS, int(Downloading));
    // In every row the target ends equal to the source, so a partial larger than the source is not
    // kept.
    QCOMPARE(readFile(target), data);
    QVERIFY(!QFileInfo::exists(partialFilePath(target, task->ID)));
    QCOMPARE(task->PROGRESS, qint64(3000));
    // 3000 bytes is under 1 MiB, which gives 1024-byte blocks as in copyBlockSizes.
    QCOMPARE(task->copyBlockSize, 1024);
}

void TestDownloadThread::copySourceMissing()
{
    workMode = 0;
    // The entry has no path fields at all, so the worker falls back to LOW_PATH.
    DOWNLOAD_TASK *task = makeTask({QJsonObject{{QStringLiteral("fileSize"), 1}}});
    task->LOW_PATH = m_dir->path() + QStringLiteral("/nowhere.mp4");
    runTask(task);
    QCOMPARE(task->STATUS, int(DownloadFailed));
    QCOMPARE(task->errorKind, 1);
    QCOMPARE(task->ERRORINFO,
             QStringLiteral("file %1 not exist").arg(QDir::toNativeSeparators(m_dir->path() + "/nowhere.mp4")));
}

void TestDownloadThread::emptyFileListEndsAtOnce()
{
    // An empty JSON array is a valid list with nothing to fetch.
    DOWNLOAD_TASK *task = makeTask(QJsonArray());
    // A leftover progress value, to show it is reset to 0.
    task->PROGRESS = 77;
    const Outcome outcome = runTask(task);
    QCOMPARE(outcome.finished, QStringList{"task-1"});
    QCOMPARE(task->PROGRESS, qint64(0));
    QCOMPARE(task->STATUS, int(Downloading));

    // This call frees the first task, which runTask has already removed from the queue and held
    // records.
    DOWNLOAD_TASK *empty = makeTask(QJsonArray());
    // No text at all, unlike [] above, which fails the task with the empty-data reason.
    empty->TASKFILEINFO.clear();
    runTask(empty);
    QCOMPARE(empty->STATUS, int(DownloadFailed));
    QCOMPARE(empty->ERRORINFO, QStringLiteral("下载任务数据文件返回为空"));
}

void TestDownloadThread::idleWorkerEnds()
{
    // A 5 ms idle poll lets a worker with an empty queue find that out and end quickly; the
    // setting is put back to 0 at the end.
    DownloadThread::setIdlePollMsForTesting(5);
    DownloadThread worker;
    QObject context;
    bool ended = false;
    // The worker emits downThreadFinished when it ends on its own, without stop() being called.
    connect(&worker, &DownloadThread::downThreadFinished, &context, [&ended] { ended = true; },
            Qt::QueuedConnection);
    worker.start();
    QTRY_VERIFY_WITH_TIMEOUT(ended, kComesWithinMs);
    QVERIFY(worker.wait(kComesWithinMs));
    DownloadThread::setIdlePollMsForTesting(0);
}

void TestDownloadThread::pausedQueuedTaskIsNotTaken()
{
    DownloadThread::setIdlePollMsForTesting(5);
    DOWNLOAD_TASK *task = makeTask({serviceEntry(QStringLiteral("f.bin"), 1000)});
    // A paused task in the queue must not be taken.
    task->STATUS = DownloadPaused;
    {
        QMutexLocker locker(&downTaskWorkQueueMutex);
        downTaskWorkQueue.append(task);
    }
    DownloadThread worker;
    QObject context;
    bool ended = false;
    int taken = 0;
    connect(&worker, &DownloadThread::downThreadFinished, &context, [&ended] { ended = true; },
            Qt::QueuedConnection);
    // A single status change would mean the worker took the task.
    connect(&worker, &DownloadThread::noticeStatusChange, &context, [&taken] { ++taken; }, Qt::QueuedConnection);
    worker.start();
    QTRY_VERIFY_WITH_TIMEOUT(ended, kComesWithinMs);
    QVERIFY(worker.wait(kComesWithinMs));
    DownloadThread::setIdlePollMsForTesting(0);
    QCOMPARE(taken, 0);
    QCOMPARE(task->STATUS, int(DownloadPaused));
    QMutexLocker locker(&downTaskWorkQueueMutex);
    // The worker ends with nothing held and the paused task gone from the queue, while its status
    // stays paused.
    QVERIFY(downTaskHeldRecords.isEmpty());
    QVERIFY(downTaskWorkQueue.isEmpty());
}

QTEST_MAIN(TestDownloadThread)
#include "tst_downloadthread.moc"
