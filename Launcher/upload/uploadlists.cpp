/*
 * Serves the upload lists and counts to the UI from the local database, refreshes the views when a
 * task finishes or the window comes back, and lists the files of a folder chosen for import.
 * Counts and lists are selected by status, with "1,2,3,4,5" for running and "6" for finished.
 * m_refreshPending links the two refresh paths: a refresh put off while the window is inactive is
 * done when it returns. walkFolder does the folder walk; FolderListings runs each walk on its own
 * thread, and starting one cancels the one before through a shared flag. Results reach the
 * manager's signals on the main thread only while their walk is still current.
 */
#include "upload/uploadmanager.h"

#include "baseslotsclass.h"
#include "database/database.h"
#include "global.h"
#include "inlinefunctions.h"
#include "loginuser.h"
#include "upload/uploadtaskfields.h"
#include "upload/uploadthread.h"

#include <QCollator>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMap>
#include <QMessageBox>
#include <QMutexLocker>
#include <QPointer>
#include <QSet>
#include <QTcpSocket>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QXmlStreamReader>
#include <QHostAddress>

#include <atomic>
#include <functional>
#include <memory>
#include "upload/uploadinternal.h"

using namespace uploadinternal;

long UploadManager::runningCount() const
{
    return localDatabase ? localDatabase->loadUploadTaskTotalCountByStatus(loginTenantId(), loginUserId(),
                                                                           QStringLiteral("1,2,3,4,5"))
                         : 0;
}

long UploadManager::finishedCount() const
{
    return localDatabase ? localDatabase->loadUploadTaskTotalCountByStatus(loginTenantId(), loginUserId(),
                                                                           QStringLiteral("6"))
                         : 0;
}

void UploadManager::notifyCounts()
{
    emit notifyTaskCount(runningCount(), finishedCount());
}

// The next waiting tasks start only when fewer than the maximum are running. The views then
// refresh at once if the window is active or the task list is short; otherwise the refresh is put
// off until the window is shown again.
void UploadManager::refreshViewsAfterFinish(const UPLOAD_TASK *finished)
{
    const bool active = m_baseSlots && m_baseSlots->isActiveWindow();
    const int running = getRunningTaskCount();
    if (running < ::maxUploadTaskCount) {
        startNextWaitingTasks(finished->ID);
        if (active || m_taskList.size() < ::maxUploadTaskCount) {
            m_refreshPending = false;
            if (m_inRunningUi)
                emit refresh();
            else if (m_baseSlots)
                m_baseSlots->refreshResLib(finished->PATH, finished->RELATIVEFOLDER);
        } else {
            m_refreshPending = true;
        }
    }
    // The counts are cheap to read and must not wait for the window: a count left behind
    // would show tasks that are gone.
    notifyCounts();
    qDebug() << "uploadFinishedSlot end taskId:" << finished->ID << " isActiveWindow:" << active
             << " mInRunningUi:" << m_inRunningUi;
}

// Unlike the row lists, the optional keys errorDesc, waitText and speed are left out entirely when
// they do not apply.
QJsonArray UploadManager::getUploadListFromDbByStatus(QString source, QString status)
{
    qDebug() << "UploadManager loadUploadListByStatus be called";
    if (!localDatabase)
        return QJsonArray();
    const QList<UPLOAD_TASK> rows =
        localDatabase->loadUploadListByStatus(loginTenantId(), loginUserId(), status, source);
    // The finished list may hold every task the user ever uploaded.
    JsonListWriter items(rows.size());
    for (const UPLOAD_TASK &row : rows) {
        items.beginItem();
        items.addText("id", row.ID);
        items.addNumber("status", row.STATUS);
        items.addText("fileName", row.FILENAME);
        items.addText("filePath", row.FILEPATH);
        items.addNumber("fileSize", listedFileSize(row));
        items.addNumber("uploadedSize", listedUploadedSize(row));
        items.addText("created", row.CREATED);
        items.addText("finished", row.FINISHED);
        items.addText("resourceName", row.RESOURCENAME);
        items.addText("path", row.PATH + QLatin1Char('\\') + row.RELATIVEFOLDER);
        if (row.STATUS == UploadFailed)
            items.addText("errorDesc", row.ERRORDESC);
        if (waitsForPlatformAnswer(row))
            items.addText("waitText", kReservationWaitText);
        if (row.STATUS == Uploading) {
            if (const UPLOAD_TASK *task = findTopLevelTask(row.ID))
                items.addText("speed", taskSpeed(task));
        }
        items.endItem();
    }
    return items.finish("upload list");
}

QJsonObject UploadManager::loadUploadingList(QString source)
{
    qDebug() << "UploadManager loadUploadingList be called";
    return QJsonObject{{QStringLiteral("list"), getUploadListFromDbByStatus(source, QStringLiteral("1,2,3,4,5"))},
                       {QStringLiteral("runningCount"), QString::number(runningCount())},
                       {QStringLiteral("finishedCount"), QString::number(finishedCount())}};
}

QJsonArray UploadManager::loadUploadFinishedList(QString source)
{
    qDebug() << "UploadManager loadUploadFinishedList be called";
    const QJsonArray list = getUploadListFromDbByStatus(source, QStringLiteral("6"));
    return list;
}

// Worked through: with a maximum of 5 and 3 running, 2 more can be submitted but 3 cannot.
bool UploadManager::canSubmitUploadTask(int submitTskCount)
{
    QMutexLocker locker(&m_mutex);
    const int running = getRunningTaskCount();
    qDebug() << "canSubmitUploadTask submitTskCount:" << submitTskCount << " runningTaskCount:" << running;
    return ::maxUploadTaskCount >= submitTskCount + running;
}

int UploadManager::maxUploadTaskCount()
{
    // Reports at least 1, even when the global maximum is set lower.
    return qMax(1, ::maxUploadTaskCount);
}

void UploadManager::taskInUploadRunning(bool inRunningUi)
{
    m_inRunningUi = inRunningUi;
}

bool UploadManager::currentFileNameIsFolder(QString fileName)
{
    return QFileInfo(fileName).isDir();
}

namespace {

// One limit is shared by every listing; setFolderListingLimit keeps it at 1 or more.
int g_folderListingLimit = 10000;
// When set, it is called with each folder just before that folder is read.
std::function<void(const QString &)> g_folderListingProbe;

struct FolderWalk
{
    QStringList files;
    // Folders whose entries could not be read: their files are not among files.
    QStringList unreadable;
    int folders = 0;
    bool tooMany = false;
    bool cancelled = false;
};

// Depth first, each folder's files (names with a ".", hidden ones left out) in name order
// ignoring case, then its subfolders in that order. Each real folder is read once: a folder
// reached through a link is not followed, and one met again (a mount seen twice) is skipped,
// so a loop in the tree cannot make the walk endless. Stops at the first file over limit. A
// folder the user may not read is noted, not passed over in silence.
FolderWalk walkFolder(const QString &root, int limit, const std::atomic_bool *cancelled = nullptr,
                      const std::function<void(int)> &found = {})
{
    FolderWalk walk;
    if (!QFileInfo(root).isDir())
        return walk;
    // Canonical paths of the folders already read, so a folder reached twice is read only once.
    QSet<QString> seen;
    QStringList pending{root};
    while (!pending.isEmpty()) {
        if (cancelled && cancelled->load()) {
            walk.cancelled = true;
            break;
        }
        // pending works as a stack. Subfolders are pushed in reverse name order, so for a, b and
        // c, a is popped next.
        const QString folder = pending.takeLast();
        const QString real = QFileInfo(folder).canonicalFilePath();
        // An empty canonical path means the folder cannot be resolved, for example because it was
        // removed during the walk.
        if (real.isEmpty() || seen.contains(real))
            continue;
        seen.insert(real);
        ++walk.folders;
        if (g_folderListingProbe)
            g_folderListingProbe(folder);
        const QDir dir(folder);
        const QFileInfoList entries =
            dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
        // A folder that can be read lists at least "." and "..".
        if (entries.isEmpty() && dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System).isEmpty()) {
            walk.unreadable.append(folder);
            continue;
        }
        QStringList subfolders;
        for (const QFileInfo &entry : entries) {
            const QString path = folder + QLatin1Char('/') + entry.fileName();
            if (entry.isDir()) {
                if (!entry.isSymLink())
                    subfolders.append(path);
                continue;
            }
            // Names without a dot, such as "Makefile", are skipped.
            if (!entry.fileName().contains(QLatin1Char('.')))
                continue;
            // Worked through: with a limit of 3, meeting a fourth file sets tooMany and returns
            // the 3 files found. Folders not yet visited are left unread.
            if (walk.files.size() >= limit) {
                walk.tooMany = true;
                return walk;
            }
            walk.files.append(path);
        }
        // Called after each folder with the number of files found so far.
        if (found)
            found(walk.files.size());
        for (auto it = subfolders.crbegin(); it != subfolders.crend(); ++it)
            pending.append(*it);
    }
    return walk;
}

} // namespace

// The listings of the import dialog, each on a thread of its own; only the latest one reports.
class FolderListings : public QObject
{
public:
    explicit FolderListings(UploadManager *manager)
        : QObject(manager)
        , m_manager(manager)
    {
    }
    // Cancels the current walk, then waits for every thread still running before deleting it.
    ~FolderListings() override
    {
        cancel();
        for (QThread *thread : qAsConst(m_threads)) {
            thread->wait();
            delete thread;
        }
    }

    // The previous walk is cancelled first. Each walk has its own flag, so a late result from an
    // older walk is dropped.
    void start(const QString &folder)
    {
        cancel();
        auto cancelled = std::make_shared<std::atomic_bool>(false);
        m_current = cancelled;
        const int limit = g_folderListingLimit;
        QThread *thread = QThread::create([this, folder, limit, cancelled] {
            QElapsedTimer sinceReport;
            sinceReport.start();
            // The count is shown while the walk goes on, a few times a second at most.
            const FolderWalk walk = walkFolder(folder, limit, cancelled.get(), [&](int count) {
                // Progress is posted at most once every 100 ms.
                if (sinceReport.elapsed() < 100)
                    return;
                sinceReport.restart();
                QMetaObject::invokeMethod(this, [this, folder, count, cancelled] {
                    // A count posted before a cancel is dropped when it arrives.
                    if (!cancelled->load())
                        emit m_manager->folderFilesCounted(folder, count);
                }, Qt::QueuedConnection);
            });
            qDebug() << "recursFolderToAllFilesPath folderList size: " << walk.folders << "files:" << walk.files.size()
                     << "tooMany:" << walk.tooMany << "cancelled:" << walk.cancelled << "unreadable:" << walk.unreadable;
            QMetaObject::invokeMethod(this, [this, folder, walk, cancelled] {
                if (cancelled->load())
                    return;
                emit m_manager->folderFilesCounted(folder, walk.files.size());
                // A folder over the limit is refused whole: none of its files are handed on.
                emit m_manager->folderFilesListed(
                    folder, walk.tooMany ? QJsonArray() : QJsonArray::fromStringList(walk.files), !walk.tooMany,
                    walk.tooMany ? QStringList() : walk.unreadable);
            }, Qt::QueuedConnection);
        });
        m_threads.append(thread);
        // A thread that finishes is removed from the list and deleted on the event loop.
        connect(thread, &QThread::finished, this, [this, thread] {
            m_threads.removeOne(thread);
            thread->deleteLater();
        });
        thread->start();
    }

    void cancel()
    {
        if (m_current)
            m_current->store(true);
        // Clearing the pointer makes a second cancel do nothing.
        m_current.reset();
    }

private:
    UploadManager *m_manager;
    QList<QThread *> m_threads;
    std::shared_ptr<std::atomic_bool> m_current;
};

// Runs on the caller's thread with no way to cancel. Past the limit it returns the files found up
// to that point.
QJsonArray UploadManager::recursFolderToAllFilesPath(QString folderName)
{
    const FolderWalk walk = walkFolder(folderName, g_folderListingLimit);
    qDebug() << "recursFolderToAllFilesPath folderList size: " << walk.folders << "files:" << walk.files.size()
             << "unreadable:" << walk.unreadable;
    return QJsonArray::fromStringList(walk.files);
}

void UploadManager::listFolderFiles(QString folderName)
{
    if (!m_folderListings)
        m_folderListings = new FolderListings(this);
    m_folderListings->start(folderName);
}

void UploadManager::cancelFolderListing()
{
    if (m_folderListings)
        m_folderListings->cancel();
}

int UploadManager::folderListingLimit() const
{
    return g_folderListingLimit;
}

void UploadManager::setFolderListingLimit(int files)
{
    g_folderListingLimit = qMax(1, files);
}

void UploadManager::setFolderListingProbe(std::function<void(const QString &)> probe)
{
    g_folderListingProbe = std::move(probe);
}

void UploadManager::mainWindowFocused()
{
    qDebug() << "UploadManager mainWindowFocused";
    refreshAfterWindowShown();
}

void UploadManager::mainWindowInForeground()
{
    qDebug() << "UploadManager mainWindowInForeground";
    refreshAfterWindowShown();
}

void UploadManager::refreshAfterWindowShown()
{
    // Nothing needs redrawing unless a refresh was put off or tasks are running.
    if (!m_refreshPending && getRunningTaskCount() == 0)
        return;
    if (m_inRunningUi) {
        emit refresh();
    } else {
        // Outside the running view, the resource list and the counts are refreshed instead.
        if (m_baseSlots)
            m_baseSlots->refreshCurrentResourceList(true);
        notifyCounts();
    }
}
