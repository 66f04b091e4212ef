#include "fakeplatformserver.h"
#include "mediaclip.h"
#include "testinstalltree.h"
#include "waits.h"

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

constexpr int kTimeoutMs = kComesWithinMs;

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
            m_process.waitForFinished(kComesWithinMs);
        }
    }
    bool waitForExit(int timeoutMs = kTimeoutMs)
    {
        return QTest::qWaitFor([this] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
    }
    bool running() const { return m_process.state() == QProcess::Running; }
    qint64 pid() const { return m_process.processId(); }
    int exitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    QString output() { return QString::fromUtf8(m_process.readAll()); }

private:
    QProcess m_process;
};

// An X server of its own (Xvfb) and xdotool to drive it as a user does: the pointer, and the
// windows a process shows.
class XDisplay
{
public:
    XDisplay()
        : m_xvfb(QStandardPaths::findExecutable(QStringLiteral("Xvfb")))
        , m_xdotool(QStandardPaths::findExecutable(QStringLiteral("xdotool")))
    {
    }
    ~XDisplay()
    {
        m_server.terminate();
        m_server.waitForFinished(kComesWithinMs);
    }
    bool available() const { return !m_xvfb.isEmpty() && !m_xdotool.isEmpty(); }
    // Xvfb chooses a free display and names it on its output.
    bool start()
    {
        m_server.start(m_xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                QStringLiteral("0"), QStringLiteral("1024x900x24"), QStringLiteral("-nolisten"),
                                QStringLiteral("tcp")});
        QByteArray number;
        if (!QTest::qWaitFor([&] { return (number += m_server.readAllStandardOutput()).contains('\n'); }, kTimeoutMs))
            return false;
        m_name = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
        return true;
    }
    QString name() const { return m_name; }
    // A left click at (x, y) of the screen. The server takes the move before the click; a
    // move that waits for the pointer to arrive waits long when it is already there.
    bool click(int x, int y) const
    {
        return xdotool({QStringLiteral("mousemove"), QString::number(x), QString::number(y), QStringLiteral("click"),
                        QStringLiteral("1")});
    }
    // Whether the process shows a window.
    bool showsWindow(qint64 pid) const
    {
        return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                        QString::number(pid)});
    }

private:
    bool xdotool(const QStringList &args) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_name);
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start(m_xdotool, args);
        return tool.waitForFinished(kTimeoutMs) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }

    QString m_xvfb;
    QString m_xdotool;
    QProcess m_server;
    QString m_name;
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
        XDisplay display;
        if (!display.available())
            QSKIP("Xvfb and xdotool are needed to click the tabs of the viewer's window");
        QVERIFY(display.start());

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
        tree.setDisplay(display.name());
        tree.writeIni(QStringLiteral("logRecordToFile=1\nlogRecordFilePath=%1\n").arg(tree.logDir()));
        const QString logFile = tree.logFile(tree.logDir());
        ViewerRun viewer(tree, {launchString(platform.baseUrl(), "v1", 0)});
        QTRY_VERIFY_WITH_TIMEOUT(windowCalls(readLines(logFile)).contains("setOcrInfo"), kTimeoutMs);

        // The window stands at (30, 40); its four tabs share 0.89 of its width from 12 on,
        // 10 below the player bar.
        auto click = [&](int tab) {
            return display.click(30 + 12 + int(458 * 0.89 / 4 * (tab + 0.5)), 40 + 40 + 253 + 26 + 10 + 14);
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

    // A close order that arrives while the first load gets no answer ends the viewer at once:
    // the load is given up and nothing more is asked for the closed window.
    void closedDuringStartUp()
    {
        FakePlatformServer slow;
        QVERIFY(slow.start());
        slow.routeJson("*", "*", "{}");
        slow.setFault(QStringLiteral("/authorizeservice/api/userPrivilegeList"),
                      FakePlatformServer::Fault::StallBeforeAnswer);
        ViewerTree tree;
        QVERIFY(tree.ok());
        tree.writeIni(QString());
        ViewerRun viewer(tree, {launchString(slow.baseUrl(), "r1", 0)});
        QTRY_COMPARE_WITH_TIMEOUT(slow.requestCount(), 1, kTimeoutMs);
        QVERIFY(sendToViewer(tree, "closeWindow"));
        // Well before the load's time-out (30 s).
        QVERIFY(viewer.waitForExit(15000));
        QCOMPARE(viewer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(viewer.exitCode(), 0);
        QCOMPARE(slow.requestCount(), 1);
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
                                  qPrintable(readLines(logFile).join(QLatin1Char('\n'))), kComesWithinMs);
        QVERIFY(viewer.running());
        QVERIFY(!windowCalls(readLines(logFile)).contains("setResoureInfo"));
        // The viewer ends with the case (killed).
    }

    // A second start while a load of the start-up waits: the newer resource is loaded at once
    // with its own requests, the start-up's loads of the first one stop, and nothing of the first
    // one reaches the window. Once it has shown the second resource the viewer ends at once on a
    // close order: no load of the first one is left waiting.
    void handOverDuringStartUp_data()
    {
        QTest::addColumn<QString>("waiting");
        QTest::addColumn<QStringList>("paths");
        const QString privileges = "/authorizeservice/api/userPrivilegeList";
        const QString canOperate = "/resourcemanagerservice/api/resource/userCanOpearte";
        const QString words = "/resourcemanagerservice/api/limitedWord";
        const QString detail = "/resourcemanagerservice/api/resource/get";
        const QString catalogue = "/resourcemanagerservice/api/resource/intelcatalogdata/r2/u1";
        // The version words are the start-up's own: they are still asked for.
        QTest::newRow("first load") << privileges
                                    << QStringList{privileges, privileges, canOperate, detail, catalogue, words};
        QTest::newRow("detail") << detail
                                << QStringList{privileges, canOperate, words, detail, privileges, canOperate, detail,
                                               catalogue};
    }
    void handOverDuringStartUp()
    {
        QFETCH(QString, waiting);
        QFETCH(QStringList, paths);
        FakePlatformServer platform;
        QVERIFY(platform.start());
        routeByResource(platform);
        // The platform takes the first resource's request and never answers it.
        platform.setFault(waiting, FakePlatformServer::Fault::StallBeforeAnswer, 1);
        ViewerTree tree;
        QVERIFY(tree.ok());
        tree.writeIni(QStringLiteral("logRecordToFile=1\nlogRecordFilePath=%1\n").arg(tree.logDir()));
        const QString logFile = tree.logFile(tree.logDir());

        ViewerRun viewer(tree, {launchString(platform.baseUrl(), "r1", 0)});
        QTRY_COMPARE_WITH_TIMEOUT(platform.requestsTo(waiting).size(), 1, kTimeoutMs);
        ViewerRun second(tree, {launchString(platform.baseUrl(), "r2", 0)});
        QVERIFY(second.waitForExit());
        QCOMPARE(second.exitCode(), 0);
        // Well before the waiting request's time-out (30 s).
        QTRY_VERIFY2_WITH_TIMEOUT(windowCalls(readLines(logFile)).contains("setOcrInfo"),
                                  qPrintable(readLines(logFile).join(QLatin1Char('\n'))), kComesWithinMs);
        QTRY_COMPARE_WITH_TIMEOUT(platform.requestCount(), paths.size(), kComesWithinMs);

        QStringList got;
        for (const FakePlatformServer::Request &request : platform.requests())
            got << request.path;
        QCOMPARE(got, paths);
        const QByteArray lastDetail = platform.requestsTo("/resourcemanagerservice/api/resource/get").last().body;
        QCOMPARE(QJsonDocument::fromJson(lastDetail).object().value("idList"), QJsonValue(QJsonArray{"r2"}));
        QVERIFY(sendToViewer(tree, "closeWindow"));
        QVERIFY(viewer.waitForExit(15000));
        QCOMPARE(viewer.exitCode(), 0);
        const QStringList lines = readLines(logFile);
        for (const QString &line : lines) {
            QVERIFY2(!line.contains("TypeError") && !line.contains("Cannot call method"), qPrintable(line));
            QVERIFY2(!line.startsWith("setLoadFailed") && !(line.startsWith("setResoureInfo") && line.contains("\"r1\"")),
                     qPrintable(line));
        }
        QCOMPARE(windowCalls(lines).count("setResoureInfo"), 1);
        QCOMPARE(windowCalls(lines).count("setOcrInfo"), 1);
        QCOMPARE(lastResourceInfo(lines).value("id").toString(), QStringLiteral("r2"));
    }

    // The window closed with its close button while the first load gets no answer, and the
    // resource opened again at once: a window shows it, long before that load's time-out. The
    // closed viewer takes the opening while it ends and shows its window again, or the new start
    // shows it once the closed one has gone; the closed one's load never shows.
    void reopenedWhileClosedViewerEnds()
    {
        XDisplay display;
        if (!display.available())
            QSKIP("Xvfb and xdotool are needed to click the close button of the viewer's window");
        QVERIFY(display.start());
        FakePlatformServer platform;
        QVERIFY(platform.start());
        routeByResource(platform);
        const QString privileges = QStringLiteral("/authorizeservice/api/userPrivilegeList");
        platform.setFault(privileges, FakePlatformServer::Fault::StallBeforeAnswer, 1);
        ViewerTree tree;
        QVERIFY(tree.ok());
        tree.setDisplay(display.name());
        tree.writeIni(QStringLiteral("logRecordToFile=1\nlogRecordFilePath=%1\n").arg(tree.logDir()));
        const QString logFile = tree.logFile(tree.logDir());
        // The close button at the right of the title bar; the window stands at (30, 40), 458 wide.
        auto clickClose = [&] { return display.click(30 + 458 - 16 - 5, 40 + 20); };

        ViewerRun first(tree, {launchString(platform.baseUrl(), "r1", 0)});
        QTRY_COMPARE_WITH_TIMEOUT(platform.requestsTo(privileges).size(), 1, kTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(display.showsWindow(first.pid()), kTimeoutMs);
        QVERIFY(clickClose());
        QTRY_VERIFY_WITH_TIMEOUT(!display.showsWindow(first.pid()), kTimeoutMs);

        ViewerRun second(tree, {launchString(platform.baseUrl(), "r2", 0)});
        QTRY_VERIFY2_WITH_TIMEOUT(lastResourceInfo(readLines(logFile)).value("id").toString() == QLatin1String("r2"),
                                  qPrintable(readLines(logFile).join(QLatin1Char('\n'))), kComesWithinMs);
        QTRY_VERIFY_WITH_TIMEOUT(first.running() != second.running(), kComesWithinMs);
        ViewerRun &shown = first.running() ? first : second;
        QTRY_VERIFY_WITH_TIMEOUT(display.showsWindow(shown.pid()), kComesWithinMs);
        if (!second.running())
            QCOMPARE(second.exitCode(), 0);
        const QStringList lines = readLines(logFile);
        QCOMPARE(windowCalls(lines).count("setResoureInfo"), 1);
        QVERIFY(!windowCalls(lines).contains("setLoadFailed"));
        QVERIFY(platform.requestsTo("/resourcemanagerservice/api/resource/intelcatalogdata/r1/u1").isEmpty());

        // Closed again, now that it has loaded, the viewer ends.
        QVERIFY(clickClose());
        QVERIFY(shown.waitForExit(15000));
        QCOMPARE(shown.exitCode(), 0);
    }

private:
    // Answers every load, the detail with the resource asked for (a picture, so that no media
    // starts).
    static void routeByResource(FakePlatformServer &platform)
    {
        platform.routeJson("*", "*", "{}");
        platform.routeJson("POST", "/resourcemanagerservice/api/resource/userCanOpearte",
                           R"({"results":[{"canOperate":true}]})");
        platform.route("POST", "/resourcemanagerservice/api/resource/get", [](const FakePlatformServer::Request &request) {
            const QJsonValue id = QJsonDocument::fromJson(request.body).object().value("idList").toArray().first();
            FakePlatformServer::Reply reply;
            reply.body = QJsonDocument(QJsonObject{{"resourcesList", QJsonArray{QJsonObject{{"id", id}, {"type", 3}}}}})
                             .toJson();
            return reply;
        });
    }

    FakePlatformServer m_server;
};

QTEST_MAIN(TestClipdeckApp)
#include "tst_clipdeckapp.moc"
