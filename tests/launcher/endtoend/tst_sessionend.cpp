#include "../standin/standinprocess.h"
#include "testinstalltree.h"
#include "waits.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>
#include <sys/stat.h>

// The end of a desktop session while Launcher downloads: the session's X server stops and
// Launcher is sent SIGTERM at the same moment. The staged Launcher runs on an X server of its own
// against the stand-in platform program, downloading many small files, so that transfers start,
// run and end and idle workers wait for work when the display goes away.

namespace {

constexpr int kTimeoutMs = 120000;
constexpr int kFileCount = 60;
constexpr int kFileSize = 256 * 1024;
// Far more than an immediate end needs on a busy machine; a program stuck in its end never gets
// there.
constexpr int kEndMs = kComesWithinMs;

// An X server on a display it picks itself and names on its output once it takes connections.
class XServer
{
public:
    ~XServer() { stop(); }

    static QString program() { return QStandardPaths::findExecutable(QStringLiteral("Xvfb")); }

    bool start()
    {
        m_process.start(program(), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                    QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                    QStringLiteral("1280x800x24")});
        if (!m_process.waitForStarted(kComesWithinMs))
            return false;
        QByteArray output;
        const bool named = QTest::qWaitFor(
            [&] {
                output += m_process.readAllStandardOutput();
                return output.contains('\n') || m_process.state() == QProcess::NotRunning;
            },
            kTimeoutMs);
        if (named && output.contains('\n'))
            m_display = QStringLiteral(":") + QString::fromLatin1(output.trimmed());
        m_socket = socketInode();
        return !m_display.isEmpty();
    }

    // Gone, as at the end of a session, where the display manager ends its server with SIGTERM:
    // the server closes its connections at once and removes its sockets and lock file from the
    // temporary folder, which it cannot do when it is killed.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (m_process.waitForFinished(kComesWithinMs))
            return;
        m_process.kill();
        m_process.waitForFinished(kComesWithinMs);
    }

    QString display() const { return m_display; }

    // Whether the socket the server listened on is still in the temporary folder. Another server
    // that takes the display number afterwards makes a socket of its own.
    bool leftItsSocket() const { return m_socket != 0 && socketInode() == m_socket; }

private:
    ino_t socketInode() const
    {
        struct stat status;
        const QByteArray path = "/tmp/.X11-unix/X" + m_display.mid(1).toLatin1();
        return !m_display.isEmpty() && ::stat(path.constData(), &status) == 0 ? status.st_ino : 0;
    }

    QProcess m_process;
    QString m_display;
    ino_t m_socket = 0;
};

// One Launcher process, killed at the end of the case when it is still there.
class LauncherProcess
{
public:
    LauncherProcess()
    {
        QObject::connect(&m_process, &QProcess::readyRead, [this] { m_output += m_process.readAll(); });
    }
    ~LauncherProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kComesWithinMs);
        }
    }
    QProcess &process() { return m_process; }
    int count(const QByteArray &line)
    {
        m_output += m_process.readAll();
        return m_output.count(line);
    }
    // The end of what it printed, for a failure's message.
    QByteArray outputTail()
    {
        m_output += m_process.readAll();
        return m_output.right(4000);
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

// How many download rows the tree's database holds, of one status or (-1) of any.
int downloadRows(const TestInstallTree &tree, int status = -1)
{
    int count = 0;
    for (const QVariantMap &row : tree.rows(QStringLiteral("TSK_DOWNLOAD"))) {
        if (status < 0 || row.value(QStringLiteral("STATUS")).toInt() == status)
            ++count;
    }
    return count;
}

} // namespace

class TestSessionEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void endsWhenTheDisplayGoesWithTheSignal_data();
    void endsWhenTheDisplayGoesWithTheSignal();

private:
    QTemporaryDir m_dir;
    StandInProcess m_standin;
    QJsonArray m_resources;
};

void TestSessionEnd::initTestCase()
{
    if (XServer::program().isEmpty())
        QSKIP("Xvfb is not installed: the test needs an X server of its own that it can stop");
    if (!StandInProcess::canRun())
        QSKIP("the stand-in platform makes its sample media with gst-launch-1.0, which is not installed");
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("files"))));
    // Paced, so the transfers take a while and overlap.
    QStringList options{QStringLiteral("--rate"), QStringLiteral("1")};
    QStringList files;
    for (int i = 0; i < kFileCount; ++i) {
        const QString path = m_dir.filePath(QStringLiteral("files/clip-%1.bin").arg(i, 2, 10, QLatin1Char('0')));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray bytes(kFileSize, '\0');
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        QVERIFY(file.write(bytes) == bytes.size());
        files << path;
        options << QStringLiteral("--import") << path;
    }
    QVERIFY(m_standin.start(m_dir.filePath(QStringLiteral("platform")), options));
    for (int i = 0; i < files.size(); ++i) {
        const QString id = m_standin.importedId(files.at(i));
        QVERIFY2(!id.isEmpty(), qPrintable(files.at(i)));
        m_resources.append(QJsonObject{{QStringLiteral("id"), id},
                                       {QStringLiteral("name"), QFileInfo(files.at(i)).fileName()},
                                       {QStringLiteral("taskId"), QStringLiteral("session-task-%1").arg(i)}});
    }
}

void TestSessionEnd::cleanupTestCase()
{
    m_standin.stop();
}

void TestSessionEnd::endsWhenTheDisplayGoesWithTheSignal_data()
{
    QTest::addColumn<bool>("displayFirst");
    QTest::addColumn<int>("startedPercent"); // of the transfers, when the session ends
    for (const int percent : {30, 75, 90}) {
        QTest::addRow("the display goes, then the signal comes, %d%% started", percent) << true << percent;
        QTest::addRow("the signal comes, then the display goes, %d%% started", percent) << false << percent;
    }
}

// Launcher ends promptly and on its own (no crash, no hang in its end), and the download rows
// are all kept: the finished ones finished, the others to be taken up at the next start.
void TestSessionEnd::endsWhenTheDisplayGoesWithTheSignal()
{
    QFETCH(bool, displayFirst);
    QFETCH(int, startedPercent);

    // A download application of the files, as the web page makes it before it hands over the link.
    const QString application = QStringLiteral("session-%1-%2").arg(displayFirst).arg(startedPercent);
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(m_standin.url() + QStringLiteral("/downloadservice/downloadApplication/addDownloadApplication")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QJsonObject body{{QStringLiteral("application"), QJsonObject{{QStringLiteral("id"), application}}},
                           {QStringLiteral("resourceList"), m_resources},
                           {QStringLiteral("tenantId"), m_standin.tenant()},
                           {QStringLiteral("userid"), m_standin.userId()},
                           {QStringLiteral("targetid"), QStringLiteral("target-local")}};
    QNetworkReply *reply = network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    QSignalSpy posted(reply, &QNetworkReply::finished);
    QVERIFY(posted.wait(kTimeoutMs));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    reply->deleteLater();

    TestInstallTree tree(QStringLiteral("URL=%1\nTWPXUrl=%1/twpx\nloginMode=2\nOrgCode=%2\nportalUrl=%1\n")
                             .arg(m_standin.url(), m_standin.tenant()));
    QVERIFY(tree.isValid() && tree.copyStagedProgram(QStringLiteral("Launcher")) && tree.copyShippedDatabase()
            && tree.makePrivateHome());
    QVERIFY(tree.addPortalLogin(m_standin.tenant(), m_standin.userId(), QStringLiteral("sample"), true, true));

    XServer display;
    QVERIFY(display.start());
    LauncherProcess launcher;
    QProcess &process = launcher.process();
    QProcessEnvironment env = tree.privateEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display.display());
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(tree.root());
    process.start(tree.programDir() + QStringLiteral("/Launcher"),
                  {QStringLiteral("ekolt://downloadTask/cre?appId=%1&tenantId=%2&userId=%3&userName=sample")
                       .arg(application, m_standin.tenant(), m_standin.userId())});
    QVERIFY(process.waitForStarted(kTimeoutMs));

    // Some files are in, others in transfer or waiting for a worker, and workers wait for work.
    const QByteArray started = "DownloadThread onDownload tskId:";
    QTRY_VERIFY2_WITH_TIMEOUT(launcher.count(started) * 100 >= kFileCount * startedPercent
                                  || process.state() == QProcess::NotRunning,
                              launcher.outputTail().constData(), kTimeoutMs);
    QVERIFY2(process.state() == QProcess::Running, launcher.outputTail().constData());

    const pid_t pid = pid_t(process.processId());
    if (displayFirst) {
        display.stop();
        QVERIFY(::kill(pid, SIGTERM) == 0);
    } else {
        QVERIFY(::kill(pid, SIGTERM) == 0);
        display.stop();
    }
    QVERIFY2(process.waitForFinished(kEndMs), "Launcher is still ending: " + launcher.outputTail());
    QVERIFY2(process.exitStatus() == QProcess::NormalExit, "Launcher crashed: " + launcher.outputTail());
    QVERIFY2(process.exitCode() == 0 || process.exitCode() == 1, launcher.outputTail().constData());
    QVERIFY2(!display.leftItsSocket(),
             qPrintable(QStringLiteral("the X server of %1 left its socket").arg(display.display())));

    QCOMPARE(downloadRows(tree), kFileCount);
    QCOMPARE(downloadRows(tree, 4), 0); // none failed
}

QTEST_GUILESS_MAIN(TestSessionEnd)
#include "tst_sessionend.moc"
