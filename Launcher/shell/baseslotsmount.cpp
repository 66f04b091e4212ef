// The shared-storage mount program: its start with the storage credentials in its own
// environment, its remote-control credentials, mounting and unmounting.

#include "baseslotsclass.h"

#include "global.h"
#include "webnet.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTcpSocket>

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

    const QString program = appPath + QLatin1Char('/') + mountProgramName(cpuArch);
    const QStringList arguments{QStringLiteral("rcd"),
                                QStringLiteral("--rc-addr=127.0.0.1:%1").arg(s_remoteControlPort)};
    qDebug() << "open mount server command:" << program << arguments.join(QLatin1Char(' '));

    delete m_rcloneProcess;
    m_rcloneProcess = new QProcess(this);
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
