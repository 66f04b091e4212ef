#pragma once

#include <QString>

#include <memory>

class QProcess;

// File names of the install tree that differ between the platforms.
namespace InstallFiles {
#ifdef Q_OS_WIN
inline const QString Launcher = QStringLiteral("Launcher.exe");
inline const QString Install = QStringLiteral("install.exe");
inline const QString ProtocolScript = QStringLiteral("eKOLTProtocol.bat");
// Only names with a suffix are applied from an update folder, as the Windows programs carry one.
inline const QString UpdateNameFilter = QStringLiteral("*.*");
#else
inline const QString Launcher = QStringLiteral("Launcher");
inline const QString Install = QStringLiteral("install");
inline const QString ProtocolScript = QStringLiteral("eKOLTProtocol.sh");
// Programs carry no suffix here, so a "*.*" filter would never apply an update of Launcher.
inline const QString UpdateNameFilter = QStringLiteral("*");
#endif
inline const QString UpdateFolder = QStringLiteral("LauncherUpdate");
} // namespace InstallFiles

// What the install program asks of the system: where the ekolt URL scheme points, how the
// registration script is run, and the entry that runs install at log-on. The registry and
// cmd.exe on Windows; a scheme-handler desktop entry, /bin/sh and XDG autostart elsewhere.
class InstallPlatform
{
public:
    virtual ~InstallPlatform() = default;

    // The program the ekolt scheme is registered for, with "/" separators; empty when none.
    virtual QString registeredProtocolProgram() const = 0;

    // Sets up process to run the registration script for launcherPath. The script's path is
    // never part of a command line that a shell parses.
    virtual void prepareRegistrationScript(QProcess &process, const QString &scriptPath,
                                           const QString &launcherPath) const = 0;

    // Makes the system run installProgram at every log-on; false when that could not be written.
    virtual bool writeLogOnStart(const QString &installProgram) = 0;
};

std::unique_ptr<InstallPlatform> createInstallPlatform();
