#pragma once

#include "database/tasks.h"
#include "platformoutage.h"
#include "shell/koltprotocolparam.h"
#include "webnet.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVector>

#include <functional>

class BaseSlotsClass;
class FolderListings;
class QFileInfo;
class QTimer;
class TaskListRows;
class UploadThread;

// The upload tasks of the logged-in user: submissions from the import dialog and from ingest
// links become TSK_UPLOAD rows, storage is reserved for them, they are started within the
// concurrency limit on UploadThread workers, and their progress and end are written to the
// table and shown to the views. Exposed to QML as "QUploadModel". GUI thread only.
class UploadManager : public QObject
{
    Q_OBJECT
public:
    explicit UploadManager(BaseSlotsClass *baseSlots, QObject *parent = nullptr);
    ~UploadManager() override;

    Q_INVOKABLE QObject *model() { return this; }

    // Submission and reservation.
    // Each writes the rows of the submission at once and returns {"submitted": top-level tasks
    // written, "notSubmitted": [file names that could not be written, e.g. files gone]}.
    Q_INVOKABLE QJsonObject submitUploadTask(QJsonObject uploadTaskJson, bool autoSumit);
    Q_INVOKABLE QJsonObject submitUploadTask(QJsonObject uploadTaskJson);
    // The reservation of these rows waits for the submit loop.
    Q_INVOKABLE QJsonObject submitUploadTaskToWait(QJsonObject uploadTaskJson);
    void submitTaskToDb(int index, int total, QJsonObject item, QString path, QString scpInId, int fileNameRule,
                        QString targetFolderId, QString importFolderDir, int targetDomainType, QString targetDomainId,
                        QString newRootFolderName);
    static QString convertTotargetTags(QJsonArray tags);
    static QString createRelativeFolder(QString importFolderDir, QString filePath, QString newRootFolderName);

    // Task control.
    Q_INVOKABLE void startUpload(QString ids, bool fromUi);
    Q_INVOKABLE void startUpload(QString ids);
    Q_INVOKABLE void pauseUpload(QString ids);
    Q_INVOKABLE void deleteUploadTask(QString ids, bool fromRunning);
    // source: "Import" or empty, as for the lists.
    Q_INVOKABLE void clearUploadTaskByStatus(QString status, QString source);
    Q_INVOKABLE void priorityUpload(QString ids);
    Q_INVOKABLE void retry();
    Q_INVOKABLE void logout();
    Q_INVOKABLE int getRunningTaskCount();

    // Lists and view notices. A source names where the tasks came from: "Import" the ingest
    // links, empty every upload of the user (the running and finished counts count these).
    Q_INVOKABLE QJsonArray getUploadListFromDbByStatus(QString source, QString status);
    Q_INVOKABLE QJsonObject loadUploadingList(QString source);
    Q_INVOKABLE QJsonArray loadUploadFinishedList(QString source);
    // The same lists as rows for the tasks tab (owned by the caller).
    Q_INVOKABLE QObject *uploadingRows(QString source);
    Q_INVOKABLE QObject *uploadFinishedRows(QString source);
    Q_INVOKABLE bool canSubmitUploadTask(int submitTskCount);
    Q_INVOKABLE int maxUploadTaskCount();
    Q_INVOKABLE void taskInUploadRunning(bool inRunningUi);
    Q_INVOKABLE bool currentFileNameIsFolder(QString fileName);
    Q_INVOKABLE QJsonArray recursFolderToAllFilesPath(QString folderName);
    // The same listing on a worker thread, for the import dialog: folderFilesCounted reports the
    // files found so far, folderFilesListed the end. A new listing, or cancelFolderListing(),
    // drops the one under way.
    Q_INVOKABLE void listFolderFiles(QString folderName);
    Q_INVOKABLE void cancelFolderListing();
    // The most files one folder import takes; a folder holding more is refused.
    Q_INVOKABLE int folderListingLimit() const;
    static void setFolderListingLimit(int files);
    // Called on the listing thread before each folder is read (tests hold a listing with it).
    static void setFolderListingProbe(std::function<void(const QString &folder)> probe);

    // Ingest links and reports.
    void parseEKOLTProtocolParam(QString link);
    void processEkoltProtocolParamToAddTsk();
    QString readMetaData(QString path);
    void callBackIngest(QString taskId, int status, QString desc);
    const KoltProtocolParam &koltProtocolParam() const { return m_koltProtocolParam; }
    // The local port of the ingest-status receiver (10012).
    void setIngestReportPort(quint16 port) { m_ingestReportPort = port; }

    // Top-level tasks of the logged-in user, counted in the table: 1 to 5, and 6.
    long runningCount() const;
    long finishedCount() const;
    // Delays of the automatic restarts of a failed task (the first, then doubled each time),
    // and the period at which the platform is asked whether it answers while uploads wait for it.
    static void setRetryDelays(int firstRetryMs, int outageProbeMs);
    int workerCount() const { return m_workerThreads.size(); }
    int taskCount() const { return m_taskList.size(); }

public slots:
    void messageReceived(QString message);
    void init();
    void mainWindowFocused();
    void mainWindowInForeground();
    // Reply of a storage reservation; "taskId" holds the file ids it covers.
    void ReadFolderPathFinished(QJsonObject jsonResult);
    void loopWaitSubmitTask();
    void upThreadFinished(UploadThread *t);
    void noticeStatusChange(QString id, int status);
    void percentSlot(QString id, bool currentChunkFinished);
    void uploadFinishedSlot(QString id);
    void uploadTaskToDbSlot(QString id, qint64 uploadedSize, int status, QString realId, QString sourceName);

signals:
    void yield(QString fromTskId);
    void reStartSign(QString tskId);
    void pauseSign(QString tskId);
    void refresh();
    void statusChanged(QString tskId, int status);
    void percentSign(QString tskId, QString percent, QString speed);
    void notifyTaskCount(long runningCount, long finishedCount);
    void folderFilesCounted(QString folderName, int count);
    // complete is false, and files empty, when the folder holds more files than folderListingLimit().
    // unreadable: the folders (folderName itself or folders below it) whose entries could not be
    // read, so that their files are not among files.
    void folderFilesListed(QString folderName, QJsonArray files, bool complete, QStringList unreadable);

private:
    void start(UPLOAD_TASK *task);
    // takeFileAsItIs: the user starts the tasks again, so a file changed since it was recorded
    // is taken as it is now (sent anew); otherwise the recorded file is the one to send.
    void startUploadTasks(const QString &ids, bool fromUi, bool takeFileAsItIs);
    void recordFileAsItIs(UPLOAD_TASK *task, const QFileInfo &file);
    // The failed tasks of ids start again with what is left, the files taken as they are now.
    void retryTasks(const QString &ids);
    void startNextWaitingTasks(const QString &exceptId);
    int deleteUploadTaskById(const QString &id);
    // The record in the task list (a top-level task or one of its children), else null.
    UPLOAD_TASK *findTaskInList(const QString &id) const;
    UPLOAD_TASK *findTopLevelTask(const QString &id) const;
    TaskListRows *uploadRows(QString source, const QString &status);
    void removeAndFreeTask(UPLOAD_TASK *task);
    void recycleNoUseTask();
    void refreshViewsAfterFinish(const UPLOAD_TASK *finished);
    void notifyCounts();
    // The counts, and the running list when shown, after a submission wrote the top-level ids.
    void showNewRows(const QStringList &ids);
    void refreshAfterWindowShown();
    void showToast(const QString &text);
    void showErrorBox(const QString &text);
    // Sends a prepared reservation body (group) or a single-file reservation.
    void requestUploadPath(const QString &taskIds, const QString &body);
    void readUploadPath(const QString &taskId, const QString &fileName, qint64 fileSize, const QString &domainId,
                        int domainType, const QString &folderId);
    void writePendingRows(int index);
    QStringList writeSubmissionRows(const QJsonObject &uploadTaskJson);
    void reserveSubmission(const QJsonObject &uploadTaskJson, const QStringList &topLevelIds);
    void dropFromParkedReservations(const QString &id);
    QJsonObject submissionReport(int written);
    void scheduleRetry(UPLOAD_TASK *task);
    // Whether an upload that failed for want of an answer still waits for the platform.
    bool waitsForPlatform(const QString &id) const;
    // The queue's part of the outage (PlatformOutage::Queue).
    QStringList outageStillWaiting(const QStringList &ids) const;
    void resumeAfterOutage(const QStringList &ids);
    // At login: the user's uploads that failed for want of the platform wait for it again.
    void restoreOutage();
    // A reservation came back without a destination: its tasks fail, and wait for the platform
    // when it gave no answer (httpStatus 0) or only its gateway's (502-504).
    void reservationFailed(const QStringList &ids, bool platformUnreachable, int httpStatus);
    // Top-level tasks that were not handed to a worker fail with reason, told unless toldBefore;
    // with waitForPlatform they go on once the platform answers again, and an outage is told once.
    void failBeforeTransfer(const QStringList &ids, const QString &reason, bool waitForPlatform,
                            bool toldBefore = false);
    // Whether a waiting row waits for the platform's answer to its storage reservation or to the
    // upload token its start needs.
    bool waitsForPlatformAnswer(const UPLOAD_TASK &row) const;
    // The upload token, asked for when the start-up got none; the tasks that need it wait for
    // the answer.
    void askForUploadToken();
    // The tasks that waited for the token and still wait for their start; none waits afterwards.
    QStringList takeAwaitingToken();
    void uploadTokenAnswered();
    void uploadTokenFailed(int httpStatus);
    // The token did not come: the tasks that waited for it fail with reason.
    void tokenMissing(const QString &reason, bool waitForPlatform);
    // A user's start or retry that finds its tasks waiting for their reservation says so.
    void tellReservationWait();
    void runIngestCommand();
    // One job id is one job: a job the table holds already is told, not written again.
    bool ingestJobKnown(const QString &taskId);

    void updateTaskStatus2DB(const QString &id, int status);
    void updateTaskUpSize2DB(const QString &id, qint64 size);
    void updateTotalTaskUpSize2DB(const QString &id, qint64 size);
    void updatTotalSize2DB(const QString &id, qint64 total);
    void updateUploadTaskErrorDescToDb(const QString &id, const QString &desc);
    void updateTaskStatusAndUpSize2DB(const QString &id, int status, qint64 size);
    int writeTask(const QString &id, const QMap<QString, QString> &set, const char *what);

    BaseSlotsClass *m_baseSlots = nullptr;
    KoltProtocolParam m_koltProtocolParam;
    quint16 m_ingestReportPort = 10012;
    bool m_loginKnown = false;
    bool m_ingestPending = false;
    QMutex m_mutex;
    QString m_tenantId;
    bool m_inRunningUi = false;
    bool m_refreshPending = false;

    // Submission state.
    QVector<QVariantList> m_pendingColumns;
    QStringList m_quotedTopLevelIds;
    QStringList m_pendingTopLevelIds;
    QStringList m_pendingFileNames;
    QStringList m_notSubmittedFiles;
    // Submissions whose rows are written and whose reservation waits for the loop.
    struct ParkedReservation
    {
        QJsonObject submission;
        QStringList ids;
    };
    QList<ParkedReservation> m_parkedSubmissions;
    // Tasks whose storage reservation is under way: none is asked for twice, and a reply is
    // taken only for these.
    QSet<QString> m_reserving;
    QTimer *m_submitTimer = nullptr;
    int m_loopTickCount = 0;

    // Top-level tasks in progress, with their children; owned by the manager.
    QList<UPLOAD_TASK *> m_taskList;
    // Ids of the tasks handed to the work queue whose end no worker has reported yet: a worker
    // may hold these records, so they are neither freed, rebuilt nor queued a second time.
    QSet<QString> m_withWorkers;
    QList<UploadThread *> m_workerThreads;
    WebNet m_reservationNet; // storage reservations only

    // Uploads that failed because the platform did not answer; when it answers again all are
    // started again.
    PlatformOutage m_outage;
    // The upload token after the start-up: asked for once at a time, and again when the platform
    // answers after it gave none.
    WebNet m_tokenNet;
    bool m_tokenAsked = false;
    QStringList m_awaitingToken; // top-level tasks whose start waits for the token
    QString m_tokenFailureTold;  // the reason told when the token last failed to come
    PlatformOutage m_tokenOutage;
    // The user was told of the current outage: its other failures say nothing more.
    bool m_outageTold = false;
    // Tasks the user started or retried whose end is still to come: it is told, also when they
    // fail in an outage the user was told of.
    QSet<QString> m_usersTries;

    FolderListings *m_folderListings = nullptr; // a child: its threads end before the manager
};
