#include "baseslotsclass.h"
#include "global.h"
#include "heldport.h"
#include "logcapture.h"
#include "testinstalltree.h"
#include "webnet.h"
#include "waits.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

#include <signal.h>

// The mount program started and driven by the shell: the real rclone behind the shipped
// wrapper scripts, on a free loopback port, with an in-memory remote.

namespace {

// The NUL-separated entries of a /proc file of a process.
QList<QByteArray> procEntries(qint64 pid, const char *file)
{
    QFile proc(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    if (!proc.open(QIODevice::ReadOnly))
        return {};
    return proc.readAll().split('\0');
}

bool procHolds(qint64 pid, const char *file, const QByteArray &text)
{
    for (const QByteArray &entry : procEntries(pid, file)) {
        if (entry.contains(text))
            return true;
    }
    return false;
}

// Whether the system lists a mount at path.
bool isMounted(const QString &path)
{
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (!mounts.open(QIODevice::ReadOnly))
        return false;
    const QByteArray needle = ' ' + QFile::encodeName(path) + ' ';
    return mounts.readAll().contains(needle);
}

// Why this account cannot mount with FUSE here; empty when it can open the FUSE device, which the
// mount helper opens with the account's own rights.
QString fuseUnusable()
{
    QFile device(QStringLiteral("/dev/fuse"));
    if (!device.exists())
        return QStringLiteral("no FUSE device: the mount itself cannot be made here");
    if (!device.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return QStringLiteral("this account may not open /dev/fuse (%1): the mount itself cannot be made here")
            .arg(device.errorString());
    return QString();
}

const QByteArray kAccessKey = "AKIA-test-key-7";
const QByteArray kSecretKey = "secret-key-do-not-leak-9";

// A process that has ended: gone, or a zombie nobody collected yet.
bool processEnded(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
}

// A process this case started that must not outlive it, ended by SIGKILL at the end of the case
// with the children it runs.
struct EndsWithTheCase
{
    ~EndsWithTheCase()
    {
        if (pid <= 0)
            return;
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
        if (children.open(QIODevice::ReadOnly)) {
            for (const QByteArray &child : children.readAll().split(' ')) {
                if (child.trimmed().toLongLong() > 0)
                    ::kill(pid_t(child.trimmed().toLongLong()), SIGKILL);
            }
        }
        if (!processEnded(pid))
            ::kill(pid_t(pid), SIGKILL);
    }
    qint64 pid = 0;
};

// The argument that runs this program as a Launcher that starts its mount program (on the port
// in the second argument, with the program folder in the third) and waits to be ended.
const char kLauncherArgument[] = "--launcher-starting-its-mount-program";

int runAsLauncher(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 4)
        return 2;
    appPath = QString::fromLocal8Bit(argv[3]);
    cpuArch = QStringLiteral("x86_64");
    mountType = QStringLiteral("s3");
    mountS3AccessKeyId = QString::fromLatin1(kAccessKey);
    mountS3SecretAccessKey = QString::fromLatin1(kSecretKey);
    BaseSlotsClass::setMountControlPortForTesting(quint16(QByteArray(argv[2]).toUInt()));
    BaseSlotsClass shell(&app, nullptr);
    if (!shell.openRcloneServer())
        return 1;
    QTextStream(stdout) << "mount program " << shell.rcloneProcess()->processId() << Qt::endl;
    return app.exec();
}

} // namespace

class TestMountControl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void credentialsOnlyInTheMountProgram_data();
    void credentialsOnlyInTheMountProgram();
    void missingCredentialStopsTheStart_data();
    void missingCredentialStopsTheStart();
    void programByArchitecture_data();
    void programByArchitecture();
    void configureMountAndUnmount();
    void restartUnmountsAndEndsTheProgram();
    void nothingAnswers();
    void mountProgramEndsWithItsLauncher();
    void leftoverOfItsOwnIsEnded_data();
    void leftoverOfItsOwnIsEnded();

private:
    std::unique_ptr<TestInstallTree> m_tree;
    // The mount program's remote-control port, held for it through each case.
    std::unique_ptr<HeldPort> m_port;
};

void TestMountControl::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("rclone")).isEmpty())
        QSKIP("rclone is not installed");
}

void TestMountControl::init()
{
    m_tree = std::make_unique<TestInstallTree>();
    QVERIFY(m_tree->isValid());
    QVERIFY(m_tree->copyStagedProgram(QStringLiteral("tm_mount_intel")));
    QVERIFY(m_tree->copyStagedProgram(QStringLiteral("tm_mount_arm")));
    appPath = m_tree->programDir();
    cpuArch = QStringLiteral("x86_64");
    mountPoint = m_tree->path(QStringLiteral("m"));
    // The mount program keeps its remotes in a file of the tree.
    qputenv("RCLONE_CONFIG", QFile::encodeName(m_tree->path(QStringLiteral("conf/rclone.conf"))));
    mountType = QStringLiteral("s3");
    mountS3AccessKeyId = QString::fromLatin1(kAccessKey);
    mountS3SecretAccessKey = QString::fromLatin1(kSecretKey);
    mountSmbUser.clear();
    mountSmbHost.clear();
    mountName = QStringLiteral("store");
    mountRemote = QStringLiteral("store:");
    // A remote that keeps its name in the mount listing, as the storage remotes do.
    mountConfig = QJsonObject{{"name", "store"}, {"type", "memory"}, {"parameters", QJsonObject()}};
    rcloneConfigCreated = false;
    rcloneIsMounted = false;
    WebNet::setMountControlCredentials(QString(), QString());
    m_port = std::make_unique<HeldPort>(true);
    QVERIFY(m_port->isValid());
    BaseSlotsClass::setMountControlPortForTesting(m_port->port());
}

void TestMountControl::cleanup()
{
    QProcess::execute(QStringLiteral("fusermount"), {QStringLiteral("-u"), QStringLiteral("-q"), mountPoint});
    m_tree.reset();
    m_port.reset();
    WebNet::setMountControlCredentials(QString(), QString());
}

void TestMountControl::credentialsOnlyInTheMountProgram_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("variables");
    QTest::newRow("s3") << "s3" << QStringList{"RCLONE_S3_ACCESS_KEY_ID=AKIA-test-key-7",
                                               "RCLONE_S3_SECRET_ACCESS_KEY=secret-key-do-not-leak-9"};
    QTest::newRow("smb") << "smb" << QStringList{"RCLONE_SMB_USER=smb-user-5", "RCLONE_SMB_HOST=smb.example"};
    QTest::newRow("cifs") << "cifs" << QStringList{"RCLONE_SMB_USER=smb-user-5", "RCLONE_SMB_HOST=smb.example"};
    QTest::newRow("another type") << "webdav" << QStringList();
}

void TestMountControl::credentialsOnlyInTheMountProgram()
{
#ifndef Q_OS_LINUX
    QSKIP("reads /proc");
#else
    QFETCH(QString, type);
    QFETCH(QStringList, variables);
    mountType = type;
    mountSmbUser = QStringLiteral("smb-user-5");
    mountSmbHost = QStringLiteral("smb.example");

    BaseSlotsClass shell(nullptr, nullptr);
    LogCapture capture;
    QVERIFY(shell.openRcloneServer());
    QVERIFY(shell.rcloneProcess());
    const qint64 child = shell.rcloneProcess()->processId();
    const QByteArray user = WebNet::mountControlUser().toUtf8();
    const QByteArray password = WebNet::mountControlPassword().toUtf8();
    QVERIFY(user.size() >= 16 && password.size() >= 16 && user != password);

    for (const QString &variable : variables)
        QVERIFY2(procHolds(child, "environ", variable.toUtf8()), qPrintable(variable));
    QVERIFY(procHolds(child, "environ", "RCLONE_RC_USER=" + user));
    QVERIFY(procHolds(child, "environ", "RCLONE_RC_PASS=" + password));
    if (variables.isEmpty()) {
        QVERIFY(!procHolds(child, "environ", "RCLONE_S3_"));
        QVERIFY(!procHolds(child, "environ", "RCLONE_SMB_"));
    }
    // Nothing secret on the command line, in this process's environment or in the log.
    const qint64 self = QCoreApplication::applicationPid();
    for (const QByteArray &secret : {kSecretKey, kAccessKey, QByteArray("smb-user-5"), password}) {
        QVERIFY(!procHolds(child, "cmdline", secret));
        QVERIFY(!procHolds(self, "environ", secret));
        QVERIFY(!qEnvironmentVariableIsSet("RCLONE_S3_SECRET_ACCESS_KEY"));
        for (const LogCapture::Line &line : capture.lines())
            QVERIFY2(!line.text.contains(QString::fromUtf8(secret)), qPrintable(line.text));
    }
    QVERIFY(procEntries(child, "cmdline").contains("rcd"));
    QVERIFY(capture.contains("open mount server command:"));

    // The server answers this run's credentials only (once it listens: the start goes on
    // without its answer after a while).
    QTRY_VERIFY_WITH_TIMEOUT(!sharedWebNet->listRcloneMounts().isEmpty(), kComesWithinMs);
    QNetworkAccessManager manager;
    QNetworkRequest anonymous(QUrl(QStringLiteral("http://127.0.0.1:%1/mount/listmounts")
                                       .arg(shell.rcloneProcess()->arguments().join(' ').section(':', -1))));
    QNetworkReply *reply = manager.post(anonymous, QByteArray());
    QSignalSpy done(reply, &QNetworkReply::finished);
    QVERIFY(done.wait(kComesWithinMs));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);
    delete reply;

    // A second start in the same run keeps the server and its credentials.
    QVERIFY(shell.openRcloneServer());
    QCOMPARE(shell.rcloneProcess()->processId(), child);
    QCOMPARE(WebNet::mountControlPassword().toUtf8(), password);
    shell.stopRcloneServer();
    QCOMPARE(shell.rcloneProcess()->state(), QProcess::NotRunning);
#endif
}

void TestMountControl::missingCredentialStopsTheStart_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("empty");
    QTest::addColumn<QString>("warning");
    QTest::newRow("s3 access key") << "s3" << "access" << "set access_key_id fail";
    QTest::newRow("s3 secret") << "s3" << "secret" << "set secret_access_key fail";
    QTest::newRow("smb user") << "smb" << "user" << "set smb_user fail";
    QTest::newRow("cifs host") << "cifs" << "host" << "set smb_host fail";
}

void TestMountControl::missingCredentialStopsTheStart()
{
    QFETCH(QString, type);
    QFETCH(QString, empty);
    QFETCH(QString, warning);
    mountType = type;
    mountSmbUser = empty == "user" ? QString() : QStringLiteral("u");
    mountSmbHost = empty == "host" ? QString() : QStringLiteral("h");
    if (empty == "access")
        mountS3AccessKeyId.clear();
    if (empty == "secret")
        mountS3SecretAccessKey.clear();
    BaseSlotsClass shell(nullptr, nullptr);
    LogCapture capture;
    QVERIFY(!shell.openRcloneServer());
    QVERIFY(capture.contains(warning));
    QVERIFY(!shell.rcloneProcess());
    // Nothing answers the listing afterwards: the mount fails.
    QVERIFY(!shell.mountRclone());
    QVERIFY(!rcloneIsMounted);
}

void TestMountControl::programByArchitecture_data()
{
    QTest::addColumn<QString>("architecture");
    QTest::addColumn<QString>("program");
    QTest::newRow("x86_64") << "x86_64" << "tm_mount_intel";
    QTest::newRow("i386") << "i386" << "tm_mount_arm"; // only "x86" picks the Intel build
    QTest::newRow("arm64") << "arm64" << "tm_mount_arm";
}

void TestMountControl::programByArchitecture()
{
    QFETCH(QString, architecture);
    QFETCH(QString, program);
    QCOMPARE(mountProgramName(architecture), program);
    cpuArch = architecture;
    BaseSlotsClass shell(nullptr, nullptr);
    QVERIFY(shell.openRcloneServer());
    QCOMPARE(shell.rcloneProcess()->program(), m_tree->programDir() + "/" + program);
}

void TestMountControl::configureMountAndUnmount()
{
    BaseSlotsClass shell(nullptr, nullptr);
    LogCapture capture;
    // Nothing runs yet: the mount starts the program, creates the remote and mounts it.
    const bool mounted = shell.mountRclone();
    QVERIFY(shell.rcloneProcess() && shell.rcloneProcess()->state() == QProcess::Running);
    QVERIFY(capture.contains("mountConfigCreate() replystr:"));
    QVERIFY(QFile::exists(m_tree->path("conf/rclone.conf")));
    if (!mounted) {
        const QString unusable = fuseUnusable();
        if (!unusable.isEmpty())
            QSKIP(qPrintable(unusable));
        QFAIL("the mount failed although this account may open /dev/fuse");
    }
    QVERIFY(rcloneIsMounted);
    QTRY_VERIFY(isMounted(mountPoint));
    QVERIFY(shell.rcloneMounted());

    // Already listed: no second mount call.
    capture.clear();
    QVERIFY(shell.mountRclone());
    QVERIFY(!capture.contains("Mount() param:"));

    shell.unMountRclone();
    QVERIFY(!rcloneIsMounted); // whatever the answer
    QTRY_VERIFY_WITH_TIMEOUT(!isMounted(mountPoint), kComesWithinMs);
    QTRY_VERIFY(!shell.rcloneMounted());
    shell.stopRcloneServer();
}

void TestMountControl::restartUnmountsAndEndsTheProgram()
{
    BaseSlotsClass shell(qobject_cast<QApplication *>(QCoreApplication::instance()), nullptr);
    if (!shell.mountRclone())
        QSKIP("the mount cannot be made here");
    QTRY_VERIFY(isMounted(mountPoint));
    QProcess *program = shell.rcloneProcess();
    shell.rebootApp(false); // no event loop runs here, so nothing ends but the mount
    QCOMPARE(program->state(), QProcess::NotRunning);
    QTRY_VERIFY(!isMounted(mountPoint));
    // The restart's end of the event loop holds until a loop runs, and would end every wait of
    // a later case at once: one loop takes it, as the program's own does.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCOMPARE(QCoreApplication::exec(), 0);
}

void TestMountControl::nothingAnswers()
{
    BaseSlotsClass shell(nullptr, nullptr);
    QVERIFY(!shell.rcloneMounted());
    QVERIFY(!shell.unMountRclone());
    QVERIFY(!rcloneIsMounted);
}

// A Launcher killed with SIGKILL takes its mount program with it: the remote-control port is free
// for the next Launcher's own.
void TestMountControl::mountProgramEndsWithItsLauncher()
{
#ifndef Q_OS_LINUX
    QSKIP("the mount program ends with its Launcher on Linux");
#else
    QProcess launcher;
    launcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    launcher.start(QCoreApplication::applicationFilePath(),
                   {QLatin1String(kLauncherArgument), QString::number(m_port->port()), m_tree->programDir()});
    QVERIFY(launcher.waitForStarted(kComesWithinMs));
    EndsWithTheCase program;
    while (program.pid == 0 && launcher.state() == QProcess::Running) {
        if (launcher.canReadLine() || launcher.waitForReadyRead(kComesWithinMs)) {
            const QByteArray line = launcher.readLine().trimmed();
            if (line.startsWith("mount program "))
                program.pid = line.mid(14).toLongLong();
        }
    }
    QVERIFY2(program.pid > 0, "the mount program did not start");
    QVERIFY(!processEnded(program.pid));

    launcher.kill();
    QVERIFY(launcher.waitForFinished(kComesWithinMs));
    QTRY_VERIFY2_WITH_TIMEOUT(processEnded(program.pid), "the mount program outlived its Launcher", kComesWithinMs);

    // The next Launcher's mount program listens on the port and answers its credentials.
    BaseSlotsClass shell(nullptr, nullptr);
    QVERIFY(shell.openRcloneServer());
    QTRY_VERIFY_WITH_TIMEOUT(!sharedWebNet->listRcloneMounts().isEmpty(), kComesWithinMs);
    shell.stopRcloneServer();
#endif
}

void TestMountControl::leftoverOfItsOwnIsEnded_data()
{
    QTest::addColumn<QString>("owner");     // the program folder the leftover names; null: none
    QTest::addColumn<QStringList>("extra"); // more arguments on its command line
    QTest::addColumn<bool>("parentRuns");   // the program that started it still runs
    QTest::addColumn<bool>("ended");
    QTest::newRow("left by a Launcher of this folder") << "this" << QStringList() << false << true;
    QTest::newRow("left by an earlier Launcher, which named no folder")
        << QString() << QStringList() << false << true;
    QTest::newRow("started by a program that still runs, naming no folder")
        << QString() << QStringList() << true << false;
    QTest::newRow("a mount program of another folder") << "/opt/another/bin" << QStringList() << false << false;
    QTest::newRow("another rclone server of this account")
        << QString() << QStringList{"--rc-serve"} << false << false;
}

// A start that finds its own mount program left running (by a Launcher that ended without it)
// ends it and starts its own; a mount program that is not its own is left alone.
void TestMountControl::leftoverOfItsOwnIsEnded()
{
#ifndef Q_OS_LINUX
    QSKIP("reads /proc");
#else
    QFETCH(QString, owner);
    QFETCH(QStringList, extra);
    QFETCH(bool, parentRuns);
    QFETCH(bool, ended);
    // Started as a Launcher starts it, but detached: nobody waits for it any more, or a shell
    // that runs on waits for it.
    QProcess start;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("RCLONE_RC_USER"), QStringLiteral("earlier-user"));
    environment.insert(QStringLiteral("RCLONE_RC_PASS"), QStringLiteral("earlier-password"));
    if (!owner.isNull())
        environment.insert(QStringLiteral("LAUNCHER_MOUNT_FOLDER"), owner == "this" ? appPath : owner);
    start.setProcessEnvironment(environment);
    EndsWithTheCase leftover;
    const auto listens = [this] {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port->port());
        return probe.waitForConnected(kComesWithinMs);
    };
    // The hold lets a listener bind the port, any program's: one of another test that takes it
    // first leaves the earlier mount program without it. That one ends, and it is started again
    // on a port held afresh.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (attempt > 0) {
            qWarning() << "the earlier mount program could not listen on port" << m_port->port()
                       << "; it is started again on another";
            m_port = std::make_unique<HeldPort>(true);
            QVERIFY(m_port->isValid());
            BaseSlotsClass::setMountControlPortForTesting(m_port->port());
        }
        const QStringList command = QStringList{m_tree->programDir() + QStringLiteral("/tm_mount_intel"),
                                                QStringLiteral("rcd"),
                                                QStringLiteral("--rc-addr=127.0.0.1:%1").arg(m_port->port())}
                                    + extra;
        if (parentRuns) {
            start.setProgram(QStringLiteral("sh"));
            start.setArguments(QStringList{QStringLiteral("-c"), QStringLiteral("\"$0\" \"$@\"; :")} + command);
        } else {
            start.setProgram(command.first());
            start.setArguments(command.mid(1));
        }
        start.setStandardOutputFile(QProcess::nullDevice());
        start.setStandardErrorFile(QProcess::nullDevice());
        QVERIFY(start.startDetached(&leftover.pid));
        QTRY_VERIFY_WITH_TIMEOUT(listens() || processEnded(leftover.pid), kComesWithinMs);
        if (listens())
            break;
    }
    QVERIFY2(listens(), "the earlier mount program listened on none of the ports held for it");

    BaseSlotsClass shell(nullptr, nullptr);
    LogCapture capture;
    const bool started = shell.openRcloneServer();
    QCOMPARE(processEnded(leftover.pid), ended);
    QCOMPARE(capture.contains("of an earlier Launcher still runs; it is ended"), ended);
    if (ended) {
        QVERIFY(started);
        QCOMPARE(shell.rcloneProcess()->state(), QProcess::Running);
        QTRY_VERIFY_WITH_TIMEOUT(!sharedWebNet->listRcloneMounts().isEmpty(), kComesWithinMs);
    } else {
        // The port stays with the program that holds it: this run's cannot listen there.
        QVERIFY(shell.rcloneProcess());
        QTRY_COMPARE_WITH_TIMEOUT(shell.rcloneProcess()->state(), QProcess::NotRunning, kComesWithinMs);
        QVERIFY(!processEnded(leftover.pid));
    }
    shell.stopRcloneServer();
#endif
}

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], kLauncherArgument) == 0)
        return runAsLauncher(argc, argv);
    QTEST_MAIN_IMPL(TestMountControl)
}
#include "tst_mountcontrol.moc"
