// Statements on TSK_UPLOAD against a real copy of the shipped database.

#include <QJsonDocument>
#include <QtTest>

#include "dbfixture.h"
#include "global.h"

namespace {

// One top-level upload row of tenant "t", user "u", source "Launcher" unless extra says otherwise.
void addUp(DbFixture &f, const QString &id, int status, const QString &created, const Row &extra = {})
{
    // Keys in extra are inserted after the defaults, so they replace them. For example,
    // {{"PARENTID","e1"}} turns the row into a child of e1, and the add must report exactly one
    // row.
    Row row{{"ID", id},           {"TENANTID", "t"},     {"CREATEUSERID", "u"},
            {"PARENTID", ""},     {"SOURCE", "Launcher"}, {"STATUS", QString::number(status)},
            {"CREATED", created}, {"FILESIZE", "1"},      {"FILENAME", id + ".mp4"}};
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        row.insert(it.key(), it.value());
    QCOMPARE(f.store->add(DbName::TskUpload, row), 1);
}

// Keeps the reader's order, so the ordering tests compare the sequence and not just the
// membership.
QStringList ids(const QList<UPLOAD_TASK> &tasks)
{
    QStringList out;
    for (const UPLOAD_TASK &t : tasks)
        out << t.ID;
    return out;
}

struct MaxUploads
{
    // Scope guard that sets the global maxUploadTaskCount and restores the previous value on exit,
    // so one data row's limit does not carry into the next test.
    explicit MaxUploads(int n) : saved(maxUploadTaskCount) { maxUploadTaskCount = n; }
    ~MaxUploads() { maxUploadTaskCount = saved; }
    int saved;
};

// The 30 columns of the batch insert for the given rows; each row maps column to value.
bool addBatch(DbFixture &f, const QList<QVariantMap> &rows, int dropFromColumn = -1)
{
    // The order here must match the parameter order of addUploadTaskBatch, because each column
    // becomes one positional list.
    static const QStringList columns = {"ID", "TYPE", "SCPINID", "PATH", "ISVASEPARATE", "PARENTID", "RESOURCEID",
                                        "RESOURCENAME", "CCID", "BATCHID", "STATUS", "FILENAME", "FILEPATH", "FILESIZE",
                                        "UPLOADEDSIZE", "TAGS", "METADATAINFO", "TASKINFO", "EXTENSIONINFO", "CREATED",
                                        "DOMAINTYPE", "TARGETFOLDERID", "TENANTID", "CREATEUSERID", "CHUNKSIZE",
                                        "LASTMODIFIED", "RELATIVEFOLDER", "SOURCE", "DOMAINID", "FILENAMERULE"};
    QList<QVariantList> lists;
    // Builds the lists column by column, with one value per row. A key missing from a row becomes
    // an empty QString, so no list is shorter than the rows unless dropped.
    for (int c = 0; c < columns.size(); ++c) {
        QVariantList list;
        for (const QVariantMap &row : rows)
            list << row.value(columns.at(c), QString());
        // Dropping the last value of one column makes that list one shorter than the others, which
        // lets a test check how the batch insert handles lists of unequal length.
        if (c == dropFromColumn && !list.isEmpty())
            list.removeLast();
        lists << list;
    }
    const auto &l = lists;
    return f.store->addUploadTaskBatch(l[0], l[1], l[2], l[3], l[4], l[5], l[6], l[7], l[8], l[9], l[10], l[11], l[12],
                                       l[13], l[14], l[15], l[16], l[17], l[18], l[19], l[20], l[21], l[22], l[23], l[24],
                                       l[25], l[26], l[27], l[28], l[29]);
}

} // namespace

class TestUploadQueries : public QObject
{
    Q_OBJECT

private slots:
    void roundTripEveryColumn();
    void valueConversions_data();
    void valueConversions();
    void batchInsertBoundaries();

    void orderings_data();
    void orderings();
    void counts();
    void priorityRaising();
    void resetsAndDeletions_data();
    void resetsAndDeletions();
    void errorDescBatch();
    void appointmentInfos_data();
    void appointmentInfos();
};

// Values chosen to stress storage: sizes above the 32-bit range, commas in file name and tags, a
// quote and non-ASCII text in RESOURCENAME, and JSON in the info columns.
static QVariantMap fullRow()
{
    return {{"ID", "up-1"},
            {"TYPE", 3},
            {"SCPINID", "scheme"},
            {"PATH", "/src/dir"},
            {"ISVASEPARATE", 1},
            {"PARENTID", QString()}, // a null text is stored as the empty text: a top-level task
            {"RESOURCEID", "res"},
            {"RESOURCENAME", "资源 'a'"},
            {"CCID", "cc"},
            {"BATCHID", "batch"},
            {"STATUS", 2},
            {"FILENAME", "a,b.mp4"},
            {"FILEPATH", "/src/dir/a,b.mp4"},
            {"FILESIZE", qint64(7000000000LL)},
            {"UPLOADEDSIZE", qint64(3000000000LL)},
            {"TAGS", "t1,t2"},
            {"METADATAINFO", "{\"title\":\"x\"}"},
            {"TASKINFO", "{\"k\":1}"},
            {"EXTENSIONINFO", "{\"e\":[1]}"},
            {"CREATED", "2024-03-01 10:00:00"},
            {"DOMAINTYPE", 2},
            {"TARGETFOLDERID", "target"},
            {"TENANTID", "t"},
            {"CREATEUSERID", "u"},
            {"CHUNKSIZE", qint64(10485760)},
            {"LASTMODIFIED", "1700000000"},
            {"RELATIVEFOLDER", "sub/dir"},
            {"SOURCE", "Launcher"},
            {"DOMAINID", "domain"},
            {"FILENAMERULE", 0}};
}

void TestUploadQueries::roundTripEveryColumn()
{
    DbFixture f;
    QVERIFY(f.ready);
    QVERIFY(addBatch(f, {fullRow()}));
    // The columns the manager fills later through single updates.
    QCOMPARE(f.store->update(DbName::TskUpload, {{"ID", "up-1"}},
                             {{"REALID", "real"},
                              {"SOURCENAME", "stored.mp4"},
                              {"TOTALFILESIZE", "9000000000"},
                              {"TOTALUPLOADEDSIZE", "8000000000"},
                              {"FINISHED", "2024-03-02 10:00:00"},
                              {"DESTFILEPATH", "/dest/a.mp4"},
                              {"ERRORDESC", "失败"},
                              {"DESTRELATIVEPATH", "rel/a.mp4"},
                              {"DESTUNCPATH", "//host/share/a.mp4"},
                              {"ISOSS", "1"},
                              {"STORAGETYPE", "4"}}),
             1);
    // CONCURRENTUP is set with raw SQL because neither the batch insert nor the update above
    // writes it here.
    QVERIFY(f.exec("update TSK_UPLOAD set CONCURRENTUP=1"));

    // The lookup returns a heap record owned here by QScopedPointer; for an unknown id it returns
    // null, as checked at the end.
    QScopedPointer<UPLOAD_TASK> t(f.store->createUploadTaskById("up-1"));
    QVERIFY(t);
    const QVariantMap in = fullRow();
    QCOMPARE(t->ID, in["ID"].toString());
    QCOMPARE(t->TYPE, 3);
    QCOMPARE(t->SCPINID, in["SCPINID"].toString());
    QCOMPARE(t->PATH, in["PATH"].toString());
    // The stored 1 reads back as the boolean true.
    QCOMPARE(t->ISVASEPARATE, true);
    QCOMPARE(t->PARENTID, QString(""));
    QCOMPARE(t->RESOURCEID, in["RESOURCEID"].toString());
    QCOMPARE(t->RESOURCENAME, in["RESOURCENAME"].toString());
    QCOMPARE(t->CCID, in["CCID"].toString());
    QCOMPARE(t->BATCHID, in["BATCHID"].toString());
    QCOMPARE(t->STATUS, 2);
    QCOMPARE(t->FILENAME, in["FILENAME"].toString());
    QCOMPARE(t->FILEPATH, in["FILEPATH"].toString());
    // 7000000000 does not fit in an int, so this checks that FILESIZE is read as a 64-bit value.
    QCOMPARE(t->FILESIZE, 7000000000LL);
    QCOMPARE(t->UPLOADEDSIZE, 3000000000LL);
    QCOMPARE(t->TAGS, in["TAGS"].toString());
    QCOMPARE(t->METADATAINFO, in["METADATAINFO"].toString());
    QCOMPARE(t->TASKINFO, in["TASKINFO"].toString());
    QCOMPARE(t->EXTENSIONINFO, in["EXTENSIONINFO"].toString());
    QCOMPARE(t->CREATED, in["CREATED"].toString());
    QCOMPARE(t->DOMAINTYPE, 2);
    QCOMPARE(t->TARGETFOLDERID, in["TARGETFOLDERID"].toString());
    QCOMPARE(t->TENANTID, QString("t"));
    QCOMPARE(t->CREATEUSERID, QString("u"));
    QCOMPARE(t->CHUNKSIZE, qint64(10485760));
    QCOMPARE(t->LASTMODIFIED, in["LASTMODIFIED"].toString());
    QCOMPARE(t->RELATIVEFOLDER, in["RELATIVEFOLDER"].toString());
    QCOMPARE(t->SOURCE, QString("Launcher"));
    QCOMPARE(t->DOMAINID, in["DOMAINID"].toString());
    QCOMPARE(t->FILENAMERULE, 0);
    QCOMPARE(t->REALID, QString("real"));
    QCOMPARE(t->SOURCENAME, QString("stored.mp4"));
    QCOMPARE(t->TOTALFILESIZE, 9000000000LL);
    QCOMPARE(t->FINISHED, QString("2024-03-02 10:00:00"));
    QCOMPARE(t->DESTFILEPATH, QString("/dest/a.mp4"));
    QCOMPARE(t->ERRORDESC, QString("失败"));
    QCOMPARE(t->DESTRELATIVEPATH, QString("rel/a.mp4"));
    QCOMPARE(t->DESTUNCPATH, QString("//host/share/a.mp4"));
    QCOMPARE(t->ISOSS, 1);
    QCOMPARE(t->STORAGETYPE, 4);
    QCOMPARE(t->CONCURRENTUP, 1);
    // Not read by the lookup by id.
    QCOMPARE(t->TOTALUPLOADEDSIZE, qint64(0));
    // speed is not a database column; it keeps the record's default text.
    QCOMPARE(t->speed, QString("0 B/s"));

    // The list reader leaves out DOMAINTYPE, LASTMODIFIED and STORAGETYPE but reads the uploaded total.
    const QList<UPLOAD_TASK> listed = f.store->loadUploadTaskByStatus("t", "u", "2", true, "Launcher");
    // Arguments are tenant, user, status list "2", top-level only, and source; the single row has
    // status 2 and an empty PARENTID, so it matches.
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed.first().DOMAINTYPE, 0);
    QCOMPARE(listed.first().LASTMODIFIED, QString());
    QCOMPARE(listed.first().STORAGETYPE, 0);
    QCOMPARE(listed.first().TOTALUPLOADEDSIZE, 8000000000LL);
    QCOMPARE(listed.first().ISOSS, 1);
    QCOMPARE(listed.first().CONCURRENTUP, 1);
    QCOMPARE(listed.first().METADATAINFO, in["METADATAINFO"].toString());

    QVERIFY(!f.store->createUploadTaskById("missing"));
}

// Each row writes one SQL literal into one column with a raw update, then reads one record field,
// to pin how stored values are converted.
void TestUploadQueries::valueConversions_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("stored"); // SQL literal
    QTest::addColumn<QString>("field");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("chunk size integer") << "CHUNKSIZE" << "10485760" << "CHUNKSIZE" << qint64(10485760);
    // A REAL in an integer column is truncated toward zero: 10485760.9 reads back as 10485760.
    QTest::newRow("chunk size real is truncated") << "CHUNKSIZE" << "10485760.9" << "CHUNKSIZE" << qint64(10485760);
    QTest::newRow("separate audio 1") << "ISVASEPARATE" << "1" << "ISVASEPARATE" << qint64(1);
    // Only these two values are checked: 1 reads as true, and 2 reads as false rather than as
    // nonzero-means-true.
    QTest::newRow("separate audio 2 is false") << "ISVASEPARATE" << "2" << "ISVASEPARATE" << qint64(0);
    // A NULL read from the database gives 0, not the record default of 1 that a fresh UPLOAD_TASK
    // has.
    QTest::newRow("null file name rule reads 0") << "FILENAMERULE" << "null" << "FILENAMERULE" << qint64(0);
    QTest::newRow("null size reads 0") << "FILESIZE" << "null" << "FILESIZE" << qint64(0);
    // Updating TYPE to 0 leaves CONCURRENTUP as inserted, so this row shows what an unset
    // CONCURRENTUP reads as.
    QTest::newRow("concurrent default") << "TYPE" << "0" << "CONCURRENTUP" << qint64(0);
}

void TestUploadQueries::valueConversions()
{
    QFETCH(QString, column);
    QFETCH(QString, stored);
    QFETCH(QString, field);
    QFETCH(qint64, expected);
    DbFixture f;
    QVERIFY(f.ready);
    addUp(f, "a", 2, "2024-01-01 00:00:00");
    // The literal is spliced in unquoted, so "null" becomes SQL NULL and "10485760.9" becomes a
    // real number.
    QVERIFY(f.exec(QString("update TSK_UPLOAD set %1=%2").arg(column, stored)));
    QScopedPointer<UPLOAD_TASK> t(f.store->createUploadTaskById("a"));
    QVERIFY(t);
    // All fields are widened to qint64; the -1 fallback makes a misspelled field name in the data
    // fail the comparison.
    const QMap<QString, qint64> fields{{"CHUNKSIZE", t->CHUNKSIZE},       {"ISVASEPARATE", t->ISVASEPARATE},
                                       {"FILENAMERULE", t->FILENAMERULE}, {"FILESIZE", t->FILESIZE},
                                       {"CONCURRENTUP", t->CONCURRENTUP}};
    QCOMPARE(fields.value(field, -1), expected);
}

void TestUploadQueries::batchInsertBoundaries()
{
    DbFixture f;
    QVERIFY(f.ready);
    // An empty batch succeeds and inserts nothing.
    QVERIFY(addBatch(f, {}));
    QCOMPARE(f.count("TSK_UPLOAD"), 0);

    QList<QVariantMap> rows;
    for (int i = 0; i < 700; ++i) {
        QVariantMap row = fullRow();
        row["ID"] = QString("b%1").arg(i);
        rows << row;
    }
    // One list short: nothing is inserted.
    QVERIFY(!addBatch(f, rows, 11));
    QCOMPARE(f.count("TSK_UPLOAD"), 0);

    // The 700-row insert runs inside an explicit transaction that is committed before the count.
    QVERIFY(f.store->transaction());
    QVERIFY(addBatch(f, rows));
    QVERIFY(f.store->commit());
    QCOMPARE(f.count("TSK_UPLOAD"), 700);
    // Columns absent from the batch get their table defaults: PRIORITY, CONCURRENTUP and
    // TOTALFILESIZE are 0 and REALID stays NULL, while the null PARENTID from fullRow is stored as
    // ''.
    QCOMPARE(f.scalar("select count(*) from TSK_UPLOAD where PARENTID='' and PRIORITY=0 and CONCURRENTUP=0 "
                      "and TOTALFILESIZE=0 and REALID is null")
                 .toInt(),
             700);

    // A failing row rolls the whole batch back.
    QVERIFY(f.exec("create trigger fail_row before insert on TSK_UPLOAD when NEW.ID='b0-again' "
                   "begin select raise(abort, 'boom'); end"));
    // Renames the first three rows to b2-again, b1-again and b0-again, so the trigger aborts on
    // the last row. The first two must be rolled back too, and the count stays at 700.
    QList<QVariantMap> again = rows.mid(0, 3);
    for (int i = 0; i < again.size(); ++i)
        again[i]["ID"] = QString("b%1-again").arg(2 - i);
    QVERIFY(!addBatch(f, again));
    QCOMPARE(f.count("TSK_UPLOAD"), 700);
}

// Rows of tenant t, user u, source Launcher, top-level unless named otherwise.
static void seedOrderingRows(DbFixture &f)
{
    // Template for day N, e.g. day.arg(1) gives "2024-01-01 00:00:00". The ids group the rows: s
    // finished or status 5, e status 1, w status 2, k children, i imported, o another tenant.
    const QString day = "2024-01-0%1 00:00:00";
    addUp(f, "s1", 6, day.arg(1), {{"FINISHED", day.arg(5)}, {"FILESIZE", "10"}});
    addUp(f, "s2", 6, day.arg(2), {{"FINISHED", day.arg(7)}, {"FILESIZE", "5"}});
    addUp(f, "s3", 5, day.arg(3), {{"FILESIZE", "30"}});
    addUp(f, "s4", 5, day.arg(4), {{"FILESIZE", "30"}});
    addUp(f, "s5", 5, day.arg(1), {{"FILESIZE", "1"}});
    addUp(f, "e1", 1, day.arg(2), {{"FILESIZE", "100"}});
    addUp(f, "e2", 1, day.arg(1), {{"FILESIZE", "200"}});
    // e3 and w4 belong to user u2 and must not appear in any list read for user u.
    addUp(f, "e3", 1, day.arg(1), {{"FILESIZE", "50"}, {"CREATEUSERID", "u2"}});
    addUp(f, "e4", 1, day.arg(1), {{"FILESIZE", "1"}, {"PARENTID", "e1"}});
    addUp(f, "w1", 2, day.arg(1), {{"FILESIZE", "10"}});
    addUp(f, "w2", 2, day.arg(2), {{"FILESIZE", "5"}});
    addUp(f, "w3", 2, day.arg(3), {{"FILESIZE", "20"}});
    addUp(f, "w4", 2, day.arg(4), {{"FILESIZE", "5"}, {"CREATEUSERID", "u2"}});
    addUp(f, "k1", 2, day.arg(1), {{"FILESIZE", "1"}, {"PARENTID", "w1"}});
    // k6 is a child of s1 with the latest finish (day 9), so it leads the finished list once
    // children are included.
    addUp(f, "k6", 6, day.arg(1), {{"FINISHED", day.arg(9)}, {"PARENTID", "s1"}});
    // i1 comes from source Import and finishes on day 8, between k6 and s2.
    addUp(f, "i1", 6, day.arg(1), {{"FINISHED", day.arg(8)}, {"SOURCE", "Import"}});
    addUp(f, "o1", 2, day.arg(1), {{"TENANTID", "t2"}});
    // A null PARENTID is not a top-level task.
    QVERIFY(f.exec("insert into TSK_UPLOAD(ID,TENANTID,CREATEUSERID,STATUS,SOURCE,FILESIZE,CREATED) "
                   "values('n1','t','u',2,'Launcher',0,'2024-01-01 00:00:00')"));
}

void TestUploadQueries::orderings_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("arg");      // status list, parent id or tenant
    QTest::addColumn<bool>("topLevelOnly");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("maxCount");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("unordered");

    // s2 finished on day 7 and s1 on day 5, so the newer finish comes first.
    QTest::newRow("finished list: newest finish first") << "byStatus" << "6" << true << "Launcher" << 0
                                                        << QStringList{"s2", "s1"} << false;
    QTest::newRow("finished list with child tasks") << "byStatus" << "6" << false << "Launcher" << 0
                                                    << QStringList{"k6", "s2", "s1"} << false;
    // Status 6 rows come before status 5. Within status 5, s5 (size 1) precedes s3 and s4, which
    // both have size 30 and are split by age: s3 (day 3) before s4 (day 4).
    QTest::newRow("5,6: status, smaller, older") << "byStatus" << "5,6" << true << "Launcher" << 0
                                                 << QStringList{"s2", "s1", "s5", "s3", "s4"} << false;
    QTest::newRow("source Import") << "byStatus" << "6" << true << "Import" << 0 << QStringList{"i1"} << false;
    // Empty source text means any source, so i1 (finished day 8) slots in ahead of s2 and s1.
    QTest::newRow("every source") << "byStatus" << "6" << true << "" << 0 << QStringList{"i1", "s2", "s1"} << false;
    // Smaller size first: w2 (5), w1 (10), w3 (20). k1 and n1 are left out as non-top-level, w4 as
    // another user and o1 as another tenant.
    QTest::newRow("waiting, top level") << "byStatus" << "2" << true << "Launcher" << 0
                                        << QStringList{"w2", "w1", "w3"} << false;
    // Without the top-level filter, n1 (size 0) and k1 (size 1) join and sort by size ahead of the
    // others.
    QTest::newRow("waiting, all") << "byStatus" << "2" << false << "Launcher" << 0
                                  << QStringList{"n1", "k1", "w2", "w1", "w3"} << false;
    QTest::newRow("empty list") << "byStatus" << "" << false << "Launcher" << 0 << QStringList() << false;
    // e2 (day 1, size 200) comes before e1 (day 2, size 100), so age decides before size. The
    // child e4 is not returned even though it has status 1.
    QTest::newRow("retry: the user's, older then smaller") << "errors" << "t" << true << "" << 0
                                                           << QStringList{"e2", "e1"} << false;
    QTest::newRow("retry: other tenant") << "errors" << "t2" << true << "" << 0 << QStringList() << false;
    // Only this reader is capped by maxUploadTaskCount. With a cap of 12 it lists all three
    // waiting top-level rows in size order; with 2 it lists the first two; with 0 it lists none.
    QTest::newRow("next to start: the user's") << "stopMax" << "t" << true << "" << 12
                                               << QStringList{"w2", "w1", "w3"} << false;
    QTest::newRow("next to start: limited") << "stopMax" << "t" << true << "" << 2 << QStringList{"w2", "w1"} << false;
    QTest::newRow("next to start: no slot") << "stopMax" << "t" << true << "" << 0 << QStringList() << false;
    // The lookup by parent has no tenant or user filter; w1's only child is k1.
    QTest::newRow("children") << "byParent" << "w1" << false << "" << 0 << QStringList{"k1"} << false;
    QTest::newRow("no children") << "byParent" << "w2" << false << "" << 0 << QStringList() << false;
    // Order is not checked here, and this reader includes children and the null-parent row n1.
    QTest::newRow("ids by status, the user's") << "idsByStatus" << "2" << false << "Launcher" << 0
                                               << QStringList{"k1", "n1", "w1", "w2", "w3"} << true;
    QTest::newRow("ids by status and source") << "idsByStatus" << "6" << false << "Import" << 0 << QStringList{"i1"}
                                              << true;
    QTest::newRow("ids by status, every source") << "idsByStatus" << "6" << false << "" << 0
                                                 << QStringList{"i1", "k6", "s1", "s2"} << true;
}

void TestUploadQueries::orderings()
{
    QFETCH(QString, query);
    QFETCH(QString, arg);
    QFETCH(bool, topLevelOnly);
    QFETCH(QString, source);
    QFETCH(int, maxCount);
    QFETCH(QStringList, expected);
    QFETCH(bool, unordered);

    DbFixture f;
    QVERIFY(f.ready);
    seedOrderingRows(f);
    // The rows that do not read the next-to-start list pass 0 and still get results, so the cap
    // affects only that list.
    MaxUploads limit(maxCount);
    QStringList actual;
    if (query == "byStatus") {
        actual = ids(f.store->loadUploadTaskByStatus("t", "u", arg, topLevelOnly, source));
        // The tasks tab's narrower read lists the same top-level rows in the same order.
        if (topLevelOnly)
            QCOMPARE(ids(f.store->loadUploadListByStatus("t", "u", arg, source)), actual);
    }
    else if (query == "errors")
        actual = f.store->loadAllErrorUploadTskIds(arg, "u");
    else if (query == "stopMax")
        actual = f.store->loadStopMaxUploadTskIds(arg, "u");
    else if (query == "byParent")
        actual = f.store->loadUploadTskIdsByParentId(arg);
    else if (query == "idsByStatus")
        actual = f.store->loadIdsByStatus("t", "u", arg, source);
    // Sorted only for rows whose reader has no defined order.
    if (unordered)
        actual.sort();
    QCOMPARE(actual, expected);
}

void TestUploadQueries::counts()
{
    DbFixture f;
    QVERIFY(f.ready);
    seedOrderingRows(f);
    // Top-level rows of the user, whatever their source.
    QCOMPARE(f.store->loadUploadTaskTotalCountByStatus("t", "u", "1,2,3"), 5);
    // s1, s2 and the Import row i1 count; the child k6 does not.
    QCOMPARE(f.store->loadUploadTaskTotalCountByStatus("t", "u", "6"), 3);
    // User u2 has e3 and w4.
    QCOMPARE(f.store->loadUploadTaskTotalCountByStatus("t", "u2", "1,2,3"), 2);
    // An empty status list counts nothing.
    QCOMPARE(f.store->loadUploadTaskTotalCountByStatus("t", "u", ""), 0);
}

void TestUploadQueries::priorityRaising()
{
    DbFixture f;
    QVERIFY(f.ready);
    MaxUploads limit(2);
    addUp(f, "ten", 2, "2024-01-01 00:00:00", {{"FILESIZE", "10"}});
    addUp(f, "five", 2, "2024-01-02 00:00:00", {{"FILESIZE", "5"}});
    addUp(f, "twenty", 2, "2024-01-03 00:00:00", {{"FILESIZE", "20"}});
    // With two slots, the smaller rows five (5) and ten (10) are chosen, and twenty (20) is left
    // out.
    QCOMPARE(f.store->loadStopMaxUploadTskIds("t", "u"), QStringList({"five", "ten"}));
    QCOMPARE(f.store->raiseUploadTaskPriority("twenty"), 1);
    // Raising twenty's priority puts it first, ahead of size order, and pushes ten out of the two
    // slots.
    QCOMPARE(f.store->loadStopMaxUploadTskIds("t", "u"), QStringList({"twenty", "five"}));

    addUp(f, "err-old", 1, "2024-01-01 00:00:00");
    addUp(f, "err-new", 1, "2024-01-02 00:00:00");
    // Among status 1 rows the older comes first.
    QCOMPARE(f.store->loadAllErrorUploadTskIds("t", "u"), QStringList({"err-old", "err-new"}));
    QCOMPARE(f.store->raiseUploadTaskPriority("err-new"), 1);
    // Raising priority also reorders the error list, putting err-new ahead of the older row.
    QCOMPARE(f.store->loadAllErrorUploadTskIds("t", "u"), QStringList({"err-new", "err-old"}));
}

void TestUploadQueries::resetsAndDeletions_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("statusList");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected"); // ID:STATUS afterwards

    // The state as seeded, written as ID:STATUS sorted by ID; a row whose operation changes
    // nothing expects this text back.
    const QString before = "a3:3 a4:4 a5:5 a6:6 b4:4 b6:6 c6:6 i6:6";
    // The user's rows with a listed status become 2: a4 and a5 change, b4 (user u2) keeps 4, and
    // a3's status 3 is not in the list.
    QTest::newRow("interrupted tasks wait again") << "toWait" << "2,4,5" << ""
                                                  << "a3:3 a4:2 a5:2 a6:6 b4:4 b6:6 c6:6 i6:6";
    QTest::newRow("wait with empty list") << "toWait" << "" << "" << before;
    // Only a6 goes: b6 is another user's, c6 another tenant's, and i6 another source's.
    QTest::newRow("delete finished of the user") << "delete" << "6" << "Launcher"
                                                 << "a3:3 a4:4 a5:5 b4:4 b6:6 c6:6 i6:6";
    QTest::newRow("delete finished imports") << "delete" << "6" << "Import" << "a3:3 a4:4 a5:5 a6:6 b4:4 b6:6 c6:6";
    // Empty source text removes the user's finished rows of every source, here a6 and i6.
    QTest::newRow("delete finished of every source") << "delete" << "6" << "" << "a3:3 a4:4 a5:5 b4:4 b6:6 c6:6";
    QTest::newRow("delete with empty list") << "delete" << "" << "Launcher" << before;
}

void TestUploadQueries::resetsAndDeletions()
{
    QFETCH(QString, op);
    QFETCH(QString, statusList);
    QFETCH(QString, source);
    QFETCH(QString, expected);
    DbFixture f;
    QVERIFY(f.ready);
    const QString day = "2024-01-01 00:00:00";
    addUp(f, "a3", 3, day);
    addUp(f, "a4", 4, day);
    addUp(f, "a5", 5, day);
    addUp(f, "a6", 6, day);
    addUp(f, "b4", 4, day, {{"CREATEUSERID", "u2"}});
    addUp(f, "b6", 6, day, {{"CREATEUSERID", "u2"}});
    addUp(f, "c6", 6, day, {{"TENANTID", "t2"}});
    addUp(f, "i6", 6, day, {{"SOURCE", "Import"}});

    const int result = op == "toWait" ? f.store->batchUpdateUploadStaskToStopByStatus("t", "u", statusList)
                                      : f.store->deleteTaskListByStatus("t", "u", statusList, source);
    // Both operations return 1 even when nothing matches, as in the empty-list rows, so the result
    // is a success flag rather than a row count.
    QCOMPARE(result, 1);
    // SQLite's || joins ID and STATUS into "a4:2", and ordering by ID makes the joined text
    // comparable to the expected string.
    QCOMPARE(f.column("select ID || ':' || STATUS from TSK_UPLOAD order by ID").join(' '), expected);
}

void TestUploadQueries::errorDescBatch()
{
    DbFixture f;
    QVERIFY(f.ready);
    QStringList many;
    // All 1501 rows are inserted inside one transaction and committed together.
    QVERIFY(f.store->transaction());
    for (int i = 0; i < 1500; ++i) {
        many << QString("m%1").arg(i);
        addUp(f, many.last(), 4, "2024-01-01 00:00:00");
    }
    addUp(f, "keep", 4, "2024-01-01 00:00:00");
    QVERIFY(f.store->commit());
    // An empty id list returns 1 and marks no row with status 1.
    QCOMPARE(f.store->batchUpdateUploadTaskErrorDescToDb({}, "x"), 1);
    QCOMPARE(f.scalar("select count(*) from TSK_UPLOAD where STATUS=1").toInt(), 0);

    // The quote, comma, parentheses and non-ASCII text check that the description is stored
    // unchanged.
    const QString desc = "预约失败: 'no space', (507)";
    QCOMPARE(f.store->batchUpdateUploadTaskErrorDescToDb(many, desc), 1);
    // The count binds desc as a parameter, so each of the 1500 rows must hold exactly this text.
    QCOMPARE(f.scalar("select count(*) from TSK_UPLOAD where STATUS=1 and ERRORDESC=?", {desc}).toInt(), 1500);
    QScopedPointer<UPLOAD_TASK> keep(f.store->createUploadTaskById("keep"));
    QCOMPARE(keep->STATUS, 4);
    // A row left out of the id list keeps its status 4 and its null description.
    QCOMPARE(keep->ERRORDESC, QString());
}

void TestUploadQueries::appointmentInfos_data()
{
    QTest::addColumn<QString>("idList");
    QTest::addColumn<QString>("expected"); // JSON array, ordered by id

    // The id list is SQL-style quoted text; the id b has no row and is left out.
    QTest::newRow("one of two exists") << "'a','b'" << R"([{"fileName":"a.mp4","fileSize":7000000000,"id":"a"}])";
    // Spaces around the quoted ids are ignored. Row c reports an empty name and a size of 0.
    QTest::newRow("spaces") << " 'a' , 'c' " << R"([{"fileName":"a.mp4","fileSize":7000000000,"id":"a"},)"
                                                R"({"fileName":"","fileSize":0,"id":"c"}])";
    // A doubled quote inside the list stands for one quote, matching the row id it's.
    QTest::newRow("quote inside an id") << "'it''s'" << R"([{"fileName":"x,y.mp4","fileSize":3,"id":"it's"}])";
    // Text that would change the statement if it were spliced into the SQL as written matches no
    // row.
    QTest::newRow("text is no SQL") << "'a') or ('1'='1" << "[]";
    QTest::newRow("empty text") << "" << "[]";
}

void TestUploadQueries::appointmentInfos()
{
    QFETCH(QString, idList);
    QFETCH(QString, expected);
    DbFixture f;
    QVERIFY(f.ready);
    addUp(f, "a", 2, "2024-01-01 00:00:00", {{"FILESIZE", "7000000000"}});
    addUp(f, "c", 2, "2024-01-01 00:00:00", {{"FILESIZE", "0"}, {"FILENAME", ""}});
    addUp(f, "it's", 2, "2024-01-01 00:00:00", {{"FILESIZE", "3"}, {"FILENAME", "x,y.mp4"}});
    QList<QJsonObject> infos = f.store->loadUploadTaskAppoinmentInfosByTaskIds(idList);
    // The reader promises no order, so the infos are sorted by id before they are compared with
    // the expected text.
    std::sort(infos.begin(), infos.end(),
              [](const QJsonObject &l, const QJsonObject &r) { return l["id"].toString() < r["id"].toString(); });
    QJsonArray array;
    for (const QJsonObject &o : infos) {
        // fileSize must be a JSON number, so 7000000000 comes back as the digits and not as a
        // string.
        QVERIFY(o["fileSize"].isDouble());
        array.append(o);
    }
    // QJsonObject keeps its keys sorted, so the compact text is stable: fileName, fileSize, id.
    QCOMPARE(QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)), expected);
}

QTEST_GUILESS_MAIN(TestUploadQueries)
#include "tst_uploadqueries.moc"
