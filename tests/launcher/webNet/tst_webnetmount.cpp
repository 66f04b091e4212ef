/*
 * Tests the mount remote-control calls of WebNet in two halves. A fake HTTP server on loopback
 * checks the method, path, headers and body each call sends, and how replies, error statuses and
 * stalls become the calls' results. A real rclone rcd process is started once, on demand, and kept
 * for the later tests; it checks authorization, config creation and a FUSE mount end to end. The
 * address and credentials are static WebNet settings: init() sets them before each test,
 * startRealServer() moves them to rclone, and cleanupTestCase() resets them. Calls that log an
 * empty reply count as given up and are retried up to kTries times.
 */
#include "fakeplatformserver.h"
#include "global.h"
#include "heldport.h"
#include "logcapture.h"
#include "webnet.h"
#include "waits.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <fcntl.h>
#include <unistd.h>

// The remote-control client of the mount program: what each call sends (against the fake
// server on loopback) and how it fares against the real rclone remote-control server.

namespace {

// Which WebNet call a request() row makes; the metatype declaration below lets it serve as a
// test-data column.
enum class Call { List, ConfigCreate, Mount, Unmount };

// Draws each of length characters from the 62 letters and digits with the system generator, so
// every run gets fresh rclone credentials; a length of zero or less gives an empty string.
QString randomText(int length)
{
    static const QString chars = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    QString text;
    for (int i = 0; i < length; ++i)
        text.append(chars.at(QRandomGenerator::system()->bounded(chars.size())));
    return text;
}

// Tries of a call that may give up before its answer: a busy machine may take longer than the
// unmount's 100 ms to carry the call there and back.
constexpr int kTries = 5;

// What a machine whose every core is busy adds to calls that end with their time-outs.
constexpr int kBusyMachineMs = 10000;

// Whether a call logged since log began gave up before the answer came: it logs an empty reply.
bool someCallGaveUp(const LogCapture &log)
{
    // A line matches when it holds the replystr: marker and ends in two double quotes, the logged
    // form of an empty reply; a logged reply such as {} does not match.
    for (const LogCapture::Line &line : log.lines()) {
        if (line.text.contains(QLatin1String("replystr:")) && line.text.endsWith(QLatin1String("\"\"")))
            return true;
    }
    return false;
}

// Whether this machine can carry a FUSE mount: the device opens and the helper exists.
QString fuseUnusableReason()
{
    // Opening for read and write is what a FUSE server needs; the descriptor is closed at once
    // because only whether it opens is tested.
    const int fd = ::open("/dev/fuse", O_RDWR);
    if (fd < 0)
        return QStringLiteral("/dev/fuse cannot be opened");
    ::close(fd);
    // Either helper name is enough; an empty return means both checks passed.
    if (QStandardPaths::findExecutable(QStringLiteral("fusermount3")).isEmpty()
        && QStandardPaths::findExecutable(QStringLiteral("fusermount")).isEmpty())
        return QStringLiteral("no fusermount helper");
    return QString();
}

} // namespace

Q_DECLARE_METATYPE(Call)

class TestWebNetMount : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    // Against the fake server.
    void request_data();
    void request();
    void result_data();
    void result();
    void noCredentialsNoAuthorization();
    void serverNotRunning();

    // Against the real mount program.
    void realServerRefusesCallsWithoutCredentials();
    void realServerListsAndCreatesWithCredentials();
    void realServerUnmountOfAPathNotMountedFails();
    void realFuseMount();

private:
    bool startRealServer();
    QJsonObject aliasConfig(const QString &name) const;
    QString configFileText() const;

    // Serves the fake-server tests and lives for the whole run; request() builds its own servers
    // instead.
    FakePlatformServer m_fake;
    // Holds the source folder with clip.txt, the mount points and rclone.conf, all removed with
    // the directory at the end.
    QTemporaryDir m_dir;
    // The rclone rcd process, started by the first real-server test that runs and stopped only in
    // cleanupTestCase().
    QProcess m_rclone;
    // The port rclone reported on stderr; 0 until it is known.
    quint16 m_rclonePort = 0;
    QString m_user;
    QString m_password;
};

void TestWebNetMount::initTestCase()
{
    QVERIFY(m_fake.start());
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir(m_dir.path()).mkpath("source"));
    QFile file(m_dir.filePath("source/clip.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("frames");
    file.close();
    // request_data() builds the expected mount and unmount bodies from mountPoint and runs before
    // init(), so the path must already be set here.
    mountPoint = m_dir.filePath("m");
}

void TestWebNetMount::init()
{
    // Routes and recorded requests are cleared so each test counts only its own; the address is
    // pointed back at the fake server because the real-server tests move it to rclone.
    m_fake.clearRoutes();
    m_fake.clearRequests();
    WebNet::setMountControlAddress(QStringLiteral("127.0.0.1"), m_fake.port());
    WebNet::setMountControlCredentials(QStringLiteral("rc-user"), QStringLiteral("s3cr3t-Pw"));
    mountRemote = QStringLiteral("store:");
    mountPoint = m_dir.filePath("m");
}

void TestWebNetMount::cleanupTestCase()
{
    // Terminate asks rclone to stop; kill follows only if it has not ended within kComesWithinMs,
    // and the second wait reaps it.
    if (m_rclone.state() != QProcess::NotRunning) {
        m_rclone.terminate();
        if (!m_rclone.waitForFinished(kComesWithinMs))
            m_rclone.kill();
        m_rclone.waitForFinished(kComesWithinMs);
    }
    // Leaves the static settings at loopback port 5572 with no credentials, so nothing these tests
    // set outlives them.
    WebNet::setMountControlAddress(QStringLiteral("127.0.0.1"), 5572);
    WebNet::setMountControlCredentials(QString(), QString());
}

void TestWebNetMount::request_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body"); // JSON compared parsed; empty: an empty body
    QTest::addColumn<QString>("logLine");

    // Nested objects and an array check that the configuration is sent whole rather than flattened
    // or filtered.
    const QJsonObject config{{"name", "store"},
                             {"type", "s3"},
                             {"env_auth", true},
                             {"parameters", QJsonObject{{"provider", "Minio"},
                                                        {"nested", QJsonObject{{"a", QJsonArray{1, "b"}}}}}}};
    // Empty contentType and body: the listing call is expected to send no body and no content
    // type.
    QTest::newRow("listing") << Call::List << "/mount/listmounts" << QByteArray() << QByteArray()
                             << "listMounts() replystr:";
    QTest::newRow("configuration, sent whole")
        << Call::ConfigCreate << "/config/create" << QByteArray("application/json")
        << QJsonDocument(config).toJson(QJsonDocument::Compact) << "mountConfigCreate() replystr:";
    // Bodies are compared after parsing, so key order and spacing in what is sent do not matter.
    QTest::newRow("mount") << Call::Mount << "/mount/mount" << QByteArray("application/json")
                           << QByteArray(R"({"fs":"store:","mountOpt":{"AllowNonEmpty":true},"mountPoint":")")
                                  + mountPoint.toUtf8() + R"(","vfsOpt":{"ReadOnly":true}})"
                           << "Mount() replystr:";
    QTest::newRow("unmount") << Call::Unmount << "/mount/unmount" << QByteArray("application/json")
                             << QByteArray(R"({"mountPoint":")") + mountPoint.toUtf8() + "\"}"
                             << "UnMount() replystr:";
}

void TestWebNetMount::request()
{
    QFETCH(Call, call);
    QFETCH(QString, path);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, logLine);

    // A call that gave up is made again, against a fresh server: a late copy is not counted.
    std::unique_ptr<FakePlatformServer> server;
    std::unique_ptr<LogCapture> log;
    bool answered = false;
    for (int tries = 1; !answered; ++tries) {
        // The old capture is dropped first so the new one covers only this try's call.
        log.reset();
        server = std::make_unique<FakePlatformServer>();
        QVERIFY(server->start());
        // Listing counts as answered only when this exact text comes back; the other calls treat
        // the same body as success.
        server->routeJson("POST", path, "{}\n");
        WebNet::setMountControlAddress(QStringLiteral("127.0.0.1"), server->port());
        WebNet web;
        log = std::make_unique<LogCapture>();
        switch (call) {
        case Call::List: answered = web.listRcloneMounts() == QStringLiteral("{}\n"); break;
        case Call::ConfigCreate: answered = web.rCloneConfigCreate(QJsonDocument::fromJson(body).object()); break;
        case Call::Mount: answered = web.rMount(); break;
        case Call::Unmount: answered = web.rUnMount(); break;
        }
        // A failed try is tolerated only if the log shows an empty reply and tries is below
        // kTries; for example, a false on try 2 without a give-up line fails at once with the
        // message "try 2".
        if (!answered)
            QVERIFY2(tries < kTries && someCallGaveUp(*log), qPrintable(QStringLiteral("try %1").arg(tries)));
    }
    // Exactly one request reached the server of the last, answered try.
    QCOMPARE(server->requestCount(), 1);
    const FakePlatformServer::Request sent = server->requests().first();
    QCOMPARE(sent.method, QByteArray("POST"));
    QCOMPARE(sent.path, path);
    // The expected value is Basic followed by base64 of user:password as set in init().
    QCOMPARE(sent.header("authorization"), "Basic " + QByteArray("rc-user:s3cr3t-Pw").toBase64());
    QCOMPARE(sent.header("content-type"), contentType);
    QVERIFY(!sent.headers.contains("zebingore"));
    QVERIFY(!sent.headers.contains("source"));
    if (body.isEmpty())
        QVERIFY(sent.body.isEmpty());
    else
        QCOMPARE(QJsonDocument::fromJson(sent.body), QJsonDocument::fromJson(body));
    // No log line may hold the password or its base64 form, although replies are logged.
    QVERIFY(log->contains(logLine));
    QVERIFY(log->warnings().isEmpty());
    for (const auto &line : log->lines()) {
        QVERIFY(!line.text.contains("s3cr3t-Pw"));
        QVERIFY(!line.text.contains(QByteArray("rc-user:s3cr3t-Pw").toBase64()));
    }
}

void TestWebNetMount::result_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("stall");
    // Config create and mount share one column because the rows expect both to treat every reply
    // the same way.
    QTest::addColumn<bool>("created"); // rCloneConfigCreate, and rMount alike
    QTest::addColumn<bool>("unmounted");

    QTest::newRow("{}") << QByteArray("{}") << 200 << false << true << true;
    QTest::newRow("{} and a line break") << QByteArray("{}\n") << 200 << false << true << true;
    // Per these rows only the compact forms count as success for config and mount, while unmount
    // accepts this spaced-out object too.
    QTest::newRow("an empty object written out") << QByteArray("{\n}\n") << 200 << false << false << true;
    QTest::newRow("error answer") << QByteArray(R"({"error":"mount not found","status":500})") << 500 << false
                                  << false << false;
    QTest::newRow("not an object") << QByteArray("[]") << 200 << false << false << false;
    // stall: the server never answers, so every call ends on its time-out and the listing comes
    // back empty.
    QTest::newRow("no answer in time") << QByteArray("{}") << 200 << true << false << false;
}

void TestWebNetMount::result()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, status);
    QFETCH(bool, stall);
    QFETCH(bool, created);
    QFETCH(bool, unmounted);

    FakePlatformServer::Reply answer;
    answer.body = reply;
    answer.status = status;
    answer.stall = stall;
    // The path "*" routes every POST to the same reply, so all four calls see it.
    m_fake.routeReply("POST", "*", answer);
    WebNet web;
    // Where the server answers, the calls are made again when one of them gave up.
    for (int tries = 1;; ++tries) {
        LogCapture log;
        QElapsedTimer clock;
        clock.start();
        const bool configCreated = web.rCloneConfigCreate(QJsonObject{{"name", "x"}});
        const bool mounted = web.rMount();
        const bool unmountDone = web.rUnMount();
        const QString listing = web.listRcloneMounts();
        const qint64 elapsed = clock.elapsed();
        // With a stall every call gives up by design, so retrying applies only to rows where the
        // server answers.
        if (!stall && someCallGaveUp(log)) {
            QVERIFY2(tries < kTries, "the calls gave up on every try");
            continue;
        }
        QCOMPARE(configCreated, created);
        QCOMPARE(mounted, created);
        QCOMPARE(unmountDone, unmounted);
        // The listing returns the reply text unchanged whatever the status, for example the error
        // JSON sent with status 500.
        QCOMPARE(listing, stall ? QString() : QString::fromUtf8(reply));
        // Three calls of a second and one of 100 ms at most: they end with their time-outs, with
        // room for a machine whose every core is busy, never held by a platform that is silent.
        QVERIFY2(elapsed < 3100 + kBusyMachineMs, qPrintable(QString::number(elapsed)));
        break;
    }
}

void TestWebNetMount::noCredentialsNoAuthorization()
{
    // Empty credentials must leave the header out entirely rather than send an empty Basic value.
    WebNet::setMountControlCredentials(QString(), QString());
    m_fake.routeJson("POST", "/mount/listmounts", R"({"mountPoints":[]})");
    WebNet web;
    web.listRcloneMounts();
    QCOMPARE(m_fake.requestCount(), 1);
    QVERIFY(!m_fake.requests().first().headers.contains("authorization"));
}

void TestWebNetMount::serverNotRunning()
{
    const HeldPort refused; // nothing listens there, and nothing can while it is held
    QVERIFY(refused.isValid());
    WebNet::setMountControlAddress(QStringLiteral("127.0.0.1"), refused.port());
    WebNet web;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(web.listRcloneMounts(), QString());
    QVERIFY(!web.rCloneConfigCreate(QJsonObject()));
    QVERIFY(!web.rMount());
    QVERIFY(!web.rUnMount());
    // A refused connection must fail well within the time-out bound used in result().
    QVERIFY2(clock.elapsed() < 3100 + kBusyMachineMs, qPrintable(QString::number(clock.elapsed())));
}

// Starts rclone rcd once and reuses it; a later call only points WebNet back at it, since other
// tests move the address to the fake server. Returns false when rclone is missing, does not start,
// exits or reports no port within kComesWithinMs, or never answers a listing.
bool TestWebNetMount::startRealServer()
{
    if (m_rclone.state() == QProcess::Running) {
        WebNet::setMountControlAddress(QStringLiteral("127.0.0.1"), m_rclonePort);
        return true;
    }
    const QString program = QStandardPaths::findExecutable(QStringLiteral("rclone"));
    if (program.isEmpty())
        return false;
    // New credentials are made only on a fresh start, so they stay valid for the running process.
    m_user = randomText(12);
    m_password = randomText(24);
    // The credentials go in the environment, not on the command line.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("RCLONE_RC_USER"), m_user);
    env.insert(QStringLiteral("RCLONE_RC_PASS"), m_password);
    // Created remotes go to a file in the temporary directory, which configFileText() reads back,
    // and no user configuration is touched.
    env.insert(QStringLiteral("RCLONE_CONFIG"), m_dir.filePath("rclone.conf"));
    m_rclone.setProcessEnvironment(env);
    // The server takes a free port itself and says which; no other program can take it between.
    m_rclone.setProcessChannelMode(QProcess::SeparateChannels);
    // Only stderr carries the port line, so stdout is discarded instead of being buffered unread.
    m_rclone.setStandardOutputFile(QProcess::nullDevice());
    m_rclone.start(program, {QStringLiteral("rcd"), QStringLiteral("--rc-addr"), QStringLiteral("127.0.0.1:0")});
    if (!m_rclone.waitForStarted(kComesWithinMs))
        return false;
    static const QRegularExpression serving(QStringLiteral("Serving remote control on http://127\\.0\\.0\\.1:(\\d+)/"));
    QByteArray said;
    // stderr is collected piece by piece until the whole text matches the serving line; a process
    // that exits ends the wait early with port 0.
    const bool listening = QTest::qWaitFor(
        [&] {
            said += m_rclone.readAllStandardError();
            const QRegularExpressionMatch match = serving.match(QString::fromUtf8(said));
            // A missing match, or a capture that does not convert, leaves the port at 0 and the
            // wait goes on.
            m_rclonePort = match.hasMatch() ? match.captured(1).toUShort() : 0;
            return m_rclonePort != 0 || m_rclone.state() == QProcess::NotRunning;
        },
        kComesWithinMs);
    if (!listening || m_rclonePort == 0) {
        qWarning("rclone: %s", said.constData());
        return false;
    }
    // What it says later is its log, for the test log.
    QObject::connect(&m_rclone, &QProcess::readyReadStandardError, &m_rclone,
                     [this] { qDebug("rclone: %s", m_rclone.readAllStandardError().constData()); });
    WebNet::setMountControlAddress(QStringLiteral("127.0.0.1"), m_rclonePort);
    WebNet::setMountControlCredentials(m_user, m_password);
    WebNet web;
    // Ready when a listing returns any text, which with correct credentials is the mountPoints
    // object.
    return QTest::qWaitFor([&] { return !web.listRcloneMounts().isEmpty(); }, kComesWithinMs);
}

// An alias remote onto the source folder needs no network; its name becomes the bracketed section
// that configFileText() is searched for.
QJsonObject TestWebNetMount::aliasConfig(const QString &name) const
{
    return QJsonObject{{"name", name},
                       {"type", "alias"},
                       {"parameters", QJsonObject{{"remote", m_dir.filePath("source")}}}};
}

QString TestWebNetMount::configFileText() const
{
    QFile file(m_dir.filePath("rclone.conf"));
    // Empty when the file does not exist yet, as before any remote is created.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void TestWebNetMount::realServerRefusesCallsWithoutCredentials()
{
    if (!startRealServer())
        QSKIP("rclone is not installed or its remote-control server did not start");
    WebNet web;
    // Two refused cases: no credentials at all, and the right user with a wrong password.
    for (const QString &password : {QString(), QStringLiteral("wrong")}) {
        // The empty-password case also clears the user, so no Authorization header is sent.
        WebNet::setMountControlCredentials(password.isEmpty() ? QString() : m_user, password);
        const QJsonObject listing = QJsonDocument::fromJson(web.listRcloneMounts().toUtf8()).object();
        // A refused listing yields no mountPoints key, whatever error text the server returns.
        QVERIFY(!listing.contains("mountPoints"));
        QVERIFY(!web.rCloneConfigCreate(aliasConfig("refused")));
    }
    // Neither refused call may have written its section into rclone.conf.
    QVERIFY(!configFileText().contains("[refused]"));
}

void TestWebNetMount::realServerListsAndCreatesWithCredentials()
{
    if (!startRealServer())
        QSKIP("rclone is not installed or its remote-control server did not start");
    WebNet::setMountControlCredentials(m_user, m_password);
    WebNet web;
    const QJsonObject listing = QJsonDocument::fromJson(web.listRcloneMounts().toUtf8()).object();
    QVERIFY(listing.value("mountPoints").isArray());
    QVERIFY(web.rCloneConfigCreate(aliasConfig("accepted")));
    // Acceptance shows in the file itself, not only in the call's result.
    QVERIFY(configFileText().contains("[accepted]"));
}

void TestWebNetMount::realServerUnmountOfAPathNotMountedFails()
{
    if (!startRealServer())
        QSKIP("rclone is not installed or its remote-control server did not start");
    WebNet::setMountControlCredentials(m_user, m_password);
    // A path under the temporary directory that no test mounts, so the real server answers with an
    // error.
    mountPoint = m_dir.filePath("never-mounted");
    WebNet web;
    LogCapture log;
    QVERIFY(!web.rUnMount());
    // The failure must still come with a logged reply.
    QVERIFY(log.contains("UnMount() replystr:"));
}

void TestWebNetMount::realFuseMount()
{
    // Checked before rclone is started, so a host without FUSE skips without starting the server.
    const QString reason = fuseUnusableReason();
    if (!reason.isEmpty())
        QSKIP(qPrintable("no FUSE mount here: " + reason));
    if (!startRealServer())
        QSKIP("rclone is not installed or its remote-control server did not start");
    WebNet::setMountControlCredentials(m_user, m_password);
    WebNet web;
    QVERIFY(web.rCloneConfigCreate(aliasConfig("media")));
    mountRemote = QStringLiteral("media:");
    mountPoint = m_dir.filePath("m");
    QVERIFY(QDir().mkpath(mountPoint));
    LogCapture log;
    if (!web.rMount()) {
        // A device that opens is not yet a mount that the kernel allows (containers).
        for (const auto &line : log.lines()) {
            // Only a reply that names fuse or says not permitted is taken as a host limit and
            // skipped; any other failed mount fails the test.
            if (line.text.startsWith("Mount() replystr:")
                && (line.text.contains("fuse", Qt::CaseInsensitive) || line.text.contains("not permitted")))
                QSKIP(qPrintable("no FUSE mount here: " + line.text));
        }
        QFAIL("the mount failed");
    }
    // Runs at scope exit whatever the checks below decide, so a failed check does not leave the
    // directory mounted.
    auto unmountAtEnd = qScopeGuard([this] {
        QProcess::execute(QStringLiteral("fusermount"), {QStringLiteral("-u"), QStringLiteral("-q"), mountPoint});
    });

    const QJsonArray mounts =
        QJsonDocument::fromJson(web.listRcloneMounts().toUtf8()).object().value("mountPoints").toArray();
    QCOMPARE(mounts.size(), 1);
    // The real server lists the mount under the key MountPoint, and it must equal the path passed
    // in.
    QCOMPARE(mounts.first().toObject().value("MountPoint").toString(), mountPoint);
    QFile clip(mountPoint + "/clip.txt");
    QVERIFY(clip.open(QIODevice::ReadOnly));
    // The contents written in initTestCase() must come back through the mount.
    QCOMPARE(clip.readAll(), QByteArray("frames"));
    clip.close();
    QFile write(mountPoint + "/new.txt");
    QVERIFY(!write.open(QIODevice::WriteOnly)); // read-only mount

    QElapsedTimer clock;
    clock.start();
    const bool unmounted = web.rUnMount();
    // The call gives up after 100 ms although the server goes on; a quick false is a fault. The
    // give-up timer is a coarse one, which may fire up to 5% early.
    QVERIFY2(unmounted || clock.elapsed() >= 95, qPrintable([&log] {
                 QStringList texts;
                 for (const auto &line : log.lines())
                     texts << line.text;
                 return texts.join(QLatin1Char('\n'));
             }()));
    // Whether or not the call gave up, the server finishes the unmount, and the listing must
    // become empty within kComesWithinMs.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return QJsonDocument::fromJson(web.listRcloneMounts().toUtf8())
                .object()
                .value("mountPoints")
                .toArray()
                .isEmpty();
        },
        kComesWithinMs));
}

QTEST_MAIN(TestWebNetMount)
#include "tst_webnetmount.moc"
