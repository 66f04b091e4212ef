// The sending side of the upload benchmark: one upload task for the given file, run by the real
// manager and worker against the given platform address. Prints the seconds it took and the
// process's resident memory before and at its peak.

#include "database/database.h"
#include "global.h"
#include "loginuser.h"
#include "procstatus.h"
#include "testinstalltree.h"
#include "upload/uploadmanager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>
#include <QTimer>
#include <QUuid>

namespace {


} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        QTextStream(stderr) << "usage: upload_bench FILE PLATFORM_URL\n";
        return 2;
    }
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    TestInstallTree tree;
    if (!tree.copyShippedDatabase() || !localDatabase->open(tree.databasePath()))
        return 2;
    const QFileInfo file(args.at(1));
    // A task id of its own per run: the receiver would take a known id for a file it holds and
    // the worker would send nothing.
    const QString taskId = QStringLiteral("bench-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        raw.setDatabaseName(tree.databasePath());
        raw.open();
        QSqlQuery q(raw);
        q.prepare(QStringLiteral(
            "insert into TSK_UPLOAD (ID,TYPE,SCPINID,PATH,ISVASEPARATE,PARENTID,RESOURCEID,RESOURCENAME,CCID,BATCHID,"
            "STATUS,FILENAME,FILEPATH,FILESIZE,UPLOADEDSIZE,CREATED,DOMAINTYPE,TARGETFOLDERID,TENANTID,CREATEUSERID,"
            "RELATIVEFOLDER,SOURCE,DOMAINID,FILENAMERULE,DESTFILEPATH,DESTUNCPATH,DESTRELATIVEPATH,STORAGETYPE,ISOSS,"
            "EXTENSIONINFO,TAGS,METADATAINFO,LASTMODIFIED) values (?,0,'s','p',0,'','r','n','c','b',2,?,?,?,0,"
            "'2026-12-14 10:00:00',0,'f','T1','U1','','Launcher','',1,'/d','u','r',0,0,'{}','','',?)"));
        q.addBindValue(taskId);
        q.addBindValue(file.fileName());
        q.addBindValue(file.absoluteFilePath());
        q.addBindValue(file.size());
        // As a submission records it: the worker sends only the file recorded.
        q.addBindValue(QString::number(file.lastModified().toSecsSinceEpoch()));
        if (!q.exec())
            return 2;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));

    hostAddress = args.at(2);
    strUploadToken = QStringLiteral("bench-token");
    loginUser->tenantId = QStringLiteral("T1");
    loginUser->userId = QStringLiteral("U1");
    workMode = 1;
    maxUploadTaskCount = 1;
    retryUploadMaxCount = 0;

    const qint64 rssBefore = procStatusKb("VmRSS");
    UploadManager manager(nullptr);
    QElapsedTimer clock;
    clock.start();
    manager.startUpload(taskId);
    QTimer poll;
    int result = 1;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (manager.taskCount() > 0)
            return;
        QSqlQuery q(QSqlDatabase::database());
        q.prepare(QStringLiteral("select STATUS from TSK_UPLOAD where ID=?"));
        q.addBindValue(taskId);
        q.exec();
        result = q.next() && q.value(0).toInt() == 6 ? 0 : 1;
        app.quit();
    });
    poll.start(5);
    app.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    QTextStream out(stdout);
    out << "worker_seconds " << QString::number(seconds, 'f', 3) << '\n'
        << "worker_rss_before_kb " << rssBefore << '\n'
        << "worker_peak_rss_kb " << procStatusKb("VmHWM") << '\n'
        << "worker_status " << (result == 0 ? "finished" : "failed") << Qt::endl;
    return result;
}
