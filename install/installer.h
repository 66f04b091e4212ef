#pragma once

#include <QString>
#include <QStringList>

class InstallPlatform;

// One run of the install program over the program folder that holds it. The install root is
// the program folder's parent.
namespace Installer {

// The argument an install-mode start hands to Launcher.
inline const QString kStartArgument = QStringLiteral("install exe start Launcher arguments");

// Update mode when the program folder holds an update that can run, install mode otherwise.
void run(const QString &programFolder, InstallPlatform &platform);

// True when the update folder holds files to copy and both it and the program folder take
// changes, so that the update folder is gone after the update. Logs why an update folder that
// is there does not run; its files are then left for a later attempt.
bool updateCanRun(const QString &programFolder);

// Applies the update folder's regular files to the program folder, then starts Launcher with no
// arguments.
void runUpdateMode(const QString &programFolder);

// Registers the URL protocol and the log-on start entry, and starts Launcher when the
// start-on-power setting is "1".
void runInstallMode(const QString &programFolder, InstallPlatform &platform);

// True when the ekolt scheme already names this program folder's Launcher, or the
// registration script ran to a clean end within its time limits.
bool execKOLTProtocolBat(const QString &programFolder, InstallPlatform &platform);

// Copies each regular file of the update folder over the file of that name in the program
// folder, then removes the update folder; a file that could not be copied keeps its old version.
// False when one was kept.
bool applyUpdate(const QString &programFolder);

} // namespace Installer
