/*
 * Builds the platform-specific install services and hands them, with the program's own folder, to
 * Installer::run.
 */
#include "installer.h"
#include "installplatform.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const std::unique_ptr<InstallPlatform> platform = createInstallPlatform();
    Installer::run(QCoreApplication::applicationDirPath(), *platform);
    return 0;
}
