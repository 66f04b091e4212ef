// The files an import takes from a folder: real folders on disk with links and loops in them,
// listed on a worker thread while the GUI thread goes on.

#include "readpermissionsapply.h"
#include "upload/uploadmanager.h"
#include "waits.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>

namespace {

bool makeFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("data") == 4;
}

// The folder's listing through the worker thread: {files} of the one report, or null on a timeout.
QJsonArray listOnWorker(UploadManager &manager, const QString &folder, bool *complete = nullptr,
                        QStringList *unreadable = nullptr)
{
    QSignalSpy listed(&manager, &UploadManager::folderFilesListed);
    manager.listFolderFiles(folder);
    if (!listed.wait(kComesWithinMs) || listed.count() != 1)
        return {};
    const QList<QVariant> report = listed.takeFirst();
    if (report.at(0).toString() != folder)
        return {};
    if (complete)
        *complete = report.at(2).toBool();
    if (unreadable)
        *unreadable = report.value(3).toStringList();
    return report.at(1).toJsonArray();
}

} // namespace

class TestFolderListing : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void linksAndLoops_data();
    void linksAndLoops();
    void guiThreadRunsDuringTheWalk();
    void folderOverTheLimitIsRefused();
    void newListingDropsTheOldOne();
    void unreadableFoldersAreNamed_data();
    void unreadableFoldersAreNamed();
};

void TestFolderListing::cleanup()
{
    UploadManager::setFolderListingProbe({});
    UploadManager::setFolderListingLimit(10000);
}

void TestFolderListing::linksAndLoops_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("links");    // "link path=target", the target relative to the link
    QTest::addColumn<QStringList>("expected"); // below the folder, in order

    const QStringList two{"a.mp4", "sub/b.wav"};
    QTest::newRow("plain tree") << two << QStringList() << QStringList{"a.mp4", "sub/b.wav"};
    QTest::newRow("loop to itself") << two << QStringList{"self=."} << QStringList{"a.mp4", "sub/b.wav"};
    QTest::newRow("two loops") << two << QStringList{"self=.", "sub/up=.."} << QStringList{"a.mp4", "sub/b.wav"};
    QTest::newRow("link to a sibling folder is not walked twice")
        << two << QStringList{"again=sub"} << QStringList{"a.mp4", "sub/b.wav"};
    QTest::newRow("link out of the folder is not followed")
        << two << QStringList{"out=../outside"} << QStringList{"a.mp4", "sub/b.wav"};
    // A linked file is a file; a name without "." is not taken.
    QTest::newRow("linked file, name without dot")
        << QStringList{"a.mp4", "noext", "sub/b.wav"} << QStringList{"c.mp4=a.mp4"}
        << QStringList{"a.mp4", "c.mp4", "sub/b.wav"};
}

// Each real folder is read once: one or two loops give the two files, not nested copies.
void TestFolderListing::linksAndLoops()
{
#ifndef Q_OS_UNIX
    QSKIP("folder links need privileges on this system");
#else
    QFETCH(QStringList, files);
    QFETCH(QStringList, links);
    QFETCH(QStringList, expected);
    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QString root = base.filePath("import");
    QVERIFY(makeFile(base.filePath("outside/far.mp4")));
    for (const QString &name : files)
        QVERIFY(makeFile(root + '/' + name));
    for (const QString &link : links) {
        const QString path = root + '/' + link.section('=', 0, 0);
        QVERIFY2(QFile::link(link.section('=', 1), path), qPrintable(path));
    }
    QJsonArray paths;
    for (const QString &name : expected)
        paths.append(root + '/' + name);

    UploadManager manager(nullptr);
    bool complete = false;
    QCOMPARE(listOnWorker(manager, root, &complete), paths);
    QVERIFY(complete);
    QCOMPARE(manager.recursFolderToAllFilesPath(root), paths);
#endif
}

// The walk runs beside the GUI thread: it is held in the middle until a timer of the GUI thread
// has fired several times, which a walk on the GUI thread could never see.
void TestFolderListing::guiThreadRunsDuringTheWalk()
{
    QTemporaryDir base;
    QVERIFY(base.isValid());
    QJsonArray expected;
    for (int i = 0; i < 40; ++i) {
        const QString folder = base.path() + QStringLiteral("/f%1").arg(i, 2, 10, QLatin1Char('0'));
        for (int j = 0; j < 5; ++j) {
            const QString path = folder + QStringLiteral("/clip%1.mp4").arg(j);
            QVERIFY(makeFile(path));
            expected.append(path);
        }
    }

    QSemaphore ticks;
    std::atomic_int folders{0};
    std::atomic_bool starved{false};
    std::atomic<Qt::HANDLE> walker{nullptr};
    UploadManager::setFolderListingProbe([&](const QString &) {
        walker = QThread::currentThreadId();
        if (++folders == 20 && !ticks.tryAcquire(5, 20000))
            starved = true;
    });
    QTimer timer;
    timer.setInterval(1);
    connect(&timer, &QTimer::timeout, [&] {
        if (folders >= 20)
            ticks.release();
    });
    timer.start();

    UploadManager manager(nullptr);
    QSignalSpy counted(&manager, &UploadManager::folderFilesCounted);
    bool complete = false;
    QCOMPARE(listOnWorker(manager, base.path(), &complete), expected);
    QVERIFY(complete);
    QVERIFY(!starved);
    QVERIFY(walker.load() != QThread::currentThreadId());
    QVERIFY(!counted.isEmpty());
    QCOMPARE(counted.last().at(1).toInt(), expected.size());
}

void TestFolderListing::folderOverTheLimitIsRefused()
{
    QTemporaryDir base;
    QVERIFY(base.isValid());
    for (int i = 0; i < 6; ++i)
        QVERIFY(makeFile(base.path() + QStringLiteral("/d%1/c.mp4").arg(i)));
    UploadManager manager(nullptr);
    std::atomic_int folders{0};
    UploadManager::setFolderListingProbe([&](const QString &) { ++folders; });

    UploadManager::setFolderListingLimit(6);
    bool complete = false;
    QCOMPARE(listOnWorker(manager, base.path(), &complete).size(), 6);
    QVERIFY(complete);

    // Over the limit: nothing is handed on, and the walk stops there.
    UploadManager::setFolderListingLimit(3);
    folders = 0;
    complete = true;
    QCOMPARE(listOnWorker(manager, base.path(), &complete), QJsonArray());
    QVERIFY(!complete);
    QCOMPARE(folders.load(), 5); // the folder, d0 to d3
    QCOMPARE(manager.folderListingLimit(), 3);
}

// Only the latest listing reports; the dropped one ends with the manager at the latest.
void TestFolderListing::newListingDropsTheOldOne()
{
    QTemporaryDir first;
    QTemporaryDir second;
    QVERIFY(makeFile(first.filePath("one.mp4")));
    QVERIFY(makeFile(second.filePath("two.mp4")));
    QSemaphore release;
    std::atomic_bool held{false};
    UploadManager::setFolderListingProbe([&](const QString &folder) {
        if (folder == first.path()) {
            held = true;
            release.tryAcquire(1, 20000);
        }
    });
    QJsonArray reported;
    int reports = 0;
    {
        UploadManager manager(nullptr);
        connect(&manager, &UploadManager::folderFilesListed, [&](const QString &, const QJsonArray &files, bool) {
            reported = files;
            ++reports;
        });
        manager.listFolderFiles(first.path());
        QTRY_VERIFY(held);
        manager.listFolderFiles(second.path());
        QTRY_COMPARE(reports, 1);
        QCOMPARE(reported, QJsonArray{second.filePath("two.mp4")});
        release.release();
        // A closed dialog drops its listing too.
        manager.listFolderFiles(second.path());
        manager.cancelFolderListing();
    } // waits for both walks
    QCoreApplication::sendPostedEvents();
    QCOMPARE(reports, 1);
}

void TestFolderListing::unreadableFoldersAreNamed_data()
{
    QTest::addColumn<QString>("closed"); // the folder the user may not enter, below the import
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("a folder below") << "secret" << QStringList{"a.mp4", "open/b.wav"};
    QTest::newRow("the imported folder") << "" << QStringList();
}

// A folder the user may not enter is named with the listing; an empty folder is not.
void TestFolderListing::unreadableFoldersAreNamed()
{
    QFETCH(QString, closed);
    QFETCH(QStringList, expected);
    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QString root = base.filePath("import");
    for (const QString &name : QStringList{"a.mp4", "open/b.wav", "secret/c.mp4", "secret/deeper/d.mp4"})
        QVERIFY(makeFile(root + '/' + name));
    QVERIFY(QDir().mkpath(root + "/empty"));
    const QString shut = closed.isEmpty() ? root : root + '/' + closed;
    const QFileDevice::Permissions before = QFile::permissions(shut);
    auto reopen = qScopeGuard([&] { QFile::setPermissions(shut, before); });
    QVERIFY(QFile::setPermissions(shut, QFileDevice::Permissions()));
    ReadPermissionsApply apply;
    if (!QDir(shut).entryList(QDir::AllEntries | QDir::Hidden | QDir::System).isEmpty())
        QSKIP("this process reads folders whatever their permissions");
    QJsonArray paths;
    for (const QString &name : expected)
        paths.append(root + '/' + name);

    UploadManager manager(nullptr);
    bool complete = false;
    QStringList unreadable;
    QCOMPARE(listOnWorker(manager, root, &complete, &unreadable), paths);
    QVERIFY(complete);
    QCOMPARE(unreadable, QStringList{shut});
}

QTEST_GUILESS_MAIN(TestFolderListing)
#include "tst_folderlisting.moc"
