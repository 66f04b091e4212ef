#include "../standin/standinprocess.h"
#include "inprocesslauncher.h"
#include "requestssettled.h"
#include "testdata.h"
#include "logcapture.h"
#include "loginwindow.h"
#include "portallogin.h"
#include "waits.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>
#include <utility>

// A user's day through the real main window, against the stand-in platform program: Launcher's
// objects and window built as the program entry builds them from an install tree, driven only by
// pointer and key events on what the window shows. After each step both the window and what the
// stand-in saved in its data folder are checked.

namespace {

constexpr int kTimeoutMs = kComesWithinMs;
const QString kClipId = QStringLiteral("res-clip-city");
const QString kClipName = QStringLiteral("城市晨景");

void collectItems(QQuickItem *item, QList<QQuickItem *> &out)
{
    out << item;
    for (QQuickItem *child : item->childItems())
        collectItems(child, out);
}

bool hasAncestor(QQuickItem *item, const QString &objectName)
{
    for (QQuickItem *at = item; at; at = at->parentItem()) {
        if (at->objectName() == objectName)
            return true;
    }
    return false;
}

QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

// The shown top-level widget of type T, if there is one.
template <typename T>
T *shownTopLevel()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<T *>(widget); found && found->isVisible())
            return found;
    }
    return nullptr;
}

// The list of Qt's file chooser as it shows the open folder: the details or the icons.
QAbstractItemView *chooserList(QFileDialog *chooser)
{
    for (const char *name : {"treeView", "listView"}) {
        auto *view = chooser->findChild<QAbstractItemView *>(QLatin1String(name));
        if (view && view->isVisible())
            return view;
    }
    return nullptr;
}

// The entries the chooser's list shows, each with its row.
QMap<QString, QModelIndex> chooserEntries(QFileDialog *chooser)
{
    QMap<QString, QModelIndex> entries;
    if (QAbstractItemView *view = chooserList(chooser)) {
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row) {
            const QModelIndex entry = view->model()->index(row, 0, root);
            entries.insert(entry.data().toString(), entry);
        }
    }
    return entries;
}

// The chooser's entries as its list shows them, top to bottom.
QStringList chooserOrder(QFileDialog *chooser)
{
    QStringList names;
    if (QAbstractItemView *view = chooserList(chooser)) {
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row)
            names << view->model()->index(row, 0, root).data().toString();
    }
    return names;
}

// The entries selected in the chooser's list.
QStringList chooserSelection(QFileDialog *chooser)
{
    QStringList selected;
    if (QAbstractItemView *view = chooserList(chooser)) {
        for (const QModelIndex &row : view->selectionModel()->selectedRows())
            selected << row.data().toString();
    }
    return selected;
}

// What the chooser holds, for a failure's message: its name field and the selected entries.
QString chooserState(QFileDialog *chooser)
{
    if (!chooser)
        return QStringLiteral("the chooser is gone");
    auto *nameField = chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    return QStringLiteral("the name field reads [%1], selected: %2")
        .arg(nameField ? nameField->text() : QStringLiteral("(none)"),
             chooserSelection(chooser).join(QStringLiteral(", ")));
}

} // namespace

class TestWindowEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void automaticLoginListsTheLibrary();
    void treeFolderListed();
    void newFolderRenamed();
    void clipRenamed();
    void newFolderDeleted();
    void uploadTwoFiles();
    void chooserTakesWhatIsChosen_data();
    void chooserTakesWhatIsChosen();
    void downloadClipFromTheItemMenu();
    void folderDownloaded();
    void shareLinkOfTheClip();
    void clipAddedToFavourites();
    void logout();
    void portalLogin();

private:
    QQuickWindow *window() const { return m_launcher.window(); }
    // The shown items of the window, popups included, that pass the test.
    QList<QQuickItem *> shown(const std::function<bool(QQuickItem *)> &test) const;
    QQuickItem *shownNamed(const QString &objectName) const;
    // A shown item whose text is text, inside an item named within when it is given.
    QQuickItem *shownText(const QString &text, const QString &within = QString()) const;
    // The names the library's file list shows.
    QStringList listedNames() const;
    void click(QQuickItem *item, Qt::MouseButton button = Qt::LeftButton);
    void doubleClick(QQuickItem *item);
    void typeText(const QString &text);
    // Right-clicks the listed item and chooses entry in its menu.
    bool chooseInItemMenu(const QString &itemName, const QString &entry);
    // Renames a listed item through its menu and the name dialog, typed as a user does: the
    // dialog closes once the platform took the name, and the list shows it.
    void renameInItemMenu(const QString &from, const QString &to);
    // Opens a listed folder with a double click; true once its listing is shown.
    bool openListedFolder(const QString &name, const QString &expectedChild);
    // Clicks the folder's row in the library's tree; true once its listing is shown.
    bool openTreeFolder(const QString &name, const QString &expectedChild);
    bool clickRefresh();
    // The storage line under the tree, and the line the stand-in's answer for a public folder's
    // used space makes (the figure formatted as the line shows sizes).
    QString storageLine() const;
    QString storageLineOf(const QString &folderId);
    // The name of the tree's highlighted folder (a folder below the spaces), empty when none.
    QString highlightedTreeFolder() const;
    // Clicks the named item once it is shown (the tool bar shows some buttons only once the
    // user's rights for the folder are known).
    bool clickWhenShown(const QString &objectName);
    // Chooses in Qt's file chooser as a user does, step by step: "click NAME", "shift+click NAME",
    // "ctrl+click NAME" and "double-click NAME" on an entry of its list, "type TEXT" into its
    // name field, "press Return", "button TEXT" (the button whose text starts so).
    void chooseAsAUser(QFileDialog *chooser, const QStringList &steps);

    QJsonObject library() const;
    QJsonArray libraryFolders() const { return library().value(QStringLiteral("folders")).toArray(); }
    QJsonArray libraryResources() const { return library().value(QStringLiteral("resources")).toArray(); }
    QJsonObject savedNamed(const QJsonArray &list, const QString &name) const;
    int requestCount(const QString &line) const { return m_standin.requestCount(line); }
    QString downloadDir() const { return m_launcher.tree().homeDir() + QStringLiteral("/Desktop/DownloadPath"); }

    QTemporaryDir m_dataDir;
    std::unique_ptr<LogCapture> m_log;
    StandInProcess m_standin;
    QString m_user;
    InProcessLauncher m_launcher;
};

void TestWindowEndToEnd::initTestCase()
{
    m_log = std::make_unique<LogCapture>(true);
    QVERIFY(m_dataDir.isValid());
    if (!StandInProcess::canRun())
        QSKIP("the stand-in platform makes its sample media with gst-launch-1.0, which is not installed");
    QVERIFY(m_standin.start(m_dataDir.path(), {QStringLiteral("--show-login")}));
    m_user = m_standin.userId();

    // Qt's own dialogs as the program entry sets them up.
    installQtTranslations(qApp);
    QVERIFY(m_launcher.makeTree(m_standin.url(), m_standin.tenant(), m_user));
    QVERIFY(m_launcher.tree().copyStagedProgram(QStringLiteral("Clipdeck/Clipdeck")));
    // The viewer link on free ports.
    QVERIFY(m_launcher.start(0, freeUdpPort()));
}

// Each step ends once the requests it caused are answered: a late reply must not be taken for
// the next step's.
void TestWindowEndToEnd::cleanup()
{
    QVERIFY2(requestsSettled(), "a platform request outlived its step");
}

void TestWindowEndToEnd::cleanupTestCase()
{
    m_launcher.stop();
    // Nothing the documents reported, the window's teardown included.
    const QStringList qmlWarnings = m_log->qmlWarnings();
    m_log.reset();
    m_standin.stop();
    QVERIFY2(qmlWarnings.isEmpty(), qPrintable(qmlWarnings.join(QLatin1Char('\n'))));
}

QList<QQuickItem *> TestWindowEndToEnd::shown(const std::function<bool(QQuickItem *)> &test) const
{
    QList<QQuickItem *> items;
    collectItems(window()->contentItem(), items);
    QList<QQuickItem *> found;
    const QRectF inside(QPointF(0, 0), window()->size());
    for (QQuickItem *item : qAsConst(items)) {
        if (!item->isVisible() || item->opacity() <= 0 || !test(item))
            continue;
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        if (inside.contains(centre))
            found << item;
    }
    return found;
}

QQuickItem *TestWindowEndToEnd::shownNamed(const QString &objectName) const
{
    const QList<QQuickItem *> found = shown([&](QQuickItem *item) { return item->objectName() == objectName; });
    return found.isEmpty() ? nullptr : found.first();
}

QQuickItem *TestWindowEndToEnd::shownText(const QString &text, const QString &within) const
{
    const QList<QQuickItem *> found = shown([&](QQuickItem *item) {
        const QVariant value = item->property("text");
        return value.isValid() && value.toString() == text && (within.isEmpty() || hasAncestor(item, within));
    });
    return found.isEmpty() ? nullptr : found.last();
}

QStringList TestWindowEndToEnd::listedNames() const
{
    QStringList names;
    const QList<QQuickItem *> found = shown([](QQuickItem *item) {
        return item->inherits("QQuickText") && hasAncestor(item, QStringLiteral("thumbCard"))
               && hasAncestor(item, QStringLiteral("resoureLibFileListObjectName"));
    });
    // A card shows the name first, then the creation time.
    for (QQuickItem *item : found) {
        const QString text = item->property("text").toString();
        if (!text.isEmpty() && !QRegularExpression(QStringLiteral("^\\d{4}-")).match(text).hasMatch())
            names << text;
    }
    return names;
}

void TestWindowEndToEnd::click(QQuickItem *item, Qt::MouseButton button)
{
    QVERIFY(item);
    const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseMove(window(), at);
    QTest::mouseClick(window(), button, Qt::NoModifier, at);
}

void TestWindowEndToEnd::doubleClick(QQuickItem *item)
{
    QVERIFY(item);
    const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseMove(window(), at);
    QTest::mouseDClick(window(), Qt::LeftButton, Qt::NoModifier, at);
}

void TestWindowEndToEnd::typeText(const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::KeyAction::Click, window(), Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Key clicks of any text (QTest::keyClicks takes Latin-1 only).
static void typeInto(QWidget *widget, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::KeyAction::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void TestWindowEndToEnd::renameInItemMenu(const QString &from, const QString &to)
{
    QVERIFY(chooseInItemMenu(from, QStringLiteral("重命名")));
    QQuickItem *field = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((field = shownNamed(QStringLiteral("folderNameField"))) != nullptr, kTimeoutMs);
    QCOMPARE(field->property("text").toString(), from);
    click(field);
    QTest::keyClick(window(), Qt::Key_End);
    for (int i = 0; i < from.size(); ++i)
        QTest::keyClick(window(), Qt::Key_Backspace);
    typeText(to);
    QTRY_COMPARE(field->property("text").toString(), to);
    QVERIFY(clickWhenShown(QStringLiteral("folderNameConfirm")));
    QTRY_VERIFY_WITH_TIMEOUT(!shownNamed(QStringLiteral("folderNameField")), kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(listedNames().contains(to), kTimeoutMs);
    QVERIFY(!listedNames().contains(from));
}

bool TestWindowEndToEnd::chooseInItemMenu(const QString &itemName, const QString &entry)
{
    // The loading mark of a listing still on its way closes any menu at its next press.
    if (!QTest::qWaitFor([&] { return !window()->property("inloading").toBool(); }, kTimeoutMs))
        return false;
    QQuickItem *tile = shownText(itemName, QStringLiteral("thumbCard"));
    if (!tile)
        return false;
    click(tile, Qt::RightButton);
    QQuickItem *choice = nullptr;
    const auto menuEntry = [&] {
        const QList<QQuickItem *> found = shown([&](QQuickItem *item) {
            return item->inherits("QQuickMenuItem") && item->property("text").toString() == entry;
        });
        choice = found.isEmpty() ? nullptr : found.first();
        // Clicked once the menu stands open and its entries are laid out, as a user sees it:
        // right after opening they all still stand at the menu's top until the next polish.
        QObject *menu = choice ? choice->property("menu").value<QObject *>() : nullptr;
        if (!menu || !menu->property("opened").toBool())
            return false;
        QSet<qreal> rows;
        const QList<QQuickItem *> entries = shown([&](QQuickItem *item) {
            return item->inherits("QQuickMenuItem") && item->property("menu").value<QObject *>() == menu;
        });
        for (QQuickItem *item : entries)
            rows.insert(item->mapToScene(QPointF(0, 0)).y());
        return rows.size() == entries.size();
    };
    if (!QTest::qWaitFor(menuEntry, kTimeoutMs))
        return false;
    QObject *menu = choice->property("menu").value<QObject *>();
    click(choice);
    return QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }, kTimeoutMs);
}

bool TestWindowEndToEnd::openListedFolder(const QString &name, const QString &expectedChild)
{
    QQuickItem *tile = nullptr;
    if (!QTest::qWaitFor([&] { return (tile = shownText(name, QStringLiteral("thumbCard"))) != nullptr; }, kTimeoutMs))
        return false;
    doubleClick(tile);
    return QTest::qWaitFor([&] { return listedNames().contains(expectedChild); }, kTimeoutMs);
}

bool TestWindowEndToEnd::openTreeFolder(const QString &name, const QString &expectedChild)
{
    QQuickItem *row = nullptr;
    const auto inTree = [&] {
        const QList<QQuickItem *> found = shown([&](QQuickItem *item) {
            return item->property("text").toString() == name && !hasAncestor(item, QStringLiteral("thumbCard"))
                   && !hasAncestor(item, QStringLiteral("pathNavObjName"));
        });
        row = found.isEmpty() ? nullptr : found.first();
        return row != nullptr;
    };
    if (!QTest::qWaitFor(inTree, kTimeoutMs))
        return false;
    // The listing asked for after the click, not one shown before it.
    const QString search = QStringLiteral("POST /resourcemanagerservice/api/search");
    const int before = requestCount(search);
    click(row);
    return QTest::qWaitFor([&] { return requestCount(search) > before && listedNames().contains(expectedChild); },
                           kTimeoutMs);
}

bool TestWindowEndToEnd::clickWhenShown(const QString &objectName)
{
    QQuickItem *item = nullptr;
    if (!QTest::qWaitFor([&] { return !window()->property("inloading").toBool() && (item = shownNamed(objectName)); },
                         kTimeoutMs))
        return false;
    click(item);
    return true;
}

QString TestWindowEndToEnd::storageLine() const
{
    QQuickItem *line = shownNamed(QStringLiteral("treeStorageText"));
    return line ? line->property("text").toString() : QStringLiteral("(no storage line)");
}

QString TestWindowEndToEnd::storageLineOf(const QString &folderId)
{
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(
        m_standin.url() + QStringLiteral("/storagemanagerservice/api/storage/space/public/%1/%2")
                              .arg(folderId, m_standin.tenant())))));
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, kTimeoutMs))
        return QString();
    const QJsonArray storage =
        QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("storageList")).toArray();
    const double used = storage.last().toObject().value(QStringLiteral("usedSpace")).toDouble();
    const char *units[] = {"K", "M", "G", "T"};
    QString figure = QStringLiteral("%1B").arg(used);
    double scaled = used;
    for (const char *unit : units) {
        if (scaled < 1024)
            break;
        scaled /= 1024;
        figure = QString::number(scaled, 'f', 2) + QLatin1String(unit);
    }
    return QStringLiteral("目录已使用空间") + figure;
}

QString TestWindowEndToEnd::highlightedTreeFolder() const
{
    // The highlighted folder's name takes the selection colour of the white theme.
    const QList<QQuickItem *> names = shown([](QQuickItem *item) {
        return hasAncestor(item, QStringLiteral("folderTreeView"))
               && item->property("color").value<QColor>() == QColor(QStringLiteral("#2D7FF0"))
               && !item->property("text").toString().isEmpty();
    });
    return names.size() == 1 ? names.first()->property("text").toString() : QString();
}

bool TestWindowEndToEnd::clickRefresh()
{
    const int before = requestCount(QStringLiteral("POST /resourcemanagerservice/api/search"));
    if (!clickWhenShown(QStringLiteral("refreshButton")))
        return false;
    return QTest::qWaitFor(
        [&] { return requestCount(QStringLiteral("POST /resourcemanagerservice/api/search")) > before; }, kTimeoutMs);
}

QJsonObject TestWindowEndToEnd::library() const
{
    return m_standin.library();
}

QJsonObject TestWindowEndToEnd::savedNamed(const QJsonArray &list, const QString &name) const
{
    for (const QJsonValue &value : list) {
        if (value.toObject().value(QStringLiteral("name")).toString() == name)
            return value.toObject();
    }
    return QJsonObject();
}

// The remembered automatic login lands on the library with the spaces listed at once.
void TestWindowEndToEnd::automaticLoginListsTheLibrary()
{
    m_launcher.objects().baseSlots.splash(false);
    QTRY_COMPARE_WITH_TIMEOUT(loginUser->userId, m_user, kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(window()->isVisible(), kTimeoutMs);
    QVERIFY(clickWhenShown(QStringLiteral("tabButtonProductLib")));
    // The first visit lists what 全部空间 holds, the folders at the top of the public and the
    // project spaces, without a click.
    QTRY_VERIFY2_WITH_TIMEOUT(listedNames().contains(QStringLiteral("新闻素材")),
                              qPrintable(listedNames().join(QLatin1Char(','))), kTimeoutMs);
    const QStringList names = listedNames();
    QVERIFY2(names.contains(QStringLiteral("宣传片")) && names.contains(QStringLiteral("纪录片项目")),
             qPrintable(names.join(QLatin1Char(','))));
    // Not what lies deeper.
    QVERIFY(!names.contains(QStringLiteral("体育")));
}

// A click on a folder of the tree lists it.
void TestWindowEndToEnd::treeFolderListed()
{
    QVERIFY(clickWhenShown(QStringLiteral("tabButtonProductLib")));
    QVERIFY(openTreeFolder(QStringLiteral("新闻素材"), kClipName));
    const QStringList names = listedNames();
    QVERIFY2(names.contains(QStringLiteral("体育")), qPrintable(names.join(QLatin1Char(','))));
    // Only what lies directly in the folder.
    QVERIFY(!names.contains(QStringLiteral("彩条测试")));
    QCOMPARE(highlightedTreeFolder(), QStringLiteral("新闻素材"));
    QTRY_COMPARE_WITH_TIMEOUT(storageLine(), storageLineOf(QStringLiteral("pub-news")), kTimeoutMs);

    // A double click on the sub-folder 体育 shows it: the tree highlights it, the storage line
    // gives its used space.
    QVERIFY(openListedFolder(QStringLiteral("体育"), QStringLiteral("彩条测试")));
    const QString sports = storageLineOf(QStringLiteral("pub-sports"));
    QVERIFY(sports != storageLineOf(QStringLiteral("pub-news")));
    QTRY_COMPARE_WITH_TIMEOUT(storageLine(), sports, kTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(highlightedTreeFolder(), QStringLiteral("体育"), kTimeoutMs);
}

void TestWindowEndToEnd::newFolderRenamed()
{
    QVERIFY(openTreeFolder(QStringLiteral("新闻素材"), kClipName));
    const QString name = QStringLiteral("新建的目录");
    const QString renamed = QStringLiteral("改名的目录");

    QVERIFY(clickWhenShown(QStringLiteral("newFolderButton")));
    QQuickItem *field = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((field = shownNamed(QStringLiteral("folderNameField"))) != nullptr, kTimeoutMs);
    click(field);
    typeText(name);
    QTRY_COMPARE(field->property("text").toString(), name);
    QVERIFY(clickWhenShown(QStringLiteral("folderNameConfirm")));
    // The dialog closes once the platform took the folder; the listing shows it.
    QTRY_VERIFY_WITH_TIMEOUT(!shownNamed(QStringLiteral("folderNameField")), kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(listedNames().contains(name), kTimeoutMs);
    const QJsonObject created = savedNamed(libraryFolders(), name);
    QCOMPARE(created.value(QStringLiteral("parentId")).toString(), QStringLiteral("pub-news"));
    // The tree shows it too: the last answer of the creation, after which the page is still.
    QTRY_VERIFY_WITH_TIMEOUT(!shown([&](QQuickItem *item) {
                                  return item->property("text").toString() == name
                                         && !hasAncestor(item, QStringLiteral("thumbCard"));
                              }).isEmpty(),
                             kTimeoutMs);

    renameInItemMenu(name, renamed);
    if (QTest::currentTestFailed())
        return;
    const QJsonObject saved = savedNamed(libraryFolders(), renamed);
    QCOMPARE(saved.value(QStringLiteral("id")).toString(), created.value(QStringLiteral("id")).toString());
    QVERIFY(savedNamed(libraryFolders(), name).isEmpty());
}

// A clip renamed from its item menu: the dialog closes once the platform took the name and the
// list shows it; then renamed back the same way.
void TestWindowEndToEnd::clipRenamed()
{
    QVERIFY(openTreeFolder(QStringLiteral("新闻素材"), kClipName));
    const QString renamed = QStringLiteral("城市晨景之二");
    for (const auto &[from, to] : {std::pair{kClipName, renamed}, std::pair{renamed, kClipName}}) {
        renameInItemMenu(from, to);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(savedNamed(libraryResources(), to).value(QStringLiteral("id")).toString(), kClipId);
    }
}

// Folders are deleted from the item menu in the personal space only.
void TestWindowEndToEnd::newFolderDeleted()
{
    // 个人空间 only groups: a double click opens it in the tree.
    QQuickItem *person = shownText(QStringLiteral("个人空间"));
    QVERIFY(person && !hasAncestor(person, QStringLiteral("thumbCard")));
    doubleClick(person);
    QVERIFY(openTreeFolder(QStringLiteral("目录树"), QStringLiteral("我的素材")));
    QVERIFY(openListedFolder(QStringLiteral("我的素材"), QStringLiteral("外景照片")));
    const QString name = QStringLiteral("待删的目录");
    QVERIFY(clickWhenShown(QStringLiteral("newFolderButton")));
    QQuickItem *field = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((field = shownNamed(QStringLiteral("folderNameField"))) != nullptr, kTimeoutMs);
    click(field);
    typeText(name);
    QVERIFY(clickWhenShown(QStringLiteral("folderNameConfirm")));
    QTRY_VERIFY_WITH_TIMEOUT(listedNames().contains(name), kTimeoutMs);
    QCOMPARE(savedNamed(libraryFolders(), name).value(QStringLiteral("parentId")).toString(), QStringLiteral("per-mine"));

    QVERIFY(chooseInItemMenu(name, QStringLiteral("删除 ")));
    QQuickItem *confirm = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((confirm = shownNamed(QStringLiteral("messageDialogConfirm"))) != nullptr, kTimeoutMs);
    QVERIFY(shownText(QStringLiteral("此操作将删除该资源, 是否继续？")));
    click(confirm);
    QTRY_VERIFY_WITH_TIMEOUT(!listedNames().contains(name), kTimeoutMs);
    QVERIFY(listedNames().contains(QStringLiteral("外景照片")));
    QVERIFY(savedNamed(libraryFolders(), name).isEmpty());
}

// Two files chosen through 上传 go through the import dialog into the public folder 宣传片.
void TestWindowEndToEnd::uploadTwoFiles()
{
    QTemporaryDir source;
    QVERIFY(source.isValid());
    const QList<QPair<QString, QByteArray>> files{
        {QStringLiteral("航拍素材.mp4"), generatedData(6 * 1024 * 1024 + 123, 2463534242u)},
        {QStringLiteral("海报.png"), generatedData(300 * 1024 + 7, 88675123u)},
    };
    for (const auto &file : files) {
        QFile out(source.filePath(file.first));
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file.second) == file.second.size());
    }
    QVERIFY(openTreeFolder(QStringLiteral("宣传片"), QStringLiteral("演播室")));
    const QString before = storageLineOf(QStringLiteral("pub-promo"));
    QTRY_COMPARE_WITH_TIMEOUT(storageLine(), before, kTimeoutMs);

    QVERIFY(clickWhenShown(QStringLiteral("uploadButton")));
    QFileDialog *chooser = nullptr;
    if (!QTest::qWaitFor([&] { return (chooser = shownTopLevel<QFileDialog>()) != nullptr; }, kComesWithinMs))
        QSKIP("no file chooser opened: Qt Quick Dialogs has no widget chooser here");
    // The user types the folder, then both names, as the chooser takes them.
    QLineEdit *nameEdit = chooser->findChild<QLineEdit *>();
    QVERIFY(nameEdit);
    nameEdit->setFocus();
    typeInto(nameEdit, source.path());
    QTest::keyClick(nameEdit, Qt::Key_Return);
    QTRY_COMPARE(QDir(chooser->directory()).canonicalPath(), QDir(source.path()).canonicalPath());
    typeInto(nameEdit, QStringLiteral("\"%1\" \"%2\"").arg(files[0].first, files[1].first));
    QTest::keyClick(nameEdit, Qt::Key_Return);

    QQuickItem *confirm = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((confirm = shownNamed(QStringLiteral("importConfirmButton"))) != nullptr, kTimeoutMs);
    for (const auto &file : files)
        QTRY_VERIFY_WITH_TIMEOUT(shownText(file.first, QStringLiteral("importFileList")), kTimeoutMs);
    click(confirm);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QList<QVariantMap> rows = m_launcher.tree().rows(QStringLiteral("TSK_UPLOAD"));
            return rows.size() == 2 && rows[0].value(QStringLiteral("STATUS")).toInt() == 6
                   && rows[1].value(QStringLiteral("STATUS")).toInt() == 6;
        }(),
        kTimeoutMs);
    // The shown folder's storage line takes in what was uploaded into it, without the folder
    // being chosen again.
    const QString uploaded = storageLineOf(QStringLiteral("pub-promo"));
    QVERIFY(uploaded != before);
    QTRY_COMPARE_WITH_TIMEOUT(storageLine(), uploaded, kTimeoutMs);

    QVERIFY(clickRefresh());
    for (const auto &file : files) {
        const QString name = QFileInfo(file.first).completeBaseName();
        QTRY_VERIFY2_WITH_TIMEOUT(listedNames().contains(name), qPrintable(listedNames().join(QLatin1Char(','))),
                                  kTimeoutMs);
        const QJsonObject saved = savedNamed(libraryResources(), name);
        QVERIFY2(!saved.isEmpty(), qPrintable(name));
        const QString id = saved.value(QStringLiteral("id")).toString();
        const QStringList stored = filesUnder(m_dataDir.filePath(QStringLiteral("media/") + id));
        QVERIFY2(std::any_of(stored.cbegin(), stored.cend(),
                             [&](const QString &path) { return fileContent(path) == file.second; }),
                 qPrintable(stored.join(QLatin1Char(','))));
    }
}

void TestWindowEndToEnd::chooseAsAUser(QFileDialog *chooser, const QStringList &steps)
{
    QWindow *window = chooser->windowHandle();
    QVERIFY(window);
    for (const QString &step : steps) {
        QVERIFY2(chooser->isVisible(), qPrintable(QStringLiteral("closed before ") + step));
        const QString verb = step.section(QLatin1Char(' '), 0, 0);
        const QString what = step.section(QLatin1Char(' '), 1);
        if (verb.endsWith(QLatin1String("click"))) {
            QAbstractItemView *list = chooserList(chooser);
            QVERIFY(list);
            const QModelIndex entry = chooserEntries(chooser).value(what);
            QVERIFY2(entry.isValid(), qPrintable(what));
            const QPoint at = list->viewport()->mapTo(chooser, list->visualRect(entry).center());
            if (verb == QLatin1String("double-click")) {
                QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, at);
                continue;
            }
            const Qt::KeyboardModifiers modifiers = verb == QLatin1String("shift+click") ? Qt::ShiftModifier
                                                    : verb == QLatin1String("ctrl+click") ? Qt::ControlModifier
                                                                                          : Qt::NoModifier;
            QTest::mouseClick(window, Qt::LeftButton, modifiers, at);
            // The user sees the entry taken into the selection before the next step.
            QTRY_VERIFY2(chooserSelection(chooser).contains(what),
                         qPrintable(step + QStringLiteral(": ") + chooserState(chooser)));
        } else if (verb == QLatin1String("type")) {
            auto *nameField = chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(nameField && nameField->isVisible());
            QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                              nameField->mapTo(chooser, nameField->rect().center()));
            QTRY_VERIFY(nameField->hasFocus());
            for (const QChar c : what)
                QTest::keyClick(window, c.toLatin1());
            QCOMPARE(nameField->text(), what);
        } else if (verb == QLatin1String("press")) {
            QCOMPARE(what, QStringLiteral("Return"));
            // The key's press may close the chooser: its release goes where the keys go then.
            QTest::keyPress(window, Qt::Key_Return);
            if (QWindow *focused = QGuiApplication::focusWindow())
                QTest::keyRelease(focused, Qt::Key_Return);
        } else if (verb == QLatin1String("button")) {
            QAbstractButton *button = nullptr;
            for (QAbstractButton *shown : chooser->findChild<QDialogButtonBox *>()->buttons()) {
                if (shown->text().startsWith(what))
                    button = shown;
            }
            QVERIFY2(button && button->isEnabled(), qPrintable(what));
            QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, button->mapTo(chooser, button->rect().center()));
        } else {
            QFAIL(qPrintable(QStringLiteral("no such step: ") + step));
        }
    }
}

void TestWindowEndToEnd::chooserTakesWhatIsChosen_data()
{
    QTest::addColumn<QString>("opener"); // the tool bar's button that opens the chooser
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("taken"); // the files the import dialog lists

    const QString four = QStringLiteral("\"f1.mp4\" \"f2.mp4\" \"f3.mp4\" \"f4.mp4\"");
    const QStringList firstFour{"f1.mp4", "f2.mp4", "f3.mp4", "f4.mp4"};
    QTest::newRow("上传: click, shift+click, 打开")
        << "uploadButton" << QStringList{"click f1.mp4", "shift+click f4.mp4", "button 打开"} << firstFour;
    QTest::newRow("上传: click, shift+click, Return")
        << "uploadButton" << QStringList{"click f1.mp4", "shift+click f4.mp4", "press Return"} << firstFour;
    QTest::newRow("上传: click, ctrl+click, 打开")
        << "uploadButton" << QStringList{"click f1.mp4", "ctrl+click f3.mp4", "ctrl+click f4.mp4", "button 打开"}
        << QStringList{"f1.mp4", "f3.mp4", "f4.mp4"};
    QTest::newRow("上传: one click, 打开") << "uploadButton" << QStringList{"click f2.mp4", "button 打开"}
                                         << QStringList{"f2.mp4"};
    QTest::newRow("上传: four typed names, Return")
        << "uploadButton" << QStringList{"type " + four, "press Return"} << firstFour;
    QTest::newRow("上传: four typed names, 打开") << "uploadButton" << QStringList{"type " + four, "button 打开"}
                                                << firstFour;
    QTest::newRow("上传: two typed names, Return")
        << "uploadButton" << QStringList{"type \"f2.mp4\" \"f5.mp4\"", "press Return"}
        << QStringList{"f2.mp4", "f5.mp4"};
    QTest::newRow("上传: one typed name, Return") << "uploadButton" << QStringList{"type f3.mp4", "press Return"}
                                                << QStringList{"f3.mp4"};
    QTest::newRow("导入文件夹: a clicked folder, 选择")
        << "importFolderButton" << QStringList{"click sub", "button 选择"} << QStringList{"s1.mp4"};
    QTest::newRow("导入文件夹: a typed folder, Return")
        << "importFolderButton" << QStringList{"type sub", "press Return"} << QStringList{"s1.mp4"};
    QTest::newRow("导入文件夹: a folder opened by a double click, 选择")
        << "importFolderButton" << QStringList{"double-click sub", "button 选择"} << QStringList{"s1.mp4"};
}

// 上传 and 导入文件夹 open Qt's file chooser; what is chosen in it by the pointer and the keys, as
// a user chooses, is what the import dialog lists: every file of a range, of a ctrl+click
// selection or of the quoted names typed, or the files of the chosen folder.
void TestWindowEndToEnd::chooserTakesWhatIsChosen()
{
    QFETCH(QString, opener);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, taken);

    // Files and two folders, each folder with a file of its own.
    QTemporaryDir source;
    QVERIFY(source.isValid());
    const QDir folder(source.path());
    QVERIFY(folder.mkdir(QStringLiteral("sub")) && folder.mkdir(QStringLiteral("other")));
    const QStringList files{"f1.mp4", "f2.mp4", "f3.mp4", "f4.mp4", "f5.mp4", "sub/s1.mp4", "other/o1.mp4"};
    for (const QString &file : files) {
        QFile out(folder.filePath(file));
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(generatedData(1024, 7u)) == 1024);
    }

    if (highlightedTreeFolder() != QStringLiteral("宣传片"))
        QVERIFY(openTreeFolder(QStringLiteral("宣传片"), QStringLiteral("演播室")));
    QVERIFY(clickWhenShown(opener));
    QPointer<QFileDialog> chooser;
    if (!QTest::qWaitFor([&] { return (chooser = shownTopLevel<QFileDialog>()) != nullptr; }, 10000))
        QSKIP("no file chooser opened: Qt Quick Dialogs has no widget chooser here");
    // Whatever fails, neither the chooser nor the import dialog is left open for the next case.
    const auto closeBoth = qScopeGuard([&] {
        if (chooser && chooser->isVisible())
            chooser->reject();
        if (QQuickItem *cancel = shownNamed(QStringLiteral("importCancelButton")))
            click(cancel);
    });
    QVERIFY(QTest::qWaitForWindowActive(chooser, kTimeoutMs));
    // The chooser starts in the folder of the files, where the user went before.
    chooser->setDirectory(source.path());
    const QStringList entries = chooser->fileMode() == QFileDialog::Directory
                                    ? QStringList{"other", "sub"}
                                    : QStringList{"other", "sub", "f1.mp4", "f2.mp4", "f3.mp4", "f4.mp4", "f5.mp4"};
    // The chooser reads the folder on a thread of its own and sorts what it found as it comes: a
    // user points at an entry once the list shows them all in their order, folders first.
    QTRY_COMPARE_WITH_TIMEOUT(chooserOrder(chooser), entries, kTimeoutMs);

    chooseAsAUser(chooser, steps);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY2(!chooser || !chooser->isVisible(), qPrintable(chooserState(chooser)));

    // The import dialog takes the chosen files together, those of a folder once it was walked.
    const auto listed = [&] {
        QStringList names;
        for (const QString &file : files) {
            const QString name = QFileInfo(file).fileName();
            if (shownText(name, QStringLiteral("importFileList")))
                names << name;
        }
        return names;
    };
    QTRY_VERIFY_WITH_TIMEOUT(!listed().isEmpty(), kTimeoutMs);
    QTRY_COMPARE(listed().join(QStringLiteral(", ")), taken.join(QStringLiteral(", ")));
}

// The item menu's 下载 puts the clip into the download folder as its name, "_" and the name of
// its file.
void TestWindowEndToEnd::downloadClipFromTheItemMenu()
{
    QVERIFY(openTreeFolder(QStringLiteral("新闻素材"), kClipName));
    const QStringList before = filesUnder(downloadDir());
    const QStringList served = filesUnder(m_dataDir.filePath(QStringLiteral("media/") + kClipId));
    QString servedFile;
    for (const QString &path : served) {
        if (path.endsWith(QStringLiteral(".mov")))
            servedFile = path;
    }
    QVERIFY(!servedFile.isEmpty());
    QVERIFY(chooseInItemMenu(kClipName, QStringLiteral("下载")));
    const QString target = downloadDir() + QLatin1Char('/') + kClipName + QLatin1Char('_') + QFileInfo(servedFile).fileName();
    QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo::exists(target), qPrintable(filesUnder(downloadDir()).join(QLatin1Char(','))),
                              kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const QVariantMap &row : m_launcher.tree().rows(QStringLiteral("TSK_DOWNLOAD"))) {
                if (row.value(QStringLiteral("RESOURCEID")).toString() == kClipId)
                    return row.value(QStringLiteral("STATUS")).toInt() == 5;
            }
            return false;
        }(),
        kTimeoutMs);
    // Only the clip's file came; no part file is left beside it.
    QCOMPARE(filesUnder(downloadDir()).size(), before.size() + 1);
    const QByteArray original = fileContent(servedFile);
    QVERIFY(!original.isEmpty());
    QVERIFY(fileContent(target) == original);
    // The tile shows the clip as downloaded.
    QQuickItem *name = shownText(kClipName, QStringLiteral("thumbCard"));
    QVERIFY(name);
    QTRY_COMPARE_WITH_TIMEOUT(name->parentItem()->parentItem()->property("downStatus").toInt(), 2, kTimeoutMs);
}

// A folder's download ends in a folder named by its id and name.
void TestWindowEndToEnd::folderDownloaded()
{
    QVERIFY(openTreeFolder(QStringLiteral("新闻素材"), QStringLiteral("体育")));
    QVERIFY(chooseInItemMenu(QStringLiteral("体育"), QStringLiteral("下载")));
    const QString target = downloadDir() + QStringLiteral("/pub-sports_体育");
    QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo(target).isDir(), qPrintable(filesUnder(downloadDir()).join(QLatin1Char(','))),
                              kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QList<QVariantMap> rows = m_launcher.tree().rows(QStringLiteral("TSK_DOWNLOAD"));
            return std::all_of(rows.cbegin(), rows.cend(),
                               [](const QVariantMap &row) { return row.value(QStringLiteral("STATUS")).toInt() == 5; });
        }(),
        kTimeoutMs);
    QVERIFY(!QFileInfo::exists(downloadDir() + QStringLiteral("/pub-sports")));
    // The folder's clip inside, as the stand-in keeps it.
    const QStringList inside = filesUnder(target);
    QCOMPARE(inside.size(), 1);
    QByteArray original;
    for (const QString &path : filesUnder(m_dataDir.filePath(QStringLiteral("media/res-clip-bars")))) {
        if (path.endsWith(QStringLiteral(".mov")))
            original = fileContent(path);
    }
    QVERIFY(!original.isEmpty());
    QVERIFY(fileContent(inside.first()) == original);
}

// 分享 in the item menu: the platform makes a link to the clip for the days chosen, the link is
// shown, and 复制文件链接 puts it on the clipboard.
void TestWindowEndToEnd::shareLinkOfTheClip()
{
    QVERIFY(openTreeFolder(QStringLiteral("新闻素材"), kClipName));
    QVERIFY(chooseInItemMenu(kClipName, QStringLiteral("分享")));
    QQuickItem *name = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((name = shownNamed(QStringLiteral("shareNameField"))) != nullptr, kTimeoutMs);
    QCOMPARE(name->property("text").toString(), kClipName);
    QVERIFY(clickWhenShown(QStringLiteral("createShareLink")));
    QTRY_VERIFY_WITH_TIMEOUT(shownNamed(QStringLiteral("copyShareLink")), kTimeoutMs);
    const QJsonObject shares = library().value(QStringLiteral("shares")).toObject();
    QCOMPARE(shares.size(), 1);
    const QString link = m_standin.url() + QStringLiteral("/share/") + shares.keys().constFirst();
    const QJsonObject share = shares.constBegin().value().toObject();
    QCOMPARE(share.value(QStringLiteral("resourceId")).toString(), kClipId);
    const double days = (share.value(QStringLiteral("expires")).toDouble() - QDateTime::currentMSecsSinceEpoch()) / 86400000;
    QVERIFY2(days > 6.9 && days <= 7, qPrintable(QString::number(days)));
    QVERIFY(shownText(QStringLiteral("链接地址：") + link));
    QVERIFY(clickWhenShown(QStringLiteral("copyShareLink")));
    QTRY_VERIFY_WITH_TIMEOUT(!shownNamed(QStringLiteral("copyShareLink")), kTimeoutMs);
    QCOMPARE(QGuiApplication::clipboard()->text(), link);
}

// 收藏 in the item menu, confirmed: the clip goes into the favourites folder chosen.
void TestWindowEndToEnd::clipAddedToFavourites()
{
    QVERIFY(openTreeFolder(QStringLiteral("新闻素材"), kClipName));
    QVERIFY(chooseInItemMenu(kClipName, QStringLiteral("收藏")));
    QVERIFY(clickWhenShown(QStringLiteral("messageDialogConfirm")));
    QQuickItem *folder = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((folder = shownText(QStringLiteral("精选素材"), QStringLiteral("favoriteTree"))) != nullptr,
                             kTimeoutMs);
    click(folder);
    QVERIFY(clickWhenShown(QStringLiteral("favoriteConfirm")));
    QTRY_VERIFY_WITH_TIMEOUT(!shownNamed(QStringLiteral("favoriteConfirm")), kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(library().value(QStringLiteral("favouriteLinks")).toArray().size() == 1, kTimeoutMs);
    const QJsonObject link = library().value(QStringLiteral("favouriteLinks")).toArray().first().toObject();
    QCOMPARE(link.value(QStringLiteral("resourceId")).toString(), kClipId);
    QCOMPARE(link.value(QStringLiteral("folderId")).toString(), QStringLiteral("fav-picked"));
}

// 注销 in the user menu: nobody is logged in, the automatic login is forgotten, the tasks stay.
void TestWindowEndToEnd::logout()
{
    // The user menu opens while the pointer is over the user's name in the header.
    QQuickItem *nameText = nullptr;
    for (QQuickItem *item : shown([&](QQuickItem *i) {
             return i->inherits("QQuickText") && hasAncestor(i, QStringLiteral("launcherHeaderObjName"))
                    && i->property("text").toString() == QStringLiteral("sample");
         }))
        nameText = item;
    QVERIFY(nameText);
    const QPointF centre = nameText->mapToScene(QPointF(nameText->width() / 2, nameText->height() / 2));
    QTest::mouseMove(window(), (centre - QPointF(20, 0)).toPoint());
    QTest::mouseMove(window(), centre.toPoint());
    QQuickItem *entry = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((entry = shownText(QStringLiteral("注销"))) != nullptr, kTimeoutMs);
    // Down into the menu, then the click.
    const QPointF at = entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2));
    QTest::mouseMove(window(), QPointF(centre.x(), (centre.y() + at.y()) / 2).toPoint());
    QTest::mouseMove(window(), at.toPoint());
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, at.toPoint());
    QTRY_VERIFY_WITH_TIMEOUT(loginUser->userId.isEmpty(), kTimeoutMs);
    QVERIFY(m_launcher.tree().rows(QStringLiteral("CAM_LOGIN")).isEmpty());
    QCOMPARE(m_launcher.tree().rows(QStringLiteral("TSK_UPLOAD")).size(), 2);
}

// After 注销 the program starts again at the portal's login page; the printed name and password
// typed into it log the user in and the library is listed again.
void TestWindowEndToEnd::portalLogin()
{
    QVERIFY(!m_standin.password().isEmpty());
    // The restart: the old objects go, the program entry builds them anew. 注销 asked the event
    // loop to end; a new process starts with a fresh one, so that nested loops run again.
    m_launcher.stop();
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(m_launcher.start(0, freeUdpPort()));
    m_launcher.objects().baseSlots.splash(false);

    LoginWindow *login = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((login = PortalLogin::shownWindow()) != nullptr, kTimeoutMs);
    QPointer<LoginWindow> guard(login);
    QVERIFY(PortalLogin::logIn(login, m_user, m_standin.password(), kTimeoutMs));

    QTRY_COMPARE_WITH_TIMEOUT(loginUser->userId, m_user, kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(window()->isVisible(), kTimeoutMs);
    // The login is remembered, not for an automatic login: the box was left unticked.
    const QList<QVariantMap> rows = m_launcher.tree().rows(QStringLiteral("CAM_LOGIN"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value(QStringLiteral("USERID")).toString(), m_user);
    QCOMPARE(rows.first().value(QStringLiteral("AUTOLOGIN")).toString(), QStringLiteral("0"));
    QVERIFY(clickWhenShown(QStringLiteral("tabButtonProductLib")));
    QTRY_VERIFY2_WITH_TIMEOUT(listedNames().contains(QStringLiteral("新闻素材")),
                              qPrintable(listedNames().join(QLatin1Char(','))), kTimeoutMs);
}

PORTAL_TEST_MAIN(TestWindowEndToEnd)
#include "tst_windowendtoend.moc"
