// The shared-storage mount program: its start with the storage credentials in its own
// environment, its remote-control credentials, mounting and unmounting.

#include "baseslotsclass.h"

#include "global.h"
#include "webnet.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QThread>

#ifdef Q_OS_LINUX
#include <QFile>
#include <QFileInfo>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>
#endif

bool rcloneCanMount = false;
bool rcloneConfigCreated = false;
bool rcloneIsMounted = false;

namespace {

quint16 s_remoteControlPort = 5572;
constexpr int kRemoteControlWaitMs = 5000;

QString randomToken()
{
    quint32 words[6];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(words), sizeof words).toBase64(QByteArray::Base64UrlEncoding
                                                                               | QByteArray::OmitTrailingEquals));
}

// Waits until something accepts connections on the remote-control port, or the process ends.
bool waitForRemoteControl(QProcess *process, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (process->state() == QProcess::NotRunning)
            return false;
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, s_remoteControlPort);
        if (probe.waitForConnected(200)) {
            probe.disconnectFromHost();
            return true;
        }
        process->waitForFinished(100);
    }
    return false;
}

// The environment variable that names the program folder of the Launcher that started a mount
// program: a start tells its own leftovers from another installation's mount program by it.
const QString kMountOwnerVariable = QStringLiteral("LAUNCHER_MOUNT_FOLDER");

// The mount program's process: on Linux it ends with the Launcher that started it, however that
// ends (退出, a crash, SIGKILL). The kernel sends it SIGTERM then, on which rclone unmounts what
// it mounted and ends.
class MountProgramProcess : public QProcess
{
public:
    using QProcess::QProcess;

protected:
    void setupChildProcess() override
    {
#ifdef Q_OS_LINUX
        // In the child, between fork and exec: a Launcher that ended in between is not there to
        // be watched any more.
        if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != m_launcher)
            ::_exit(1);
#endif
    }

private:
#ifdef Q_OS_LINUX
    const pid_t m_launcher = ::getpid();
#endif
};

#ifdef Q_OS_LINUX
QByteArray procFile(const QString &pid, const char *name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid, QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool processGone(const QString &pid)
{
    const QByteArray stat = procFile(pid, "stat");
    const int end = stat.lastIndexOf(')');
    return end < 0 || stat.mid(end + 2, 1) == "Z";
}

// Mount programs that a Launcher of this program folder started for this account on this
// remote-control port and that outlived it: the command line Launcher gives, the remote-control
// credentials in the environment, this folder as their owner (an earlier Launcher named none: its
// mount program counts once it has been orphaned), and no running Launcher as their parent.
QStringList leftoverMountPrograms(quint16 port)
{
    const QList<QByteArray> command{"rclone", "rcd", QStringLiteral("--rc-addr=127.0.0.1:%1").arg(port).toLatin1(), ""};
    const QByteArray owner = (kMountOwnerVariable + QLatin1Char('=') + appPath).toUtf8();
    const QByteArray anyOwner = (kMountOwnerVariable + QLatin1Char('=')).toUtf8();
    const QString self = QString::number(QCoreApplication::applicationPid());
    QStringList found;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs);
    for (const QString &pid : pids) {
        if (pid == self || QFileInfo(QStringLiteral("/proc/") + pid).ownerId() != ::getuid())
            continue;
        if (procFile(pid, "cmdline").split('\0') != command)
            continue;
        const QList<QByteArray> environment = procFile(pid, "environ").split('\0');
        bool user = false;
        bool password = false;
        QByteArray named; // the owner entry, when there is one
        for (const QByteArray &entry : environment) {
            user = user || entry.startsWith("RCLONE_RC_USER=");
            password = password || entry.startsWith("RCLONE_RC_PASS=");
            if (entry.startsWith(anyOwner))
                named = entry;
        }
        if (!user || !password || (!named.isEmpty() && named != owner))
            continue;
        const QByteArray stat = procFile(pid, "stat");
        const QString parent = QString::fromLatin1(stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(1));
        if (parent == self || QFileInfo(QStringLiteral("/proc/%1/exe").arg(parent)).symLinkTarget().endsWith(
                                  QLatin1String("/Launcher")))
            continue;
        // One that names no owner outlived the program that started it only once the system or
        // the user's service manager has taken it over.
        if (named.isEmpty() && parent != QLatin1String("1") && procFile(parent, "comm").trimmed() != "systemd")
            continue;
        found.append(pid);
    }
    return found;
}

// Ends the mount programs an earlier Launcher left running: they hold the remote-control port,
// and a new mount program could not listen on it.
void endLeftoverMountPrograms(quint16 port)
{
    for (const QString &pid : leftoverMountPrograms(port)) {
        qWarning() << "the mount program" << pid << "of an earlier Launcher still runs; it is ended";
        for (const int signal : {SIGTERM, SIGKILL}) {
            if (::kill(pid_t(pid.toLongLong()), signal) != 0)
                break;
            QDeadlineTimer deadline(kRemoteControlWaitMs);
            while (!processGone(pid) && !deadline.hasExpired())
                QThread::msleep(20);
            if (processGone(pid))
                break;
        }
    }
}
#endif

} // namespace

QString mountProgramName(const QString &architecture)
{
    return architecture.contains(QLatin1String("x86")) ? QStringLiteral("tm_mount_intel")
                                                       : QStringLiteral("tm_mount_arm");
}

bool BaseSlotsClass::openRcloneServer()
{
    // The storage credentials go only into the mount program's own environment: no other
    // child of Launcher (the viewer, a restarted Launcher, a program the desktop opens)
    // inherits them.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (mountType == QLatin1String("s3")) {
        if (mountS3AccessKeyId.isEmpty()) {
            qWarning() << "set access_key_id fail";
            return false;
        }
        if (mountS3SecretAccessKey.isEmpty()) {
            qWarning() << "set secret_access_key fail";
            return false;
        }
        environment.insert(QStringLiteral("RCLONE_S3_ACCESS_KEY_ID"), mountS3AccessKeyId);
        environment.insert(QStringLiteral("RCLONE_S3_SECRET_ACCESS_KEY"), mountS3SecretAccessKey);
    } else if (mountType == QLatin1String("smb") || mountType == QLatin1String("cifs")) {
        if (mountSmbUser.isEmpty()) {
            qWarning() << "set smb_user fail";
            return false;
        }
        if (mountSmbHost.isEmpty()) {
            qWarning() << "set smb_host fail";
            return false;
        }
        environment.insert(QStringLiteral("RCLONE_SMB_USER"), mountSmbUser);
        environment.insert(QStringLiteral("RCLONE_SMB_HOST"), mountSmbHost);
    }

    if (m_rcloneProcess && m_rcloneProcess->state() != QProcess::NotRunning)
        return true; // this run's mount program already answers with this run's credentials

    if (WebNet::mountControlUser().isEmpty() || WebNet::mountControlPassword().isEmpty())
        WebNet::setMountControlCredentials(randomToken(), randomToken());
    // The remote-control credentials travel in the environment too, never on the command line.
    environment.insert(QStringLiteral("RCLONE_RC_USER"), WebNet::mountControlUser());
    environment.insert(QStringLiteral("RCLONE_RC_PASS"), WebNet::mountControlPassword());
    environment.insert(kMountOwnerVariable, appPath);
#ifdef Q_OS_LINUX
    endLeftoverMountPrograms(s_remoteControlPort);
#endif

    const QString program = appPath + QLatin1Char('/') + mountProgramName(cpuArch);
    const QStringList arguments{QStringLiteral("rcd"),
                                QStringLiteral("--rc-addr=127.0.0.1:%1").arg(s_remoteControlPort)};
    qDebug() << "open mount server command:" << program << arguments.join(QLatin1Char(' '));

    delete m_rcloneProcess;
    m_rcloneProcess = new MountProgramProcess(this);
    m_rcloneProcess->setProcessEnvironment(environment);
    m_rcloneProcess->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_rcloneProcess->setStandardOutputFile(QProcess::nullDevice());
    m_rcloneProcess->start(program, arguments);
    if (!m_rcloneProcess->waitForStarted(kRemoteControlWaitMs)) {
        qWarning() << "open mount server fail:" << m_rcloneProcess->errorString();
        return false;
    }
    // Configure or mount only once the server listens; the first call would race it otherwise.
    if (!waitForRemoteControl(m_rcloneProcess, kRemoteControlWaitMs)) {
        qWarning() << "mount server does not answer on port" << s_remoteControlPort;
        return m_rcloneProcess->state() != QProcess::NotRunning;
    }
    return true;
}

void BaseSlotsClass::stopRcloneServer()
{
    if (!m_rcloneProcess || m_rcloneProcess->state() == QProcess::NotRunning)
        return;
    m_rcloneProcess->terminate();
    if (!m_rcloneProcess->waitForFinished(3000)) {
        m_rcloneProcess->kill();
        m_rcloneProcess->waitForFinished(1000);
    }
}

bool BaseSlotsClass::canMountRclone()
{
    return rcloneCanMount;
}

void BaseSlotsClass::setMountControlPortForTesting(quint16 port)
{
    s_remoteControlPort = port;
    WebNet::setMountControlAddress(QStringLiteral("127.0.0.1"), port);
}

namespace {

// Whether a mount listing names the remote among its mount points.
bool listsRemote(const QString &listing)
{
    const QJsonArray mounts =
        QJsonDocument::fromJson(listing.toUtf8()).object().value(QStringLiteral("mountPoints")).toArray();
    for (const QJsonValue &mount : mounts) {
        if (mount.toObject().value(QStringLiteral("Fs")).toString() == mountRemote)
            return true;
    }
    return false;
}

} // namespace

bool BaseSlotsClass::mountRclone()
{
    if (!sharedWebNet)
        return false;
    QString listing = sharedWebNet->listRcloneMounts();
    if (listing.isEmpty() && !openRcloneServer()) {
        // A mount program may be running already.
        listing = sharedWebNet->listRcloneMounts();
        if (listing.isEmpty()) {
            rcloneIsMounted = false;
            return false;
        }
    }
    if (!rcloneConfigCreated && !sharedWebNet->rCloneConfigCreate(mountConfig)) {
        rcloneIsMounted = false;
        return false;
    }
    if (listsRemote(listing)) {
        rcloneIsMounted = true;
        return true;
    }
#ifndef Q_OS_WIN
    // Here the mount program mounts onto an existing folder (on Windows it makes its own).
    QDir().mkpath(mountPoint);
#endif
    rcloneIsMounted = sharedWebNet->rMount();
    return rcloneIsMounted;
}

bool BaseSlotsClass::rcloneMounted()
{
    if (!sharedWebNet)
        return false;
    const QString listing = sharedWebNet->listRcloneMounts();
    if (listing.isEmpty()) {
        rcloneIsMounted = false;
        return false;
    }
    if (listsRemote(listing)) {
        rcloneIsMounted = true;
        return true;
    }
    return false;
}

bool BaseSlotsClass::unMountRclone()
{
    const bool ret = sharedWebNet && sharedWebNet->rUnMount();
    rcloneIsMounted = false;
    qDebug() << "unMount ret:" << ret;
    return ret;
}
