#include "singleinstance.h"

#include <QGuiApplication>
#include <QStringList>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    const QString launchParams = args.join(QString());

    // A second start hands its launch parameters to the running viewer.
    SingleInstance instance;
    if (instance.isRunning())
        return instance.sendMessage(launchParams, 5000) ? 0 : 1;
    return 0;
}
