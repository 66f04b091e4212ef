#include "baseslotsclass.h"
#include "database/database.h"
#include "download/downloadmanager.h"
#include "fakeplatformserver.h"
#include "global.h"
#include "launcherobjects.h"
#include "logcapture.h"
#include "loginuser.h"
#include "requestmarker.h"
#include "sessionfixture.h"
#include "testinstalltree.h"
#include "webnet.h"
#include "waits.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQuickWindow>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

// A download link naming many tasks that the platform refuses, handled by the real download
// manager over the real main window: each task fails once, and the failures make a few toast
// windows, not one each.

using SessionFixture::Shell;

namespace {

const QString kFilesById = QStringLiteral("/downloadservice/api/downloadApplication/loadDownloadFilesById");

// Counts the toast windows the program makes: a window shown again is the same window.
class ToastWindowCounter : public QObject
{
public:
    ToastWindowCounter() { qApp->installEventFilter(this); }
    ~ToastWindowCounter() override { qApp->removeEventFilter(this); }
    int made = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            auto *window = qobject_cast<QQuickWindow *>(watched);
            if (window && QByteArray(window->metaObject()->className()).startsWith("ToastItem")) {
                m_live.removeAll(nullptr);
                if (!m_live.contains(window)) {
                    m_live << window;
                    ++made;
                }
            }
        }
        return false;
    }

private:
    QList<QPointer<QQuickWindow>> m_live;
};

} // namespace

class TestToastFlood : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refusedLinkMakesFewToasts();

private:
    FakePlatformServer m_server;
};

void TestToastFlood::initTestCase()
{
    QVERIFY(m_server.start());
    registerLauncherQmlTypes();
    BaseSlotsClass::setUdpPortsForTesting(0, 0);
    WebNet::setTimeoutCapForTesting(0);
    Q_INIT_RESOURCE(launcher_qml);
    m_server.routeJson("GET", QStringLiteral("/vun/api/app/loadLocalDownloadTargetList"),
                       R"([{"type": 11, "name": "down", "id": "tgt-1"}])");
    m_server.routeJson("POST", QStringLiteral("/downloadservice/api/downloadTask/update"), "{}");
    // Every task of the link is refused.
    m_server.routeJson("POST", kFilesById, R"({"status": 120, "files": [], "desc": "任务不存在"})");
}

void TestToastFlood::refusedLinkMakesFewToasts()
{
    constexpr int kTasks = 100; // one page of the link
    TestInstallTree tree;
    QVERIFY(tree.isValid());
    QVERIFY(SessionFixture::openDatabase(tree));
    QVERIFY(SessionFixture::writeDocument(tree));
    QVERIFY(tree.makePrivateHome());
    qputenv("HOME", tree.homeDir().toUtf8());
    installRoot = tree.root();
    appPath = tree.programDir();
    hostAddress = m_server.baseUrl();
    loginMode = 2;
    loginUser->tenantId = QStringLiteral("T1");
    loginUser->userId = QStringLiteral("U1");
    maxDownloadTaskCount = 12;
    loopDownTaskFileMaxCount = 30;
    workMode = 1;

    Shell s(tree);
    QVERIFY(s.window);
    ToastWindowCounter counter;
    LogCapture log;
    DownloadManager manager(s.shell.get());
    manager.init();

    QStringList ids;
    for (int i = 1; i <= kTasks; ++i)
        ids << QStringLiteral("t%1").arg(i);
    manager.messageReceived(QStringLiteral("ekolt://downloadTask/cre?appId=A1&taskId=%1&containFolderRes=0"
                                           "&userId=U1&tenantId=T1")
                                .arg(ids.join(QLatin1Char(','))));

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("flood"));
    db.setDatabaseName(tree.databasePath());
    QVERIFY(db.open());
    auto failed = [&db] {
        QSqlQuery q(QStringLiteral("select count(*) from TSK_DOWNLOAD where STATUS=4 and USERID='U1'"), db);
        return q.next() ? q.value(0).toInt() : -1;
    };
    QTRY_COMPARE_WITH_TIMEOUT(failed(), kTasks, kComesWithinMs);
    // No refused task is started again (the file-information loop may ask for one a second
    // time, and that answer finds it ended).
    WebNet marker;
    QVERIFY(requestsBesideHeartbeat(marker, m_server) >= 0);
    QVERIFY2(m_server.requestsTo(kFilesById).size() <= 2 * kTasks,
             qPrintable(QString::number(m_server.requestsTo(kFilesById).size())));

    // A few windows only, the first failures on their own and the rest counted in one: each
    // task failed once.
    QVERIFY2(counter.made <= 3, qPrintable(QString::number(counter.made)));
    const QStringList toasts = s.rootProperty("toasts").toStringList();
    QVERIFY2(toasts.contains(QStringLiteral("另有 %1 个任务失败,详见任务列表").arg(kTasks - 3)),
             qPrintable(toasts.join(QLatin1Char('|'))));
    QVERIFY(toasts.size() <= 3);
    QCOMPARE(log.count(QStringLiteral("callQmlFunc param: \"任务不存在\"")), kTasks);
    QVERIFY2(log.qmlWarnings().isEmpty(), qPrintable(log.qmlWarnings().join('\n')));

    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("flood"));
    *loginUser = LoginUserInfo();
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestToastFlood test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_toastflood.moc"
