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
#include <QListView>
#include <QLocale>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlEngine>
#include <QScreen>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSplitter>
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
// The file system model's second column is the size, its fourth the modification date.
constexpr int kSizeColumn = 1;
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

// Keeps what one of Qt's file dialogs shows whole: every column of its details but the names, and
// the names of its side bar. Each column gets at least what its texts need (the sizes and dates
// their longest forms, the kinds those listed), the side bar what its longest name needs; then
// the dialog grows as far as its screen allows, so that the widths the user gave before (the
// dialog keeps them) stay, and what the screen cannot give the name column gives up. This is done
// as the dialog shows and again as each folder's files are listed, until the user sizes a column
// or the side bar.
class ChooserFit : public QObject
{
    Q_OBJECT
public:
    ChooserFit(QFileDialog *dialog, QTreeView *details)
        : QObject(dialog)
        , m_dialog(dialog)
        , m_details(details)
        , m_side(dialog->findChild<QListView *>(QStringLiteral("sidebar")))
        , m_splitter(dialog->findChild<QSplitter *>(QStringLiteral("splitter")))
    {
        // Rows listed come to the view through the model's queued updates: the fit waits for them.
        if (auto *files = qobject_cast<QFileSystemModel *>(details->model()))
            connect(files, &QFileSystemModel::directoryLoaded, this, &ChooserFit::fitUnlessSized, Qt::QueuedConnection);
        QHeaderView *header = details->header();
        // The last column stretches over what is left whenever the list's width changes.
        connect(header, &QHeaderView::sectionResized, this, [this, header](int column) {
            if (!m_fitting && header->visualIndex(column) < header->count() - 1)
                m_userSized = true;
        });
        if (m_splitter)
            connect(m_splitter, &QSplitter::splitterMoved, this, [this] { m_userSized = true; });
    }

    void shown()
    {
        m_userSized = false;
        fit();
    }

private:
    void fitUnlessSized()
    {
        if (!m_userSized)
            fit();
    }

    // A text's width in a cell of the details list.
    int cellWidth(const QString &text) const
    {
        const int margins =
            2 * (m_details->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_details) + 1);
        return m_details->fontMetrics().horizontalAdvance(text) + 2 * margins;
    }

    // What a column's texts need: those listed, and for the sizes and dates their longest forms
    // (the file system model writes sizes in the machine's locale).
    int neededWidth(int column) const
    {
        int needed = static_cast<QAbstractItemView *>(m_details)->sizeHintForColumn(column);
        if (column == kSizeColumn) {
            const QLocale locale = QLocale::system();
            for (qint64 unit = 1; unit <= (qint64(1) << 50); unit *= 1024)
                needed = qMax(needed, cellWidth(locale.formattedDataSize(1024 * unit - 1)));
        } else if (column == kDateColumn) {
            needed = qMax(needed, cellWidth(QDateTime(QDate(2000, 12, 28), QTime(20, 8, 8)).toString(kClientDateForm)));
        }
        return needed;
    }

    // What the side bar needs to show its longest name, with room for its scroll bar when its
    // places are more than its height shows.
    int sideBarWidth() const
    {
        QAbstractItemModel *places = m_side->model();
        int width = 0;
        int height = 0;
        for (int row = 0; places && row < places->rowCount(); ++row) {
            const QSize place = m_side->sizeHintForIndex(places->index(row, 0));
            width = qMax(width, place.width());
            height += place.height() + m_side->spacing();
        }
        if (height > m_side->height() - 2 * m_side->frameWidth())
            width += m_side->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_side);
        return width + 2 * m_side->frameWidth();
    }

    void fit()
    {
        const QScopedValueRollback<bool> fitting(m_fitting, true);
        QHeaderView *header = m_details->header();
        const int last = header->logicalIndex(header->count() - 1);
        QHash<int, int> needed;
        for (int column = 1; column < header->count(); ++column) {
            if (header->isSectionHidden(column))
                continue;
            needed.insert(column, neededWidth(column));
            if (header->sectionSize(column) < needed.value(column))
                header->resizeSection(column, needed.value(column));
        }
        if (m_side && m_splitter && m_splitter->indexOf(m_side) == 0 && m_splitter->count() == 2) {
            const int side = sideBarWidth();
            QList<int> sizes = m_splitter->sizes();
            if (sizes.at(0) < side) {
                sizes[1] -= side - sizes.at(0);
                sizes[0] = side;
                m_splitter->setSizes(sizes);
            }
        }

        // What the list lacks to show every column but the names whole (the last one stretches
        // over what is left), with room for the scroll bar a long folder brings.
        const auto overrun = [&] {
            int width = 0;
            for (int column = 0; column < header->count(); ++column) {
                if (!header->isSectionHidden(column))
                    width += column == last ? needed.value(column) : header->sectionSize(column);
            }
            if (!m_details->verticalScrollBar()->isVisible())
                width += m_details->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_details);
            return width - m_details->viewport()->width();
        };
        if (overrun() > 0) {
            const QRect screen = m_dialog->screen()->availableGeometry();
            const QRect frame = m_dialog->frameGeometry();
            const int grow = qMin(overrun(), screen.width() - frame.width());
            if (grow > 0) {
                m_dialog->resize(m_dialog->width() + grow, m_dialog->height());
                // A dialog not yet placed is placed by the window system at its new size; one
                // placed already is kept inside the screen.
                if (frame.right() + grow > screen.right())
                    m_dialog->move(screen.right() + 1 - frame.width() - grow, m_dialog->y());
            }
        }
        // The growth the side bar took back, or what the screen could not give; the names keep
        // room for a dozen characters, or the less the user gave them.
        const int rest = overrun();
        const int names = header->sectionSize(0);
        if (rest > 0)
            header->resizeSection(0, qMin(names, qMax(cellWidth(QString(12, QLatin1Char('x'))), names - rest)));
    }

    QFileDialog *m_dialog;
    QTreeView *m_details;
    QPointer<QListView> m_side;
    QPointer<QSplitter> m_splitter;
    bool m_fitting = false;
    bool m_userSized = false;
};

// Gives each of Qt's own file dialogs the client's dates and its columns and side bar whole as it
// shows. The QML file dialogs build theirs out of reach, so the application's events are where
// they are found.
class QtFileDialogLooks : public QObject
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
            if (details) {
                if (!dynamic_cast<ClientDatesDelegate *>(details->itemDelegateForColumn(kDateColumn)))
                    details->setItemDelegateForColumn(kDateColumn, new ClientDatesDelegate(details));
                auto *fit = dialog->findChild<ChooserFit *>(QString(), Qt::FindDirectChildrenOnly);
                (fit ? fit : new ChooserFit(dialog, details))->shown();
            }
        }
        return false;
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
    if (!application->findChild<QtFileDialogLooks *>(QString(), Qt::FindDirectChildrenOnly))
        application->installEventFilter(new QtFileDialogLooks(application));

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
