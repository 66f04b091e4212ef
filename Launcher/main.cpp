#include "global.h"
#include "launchersettings.h"
#include "singleinstance.h"

#include <QApplication>
#include <QDebug>
#include <QFileInfo>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    const QString argStrParam = args.join(QString());
    qDebug() << "window main argStrParam:" << argStrParam;

    SingleInstance instance;
    if (instance.isRunning()) {
        if (!argStrParam.isEmpty())
            return instance.sendMessage(argStrParam, 5000) ? 0 : 1;
        return 0;
    }

    setProgramPaths(QCoreApplication::applicationDirPath());
    if (!QFileInfo::exists(iniFilePath)) {
        qWarning() << "Launcher.ini file is not exists";
        return -1;
    }
    if (!readLauncherSettings(iniFilePath))
        return -1;
    return 0;
}
