// Statements on TSK_DOWNLOAD against a real copy of the shipped database.

#include <QtTest>

#include "dbfixture.h"
#include "global.h"

namespace {

// One download row of tenant "t", user "u" whose ID equals its TASKID unless extra says otherwise.
void addDl(DbFixture &f, const QString &taskId, int status, const QString &created, const Row &extra = {})
{
    // The given columns fill the row first; each entry of extra then replaces the default of the
    // same column. For example, addDl(f, "f1", 5, ..., {{"ID", "row-f1"}}) stores ID row-f1 with
    // TASKID f1, which is how the tests build a folder's file rows.
    Row row{{"ID", taskId},          {"TASKID", taskId},   {"NAME", taskId}, {"TENANTID", "t"},
            {"USERID", "u"},         {"STATUS", QString::number(status)}, {"CREATED", created},
            {"FILESIZE", "1"}};
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        row.insert(it.key(), it.value());
    // QCOMPARE returns only from this helper when it fails. The calling test is already marked
    // failed but keeps running, so later checks in that test may report follow-on failures.
    QCOMPARE(f.store->add(DbName::TskDownload, row), 1);
}

// With byId the list holds each row's ID instead of its TASKID. Callers need this to tell a
// folder's file rows (ID differs from TASKID) apart from top-level rows.
QStringList taskIds(const QList<DOWNLOAD_TASK> &tasks, bool byId = false)
{
    QStringList ids;
    for (const DOWNLOAD_TASK &t : tasks)
        ids << (byId ? t.ID : t.TASKID);
    return ids;
}

// Sets the concurrency limit for one test and puts it back.
struct MaxDownloads
{
    // Saves the global limit before overwriting it, and the destructor restores it. A test that
    // leaves early through a failing QCOMPARE still puts the old value back for the next test.
    explicit MaxDownloads(int n) : saved(maxDownloadTaskCount) { maxDownloadTaskCount = n; }
    ~MaxDownloads() { maxDownloadTaskCount = saved; }
    int saved;
};

} // namespace

// Each slot builds its own DbFixture and first checks f.ready. No rows carry over from one test,
// or one data row, to the next.
class TestDownloadQueries : public QObject
{
    Q_OBJECT

private slots:
    void roundTripEveryColumn();
    void listsReadOnlyTheirColumns();

    void orderings_data();
    void orderings();
    void counts_data();
    void counts();
    void listLimit_data();
    void listLimit();
    void priorityRaising();
    void duplicateCheck_data();
    void duplicateCheck();

    void batchInsert_data();
    void batchInsert();
    void batchUpdateSetsEachTask();
    void resetsAndDeletions_data();
    void resetsAndDeletions();
    void folderAndTaskCounts();
};

// The values are chosen to stress storage. FILESIZE and PROGRESS exceed the 32-bit int range.
// ERRORINFO holds a single quote and non-ASCII text. TASKFILEINFO holds JSON quotes and a comma.
// NAME holds parentheses. speed has no column and must not survive a round trip.
static DOWNLOAD_TASK fullTask()
{
    DOWNLOAD_TASK t;
    t.ID = "task-1";
    t.TENANTID = "tenant";
    t.USERID = "user";
    t.FOLDERRESID = "folder-res";
    t.TOTALCOUNT = 17;
    t.TASKID = "task-1";
    t.STATUS = 3;
    t.DOWNLOADSTATUS = 7;
    t.FILESIZE = 5000000000LL;
    t.PROGRESS = 4000000001LL;
    t.RESOURCEID = "res";
    t.FAVID = "fav";
    t.CREATED = "2024-02-03 04:05:06";
    t.FINISHED = "2024-02-04 04:05:06";
    t.ERRORINFO = "下载失败 'quoted'";
    t.REQUESTID = "req";
    t.TASKFILEINFO = "[{\"fileName\":\"a,b.mp4\",\"size\":12}]";
    t.NAME = "名字 (1)";
    t.HI_PATH = "/hi/a.mp4";
    t.LOW_PATH = "/low/a.mp4";
    t.FOLDERPATH = "a/b";
    t.DOWNPART = 1;
    t.DOWNLOADPATH = "/home/x/Downloads";
    t.speed = "9 MB/s"; // memory only
    return t;
}

// Writes every stored field, reads the row back by tenant, user and task id, and checks each field
// one by one. It also covers the lookup's misses: an unknown id, another user, and an all-default
// record.
void TestDownloadQueries::roundTripEveryColumn()
{
    DbFixture f;
    QVERIFY(f.ready);
    const DOWNLOAD_TASK in = fullTask();
    QCOMPARE(f.store->addDownloadTask(in), 1);
    // addDownloadTask sets no priority, so the column must hold 0.
    QCOMPARE(f.scalar("select PRIORITY from TSK_DOWNLOAD").toInt(), 0);
    // typeof must report integer, so the size was stored as a number and not as text. If it were
    // text, comparisons and ordering on it would follow string rules.
    QCOMPARE(f.scalar("select typeof(FILESIZE) from TSK_DOWNLOAD").toString(), QString("integer"));

    // The lookup returns a heap object that the caller owns; QScopedPointer deletes it. A null
    // result means no matching row.
    QScopedPointer<DOWNLOAD_TASK> out(f.store->createDownLoadTaskById("tenant", "user", "task-1"));
    QVERIFY(out);
    QCOMPARE(out->ID, in.ID);
    QCOMPARE(out->TENANTID, in.TENANTID);
    QCOMPARE(out->USERID, in.USERID);
    QCOMPARE(out->FOLDERRESID, in.FOLDERRESID);
    QCOMPARE(out->TOTALCOUNT, in.TOTALCOUNT);
    QCOMPARE(out->TASKID, in.TASKID);
    QCOMPARE(out->STATUS, in.STATUS);
    QCOMPARE(out->DOWNLOADSTATUS, in.DOWNLOADSTATUS);
    QCOMPARE(out->FILESIZE, in.FILESIZE);
    QCOMPARE(out->PROGRESS, in.PROGRESS);
    QCOMPARE(out->RESOURCEID, in.RESOURCEID);
    QCOMPARE(out->FAVID, in.FAVID);
    QCOMPARE(out->CREATED, in.CREATED);
    QCOMPARE(out->FINISHED, in.FINISHED);
    QCOMPARE(out->ERRORINFO, in.ERRORINFO);
    QCOMPARE(out->REQUESTID, in.REQUESTID);
    QCOMPARE(out->TASKFILEINFO, in.TASKFILEINFO);
    QCOMPARE(out->NAME, in.NAME);
    QCOMPARE(out->HI_PATH, in.HI_PATH);
    QCOMPARE(out->LOW_PATH, in.LOW_PATH);
    QCOMPARE(out->FOLDERPATH, in.FOLDERPATH);
    QCOMPARE(out->DOWNPART, in.DOWNPART);
    QCOMPARE(out->DOWNLOADPATH, in.DOWNLOADPATH);
    // Memory-only fields start fresh.
    QCOMPARE(out->speed, QString());
    QCOMPARE(out->copyBlockSize, 1024);

    QVERIFY(!f.store->createDownLoadTaskById("tenant", "user", "missing"));
    // Another user's row is not this user's task.
    QVERIFY(!f.store->createDownLoadTaskById("tenant", "other", "task-1"));

    // A default record stores empty texts, not nulls, and reads back as it was.
    DOWNLOAD_TASK empty;
    // Only the two ids are set, so tenant and user are empty strings. That is why the lookup below
    // passes "" for both.
    empty.ID = empty.TASKID = "empty";
    QCOMPARE(f.store->addDownloadTask(empty), 1);
    // HI_PATH='' is not true for a NULL in SQL, so a count of 1 shows that an empty text was
    // written and not NULL.
    QCOMPARE(f.scalar("select count(*) from TSK_DOWNLOAD where TASKID='empty' and HI_PATH=''").toInt(), 1);
    out.reset(f.store->createDownLoadTaskById("", "", "empty"));
    QVERIFY(out);
    // These 1s are the values the default record is expected to hold. Reading them back unchanged
    // shows the defaults survive storage.
    QCOMPARE(out->STATUS, 1);
    QCOMPARE(out->FILESIZE, qint64(1));
}

// The two list reads select only some columns. Fields they skip stay at the record's defaults even
// though fullTask filled them: for example TOTALCOUNT 17 and DOWNPART 1 read back as 0.
void TestDownloadQueries::listsReadOnlyTheirColumns()
{
    DbFixture f;
    QVERIFY(f.ready);
    DOWNLOAD_TASK in = fullTask();
    // Tenant and user are switched to t and u so that the list calls below, which filter on them,
    // find the row. The status filter "3" matches fullTask's STATUS.
    in.TENANTID = "t";
    in.USERID = "u";
    QCOMPARE(f.store->addDownloadTask(in), 1);

    const QList<DOWNLOAD_TASK> listed = f.store->loadDownloadTaskByStatus("t", "u", "3");
    QCOMPARE(listed.size(), 1);
    const DOWNLOAD_TASK &l = listed.first();
    QCOMPARE(l.FOLDERPATH, in.FOLDERPATH);
    QCOMPARE(l.TASKFILEINFO, in.TASKFILEINFO);
    QCOMPARE(l.PROGRESS, in.PROGRESS);
    QCOMPARE(l.ERRORINFO, in.ERRORINFO);
    QCOMPARE(l.HI_PATH, QString());
    QCOMPARE(l.LOW_PATH, QString());
    QCOMPARE(l.DOWNPART, 0);
    QCOMPARE(l.DOWNLOADPATH, QString());
    QCOMPARE(l.TOTALCOUNT, 0);

    // The drag list carries ID, name, size, state, progress and error text, but not TASKID,
    // CREATED or DOWNLOADSTATUS.
    const QList<DOWNLOAD_TASK> drag = f.store->loadDownloadTaskForDragList("t", "u", "3");
    QCOMPARE(drag.size(), 1);
    const DOWNLOAD_TASK &d = drag.first();
    QCOMPARE(d.ID, in.ID);
    QCOMPARE(d.NAME, in.NAME);
    QCOMPARE(d.FILESIZE, in.FILESIZE);
    QCOMPARE(d.STATUS, in.STATUS);
    QCOMPARE(d.PROGRESS, in.PROGRESS);
    QCOMPARE(d.ERRORINFO, in.ERRORINFO);
    QCOMPARE(d.TASKID, QString());
    QCOMPARE(d.CREATED, QString());
    QCOMPARE(d.DOWNLOADSTATUS, 0);
}

// Rows of tenant t / user u unless named otherwise:
//   d1 finished (created 01-01 10h, finished 01-05)   d2 finished (01-02, finished 01-03)
//   f1 finished file row of a folder, ID != TASKID (01-10, finished 01-04)
//   d3 failed (01-03)   d4 failed (01-01 12h)
//   d5 waiting with a file list (01-04, 100 bytes)   d6 waiting, empty file list (01-05, 50 bytes)
//   d7 waiting, null file list (01-06, 10 bytes)     d8 preparing, empty file list (01-07)   d9 paused (01-08)
//   x1 finished of user u2, x2 waiting of tenant t2, x3 failed of user u2
static void seedOrderingRows(DbFixture &f)
{
    addDl(f, "d1", 5, "2024-01-01 10:00:00", {{"FINISHED", "2024-01-05 00:00:00"}});
    addDl(f, "d2", 5, "2024-01-02 00:00:00", {{"FINISHED", "2024-01-03 00:00:00"}});
    // The ID differs from the TASKID, which marks a folder's file row. The drag list and the
    // duplicate check leave it out; the id list reports it as row-f1.
    addDl(f, "f1", 5, "2024-01-10 00:00:00", {{"ID", "row-f1"}, {"FINISHED", "2024-01-04 00:00:00"}});
    addDl(f, "d3", 4, "2024-01-03 00:00:00");
    addDl(f, "d4", 4, "2024-01-01 12:00:00");
    addDl(f, "d5", 0, "2024-01-04 00:00:00", {{"FILESIZE", "100"}, {"TASKFILEINFO", "[{\"id\":\"x\"}]"}});
    addDl(f, "d6", 0, "2024-01-05 00:00:00", {{"FILESIZE", "50"}, {"TASKFILEINFO", ""}});
    // TASKFILEINFO is not given here, so this row has no file list, unlike d6, which has an empty
    // one.
    addDl(f, "d7", 0, "2024-01-06 00:00:00", {{"FILESIZE", "10"}});
    addDl(f, "d8", 1, "2024-01-07 00:00:00", {{"TASKFILEINFO", ""}});
    addDl(f, "d9", 2, "2024-01-08 00:00:00");
    // These three rows belong to another user or tenant. Every query below must leave them out.
    addDl(f, "x1", 5, "2024-01-09 00:00:00", {{"USERID", "u2"}, {"FINISHED", "2024-01-09 00:00:00"}});
    addDl(f, "x2", 0, "2024-01-09 00:00:00", {{"TENANTID", "t2"}});
    addDl(f, "x3", 4, "2023-01-01 00:00:00", {{"USERID", "u2"}});
}

// maxCount only matters for the waitMax rows; the other rows set the limit to 0 without effect.
// For "5" alone the order follows FINISHED: d1 (01-05), f1 (01-04), d2 (01-03). For "5,4" and
// "4,5" the status-5 rows come first, then CREATED descending within each state. So the order of
// codes in the list does not matter.
void TestDownloadQueries::orderings_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("statusList");
    QTest::addColumn<int>("maxCount");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("finished list: newest finish first") << "byStatus" << "5" << 0 << QStringList{"d1", "f1", "d2"};
    QTest::newRow("5,4: by status, then newest") << "byStatus" << "5,4" << 0 << QStringList{"f1", "d2", "d1", "d3", "d4"};
    QTest::newRow("4,5: the same") << "byStatus" << "4,5" << 0 << QStringList{"f1", "d2", "d1", "d3", "d4"};
    QTest::newRow("running list") << "byStatus" << "0,1,2" << 0 << QStringList{"d9", "d8", "d7", "d6", "d5"};
    QTest::newRow("empty list matches nothing") << "byStatus" << "" << 0 << QStringList();
    // A list that contains only separators and a non-numeric code must not widen the filter to all
    // rows.
    QTest::newRow("no codes matches nothing") << "byStatus" << "x,," << 0 << QStringList();
    QTest::newRow("ids of waiting, newest first") << "ids" << "0" << 0 << QStringList{"d7", "d6", "d5"};
    // This follows CREATED, not FINISHED: row-f1 (01-10), d2 (01-02), d1 (01-01). That differs
    // from the finished list above.
    QTest::newRow("ids of rows, folder file rows too") << "ids" << "5" << 0 << QStringList{"row-f1", "d2", "d1"};
    QTest::newRow("ids of empty list") << "ids" << "" << 0 << QStringList();
    QTest::newRow("drag list: top-level only") << "drag" << "5" << 0 << QStringList{"d2", "d1"};
    QTest::newRow("drag list: several states") << "drag" << "0,4" << 0 << QStringList{"d7", "d6", "d5", "d3", "d4"};
    // Only status-4 rows of t/u, oldest first. x3 is older still but belongs to u2.
    QTest::newRow("failed, oldest first") << "errors" << "" << 0 << QStringList{"d4", "d3"};
    // Rows in states 0 and 1 whose file list is empty or absent, newest first. d5 has a list and
    // d9 is paused, so both are left out.
    QTest::newRow("need file list") << "needFileInfo" << "" << 0 << QStringList{"d8", "d7", "d6"};
    // Only waiting rows are offered, so d8 (preparing) is left out, and d5, the only one with a
    // known file list, leads. The limit is the global maxDownloadTaskCount: 2 cuts the list after
    // d6, while 0 or a negative value returns nothing.
    QTest::newRow("next to start: known file list first") << "waitMax" << "" << 12 << QStringList{"d5", "d6", "d7"};
    QTest::newRow("next to start: limited") << "waitMax" << "" << 2 << QStringList{"d5", "d6"};
    QTest::newRow("next to start: no slot") << "waitMax" << "" << 0 << QStringList();
    QTest::newRow("next to start: negative limit") << "waitMax" << "" << -1 << QStringList();
}

void TestDownloadQueries::orderings()
{
    QFETCH(QString, query);
    QFETCH(QString, statusList);
    QFETCH(int, maxCount);
    QFETCH(QStringList, expected);

    DbFixture f;
    QVERIFY(f.ready);
    seedOrderingRows(f);
    // The limit is set after seeding and restored when the test ends.
    MaxDownloads limit(maxCount);

    QStringList actual;
    if (query == "byStatus") {
        actual = taskIds(f.store->loadDownloadTaskByStatus("t", "u", statusList));
        // The tasks tab's narrower read lists the same rows in the same order.
        QCOMPARE(taskIds(f.store->loadDownloadListByStatus("t", "u", statusList)), actual);
    }
    else if (query == "ids")
        actual = f.store->loadDownloadTaskIdsByStatus("t", "u", statusList);
    else if (query == "drag")
        actual = taskIds(f.store->loadDownloadTaskForDragList("t", "u", statusList), true);
    else if (query == "errors")
        actual = f.store->loadAllErrorDownloadTskIds("t", "u");
    else if (query == "needFileInfo")
        actual = f.store->loadNeedDownFileInfoTaskIds("t", "u");
    else if (query == "waitMax")
        actual = f.store->loadWaitMaxDownloadTskIds("t", "u");
    QCOMPARE(actual, expected);
}

// "0,2,4" counts d5, d6, d7 (3) plus d9 (1) plus d3, d4 (2), which gives 6. x2 and x3 are
// excluded. " 1 , 3 " yields 1 (d8), so spaces around the codes are ignored.
void TestDownloadQueries::counts_data()
{
    QTest::addColumn<QString>("statusList");
    QTest::addColumn<int>("expected");
    QTest::newRow("0,2,4") << "0,2,4" << 6;
    QTest::newRow("5 counts file rows too") << "5" << 3;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("spaces around codes") << " 1 , 3 " << 1;
}

void TestDownloadQueries::counts()
{
    QFETCH(QString, statusList);
    QFETCH(int, expected);
    DbFixture f;
    QVERIFY(f.ready);
    seedOrderingRows(f);
    QCOMPARE(f.store->loadDownloadTaskTotalCountByStatus("t", "u", statusList), expected);
}

// Each case stores 600 rows in one state. The waiting list and the mixed 4,5 list stop at 500
// rows, while the finished-only list returns all 600.
void TestDownloadQueries::listLimit_data()
{
    QTest::addColumn<int>("rowStatus");
    QTest::addColumn<QString>("statusList");
    QTest::addColumn<int>("expected");
    QTest::newRow("waiting: 500 newest") << 0 << "0" << 500;
    QTest::newRow("finished: all") << 5 << "5" << 600;
    QTest::newRow("finished with failed: 500") << 5 << "4,5" << 500;
}

void TestDownloadQueries::listLimit()
{
    QFETCH(int, rowStatus);
    QFETCH(QString, statusList);
    QFETCH(int, expected);
    DbFixture f;
    QVERIFY(f.ready);
    QVariantList ids, tenants, users, names, folders, statuses, created;
    // The zero-padded ids id000..id599 sort as text in the same order as their numbers. Each row
    // is created one minute after the previous one, so id599 is the newest.
    for (int i = 0; i < 600; ++i) {
        ids << QString("id%1").arg(i, 3, 10, QLatin1Char('0'));
        tenants << "t";
        users << "u";
        names << ids.last();
        folders << "";
        statuses << rowStatus;
        created << QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(i * 60).toString("yyyy-MM-dd hh:mm:ss");
    }
    // ids is passed as both the ID and the TASKID list, so every row is top-level.
    QVERIFY(f.store->addDownloadTaskBatch(ids, tenants, users, ids, names, folders, statuses, created));
    // Finish times run opposite to creation times, so the two orders differ.
    QVERIFY(f.exec("update TSK_DOWNLOAD set FINISHED=datetime('2025-01-01', '-' || substr(ID, 3) || ' minutes')"));

    const QList<DOWNLOAD_TASK> tasks = f.store->loadDownloadTaskByStatus("t", "u", statusList);
    QCOMPARE(tasks.size(), expected);
    // The order must be strictly descending on the key used by each list: FINISHED for "5" alone,
    // CREATED otherwise.
    for (int i = 1; i < tasks.size(); ++i) {
        if (statusList == "5")
            QVERIFY(tasks.at(i - 1).FINISHED > tasks.at(i).FINISHED);
        else
            QVERIFY(tasks.at(i - 1).CREATED > tasks.at(i).CREATED);
    }
    // substr(ID, 3) turns id005 into 005, which gives FINISHED 2024-12-31 23:55:00. So id000 has
    // the latest finish, while id599 has the latest creation.
    QCOMPARE(tasks.first().TASKID, statusList == "5" ? QString("id000") : QString("id599"));
}

// With a limit of 3, the test checks how PRIORITY reorders the need-file-list queue and the
// next-to-start queue.
void TestDownloadQueries::priorityRaising()
{
    DbFixture f;
    QVERIFY(f.ready);
    MaxDownloads limit(3);
    addDl(f, "p1", 0, "2024-01-05 00:00:00", {{"TASKFILEINFO", "[1]"}, {"FILESIZE", "5"}});
    addDl(f, "p2", 0, "2024-01-04 00:00:00", {{"TASKFILEINFO", "[1]"}, {"FILESIZE", "6"}});
    addDl(f, "p3", 0, "2024-01-01 00:00:00", {{"TASKFILEINFO", ""}, {"FILESIZE", "10"}});
    addDl(f, "p4", 0, "2024-01-02 00:00:00", {{"TASKFILEINFO", ""}, {"FILESIZE", "20"}});
    addDl(f, "p5", 0, "2024-01-03 00:00:00", {{"TASKFILEINFO", ""}, {"FILESIZE", "30"}});

    // The two rows with a known file list come first; the limit then leaves room for p3, the
    // oldest row without a list.
    QCOMPARE(f.store->loadWaitMaxDownloadTskIds("t", "u"), QStringList({"p1", "p2", "p3"}));
    // Rows without a file list come newest first: p5 (01-03), p4 (01-02), p3 (01-01).
    QCOMPARE(f.store->loadNeedDownFileInfoTaskIds("t", "u"), QStringList({"p5", "p4", "p3"}));

    // The oldest task without file list, raised once, comes first among its peers.
    QCOMPARE(f.store->raiseDownloadTaskPriority("t", "u", "p3"), 1);
    // p3 now has PRIORITY 1 while the others have 0, so it moves ahead of the creation order.
    QCOMPARE(f.store->loadNeedDownFileInfoTaskIds("t", "u"), QStringList({"p3", "p5", "p4"}));

    QCOMPARE(f.store->raiseDownloadTaskPriority("t", "u", "p5"), 1);
    QCOMPARE(f.store->raiseDownloadTaskPriority("t", "u", "p5"), 1);
    // Each raise adds one, so two calls give 2. That puts p5 ahead of p3's 1 in the list below.
    QCOMPARE(f.scalar("select PRIORITY from TSK_DOWNLOAD where TASKID='p5'").toInt(), 2);
    QCOMPARE(f.store->loadNeedDownFileInfoTaskIds("t", "u"), QStringList({"p5", "p3", "p4"}));

    // A prioritised task starts next, before those whose file list is known.
    QCOMPARE(f.store->loadWaitMaxDownloadTskIds("t", "u"), QStringList({"p5", "p3", "p1"}));
    // Another user's raise leaves this user's rows as they are.
    QCOMPARE(f.store->raiseDownloadTaskPriority("t", "other", "p4"), 1);
    // The call above reported 1, yet p4 is unchanged. The line below likewise reports 1 for an id
    // with no row, so the return value does not show whether a row matched.
    QCOMPARE(f.scalar("select PRIORITY from TSK_DOWNLOAD where TASKID='p4'").toInt(), 0);
    QCOMPARE(f.store->raiseDownloadTaskPriority("t", "u", "missing"), 1);
}

// A match needs the same tenant, user, resource and name, a state other than 5, and ID equal to
// TASKID. For high bitrate the row's HI_PATH must be set; for low bitrate its LOW_PATH. r-lo is in
// state 3 and still counts as unfinished. For R5, r-new (created 01-05) wins over r-old (01-01).
void TestDownloadQueries::duplicateCheck_data()
{
    QTest::addColumn<QString>("resourceId");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("hiFile");
    QTest::addColumn<QString>("expected");
    QTest::newRow("high-bitrate task") << "R" << "N" << true << "r-hi";
    QTest::newRow("low-bitrate task") << "R" << "N" << false << "r-lo";
    QTest::newRow("other name") << "R" << "M" << true << "";
    QTest::newRow("only low exists, high wanted") << "R6" << "N" << true << "";
    QTest::newRow("finished is never found") << "R2" << "N" << true << "";
    QTest::newRow("file row of a folder") << "R3" << "N" << true << "";
    QTest::newRow("other user") << "R4" << "N" << true << "";
    QTest::newRow("newest of two") << "R5" << "N" << true << "r-new";
    // The stored name a(12).mp4 is accepted for the asked name a.mp4.
    QTest::newRow("numbered when it was made") << "R7" << "a.mp4" << true << "r-num";
    // None of the R8 names is accepted, not even a(01).mp4 with its leading zero.
    QTest::newRow("only like a numbered name") << "R8" << "a.mp4" << true << "";
}

void TestDownloadQueries::duplicateCheck()
{
    QFETCH(QString, resourceId);
    QFETCH(QString, name);
    QFETCH(bool, hiFile);
    QFETCH(QString, expected);
    DbFixture f;
    QVERIFY(f.ready);
    // day.arg(n) gives 2024-01-0n 00:00:00, so a higher n means a newer row.
    const QString day = "2024-01-0%1 00:00:00";
    addDl(f, "r-hi", 0, day.arg(1), {{"RESOURCEID", "R"}, {"NAME", "N"}, {"HI_PATH", "h"}, {"LOW_PATH", ""}});
    addDl(f, "r-lo", 3, day.arg(2), {{"RESOURCEID", "R"}, {"NAME", "N"}, {"LOW_PATH", "l"}, {"HI_PATH", ""}});
    addDl(f, "r-lonly", 0, day.arg(2), {{"RESOURCEID", "R6"}, {"NAME", "N"}, {"LOW_PATH", "l"}, {"HI_PATH", ""}});
    addDl(f, "r-done", 5, day.arg(3), {{"RESOURCEID", "R2"}, {"NAME", "N"}, {"HI_PATH", "h"}});
    addDl(f, "r-child", 0, day.arg(3), {{"ID", "row"}, {"RESOURCEID", "R3"}, {"NAME", "N"}, {"HI_PATH", "h"}});
    addDl(f, "r-other", 0, day.arg(3), {{"USERID", "u2"}, {"RESOURCEID", "R4"}, {"NAME", "N"}, {"HI_PATH", "h"}});
    addDl(f, "r-old", 4, day.arg(1), {{"RESOURCEID", "R5"}, {"NAME", "N"}, {"HI_PATH", "h"}});
    addDl(f, "r-new", 2, day.arg(5), {{"RESOURCEID", "R5"}, {"NAME", "N"}, {"HI_PATH", "h"}});
    addDl(f, "r-num", 0, day.arg(1), {{"RESOURCEID", "R7"}, {"NAME", "a(12).mp4"}, {"HI_PATH", "h"}});
    // The loop variable shadows the fetched name only inside the loop; the lookup below still uses
    // the fetched name. Prefixing the task ids keeps each row's ID and TASKID distinct.
    for (const QString name : {"a(01).mp4", "a(1)b.mp4", "a(x).mp4", "a().mp4", "a.mp4(1)", "ab.mp4"})
        addDl(f, "r-like-" + name, 0, day.arg(1), {{"RESOURCEID", "R8"}, {"NAME", name}, {"HI_PATH", "h"}});
    QCOMPARE(f.store->loadUnfinishedDownloadTaskIdByResIdAndName("t", "u", resourceId, name, hiFile), expected);
}

// On failure, a batch run alone keeps none of its rows. Inside the store's open transaction, a
// failed batch drops only its own rows, and the earlier write survives the commit (1 row left).
void TestDownloadQueries::batchInsert_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("shortList");
    QTest::addColumn<int>("failingRow");      // -1: none
    QTest::addColumn<bool>("outerTransaction"); // the manager's open transaction with one earlier write
    QTest::addColumn<bool>("expected");
    QTest::addColumn<int>("rowsAfter");

    QTest::newRow("no rows") << 0 << false << -1 << false << true << 0;
    QTest::newRow("one row") << 1 << false << -1 << false << true << 1;
    // 1200 rows check that a large batch stores every row.
    QTest::newRow("many rows") << 1200 << false << -1 << false << true << 1200;
    QTest::newRow("lists of different length") << 5 << true << -1 << false << false << 0;
    QTest::newRow("failing row: none kept") << 5 << false << 3 << false << false << 0;
    QTest::newRow("inside a transaction") << 5 << false << -1 << true << true << 6;
    QTest::newRow("failing inside a transaction keeps earlier writes") << 5 << false << 4 << true << false << 1;
}

void TestDownloadQueries::batchInsert()
{
    QFETCH(int, rows);
    QFETCH(bool, shortList);
    QFETCH(int, failingRow);
    QFETCH(bool, outerTransaction);
    QFETCH(bool, expected);
    QFETCH(int, rowsAfter);

    DbFixture f;
    QVERIFY(f.ready);
    // Stands in for any statement failure in the middle of a batch.
    QVERIFY(f.exec("create trigger fail_row before insert on TSK_DOWNLOAD when NEW.NAME='boom' "
                   "begin select raise(abort, 'boom'); end"));

    // The store's transaction is opened, and one row written, before the batch. The batch then
    // runs inside it, and the commit below decides what is kept.
    if (outerTransaction) {
        QVERIFY(f.store->transaction());
        addDl(f, "earlier", 0, "2024-01-01 00:00:00");
    }
    QVariantList ids, tenants, users, taskIdsList, names, folders, statuses, created;
    for (int i = 0; i < rows; ++i) {
        ids << QString("row-%1").arg(i);
        tenants << "t";
        users << "u";
        taskIdsList << QString("task-%1").arg(i);
        names << (i == failingRow ? QString("boom") : taskIdsList.last().toString());
        folders << "folder";
        statuses << 0;
        created << "2024-01-01 00:00:00";
    }
    // Dropping the last name leaves one list shorter than the rest, which must make the whole
    // batch fail before anything is stored.
    if (shortList)
        names.removeLast();
    QCOMPARE(f.store->addDownloadTaskBatch(ids, tenants, users, taskIdsList, names, folders, statuses, created), expected);
    if (outerTransaction)
        QVERIFY(f.store->commit());
    QCOMPARE(f.count("TSK_DOWNLOAD"), rowsAfter);
    if (expected && rows > 0) {
        QScopedPointer<DOWNLOAD_TASK> last(f.store->createDownLoadTaskById("t", "u", QString("row-%1").arg(rows - 1)));
        QVERIFY(last);
        QCOMPARE(last->ID, QString("row-%1").arg(rows - 1));
        QCOMPARE(last->FOLDERRESID, QString("folder"));
        QCOMPARE(last->STATUS, 0);
        // The status values go in as ints and must be stored with integer type. PRIORITY must
        // start at 0, as it does for single inserts.
        QCOMPARE(f.scalar("select typeof(STATUS) from TSK_DOWNLOAD limit 1").toString(), QString("integer"));
        QCOMPARE(f.scalar("select max(PRIORITY) from TSK_DOWNLOAD").toInt(), 0);
    }
    // The store is usable after a failed batch, outside any transaction.
    QVERIFY(f.store->transaction());
    QVERIFY(f.store->commit());
}

// The lists are parallel: entry i of each list gives task i's STATUS, DOWNLOADSTATUS, ERRORINFO,
// PROGRESS and FINISHED.
void TestDownloadQueries::batchUpdateSetsEachTask()
{
    DbFixture f;
    QVERIFY(f.ready);
    addDl(f, "a", 3, "2024-01-01 00:00:00");
    // Same TASKID as the row above but its own ID, so it stands for a folder's file row.
    addDl(f, "a", 3, "2024-01-01 00:00:00", {{"ID", "file-row-of-a"}});
    addDl(f, "b", 3, "2024-01-01 00:00:00");
    addDl(f, "c", 3, "2024-01-01 00:00:00");

    // The progress value exceeds 32 bits and is passed as a qint64 QVariant, so the stored value
    // must keep all its bits.
    QVERIFY(f.store->updateDownloadTaskBatch({"a", "b"}, {5, 4}, {200, 500}, {"", "网络错误"},
                                             {QVariant(qint64(6000000000LL)), 7}, {"2024-02-02 00:00:00", ""}));
    QScopedPointer<DOWNLOAD_TASK> a(f.store->createDownLoadTaskById("t", "u", "a"));
    QScopedPointer<DOWNLOAD_TASK> b(f.store->createDownLoadTaskById("t", "u", "b"));
    QScopedPointer<DOWNLOAD_TASK> c(f.store->createDownLoadTaskById("t", "u", "c"));
    QCOMPARE(a->STATUS, 5);
    QCOMPARE(a->DOWNLOADSTATUS, 200);
    QCOMPARE(a->PROGRESS, 6000000000LL);
    QCOMPARE(a->FINISHED, QString("2024-02-02 00:00:00"));
    // Only the row named: another row of the same task id keeps its state.
    QCOMPARE(f.scalar("select STATUS from TSK_DOWNLOAD where ID='file-row-of-a'").toInt(), 3);
    QCOMPARE(b->STATUS, 4);
    QCOMPARE(b->ERRORINFO, QString("网络错误"));
    QCOMPARE(b->PROGRESS, qint64(7));
    // c is not in the lists and keeps its state.
    QCOMPARE(c->STATUS, 3);

    // Lists of different length change nothing.
    QVERIFY(!f.store->updateDownloadTaskBatch({"c", "b"}, {0, 0}, {0, 0}, {"", ""}, {0}, {"", ""}));
    // Before this call no row had status 0, so a count of 0 shows that neither c nor b was
    // touched.
    QCOMPARE(f.scalar("select count(*) from TSK_DOWNLOAD where STATUS=0").toInt(), 0);
}

// toWait with "1,3" sets only a1 and a3 to 0. b1 belongs to u2 and c3 to tenant t2, so both stay
// as they are. An empty list changes nothing for either operation.
void TestDownloadQueries::resetsAndDeletions_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("statusList");
    QTest::addColumn<QString>("expected"); // TASKID:STATUS of the rows afterwards

    const QString before = "a0:0 a1:1 a3:3 a5:5 b1:1 b5:5 c3:3 c5:5";
    QTest::newRow("resume preparing and running") << "toWait" << "1,3" << "a0:0 a1:0 a3:0 a5:5 b1:1 b5:5 c3:3 c5:5";
    QTest::newRow("resume with empty list") << "toWait" << "" << before;
    QTest::newRow("delete finished of the user") << "delete" << "5" << "a0:0 a1:1 a3:3 b1:1 b5:5 c3:3 c5:5";
    QTest::newRow("delete two states") << "delete" << "1,3" << "a0:0 a5:5 b1:1 b5:5 c3:3 c5:5";
    QTest::newRow("delete with empty list") << "delete" << "" << before;
}

void TestDownloadQueries::resetsAndDeletions()
{
    QFETCH(QString, op);
    QFETCH(QString, statusList);
    QFETCH(QString, expected);
    DbFixture f;
    QVERIFY(f.ready);
    const QString day = "2024-01-01 00:00:00";
    addDl(f, "a0", 0, day);
    addDl(f, "a1", 1, day);
    addDl(f, "a3", 3, day);
    addDl(f, "a5", 5, day);
    addDl(f, "b1", 1, day, {{"USERID", "u2"}});
    addDl(f, "b5", 5, day, {{"USERID", "u2"}});
    addDl(f, "c3", 3, day, {{"TENANTID", "t2"}});
    addDl(f, "c5", 5, day, {{"TENANTID", "t2"}});

    const int result = op == "toWait" ? f.store->batchUpdateDownStaskToWaitByStatus("t", "u", statusList)
                                      : f.store->deleteDownloadTaskListByStatus("t", "u", statusList);
    // Both operations report 1 in every case, including an empty list that changes no row.
    QCOMPARE(result, 1);
    // Rows are listed by TASKID, so the text matches the expected string in a fixed order.
    QCOMPARE(f.column("select TASKID || ':' || STATUS from TSK_DOWNLOAD order by TASKID").join(' '), expected);
}

void TestDownloadQueries::folderAndTaskCounts()
{
    DbFixture f;
    QVERIFY(f.ready);
    const QString day = "2024-01-01 00:00:00";
    addDl(f, "f-a", 5, day, {{"FOLDERRESID", "F"}});
    addDl(f, "f-b", 5, day, {{"FOLDERRESID", "F"}, {"USERID", "u2"}});
    addDl(f, "f-c", 3, day, {{"FOLDERRESID", "F"}});
    addDl(f, "g-a", 5, day, {{"FOLDERRESID", "G"}});
    addDl(f, "T", 0, day);
    addDl(f, "T", 3, day, {{"ID", "T-2"}, {"USERID", "u2"}});
    addDl(f, "T", 5, day, {{"ID", "T-3"}});
    // Only f-a qualifies: f-c is in state 3, f-b belongs to u2, and g-a is in folder G.
    QCOMPARE(f.store->getFinishedDownLoadTaskCountByFolderId("t", "u", "F"), 1);
    QCOMPARE(f.store->getFinishedDownLoadTaskCountByFolderId("t", "u2", "F"), 1);
    QCOMPARE(f.store->getFinishedDownLoadTaskCountByFolderId("t", "u", "none"), 0);
    // Among the user's rows of F in states 0 to 3 only f-c matches.
    QCOMPARE(f.store->getDownLoadTaskCountByFolderId("t", "u", "F", "0,1,2,3"), 1);
    // The rows that share a working folder: the user's rows of the folder download, or of the
    // task id when there is no folder id.
    auto sharing = [&f](const QString &user, const QString &folderResId, const QString &taskId) {
        QStringList ids = taskIds(f.store->loadDownloadRowsSharingFolder("t", user, folderResId, taskId), true);
        ids.sort();
        return ids.join(' ');
    };
    // When a folder id is given, the task id T plays no part: the result is u's rows of F, in any
    // state.
    QCOMPARE(sharing("u", "F", "T"), QStringLiteral("f-a f-c"));
    QCOMPARE(sharing("u2", "F", QString()), QStringLiteral("f-b"));
    // Without a folder id the rows of task T for u are T and T-3; T-2 belongs to u2.
    QCOMPARE(sharing("u", QString(), "T"), QStringLiteral("T T-3"));
    QCOMPARE(sharing("u2", QString(), "T"), QStringLiteral("T-2"));
    // f-a belongs to folder F, so a lookup by its task id without a folder id finds nothing.
    QCOMPARE(sharing("u", QString(), "f-a"), QString());
    // An earlier download's finished rows leave the folder; its other rows and other users' stay.
    QCOMPARE(f.store->renameFinishedFolderDownload("t", "u", "F", "F(1)"), 1);
    // LIKE 'F%' catches both F and F(1), while g-a in folder G drops out.
    QCOMPARE(f.column("select TASKID || ':' || FOLDERRESID from TSK_DOWNLOAD where FOLDERRESID like 'F%' order by TASKID")
                 .join(' '),
             QStringLiteral("f-a:F(1) f-b:F f-c:F"));
    // For u only row T (state 0) counts; T-3 is finished. For u2, T-2 in state 3 counts, and f-a
    // is finished, so it gives 0.
    QCOMPARE(f.store->getNotFinishedDownLoadTaskCountByTaskId("t", "u", "T"), 1);
    QCOMPARE(f.store->getNotFinishedDownLoadTaskCountByTaskId("t", "u2", "T"), 1);
    QCOMPARE(f.store->getNotFinishedDownLoadTaskCountByTaskId("t", "u", "f-a"), 0);
}

// The tests need no GUI, so they run under a plain core application. The moc include that follows
// is required because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDownloadQueries)
#include "tst_downloadqueries.moc"
