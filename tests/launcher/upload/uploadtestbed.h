/*
 * Sets up the upload side of a test in one object. On construction it copies the shipped task
 * database into a test install tree and reopens the process-wide localDatabase on that copy. It
 * also opens a second raw SQLite connection to the same file, starts the fake platform server, and
 * aims the global host, upload token, login user and upload limits at them. ready becomes true
 * only when every step succeeded, so a test should check it first. Tests then write input files
 * with makeFile, seed TSK_UPLOAD rows with insertTask, and read columns back with value and
 * rowCount on the raw connection.
 */
#pragma once

#include "database/database.h"
#include "fakeplatformserver.h"
#include "fakeuploadplatform.h"
#include "global.h"
#include "loginuser.h"
#include "testinstalltree.h"
#include "webnet.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariantMap>

inline const QString kUploadTokenPath = QStringLiteral("/resourceconfigservice/api/resource/file/getSuperUploadToken");

// The upload side of a test: a fresh copy of the shipped task database opened as the
// process-wide store, the fake platform with its upload endpoints, a logged-in user, and a
// folder for the files to upload.
class UploadTestBed
{
public:
    static constexpr const char *kToken = "upload-token-7f3a";

    // Members are built in declaration order, so server exists before platform takes its address.
    // Each failing step returns early and leaves ready false, and the global settings after that
    // step are then not applied.
    UploadTestBed()
        : platform(&server)
    {
        if (!tree.isValid() || !tree.copyShippedDatabase() || !files.isValid() || !server.start())
            return;
        // A fresh store on this bed's copy: the process-wide one opens only once.
        delete localDatabase;
        localDatabase = new database;
        // If the copy cannot be opened, the bed stays not ready, with localDatabase pointing at
        // the new, unopened store.
        if (!localDatabase->open(tree.databasePath()))
            return;
        // A second named connection on the same file lets the test read and write TSK_UPLOAD
        // directly, outside the database class. The destructor removes it by this name.
        raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("uploadraw"));
        raw.setDatabaseName(tree.databasePath());
        if (!raw.open())
            return;
        hostAddress = server.baseUrl();
        strUploadToken = QString::fromLatin1(kToken);
        loginUser->tenantId = QStringLiteral("T1");
        loginUser->userId = QStringLiteral("U1");
        loginUser->userName = QStringLiteral("alice");
        loginUser->showUserName = QStringLiteral("Alice");
        uploaderUserName = loginUser->userName;
        uploaderShowUserName = loginUser->showUserName;
        workMode = 1;
        maxUploadTaskCount = 3;
        // Unlike the probe process, which sets 0, this sets -1.
        retryUploadMaxCount = -1; // no automatic restarts unless a test asks for them
        WebNet::setTimeoutCapForTesting(0);
        ready = true;
    }
    ~UploadTestBed()
    {
        // The handle is emptied before removeDatabase, because Qt warns when a connection is
        // removed while a QSqlDatabase object still refers to it.
        raw.close();
        raw = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("uploadraw"));
    }

    // The output is deterministic: the same size and seed always give the same bytes, so a test
    // can rebuild the expected content. Whole 32-bit words are filled first, then the remaining
    // size%4 bytes one at a time. For example, size 10 fills two words (8 bytes), then bytes 8 and
    // 9. The size is cast to int, so it must fit in one.
    static QByteArray randomBytes(qint64 size, quint32 seed = 7)
    {
        QByteArray data(int(size), Qt::Uninitialized);
        QRandomGenerator generator(seed);
        auto *words = reinterpret_cast<quint32 *>(data.data());
        generator.fillRange(words, int(size / 4));
        for (qint64 i = size / 4 * 4; i < size; ++i)
            data[int(i)] = char(generator.generate());
        return data;
    }

    // Returns the path even when the file could not be opened. A failure then shows only as a
    // missing or empty file.
    QString makeFile(const QString &name, const QByteArray &data) const
    {
        const QString path = files.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(data);
        return path;
    }

    // One TSK_UPLOAD row of the logged-in user, reserved (destination set) and waiting unless
    // the columns say otherwise.
    bool insertTask(const QString &id, const QString &filePath, const QVariantMap &columns = {})
    {
        // Defaults are keyed by column name. A key in columns replaces a default or adds a column.
        // FILESIZE and LASTMODIFIED are read from the file at insert time, so the file should
        // exist first; a missing file gives size 0.
        QVariantMap row{{QStringLiteral("ID"), id},
                        {QStringLiteral("TYPE"), 0},
                        {QStringLiteral("SCPINID"), QStringLiteral("scp1")},
                        {QStringLiteral("PATH"), QStringLiteral("\\公共资源\\A")},
                        {QStringLiteral("ISVASEPARATE"), 0},
                        {QStringLiteral("PARENTID"), QString()},
                        {QStringLiteral("RESOURCEID"), QStringLiteral("res-") + id},
                        {QStringLiteral("RESOURCENAME"), QStringLiteral("name ") + id},
                        {QStringLiteral("CCID"), QStringLiteral("视音频")},
                        {QStringLiteral("BATCHID"), QStringLiteral("batch-") + id},
                        {QStringLiteral("STATUS"), 2},
                        {QStringLiteral("FILENAME"), QFileInfo(filePath).fileName()},
                        {QStringLiteral("FILEPATH"), filePath},
                        {QStringLiteral("FILESIZE"), QFileInfo(filePath).size()},
                        {QStringLiteral("LASTMODIFIED"),
                         QString::number(QFileInfo(filePath).lastModified().toSecsSinceEpoch())},
                        {QStringLiteral("UPLOADEDSIZE"), 0},
                        {QStringLiteral("TAGS"), QString()},
                        {QStringLiteral("METADATAINFO"), QString()},
                        {QStringLiteral("TASKINFO"), QString()},
                        {QStringLiteral("EXTENSIONINFO"), QStringLiteral("{}")},
                        {QStringLiteral("CREATED"), QStringLiteral("2026-12-14 10:00:00")},
                        {QStringLiteral("DOMAINTYPE"), 0},
                        {QStringLiteral("TARGETFOLDERID"), QStringLiteral("folder-1")},
                        {QStringLiteral("TENANTID"), QStringLiteral("T1")},
                        {QStringLiteral("CREATEUSERID"), QStringLiteral("U1")},
                        {QStringLiteral("RELATIVEFOLDER"), QString()},
                        {QStringLiteral("SOURCE"), QStringLiteral("Launcher")},
                        {QStringLiteral("DOMAINID"), QString()},
                        {QStringLiteral("FILENAMERULE"), 1},
                        {QStringLiteral("DESTFILEPATH"), QStringLiteral("/media/2026")},
                        {QStringLiteral("DESTUNCPATH"), QStringLiteral("\\\\storage\\media\\2026")},
                        {QStringLiteral("DESTRELATIVEPATH"), QStringLiteral("2026")},
                        {QStringLiteral("STORAGETYPE"), 0},
                        {QStringLiteral("ISOSS"), 0}};
        for (auto it = columns.cbegin(); it != columns.cend(); ++it)
            row.insert(it.key(), it.value());
        // There is one placeholder per column. QVariantMap keys and values iterate in the same
        // sorted order, so the column list and the bound values line up.
        QStringList marks;
        for (int i = 0; i < row.size(); ++i)
            marks << QStringLiteral("?");
        QSqlQuery q(raw);
        q.prepare(QStringLiteral("insert into TSK_UPLOAD (%1) values (%2)")
                      .arg(QStringList(row.keys()).join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
        // Like the manager, store empty text as '' rather than NULL.
        for (const QVariant &v : row)
            q.addBindValue(v.type() == QVariant::String && v.toString().isNull() ? QVariant(QLatin1String("")) : v);
        // Returns false on any SQL error, for example an unknown column name passed in columns.
        return q.exec();
    }

    // column is pasted into the SQL text, not bound, so it must name a real column. A missing row
    // or a failed query returns an invalid QVariant.
    QVariant value(const QString &id, const QString &column)
    {
        QSqlQuery q(raw);
        q.prepare(QStringLiteral("select %1 from TSK_UPLOAD where ID=?").arg(column));
        q.addBindValue(id);
        if (!q.exec() || !q.next())
            return QVariant();
        return q.value(0);
    }
    // -1 marks a failed query, which keeps it apart from an empty table's 0.
    int rowCount()
    {
        QSqlQuery q(raw);
        return q.exec(QStringLiteral("select count(*) from TSK_UPLOAD")) && q.next() ? q.value(0).toInt() : -1;
    }

    TestInstallTree tree;
    QTemporaryDir files;
    FakePlatformServer server;
    FakeUploadPlatform platform;
    QSqlDatabase raw;
    bool ready = false;
};
