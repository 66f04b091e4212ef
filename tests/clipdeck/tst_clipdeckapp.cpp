#include "fakeplatformserver.h"
#include "mediaclip.h"
#include "testinstalltree.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QUdpSocket>
#include <QtTest>

#include <algorithm>

// The Clipdeck program run from a temporary install tree against the fake platform: the
// requests of a start, what its window receives, the hand-over of a second start, the close
// order over UDP and the bare lines of its log file. Each run's link uses free ports.

namespace {

constexpr int kTimeoutMs = 30000;

quint16 freeUdpPort()
{
    QUdpSocket socket;
    socket.bind(QHostAddress::LocalHost, 0);
    return socket.localPort();
}

class ViewerTree : public TestInstallTree
{
public:
    // The settings file is written by each test.
    ViewerTree()
    {
        m_ok = isValid() && copyStagedProgram(QStringLiteral("Clipdeck/Clipdeck")) && makePrivateHome()
               && QDir().mkpath(logDir()) && m_launcherPort != 0 && m_viewerPort != 0;
    }
    bool ok() const { return m_ok; }
    quint16 viewerPort() const { return m_viewerPort; }
    // The viewer on an X display instead of the offscreen platform.
    void setDisplay(const QString &display) { m_display = display; }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = privateEnvironment();
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        if (!m_display.isEmpty()) {
            env.insert(QStringLiteral("DISPLAY"), m_display);
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        }
        env.insert(QStringLiteral("CLIPDECK_TEST_UDP_PORTS"), QStringLiteral("%1,%2").arg(m_launcherPort).arg(m_viewerPort));
        return env;
    }
    QString program() const { return programDir() + QStringLiteral("/Clipdeck/Clipdeck"); }
    QString logDir() const { return path(QStringLiteral("logs")); }
    QString logFile(const QString &folder) const
    {
        return folder + QLatin1Char('/') + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
               + QStringLiteral("_video_log.txt");
    }

private:
    bool m_ok = false;
    QString m_display;
    quint16 m_launcherPort = freeUdpPort();
    quint16 m_viewerPort = freeUdpPort();
};

// One viewer process; killed when it goes out of scope.
class ViewerRun
{
public:
    ViewerRun(const ViewerTree &tree, const QStringList &args)
    {
        m_process.setProcessEnvironment(tree.environment());
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(tree.program(), args);
        m_process.waitForStarted(kTimeoutMs);
    }
    ~ViewerRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool waitForExit(int timeoutMs = kTimeoutMs)
    {
        return QTest::qWaitFor([this] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
    }
    bool running() const { return m_process.state() == QProcess::Running; }
    int exitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    QString output() { return QString::fromUtf8(m_process.readAll()); }

private:
    QProcess m_process;
};

QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

// Names of the window's functions called so far, from its log lines.
QStringList windowCalls(const QStringList &lines)
{
    QStringList names;
    for (const QString &line : lines) {
        const int at = line.indexOf(QLatin1String(" be called"));
        if (at > 0 && !line.left(at).contains(QLatin1Char(' ')))
            names << line.left(at);
    }
    return names;
}

QJsonObject lastResourceInfo(const QStringList &lines)
{
    const QString prefix = QStringLiteral("setResoureInfo be called:");
    QJsonObject info;
    for (const QString &line : lines) {
        if (line.startsWith(prefix))
            info = QJsonDocument::fromJson(line.mid(prefix.size()).toUtf8()).object();
    }
    return info;
}

bool sendToViewer(const ViewerTree &tree, const QByteArray &datagram)
{
    QUdpSocket socket;
    return socket.writeDatagram(datagram, QHostAddress::LocalHost, tree.viewerPort()) == datagram.size();
}

QString launchString(const QString &base, const QString &resourceId, int theme)
{
    return QStringLiteral("?pos=30|40&width=900&height=500&tenantId=t1&userId=u1&userName=%1&url=%2&resourceId=%3"
                          "&isProductLib=1&inpoint=10&outpoint=250&theme=%4")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("安 & 宁"))),
             QString::fromLatin1(QUrl::toPercentEncoding(base)), resourceId, QString::number(theme));
}

} // namespace

class TestClipdeckApp : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_server.routeJson("GET", "/authorizeservice/api/userPrivilegeList",
                           R"({"itemList":[{"privilegeid":"PID_DOWNLOAD"}]})");
        m_server.routeJson("POST", "/resourcemanagerservice/api/resource/userCanOpearte",
                           R"({"results":[{"canOperate":true}]})");
        m_server.routeJson("GET", "/resourcemanagerservice/api/limitedWord", R"({"wordItemList":[{"id":"w1"}]})");
        m_server.routeFixture("POST", "/resourcemanagerservice/api/resource/get",
                              QStringLiteral(TEST_FIXTURES_DIR "/clipdeck/resourcedetail.json"));
        m_server.routeFixture("GET", "/resourcemanagerservice/api/resource/intelcatalogdata/*",
                              QStringLiteral(TEST_FIXTURES_DIR "/clipdeck/catalogue.json"));
    }

    void startHandOverAndClose()
    {
        ViewerTree tree;
        QVERIFY(tree.ok());
        tree.writeIni(QStringLiteral("logRecordToFile=1\nlogRecordFilePath=%1\nZEBINGORE=ZEB-app\n").arg(tree.logDir()));
        const QString logFile = tree.logFile(tree.logDir());
        m_server.clearRequests();

        ViewerRun viewer(tree, {launchString(m_server.baseUrl(), "r1", 0)});
        QVERIFY(viewer.running());
        QTRY_VERIFY_WITH_TIMEOUT(windowCalls(readLines(logFile)).contains("setOcrInfo"), kTimeoutMs);

        // The loads of a start, in order, with the header from the settings file.
        QStringList paths;
        for (const FakePlatformServer::Request &request : m_server.requests()) {
            paths << request.method + ' ' + request.path;
            QCOMPARE(request.header("ZEBINGORE"), QByteArray("ZEB-app"));
        }
        QCOMPARE(paths, (QStringList{"GET /authorizeservice/api/userPrivilegeList",
                                     "POST /resourcemanagerservice/api/resource/userCanOpearte",
                                     "GET /resourcemanagerservice/api/limitedWord",
                                     "POST /resourcemanagerservice/api/resource/get",
                                     "GET /resourcemanagerservice/api/resource/intelcatalogdata/r1/u1"}));

        QStringList lines = readLines(logFile);
        // Bare lines: the message text only, first the launch parameters as read.
        QCOMPARE(lines.value(0), QStringLiteral("X:30 Y:40tenantId:t1 userId:u1 inpoint:10 outpoint:250 resourceId:r1"));
        QCOMPARE(windowCalls(lines), (QStringList{"setUserCanEdit", "setResoureInfo", "setVoiceInfo", "setFaceInfo",
                                                  "setVoiceInfo", "setFaceInfo", "setOcrInfo"}));
        QVERIFY(lines.contains("setUserCanEdit be called:true"));
        const QJsonObject info = lastResourceInfo(lines);
        QCOMPARE(info.value("id").toString(), QStringLiteral("r1"));
        QCOMPARE(info.value("inpoint").toString(), QStringLiteral("10"));
        QCOMPARE(info.value("outpoint").toString(), QStringLiteral("250"));
        QCOMPARE(info.value("markPoint").toBool(), true);

        // A second start hands over another resource and theme, ends with 0, and the first
        // viewer reloads.
        m_server.clearRequests();
        const int before = lines.size();
        ViewerRun second(tree, {launchString(m_server.baseUrl(), "r2", 1)});
        QVERIFY(second.waitForExit());
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(windowCalls(readLines(logFile).mid(before)).contains("setOcrInfo"), kTimeoutMs);
        lines = readLines(logFile).mid(before);
        QVERIFY(lines.contains("app isRunning resourceId: r2"));
        QVERIFY(lines.contains("---messageReceived---message: " + launchString(m_server.baseUrl(), "r2", 1).mid(1)));
        QCOMPARE(windowCalls(lines), (QStringList{"init", "setUserCanEdit", "setUserCanEdit", "setResoureInfo",
                                                  "setVoiceInfo", "setFaceInfo", "setVoiceInfo", "setFaceInfo",
                                                  "setOcrInfo"}));
        paths.clear();
        for (const FakePlatformServer::Request &request : m_server.requests())
            paths << request.path;
        QCOMPARE(paths, (QStringList{"/authorizeservice/api/userPrivilegeList",
                                     "/resourcemanagerservice/api/resource/userCanOpearte",
                                     "/resourcemanagerservice/api/resource/get",
                                     "/resourcemanagerservice/api/resource/intelcatalogdata/r2/u1"}));
        QVERIFY(viewer.running());

        // Launcher's close order ends the viewer.
        QVERIFY(sendToViewer(tree, "closeWindow"));
        QVERIFY(viewer.waitForExit());
        QCOMPARE(viewer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(viewer.exitCode(), 0);
        QVERIFY(readLines(logFile).contains("player Received IPv4 datagram: closeWindow"));
        // The window's documents, its pages with the catalogue among them, warned of nothing.
        for (const QString &line : readLines(logFile))
            QVERIFY2(!line.startsWith(QLatin1String("qrc:/")), qPrintable(line));
    }

    // Without parameters the viewer starts with its sample ones; the log goes to the temp
    // folder when the configured one does not exist.
    void sampleParametersAndDefaultLogFolder()
    {
        ViewerTree tree;
        QVERIFY(tree.ok());
        tree.writeIni(QStringLiteral("logRecordToFile=1\nlogRecordFilePath=%1\n").arg(tree.path("missing")));
        const QString logFile = tree.logFile(tree.path("temp"));
        ViewerRun viewer(tree, {});
        QTRY_VERIFY_WITH_TIMEOUT(windowCalls(readLines(logFile)).contains("setOcrInfo"), kTimeoutMs);
        QVERIFY(readLines(logFile).value(0).startsWith("X:0 Y:0tenantId:sample-tenant userId:sample-user"));
        QVERIFY(sendToViewer(tree, "closeWindow"));
        QVERIFY(viewer.waitForExit());
        QCOMPARE(viewer.exitCode(), 0);
    }

    void logOnlyForOne_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("2") << "2";
        QTest::newRow("word") << "yes";
        QTest::newRow("missing") << QString();
    }
    void logOnlyForOne()
    {
        QFETCH(QString, value);
        ViewerTree tree;
        QVERIFY(tree.ok());
        tree.writeIni((value.isNull() ? QString() : "logRecordToFile=" + value + "\n")
                      + QStringLiteral("logRecordFilePath=%1\n").arg(tree.logDir()));
        m_server.clearRequests();
        ViewerRun viewer(tree, {launchString(m_server.baseUrl(), "r1", 0)});
        QTRY_VERIFY_WITH_TIMEOUT(m_server.requestCount() >= 5, kTimeoutMs);
        QVERIFY(sendToViewer(tree, "closeWindow"));
        QVERIFY(viewer.waitForExit());
        QCOMPARE(QDir(tree.logDir()).entryList(QDir::Files), QStringList());
        QCOMPARE(QDir(tree.path("temp")).entryList(QDir::Files), QStringList());
        // Without the setting the header keeps its usual value.
        QCOMPARE(m_server.requests().first().header("ZEBINGORE"), QByteArray("ZEB"));
    }

    // The viewer on a display of its own, its tabs clicked one after the other with the pointer
    // while it shows a video with its catalogue: the faces tab fetches the portraits, and no
    // document warns.
    void tabsWithCatalogue()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xvfb.isEmpty() || xdotool.isEmpty())
            QSKIP("Xvfb and xdotool are needed to click the tabs of the viewer's window");
        // Xvfb chooses a free display and names it on its output.
        QProcess server;
        server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                            QStringLiteral("1024x900x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QByteArray number;
        QTRY_VERIFY_WITH_TIMEOUT((number += server.readAllStandardOutput()).contains('\n'), kTimeoutMs);
        const QString display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
        auto stopServer = qScopeGuard([&server] {
            server.terminate();
            server.waitForFinished(5000);
        });

        FakePlatformServer platform;
        QVERIFY(platform.start());
        auto fixture = [&platform](const QString &name) {
            QFile file(QStringLiteral(TEST_FIXTURES_DIR "/clipdeck/window/") + name);
            file.open(QIODevice::ReadOnly);
            return file.readAll().replace("http://platform.test", platform.baseUrl().toUtf8());
        };
        platform.routeJson("GET", "/authorizeservice/api/userPrivilegeList", R"({"itemList":[]})");
        platform.routeJson("POST", "/resourcemanagerservice/api/resource/userCanOpearte", R"({"results":[{"canOperate":true}]})");
        platform.routeJson("GET", "/resourcemanagerservice/api/limitedWord", R"({"wordItemList":[]})");
        // The video without its stream: a stream that fails would open the media error dialog.
        QJsonObject video = QJsonDocument::fromJson(fixture(QStringLiteral("video.json"))).object();
        QJsonArray files;
        for (const QJsonValue &file : video.value("files").toArray()) {
            if (file.toObject().value("fileType").toInt() != 2)
                files.append(file);
        }
        video.insert("files", files);
        platform.routeJson("POST", "/resourcemanagerservice/api/resource/get",
                           QJsonDocument(QJsonObject{{"resourcesList", QJsonArray{video}}}).toJson());
        platform.routeJson("GET", "/resourcemanagerservice/api/resource/intelcatalogdata/*",
                           fixture(QStringLiteral("catalogue.json")));
        platform.routeFile(QStringLiteral("/media/face.png"), pngPicture(53, 53, Qt::darkYellow));

        ViewerTree tree;
        QVERIFY(tree.ok());
        tree.setDisplay(display);
        tree.writeIni(QStringLiteral("logRecordToFile=1\nlogRecordFilePath=%1\n").arg(tree.logDir()));
        const QString logFile = tree.logFile(tree.logDir());
        ViewerRun viewer(tree, {launchString(platform.baseUrl(), "v1", 0)});
        QTRY_VERIFY_WITH_TIMEOUT(windowCalls(readLines(logFile)).contains("setOcrInfo"), kTimeoutMs);

        // The window stands at (30, 40); its four tabs share 0.89 of its width from 12 on,
        // 10 below the player bar.
        auto click = [&](int tab) {
            const int x = 30 + 12 + int(458 * 0.89 / 4 * (tab + 0.5));
            const int y = 40 + 40 + 253 + 26 + 10 + 14;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("DISPLAY"), display);
            QProcess pointer;
            pointer.setProcessEnvironment(env);
            pointer.start(xdotool, {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(x),
                                    QString::number(y), QStringLiteral("click"), QStringLiteral("1")});
            return pointer.waitForFinished(kTimeoutMs) && pointer.exitCode() == 0;
        };
        QVERIFY(platform.requestsTo(QStringLiteral("/media/face.png")).isEmpty());
        QVERIFY(click(1));
        QVERIFY(click(2));
        QTRY_VERIFY_WITH_TIMEOUT(!platform.requestsTo(QStringLiteral("/media/face.png")).isEmpty(), kTimeoutMs);
        QVERIFY(click(3));
        QVERIFY(click(0));
        QVERIFY(viewer.running());

        QVERIFY(sendToViewer(tree, "closeWindow"));
        QVERIFY(viewer.waitForExit());
        QCOMPARE(viewer.exitCode(), 0);
        const QStringList lines = readLines(logFile);
        for (const QString &line : lines)
            QVERIFY2(!line.startsWith(QLatin1String("qrc:/")), qPrintable(line));
    }

    // A close order that arrives while the first loads wait still ends the viewer.
    void closedDuringStartUp()
    {
        FakePlatformServer slow;
        QVERIFY(slow.start());
        FakePlatformServer::Reply reply;
        reply.body = "{}";
        reply.delayMs = 1500;
        slow.routeJson("*", "*", "{}");
        slow.routeReply("GET", "/authorizeservice/api/userPrivilegeList", reply);
        ViewerTree tree;
        QVERIFY(tree.ok());
        tree.writeIni(QString());
        ViewerRun viewer(tree, {launchString(slow.baseUrl(), "r1", 0)});
        QTRY_COMPARE_WITH_TIMEOUT(slow.requestCount(), 1, kTimeoutMs);
        QVERIFY(sendToViewer(tree, "closeWindow"));
        QVERIFY(viewer.waitForExit());
        QCOMPARE(viewer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(viewer.exitCode(), 0);
        QCOMPARE(slow.requestCount(), 5);
    }

    // A platform that takes the resource request and never answers: the window is built and
    // shown while the request waits, long before its time-out.
    void windowShownWhileResourceLoadWaits()
    {
        FakePlatformServer slow;
        QVERIFY(slow.start());
        slow.routeJson("*", "*", "{}");
        slow.routeJson("POST", "/resourcemanagerservice/api/resource/userCanOpearte", R"({"results":[{"canOperate":true}]})");
        const QString detailPath = QStringLiteral("/resourcemanagerservice/api/resource/get");
        slow.setFault(detailPath, FakePlatformServer::Fault::StallBeforeAnswer);
        ViewerTree tree;
        QVERIFY(tree.ok());
        tree.writeIni(QStringLiteral("logRecordToFile=1\nlogRecordFilePath=%1\n").arg(tree.logDir()));
        const QString logFile = tree.logFile(tree.logDir());

        ViewerRun viewer(tree, {launchString(slow.baseUrl(), "r1", 0)});
        QTRY_COMPARE_WITH_TIMEOUT(slow.requestsTo(detailPath).size(), 1, kTimeoutMs);
        // The edit right reaches the window once the window is built.
        QTRY_VERIFY2_WITH_TIMEOUT(windowCalls(readLines(logFile)).contains("setUserCanEdit"),
                                  qPrintable(readLines(logFile).join(QLatin1Char('\n'))), 15000);
        QVERIFY(viewer.running());
        QVERIFY(!windowCalls(readLines(logFile)).contains("setResoureInfo"));
        // The viewer ends with the case (killed): a close order during the start-up's loads
        // takes effect once they have ended.
    }

    // A second start while the first loads still wait: no error in the window, and once the
    // start-up is done the second resource is loaded with its own detail.
    void handOverDuringStartUp()
    {
        FakePlatformServer slow;
        QVERIFY(slow.start());
        slow.routeJson("*", "*", "{}");
        FakePlatformServer::Reply privileges;
        privileges.body = "{}";
        privileges.delayMs = 1500;
        slow.routeReply("GET", "/authorizeservice/api/userPrivilegeList", privileges);
        slow.route("POST", "/resourcemanagerservice/api/resource/get", [](const FakePlatformServer::Request &request) {
            const QJsonValue id = QJsonDocument::fromJson(request.body).object().value("idList").toArray().first();
            FakePlatformServer::Reply reply;
            reply.body = QJsonDocument(QJsonObject{{"resourcesList", QJsonArray{QJsonObject{{"id", id}, {"type", 3}}}}})
                             .toJson();
            return reply;
        });
        ViewerTree tree;
        QVERIFY(tree.ok());
        tree.writeIni(QStringLiteral("logRecordToFile=1\nlogRecordFilePath=%1\n").arg(tree.logDir()));
        const QString logFile = tree.logFile(tree.logDir());

        ViewerRun viewer(tree, {launchString(slow.baseUrl(), "r1", 0)});
        QTRY_COMPARE_WITH_TIMEOUT(slow.requestCount(), 1, kTimeoutMs);
        ViewerRun second(tree, {launchString(slow.baseUrl(), "r2", 0)});
        QVERIFY(second.waitForExit());
        QCOMPARE(second.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(
            slow.requestsTo("/resourcemanagerservice/api/resource/intelcatalogdata/r2/u1").size() == 1, kTimeoutMs);
        QTRY_VERIFY2_WITH_TIMEOUT(windowCalls(readLines(logFile)).count("setOcrInfo") == 2,
                                  qPrintable(readLines(logFile).join(QLatin1Char('\n'))), kTimeoutMs);

        QStringList paths;
        for (const FakePlatformServer::Request &request : slow.requests())
            paths << request.path;
        QCOMPARE(paths, (QStringList{"/authorizeservice/api/userPrivilegeList",
                                     "/resourcemanagerservice/api/resource/userCanOpearte",
                                     "/resourcemanagerservice/api/limitedWord",
                                     "/resourcemanagerservice/api/resource/get",
                                     "/resourcemanagerservice/api/resource/intelcatalogdata/r1/u1",
                                     "/authorizeservice/api/userPrivilegeList",
                                     "/resourcemanagerservice/api/resource/userCanOpearte",
                                     "/resourcemanagerservice/api/resource/get",
                                     "/resourcemanagerservice/api/resource/intelcatalogdata/r2/u1"}));
        const QStringList lines = readLines(logFile);
        for (const QString &line : lines)
            QVERIFY2(!line.contains("TypeError") && !line.contains("Cannot call method"), qPrintable(line));
        QCOMPARE(lastResourceInfo(lines).value("id").toString(), QStringLiteral("r2"));
        QVERIFY(sendToViewer(tree, "closeWindow"));
        QVERIFY(viewer.waitForExit());
        QCOMPARE(viewer.exitCode(), 0);
    }

    // The catalogue waits for a starting video only for a while: a stream that never answers
    // still gets the pages filled.
    void catalogueWithStalledStream()
    {
        FakePlatformServer platform;
        QVERIFY(platform.start());
        platform.routeJson("*", "*", "{}");
        FakePlatformServer::Reply stalled;
        stalled.stall = true;
        platform.routeReply("GET", "/media/clip.mov", stalled);
        const QJsonObject file{{"isMain", 1}, {"fileType", 2}, {"streamMediaPath", platform.baseUrl() + "/media"},
                               {"fileName", "clip.mov"}};
        const QJsonObject resource{{"id", "r1"}, {"type", 0}, {"duration", 250}, {"files", QJsonArray{file}}};
        platform.routeJson("POST", "/resourcemanagerservice/api/resource/get",
                           QJsonDocument(QJsonObject{{"resourcesList", QJsonArray{resource}}}).toJson());
        platform.routeFixture("GET", "/resourcemanagerservice/api/resource/intelcatalogdata/*",
                              QStringLiteral(TEST_FIXTURES_DIR "/clipdeck/catalogue.json"));
        ViewerTree tree;
        QVERIFY(tree.ok());
        tree.writeIni(QStringLiteral("logRecordToFile=1\nlogRecordFilePath=%1\n").arg(tree.logDir()));
        const QString logFile = tree.logFile(tree.logDir());

        ViewerRun viewer(tree, {launchString(platform.baseUrl(), "r1", 0)});
        // Before the media back end gives up on the stream by itself (15 s): no player error is
        // logged ahead of the catalogue.
        QTRY_VERIFY_WITH_TIMEOUT(windowCalls(readLines(logFile)).contains("setOcrInfo"), kTimeoutMs);
        const QStringList lines = readLines(logFile);
        const auto ocrLine = std::find_if(lines.cbegin(), lines.cend(),
                                          [](const QString &line) { return line.startsWith("setOcrInfo be called"); });
        QVERIFY(std::none_of(lines.cbegin(), ocrLine,
                             [](const QString &line) { return line.contains("onErrorOccurred:"); }));
        QCOMPARE(windowCalls(readLines(logFile)), (QStringList{"setResoureInfo", "setVoiceInfo", "setFaceInfo",
                                                               "setVoiceInfo", "setFaceInfo", "setOcrInfo"}));
        QCOMPARE(platform.requestsTo("/resourcemanagerservice/api/resource/intelcatalogdata/r1/u1").size(), 1);
        QVERIFY(sendToViewer(tree, "closeWindow"));
        QVERIFY(viewer.waitForExit());
        QCOMPARE(viewer.exitCode(), 0);
    }

private:
    FakePlatformServer m_server;
};

QTEST_MAIN(TestClipdeckApp)
#include "tst_clipdeckapp.moc"
