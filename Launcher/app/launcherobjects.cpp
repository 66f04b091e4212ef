#include "launcherobjects.h"

#include "framelesswindow.h"
#include "database/database.h"
#include "loginuser.h"
#include "singleinstance.h"
#include "webnet.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlEngine>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTranslator>
#include <QTreeView>

namespace {

void setContextProperty(QQmlApplicationEngine *engine, const QString &name, QObject *object)
{
    // The objects live on main's stack; QML must never collect them when an invokable such as
    // model() hands one out.
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    engine->rootContext()->setContextProperty(name, object);
}

const QString kClientDateForm = QStringLiteral("yyyy-MM-dd hh:mm:ss");
// The file system model's fourth column is the modification date.
constexpr int kDateColumn = 3;

// Draws the modification dates of a file dialog's details list as the client writes dates, in
// place of the machine's locale. Only the drawn text changes: the dialog's model, its selection,
// its completion and its order by date stay Qt's own.
class ClientDatesDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (const auto *files = qobject_cast<const QFileSystemModel *>(index.model()))
            option->text = files->lastModified(index).toString(kClientDateForm);
    }
};

// Gives each of Qt's own file dialogs the client's dates as it first shows, and a size at which
// the details list shows every column whole. The QML file dialogs build theirs out of reach, so
// the application's events are where they are found.
class QtFileDialogDates : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            auto *dialog = qobject_cast<QFileDialog *>(watched);
            // A dialog the platform draws has no list of Qt's.
            auto *details = dialog ? dialog->findChild<QTreeView *>(QStringLiteral("treeView")) : nullptr;
            if (details && !dynamic_cast<ClientDatesDelegate *>(details->itemDelegateForColumn(kDateColumn))) {
                details->setItemDelegateForColumn(kDateColumn, new ClientDatesDelegate(details));
                fitColumns(dialog, details);
            }
        }
        return false;
    }

private:
    // The client's dates are longer than the locale's short ones: the date column gets room for
    // them. Then every column is brought in sight: the dialog grows as far as its screen allows,
    // so that the widths the user gave the columns before (the dialog keeps them) stay; what the
    // screen cannot give the name column gives up.
    static void fitColumns(QFileDialog *dialog, QTreeView *details)
    {
        const QString sample = QDateTime(QDate(2000, 12, 28), QTime(20, 8, 8)).toString(kClientDateForm);
        const int margins = 2 * (details->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, details) + 1);
        const int dateWidth = details->fontMetrics().horizontalAdvance(sample) + 2 * margins;
        QHeaderView *header = details->header();
        if (header->isSectionHidden(kDateColumn))
            return;
        if (header->sectionSize(kDateColumn) < dateWidth)
            header->resizeSection(kDateColumn, dateWidth);

        // What the list lacks to show the other columns and the dates whole (the last column
        // stretches over what is left), with room for the scroll bar a long folder brings.
        const auto overrun = [&] {
            int needed = dateWidth;
            for (int column = 0; column < header->count(); ++column) {
                if (column != kDateColumn && !header->isSectionHidden(column))
                    needed += header->sectionSize(column);
            }
            if (!details->verticalScrollBar()->isVisible())
                needed += details->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, details);
            return needed - details->viewport()->width();
        };
        if (overrun() <= 0)
            return;
        const QRect screen = dialog->screen()->availableGeometry();
        const QRect frame = dialog->frameGeometry();
        const int grow = qMin(overrun(), screen.width() - frame.width());
        if (grow > 0) {
            dialog->resize(dialog->width() + grow, dialog->height());
            // A dialog not yet placed is placed by the window system at its new size; one placed
            // already is kept inside the screen.
            if (frame.right() + grow > screen.right())
                dialog->move(screen.right() + 1 - frame.width() - grow, dialog->y());
        }
        const int rest = overrun();
        if (rest > 0)
            header->resizeSection(0, qMax(dateWidth, header->sectionSize(0) - rest));
    }
};

} // namespace

LauncherObjects::~LauncherObjects()
{
    // The window's bindings reach the other objects: it goes first.
    baseSlots.destroyMainWindow();
}

void freeSharedObjects()
{
    delete sharedWebNet;
    sharedWebNet = nullptr;
    if (resInfoResultList) {
        clearResInfoList(*resInfoResultList);
        delete resInfoResultList;
        resInfoResultList = nullptr;
    }
    delete localDatabase; // sets localDatabase to null
    localDatabase = nullptr;
    delete loginUser;
    loginUser = nullptr;
}

void installQtTranslations(QCoreApplication *application)
{
    if (!application->findChild<QtFileDialogDates *>(QString(), Qt::FindDirectChildrenOnly))
        application->installEventFilter(new QtFileDialogDates(application));

    // "qt" names Qt's catalogue of catalogues: its base texts (the widgets' dialogs among them),
    // its multimedia texts and the rest.
    const QString folder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    auto *translator = new QTranslator(application);
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"), QStringLiteral("_"),
                          folder)) {
        qWarning() << "Qt's Chinese texts are not in" << folder << "(the package qttranslations5-l10n)";
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
}

void registerLauncherQmlTypes()
{
    registerFramelessWindowType();
    // The rendered pictures live in the static library beside the documents.
    Q_INIT_RESOURCE(launcher_images);
}

LauncherObjects::LauncherObjects(QApplication *application, QQmlApplicationEngine *engine,
                                 SingleInstance *instance, const QString &installRootPath)
    : baseSlots(application, engine)
    , uploadManager(&baseSlots)
    , downloadManager(&baseSlots)
    , treeModel(&baseSlots)
    , assetTreeModel(&baseSlots)
    , resModel(&baseSlots, &treeModel, &assetTreeModel, installRootPath, &downloadManager)
{
    // Hand-overs pass the shell's link check on their way to the task managers; a download
    // command from a datagram reaches the download manager alone.
    if (instance)
        QObject::connect(instance, &SingleInstance::messageReceived, &baseSlots, &BaseSlotsClass::handOverMessage);
    QObject::connect(&baseSlots, &BaseSlotsClass::handOverAccepted, &downloadManager,
                     &DownloadManager::messageReceived, Qt::QueuedConnection);
    QObject::connect(&baseSlots, &BaseSlotsClass::handOverAccepted, &uploadManager,
                     &UploadManager::messageReceived, Qt::QueuedConnection);
    QObject::connect(&baseSlots, &BaseSlotsClass::downloadCommandAccepted, &downloadManager,
                     &DownloadManager::messageReceived, Qt::QueuedConnection);
    setContextProperty(engine, QStringLiteral("QTreeModel"), &treeModel);
    setContextProperty(engine, QStringLiteral("AssetTreeModel"), &assetTreeModel);
    setContextProperty(engine, QStringLiteral("QresModel"), &resModel);
    setContextProperty(engine, QStringLiteral("QUploadModel"), &uploadManager);
    setContextProperty(engine, QStringLiteral("DownloadManager"), &downloadManager);
    setContextProperty(engine, QStringLiteral("BaseSlotsClass"), &baseSlots);
}

#include "launcherobjects.moc"
