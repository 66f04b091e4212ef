/*
 * Tests the reading of the launcher INI file into process-wide globals, with install trees built
 * by TestInstallTree and program paths set before each read. A message handler installed for the
 * whole test case captures every log line as "D text" or "W text". Tests check both the globals,
 * through snapshot, and these lines. init clears the captured lines and the shared loginUser
 * before each test. Cases that turn on the file log run this same executable again as a child
 * process, which main recognises by an environment variable.
 */
#include "global.h"
#include "launchersettings.h"
#include "loginuser.h"
#include "testinstalltree.h"
#include "waits.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QProcess>
#include <QThread>
#include <QThreadPool>
#include <QtTest>

namespace {

// Messages logged while a test runs, as "<level> <text>".
QMutex capturedLock;
QStringList captured;

// Every message type other than a warning is tagged "D", so critical and info lines are tagged "D"
// as well.
void captureHandler(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    QMutexLocker locker(&capturedLock);
    captured << QStringLiteral("%1 %2").arg(type == QtWarningMsg ? QStringLiteral("W") : QStringLiteral("D"), msg);
}

QStringList takeCaptured()
{
    QMutexLocker locker(&capturedLock);
    // Returns the list and leaves it empty in one locked step, so no line is lost or counted
    // twice.
    return std::exchange(captured, QStringList());
}

// The four keys a successful read needs. Most rows add their own lines after these.
const QString kRequired = QStringLiteral("URL=http://10.0.0.1:8080\n"
                                         "TWPXUrl=http://10.0.0.2:9090\n"
                                         "loginMode=1\n"
                                         "OrgCode=org1\n");

// When this variable is set, main runs runChild instead of the tests. Its value is the INI path
// and the next variable gives the program folder.
const char kChildIniVar[] = "LAUNCHER_SETTINGS_CHILD_INI";
const char kChildProgramVar[] = "LAUNCHER_SETTINGS_CHILD_PROGRAM_DIR";

// Current values of the globals, keyed by name, so values() can check only the keys a row names.
QVariantMap snapshot()
{
    return {
        {"hostAddress", hostAddress},
        {"logRecordToFile", logRecordToFile},
        {"source", source},
        {"twpxUrl", twpxUrl},
        {"portalUrl", portalUrl},
        {"loginPageUrl", loginPageUrl},
        {"loginMode", loginMode},
        {"orgCode", orgCode},
        {"sourceSystem", sourceSystem},
        {"mountDisk", mountDisk},
        {"mountPoint", mountPoint},
        {"useSoftwareOpenGL", useSoftwareOpenGL},
        {"tabTo", tabTo},
        {"needResetToResLibHome", needResetToResLibHome},
        {"uploadChunkSize", uploadChunkSize},
        {"showDownPathDialog", showDownPathDialog},
        {"downloadChunkSize", downloadChunkSize},
        {"retryUploadMaxCount", retryUploadMaxCount},
        {"configLoopWaitUploadTaskTimeInSec", configLoopWaitUploadTaskTimeInSec},
        {"loopWaitUploadTaskTimeInSec", loopWaitUploadTaskTimeInSec},
        {"configLoopWaitDownloadTaskTimeInSec", configLoopWaitDownloadTaskTimeInSec},
        {"loopWaitDownloadTaskTimeInSec", loopWaitDownloadTaskTimeInSec},
        {"loopDownTaskFileMaxCount", loopDownTaskFileMaxCount},
        {"useStreamToDown", useStreamToDown},
        {"downloadTargetName", downloadTargetName},
        {"downloadAssetLibTargetName", downloadAssetLibTargetName},
        {"zebIgnoreHeader", zebIgnoreHeader},
        {"privilegeBypassUserId", privilegeBypassUserId},
        {"tenantListSignKey", tenantListSignKey},
    };
}

// Runs in a child process: reading with logRecordToFile=1 installs the process-wide file log,
// which a test process can do only once.
int runChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Program paths are set before the read, as in the parent tests, so installRoot is known when
    // the settings are resolved.
    setProgramPaths(qEnvironmentVariable(kChildProgramVar));
    const bool ok = readLauncherSettings(qEnvironmentVariable(kChildIniVar));
    // Logged after the read, so fileLog can see that lines written after the handler was installed
    // reach the file.
    qWarning() << "child after reading";
    QTextStream out(stdout);
    out.setCodec("UTF-8");
    // Prints the log folder that was chosen, for the parent to compare with the folder it expects.
    out << logRecordFilePath << '\n';
    return ok ? 0 : 1;
}

} // namespace

class TestLauncherSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void values_data();
    void values();
    void requiredKeys_data();
    void requiredKeys();
    void organisationCode_data();
    void organisationCode();
    void uploadConcurrency_data();
    void uploadConcurrency();
    void mountFolder_data();
    void mountFolder();
    void softwareOpenGL();
    void programFileBeforeApplication();
    void noFileLog();
    void fileLog_data();
    void fileLog();
    void fileLogKeepsTheNewestFiles_data();
    void fileLogKeepsTheNewestFiles();

private:
    // The handler that was in place before the test case, restored in cleanupTestCase.
    QtMessageHandler m_previous = nullptr;
};

void TestLauncherSettings::initTestCase()
{
    m_previous = qInstallMessageHandler(captureHandler);
}

void TestLauncherSettings::init()
{
    // loginUser is reset because reading with some login modes writes the organisation code into
    // it.
    takeCaptured();
    *loginUser = LoginUserInfo();
}

void TestLauncherSettings::cleanupTestCase()
{
    qInstallMessageHandler(m_previous);
}

// Each row gives INI text and only the globals to check; any global not named is not compared.
// "defaults" sets only the four required keys, so every other expected value is the default.
void TestLauncherSettings::values_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QVariantMap>("expected"); // "<root>" stands for the install root

    QTest::newRow("defaults") << kRequired
                              << QVariantMap{{"hostAddress", "http://10.0.0.1:8080"},
                                             {"twpxUrl", "http://10.0.0.2:9090"},
                                             {"loginMode", 1},
                                             {"orgCode", "org1"},
                                             {"logRecordToFile", 0},
                                             {"source", "Launcher"},
                                             {"portalUrl", ""},
                                             {"loginPageUrl", "/wcm/verifyids.jsp"},
                                             {"sourceSystem", 1},
                                             {"mountDisk", "m"},
                                             {"mountPoint", "<root>/m"},
                                             {"useSoftwareOpenGL", 0},
                                             {"tabTo", 0},
                                             {"needResetToResLibHome", 0},
                                             {"uploadChunkSize", Q_INT64_C(10485760)},
                                             {"showDownPathDialog", 0},
                                             {"downloadChunkSize", Q_INT64_C(1073741824)},
                                             {"retryUploadMaxCount", 3},
                                             {"configLoopWaitUploadTaskTimeInSec", 10},
                                             {"loopWaitUploadTaskTimeInSec", 10},
                                             {"configLoopWaitDownloadTaskTimeInSec", 1},
                                             {"loopWaitDownloadTaskTimeInSec", 1},
                                             {"loopDownTaskFileMaxCount", 30},
                                             {"useStreamToDown", 1},
                                             {"downloadTargetName", ""},
                                             {"downloadAssetLibTargetName", ""},
                                             {"zebIgnoreHeader", "ZEB"},
                                             {"privilegeBypassUserId", "admin"},
                                             {"tenantListSignKey", "Tn7vQk2"}};

    // Some INI names differ from the globals they set: USE_STREAM_TO_DOWN, ZEBINGORE,
    // TenantListSignKey and URL. Each loop-wait key sets both the config value and the current
    // value.
    QTest::newRow("every key given")
        << kRequired
               + "source=Ingest\nportalUrl=https://portal.example\nloginPageUrl=https://portal.example/login\n"
                 "sourceSystem=2\nmountDisk=z\ntabTo=1\nneedResetToResLibHome=1\nuploadChunkSize=104857600\n"
                 "showDownPathDialog=1\ndownloadChunkSize=20971520\nretryUploadMaxCount=5\n"
                 "loopWaitUploadTaskTimeInSec=20\nloopWaitDownloadTaskTimeInSec=3\nloopDownTaskFileMaxCount=31\n"
                 "USE_STREAM_TO_DOWN=0\ndownloadTargetName=t1\ndownloadAssetLibTargetName=t2\nZEBINGORE=XYZ\n"
                 "privilegeBypassUserId=root\n"
                 "TenantListSignKey=Ab3dE5f\n"
        << QVariantMap{{"privilegeBypassUserId", "root"},
                       {"source", "Ingest"},
                       {"portalUrl", "https://portal.example"},
                       {"loginPageUrl", "https://portal.example/login"},
                       {"sourceSystem", 2},
                       {"mountDisk", "z"},
                       {"mountPoint", "<root>/z"},
                       {"tabTo", 1},
                       {"needResetToResLibHome", 1},
                       {"uploadChunkSize", Q_INT64_C(104857600)},
                       {"showDownPathDialog", 1},
                       {"downloadChunkSize", Q_INT64_C(20971520)},
                       {"retryUploadMaxCount", 5},
                       {"configLoopWaitUploadTaskTimeInSec", 20},
                       {"loopWaitUploadTaskTimeInSec", 20},
                       {"configLoopWaitDownloadTaskTimeInSec", 3},
                       {"loopWaitDownloadTaskTimeInSec", 3},
                       {"loopDownTaskFileMaxCount", 31},
                       {"useStreamToDown", 0},
                       {"downloadTargetName", "t1"},
                       {"downloadAssetLibTargetName", "t2"},
                       {"zebIgnoreHeader", "XYZ"},
                       {"tenantListSignKey", "Ab3dE5f"}};

    // Chunk sizes this small, 1 MiB and 0, are replaced by 10 MiB (10485760).
    QTest::newRow("chunk sizes below the bound")
        << kRequired + "uploadChunkSize=1048576\ndownloadChunkSize=0\n"
        << QVariantMap{{"uploadChunkSize", Q_INT64_C(10485760)}, {"downloadChunkSize", Q_INT64_C(10485760)}};
    // Values above 4 GiB survive, so chunk sizes are stored as 64-bit numbers.
    QTest::newRow("chunk sizes above 4 GiB")
        << kRequired + "uploadChunkSize=5368709120\ndownloadChunkSize=8589934592\n"
        << QVariantMap{{"uploadChunkSize", Q_INT64_C(5368709120)}, {"downloadChunkSize", Q_INT64_C(8589934592)}};
    // Text that is not a number reads as 0, and a 0 chunk size then falls under the bound and
    // becomes 10 MiB.
    QTest::newRow("unconvertible numbers read as 0")
        << kRequired + "uploadChunkSize=abc\ndownloadChunkSize=\nsourceSystem=x\nUSE_STREAM_TO_DOWN=\n"
        << QVariantMap{{"uploadChunkSize", Q_INT64_C(10485760)},
                       {"downloadChunkSize", Q_INT64_C(10485760)},
                       {"sourceSystem", 0},
                       {"useStreamToDown", 0}};
    // 29 is raised to 30, the smallest value kept.
    QTest::newRow("loopDownTaskFileMaxCount below 30") << kRequired + "loopDownTaskFileMaxCount=29\n"
                                                       << QVariantMap{{"loopDownTaskFileMaxCount", 30}};
    QTest::newRow("source empty") << kRequired + "source=\n" << QVariantMap{{"source", "Launcher"}};
    // With no login page, or an empty one, the page is portalUrl plus "/wcm/verifyids.jsp".
    QTest::newRow("login page from portal") << kRequired + "portalUrl=https://ids.example.com\n"
                                            << QVariantMap{{"loginPageUrl", "https://ids.example.com/wcm/verifyids.jsp"}};
    QTest::newRow("login page empty uses portal") << kRequired + "portalUrl=https://ids\nloginPageUrl=\n"
                                                  << QVariantMap{{"loginPageUrl", "https://ids/wcm/verifyids.jsp"}};
    // Commas stay inside a single string value, and the quotes around c,d are removed.
    QTest::newRow("values with commas")
        << QStringLiteral("URL=http://h/api?a=1,2\nTWPXUrl=http://t\nloginMode=2\nOrgCode=o1,o2\n"
                          "downloadTargetName=a,b\ndownloadAssetLibTargetName=\"c,d\"\n"
                          "loginPageUrl=https://p/login?x=1,2,3\nsource=s1, s2\n")
        << QVariantMap{{"hostAddress", "http://h/api?a=1,2"},
                       {"orgCode", "o1,o2"},
                       {"downloadTargetName", "a,b"},
                       {"downloadAssetLibTargetName", "c,d"},
                       {"loginPageUrl", "https://p/login?x=1,2,3"},
                       {"source", "s1, s2"}};
    QTest::newRow("chinese values")
        << QStringLiteral("URL=http://h\nTWPXUrl=http://t\nloginMode=1\nOrgCode=机构一\n"
                          "downloadTargetName=默认下载目标\ndownloadAssetLibTargetName=资产库目标,备用\nsource=采集端\n")
        << QVariantMap{{"orgCode", QStringLiteral("机构一")},
                       {"downloadTargetName", QStringLiteral("默认下载目标")},
                       {"downloadAssetLibTargetName", QStringLiteral("资产库目标,备用")},
                       {"source", QStringLiteral("采集端")}};
    QTest::newRow("CRLF line ends")
        << QStringLiteral("URL=http://bom\r\nTWPXUrl=http://t\r\nloginMode=1\r\nOrgCode=o\r\n"
                          "downloadTargetName=x,y\r\n")
        << QVariantMap{{"hostAddress", "http://bom"}, {"orgCode", "o"}, {"downloadTargetName", "x,y"}};
    // Keys that differ only in case are ignored, so the defaults remain.
    QTest::newRow("keys are case-sensitive")
        << kRequired + "uploadchunksize=104857600\nSource=Other\nmountdisk=z\nDownloadTargetName=n\n"
        << QVariantMap{{"uploadChunkSize", Q_INT64_C(10485760)},
                       {"source", "Launcher"},
                       {"mountDisk", "m"},
                       {"downloadTargetName", ""}};
    // Keys under [Other] are not read; only top-level keys count.
    QTest::newRow("keys in another group are not read")
        << kRequired + "[Other]\nuploadChunkSize=104857600\ndownloadTargetName=a,b\n"
        << QVariantMap{{"uploadChunkSize", Q_INT64_C(10485760)}, {"downloadTargetName", ""}};
    // kRequired already sets loginMode=1. The later line wins, and 7 is stored without any range
    // check.
    QTest::newRow("login mode stored as read") << kRequired + "loginMode=7\n" << QVariantMap{{"loginMode", 7}};
    // A byte-order mark at the start must not hide the first key, URL.
    QTest::newRow("byte-order mark loses no key")
        << QStringLiteral("\xFEFFURL=http://bom\nTWPXUrl=http://t\nloginMode=1\nOrgCode=机构\n")
        << QVariantMap{{"hostAddress", "http://bom"}, {"orgCode", QStringLiteral("机构")}};
    // Surrounding quotes are removed and the spaces outside them trimmed; the space inside "机构 二"
    // stays.
    QTest::newRow("quoted values lose their quotes only")
        << QStringLiteral("URL=\"http://q\"\nTWPXUrl= \"http://t\" \nloginMode=\"2\"\nOrgCode=\"机构 二\"\n"
                          "source=\"采集端\"\nmountDisk=\"挂载盘\"\n")
        << QVariantMap{{"hostAddress", "http://q"},
                       {"twpxUrl", "http://t"},
                       {"loginMode", 2},
                       {"orgCode", QStringLiteral("机构 二")},
                       {"source", QStringLiteral("采集端")},
                       {"mountDisk", QStringLiteral("挂载盘")},
                       {"mountPoint", QStringLiteral("<root>/挂载盘")}};
    // Backslashes are not escapes, a semicolon inside a value does not start a comment, and an
    // unpaired quote is kept as written.
    QTest::newRow("backslashes, semicolons and stray quotes as written")
        << kRequired
               + QStringLiteral("downloadTargetName=D:\\media\\in\ndownloadAssetLibTargetName=a;b;c\n"
                                "source=say \"hi\nportalUrl=\"https://p\nZEBINGORE=x\"\nloginPageUrl=\"\n")
        << QVariantMap{{"downloadTargetName", QStringLiteral("D:\\media\\in")},
                       {"downloadAssetLibTargetName", "a;b;c"},
                       {"source", "say \"hi"},
                       {"portalUrl", "\"https://p"},
                       {"zebIgnoreHeader", "x\""},
                       {"loginPageUrl", "\""}};
    // Lines starting with ; or # are comments. Keys under [General] read the same as top-level
    // keys.
    QTest::newRow("comments and the General group")
        << QStringLiteral("; comment\n# comment\n[General]\nURL=http://g\nTWPXUrl=t\nloginMode=1\nOrgCode=o\n")
        << QVariantMap{{"hostAddress", "http://g"}};
}

void TestLauncherSettings::values()
{
    QFETCH(QString, ini);
    QFETCH(QVariantMap, expected);

    TestInstallTree tree(ini);
    QVERIFY(tree.isValid());
    setProgramPaths(tree.programDir());
    QCOMPARE(installRoot, QDir(tree.root()).absolutePath());
    QVERIFY(readLauncherSettings(tree.iniPath()));

    const QVariantMap actual = snapshot();
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QVERIFY2(actual.contains(it.key()), qPrintable(it.key()));
        QVariant want = it.value();
        // "<root>" in an expected string becomes the install root found by setProgramPaths.
        if (want.type() == QVariant::String)
            want = want.toString().replace(QStringLiteral("<root>"), installRoot);
        QVERIFY2(actual.value(it.key()) == want,
                 qPrintable(QStringLiteral("%1: got %2, want %3")
                                .arg(it.key(), actual.value(it.key()).toString(), want.toString())));
    }

    // Reading logs each value it read; these lines must show the values now held in the globals.
    const QStringList log = takeCaptured();
    QVERIFY(log.contains(QStringLiteral("D read hostAddress from Launcher.ini HOST_ADDRESS: \"%1\"").arg(hostAddress)));
    QVERIFY(log.contains(QStringLiteral("D read twpxUrl from Launcher.ini twpxUrl: \"%1\"").arg(twpxUrl)));
    QVERIFY(log.contains(QStringLiteral("D read uploadChunkSize from Launcher.ini: %1").arg(uploadChunkSize)));
    QVERIFY(log.contains(QStringLiteral("D read downloadChunkSize from Launcher.ini: %1").arg(downloadChunkSize)));
    QVERIFY(log.contains(QStringLiteral("D launcher::mountPoint: \"%1\"").arg(::mountPoint)));
}

// The required keys are checked in the order URL, TWPXUrl, loginMode, OrgCode, and the first one
// that fails ends the read. With both loginMode and OrgCode absent, only loginMode is reported. A
// loginMode of 0, or one that is not a number, fails. An empty OrgCode fails even in mode 2.
void TestLauncherSettings::requiredKeys_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("failure");

    const QString host = QStringLiteral("read hostAddress from Launcher.ini fail");
    const QString twpx = QStringLiteral("read twpxUrl from Launcher.ini fail");
    const QString mode = QStringLiteral("read loginMode from Launcher.ini fail");
    const QString org = QStringLiteral("read orgCode from Launcher.ini fail");

    QTest::newRow("empty file") << "" << host;
    QTest::newRow("URL empty") << "URL=\nTWPXUrl=t\nloginMode=1\nOrgCode=o\n" << host;
    QTest::newRow("URL spelled url") << "url=http://h\nTWPXUrl=t\nloginMode=1\nOrgCode=o\n" << host;
    QTest::newRow("only URL") << "URL=http://h\n" << twpx;
    QTest::newRow("TWPXUrl empty") << "URL=http://h\nTWPXUrl=\nloginMode=1\nOrgCode=o\n" << twpx;
    QTest::newRow("loginMode absent") << "URL=http://h\nTWPXUrl=t\nOrgCode=o\n" << mode;
    QTest::newRow("loginMode 0") << "URL=http://h\nTWPXUrl=t\nloginMode=0\nOrgCode=o\n" << mode;
    QTest::newRow("loginMode not a number") << "URL=http://h\nTWPXUrl=t\nloginMode=two\nOrgCode=o\n" << mode;
    QTest::newRow("loginMode and OrgCode absent") << "URL=http://h\nTWPXUrl=t\n" << mode;
    QTest::newRow("OrgCode absent") << "URL=http://h\nTWPXUrl=t\nloginMode=1\n" << org;
    QTest::newRow("OrgCode empty, loginMode 2") << "URL=http://h\nTWPXUrl=t\nloginMode=2\nOrgCode=\n" << org;
    QTest::newRow("OrgCode spelled orgCode") << "URL=http://h\nTWPXUrl=t\nloginMode=1\norgCode=o\n" << org;
}

void TestLauncherSettings::requiredKeys()
{
    QFETCH(QString, ini);
    QFETCH(QString, failure);

    TestInstallTree tree(ini);
    setProgramPaths(tree.programDir());
    // Lines from setProgramPaths are dropped, so only the read's own lines are examined.
    takeCaptured();
    QVERIFY(!readLauncherSettings(tree.iniPath()));

    const QStringList log = takeCaptured();
    QStringList failures;
    for (const QString &line : log) {
        if (line.endsWith(QLatin1String(" fail")))
            failures << line;
    }
    // Exactly one line ending in " fail" is expected, and it is a warning.
    QCOMPARE(failures, QStringList{QStringLiteral("W ") + failure});
    // Reading stops at the failure: nothing after it is logged.
    QCOMPARE(log.last(), QStringLiteral("W ") + failure);
}

// Mode 2 puts OrgCode into loginUser's tenantId and leaves its orgCode empty. Modes 1 and 3 put it
// into loginUser's orgCode. The global orgCode holds the value in every mode.
void TestLauncherSettings::organisationCode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("tenantId");
    QTest::addColumn<QString>("orgCode");
    QTest::newRow("mode 1") << 1 << "" << QStringLiteral("机构-7");
    QTest::newRow("mode 2") << 2 << QStringLiteral("机构-7") << "";
    QTest::newRow("mode 3") << 3 << "" << QStringLiteral("机构-7");
}

void TestLauncherSettings::organisationCode()
{
    QFETCH(int, mode);
    QFETCH(QString, tenantId);
    QFETCH(QString, orgCode);

    TestInstallTree tree(QStringLiteral("URL=http://h\nTWPXUrl=t\nloginMode=%1\nOrgCode=机构-7\n").arg(mode));
    setProgramPaths(tree.programDir());
    QVERIFY(readLauncherSettings(tree.iniPath()));
    QCOMPARE(loginUser->tenantId, tenantId);
    QCOMPARE(loginUser->orgCode, orgCode);
    QCOMPARE(::orgCode, QStringLiteral("机构-7"));
    QVERIFY(loginUser->userId.isEmpty());
}

// Absent or 0 gives 5. Larger values are accepted as written, and the test then caps them by the
// core count.
void TestLauncherSettings::uploadConcurrency_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("configured");

    QTest::newRow("absent") << "" << 5;
    QTest::newRow("0") << "MAX_CURRENT_UPLOAD_NUM=0\n" << 5;
    QTest::newRow("1") << "MAX_CURRENT_UPLOAD_NUM=1\n" << 1;
    QTest::newRow("3") << "MAX_CURRENT_UPLOAD_NUM=3\n" << 3;
    QTest::newRow("8") << "MAX_CURRENT_UPLOAD_NUM=8\n" << 8;
    QTest::newRow("1000") << "MAX_CURRENT_UPLOAD_NUM=1000\n" << 1000;
    QTest::newRow("lower-case key is not read") << "max_current_upload_num=1\n" << 5;
}

void TestLauncherSettings::uploadConcurrency()
{
    QFETCH(QString, line);
    QFETCH(int, configured);

    TestInstallTree tree(kRequired + line);
    setProgramPaths(tree.programDir());
    // Set to 77 first, so the pool size matching currentUploadNum afterwards shows that reading
    // set it.
    QThreadPool::globalInstance()->setMaxThreadCount(77);
    QVERIFY(readLauncherSettings(tree.iniPath()));

    const int cores = QThread::idealThreadCount();
    // For example, 8 configured on a 4-core machine gives 4.
    QCOMPARE(currentUploadNum, qMin(configured, cores));
    QCOMPARE(QThreadPool::globalInstance()->maxThreadCount(), currentUploadNum);

    const QStringList log = takeCaptured();
    QVERIFY(log.contains(QStringLiteral("D system cup cupCores: %1").arg(cores)));
    QVERIFY(log.contains(QStringLiteral("D from Launcher.ini currentUploadNum : %1  configCurrentMaxUpNum: %2")
                             .arg(currentUploadNum)
                             .arg(configured)));
}

// The folder named by mountDisk sits under the install root. makeFolder creates it before the
// read, and folderHasFile also puts a file in it.
void TestLauncherSettings::mountFolder_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("makeFolder");
    QTest::addColumn<bool>("folderHasFile");

    QTest::newRow("default m, no folder") << "" << "m" << false << false;
    QTest::newRow("default m, empty folder removed") << "" << "m" << true << false;
    QTest::newRow("z, empty folder removed") << "mountDisk=z\n" << "z" << true << false;
    QTest::newRow("z, folder with a file kept") << "mountDisk=z\n" << "z" << true << true;
    QTest::newRow("chinese name") << QStringLiteral("mountDisk=挂载\n") << QStringLiteral("挂载") << true << false;
}

// Per the rows, the read leaves no empty mount folder behind: an empty one is removed and a
// missing one is not created. A folder holding a file stays and a "mkpath mountPoint fail" warning
// is logged.
void TestLauncherSettings::mountFolder()
{
    QFETCH(QString, line);
    QFETCH(QString, folder);
    QFETCH(bool, makeFolder);
    QFETCH(bool, folderHasFile);

    TestInstallTree tree(kRequired + line);
    setProgramPaths(tree.programDir());
    const QString expected = QDir(tree.root()).absolutePath() + QLatin1Char('/') + folder;
    if (makeFolder)
        QVERIFY(QDir().mkpath(expected));
    if (folderHasFile) {
        QFile file(expected + QStringLiteral("/keep.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    takeCaptured();
    QVERIFY(readLauncherSettings(tree.iniPath()));
    QCOMPARE(::mountPoint, expected);

    const QStringList log = takeCaptured();
    const QString warning = QStringLiteral("W mkpath mountPoint fail: \"%1\"").arg(expected);
    if (folderHasFile) {
        QVERIFY(QFileInfo(expected).isDir());
        QVERIFY(log.contains(warning));
    } else {
        QVERIFY(!QFileInfo::exists(expected));
        QVERIFY(!log.contains(warning));
    }
}

void TestLauncherSettings::softwareOpenGL()
{
    // The attribute must be off at the start, or the checks below would prove nothing.
    QVERIFY(!QCoreApplication::testAttribute(Qt::AA_UseSoftwareOpenGL));
    TestInstallTree off(kRequired + "UseSoftwareOpenGL=0\n");
    setProgramPaths(off.programDir());
    QVERIFY(readLauncherSettings(off.iniPath()));
    QCOMPARE(useSoftwareOpenGL, 0);
    QVERIFY(!QCoreApplication::testAttribute(Qt::AA_UseSoftwareOpenGL));

    TestInstallTree on(kRequired + "UseSoftwareOpenGL=2\n");
    setProgramPaths(on.programDir());
    QVERIFY(readLauncherSettings(on.iniPath()));
    QCOMPARE(useSoftwareOpenGL, 2);
    // Too late for Qt once the application exists; main sets it before that.
    QVERIFY(!QCoreApplication::testAttribute(Qt::AA_UseSoftwareOpenGL));
}

// The program file is the running process's own, whatever argv[0] says.
void TestLauncherSettings::programFileBeforeApplication()
{
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
#ifdef Q_OS_LINUX
    // On Linux, argv[0] is ignored whether it is a relative name or null.
    QCOMPARE(::programFileBeforeApplication("some/relative/name"), self);
    QCOMPARE(::programFileBeforeApplication(nullptr), self);
#else
    QVERIFY(!::programFileBeforeApplication(nullptr).isEmpty());
#endif

    TestInstallTree on(kRequired + "UseSoftwareOpenGL=1\n");
    TestInstallTree off(kRequired + "UseSoftwareOpenGL=0\n");
    TestInstallTree none(kRequired);
    // Only UseSoftwareOpenGL=1 in the INI of the given program's tree gives true. 0, an absent key
    // and an empty path give false.
    QVERIFY(softwareOpenGLRequested(on.programDir() + "/Launcher"));
    QVERIFY(!softwareOpenGLRequested(off.programDir() + "/Launcher"));
    QVERIFY(!softwareOpenGLRequested(none.programDir() + "/Launcher"));
    QVERIFY(!softwareOpenGLRequested(QString()));
}

void TestLauncherSettings::noFileLog()
{
    TestInstallTree tree;
    // The log folder is removed first, so its absence afterwards shows the read created none.
    QVERIFY(QDir(tree.path("log")).removeRecursively());
    const QString custom = tree.path("customlog");
    tree.writeIni(kRequired + QStringLiteral("logRecordToFile=0\nlogRecordFilePath=%1\n").arg(custom));
    setProgramPaths(tree.programDir());
    QVERIFY(readLauncherSettings(tree.iniPath()));
    QCOMPARE(logRecordToFile, 0);
    qDebug() << "a line after reading";

    QVERIFY(!QFileInfo::exists(tree.path("log")));
    QVERIFY(!QFileInfo::exists(custom));
    // No file log handler was installed: ours is still the current one.
    const QtMessageHandler current = qInstallMessageHandler(captureHandler);
    QVERIFY(current == &captureHandler);
    QVERIFY(takeCaptured().contains(QStringLiteral("D a line after reading")));
}

// In "missing folder", a logRecordFilePath that does not exist falls back to <root>/log. "later
// failure" leaves out loginMode and OrgCode, so the read fails after the file log is already
// installed.
void TestLauncherSettings::fileLog_data()
{
    QTest::addColumn<QString>("extra");       // "<root>" stands for the install root
    QTest::addColumn<QString>("folder");      // where the log file must be, relative to the root
    QTest::addColumn<QString>("makeFolder");  // folder to create before the run
    QTest::addColumn<bool>("succeeds");

    QTest::newRow("no path: install root log") << "" << "log" << "" << true;
    QTest::newRow("existing folder") << "logRecordFilePath=<root>/mylogs\n" << "mylogs" << "mylogs" << true;
    QTest::newRow("missing folder: install root log") << "logRecordFilePath=<root>/missing\n" << "log" << "" << true;
    QTest::newRow("chinese folder") << QStringLiteral("logRecordFilePath=<root>/日志\n") << QStringLiteral("日志")
                                    << QStringLiteral("日志") << true;
    QTest::newRow("later failure is logged to the file")
        << "" << "log" << "" << false;
}

void TestLauncherSettings::fileLog()
{
    QFETCH(QString, extra);
    QFETCH(QString, folder);
    QFETCH(QString, makeFolder);
    QFETCH(bool, succeeds);

    TestInstallTree tree;
    const QString root = QDir(tree.root()).absolutePath();
    QVERIFY(QDir(tree.path("log")).removeRecursively());
    if (!makeFolder.isEmpty())
        QVERIFY(QDir(root).mkpath(makeFolder));
    // logRecordToFile sits between URL and TWPXUrl. The checks below expect the HOST_ADDRESS line
    // outside the file and the twpxUrl line inside it.
    QString ini = QStringLiteral("URL=http://h\nlogRecordToFile=1\n") + QString(extra).replace("<root>", root)
                  + QStringLiteral("TWPXUrl=http://t\n");
    if (succeeds)
        ini += QStringLiteral("loginMode=1\nOrgCode=o\n");
    tree.writeIni(ini);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildIniVar), tree.iniPath());
    env.insert(QString::fromLatin1(kChildProgramVar), tree.programDir());
    child.setProcessEnvironment(env);
    // Started with no arguments. The environment variable makes main call runChild instead of
    // running the tests.
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForFinished(kComesWithinMs));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), succeeds ? 0 : 1);
    // The child printed logRecordFilePath, which must be the root followed by the expected folder.
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), root + QLatin1Char('/') + folder);

    const QDir logDir(root + QLatin1Char('/') + folder);
    const QStringList files = logDir.entryList({QStringLiteral("log_*.txt")}, QDir::Files);
    QCOMPARE(files.size(), 1);
    // A single file named "log_" plus eight digits.
    QVERIFY2(QRegularExpression(QStringLiteral("^log_\\d{8}\\.txt$")).match(files.first()).hasMatch(),
             qPrintable(files.first()));
    // When a custom folder works, no fallback log folder is created at the root.
    if (folder != QLatin1String("log"))
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/log")));

    QFile file(logDir.filePath(files.first()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromLocal8Bit(file.readAll());
    // Lines before the handler was installed stay out of the file; the ones after go in.
    QVERIFY(!text.contains(QLatin1String("HOST_ADDRESS")));
    QVERIFY(text.contains(QLatin1String("[Debug]")));
    QVERIFY(text.contains(QLatin1String("launchersettings.cpp:")));
    QVERIFY(text.contains(QLatin1String("read twpxUrl from Launcher.ini twpxUrl: \"http://t\"")));
    QVERIFY(text.contains(QLatin1String("]child after reading")));
    QVERIFY(text.contains(QLatin1String("[Warning]")));
    QCOMPARE(text.contains(QLatin1String("read loginMode from Launcher.ini fail")), !succeeds);
}

// There are nine candidate files: eight older logs plus today's. "more than there are" asks for 20
// and keeps all nine. A count of 0, or one that is not a number, means the default of 5.
void TestLauncherSettings::fileLogKeepsTheNewestFiles_data()
{
    QTest::addColumn<QString>("extra");
    QTest::addColumn<int>("kept");

    QTest::newRow("default") << "" << 5;
    QTest::newRow("two") << "logRecordMaxFileCount=2\n" << 2;
    QTest::newRow("zero: default") << "logRecordMaxFileCount=0\n" << 5;
    QTest::newRow("not a number: default") << "logRecordMaxFileCount=many\n" << 5;
    QTest::newRow("more than there are") << "logRecordMaxFileCount=20\n" << 9;
}

// Logs of earlier days beyond the configured count go when the day's file is opened.
void TestLauncherSettings::fileLogKeepsTheNewestFiles()
{
    QFETCH(QString, extra);
    QFETCH(int, kept);

    TestInstallTree tree;
    const QDir logDir(tree.path("log"));
    QVERIFY(logDir.mkpath(QStringLiteral(".")));
    QStringList older;
    // Eight older logs, log_20190101 to log_20190108. readme.txt does not match the log pattern
    // and must survive the clean-up.
    for (int day = 1; day <= 8; ++day)
        older << QStringLiteral("log_201901%1.txt").arg(day, 2, 10, QLatin1Char('0'));
    for (const QString &name : older + QStringList{QStringLiteral("readme.txt")}) {
        QFile file(logDir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old\n");
    }
    tree.writeIni(QStringLiteral("URL=http://h\nlogRecordToFile=1\nTWPXUrl=http://t\nloginMode=1\nOrgCode=o\n") + extra);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildIniVar), tree.iniPath());
    env.insert(QString::fromLatin1(kChildProgramVar), tree.programDir());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForFinished(kComesWithinMs));
    QCOMPARE(child.exitCode(), 0);

    // Sorted by name. With eight-digit dates in the names, name order is date order, so today's
    // file comes last.
    const QStringList files = logDir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    QVERIFY(files.contains(QStringLiteral("readme.txt")));
    QStringList logs = files.filter(QRegularExpression(QStringLiteral("^log_\\d{8}\\.txt$")));
    QCOMPARE(logs.size(), kept);
    // Today's file and the newest of the older ones.
    QVERIFY(!logs.last().startsWith(QLatin1String("log_2019")));
    logs.removeLast();
    // For example, with kept = 2 the survivors are log_20190108 and today's file, so the old ones
    // are older.mid(7).
    QCOMPARE(logs, older.mid(older.size() - (kept - 1)));
}

int main(int argc, char **argv)
{
    // Checked before any QCoreApplication exists, because runChild creates its own.
    if (qEnvironmentVariableIsSet(kChildIniVar))
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestLauncherSettings test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_launchersettings.moc"
