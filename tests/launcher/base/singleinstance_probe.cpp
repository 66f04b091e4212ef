// Helper program for the single-instance tests.
//   singleinstance_probe listen <key>             prints "LISTENING <server name>", then
//                                                 "MSG:<text>" for every message; exits 3 when
//                                                 another instance already listens, 4 (after
//                                                 "FAILED <reason>") when it cannot listen
//   singleinstance_probe send <key> <text> [ms]   exits 0 when the text was delivered, else 1
//   singleinstance_probe ending <server name>     an instance that is ending: listens on the
//                                                 name, prints "LISTENING <path>", takes one
//                                                 connection and exits without answering it

#include "singleinstance.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    QTextStream out(stdout);
    out.setCodec("UTF-8");

    SingleInstance instance(args.at(2));
    if (args.at(1) == QLatin1String("listen")) {
        switch (instance.acquire()) {
        case SingleInstance::Status::OtherInstance:
            out << "RUNNING\n";
            return 3;
        case SingleInstance::Status::Failed:
            out << "FAILED " << instance.errorString() << '\n';
            return 4;
        case SingleInstance::Status::Listening:
            break;
        }
        QObject::connect(&instance, &SingleInstance::messageReceived, [&out](const QString &message) {
            out << "MSG:" << message << '\n';
            out.flush();
        });
        out << "LISTENING " << instance.serverName() << '\n';
        out.flush();
        return app.exec();
    }
    if (args.at(1) == QLatin1String("ending")) {
        QLocalServer server;
        if (!server.listen(args.at(2)))
            return 4;
        out << "LISTENING " << server.fullServerName() << '\n';
        out.flush();
        server.waitForNewConnection(-1);
        delete server.nextPendingConnection();
        return 0;
    }
    if (args.at(1) == QLatin1String("send") && args.size() >= 4) {
        const int timeout = args.size() >= 5 ? args.at(4).toInt() : 5000;
        return instance.sendMessage(args.at(3), timeout) ? 0 : 1;
    }
    return 2;
}
