#pragma once

#include "database/tasks.h"
#include "platformoutage.h"
#include "shell/koltprotocolparam.h"
#include "webnet.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class BaseSlotsClass;
namespace downloadinternal {
struct LiveRow;
}
class DownloadThread;
class TaskListRows;
class QTimer;

// Keeps the user's download tasks (table TSK_DOWNLOAD) and drives them: creates them from the
// library, from download applications and from download links, asks the download service for
// their files, hands them to DownloadThread workers, and writes what the workers report.
// GUI thread only; the only object besides the workers that touches a task record. Exposed to
// QML as "DownloadManager". Tasks are named by their row's ID. The queue and the view commands
// are in downloadqueue.cpp, the row writes in downloadrows.cpp, the lists in downloadlists.cpp,
// the naming and folders in downloadfolders.cpp, the workers' reports in downloadreports.cpp,
// the file lists in downloadfileinfo.cpp, the links and their rows in downloadlinks.cpp.
class DownloadManager : public QObject
{
    Q_OBJECT
public:
    explicit DownloadManager(BaseSlotsClass *baseSlots, QObject *parent = nullptr);
    ~DownloadManager() override;

    // The download targets (where a clip download is prepared) that the login asked for and
    // did not get are asked for again: the platform's answer after they went missing runs
    // this, and so does 刷新. The clips that wait for them apply once they come.
    void askForMissingTargets();

    // What became of a download the library has just handed over (by its row's ID): under way,
    // waiting for the platform to answer (its row says so), or failed (the user has been told
    // why).
    enum class StartState { UnderWay, Waiting, Failed };
    StartState startStateOf(const QString &id);
    // The notice a library download that waits for the platform is told with.
    static QString platformWaitNotice();

    // Invokable from the views.
    Q_INVOKABLE QObject *model() { return this; }
    Q_INVOKABLE int getRunningTaskCount();
    Q_INVOKABLE void taskInDownloadRunning(bool inRunningUi);
    Q_INVOKABLE void logout();
    Q_INVOKABLE QJsonArray loadDownloadTaskForDragList();
    Q_INVOKABLE QJsonObject getDownloadingList();
    Q_INVOKABLE QJsonArray getDownloadedList();
    // The lists name rows by their "id".
    // The same lists as rows for the tasks tab (owned by the caller).
    Q_INVOKABLE QObject *downloadingRows();
    Q_INVOKABLE QObject *downloadedRows();
    Q_INVOKABLE void priorityDownload(QStringList taskIdList);
    Q_INVOKABLE void startDownload(QStringList taskIdList, bool isAuto);
    Q_INVOKABLE void startDownload(QStringList taskIdList);
    Q_INVOKABLE void pauseDownload(QStringList taskIdList);
    Q_INVOKABLE void tryDeleteDownloadTask(QStringList taskIdList, bool fromRunning);
    Q_INVOKABLE void clearDownloadTaskByStatus(QString status, bool fromRunning);
    Q_INVOKABLE void retry();
    // Tests shorten the period (30000 ms) at which the platform is asked whether it answers
    // while tasks wait for it.
    static void setOutageProbeMsForTesting(int ms);

    // One top-level task from the library; true when its row was stored.
    // A clip (part) is prepared by the platform on a download application, which the row keeps
    // until the platform has taken it. storedId, when given, receives the new row's ID.
    bool addDownloadTask(QString hiPath, QString lowPath, int totalCount, QString folderPath, QString folderResId,
                         QString resId, QString favId, QString name, QString downloadPath, bool part,
                         double inpoint, double outpoint, bool hiFile, bool isAssetLib, QString *storedId = nullptr);
    // Rows for the task ids of a download application or a link: the first page now, the rest
    // by the submit loop.
    void addDownloadTask(QStringList subTaskIdList, QString folderResId);
    void addTaskToDb(QStringList taskIdList, QString folderResId);
    // Starts a listed or loaded task (status 1); isAuto never restarts a task already preparing.
    void tryToDownload(DOWNLOAD_TASK *task, bool isAuto);

    // Lookups by the row's ID (what the lists show as "id"; the platform's task id is TASKID,
    // which several rows may share). A record of the task list whose TASKID is empty is dropped
    // when met.
    DOWNLOAD_TASK *listedTask(const QString &id);
    // Whether a listed task downloads that resource: the library asks before it reads the table.
    bool listsResource(const QString &resId) const;
    // The listed record, else a new record from the user's row (owned by the caller), else null.
    DOWNLOAD_TASK *listedOrStoredTask(const QString &id);
    void deleteTask(DOWNLOAD_TASK *task);
    int deleteTaskFromDB(QString id);

    // Row writers (downloadrows.cpp): the user's row of that ID.
    void updateTaskStatus2DB(QString id, int status);
    void updateActFileSizeToDb(QString id, qint64 size);
    void updateDownLoadedFileSize2DB(QString id, double size);
    void updateStatusAndDownLoadedFileSize2DB(QString id, int status, double size);
    void updateTaskErrorInfo2DB(QString id, QString errorInfo);

    // Naming and folders. Paths use "/" inside the program.
    QString localFilePath(QString fileName) const;
    // 2 when the local copy of a library item exists, else 0.
    int downloadedState(bool isFolder, bool isClip, bool keepFileName, QString resId, QString name,
                        QString hiFileName, QString lowFileName, bool useHigh, QString extName, double rate,
                        double scale, qint64 inFrame, qint64 outFrame) const;
    // Where a library folder download lies once complete (id + "_" + name), in baseFolder or
    // the download folder.
    QString finishedFolderPath(const QString &folderResId, const QString &folderName,
                               const QString &baseFolder = QString()) const;
    // Whether a download of the library folder to path (the download folder when empty) is
    // under way: its working folder is there and some of its tasks are not yet ended.
    bool folderDownloadUnderway(const QString &folderResId, const QString &path) const;
    // What the user's earlier tasks of a library resource mean for a new download of it to path
    // (the download folder when empty) within the folder download folderId (empty for a single
    // resource): downloaded when such a task finished and its file is still there; else the
    // newest unfinished such task, if any.
    struct ResourceState
    {
        bool downloaded = false;
        QString unfinishedId;
    };
    ResourceState resourceState(const QString &resId, const QString &fileName, bool hiFile, const QString &path,
                                const QString &folderId) const;
    // DOWNLOADPATH, or the download folder when the task names none.
    QString baseFolderOf(const DOWNLOAD_TASK &task) const;
    QString buildDownloadTargetPath(const DOWNLOAD_TASK *task) const;
    // The folder a top-level task's files go to.
    QString targetFolderOf(const DOWNLOAD_TASK &task) const;
    // The task's NAME, or NAME with "(n)" (n from 1) when a file of that name exists in its
    // target folder or another unfinished task of the user goes there under it.
    QString uniqueLocalName(const DOWNLOAD_TASK &task) const;
    static QString createUuidString();
    static QString createDirRecursively(QString path);
    // Renames baseFolder/id (the download folder when empty) to id + "_" + name, numbered by the
    // (n) rule when that name is taken.
    bool reNameDownloadFolderToFinished(QString folderResId, QString folderName, QString baseFolder = QString());

    // Link commands.
    void parseEKOLTProtocolParam(QString link);
    // Acts on the parsed command; before the login has reached the manager the command is held
    // and carried out by init.
    void handleProtocolDownloadTask();
    const KoltProtocolParam &koltProtocolParam() const { return m_koltProtocolParam; }

    // State the views show.
    int runningCount() const { return m_runningCount; }
    int finishedCount() const { return m_finishedCount; }
    QString downloadPath() const { return m_downloadPath; }
    // Workers of this login that have not reported their end.
    int workerCount() const { return m_threadAry.size(); }

public slots:
    void messageReceived(QString message);
    void init();
    void mainWindowFocused();
    void mainWindowInForeground();
    void receiveUpdateMaxDownloadCountNotify();

    // Reports of the workers.
    void noticeStatusChange(QString id, int status);
    void percentSlot(QString id, bool currentFileFinished, QString targetName);
    void downloadFinishedSlot(QString id);
    void downThreadFinished(DownloadThread *t);
    void noticeDescSlot(DownLoadTask *task);
    void updateTaskDataToDB(DownLoadTask *task);

    // Replies of the shared request object.
    void loadDownTaskByAppIdSlot(QJsonObject jsonResult);
    void addDownloadApplicationSlot(QString taskId, bool success);
    void loadDownloadFileInfoRetSlot(QString id, QJsonObject jsonResult);
    void loadDownloadFileInfoByResIdRetSlot(QString id, QJsonObject jsonResult);

    // Timers.
    void loopWaitUpdateDownTask();
    void loopWaitSubmitTask();
    void loopLoadFileInfoTask();

signals:
    void startDownDragResSign(QString resId, QString favId, QString resName, bool part);
    void downloadFinished(QString id, QString resId, QString favId, QString resName, bool success);
    void refresh();
    void statusChanged(QString id, int status);
    void percentSign(QString id, QString resId, QString percent, QString speed);
    void notifyTaskCount(long runningCount, long finishedCount);

private:
    // Stores a file list reply on its task (setFields, may be null, fills more fields under the
    // same lock) and hands the task to a worker unless the user paused it meanwhile.
    void takeFileList(DOWNLOAD_TASK *task, const QJsonArray &files,
                      const std::function<void(DOWNLOAD_TASK *)> &setFields);
    // A task whose files are not known yet asks the platform for them, now and every turn of the
    // file-information loop.
    void awaitFileList(DOWNLOAD_TASK *task);

    // The download application of a clip, kept in the row's REQUESTID (compact JSON) from the
    // row's creation until the platform has taken it: a task the platform never received is
    // applied for again, never asked for as if it had been.
    struct ClipApplication
    {
        QString id;
        QString name;
        double inpoint = 0;
        double outpoint = 0;
        bool high = true;
        bool assetLib = false;
        bool valid = false;
    };
    static QString applicationText(const ClipApplication &application);
    static ClipApplication pendingApplication(const DOWNLOAD_TASK &task);
    // Whether the task's clip still has to be applied for.
    static bool needsApplication(const DOWNLOAD_TASK &task);
    // Sends the application of a started clip task, or makes it wait for the download targets.
    void applyForClip(DOWNLOAD_TASK *task);
    // The application of the task could not be made or was not taken: the task fails with
    // errorInfo, and waits for the platform when it did not answer (platformAway).
    void applicationFailed(const QString &id, const QString &errorInfo, bool platformAway);
    // The download targets came: the clips waiting for them apply, or fail when there is none.
    void targetsLoaded();
    void askForTargets();
    // A reply the session needs did not come (WebNet::answerMissing).
    void answerMissing(HttpAction action, const QString &context, const QString &reason, bool answered);
    // Whether the task waits for an answer of the platform to its application or for the
    // download targets.
    bool waitsForPlatformAnswer(const QString &id) const;
    QSet<QString> waitingForPlatformAnswer() const;
    // The views follow a task that begins or ends waiting for the platform.
    void noteWaitChanged(const QString &id);

    // Rows of one library folder download deleted by the command under way.
    struct FolderLosingRows
    {
        DOWNLOAD_TASK row; // the first of them
        int count = 0;
    };

    // Final values of a finished sub-task waiting for the next batch update.
    struct PendingRow
    {
        QString id;
        int status = 0;
        int downloadStatus = 0;
        QString errorInfo;
        qint64 progress = 0;
    };

    void startDownLoadThread(DOWNLOAD_TASK *task);
    // Called with the first task of a library folder download: no working folder and no task
    // of it under way mean a new download of the folder.
    void beginFolderDownload(const DOWNLOAD_TASK &task);
    // Whether the library folder download of row is complete: its rows in the same folder have
    // all finished and their files, one per resource it still holds, are there. row has just
    // finished and is not written yet (rowFinished), or has just been deleted.
    bool folderDownloadComplete(const DOWNLOAD_TASK &row, bool rowFinished) const;
    // Whether a worker holds a task of the folder download of row.
    bool folderRowHeld(const DOWNLOAD_TASK &row) const;
    // Gives the working folder of row's complete folder download its finished name.
    void renameFinishedFolder(const DOWNLOAD_TASK &row);
    // The folder download of a deleted row takes its finished name when the rows left are done.
    void finishFolderLeftByDeletion(const DOWNLOAD_TASK &row);
    // Lowers what the folder downloads that lost rows in a delete or clear can hold, and
    // renames those whose rows left have all finished.
    void settleFoldersLosingRows();
    bool canSubmitDownloadTask(int count);
    // The status of the user's row of that ID as it is now (its record's, else the table's after
    // the pending batch update), -1 when there is none.
    int currentStatus(const QString &id);
    int toRequestDeleteTask(QString taskId);
    void startWaitingDownloadTasks();
    void recycleNoUseTask();
    QJsonArray buildDownloadList(const QString &statusList);
    // By ID, what the records in memory know of their rows beyond the table.
    QHash<QString, downloadinternal::LiveRow> liveRows();
    TaskListRows *downloadRows(const QString &statusList);
    void handOverToBatchUpdate(DOWNLOAD_TASK *task);
    // Reads the user's running and finished counts from the table (and sends them to the views).
    void readCounts();
    void notifyCounts();
    void loadDownloadFilesByTskId(DOWNLOAD_TASK *task);
    void loadDownloadFilesByResourceId(DOWNLOAD_TASK *task);
    void updateStatusToServer(DOWNLOAD_TASK *task);
    // Puts a record met by a reply into the task list, so it is tracked like a started one.
    DOWNLOAD_TASK *track(DOWNLOAD_TASK *task);
    // Removes the record from the list and the work queue and frees it unless a worker holds it.
    void dropRecord(DOWNLOAD_TASK *task);
    bool isHeld(const DOWNLOAD_TASK *task) const;
    // Runs change (under the field lock) on a record that no worker holds, nor any record of
    // its row, and gives true; gives false and changes nothing when one does. The look and the
    // change are one step for the workers, which take their records under the same lock: a
    // record a worker takes meanwhile is never changed behind its back.
    bool changeUnlessHeld(DOWNLOAD_TASK *task, const std::function<void(DOWNLOAD_TASK *)> &change);
    bool awaitsFileList(const DOWNLOAD_TASK *task) const;
    // The task ids of a link without those the user has unfinished rows of, whose newest row
    // IDs go to unfinishedRows; each task id once.
    QStringList withoutUnfinished(const QStringList &taskIds, QStringList *unfinishedRows) const;
    bool rowHeld(const QString &id) const;
    // Removes the partial files of an unfinished task whose row goes: no worker holds it. The
    // folders made for it that this leaves empty go too.
    void removePartialFiles(const DOWNLOAD_TASK &task) const;
    // Removes folder and the folders above it, up to the task's base folder (never that one),
    // while they are empty and no other unfinished row of the user goes into them.
    void removeEmptyFolders(const DOWNLOAD_TASK &task, const QString &folder) const;
    int writeRow(const QString &id, const QMap<QString, QVariant> &values, const char *label);
    // STATUS, DOWNLOADSTATUS, ERRORINFO, PROGRESS and FINISHED of an ended task.
    void writeFinalState(const DOWNLOAD_TASK &row);
    // Puts a task into the workers' queue ahead of every queued task of lower priority.
    void enqueue(DOWNLOAD_TASK *task);
    // Asks the platform for a task's file list.
    void requestFileInfo(DOWNLOAD_TASK *task);
    QString shellDownloadPath() const;
    // Whether a held command may run for the logged-in user.
    bool protocolUserMatches() const;
    void showToast(const QString &text);
    // A task failed: the window sums up a flood of these.
    void showFailureToast(const QString &text);
    void startSubmitLoop();
    // Tasks that failed because the platform gave no answer wait for it, and once it answers
    // all of them go back to waiting. Takes an ended task's row; true when its failure belongs
    // to an outage the user was already told of.
    bool trackOutage(const DOWNLOAD_TASK &row);
    // The platform answers again: these rows go back to waiting (PlatformOutage::Queue).
    void resumeAfterOutage(const QStringList &ids);
    // At login: the user's rows that failed for want of the platform wait for it again.
    void restoreOutage();
    // The user's rows among ids that failed for want of the platform and that no record in
    // memory stands for.
    QStringList storedFailedRows(const QStringList &ids);

    BaseSlotsClass *m_baseSlots = nullptr;
    QString m_downloadPath;
    QList<PendingRow> m_waitUpdateTaskAry;
    QTimer *m_updateTimer = nullptr;
    QTimer *m_fileInfoTimer = nullptr;
    int m_submitTickCount = 0;
    int batchRowCount = 25;
    int submitPageSize = 100;
    QList<QJsonObject> m_waitSubmitTaskList;
    QTimer *m_submitTimer = nullptr;
    int m_runningCount = 0;
    int m_finishedCount = 0;
    bool m_inRunningUi = false;
    bool m_needRefresh = false;
    // Task records in memory, owned here.
    QList<DOWNLOAD_TASK *> m_taskList;
    // Records a worker of an earlier login still held when the list was emptied; freed when
    // their end reports arrive.
    QList<DOWNLOAD_TASK *> m_orphanRecords;
    KoltProtocolParam m_koltProtocolParam;
    // Commands that arrived before the login reached the manager.
    QList<KoltProtocolParam> m_heldCommands;
    bool m_loginKnown = false;
    QString m_tenantId;
    QString m_userId;
    QList<DownloadThread *> m_threadAry;
    WebNet m_statusNet; // finished-task reports only
    int m_loadTaskIdRetryCount = 0;
    PlatformOutage m_outage;
    // The download targets of the login did not come: asked for again once the platform answers.
    PlatformOutage m_targetOutage;
    bool m_targetsMissing = false;
    // A request for the download targets is on its way.
    bool m_targetsAsked = false;
    // Started clip tasks waiting for the download targets, and those whose application is on
    // its way; by ID.
    QStringList m_awaitingTargets;
    QSet<QString> m_applying;
    // By ID, the failure reason last told of a row; a start by the user asks to be told again.
    QHash<QString, QString> m_toldReasons;
    // By folder id and DOWNLOADPATH.
    QMap<QPair<QString, QString>, FolderLosingRows> m_foldersLosingRows;
};
