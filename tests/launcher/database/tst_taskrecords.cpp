// Initial values and copy semantics of the two task records.

#include <QtTest>

#include "tasks.h"

// Checks the in-memory defaults of DOWNLOAD_TASK and UPLOAD_TASK and how copying treats their list
// members; no database is touched.
class TestTaskRecords : public QObject
{
    Q_OBJECT

private slots:
    void downloadDefaults();
    void uploadDefaults();
    void downloadCopyIsIndependent();
    void uploadCopySharesChildren();
};

void TestTaskRecords::downloadDefaults()
{
    const DOWNLOAD_TASK t;
    QCOMPARE(t.STATUS, int(DownloadPreparing));
    QCOMPARE(t.FILESIZE, qint64(1));
    QCOMPARE(t.copyBlockSize, 1024);
    // Fields of different integer widths are widened into one qint64 array, so a single loop can
    // require each of them to be zero.
    const qint64 others[] = {t.TOTALCOUNT, t.DOWNLOADSTATUS, t.PROGRESS, t.DOWNPART, t.fileInfoRetryCount, t.errorKind,
                             t.totalSize};
    for (const qint64 n : others)
        QCOMPARE(n, qint64(0));
    QVERIFY(t.ID.isEmpty() && t.TASKFILEINFO.isEmpty() && t.speed.isEmpty() && t.fileList.isEmpty());
}

void TestTaskRecords::uploadDefaults()
{
    const UPLOAD_TASK t;
    // Unlike most numeric fields, FILENAMERULE starts at 1, and speed starts as display text
    // rather than as an empty string.
    QCOMPARE(t.FILENAMERULE, 1);
    QCOMPARE(t.speed, QString("0 B/s"));
    QVERIFY(!t.ISVASEPARATE);
    QVERIFY(!t.merging);
    const qint64 others[] = {t.STATUS, t.DOMAINTYPE, t.retryCount, t.CONCURRENTUP, t.chunkCount, t.TOTALUPLOADEDSIZE,
                             t.TOTALFILESIZE, t.FILESIZE, t.UPLOADEDSIZE, t.TYPE, t.ISOSS, t.STORAGETYPE,
                             t.serverOffset, t.CHUNKSIZE};
    for (const qint64 n : others)
        QCOMPARE(n, qint64(0));
    QVERIFY(t.PARENTID.isEmpty() && t.taskIds.isEmpty() && t.children.isEmpty());
}

void TestTaskRecords::downloadCopyIsIndependent()
{
    DOWNLOAD_TASK a;
    a.TASKID = "t1";
    a.fileList.append(QJsonObject{{"name", "f"}});
    // b is copied after a already has one entry, so a keeping size 1 while b reaches 2 shows that
    // fileList and TASKID are copied by value.
    DOWNLOAD_TASK b = a;
    b.TASKID = "t2";
    b.fileList.append(QJsonObject{{"name", "g"}});
    QCOMPARE(a.TASKID, QString("t1"));
    QCOMPARE(a.fileList.size(), 1);
    QCOMPARE(b.fileList.size(), 2);
}

void TestTaskRecords::uploadCopySharesChildren()
{
    UPLOAD_TASK childA, childB;
    childA.ID = "a";
    childB.ID = "b";
    UPLOAD_TASK parent;
    parent.ID = "p";
    parent.taskIds = QStringList{"p", "a", "b"};
    // children holds raw pointers to stack objects, so the copies below must copy the pointers,
    // not clone them or delete them later.
    parent.children = {&childA, &childB};
    {
        UPLOAD_TASK copy(parent);
        QCOMPARE(copy.children.size(), 2);
        QCOMPARE(copy.children.at(0), &childA);
        QCOMPARE(copy.children.at(1), &childB);
        // taskIds is a value list: trimming the copy's list to two leaves the parent's three.
        copy.taskIds.removeLast();
        QCOMPARE(parent.taskIds.size(), 3);

        UPLOAD_TASK assigned;
        assigned = parent;
        QCOMPARE(assigned.children, parent.children);
    }
    // Destroying the copies left both children usable.
    QCOMPARE(childA.ID, QString("a"));
    QCOMPARE(childB.ID, QString("b"));
    // Changing childA's own list leaves the parent's two entries alone.
    childA.children.append(&childB);
    QCOMPARE(parent.children.size(), 2);

    auto *heapChild = new UPLOAD_TASK;
    heapChild->ID = "h";
    {
        // A record going out of scope does not delete the tasks in its children, so the test frees
        // heapChild itself.
        UPLOAD_TASK owner;
        owner.children.append(heapChild);
    }
    QCOMPARE(heapChild->ID, QString("h"));
    delete heapChild;
}

QTEST_GUILESS_MAIN(TestTaskRecords)
#include "tst_taskrecords.moc"
