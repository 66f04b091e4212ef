/*
 * Tests a LogManager that turns each Qt message into one bracketed line, emits it through newLog
 * with its type, appends it to a dated file in a folder, and rolls files over by size and by age
 * while pruning its own older files. Most tests drive a LogManager directly through ClockedLog,
 * whose hand-moved clock fixes timestamps and file names, then read the files back and compare
 * them with the signalled lines. The process-wide handler test re-runs this same executable as a
 * child, because installing a message handler affects the whole process; main picks the child
 * branch from an environment variable. Size-limit cases start from pre-sized files instead of
 * writing that much text.
 */
#include "logmanager.h"
#include "waits.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>

namespace {

// Its presence makes main run the child instead of the tests, and its value is the log folder the
// child passes to init.
const char kChildFolderVar[] = "LOGMANAGER_CHILD_FOLDER";

QString threadIdText()
{
    // Same form the tests expect inside the thread field of a line: 0x followed by the id in
    // lowercase hex, so a line can be matched to the thread that wrote it.
    return QStringLiteral("0x") + QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()), 16);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a missing log shows up as a wrong line count
    // in the caller.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void makeSparseFile(const QString &path, qint64 size)
{
    QFile file(path);
    // QVERIFY returns only from this helper on failure, so the calling test carries on and then
    // fails on its own checks.
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Extends the empty file to the requested size without writing any text, which lets tests
    // start one byte below, at or above the size limit cheaply.
    QVERIFY(file.resize(size));
}

// A test log with its own folder and a clock the test moves by hand.
struct ClockedLog
{
    // The only time the log sees; tests assign it between writes to move across seconds, days or
    // rollover points.
    QDateTime now;
    LogManager log;

    ClockedLog(const QString &folder, const QDateTime &start)
        : now(start)
    {
        // The lambda captures this, so a ClockedLog must stay where it was built; a copy would
        // keep reading the original's now.
        log.setClock([this] { return now; });
        log.setLogFolder(folder);
    }
    void write(const QString &text, QtMsgType type = QtDebugMsg)
    {
        // Every write uses the same fixed context, so each line carries the source field
        // [src/sample.cpp:15].
        log.handleMessage(type, QMessageLogContext("src/sample.cpp", 15, "f", "default"), text);
    }
};

// With this start every line begins [2024-03-05 07:08:09] and the day file is log_20240305.txt.
const QDateTime kStart(QDate(2024, 3, 5), QTime(7, 8, 9));

// The child process: the process-wide handler, installed by init over a handler that prints
// what it is handed.
void printingHandler(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    // UTF-8 output matches the parent, which decodes the child's stdout with fromUtf8.
    QTextStream out(stdout);
    out.setCodec("UTF-8");
    out << msg << '\n';
    out.flush();
}

int runChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(printingHandler);
    const QString folder = qEnvironmentVariable(kChildFolderVar);
    // init installs the LogManager over printingHandler, which then receives a colour-wrapped copy
    // of each line.
    LogManager::instance()->init(folder);
    // Only the first call is made by the program; a second must not make the handler call itself.
    LogManager::instance()->init(folder);
    // The parent expects exactly these two lines, the warning first.
    qWarning("child warning");
    qInfo("child info");
    return 0;
}

} // namespace

class TestLogManager : public QObject
{
    Q_OBJECT

private slots:
    void lineFormat_data();
    void lineFormat();
    void workerThread();
    void fileSize_data();
    void fileSize();
    void fileGrowingToLimit();
    void rollOverByAge();
    void keepsTheNewestFiles_data();
    void keepsTheNewestFiles();
    void createsFolder();
    void openFailure();
    void concurrentThreads();
    void richText_data();
    void richText();
    void processWideHandler();
};

void TestLogManager::lineFormat_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("withSource");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("prefix");

    // Each row expects the date, then the type name; a type outside Qt's set, such as 42, is
    // written as Unknown.
    QTest::newRow("debug") << int(QtDebugMsg) << true << "hello" << "[2024-03-05 07:08:09][Debug]";
    QTest::newRow("warning") << int(QtWarningMsg) << true << "hello" << "[2024-03-05 07:08:09][Warning]";
    QTest::newRow("critical") << int(QtCriticalMsg) << true << "hello" << "[2024-03-05 07:08:09][Critical]";
    QTest::newRow("fatal") << int(QtFatalMsg) << true << "hello" << "[2024-03-05 07:08:09][Fatal]";
    QTest::newRow("info") << int(QtInfoMsg) << true << "hello" << "[2024-03-05 07:08:09][Info]";
    QTest::newRow("unknown") << 42 << true << "hello" << "[2024-03-05 07:08:09][Unknown]";
    QTest::newRow("no source") << int(QtWarningMsg) << false << "x" << "[2024-03-05 07:08:09][Warning]";
    // Brackets, %1, quotes and a tab must reach the file and the signal untouched, not treated as
    // a format string.
    QTest::newRow("text unchanged") << int(QtDebugMsg) << true << QStringLiteral("中文 [a] %1 \"q\" \t end")
                                    << "[2024-03-05 07:08:09][Debug]";
}

void TestLogManager::lineFormat()
{
    QFETCH(int, type);
    QFETCH(bool, withSource);
    QFETCH(QString, text);
    QFETCH(QString, prefix);

    QTemporaryDir dir;
    ClockedLog log(dir.path(), kStart);
    QSignalSpy spy(&log.log, &LogManager::newLog);
    const QMessageLogContext context = withSource ? QMessageLogContext("src/sample.cpp", 15, "f", "default")
                                                  : QMessageLogContext();
    log.log.handleMessage(QtMsgType(type), context, text);

    // For the debug row the expected line is [2024-03-05
    // 07:08:09][Debug][0x…][src/sample.cpp:15]hello, with the text directly after the last
    // bracket.
    const QString expected = prefix + QLatin1Char('[') + threadIdText() + QLatin1Char(']')
                             + (withSource ? QStringLiteral("[src/sample.cpp:15]") : QStringLiteral("[:0]")) + text;
    QCOMPARE(spy.count(), 1);
    // The signal carries the type as an int and the line without a newline; the file gets the same
    // line plus one newline.
    QCOMPARE(spy.at(0).at(0).toInt(), type);
    QCOMPARE(spy.at(0).at(1).toString(), expected);
    // The file name comes from the clock's date, not the wall clock.
    QCOMPARE(log.log.currentFileName(), dir.path() + QStringLiteral("/log_20240305.txt"));
    QCOMPARE(QString::fromLocal8Bit(readAll(log.log.currentFileName())), expected + QLatin1Char('\n'));
}

void TestLogManager::workerThread()
{
    QTemporaryDir dir;
    ClockedLog log(dir.path(), kStart);
    log.write(QStringLiteral("from the test thread"));
    QString workerId;
    // Captures by reference; workerId is written on the worker and read only after wait returns,
    // which orders the two accesses.
    QThread *worker = QThread::create([&] {
        workerId = threadIdText();
        log.write(QStringLiteral("from a worker"));
    });
    worker->start();
    QVERIFY(worker->wait(kComesWithinMs));
    delete worker;

    const QStringList lines = QString::fromLocal8Bit(readAll(log.log.currentFileName())).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    // Without distinct ids the two contains checks below could not tell the threads apart.
    QVERIFY(workerId != threadIdText());
    QVERIFY(lines.at(0).contains(QLatin1Char('[') + threadIdText() + QLatin1Char(']')));
    QVERIFY(lines.at(1).contains(QLatin1Char('[') + workerId + QLatin1Char(']')));
    // Anchored at both ends, so the worker's line must have exactly the date, type, thread and
    // source fields and nothing else.
    QVERIFY(QRegularExpression(QStringLiteral("^\\[[^]]+\\]\\[Debug\\]\\[0x[0-9a-f]+\\]\\[src/sample.cpp:15\\]from a worker$"))
                .match(lines.at(1))
                .hasMatch());
}

void TestLogManager::fileSize_data()
{
    QTest::addColumn<qint64>("existing"); // size of today's file before the first message, -1 none
    QTest::addColumn<QString>("expected");

    QTest::newRow("no file") << Q_INT64_C(-1) << "log_20240305.txt";
    QTest::newRow("empty file") << Q_INT64_C(0) << "log_20240305.txt";
    // One byte below the limit the day file is still reused; at or above it a new file is named
    // with the clock's time as _HHMMSS, here _070809.
    QTest::newRow("one byte below the limit") << Q_INT64_C(62914559) << "log_20240305.txt";
    QTest::newRow("at the limit") << Q_INT64_C(62914560) << "log_20240305_070809.txt";
    QTest::newRow("above the limit") << Q_INT64_C(70000000) << "log_20240305_070809.txt";
}

void TestLogManager::fileSize()
{
    QFETCH(qint64, existing);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    const QString today = dir.filePath(QStringLiteral("log_20240305.txt"));
    if (existing >= 0)
        makeSparseFile(today, existing);
    ClockedLog log(dir.path(), kStart);
    log.write(QStringLiteral("line"));

    QCOMPARE(log.log.currentFileName(), dir.filePath(expected));
    const QFileInfo target(dir.filePath(expected));
    // A time-suffixed file starts empty, so it only has to be non-empty; for the day file, the one
    // byte below row needs a size above 62914559, proving text was appended.
    const qint64 before = expected.contains(QLatin1String("_07")) ? 0 : qMax<qint64>(0, existing);
    QVERIFY(target.size() > before); // appended, never truncated
    // When the message went to a new file, the full day file keeps exactly its old size.
    if (target.filePath() != today && existing >= 0)
        QCOMPARE(QFileInfo(today).size(), existing); // the full file is left alone
}

void TestLogManager::fileGrowingToLimit()
{
    QTemporaryDir dir;
    const QString today = dir.filePath(QStringLiteral("log_20240305.txt"));
    // One byte below the limit, so the first message still goes to the day file and pushes it past
    // the limit, as the size check below confirms.
    makeSparseFile(today, LogManager::kSizeLimit - 1);
    ClockedLog log(dir.path(), kStart);

    log.write(QStringLiteral("first"));
    QCOMPARE(log.log.currentFileName(), today);
    QVERIFY(QFileInfo(today).size() >= LogManager::kSizeLimit);

    // One second later, so the rollover file gets a distinct name ending _070810.
    log.now = log.now.addSecs(1);
    log.write(QStringLiteral("second"));
    QCOMPARE(log.log.currentFileName(), dir.filePath(QStringLiteral("log_20240305_070810.txt")));
    const qint64 fullSize = QFileInfo(today).size();

    log.now = log.now.addSecs(1);
    log.write(QStringLiteral("third"));
    // The second file is below the limit, so it stays open.
    QCOMPARE(log.log.currentFileName(), dir.filePath(QStringLiteral("log_20240305_070810.txt")));
    QCOMPARE(QFileInfo(today).size(), fullSize);

    QFile full(today);
    QVERIFY(full.open(QIODevice::ReadOnly));
    // The file held limit minus one bytes before the first message, so reading from there yields
    // exactly the first line.
    QVERIFY(full.seek(LogManager::kSizeLimit - 1));
    QVERIFY(full.readAll().endsWith("]first\n"));
    const QStringList lines = QString::fromLocal8Bit(readAll(log.log.currentFileName())).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(0).endsWith(QLatin1String("]second")));
    QVERIFY(lines.at(1).endsWith(QLatin1String("]third")));
}

void TestLogManager::rollOverByAge()
{
    QTemporaryDir dir;
    // Starting at 23:00 places the rollover point of the first file at 23:00 on later days.
    ClockedLog log(dir.path(), QDateTime(QDate(2024, 3, 5), QTime(23, 0, 0)));
    auto at = [&](const QDate &date, const QTime &time, const QString &text) {
        log.now = QDateTime(date, time);
        log.write(text);
        return QFileInfo(log.log.currentFileName()).fileName();
    };
    const QDate d5(2024, 3, 5), d6(2024, 3, 6), d7(2024, 3, 7);

    QCOMPARE(at(d5, QTime(23, 0, 0), "a"), QStringLiteral("log_20240305.txt"));
    // 00:30 and 22:59:59 on the 6th stay in the file opened at 23:00 on the 5th; only 23:00 on the
    // 6th opens log_20240306.txt, and 23:00 on the 7th opens the next.
    QCOMPARE(at(d6, QTime(0, 30, 0), "b"), QStringLiteral("log_20240305.txt")); // not at midnight
    QCOMPARE(at(d6, QTime(22, 59, 59), "c"), QStringLiteral("log_20240305.txt"));
    QCOMPARE(at(d6, QTime(23, 0, 0), "d"), QStringLiteral("log_20240306.txt"));
    QCOMPARE(at(d7, QTime(22, 59, 59), "e"), QStringLiteral("log_20240306.txt"));
    QCOMPARE(at(d7, QTime(23, 0, 0), "f"), QStringLiteral("log_20240307.txt"));

    auto texts = [&](const QString &name) {
        QStringList out;
        for (const QString &line : QString::fromLocal8Bit(readAll(dir.filePath(name))).split('\n', Qt::SkipEmptyParts))
            out << line.section(QLatin1Char(']'), -1);
        return out;
    };
    QCOMPARE(texts(QStringLiteral("log_20240305.txt")), (QStringList{"a", "b", "c"}));
    QCOMPARE(texts(QStringLiteral("log_20240306.txt")), (QStringList{"d", "e"}));
    QCOMPARE(texts(QStringLiteral("log_20240307.txt")), (QStringList{"f"}));
}

void TestLogManager::keepsTheNewestFiles_data()
{
    QTest::addColumn<int>("maxFiles");
    QTest::addColumn<QStringList>("before"); // files in the folder before the first message

    // Includes a time-suffixed file so pruning must order suffixed and plain day files together.
    const QStringList olderDays{"log_20240301.txt", "log_20240302.txt", "log_20240302_101010.txt",
                                "log_20240304.txt"};
    QTest::newRow("flood, keep three") << 3 << QStringList();
    QTest::newRow("flood, keep one") << 1 << QStringList();
    QTest::newRow("older days, keep three") << 3 << olderDays;
    QTest::newRow("older days, keep ten") << 10 << olderDays;
}

// A flood of messages rolls the file over by size again and again: the folder keeps the newest
// files only, so the logs never take more than that many full files, and nobody else's files.
void TestLogManager::keepsTheNewestFiles()
{
    QFETCH(int, maxFiles);
    QFETCH(QStringList, before);

    QTemporaryDir dir;
    // None of these may be deleted; only log_old.txt matches the log_*.txt listing below.
    const QStringList foreign{"notes.txt", "log_old.txt", "log_20240301.txt.bak"};
    for (const QString &name : before + foreign) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(40, 'o'));
    }
    // Each line runs to well over a hundred bytes with its prefix, so a 300-byte file holds only a
    // few lines before the next rollover.
    constexpr qint64 kLimit = 300;
    ClockedLog log(dir.path(), kStart);
    log.log.setLimits(kLimit, maxFiles);
    QStringList used;
    for (int i = 0; i < 200; ++i) {
        log.write(QStringLiteral("message %1 ").arg(i, 3, 10, QLatin1Char('0')) + QString(60, QLatin1Char('x')));
        const QString name = QFileInfo(log.log.currentFileName()).fileName();
        if (!used.contains(name))
            used << name;
        // One second per message gives each size rollover its own _HHMMSS name.
        log.now = log.now.addSecs(1);
    }
    // More than ten files used proves pruning had real work to do for every row.
    QVERIFY2(used.size() > 10, qPrintable(used.join(' ')));

    QStringList own = QDir(dir.path()).entryList({"log_*.txt"}, QDir::Files, QDir::Name);
    for (const QString &name : foreign) {
        QVERIFY2(QFileInfo::exists(dir.filePath(name)), qPrintable(name));
        // log_old.txt matches the glob, so it is removed from the list before comparing with the
        // expected survivors.
        own.removeAll(name);
    }
    // Expected survivors are the last maxFiles names from the pre-made files followed by the used
    // ones; their names sort by date then time, so this order equals the name-sorted listing.
    QStringList newest = (before + used).mid(qMax(0, before.size() + used.size() - maxFiles));
    QCOMPARE(own, newest);
    qint64 total = 0;
    for (const QString &name : own)
        total += QFileInfo(dir.filePath(name)).size();
    // The 100-byte slack per file covers the line that carries a file past the limit.
    QVERIFY2(total <= maxFiles * (kLimit + 100), qPrintable(QString::number(total)));
    // The newest lines are all there.
    const QString last = QString::fromLocal8Bit(readAll(log.log.currentFileName()));
    QVERIFY(last.contains(QLatin1String("message 199 ")));
}

void TestLogManager::createsFolder()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("a/b/日志"));
    ClockedLog log(folder, kStart);
    // The folder and its parents are only created by the first message.
    QVERIFY(!QFileInfo::exists(folder)); // nothing before the first message
    log.write(QStringLiteral("x"));
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(QFileInfo(folder + QStringLiteral("/log_20240305.txt")).size() > 0);
}

void TestLogManager::openFailure()
{
    QTemporaryDir dir;
    const QString blocked = dir.filePath(QStringLiteral("log_20240305.txt"));
    // A directory at the file's path makes opening the log file fail.
    QVERIFY(QDir().mkpath(blocked)); // a folder where the file should be
    ClockedLog log(dir.path(), kStart);
    QSignalSpy spy(&log.log, &LogManager::newLog);

    log.write(QStringLiteral("lost"), QtCriticalMsg);
    // A failed open gives two signals: a warning naming the error and the path, then the message
    // itself, which still reaches listeners.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toInt(), int(QtWarningMsg));
    const QString error = spy.at(0).at(1).toString();
    QVERIFY2(error.startsWith(QLatin1String("Open log file error:")), qPrintable(error));
    QVERIFY2(error.endsWith(blocked), qPrintable(error));
    QCOMPARE(spy.at(1).at(0).toInt(), int(QtCriticalMsg));
    QVERIFY(spy.at(1).at(1).toString().endsWith(QLatin1String("]lost")));

    // Every message tries again.
    QVERIFY(QDir(blocked).removeRecursively());
    // The folder is gone now, so this message's attempt to open succeeds and creates the file.
    log.write(QStringLiteral("kept"));
    const QString text = QString::fromLocal8Bit(readAll(blocked));
    QVERIFY(text.endsWith(QLatin1String("]kept\n")));
    // Neither the lost message nor the error is replayed into the file once it opens.
    QVERIFY(!text.contains(QLatin1String("lost")));
    QVERIFY(!text.contains(QLatin1String("Open log file error")));
}

void TestLogManager::concurrentThreads()
{
    QTemporaryDir dir;
    ClockedLog log(dir.path(), kStart);
    constexpr int kThreads = 4;
    constexpr int kPerThread = 250;
    QList<QThread *> threads;
    // Every thread lives until all have written: an ended thread's id may be given to the next.
    QAtomicInt written;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread writes its 250 lines, then spins until all four have finished writing, so no
        // thread id can be reused.
        threads << QThread::create([&log, &written, t] {
            for (int i = 0; i < kPerThread; ++i)
                log.write(QStringLiteral("thread %1 message %2 ").arg(t).arg(i) + QString(40, QLatin1Char('x')));
            written.fetchAndAddOrdered(1);
            while (written.loadAcquire() < kThreads)
                QThread::yieldCurrentThread();
        });
        threads.last()->start();
    }
    for (QThread *thread : threads) {
        QVERIFY(thread->wait(kComesWithinMs));
        delete thread;
    }

    const QStringList lines = QString::fromLocal8Bit(readAll(log.log.currentFileName())).split('\n', Qt::SkipEmptyParts);
    // 1000 lines proves no message was lost or merged into another line.
    QCOMPARE(lines.size(), kThreads * kPerThread);
    const QRegularExpression form(
        QStringLiteral("^\\[2024-03-05 07:08:09\\]\\[Debug\\]\\[0x[0-9a-f]+\\]\\[src/sample.cpp:15\\]thread \\d message \\d+ x{40}$"));
    QSet<QString> ids;
    for (const QString &line : lines) {
        // Every line must match the whole form, which fails if writes from two threads interleave.
        QVERIFY2(form.match(line).hasMatch(), qPrintable(line));
        // Split on ']', field 0 is the date, 1 the type and 2 the thread id, still with its
        // opening bracket.
        ids.insert(line.section(QLatin1Char(']'), 2, 2));
    }
    // Four distinct ids show the thread field comes from the writing thread.
    QCOMPARE(ids.size(), kThreads);
}

void TestLogManager::richText_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("expected");
    QTest::newRow("debug") << int(QtDebugMsg) << "<span style='color:green;'>t</span>";
    QTest::newRow("warning") << int(QtWarningMsg) << "<span style='color:gold;'>t</span>";
    QTest::newRow("critical") << int(QtCriticalMsg) << "<span style='color:red;'>t</span>";
    QTest::newRow("fatal") << int(QtFatalMsg) << "<span style='color:red;'>t</span>";
    QTest::newRow("info") << int(QtInfoMsg) << "<span style='color:blue;'>t</span>";
    // An unknown type falls to red, the same as critical and fatal.
    QTest::newRow("other") << 9 << "<span style='color:red;'>t</span>";
}

void TestLogManager::richText()
{
    QFETCH(int, type);
    QFETCH(QString, expected);
    // richText needs no folder or clock.
    LogManager log;
    QCOMPARE(log.richText(type, QStringLiteral("t")), expected);
}

void TestLogManager::processWideHandler()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("log"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildFolderVar), folder);
    child.setProcessEnvironment(env);
    // Runs this executable again; the inserted variable sends main to runChild.
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForFinished(kComesWithinMs));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);

    // The previous handler got one coloured copy of each line.
    const QStringList copies = QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(copies.size(), 2);
    // The warning copy is the file line wrapped in an escape pair, with the source field naming
    // this file and any line number.
    QVERIFY2(QRegularExpression(QStringLiteral("^\x1b\\[33m\\[[^]]+\\]\\[Warning\\]\\[0x[0-9a-f]+\\]\\[[^]]*tst_logmanager.cpp:\\d+\\]child warning\x1b\\[0m$"))
                 .match(copies.at(0))
                 .hasMatch(),
             qPrintable(copies.at(0)));
    QVERIFY(copies.at(1).startsWith(QLatin1String("\x1b[34m[")));
    QVERIFY(copies.at(1).endsWith(QLatin1String("]child info\x1b[0m")));

    const QStringList files = QDir(folder).entryList({QStringLiteral("log_*.txt")}, QDir::Files);
    // Calling init twice still leaves a single log file in the folder.
    QCOMPARE(files.size(), 1);
    const QStringList lines = QString::fromLocal8Bit(readAll(folder + QLatin1Char('/') + files.first())).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    // The file line, wrapped in the same escape pair, must equal the copy exactly, so the file
    // holds no colour codes.
    QCOMPARE(QStringLiteral("\x1b[33m") + lines.at(0) + QStringLiteral("\x1b[0m"), copies.at(0));
    QVERIFY(lines.at(1).contains(QLatin1String("[Info]")));
}

int main(int argc, char **argv)
{
    // Checked before any application object exists, because runChild creates its own.
    if (qEnvironmentVariableIsSet(kChildFolderVar))
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestLogManager test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_logmanager.moc"
