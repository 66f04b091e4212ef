// The receiving side of the upload benchmark: the fake platform's upload endpoints, counting
// the chunk bytes without keeping them. Prints "PORT <n>" and serves until stdin closes.

#include "fakeplatformserver.h"
#include "fakeuploadplatform.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <unistd.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    FakePlatformServer server;
    server.setKeepBodies(false);
    FakeUploadPlatform platform(&server);
    platform.keepData = false;
    if (!server.start())
        return 1;
    // Chunks of the curl loop name no announced file: take them like the worker's.
    server.route("POST", QStringLiteral("/bench/upload2"), [](const FakePlatformServer::Request &r) {
        FakePlatformServer::Reply reply;
        reply.body = FakePlatformServer::multipartParts(r).isEmpty() ? R"({"code":1})" : R"({"code":0,"msg":"success"})";
        return reply;
    });
    QTextStream(stdout) << "PORT " << server.port() << Qt::endl;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}
