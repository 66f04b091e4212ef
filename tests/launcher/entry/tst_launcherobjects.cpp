#include "boxcloser.h"
#include "database/database.h"
#include "global.h"
#include "launcherobjects.h"
#include "testinstalltree.h"
#include "loginuser.h"
#include "singleinstance.h"
#include "waits.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QFileDialog>
#include <QHeaderView>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QScrollBar>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTranslator>
#include <QTreeView>
#include <QWindow>
#include <QtTest>

// The text a list draws for an item: what its delegate hands the painting.
class DrawnText : public QStyledItemDelegate
{
public:
    static QString of(const QAbstractItemView *view, const QModelIndex &index)
    {
        auto *delegate = qobject_cast<QStyledItemDelegate *>(view->itemDelegate(index));
        if (!delegate)
            return QStringLiteral("(no delegate)");
        QStyleOptionViewItem option;
        (delegate->*(&DrawnText::initStyleOption))(&option, index);
        return option.text;
    }
};

// The six long-lived objects as the QML interface sees them, and the hand-over routing.
class TestLauncherObjects : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void framelessWindowType();
    void contextProperties();
    void modelsSurviveQmlGarbageCollection();
    void libraryAnswersForTheShell_data();
    void libraryAnswersForTheShell();
    void handOverReachesManagersQueued_data();
    void handOverReachesManagersQueued();
    void linkLeavesTheLoginAlone_data();
    void linkLeavesTheLoginAlone();
    void qtFileChooserSpeaksChinese_data();
    void qtFileChooserSpeaksChinese();
    void qtFileChooserKeepsTheWidthsGiven();

private:
    TestInstallTree m_tree;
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

void TestLauncherObjects::libraryAnswersForTheShell_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("assetLib");
    QTest::newRow("system type 2 has the asset library") << 2 << true;
    QTest::newRow("system type 0 has not") << 0 << false;
    QTest::newRow("system type 1 has not") << 1 << false;
}

// What the main window and its header ask of the library before its own views exist.
void TestLauncherObjects::libraryAnswersForTheShell()
{
    QFETCH(int, type);
    QFETCH(bool, assetLib);
    QQmlApplicationEngine engine;
    LauncherObjects objects(qApp, &engine, nullptr, m_tree.root() + QLatin1Char('/'));
    const int previous = systemType;
    systemType = type;
    const QJsonObject tabs = objects.resModel.getSystemTabShowInfo();
    systemType = previous;
    QCOMPARE(tabs, (QJsonObject{{"showProductLib", true}, {"showAssertLib", assetLib}}));

    const QUrl folder = QUrl::fromLocalFile(m_tree.root());
    const QUrl file = QUrl::fromLocalFile(m_tree.databasePath());
    QVERIFY(objects.resModel.isSingleDir({folder}));
    QVERIFY(!objects.resModel.isSingleDir({file}));
    QVERIFY(!objects.resModel.isSingleDir({folder, folder}));
    QVERIFY(!objects.resModel.isSingleDir({}));
    QVERIFY(!objects.resModel.isSingleDir({QUrl::fromLocalFile(m_tree.path("missing"))}));
    // Without the operation-right request nothing may be done.
    QCOMPARE(objects.resModel.userCanOpearte(QStringLiteral("new"), QStringLiteral("_PUBLIC_DOMAIN_")), QJsonObject());
}

void TestLauncherObjects::initTestCase()
{
    BaseSlotsClass::setUdpPortsForTesting(0, 0);
    QVERIFY(m_tree.isValid());
    QVERIFY(m_tree.copyShippedDatabase());
    QVERIFY(localDatabase->open(m_tree.databasePath()));
    // A user who asked this computer to remember the login.
    QCOMPARE(localDatabase->add(DbName::CamLogin, {{DbName::Id, "r1"}, {DbName::TenantId, "tn1"}, {DbName::UserId, "u1"},
                                                   {DbName::UserName, "用户一"}, {DbName::Type, "0"},
                                                   {DbName::Remember, "1"}, {DbName::AutoLogin, "0"}}),
             1);
}

void TestLauncherObjects::handOverReachesManagersQueued_data()
{
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("downloadAppId");
    QTest::addColumn<QString>("uploadTaskId");

    const QString download = QStringLiteral("ekolt://downloadTask/cre?appId=a1&taskId=x&tenantId=%1&userId=%2");
    const QString ingest = QStringLiteral("ekolt://transfertask/ingest?taskID=t1&xmlPath=a.xml&tenantID=%1&userID=%2");
    QTest::newRow("download link of the user") << true << download.arg("tn1", "u1") << "a1" << "";
    QTest::newRow("ingest link of the user") << true << ingest.arg("tn1", "u1") << "" << "t1";
    QTest::newRow("other text") << true << "hello appId=a1 taskID=t1" << "" << "";
    QTest::newRow("empty") << true << "" << "" << "";
    QTest::newRow("download link of another user") << true << download.arg("tn1", "u2") << "" << "";
    QTest::newRow("ingest link of another tenant") << true << ingest.arg("tn2", "u1") << "" << "";
    QTest::newRow("link without ids") << true << QStringLiteral("ekolt://downloadTask/cre?appId=a1") << "" << "";
    QTest::newRow("nobody logged in: a remembered portal user logs in")
        << false << download.arg("tn1", "u1") << "a1" << "";
    QTest::newRow("nobody logged in: an unknown user waits") << false << download.arg("tn1", "u9") << "" << "";
}

// Hand-overs pass the shell's link check and then reach both managers, queued.
void TestLauncherObjects::handOverReachesManagersQueued()
{
    QFETCH(bool, loggedIn);
    QFETCH(QString, message);
    QFETCH(QString, downloadAppId);
    QFETCH(QString, uploadTaskId);

    *loginUser = LoginUserInfo();
    QQmlApplicationEngine engine;
    SingleInstance instance(QStringLiteral("entry-objects-test-%1").arg(QCoreApplication::applicationPid()));
    LauncherObjects objects(qApp, &engine, &instance, QString());
    if (loggedIn)
        QVERIFY(objects.baseSlots.getLoginedUserInfo("tn1", "u1", QString(), "transfer"));

    // The ingest rows name a metadata file that is not there: the manager says so in a box.
    BoxCloser closer;
    emit instance.messageReceived(message);
    // Queued: nothing has happened inside the emission.
    QVERIFY(objects.downloadManager.koltProtocolParam().appId.isEmpty());
    QVERIFY(objects.uploadManager.koltProtocolParam().taskId.isEmpty());

    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(objects.downloadManager.koltProtocolParam().appId, downloadAppId);
    // The upload manager acted on the ingest command: it looked for the metadata file.
    QCOMPARE(closer.text.contains(QLatin1String("a.xml")), !uploadTaskId.isEmpty());
    if (!loggedIn)
        QCOMPARE(objects.baseSlots.isLoggedIn(), !downloadAppId.isEmpty());
    // Nobody else became the login user.
    QVERIFY(loginUser->userId.isEmpty() || loginUser->userId == QLatin1String("u1"));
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

// Qt's texts and dialogs set up as the program entry sets them up, until the guard goes.
static auto installQtAsTheProgramDoes()
{
    installQtTranslations(qApp);
    return qScopeGuard([] {
        for (QTranslator *translator : qApp->findChildren<QTranslator *>()) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    });
}

// Opens the client's chooser (Qt's file dialog behind the QML one) for files or, with the choice
// "selectFolder", for a folder, in the folder given; the dialog once it shows.
static QFileDialog *openChooser(QQmlEngine &engine, QScopedPointer<QObject> &chooser, const QString &choice,
                                const QString &folder)
{
    Q_INIT_RESOURCE(launcher_qml);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qml/comps/ChooserDialog.qml")));
    chooser.reset(component.create());
    if (!chooser) {
        qWarning() << component.errorString();
        return nullptr;
    }
    chooser->setProperty(qPrintable(choice), true);
    if (!QMetaObject::invokeMethod(chooser.data(), "open"))
        return nullptr;
    // Qt's dialog follows a folder given once it is open, as when the user goes there.
    chooser->setProperty("folder", QUrl::fromLocalFile(folder));
    QFileDialog *dialog = nullptr;
    const bool shown = QTest::qWaitFor([&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *found = qobject_cast<QFileDialog *>(widget); found && found->isVisible())
                dialog = found;
        }
        return dialog != nullptr;
    });
    return shown ? dialog : nullptr;
}

// What the chooser shows cut short at the size it has: the texts of its details' columns but the
// names (which give up what the screen cannot give), the dates' end beyond the list, the names of
// its side bar; empty when everything shows whole.
static QString cutShort(QFileDialog *dialog)
{
    auto *details = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    auto *side = dialog->findChild<QAbstractItemView *>(QStringLiteral("sidebar"));
    if (!details || !side)
        return QStringLiteral("no details list or side bar");
    QStringList cut;
    QHeaderView *header = details->header();
    for (int column = 1; column < header->count(); ++column) {
        const int needed = static_cast<QAbstractItemView *>(details)->sizeHintForColumn(column);
        if (!header->isSectionHidden(column) && header->sectionSize(column) < needed)
            cut << QStringLiteral("column %1 has %2 of %3").arg(column).arg(header->sectionSize(column)).arg(needed);
    }
    const int end = header->sectionViewportPosition(3) + header->sectionSize(3);
    if (end > details->viewport()->width())
        cut << QStringLiteral("the dates end at %1 of %2").arg(end).arg(details->viewport()->width());
    for (int row = 0; row < side->model()->rowCount(); ++row) {
        const QModelIndex place = side->model()->index(row, 0);
        if (side->sizeHintForIndex(place).width() > side->viewport()->width())
            cut << QStringLiteral("the side bar has %1 of %2 for %3")
                       .arg(side->viewport()->width())
                       .arg(side->sizeHintForIndex(place).width())
                       .arg(place.data().toString());
    }
    if (!dialog->screen()->availableGeometry().contains(dialog->frameGeometry()))
        cut << QStringLiteral("the chooser leaves the screen");
    return cut.join(QStringLiteral("; "));
}

void TestLauncherObjects::qtFileChooserSpeaksChinese_data()
{
    QTest::addColumn<QString>("choice"); // the chooser's property that is set
    QTest::addColumn<QString>("name");   // the label of the field that takes the name
    QTest::addColumn<QString>("accept"); // the accepting button
    QTest::addColumn<int>("places");     // folders the user added to the side bar
    QTest::newRow("files") << "selectMultiple" << QStringLiteral("文件名称(&N)：") << QStringLiteral("打开(&O)") << 0;
    QTest::newRow("a folder") << "selectFolder" << QStringLiteral("目录：") << QStringLiteral("选择(&C)") << 0;
    // More places than the side bar's height shows: it scrolls, beside its names.
    QTest::newRow("files, a long side bar")
        << "selectMultiple" << QStringLiteral("文件名称(&N)：") << QStringLiteral("打开(&O)") << 24;
}

// The file chooser the client opens (Qt's own, for files or a folder) labels its fields and
// buttons in Chinese, as the client speaks, and writes the modification dates as the client's
// lists write dates, whatever the machine's locale; sorting by date still goes by the date.
void TestLauncherObjects::qtFileChooserSpeaksChinese()
{
    QFETCH(QString, choice);
    QFETCH(QString, name);
    QFETCH(QString, accept);
    QFETCH(int, places);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    // Qt's dialogs keep their side bar's places in Qt's own settings.
    QSettings qtSettings(QSettings::UserScope, QStringLiteral("QtProject"));
    qtSettings.beginGroup(QStringLiteral("FileDialog"));
    const QVariant placesBefore = qtSettings.value(QStringLiteral("shortcuts"));
    const auto restorePlaces = qScopeGuard([&] {
        QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
        settings.setValue(QStringLiteral("FileDialog/shortcuts"), placesBefore);
    });
    if (places > 0) {
        // A dialog that has been open once has written the settings it reads them with.
        {
            QQmlEngine engine;
            QScopedPointer<QObject> chooser;
            QVERIFY(openChooser(engine, chooser, choice, folder.path()));
        }
        qtSettings.sync();
        QStringList shortcuts{QStringLiteral("file:"), QUrl::fromLocalFile(QDir::homePath()).toString()};
        for (int place = 0; place < places; ++place) {
            const QString name = QStringLiteral("place-%1").arg(place);
            QVERIFY(QDir(folder.path()).mkdir(name));
            shortcuts << QUrl::fromLocalFile(folder.filePath(name)).toString();
        }
        qtSettings.setValue(QStringLiteral("shortcuts"), shortcuts);
        qtSettings.sync();
    }
    // Named against their dates, so that an order by name is not one by date; of sizes written
    // with the longest figures.
    const QList<QPair<QString, QDateTime>> files = {
        {QStringLiteral("a-newer.txt"), QDateTime(QDate(2021, 11, 20), QTime(17, 8, 9))},
        {QStringLiteral("b-older.txt"), QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6))}};
    for (const auto &file : files) {
        QFile written(folder.filePath(file.first));
        QVERIFY(written.open(QIODevice::WriteOnly));
        QVERIFY(written.resize(written.fileName().endsWith(QLatin1String("newer.txt")) ? 1000000 : 300000000));
        QVERIFY(written.setFileTime(file.second, QFileDevice::FileModificationTime));
    }
    const auto qtAsTheProgramHasIt = installQtAsTheProgramDoes();
    QQmlEngine engine;
    QScopedPointer<QObject> chooser;
    QFileDialog *dialog = openChooser(engine, chooser, choice, folder.path());
    QVERIFY(dialog);
    if (places > 0)
        QCOMPARE(dialog->sidebarUrls().size(), places + 2);

    const QList<QPair<const char *, QString>> labels = {{"lookInLabel", QStringLiteral("查找范围：")},
                                                        {"fileNameLabel", name},
                                                        {"fileTypeLabel", QStringLiteral("文件类型：")}};
    for (const auto &label : labels) {
        auto *shown = dialog->findChild<QLabel *>(QLatin1String(label.first));
        QVERIFY2(shown, label.first);
        QCOMPARE(shown->text(), label.second);
    }
    auto *buttons = dialog->findChild<QDialogButtonBox *>();
    QVERIFY(buttons);
    QStringList shownButtons;
    for (QAbstractButton *button : buttons->buttons())
        shownButtons << button->text();
    shownButtons.sort();
    QCOMPARE(shownButtons, (QStringList{QStringLiteral("取消"), accept}));

    // The details list: each entry's date as the client writes dates.
    auto *details = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    QVERIFY(details);
    QAbstractItemModel *listed = details->model();
    const auto shownRows = [&] {
        QMap<QString, int> rows;
        const QModelIndex root = details->rootIndex();
        for (int row = 0; row < listed->rowCount(root); ++row)
            rows.insert(listed->index(row, 0, root).data().toString(), row);
        return rows;
    };
    const auto shownDate = [&](const QString &entry) {
        return DrawnText::of(details, listed->index(shownRows().value(entry, -1), 3, details->rootIndex()));
    };
    const auto writtenDate = [&](const QString &entry) {
        return QFileInfo(folder.filePath(entry)).lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    };
    QCOMPARE(listed->headerData(3, Qt::Horizontal).toString(), QStringLiteral("修改日期"));
    QTRY_COMPARE(shownDate(QStringLiteral("sub")), writtenDate(QStringLiteral("sub")));
    // Whole, not cut short.
    const int needed = static_cast<QAbstractItemView *>(details)->sizeHintForColumn(3);
    QVERIFY2(details->header()->sectionSize(3) >= needed,
             qPrintable(QStringLiteral("%1 < %2").arg(details->header()->sectionSize(3)).arg(needed)));
    // And in sight at the size the chooser opens, once its layout has taken the fit in: every
    // column ends inside the list, which itself lies on the screen.
    const auto datesEnd = [&] {
        return details->header()->sectionViewportPosition(3) + details->header()->sectionSize(3);
    };
    QTRY_VERIFY2(datesEnd() <= details->viewport()->width(),
                 qPrintable(QStringLiteral("the dates end at %1 of %2").arg(datesEnd()).arg(details->viewport()->width())));
    QVERIFY(dialog->screen()->availableGeometry().contains(dialog->frameGeometry()));
    QTRY_VERIFY2(cutShort(dialog).isEmpty(), qPrintable(cutShort(dialog)));
    if (choice == QLatin1String("selectFolder"))
        return;
    QTRY_COMPARE(shownDate(files.at(0).first), QStringLiteral("2021-11-20 17:08:09"));
    QCOMPARE(shownDate(files.at(1).first), QStringLiteral("2001-02-03 04:05:06"));
    // Every column and the side bar's names whole, once the folder's files are listed.
    QTRY_VERIFY2(cutShort(dialog).isEmpty(), qPrintable(cutShort(dialog)));

    // Clicks on the date column's header order the files by their dates, one way and the other.
    QHeaderView *header = details->header();
    for (int click = 0; click < 2; ++click) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(3) + header->sectionSize(3) / 2, header->height() / 2));
        QCOMPARE(header->sortIndicatorSection(), 3);
        const bool newestFirst = header->sortIndicatorOrder() == Qt::DescendingOrder;
        QTRY_COMPARE(shownRows().value(files.at(0).first) < shownRows().value(files.at(1).first), newestFirst);
    }
}

// The columns of the chooser's details and its side bar keep the widths the user gave them, in
// folders listed afterwards and when it opens again, and still all show whole.
void TestLauncherObjects::qtFileChooserKeepsTheWidthsGiven()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // A folder whose kinds need a wider column than the chooser first gives.
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("more")));
    QFile longKind(folder.filePath(QStringLiteral("more/clip.longerkindofmediafile")));
    QVERIFY(longKind.open(QIODevice::WriteOnly));
    longKind.close();
    const auto qtAsTheProgramHasIt = installQtAsTheProgramDoes();
    QQmlEngine engine;
    QScopedPointer<QObject> chooser;
    QFileDialog *dialog = openChooser(engine, chooser, QStringLiteral("selectMultiple"), folder.path());
    QVERIFY(dialog);
    auto *details = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    QVERIFY(details);
    QHeaderView *header = details->header();
    const int dates = header->sectionSize(3);

    // The user drags the line between the names and the sizes 80 pixels to the left.
    QWindow *window = dialog->windowHandle();
    const QPoint from =
        header->viewport()->mapTo(dialog, QPoint(header->sectionViewportPosition(1) - 1, header->height() / 2));
    const int names = header->sectionSize(0) - 80;
    QTest::mouseMove(window, from);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 8; ++step)
        QTest::mouseMove(window, from - QPoint(10 * step, 0));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, from - QPoint(80, 0));
    QCOMPARE(header->sectionSize(0), names);
    // And the side bar's edge 30 pixels to the right.
    auto *splitter = dialog->findChild<QSplitter *>(QStringLiteral("splitter"));
    auto *side = dialog->findChild<QWidget *>(QStringLiteral("sidebar"));
    QVERIFY(splitter && side && splitter->count() == 2);
    const int sideWidth = side->width() + 30;
    const QPoint edge = splitter->handle(1)->mapTo(dialog, splitter->handle(1)->rect().center());
    QTest::mouseMove(window, edge);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, edge);
    for (int step = 1; step <= 3; ++step)
        QTest::mouseMove(window, edge + QPoint(10 * step, 0));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, edge + QPoint(30, 0));
    QCOMPARE(side->width(), sideWidth);

    // A folder listed afterwards leaves them as the user gave them.
    auto *files = qobject_cast<QFileSystemModel *>(details->model());
    QVERIFY(files);
    QSignalSpy listed(files, &QFileSystemModel::directoryLoaded);
    chooser->setProperty("folder", QUrl::fromLocalFile(folder.filePath(QStringLiteral("more"))));
    QTRY_VERIFY(listed.contains({folder.filePath(QStringLiteral("more"))}));
    bool marker = false;
    QMetaObject::invokeMethod(dialog, [&marker] { marker = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(marker);
    QCOMPARE(header->sectionSize(0), names);
    QCOMPARE(side->width(), sideWidth);
    // Closed where it opened: the dialog keeps what its columns and its side bar were given.
    chooser->setProperty("folder", QUrl::fromLocalFile(folder.path()));
    QTRY_COMPARE(dialog->directory().absolutePath(), QDir(folder.path()).absolutePath());
    chooser.reset();
    QTRY_VERIFY(!QApplication::topLevelWidgets().contains(dialog));

    dialog = openChooser(engine, chooser, QStringLiteral("selectMultiple"), folder.path());
    QVERIFY(dialog);
    details = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    QVERIFY(details);
    header = details->header();
    QCOMPARE(header->sectionSize(0), names);
    QCOMPARE(header->sectionSize(3), dates);
    QCOMPARE(dialog->findChild<QWidget *>(QStringLiteral("sidebar"))->width(), sideWidth);
    const int end = header->sectionViewportPosition(3) + header->sectionSize(3);
    QVERIFY2(end <= details->viewport()->width(),
             qPrintable(QStringLiteral("the dates end at %1 of %2").arg(end).arg(details->viewport()->width())));
    QVERIFY2(cutShort(dialog).isEmpty(), qPrintable(cutShort(dialog)));
}

QTEST_MAIN(TestLauncherObjects)
#include "tst_launcherobjects.moc"
