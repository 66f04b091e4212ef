/*
 * Runs the manager's construction, teardown, task creation, its in-memory record list, and the
 * login, logout and window events. The constructor wires the shell's signals and the shared
 * request object's replies to slots, and connects three timers to the batch-update, submit and
 * file-information loops. addDownloadTask builds a record, stores its row, then hands it to
 * tryToDownload, which may take it into m_taskList. dropRecord frees listed records, but parks any
 * record a worker still holds in m_orphanRecords. init resets per-login state, returns interrupted
 * rows to waiting, restarts them and replays held link commands; logout flushes unsubmitted pages,
 * stops workers, writes pending rows and frees records.
 */
#include "download/downloadmanager.h"

#include "baseslotsclass.h"
#include "database/database.h"
#include "download/downloadmanager_p.h"
#include "download/downloadnaming.h"
#include "download/downloadtasksync.h"
#include "download/downloadthread.h"
#include "global.h"
#include "inlinefunctions.h"
#include "loginuser.h"

#include <QDebug>
#include <QDir>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>

using namespace downloadinternal;

// Each outage tracker gets two callbacks: one picks the affected ids, the other runs once the
// platform answers. m_outage picks the stored failed rows that no record stands for and resumes
// them. m_targetOutage reports every id while targets are missing, and otherwise none, then asks
// for the targets again.
DownloadManager::DownloadManager(BaseSlotsClass *baseSlots, QObject *parent)
    : QObject(parent)
    , m_baseSlots(baseSlots)
    , m_updateTimer(new QTimer(this))
    , m_fileInfoTimer(new QTimer(this))
    , m_submitTimer(new QTimer(this))
    , m_outage(&WebNet::askPlatform, {[this](const QStringList &ids) { return storedFailedRows(ids); },
                                       [this](const QStringList &ids) { resumeAfterOutage(ids); }})
    , m_targetOutage(&WebNet::askPlatform,
                     {[this](const QStringList &ids) { return m_targetsMissing ? ids : QStringList(); },
                      [this](const QStringList &) { askForMissingTargets(); }})
{
    // Queued connections can only carry these pointer types once they are registered with the
    // meta-type system.
    qRegisterMetaType<DownLoadTask *>("DownLoadTask*");
    qRegisterMetaType<DownloadThread *>("DownloadThread*");
    if (m_baseSlots) {
        // Queued, so init runs from the event loop after loginFinish's emitter has returned, not
        // inside it.
        connect(m_baseSlots, &BaseSlotsClass::loginFinish, this, &DownloadManager::init, Qt::QueuedConnection);
        connect(m_baseSlots, &BaseSlotsClass::notifySettingDataSetChanged, this,
                &DownloadManager::receiveUpdateMaxDownloadCountNotify);
        connect(m_baseSlots, &BaseSlotsClass::mainWindowFocused, this, &DownloadManager::mainWindowFocused,
                Qt::QueuedConnection);
        connect(m_baseSlots, &BaseSlotsClass::mainWindowInForeground, this,
                &DownloadManager::mainWindowInForeground, Qt::QueuedConnection);
    }
    connect(m_fileInfoTimer, &QTimer::timeout, this, &DownloadManager::loopLoadFileInfoTask);
    connect(m_updateTimer, &QTimer::timeout, this, &DownloadManager::loopWaitUpdateDownTask);
    connect(m_submitTimer, &QTimer::timeout, this, &DownloadManager::loopWaitSubmitTask);
    // Without the shared request object no reply ever reaches these slots, so file lists and
    // applications never progress.
    if (sharedWebNet) {
        connect(sharedWebNet, &WebNet::loadDownTaskByAppIdSig, this, &DownloadManager::loadDownTaskByAppIdSlot);
        connect(sharedWebNet, &WebNet::addDownloadApplicationSig, this, &DownloadManager::addDownloadApplicationSlot);
        connect(sharedWebNet, &WebNet::loadDownloadFileInfoRetSig, this,
                &DownloadManager::loadDownloadFileInfoRetSlot);
        connect(sharedWebNet, &WebNet::loadDownloadFileInfoByResIdRetSig, this,
                &DownloadManager::loadDownloadFileInfoByResIdRetSlot);
        connect(sharedWebNet, &WebNet::answerMissing, this, &DownloadManager::answerMissing);
        connect(sharedWebNet, &WebNet::downloadTargetsLoaded, this, &DownloadManager::targetsLoaded);
    }
}

void DownloadManager::askForMissingTargets()
{
    // Nothing is asked when the targets did arrive, before the login is known, or without a
    // request object.
    if (!m_targetsMissing || !m_loginKnown || !sharedWebNet)
        return;
    // Clearing the flag before asking makes a second call do nothing until the targets go missing
    // again.
    m_targetsMissing = false;
    askForTargets();
}

DownloadManager::~DownloadManager()
{
    qDebug() << "~DownloadManager() be called";
    // Workers must not outlive the process-wide queue they read.
    for (DownloadThread *thread : qAsConst(m_threadAry))
        thread->stop();
    for (DownloadThread *thread : qAsConst(m_threadAry))
        thread->wait(5000);
}

// ---------------------------------------------------------------------------------------------
// Task store and creation

bool DownloadManager::addDownloadTask(QString hiPath, QString lowPath, int totalCount, QString folderPath,
                                      QString folderResId, QString resId, QString favId, QString name,
                                      QString downloadPath, bool part, double inpoint, double outpoint, bool hiFile,
                                      bool isAssetLib, QString *storedId)
{
    qDebug() << "addDownloadTask resId: " << resId << "  resName:" << name << " hiFile:" << hiFile;
    auto *task = new DOWNLOAD_TASK;
    task->NAME = name;
    task->RESOURCEID = resId;
    task->DOWNLOADPATH = downloadPath;
    task->FAVID = favId;
    // A top-level task's row ID and TASKID start as one new UUID; the non-empty TASKID also keeps
    // listedTask from dropping the record.
    task->ID = task->TASKID = createUuidString();
    task->FOLDERRESID = folderResId;
    task->TOTALCOUNT = totalCount;
    task->STATUS = DownloadWaiting;
    task->FOLDERPATH = safeRelativePath(folderPath);
    if (loginUser) {
        task->TENANTID = loginUser->tenantId;
        task->USERID = loginUser->userId;
    }
    task->CREATED = nowText();
    task->DOWNPART = part ? 1 : 0;
    // Only the path of the chosen quality is stored; the other stays empty.
    if (hiFile)
        task->HI_PATH = hiPath;
    else
        task->LOW_PATH = lowPath;
    // The clip's application gets its own UUID and is kept in REQUESTID, so the task knows it must
    // still apply before asking for files.
    if (part) {
        ClipApplication application;
        application.id = createUuidString();
        application.name = name;
        application.inpoint = inpoint;
        application.outpoint = outpoint;
        application.high = hiFile;
        application.assetLib = isAssetLib;
        task->REQUESTID = applicationText(application);
    }
    if (!task->FOLDERRESID.isEmpty())
        beginFolderDownload(*task);
    // Two tasks never write one local file: a name taken in the target folder gets a number.
    task->NAME = uniqueLocalName(*task);

    // Without a database r is -1 and counts as a failure: the record is freed and no counts
    // change.
    const int r = localDatabase ? localDatabase->addDownloadTask(*task) : -1;
    qDebug() << "addDownloadTask ret " << r;
    if (r <= 0) {
        qWarning() << "addDownloadTask to DB fail ";
        delete task;
        return false;
    }
    notifyCounts();
    if (storedId)
        *storedId = task->ID;
    // A clip applies first: the platform prepares it, then its files are asked for.
    tryToDownload(task, true);
    // tryToDownload may have put the record in m_taskList, which then owns it; otherwise it is
    // freed here while its row stays in the table.
    if (!m_taskList.contains(task))
        delete task;
    return true;
}

DOWNLOAD_TASK *DownloadManager::listedTask(const QString &id)
{
    // The index advances by hand because dropRecord removes the current entry, which moves the
    // next one into its place. For example, with [A (empty TASKID), B] and id B: at i=0 A is
    // dropped, the list becomes [B], i stays 0, and B matches.
    for (int i = 0; i < m_taskList.size();) {
        DOWNLOAD_TASK *task = m_taskList.at(i);
        if (!task) {
            ++i;
            continue;
        }
        if (task->TASKID.isEmpty()) {
            dropRecord(task);
            continue;
        }
        if (task->ID == id)
            return task;
        ++i;
    }
    return nullptr;
}

bool DownloadManager::listsResource(const QString &resId) const
{
    for (const DOWNLOAD_TASK *task : m_taskList) {
        if (task && task->RESOURCEID == resId)
            return true;
    }
    return false;
}

DOWNLOAD_TASK *DownloadManager::listedOrStoredTask(const QString &id)
{
    if (DOWNLOAD_TASK *task = listedTask(id))
        return task;
    return localDatabase ? localDatabase->createDownLoadTaskById(m_tenantId, m_userId, id) : nullptr;
}

DOWNLOAD_TASK *DownloadManager::track(DOWNLOAD_TASK *task)
{
    // The contains check makes tracking the same record twice harmless; null passes through
    // unchanged.
    if (task && !m_taskList.contains(task))
        m_taskList.append(task);
    return task;
}

bool DownloadManager::rowHeld(const QString &id) const
{
    // The held rows belong to the workers' shared queue state, so they are read under its mutex.
    QMutexLocker locker(&downTaskWorkQueueMutex);
    return downTaskRowHeld(id);
}

bool DownloadManager::isHeld(const DOWNLOAD_TASK *task) const
{
    QMutexLocker locker(&downTaskWorkQueueMutex);
    return downTaskHeldRecords.contains(const_cast<DOWNLOAD_TASK *>(task));
}

bool DownloadManager::changeUnlessHeld(DOWNLOAD_TASK *task, const std::function<void(DOWNLOAD_TASK *)> &change)
{
    QMutexLocker queueLocker(&downTaskWorkQueueMutex);
    // The queue mutex is taken before the field mutex. Both the record itself and any other record
    // of the same row block the change.
    if (downTaskHeldRecords.contains(task) || downTaskRowHeld(task->ID))
        return false;
    QMutexLocker fieldLocker(&downTaskFieldMutex());
    change(task);
    return true;
}

void DownloadManager::dropRecord(DOWNLOAD_TASK *task)
{
    m_taskList.removeAll(task);
    {
        QMutexLocker locker(&downTaskWorkQueueMutex);
        // A queued but not yet taken record leaves the queue, so no worker can pick it up after
        // this.
        downTaskWorkQueue.removeAll(task);
        if (downTaskHeldRecords.contains(task)) {
            // Its worker still writes to it: freed when the worker's end report arrives.
            setTaskStatus(task, DownloadDeleted);
            m_orphanRecords.append(task);
            return;
        }
    }
    delete task;
}

void DownloadManager::deleteTask(DOWNLOAD_TASK *task)
{
    if (!task) {
        qDebug() << "DownloadManager deleteTask fail ";
        return;
    }
    dropRecord(task);
    qDebug() << "DownloadManager deleteTask success ";
}

QString DownloadManager::createUuidString()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void DownloadManager::recycleNoUseTask()
{
    // While m_threadAry holds any worker nothing is freed.
    if (!m_threadAry.isEmpty())
        return;
    qDebug() << "DownloadManager begin recycleNoUseTask";
    // The loop iterates over a copy because dropRecord removes entries from m_taskList.
    const QList<DOWNLOAD_TASK *> tasks = m_taskList;
    for (DOWNLOAD_TASK *task : tasks) {
        if (task)
            dropRecord(task);
    }
    m_taskList.clear();
    qDebug() << "DownloadManager end recycleNoUseTask";
}

// ---------------------------------------------------------------------------------------------
// Login, logout and the window

void DownloadManager::init()
{
    qDebug() << "DownloadManager init() be called";
    m_downloadPath = shellDownloadPath();
    m_tenantId = loginUser ? loginUser->tenantId : QString();
    m_userId = loginUser ? loginUser->userId : QString();
    m_targetsMissing = false;
    m_targetOutage.clear();
    m_awaitingTargets.clear();
    m_applying.clear();
    m_targetsAsked = false;
    askForTargets();
    // The list is emptied without stopping anything, so workerCount starts at zero for this login.
    m_threadAry.clear();
    m_outage.clear();
    // Rows left in status 1 or 3 by a previous session go back to waiting; n is only logged.
    const int n = localDatabase ? localDatabase->batchUpdateDownStaskToWaitByStatus(m_tenantId, m_userId,
                                                                                    QStringLiteral("1,3"))
                                : 0;
    qDebug() << "init batchUpdate downCount:" << n;
    // The queue is taken out under the lock and dropped outside it, since dropRecord takes the
    // same lock itself.
    QList<DOWNLOAD_TASK *> queued;
    {
        QMutexLocker locker(&downTaskWorkQueueMutex);
        queued = downTaskWorkQueue;
        downTaskWorkQueue.clear();
    }
    for (DOWNLOAD_TASK *task : qAsConst(queued))
        dropRecord(task);
    restoreOutage();
    startWaitingDownloadTasks();
    m_loginKnown = true;
    // The tab's counters and badge show at login, before any task panel is opened.
    notifyCounts();
    // Links that came before the login now run for the logged-in user.
    const QList<KoltProtocolParam> held = m_heldCommands;
    // The held list is copied and cleared first, so a command held again during the replay waits
    // for the next init instead of extending this loop.
    m_heldCommands.clear();
    for (const KoltProtocolParam &command : held) {
        m_koltProtocolParam = command;
        handleProtocolDownloadTask();
    }
}

void DownloadManager::logout()
{
    // With the timer stopped, pages still waiting go straight to the table here, so their task ids
    // still get rows; empty pages are skipped.
    m_submitTimer->stop();
    const QList<QJsonObject> pages = m_waitSubmitTaskList;
    m_waitSubmitTaskList.clear();
    for (const QJsonObject &page : pages) {
        if (!page.isEmpty())
            addTaskToDb(page.value(QStringLiteral("subTaskIdList")).toString().split(QLatin1Char(',')),
                        page.value(QStringLiteral("folderResId")).toString());
    }
    qDebug() << "DownloadManager logout be invoked";
    for (DownloadThread *thread : qAsConst(m_threadAry))
        thread->stop();
    m_runningCount = 0;
    m_outage.clear();
    m_targetOutage.clear();
    m_targetsMissing = false;
    m_awaitingTargets.clear();
    m_applying.clear();
    m_toldReasons.clear();
    // Pending final rows are written before the records are freed.
    loopWaitUpdateDownTask();
    recycleNoUseTask();
    // Cleared last, so link commands from here until the next init are held.
    m_loginKnown = false;
}

void DownloadManager::mainWindowFocused()
{
    qDebug() << "DownloadManager mainWindowFocused";
    // Nothing is sent unless a refresh is owed or tasks run. With the running tab open it
    // refreshes; otherwise only the counters go out.
    if (m_needRefresh || getRunningTaskCount() > 0) {
        if (m_inRunningUi)
            emit refresh();
        else
            emit notifyTaskCount(m_runningCount, m_finishedCount);
    }
}

void DownloadManager::mainWindowInForeground()
{
    qDebug() << "DownloadManager mainWindowInForeground";
    if (m_needRefresh || getRunningTaskCount() > 0) {
        if (m_inRunningUi)
            emit refresh();
        else
            emit notifyTaskCount(m_runningCount, m_finishedCount);
    }
}

void DownloadManager::receiveUpdateMaxDownloadCountNotify()
{
    m_downloadPath = shellDownloadPath();
    qDebug() << "DownloadManager receiveUpdateMaxDownloadCountNotify() mDownloadPath:" << m_downloadPath;
}

QString DownloadManager::shellDownloadPath() const
{
    // The shell's path is turned to "/" separators, which the program uses inside.
    if (m_baseSlots)
        return QDir::fromNativeSeparators(m_baseSlots->getDownloadPath());
    // Without a shell (tests, tools) the shell's default folder.
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + QStringLiteral("/DownloadPath");
}

void DownloadManager::showToast(const QString &text)
{
    // Without a shell the toast text only reaches the debug log.
    if (m_baseSlots)
        m_baseSlots->callQmlFunc("showToast", text);
    else
        qDebug() << "DownloadManager toast:" << text;
}

void DownloadManager::showFailureToast(const QString &text)
{
    if (m_baseSlots)
        m_baseSlots->callQmlFunc("showFailureToast", text);
    else
        qDebug() << "DownloadManager toast:" << text;
}
