#include "installplatform.h"

#include "desktopentry.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

// The desktop's own conventions: the ekolt scheme is handled by a desktop entry in the user's
// applications folder (written by the registration script), and install runs at log-on
// through an XDG autostart entry.

namespace {

// Written by data/eKOLTProtocol.sh; the two must agree on this name.
const QString kSchemeHandlerEntry = QStringLiteral("ekolt-launcher.desktop");
const QString kSchemeMimeType = QStringLiteral("x-scheme-handler/ekolt");
const QString kAutostartEntry = QStringLiteral("ekolt-install.desktop");

class XdgInstallPlatform : public InstallPlatform
{
public:
    QString registeredProtocolProgram() const override
    {
        const QString entry = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation)
                              + QLatin1Char('/') + kSchemeHandlerEntry;
        const QMap<QString, QString> values = DesktopEntry::readGroup(entry);
        const QStringList mimeTypes = values.value(QStringLiteral("MimeType")).split(QLatin1Char(';'));
        if (!mimeTypes.contains(kSchemeMimeType))
            return QString();
        const QString exec = values.value(QStringLiteral("Exec"));
        const QString program = DesktopEntry::splitExec(exec).value(0);
        // An entry of another form (a quoted plain path, as earlier versions wrote) is written
        // again: some openers cannot start it.
        if (program.isEmpty() || exec != DesktopEntry::execValue(program, QStringLiteral("%u")))
            return QString();
        // A path that xdg-open cannot take is reached through a link (see the script).
        const QFileInfo info(program);
        return info.isSymLink() ? info.symLinkTarget() : program;
    }

    void prepareRegistrationScript(QProcess &process, const QString &scriptPath,
                                   const QString &launcherPath) const override
    {
        process.setProgram(QStringLiteral("/bin/sh"));
        process.setArguments({scriptPath, launcherPath});
    }

    bool writeLogOnStart(const QString &installProgram) override
    {
        const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                             + QStringLiteral("/autostart/") + kAutostartEntry;
        const QString text = QStringLiteral("[Desktop Entry]\n"
                                            "Type=Application\n"
                                            "Name=install\n"
                                            "Exec=%1\n"
                                            "Terminal=false\n"
                                            "NoDisplay=true\n")
                                 .arg(DesktopEntry::execValue(installProgram));
        bool written = false;
        if (!DesktopEntry::writeIfChanged(path, text, &written)) {
            qWarning() << "log-on start entry not written:" << path;
            return false;
        }
        qDebug() << (written ? "log-on start entry written:" : "log-on start entry up to date:") << path;
        return true;
    }
};

} // namespace

std::unique_ptr<InstallPlatform> createInstallPlatform()
{
    return std::make_unique<XdgInstallPlatform>();
}
