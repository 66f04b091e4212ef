// The store itself: opening, the generic statements and their return codes, and the shipped file.

#include <QFile>
#include <QSet>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include "dbfixture.h"

// Each test that needs data builds its own DbFixture, so every one starts on a fresh empty copy of
// the shipped file. The fixture's raw connection has a fixed name, so only one fixture may exist
// at a time. Seen return codes: add, update and del give 1 on success and 0 on failure; select and
// selectAll give 0 on success and 1 on failure. -1 means the store is not open, except for select,
// which gives 1.
class TestDbStore : public QObject
{
    Q_OBJECT

private slots:
    void shippedSchema_data();
    void shippedSchema();
    void shippedFileHasOnlyTheFourTables();

    void openMissingFileCreatesNothing();
    void notOpenStoreGivesNotOpenResults();
    void fileWithoutTablesFailsEveryStatement();

    void conditionRules_data();
    void conditionRules();
    void selectTakesFirstMatchOrLeavesRecordEmpty();
    void selectAllKeepsTableOrder();
    void valuesRoundTripUnchanged_data();
    void valuesRoundTripUnchanged();
    void textStatusIsNumericForFilters();
    void getStrValueByKey();
    void transactionAndCommit();
    void destructionClearsProcessPointer();
};

// Column name, declared type and default of every column, per table.
void TestDbStore::shippedSchema_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");

    // For example, typed("TEXT", {"ID", "NAME"}) gives "ID TEXT" and "NAME TEXT".
    auto typed = [](const QString &type, const QStringList &names) {
        QStringList out;
        for (const QString &n : names)
            out << n + QLatin1Char(' ') + type;
        return out;
    };
    QStringList download = typed("TEXT", {"ID", "TENANTID", "USERID", "TASKID", "RESOURCEID", "FAVID", "CREATED",
                                          "FINISHED", "ERRORINFO", "REQUESTID", "TASKFILEINFO", "NAME", "FOLDERRESID",
                                          "DOWNLOADPATH", "LOW_PATH", "HI_PATH", "FOLDERPATH"})
                           + typed("INTEGER", {"STATUS", "DOWNLOADSTATUS", "FILESIZE", "PROGRESS", "DOWNPART", "TOTALCOUNT"});
    download << "PRIORITY INTEGER 0";
    // 17 TEXT plus 6 INTEGER plus PRIORITY make 24; the count guards against an edit that drops or
    // doubles a name.
    QCOMPARE(download.size(), 24);
    QTest::newRow("TSK_DOWNLOAD") << "TSK_DOWNLOAD" << download;

    QStringList upload =
        typed("TEXT", {"ID", "SCPINID", "PATH", "PARENTID", "RESOURCEID", "RESOURCENAME", "CCID", "BATCHID", "FILENAME",
                       "FILEPATH", "TAGS", "METADATAINFO", "TASKINFO", "EXTENSIONINFO", "CREATED", "TARGETFOLDERID",
                       "TENANTID", "CREATEUSERID", "LASTMODIFIED", "RELATIVEFOLDER", "SOURCE", "DOMAINID", "REALID",
                       "SOURCENAME", "FINISHED", "DESTFILEPATH", "ERRORDESC", "DESTRELATIVEPATH", "DESTUNCPATH"})
        + typed("INTEGER", {"TYPE", "ISVASEPARATE", "STATUS", "FILESIZE", "UPLOADEDSIZE", "DOMAINTYPE", "CHUNKSIZE",
                            "FILENAMERULE"});
    upload << "TOTALFILESIZE INTEGER 0" << "TOTALUPLOADEDSIZE INTEGER 0" << "ISOSS INTEGER 0" << "STORAGETYPE INTEGER 0"
           << "CONCURRENTUP INTEGER 0" << "PRIORITY INTEGER 0";
    // 29 TEXT plus 8 INTEGER plus the 6 columns with default 0 make 43.
    QCOMPARE(upload.size(), 43);
    QTest::newRow("TSK_UPLOAD") << "TSK_UPLOAD" << upload;

    QTest::newRow("COM_SETTING") << "COM_SETTING" << typed("TEXT", {"TENANTID", "USERID", "CONTENT", "UPDATE_TIME"});
    QTest::newRow("CAM_LOGIN") << "CAM_LOGIN"
                               << typed("TEXT", {"ID", "TENANTID", "USERID", "USERNAME", "PASSWORD", "LOGINTIME",
                                                 "TYPE", "REMEMBER", "AUTOLOGIN"});
}

void TestDbStore::shippedSchema()
{
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    DbFixture f;
    QVERIFY(f.ready);
    QSqlQuery q(f.raw);
    // table_info gives one row per column; dflt_value is null when no default is declared, so only
    // those columns get a third word.
    QVERIFY(q.exec(QStringLiteral("pragma table_info(") + table + QLatin1Char(')')));
    QStringList actual;
    while (q.next()) {
        QString line = q.value(QStringLiteral("name")).toString() + QLatin1Char(' ') + q.value(QStringLiteral("type")).toString();
        if (!q.value(QStringLiteral("dflt_value")).isNull())
            line += QLatin1Char(' ') + q.value(QStringLiteral("dflt_value")).toString();
        actual << line;
    }
    // Column order is free: every read takes columns by name.
    actual.sort();
    columns.sort();
    QCOMPARE(actual, columns);
}

void TestDbStore::shippedFileHasOnlyTheFourTables()
{
    // Checked on its own, so a missing build output is reported with its path instead of as a
    // fixture that is merely not ready.
    const QString shipped = TestInstallTree::shippedDatabasePath();
    QVERIFY2(QFile::exists(shipped), qPrintable(shipped));
    DbFixture f;
    QVERIFY(f.ready);
    // Only tables are listed, sorted by name, so the comparison does not depend on creation order;
    // each must also be empty.
    const QStringList tables = f.column(QStringLiteral("select name from sqlite_master where type='table' order by name"));
    QCOMPARE(tables, QStringList({"CAM_LOGIN", "COM_SETTING", "TSK_DOWNLOAD", "TSK_UPLOAD"}));
    for (const QString &table : tables)
        QCOMPARE(f.count(table), 0);
}

void TestDbStore::openMissingFileCreatesNothing()
{
    QTemporaryDir dir;
    // The "db" subfolder does not exist. open must fail without creating it or the file, and a
    // later add must give -1 and still create nothing.
    const QString path = dir.filePath(QStringLiteral("db/ekolte.sqlitedb"));
    database store;
    QVERIFY(!store.open(path));
    QVERIFY(!store.isOpen());
    QVERIFY(!QFile::exists(path));
    QCOMPARE(store.add(DbName::CamLogin, {{DbName::UserId, "u"}}), -1);
    QVERIFY(!QFile::exists(path));
}

void TestDbStore::notOpenStoreGivesNotOpenResults()
{
    database store;
    QSqlRecord record;
    QList<QSqlRecord> records;
    const Row where{{DbName::UserId, "u"}};
    QCOMPARE(store.add(DbName::CamLogin, where), -1);
    QCOMPARE(store.update(DbName::CamLogin, where, where), -1);
    QCOMPARE(store.del(DbName::CamLogin, where), -1);
    // select is the one call that gives 1, its failure code, rather than -1 on a store that is not
    // open.
    QCOMPARE(store.select(DbName::CamLogin, {DbName::UserId}, where, &record), 1);
    QCOMPARE(store.selectAll(DbName::CamLogin, {DbName::UserId}, records), -1);
    QCOMPARE(store.getStrValueByKey(DbName::ComSetting, "t", "u", DbName::Content), QString());
    QVERIFY(!store.transaction());
    QVERIFY(!store.commit());

    QCOMPARE(store.addDownloadTask(DOWNLOAD_TASK()), -1);
    // The batch methods take one list per column, with one element per row.
    QVERIFY(!store.addDownloadTaskBatch({"a"}, {"t"}, {"u"}, {"a"}, {"a"}, {""}, {0}, {"2024"}));
    QVERIFY(!store.updateDownloadTaskBatch({"a"}, {5}, {0}, {""}, {1}, {""}));
    QCOMPARE(store.batchUpdateDownStaskToWaitByStatus("t", "u", "1,3"), -1);
    QCOMPARE(store.deleteDownloadTaskListByStatus("t", "u", "5"), -1);
    QCOMPARE(store.raiseDownloadTaskPriority("t", "u", "a"), -1);
    QCOMPARE(store.updateDownloadRow("t", "u", "a", {{"STATUS", 5}}), -1);
    QCOMPARE(store.deleteDownloadRow("t", "u", "a"), -1);
    QVERIFY(!store.createDownLoadTaskById("t", "u", "a"));
    QVERIFY(store.loadDownloadTaskByStatus("t", "u", "0").isEmpty());
    QCOMPARE(store.loadDownloadTaskTotalCountByStatus("t", "u", "0"), 0);
    QCOMPARE(store.loadUnfinishedDownloadTaskIdByResIdAndName("t", "u", "r", "n", true), QString());

    QCOMPARE(store.batchUpdateUploadStaskToStopByStatus("t", "u", "2,4,5"), -1);
    QCOMPARE(store.batchUpdateUploadTaskErrorDescToDb({"a"}, "x"), -1);
    QCOMPARE(store.deleteTaskListByStatus("t", "u", "6", "Launcher"), -1);
    QCOMPARE(store.raiseUploadTaskPriority("a"), -1);
    QVERIFY(!store.createUploadTaskById("a"));
    QVERIFY(store.loadStopMaxUploadTskIds("t", "u").isEmpty());
    QVERIFY(store.loadUploadTaskAppoinmentInfosByTaskIds("'a'").isEmpty());
}

// An empty file opens as an SQLite database with no tables, so every statement fails when it runs,
// not when the store opens.
void TestDbStore::fileWithoutTablesFailsEveryStatement()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.sqlitedb"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    database store;
    QVERIFY(store.open(path));
    QSqlRecord record;
    QList<QSqlRecord> records;
    const Row where{{DbName::UserId, "u"}};
    // Writes give 0 and reads give 1 here, their failure codes, which sets them apart from the -1
    // of a store that is not open.
    QCOMPARE(store.add(DbName::CamLogin, where), 0);
    QCOMPARE(store.update(DbName::CamLogin, where, where), 0);
    QCOMPARE(store.del(DbName::CamLogin, where), 0);
    QCOMPARE(store.select(DbName::CamLogin, {DbName::UserId}, where, &record), 1);
    QCOMPARE(store.selectAll(DbName::CamLogin, {DbName::UserId}, records), 1);
    QCOMPARE(store.getStrValueByKey(DbName::ComSetting, "t", "u", DbName::Content), QString());
    QCOMPARE(store.loadDownloadTaskTotalCountByStatus("t", "u", "0"), 0);
    QCOMPARE(store.getFinishedDownLoadTaskCountByFolderId("t", "u", "f"), 0);
    QCOMPARE(store.loadUploadTaskTotalCountByStatus("t", "u", "6"), 0);
    QVERIFY(!store.addDownloadTaskBatch({"a"}, {"t"}, {"u"}, {"a"}, {"a"}, {""}, {0}, {"2024"}));
    QVERIFY(!store.createUploadTaskById("a"));
    // The store stays usable after failures.
    QVERIFY(store.isOpen());
}

// Each row applies one operation to the same three CAM_LOGIN rows (u1, u1, u2, all AUTOLOGIN 1).
// It gives the expected return code and the USERIDs left, sorted as the check query orders them.
void TestDbStore::conditionRules_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<Row>("where");
    QTest::addColumn<Row>("values");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QStringList>("usersLeft"); // USERID of the CAM_LOGIN rows afterwards

    const QStringList all{"u1", "u1", "u2"};
    const Row byU1{{"USERID", "u1"}};
    const Row auto0{{"AUTOLOGIN", "0"}};
    // A del with no condition is allowed and removes every row, while an update with no condition
    // is refused with 0.
    QTest::newRow("del without condition empties") << "del" << "CAM_LOGIN" << QStringList() << Row() << Row() << 1 << QStringList();
    QTest::newRow("del by user") << "del" << "CAM_LOGIN" << QStringList() << byU1 << Row() << 1 << QStringList{"u2"};
    // Conditions are joined by AND: only the row with USERID u1 and TYPE 1 (ID 2) goes, leaving u1
    // and u2.
    QTest::newRow("del two conditions") << "del" << "CAM_LOGIN" << QStringList() << Row{{"USERID", "u1"}, {"TYPE", "1"}}
                                        << Row() << 1 << QStringList{"u1", "u2"};
    QTest::newRow("update without condition fails") << "update" << "CAM_LOGIN" << QStringList() << Row() << auto0 << 0 << all;
    QTest::newRow("update without values fails") << "update" << "CAM_LOGIN" << QStringList() << byU1 << Row() << 0 << all;
    QTest::newRow("update by user") << "update" << "CAM_LOGIN" << QStringList() << byU1 << auto0 << 1 << all;
    // No row has USERID x, yet the statement ran, so update reports 1.
    QTest::newRow("update no match still ran") << "update" << "CAM_LOGIN" << QStringList() << Row{{"USERID", "x"}} << auto0
                                               << 1 << all;
    QTest::newRow("add empty map fails") << "add" << "CAM_LOGIN" << QStringList() << Row() << Row() << 0 << all;
    QTest::newRow("add") << "add" << "CAM_LOGIN" << QStringList() << Row() << Row{{"USERID", "u3"}, {"AUTOLOGIN", "1"}} << 1
                         << QStringList{"u1", "u1", "u2", "u3"};
    QTest::newRow("add unknown column fails") << "add" << "CAM_LOGIN" << QStringList() << Row() << Row{{"NOPE", "1"}} << 0 << all;
    QTest::newRow("select without condition fails") << "select" << "CAM_LOGIN" << QStringList{"USERID"} << Row() << Row() << 1
                                                    << all;
    QTest::newRow("select without columns fails") << "select" << "CAM_LOGIN" << QStringList() << byU1 << Row() << 1 << all;
    // Names are never taken as SQL: anything but a plain identifier is refused.
    QTest::newRow("column name with SQL") << "add" << "CAM_LOGIN" << QStringList() << Row()
                                          << Row{{"USERID) values('x');--", "1"}} << 0 << all;
    // The whole string is refused as a table name, so the second statement inside it never runs
    // and all three rows stay.
    QTest::newRow("table name with SQL") << "del" << "CAM_LOGIN;delete from CAM_LOGIN" << QStringList() << Row() << Row()
                                         << 0 << all;
    QTest::newRow("where name with SQL") << "del" << "CAM_LOGIN" << QStringList() << Row{{"1=1 or USERID", "u1"}} << Row()
                                         << 0 << all;
    // "*" is not a plain identifier, so select fails with 1 and fills nothing.
    QTest::newRow("selected column with SQL") << "select" << "CAM_LOGIN" << QStringList{"*"} << byU1 << Row() << 1 << all;
}

void TestDbStore::conditionRules()
{
    QFETCH(QString, op);
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    QFETCH(Row, where);
    QFETCH(Row, values);
    QFETCH(int, expected);
    QFETCH(QStringList, usersLeft);

    DbFixture f;
    QVERIFY(f.ready);
    // All three seeded rows have AUTOLOGIN 1, the baseline the later loop compares against.
    for (const auto &row : {Row{{"ID", "1"}, {"USERID", "u1"}, {"TYPE", "0"}, {"AUTOLOGIN", "1"}},
                            Row{{"ID", "2"}, {"USERID", "u1"}, {"TYPE", "1"}, {"AUTOLOGIN", "1"}},
                            Row{{"ID", "3"}, {"USERID", "u2"}, {"TYPE", "0"}, {"AUTOLOGIN", "1"}}})
        QCOMPARE(f.store->add(DbName::CamLogin, row), 1);

    // -2 matches no expected value, so an op name that none of the branches handles fails the
    // comparison.
    int result = -2;
    QSqlRecord record;
    if (op == "del")
        result = f.store->del(table, where);
    else if (op == "update")
        result = f.store->update(table, where, values);
    else if (op == "add")
        result = f.store->add(table, values);
    else if (op == "select")
        result = f.store->select(table, columns, where, &record);
    QCOMPARE(result, expected);
    // Every select row in the data is a failing one, so the record must be left empty.
    if (op == "select")
        QVERIFY(record.isEmpty());

    QSqlQuery q(f.raw);
    // Ordering by USERID then ID makes the list comparable with usersLeft.
    QVERIFY(q.exec("select USERID, AUTOLOGIN from CAM_LOGIN order by USERID, ID"));
    QStringList users;
    while (q.next()) {
        users << q.value(0).toString();
        // Only a successful update by user changes AUTOLOGIN, and only the user's rows.
        const bool changed = op == "update" && expected == 1 && where.value("USERID") == q.value(0).toString();
        QCOMPARE(q.value(1).toString(), changed ? QString("0") : QString("1"));
    }
    QCOMPARE(users, usersLeft);
}

void TestDbStore::selectTakesFirstMatchOrLeavesRecordEmpty()
{
    DbFixture f;
    QVERIFY(f.ready);
    QCOMPARE(f.store->add(DbName::CamLogin, {{"ID", "first"}, {"TENANTID", "t"}, {"USERID", "u"}}), 1);
    QCOMPARE(f.store->add(DbName::CamLogin, {{"ID", "second"}, {"TENANTID", "t"}, {"USERID", "u"}}), 1);

    QSqlRecord record;
    // Both rows match. The record holds the two columns asked for, and its ID is the first row
    // added.
    QCOMPARE(f.store->select(DbName::CamLogin, {"ID", "USERID"}, {{"TENANTID", "t"}, {"USERID", "u"}}, &record), 0);
    QCOMPARE(record.count(), 2);
    QCOMPARE(record.value("ID").toString(), QString("first"));

    QSqlRecord none;
    // A select that matches nothing still ran, so it gives 0, and the record stays empty.
    QCOMPARE(f.store->select(DbName::CamLogin, {"ID"}, {{"USERID", "nobody"}}, &none), 0);
    QVERIFY(none.isEmpty());
}

void TestDbStore::selectAllKeepsTableOrder()
{
    DbFixture f;
    QVERIFY(f.ready);
    for (const char *id : {"c", "a", "b"})
        QCOMPARE(f.store->add(DbName::CamLogin, {{"ID", id}, {"USERID", QString("user-") + id}}), 1);
    QList<QSqlRecord> records;
    // The placeholder shows that selectAll appends to the list: 1 existing plus 3 read gives 4.
    records << QSqlRecord(); // appended to, never replaced
    QCOMPARE(f.store->selectAll(DbName::CamLogin, {"USERID", "ID"}, records), 0);
    QCOMPARE(records.size(), 4);
    QCOMPARE(records.at(1).value("ID").toString(), QString("c"));
    QCOMPARE(records.at(2).value("ID").toString(), QString("a"));
    // Rows come back as c, a, b, the order they were added, not sorted by ID; columns keep the
    // requested order, so USERID is at index 0.
    QCOMPARE(records.at(3).value("USERID").toString(), QString("user-b"));
    QCOMPARE(records.at(3).indexOf("USERID"), 0);
}

void TestDbStore::valuesRoundTripUnchanged_data()
{
    QTest::addColumn<QString>("value");
    // Each value would break a statement if it were spliced into SQL text; the empty string checks
    // that "" is stored as given and found again.
    QTest::newRow("quote") << "it's";
    QTest::newRow("comma and parenthesis") << "a,b (c)";
    QTest::newRow("statement") << "x'); delete from COM_SETTING; --";
    QTest::newRow("chinese") << "协同客户端";
    QTest::newRow("json") << "{\"k\":[1,2],\"s\":\"a'b\"}";
    QTest::newRow("empty") << "";
}

void TestDbStore::valuesRoundTripUnchanged()
{
    QFETCH(QString, value);
    DbFixture f;
    QVERIFY(f.ready);
    // The "other"/"admin" row is a bystander. For the "statement" value, SQL spliced from that
    // value would delete it, so the count of 2 and the final "keep" prove it survived.
    QCOMPARE(f.store->add(DbName::ComSetting, {{"TENANTID", "other"}, {"USERID", "admin"}, {"CONTENT", "keep"}}), 1);
    QCOMPARE(f.store->add(DbName::ComSetting, {{"TENANTID", value}, {"USERID", value}, {"CONTENT", value}}), 1);
    QCOMPARE(f.count("COM_SETTING"), 2);
    QCOMPARE(f.store->getStrValueByKey(DbName::ComSetting, value, value, DbName::Content), value);
    QSqlRecord record;
    QCOMPARE(f.store->select(DbName::ComSetting, {"CONTENT"}, {{"CONTENT", value}}, &record), 0);
    QCOMPARE(record.value(0).toString(), value);
    // A condition value only ever matches as a value.
    QCOMPARE(f.store->update(DbName::ComSetting, {{"USERID", value}}, {{"UPDATE_TIME", "2024-01-01 00:00:00"}}), 1);
    // Only the row whose USERID equals the value gets an UPDATE_TIME, so the bystander still has
    // none and the count is 1.
    QCOMPARE(f.scalar("select count(*) from COM_SETTING where UPDATE_TIME is not null").toInt(), 1);
    // The del by the same value removes only its own row; the bystander's CONTENT is read back
    // right after.
    QCOMPARE(f.store->del(DbName::ComSetting, {{"TENANTID", value}}), 1);
    QCOMPARE(f.store->getStrValueByKey(DbName::ComSetting, "other", "admin", DbName::Content), QString("keep"));
}

void TestDbStore::textStatusIsNumericForFilters()
{
    DbFixture f;
    QVERIFY(f.ready);
    QCOMPARE(f.store->add(DbName::TskDownload, {{"ID", "a"}, {"TASKID", "a"}, {"TENANTID", "t"}, {"USERID", "u"},
                                                 {"STATUS", "1"}, {"CREATED", "2024-01-01 00:00:00"}}),
             1);
    // STATUS is passed as text. The INTEGER column's affinity stores it as an integer, so the
    // status filters below, which compare numbers, find the row.
    QCOMPARE(f.store->update(DbName::TskDownload, {{"TASKID", "a"}}, {{"STATUS", "2"}}), 1);
    QCOMPARE(f.scalar("select typeof(STATUS) from TSK_DOWNLOAD").toString(), QString("integer"));
    // PRIORITY was not given, so it takes the schema default 0.
    QCOMPARE(f.scalar("select PRIORITY from TSK_DOWNLOAD").toInt(), 0);
    QCOMPARE(f.store->loadDownloadTaskTotalCountByStatus("t", "u", "2"), 1);
    QCOMPARE(f.store->loadDownloadTaskIdsByStatus("t", "u", "2"), QStringList{"a"});
}

void TestDbStore::getStrValueByKey()
{
    DbFixture f;
    QVERIFY(f.ready);
    // No row exists yet, so the lookup gives an empty string rather than an error.
    QCOMPARE(f.store->getStrValueByKey(DbName::ComSetting, DbName::ThemeTenant, DbName::AdminUser, DbName::Content),
             QString());
    QCOMPARE(f.store->add(DbName::ComSetting, {{"TENANTID", DbName::StartOnPowerTenant}, {"USERID", DbName::AdminUser},
                                                {"CONTENT", "1"}, {"UPDATE_TIME", "2024-01-01 00:00:00"}}),
             1);
    QCOMPARE(f.store->getStrValueByKey(DbName::ComSetting, DbName::StartOnPowerTenant, DbName::AdminUser, DbName::Content),
             QString("1"));
    QCOMPARE(f.store->getStrValueByKey(DbName::ComSetting, DbName::StartOnPowerTenant, "someone", DbName::Content),
             QString());
    // An unknown column name also yields an empty string, the same as no match.
    QCOMPARE(f.store->getStrValueByKey(DbName::ComSetting, DbName::StartOnPowerTenant, DbName::AdminUser, "NOPE"), QString());
}

void TestDbStore::transactionAndCommit()
{
    DbFixture f;
    QVERIFY(f.ready);
    QVERIFY(f.store->transaction());
    // A second transaction is refused while the first is open.
    QVERIFY(!f.store->transaction()); // one at a time on the connection
    QCOMPARE(f.store->add(DbName::CamLogin, {{"ID", "1"}}), 1);
    // The raw connection is separate, so the uncommitted row is not yet counted there.
    QCOMPARE(f.scalar("select count(*) from CAM_LOGIN").toInt(), 0); // not visible before the commit
    QVERIFY(f.store->commit());
    // With nothing open, a second commit fails.
    QVERIFY(!f.store->commit());
    QCOMPARE(f.count("CAM_LOGIN"), 1);
}

void TestDbStore::destructionClearsProcessPointer()
{
    // localDatabase is a global. The old value is saved and put back, so the test leaves it as it
    // found it for whatever else uses it.
    database *const previous = localDatabase;
    localDatabase = new database;
    // Deleting the store that localDatabase points to must reset the pointer to null.
    delete localDatabase;
    QCOMPARE(localDatabase, static_cast<database *>(nullptr));
    localDatabase = previous;

    // Another store's destruction leaves the pointer alone.
    {
        database other;
    }
    // The destruction of a store that localDatabase does not point to must leave it unchanged.
    QCOMPARE(localDatabase, previous);
}

// A QCoreApplication without GUI is enough for the Qt SQL driver the fixture uses.
QTEST_GUILESS_MAIN(TestDbStore)
#include "tst_dbstore.moc"
