// Runs the waiting uploads of a task database against a platform address, as Launcher does
// after a login, and exits when none is left: 0 when every task finished, 1 otherwise.
// Arguments: database file, platform base address, upload token.

#include "database/database.h"
#include "global.h"
#include "loginuser.h"
#include "upload/uploadmanager.h"

#include <QCoreApplication>
#include <QTimer>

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
    maxUploadTaskCount = 1;
    retryUploadMaxCount = 0;

    UploadManager manager(nullptr);
    manager.init();
    QTimer poll;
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
