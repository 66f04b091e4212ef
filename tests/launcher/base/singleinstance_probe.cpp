// Helper program for the single-instance tests.
//   singleinstance_probe listen <key>             prints "LISTENING <server name>", then
//                                                 "MSG:<text>" for every message; exits 3 when
//                                                 another instance already listens, 4 (after
//                                                 "FAILED <reason>") when it cannot listen
//   singleinstance_probe send <key> <text> [ms]   exits 0 when the text was delivered, else 1

#include "singleinstance.h"

#include <QCoreApplication>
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
    if (args.at(1) == QLatin1String("send") && args.size() >= 4) {
        const int timeout = args.size() >= 5 ? args.at(4).toInt() : 5000;
        return instance.sendMessage(args.at(3), timeout) ? 0 : 1;
    }
    return 2;
}
