#include "launcherobjects.h"
#include "loginuser.h"
#include "singleinstance.h"

#include <QApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QtTest>

// The six long-lived objects as the QML interface sees them, and the hand-over routing.
class TestLauncherObjects : public QObject
{
    Q_OBJECT
private slots:
    void framelessWindowType();
    void contextProperties();
    void modelsSurviveQmlGarbageCollection();
    void handOverReachesManagersQueued_data();
    void handOverReachesManagersQueued();
    void linkLeavesTheLoginAlone_data();
    void linkLeavesTheLoginAlone();
};

void TestLauncherObjects::framelessWindowType()
{
    registerLauncherQmlTypes();
    QQmlApplicationEngine engine;
    QQmlComponent component(&engine);
    component.setData("import an.window 1.0\nFramelessWindow { visible: false }", QUrl());
    QScopedPointer<QObject> window(component.create());
    QVERIFY2(window, qPrintable(component.errorString()));
    QCOMPARE(window->metaObject()->className(), "FramelessWindow");
}

void TestLauncherObjects::contextProperties()
{
    QQmlApplicationEngine engine;
    LauncherObjects objects(qApp, &engine, nullptr, QStringLiteral("/opt/app/"));
    const QList<QPair<QString, QObject *>> expected = {
        {QStringLiteral("QTreeModel"), &objects.treeModel},
        {QStringLiteral("AssetTreeModel"), &objects.assetTreeModel},
        {QStringLiteral("QresModel"), &objects.resModel},
        {QStringLiteral("QUploadModel"), &objects.uploadManager},
        {QStringLiteral("DownloadManager"), &objects.downloadManager},
        {QStringLiteral("BaseSlotsClass"), &objects.baseSlots},
    };
    for (const auto &e : expected)
        QCOMPARE(engine.rootContext()->contextProperty(e.first).value<QObject *>(), e.second);
    QCOMPARE(objects.resModel.installRoot(), QStringLiteral("/opt/app/"));
}

void TestLauncherObjects::modelsSurviveQmlGarbageCollection()
{
    QQmlApplicationEngine engine;
    LauncherObjects objects(qApp, &engine, nullptr, QStringLiteral("/opt/app/"));
    QList<QPointer<QObject>> watched = {&objects.treeModel, &objects.resModel, &objects.uploadManager,
                                        &objects.downloadManager};

    // model() hands the objects to QML without a parent; QML must not take them over.
    QQmlComponent component(&engine);
    component.setData("import QtQml 2.0\n"
                      "QtObject { Component.onCompleted: { QTreeModel.model(); QresModel.model();"
                      " QUploadModel.model(); DownloadManager.model(); } }",
                      QUrl());
    QScopedPointer<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    root.reset();
    engine.collectGarbage();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    for (const QPointer<QObject> &p : watched)
        QVERIFY(!p.isNull());
}

void TestLauncherObjects::handOverReachesManagersQueued_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("downloadAppId");
    QTest::addColumn<QString>("uploadTaskId");

    QTest::newRow("download link") << "ekolt://downloadTask/cre?appId=a1&taskId=x" << "a1" << "";
    QTest::newRow("ingest link") << "ekolt://transfertask/ingest?taskID=t1&xmlPath=a.xml" << "" << "t1";
    QTest::newRow("other text") << "hello appId=a1 taskID=t1" << "" << "";
    QTest::newRow("empty") << "" << "" << "";
}

void TestLauncherObjects::handOverReachesManagersQueued()
{
    QFETCH(QString, message);
    QFETCH(QString, downloadAppId);
    QFETCH(QString, uploadTaskId);

    QQmlApplicationEngine engine;
    SingleInstance instance(QStringLiteral("entry-objects-test-%1").arg(QCoreApplication::applicationPid()));
    LauncherObjects objects(qApp, &engine, &instance, QString());

    emit instance.messageReceived(message);
    // Queued: nothing has happened inside the emission.
    QVERIFY(objects.downloadManager.koltProtocolParam().appId.isEmpty());
    QVERIFY(objects.uploadManager.koltProtocolParam().taskId.isEmpty());

    QCoreApplication::processEvents();
    QCOMPARE(objects.downloadManager.koltProtocolParam().appId, downloadAppId);
    QCOMPARE(objects.uploadManager.koltProtocolParam().taskId, uploadTaskId);
}

void TestLauncherObjects::linkLeavesTheLoginAlone_data()
{
    QTest::addColumn<QString>("tenantBefore");
    QTest::addColumn<QString>("userBefore");

    QTest::newRow("nobody logged in") << "" << "";
    QTest::newRow("tenant from the settings") << "org" << "";
    QTest::newRow("user logged in") << "tn0" << "u0";
}

// A link names whom it is for, never who is logged in: the manager holds it for the login.
void TestLauncherObjects::linkLeavesTheLoginAlone()
{
    QFETCH(QString, tenantBefore);
    QFETCH(QString, userBefore);
    loginUser->tenantId = tenantBefore;
    loginUser->userId = userBefore;

    DownloadManager manager(nullptr);
    manager.messageReceived(QStringLiteral("ekolt://downloadTask/cre?appId=a1&userId=u1&tenantId=tn1"));
    QCOMPARE(loginUser->tenantId, tenantBefore);
    QCOMPARE(loginUser->userId, userBefore);
    *loginUser = LoginUserInfo();
}

QTEST_MAIN(TestLauncherObjects)
#include "tst_launcherobjects.moc"
