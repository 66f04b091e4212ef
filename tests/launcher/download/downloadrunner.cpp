// Runs the download manager of a login over an existing task database until every task of the
// user has finished, as Launcher would after the login. Used by the kill-and-resume test.
//
// downloadrunner <database file> <platform base address> <tenant> <user>
// The download folder is the desktop folder of $HOME.

#include "database/database.h"
#include "download/downloadmanager.h"
#include "global.h"
#include "loginuser.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: downloadrunner <database> <base address> <tenant> <user>\n");
        return 2;
    }
    if (!localDatabase->open(args[1]))
        return 3;
    hostAddress = args[2];
    loginUser->tenantId = args[3];
    loginUser->userId = args[4];
    workMode = 1;

    DownloadManager manager(nullptr);
    manager.init();
    std::printf("started\n");
    std::fflush(stdout);

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        const int open = localDatabase->loadDownloadTaskTotalCountByStatus(args[3], args[4], QStringLiteral("0,1,2,3,4"));
        if (open == 0) {
            std::printf("all finished\n");
            std::fflush(stdout);
            app.quit();
        }
    });
    poll.start(100);
    return app.exec();
}
