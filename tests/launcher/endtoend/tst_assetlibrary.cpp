#include "../standin/standinprocess.h"
#include "inprocesslauncher.h"
#include "requestssettled.h"
#include "itemsearch.h"
#include "waits.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The asset library of a platform of system type 2: the client against the stand-in platform
// program started with --asset-library, through the real main window and the pointer. The
// 资产库 tab lists the library's root, a double click lists a folder, and the item menu's
// 移动到... moves a resource into another asset folder, which the platform keeps.

namespace {

constexpr int kTimeoutMs = kComesWithinMs;
const QString kNotes = QStringLiteral("res-asset-notes");

} // namespace

class TestAssetLibrary : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void listedAndMoved();

private:
    QQuickWindow *window() const { return m_launcher.window(); }
    void click(QQuickItem *item, Qt::MouseButton button = Qt::LeftButton);
    // The ids of the items the asset page's file list shows.
    QStringList shownIds() const;
    // The card of a shown item, or null.
    QQuickItem *cardOf(const QString &id) const;
    // The folder the platform keeps the resource in.
    QString keptFolderOf(const QString &id) const;

    QTemporaryDir m_dataDir;
    StandInProcess m_standin;
    QString m_user;
    InProcessLauncher m_launcher;
    QQuickItem *m_fileList = nullptr;
};

void TestAssetLibrary::initTestCase()
{
    QVERIFY(m_dataDir.isValid());
    if (!StandInProcess::canRun())
        QSKIP("the stand-in platform makes its sample media with gst-launch-1.0, which is not installed");
    QVERIFY(m_standin.start(m_dataDir.path(), {QStringLiteral("--asset-library")}));
    m_user = m_standin.userId();

    QVERIFY(m_launcher.makeTree(m_standin.url(), m_standin.tenant(), m_user));
    QVERIFY(m_launcher.start());
}

// Each step ends once the requests it caused are answered: a late reply must not be taken for
// the next step's.
void TestAssetLibrary::cleanup()
{
    QVERIFY2(requestsSettled(), "a platform request outlived its step");
}

void TestAssetLibrary::cleanupTestCase()
{
    m_launcher.stop();
    m_standin.stop();
}

void TestAssetLibrary::click(QQuickItem *item, Qt::MouseButton button)
{
    QVERIFY(item);
    const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(window(), button, Qt::NoModifier, at);
}

QStringList TestAssetLibrary::shownIds() const
{
    QStringList ids;
    for (const QVariant &item : m_fileList->property("resourceFileList").toList())
        ids << item.toMap().value(QStringLiteral("id")).toString();
    return ids;
}

QQuickItem *TestAssetLibrary::cardOf(const QString &id) const
{
    const int index = shownIds().indexOf(id);
    auto *grid = m_fileList->property("gridView").value<QQuickItem *>();
    if (index < 0 || !grid)
        return nullptr;
    QQuickItem *cell = nullptr;
    QMetaObject::invokeMethod(grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, cell), Q_ARG(int, index));
    return cell ? itemNamed(cell, QStringLiteral("thumbCard")) : nullptr;
}

QString TestAssetLibrary::keptFolderOf(const QString &id) const
{
    QFile file(m_dataDir.filePath(QStringLiteral("library.json")));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QJsonArray resources = QJsonDocument::fromJson(file.readAll()).object().value("resources").toArray();
    for (const QJsonValue &value : resources) {
        if (value.toObject().value("id").toString() == id)
            return value.toObject().value("folderId").toString();
    }
    return QString();
}

void TestAssetLibrary::listedAndMoved()
{
    m_launcher.objects().baseSlots.splash(false);
    QTRY_COMPARE_WITH_TIMEOUT(loginUser->userId, m_user, kTimeoutMs);
    QTRY_VERIFY(window()->isVisible());
    // The stand-in may still be writing its library when it announces itself.
    QTRY_COMPARE(keptFolderOf(kNotes), QStringLiteral("asset-main"));

    // The 资产库 tab is there for this platform; a click shows the library's root folders.
    auto *tab = itemNamed(window()->contentItem(), QStringLiteral("tabButtonAssetLib"));
    QVERIFY(tab);
    QTRY_VERIFY(tab->isVisible());
    auto *page = itemNamed(window()->contentItem(), QStringLiteral("assetLibPanObjName"));
    QVERIFY(page);
    m_fileList = itemNamed(page, QStringLiteral("assetLibFileListObjectName"));
    QVERIFY(m_fileList);
    click(tab);
    QTRY_VERIFY_WITH_TIMEOUT(shownIds().contains(QStringLiteral("asset-main")), kTimeoutMs);
    QVERIFY(shownIds().contains(QStringLiteral("asset-archive")));
    QVERIFY(!shownIds().contains(kNotes));

    // A double click on 资产素材 lists it.
    QQuickItem *folder = nullptr;
    QTRY_VERIFY((folder = cardOf(QStringLiteral("asset-main"))) && folder->isVisible());
    const QPoint at = folder->mapToScene(QPointF(folder->width() / 2, folder->height() / 2)).toPoint();
    QTest::mouseDClick(window(), Qt::LeftButton, Qt::NoModifier, at);
    QTRY_VERIFY_WITH_TIMEOUT(shownIds().contains(kNotes), kTimeoutMs);
    QVERIFY(shownIds().contains(QStringLiteral("asset-history")));
    QVERIFY(!shownIds().contains(QStringLiteral("asset-archive")));
    // The folder's tree entries and privileges come with the listing, in any order: the menu is
    // opened once they are all in.
    QVERIFY(requestsSettled());
    // The loading mark of a listing still on its way closes any menu at its next press.
    QTRY_VERIFY_WITH_TIMEOUT(!window()->property("inloading").toBool(), kTimeoutMs);

    // The item menu's 移动到... opens the asset move dialog; 归档 and 确定 move the resource.
    QQuickItem *notes = nullptr;
    QTRY_VERIFY((notes = cardOf(kNotes)) && notes->isVisible());
    click(notes, Qt::RightButton);
    QObject *menu = m_fileList->property("itemMenu").value<QObject *>();
    QVERIFY(menu);
    QTRY_VERIFY(menu->property("opened").toBool());
    QQuickItem *moveEntry = nullptr;
    QTRY_VERIFY([&] {
        const int count = menu->property("count").toInt();
        for (int i = 0; i < count && !moveEntry; ++i) {
            QQuickItem *entry = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, entry), Q_ARG(int, i));
            if (entry && entry->property("text").toString() == QStringLiteral("移动到..."))
                moveEntry = entry;
        }
        if (!moveEntry || moveEntry->width() <= 0)
            return false;
        // Right after opening the entries all stand at the menu's top until the next polish.
        QSet<qreal> rows;
        for (int i = 0; i < count; ++i) {
            QQuickItem *entry = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, entry), Q_ARG(int, i));
            if (entry)
                rows.insert(entry->mapToScene(QPointF(0, 0)).y());
        }
        return rows.size() == count;
    }());
    click(moveEntry);

    QObject *dialog = nullptr;
    for (QObject *candidate : window()->findChildren<QObject *>()) {
        if (QString::fromLatin1(candidate->metaObject()->className()).startsWith(QLatin1String("AssertMoveDialog")))
            dialog = candidate;
    }
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->property("opened").toBool());
    auto *content = dialog->property("contentItem").value<QQuickItem *>();
    QVERIFY(content);
    QQuickItem *archive = nullptr;
    QTRY_VERIFY((archive = itemNamed(content, 
                     QStringLiteral("treeWidgetRow_/LIBRARY_PUBLIC_DOMAIN_/asset-archive")))
                && archive->isVisible() && archive->height() > 0);
    click(archive);
    click(itemNamed(content, QStringLiteral("assetMoveConfirm")));
    QTRY_VERIFY(!dialog->property("opened").toBool());

    QTRY_COMPARE_WITH_TIMEOUT(keptFolderOf(kNotes), QStringLiteral("asset-archive"), kTimeoutMs);
    // The folder is listed again without the moved resource.
    QTRY_VERIFY_WITH_TIMEOUT(!shownIds().contains(kNotes) && shownIds().contains(QStringLiteral("asset-history")),
                             kTimeoutMs);
}

QTEST_MAIN(TestAssetLibrary)
#include "tst_assetlibrary.moc"
