#include "installplatform.h"

#ifdef Q_OS_WIN

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>

namespace {

class WindowsInstallPlatform : public InstallPlatform
{
public:
    QString registeredProtocolProgram() const override
    {
        const QSettings protocol(QStringLiteral("HKEY_CLASSES_ROOT\\eKOLT"), QSettings::NativeFormat);
        return QDir::fromNativeSeparators(protocol.value(QStringLiteral("URL Protocol")).toString());
    }

    void prepareRegistrationScript(QProcess &process, const QString &scriptPath,
                                   const QString &launcherPath) const override
    {
        Q_UNUSED(launcherPath) // the script finds Launcher.exe beside its own data folder
        // cmd.exe parses its whole command line again, so the script's folder goes in as the
        // working directory and only the fixed file name reaches the command line. The full
        // path keeps a cmd.exe in the program folder from being picked up.
        const QString systemRoot = qEnvironmentVariable("SystemRoot", QStringLiteral("C:\\Windows"));
        process.setProgram(QDir::toNativeSeparators(systemRoot + QStringLiteral("/System32/cmd.exe")));
        process.setArguments({QStringLiteral("/d"), QStringLiteral("/c"),
                              QStringLiteral(".\\") + QFileInfo(scriptPath).fileName()});
        process.setWorkingDirectory(QFileInfo(scriptPath).absolutePath());
    }

    bool writeLogOnStart(const QString &installProgram) override
    {
        QSettings run(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"),
                      QSettings::Registry64Format);
        run.setValue(QStringLiteral("install"), QDir::toNativeSeparators(installProgram));
        run.sync();
        return run.status() == QSettings::NoError;
    }
};

} // namespace

std::unique_ptr<InstallPlatform> createInstallPlatform()
{
    return std::make_unique<WindowsInstallPlatform>();
}

#endif
