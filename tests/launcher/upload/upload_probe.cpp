// A Launcher stand-in in a child process, on a task database and a platform address.
//
//   upload_probe <database> <platform> <token>
//       Runs the waiting uploads as Launcher does after a login and exits when none is left:
//       0 when every task finished, 1 otherwise.
//   upload_probe <database> <platform> <token> import <folder>
//       Submits the files of the folder as the import dialog does, in submissions of 25 (the
//       first reserved at once, the others by the submit loop), prints "submitted <n>" with the
//       number the dialog would announce, then "rows <n>" whenever the number of its rows has
//       grown. Runs until it is killed.

#include "database/database.h"
#include "global.h"
#include "loginuser.h"
#include "upload/uploadmanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include <cstdio>

namespace {

// Returns the number of tasks the submissions report as written (what the dialog's toast counts).
int submitFolder(UploadManager &manager, const QString &folder)
{
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    int submitted = 0;
    for (int first = 0; first < files.size(); first += 25) {
        QJsonArray items;
        for (const QFileInfo &file : files.mid(first, 25))
            items.append(QJsonObject{{"id", file.fileName()},
                                     {"type", 0},
                                     {"fileName", file.fileName()},
                                     {"filePath", file.absoluteFilePath()}});
        const QJsonObject submission{{"path", "公共资源"},
                                     {"targetFolderId", "folder-1"},
                                     {"totalSubmitCount", files.size()},
                                     {"uploadTaskList", items}};
        const QJsonObject report =
            first == 0 ? manager.submitUploadTask(submission) : manager.submitUploadTaskToWait(submission);
        submitted += report.value("submitted").toInt();
    }
    return submitted;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4 || !localDatabase->open(args.at(1)))
        return 2;
    hostAddress = args.at(2);
    strUploadToken = args.at(3);
    loginUser->tenantId = QStringLiteral("T1");
    loginUser->userId = QStringLiteral("U1");
    loginUser->userName = QStringLiteral("alice");
    workMode = 1;
    // One upload at a time unless the test asks for more.
    maxUploadTaskCount = qMax(1, qEnvironmentVariableIntValue("UPLOAD_PROBE_SLOTS"));
    retryUploadMaxCount = 0;

    UploadManager manager(nullptr);
    QTimer poll;
    if (args.size() == 6 && args.at(4) == QLatin1String("import")) {
        loopWaitUploadTaskTimeInSec = configLoopWaitUploadTaskTimeInSec = 1;
        std::printf("submitted %d\n", submitFolder(manager, args.at(5)));
        std::fflush(stdout);
        int reported = -1;
        QObject::connect(&poll, &QTimer::timeout, &app, [&] {
            const int rows = localDatabase->loadUploadTaskTotalCountByStatus(QStringLiteral("T1"), QStringLiteral("U1"),
                                                                             QStringLiteral("1,2"));
            if (rows > reported) {
                reported = rows;
                std::printf("rows %d\n", rows);
                std::fflush(stdout);
            }
        });
        poll.start(20);
        return app.exec();
    }

    manager.init();
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (manager.taskCount() > 0)
            return;
        const int open = localDatabase->loadUploadTaskTotalCountByStatus(QStringLiteral("T1"), QStringLiteral("U1"),
                                                                         QStringLiteral("1,2,3,4,5"));
        app.exit(open == 0 ? 0 : 1);
    });
    poll.start(100);
    return app.exec();
}
