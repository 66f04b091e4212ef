#pragma once

#include "folderrecords.h"
#include "httpaction.h"
#include "resourcerecords.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QQueue>
#include <QString>
#include <QVariant>

#include <functional>

class QEventLoop;
class QJsonDocument;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// The gateway of Launcher to the platform's services. Every request is a method; results come
// back as signals (asynchronous and blocking requests), as return values (synchronous
// requests) or as process-wide values set by the reply dispatch httpFinished. Each instance
// emits its own signals, so an owner of a private instance hears only its own replies.
// Everything runs on the GUI thread.
class WebNet : public QObject
{
    Q_OBJECT
public:
    enum class Verb { Get, PostJson, PutJson };

    explicit WebNet(QObject *parent = nullptr);
    ~WebNet() override;

    // "%1" of the path template replaced by the platform base address.
    static QString platformUrl(const QString &pathTemplate);
    // A request for the member access manager with ZEBINGORE, SOURCE and, when asked for, the
    // JSON content type.
    static QNetworkRequest platformRequest(const QString &url, bool jsonContentType);
    // Request bodies: the indented document layout, keys sorted.
    static QString jsonText(const QJsonObject &object);

    // Request styles the request methods are built on.
    // Asynchronous: returns at once; the kind's completion callback hands the reply to
    // httpFinished. The context (may be null) is owned by the request from here on.
    void startRequest(HttpAction action, Verb verb, const QString &url, const QString &body, QVariant *context,
                      int timeoutMs);
    // Blocking: as asynchronous, then waits for this request's own completion (reply, error or
    // time-out) in a nested event loop. Other replies that complete meanwhile do not end the
    // wait. Results are in the signals and process-wide values the dispatch produced.
    void runBlockingRequest(HttpAction action, Verb verb, const QString &url, const QString &body, int timeoutMs);
    // Synchronous: sends on the member access manager and waits for the reply or the time-out.
    // Returns the reply text (empty after a time-out). The text is logged after replyLogLabel
    // unless the label is empty.
    QString runSyncRequest(const QByteArray &verb, const QNetworkRequest &request, const QByteArray &body,
                           int timeoutMs, const QString &replyLogLabel);
    // Waits for the reply's own finished() through innerHttpFinished, without a time-out unless
    // one is given. Returns the HTTP status code (0 when there is none) and the reply text.
    int runUntilFinished(const QByteArray &verb, const QNetworkRequest &request, const QByteArray &body,
                         QString *replyText, int timeoutMs = 0);
    // The HTTP status of the latest synchronous request's reply (0: none came), and why that
    // request gave nothing usable, in the user's words; for a caller that could not use it.
    int lastSyncStatus() const { return m_lastSyncStatus; }
    QString lastSyncFailure() const;
    // The HTTP status of the asynchronous reply being handled (0: none came: no answer, a
    // time-out, no connection). A receiver of a failure signal reads it during the emission.
    int replyStatus() const { return m_replyStatus; }
    // Set by the completion of each asynchronous request before its reply is handled.
    void setReplyStatus(int httpStatus) { m_replyStatus = httpStatus; }

    // Tests shorten every request's time-out to at most this many milliseconds (0: off).
    static void setTimeoutCapForTesting(int ms);
    static int effectiveTimeout(int timeoutMs);
    // The separator that joins a file name to a storage path of the platform: "/" for an
    // address and for a folder of this computer, "\\" for a share path.
    static QChar storagePathSeparator(const QString &storagePath);
    // A listing of all spaces names the user's spaces (domainIds). One asked for before their
    // list has arrived is asked for again by spacesArrived, unless a later listing into the same
    // result list was asked for meanwhile; forgetSpaces starts over for the next login.
    static void spacesArrived();
    // Starts over for the next login: the held listing and the listing that waits for the
    // platform are dropped.
    static void forgetSpaces();
    // The newest listing into list got no page because the platform did not answer, or answered
    // with its own error or with what cannot be read (not a refusal of the request), and no
    // listing into list has been asked for since. isAssetLib: the library whose page it is.
    static bool newestListingAwaitsPlatform(const SResInfoAry *list, bool *isAssetLib = nullptr);
    // Asks for that listing again as it was asked for (the same folder, search, page and order);
    // false when none waits or nothing could be sent.
    static bool askNewestListingAgain(const SResInfoAry *list);
    // Why a request got no reply to read, in the user's words: no answer (timedOut or no
    // reply), the platform's HTTP error status, or a broken connection.
    static QString failureReason(bool timedOut, QNetworkReply *reply);
    // The outcome of an action request that got no usable answer (no answer, an error status, or
    // one that cannot be read): {"success": false, "requestFailed": true, "description": {"zh":
    // reason}} with the "id" of what the request named, so that its asker knows it as its own.
    static QJsonObject requestFailure(const QString &reason, const QString &requestId = QString());
    // The same for a move or a copy, whose results carry the description as plain text.
    static QJsonObject moveOrCopyFailure(const QString &reason);

    // Next steps of the folder enumeration and of the picture and face searches, started by
    // the reply dispatch.
    void doSearchFolderResForDown(bool isAssetLib, QString folderId, QString folderName, QString fullPathId,
                                  QString path, int start, int pageSize);
    void imageSearchKeyFrame(QString resIdList, QJsonObject imgSearchRetObj, bool isAssetLib);
    void faceFirstPoint(QString faceSearchResIds, QJsonObject faceSearchRetObj, bool isAssetLib);
    void faceSearchKeyFrame(QJsonObject faceFirstPointObj, QJsonObject faceFirstPointCtx, QString resIdList);

public slots:
    // The reply dispatch: screens the reply, handles it by kind and releases the context.
    // False when there was no reply, the screening dropped it, or an action kind could not use
    // it (then nothing was emitted for it).
    bool httpFinished(HttpAction httpAction, QNetworkReply *reply, QVariant *ctx);
    void innerHttpFinished();

signals:
    void loadDownTaskByAppIdSig(QJsonObject jsonResult);
    void addDownloadApplicationSig(QString taskId, bool success);
    void loadApplicationInfoFinished();
    void loadEnviromentSig(QJsonArray enviroment);
    void loadDomainByPidListSig(QJsonArray domainList);
    void getUserPrivilegeListSig(QString callInfo, QJsonArray jsonArray);
    void loadDownloadFileInfoByResIdRetSig(QString taskId, QJsonObject jsonResult);
    void loadDownloadFileInfoRetSig(QString taskId, QJsonObject jsonResult);
    void copyResResultSig(QJsonObject jsonObjRet);
    void moveResResultSig(QJsonObject jsonObjRet);
    void organizationTreeSig(QJsonObject jsonResult);
    void loadLimitedWordSig(QString limitedWord);
    void loadScpInListSig(QString scpinListRes);
    void getUserSecuritySig(QString securityName);
    // The platform answered that the user has no security level.
    void noUserSecuritySig();
    void getCensorRuleRetSig(QJsonObject jsonResult);
    void submitCensorRetSig(bool success);
    void updateResourceSig(QJsonObject jsonResult);
    void createFolderRetSig(QJsonObject jsonResult);
    void GetOperationGroupSig(QJsonObject jsonResult);
    void GetResourceClassifySig(QJsonObject jsonResult);
    // Receivers read the nodes during the call; they are destroyed when it returns.
    void LoadChildFolderFinished(SResFolderListAry &aryResFolderList, QString strParentId, bool shouldOpen);
    // Receivers read the records during the call; they belong to the list's owner.
    void LoadResFinished(bool isQueryVectorTextSearch, bool isPicSearch, bool isAssetLib, SResInfoAry *aryResInfo,
                         int nPage, int nPageCount, int nTotalCount);
    // The newest listing into a list got no usable page; reason says why, for the user.
    void LoadResFailed(bool isPicSearch, bool isAssetLib, QString reason);
    // The space of the folder the request named.
    void GetFolderSpaceFinished(double nUsed, double nTol, QString folderId);
    // A request whose answer the session needs ended without a usable answer: the space list
    // (LOAD_DOMAIN_BY_PID), the environment values (LOAD_ENVIRONMENT), a folder's space
    // (GET_FOLDER_SPACE, context the folder id), and the answers the start-up and the login ask
    // for once (the system type, the default environment values, the application information,
    // the user's security level, the download targets, the resource classes, the operation
    // groups, the privileges (context the call information), a tree's child folders (context
    // the parent folder)), and a clip's download application (context the task id). reason says
    // why, for the user, and answered whether the platform itself answered (an error status or
    // an unreadable reply).
    void answerMissing(HttpAction action, QString context, QString reason, bool answered);
    // The platform answered the download target list: downloadTargetId and
    // downloadAssetLibTargetId hold what it named (each may still be empty).
    void downloadTargetsLoaded();
    // The platform told its system type (systemType) and the default environment values (the KNN
    // flag).
    void systemTypeLoaded();
    void defaultEnvironmentLoaded();
    // The platform answered the upload token request: strUploadToken holds the token it issued,
    // or nothing when it issued none.
    void GetUploadTokenFinished();
    // The upload token request got no usable answer: none (httpStatus 0), an error status, or a
    // reply that is not a JSON object.
    void GetUploadTokenFailed(int httpStatus);
    // Emitted at every completion of a blocking request.
    void Loopfinished();
    // A reservation's reply with "taskId" added; without a destination also after a failure,
    // then with "platformUnreachable" true when the platform gave no answer, and the "httpStatus"
    // of its gateway's answer when there was one (502-504).
    void ReadFolderPathFinished(QJsonObject jsonResult);
    void faceResourceKeyFrameSig(QJsonArray resList, QJsonObject faceSearchDataJson);
    void imageResourceKeyFrameSig(QJsonArray resList, QJsonObject imageSearchDataJson);
    // A picture or face search step got no usable answer (reason says why), or found nothing
    // (no reason).
    void imageSearchFailSig(QString ids, bool isAssetLib, QString reason);
    void searchFolderResForDownRet(QJsonArray resList, bool isAssetLib, QString folderId, QString folderName,
                                   QString fullPathId, QString path, int totalCount);
    // A page of a folder's files for download got no usable answer; later: not its first page.
    void searchFolderResForDownFailed(QString folderName, bool later, QString reason);

private:
    QNetworkAccessManager *accessManager();
    QNetworkReply *sendOnMember(const QByteArray &verb, const QNetworkRequest &request, const QByteArray &body);
    bool waitForReply(QNetworkReply *reply, int timeoutMs, bool throughInnerSlot);

    // Reply handling by kind, on the reply document httpFinished has read.
    void handleApplicationInfo(const QJsonObject &object);
    void handleDownloadTargets(const QJsonDocument &document);
    void handleFolderSpace(const QJsonObject &object, const QString &folderId);
    // These return false when the reply could not be used (nothing was emitted).
    bool handleFolderEnumeration(const QJsonDocument &document, const QVariant &ctx);
    bool handlePictureOrFaceSearch(HttpAction action, const QByteArray &replyBytes, const QJsonDocument &document,
                                   const QVariant &ctx);
    bool handleFaceFirstPoint(const QJsonDocument &document, const QVariant &ctx);
    bool handleMoveOrCopy(HttpAction action, const QJsonDocument &document, bool httpError);
    void handleFolderListing(HttpAction action, const QJsonDocument &document, const QVariant &ctx);
    void handleResourceListing(HttpAction action, const QString &replyText, const QJsonDocument &document,
                               const QVariant &ctx);

    void ParseDomainFolderList(const QJsonArray &jsonArray, const QString &parentId, const QString &parentName,
                               SResFolderListAry &target);
    void ParseFolderTree(const QJsonArray &jsonArray, const QString &parentId, const QString &parentName,
                         SResFolderListAry &target, int domainType);
    void ParseResInfo(const QJsonArray &items, SResInfoAry *target, QString folderId, int domainType,
                      bool isResourceLink);
    bool ParseFileInfo(const QJsonObject &file, RESOURCE_INFO *record);

    QMutex m_mutex; // held by the listing parser while it fills a result list
    QNetworkAccessManager *m_manager = nullptr; // made on first use, after the application exists
    QHash<QNetworkReply *, QEventLoop *> m_replyWaits; // replies waited for through innerHttpFinished
    int m_lastSyncStatus = 0;
    int m_replyStatus = 0;

    // Resource listings and searches (webnetlisting.cpp), folder trees, folder space and the
    // folder enumeration for download (webnetfolders.cpp), picture and face searches
    // (webnetimagesearch.cpp).
public:
    // One page of a library list: chooses the resource-link listing, the search, or nothing.
    // False when the folder cannot be listed this way (nothing is sent). May change the id and
    // domain type of the record (favourites links).
    bool LoadResInfo(QString picBase64, bool useKeywordsSearch, QString searchResourceIds, SResFolderList *folder,
                     SResInfoAry *resultList, QString keyword, QString resTypeName, QString orderBy, int page,
                     int pageSize);
    // Reports a listing (context of LoadResInfo's request) that got no usable page, unless a
    // later listing has replaced it; refused: the platform refused the request itself (4xx).
    void listingFailed(HttpAction action, const QVariant &ctx, const QString &reason, bool refused = false);
    // Search bodies.
    void CreateResInfoRequest(QString picBase64, bool useKeywordsSearch, QString searchResourceIds, QString idList,
                              QString folderId, int domainType, QString keyword, QString resTypeName, QString userId,
                              QString tenantId, QString orderBy, QString &body, int page, int pageSize,
                              bool isAssetLib);
    void createSearchResRequest(QString folderId, QString picBase64, bool useKeywordsSearch, QString searchResourceIds,
                                QString &body, QString keyword, QString resTypeName, QString orderBy, int page,
                                int pageSize);
    void createResShareSearchRequest(int domainType, QJsonObject shareObject, int page, int pageSize, QString &body);
    // start is the page index; the body asks for the items from start × pageSize on.
    void createSearchFolderResRequest(QString folderId, QString &body, int start, int pageSize);
    // Synchronous share lookups (up to 60 s): empty results after a time-out or a foreign answer.
    QJsonObject getUserShareFolderIds(int shareType);
    QString getGroupShareResourceIds(QString groupFolderId);

    // Folder trees and folder space; the asynchronous ones always return true.
    bool LoadChildFolderByParentID(SResFolderListAry &list, int domainType, QString parentId, QString parentName,
                                   QString userId, QString tenantId, bool shouldOpen);
    bool LoadChildFolderByFolderID(SResFolderListAry &list, QString parentId, QString parentName, QString userId,
                                   int domainType);
    QString loadResTreeByParentId(int domainType, QString parentId);
    // The same without waiting: done runs once, on receiver's thread and never once receiver is
    // gone, with the child folders, or with why there are none to show (failure, in the user's
    // words: no answer, the platform's error status, an answer that cannot be read).
    void listFolderChildren(int domainType, QString parentId, QObject *receiver,
                            std::function<void(QJsonArray folders, QString failure)> done);
    QString loadUserFolderList();
    // The user's favourite folders without waiting, told to done as listFolderChildren tells.
    void listUserFolders(QObject *receiver, std::function<void(QJsonArray folders, QString failure)> done);
    bool GetFolderSpace(QString folderId, QString spaceKind, QString tenantId);

    // First steps of the picture and face searches; picture data is bare Base64.
    void imageSearchResource(QString picData, bool isAssetLib);
    void faceSearchResource(QString picData, bool isAssetLib);

private:
    void CreateResLinkRequest(QString folderId, int domainType, QString resTypeName, QString userId, QString tenantId,
                              QString &path, int page, int pageSize);
    void CreateFolderSpaceUrl(QString folderId, QString spaceKind, QString tenantId, QString &path);
    // A listing reply is shown only while no later listing into the same list has been asked for.
    static quint64 noteNewListing(const SResInfoAry *list);
    static bool isNewestListing(const SResData &data);
    // Whether a reply of this listing is still wanted: no later listing into its list, and for a
    // link listing no other folder opened since.
    static bool listingWanted(HttpAction action, const SResData &data);
    // The listing got no page for want of the platform: it may be asked for again.
    static void listingAwaitsPlatform(const SResData &data, bool isAssetLib);

    // Application, environment and account requests, and the heart-beat (webnetaccount.cpp).
public:
    // Blocking start-up requests; their replies set process-wide values.
    void loadSystemType();
    void loadDefaultEnvironment();
    bool GetUploadToken();
    // The same request without waiting; it ends in GetUploadTokenFinished or GetUploadTokenFailed.
    void loadUploadToken();
    bool ReadApplicaton();
    // The system type (LOAD_SYSTEM_TYPE), the default environment values
    // (LOAD_DEFAULT_ENVIRONMENT) or the application information (READ_APPLICATION) without
    // waiting, for an answer the start-up did not get: each ends in systemTypeLoaded,
    // defaultEnvironmentLoaded or loadApplicationInfoFinished, or in answerMissing.
    void askStartupAnswer(HttpAction action);
    // Asynchronous requests of a logged-in user; each ends in its signal.
    void getUserSecurity();
    void loadEnvironment();
    void loadDomainByPid();
    // Only a domainType of 3 carries call information: the second argument, "|" and the group id.
    void getUserPrivilegeList(int domainType, int callType, QString groupId);
    void tryGetOrganizationTree();
    void loadScpInList(bool applicationSystem);
    // One GET without a time-out; the answer is only logged.
    void sendHeart();
    // Whether the platform answers the heart-beat address, a request that needs no work of it:
    // any HTTP answer but a gateway's 502-504 within a few seconds. askPlatform runs done with
    // the outcome on context's thread, never once context is gone; platformAnswers waits for
    // it. Both may be used on any thread that runs events (the workers check a stalled
    // transfer with them) and touch no instance.
    static void askPlatform(QObject *context, std::function<void(bool answers)> done);
    static bool platformAnswers();
    // Whether a finished reply is an answer of the platform: an HTTP status, and not a gateway's
    // 502-504.
    static bool platformAnswered(const QNetworkReply *reply);
    // The HTTP status of a finished reply; 0 when it has none.
    static int httpStatus(const QNetworkReply *reply);
public slots:
    void sendHeartHttpFinished();
private:
    QNetworkReply *m_heartReply = nullptr; // the latest heart-beat still in flight
    // A start-up request of these kinds, waited for or not.
    void sendStartupRequest(HttpAction action, bool wait);

    // Transfer service requests of the download and upload managers (webnettransfer.cpp).
public:
    // A clip download application, sent only when the library's download target is known;
    // false and nothing sent when it is not.
    bool addDownloadApplication(QString applicationId, QString taskId, QString resourceId, QString resourceName,
                                double inpoint, double outpoint, bool highBitrate, bool isAssetLib);
    // The reply sets downloadTargetId and downloadAssetLibTargetId.
    void loadDownLoadTargetId();
    // File lists of a download task; the reply comes back with the task id. At most
    // kFileListsInFlight of them are out at once; the others wait their turn in the order they
    // were asked for, and a task id asked for again while it still waits is sent once, with the
    // newest body. Every request still has its own access manager, and so its own HTTP thread
    // and connection: thousands of them at once would hold that many threads.
    void loadDownloadFilesByResourceId(QString taskId, QString body);
    void loadDownloadFilesByTskId(QString taskId, QString body);
    static constexpr int kFileListsInFlight = 32;
    // Called by the completion of a file-list request: the next waiting one goes out.
    void fileListCompleted();
    void loadDownloadTaskIdListByApplicationId(QString applicationId);
    // Posts the status object to the address as given.
    void updateStatusToServer(QString url, QJsonObject status);
    // Storage reservation of one file; the reply comes back with the file id as "taskId".
    QString CreateReadUploadPathRequest(QString fileId, QString fileName, qint64 sizeReserved, QString domainId,
                                        int domainType, QString folderId);
    void ReadUploadPath(QString fileId, QString fileName, qint64 sizeReserved, QString domainId, int domainType,
                        QString folderId);
    // A reservation body built by the caller; contextIds (the file ids it covers, joined by ",")
    // come back as "taskId".
    void requestUploadPath(QString contextIds, QString body);

private:
    // File-list requests waiting for a free place: their kind and task id in the order asked
    // for, and the address and body of each.
    using FileListKey = QPair<int, QString>;
    void requestFileList(HttpAction action, const QString &url, const QString &taskId, const QString &body);
    void sendNextFileLists();
    QQueue<FileListKey> m_fileListOrder;
    QHash<FileListKey, QPair<QString, QString>> m_waitingFileLists;
    int m_fileListsInFlight = 0;

    // Remote-control client of the mount program on the local host (webnetmount.cpp). Short
    // synchronous calls; every one carries this run's credentials when there are any.
public:
    // The reply text; empty when the program did not answer in time.
    QString listRcloneMounts();
    bool rCloneConfigCreate(QJsonObject config);
    // Mounts mountRemote at mountPoint, read-only.
    bool rMount();
    bool rUnMount();
    // The user name and password the mount program was started with; kept in memory only.
    static void setMountControlCredentials(const QString &user, const QString &password);
    static QString mountControlUser();
    static QString mountControlPassword();
    // Where the remote-control server listens: 127.0.0.1:5572 unless a test says otherwise.
    static void setMountControlAddress(const QString &host, quint16 port);

    // Direct login at the customer identity portal and the signed directory requests
    // (webnetportal.cpp).
public:
    // The portal's answer without line breaks; "NO|true" is an accepted login, whose cookies
    // are kept in customerLoginCookie. Empty after a time-out or a failure.
    QString hmwkLogin(QString userName, QString password);
    // The portal's current user for these cookies; empty when it does not answer within 1 s.
    QString hmwkUserInfo(QString cookie);
    // Role and user lists, signed with the application's key and secret.
    QString getRoleList(QString name, int page, int pageSize);
    QString getUserList(QString name, int page, int pageSize);
    // Lower-case hexadecimal MD5 of the UTF-8 bytes of a, b and c joined.
    static QString md5Signature(const QString &a, const QString &b, const QString &c);
private:
    QString signedDirectoryRequest(const QString &pathTemplate, const QString &name, int page, int pageSize,
                                   const QString &urlLogLabel, const QString &replyLogLabel, bool logSigningInput);

    // Resource and folder operations, access rights, groups, catalogue data and the review
    // submission of the resource library (webnetoperations.cpp).
public:
    // Asynchronous; the results arrive as copyResResultSig, moveResResultSig,
    // createFolderRetSig and updateResourceSig, failure objects included.
    void copyResource(QString body);
    void moveResource(QString body);
    void createFolder(QString body);
    void editFolder(QString body);
    void updateResource(QString body);
    // Deletes the resources of an id query of the form "id=<id>&id=<id>&" and returns the HTTP
    // status, 0 when there is none (no connection, no answer within the time-out) or when the
    // query names no id, in which case nothing is sent.
    int deleteResource(QString idsQuery, QString *replyText = nullptr);
    static constexpr int kDeleteResourceTimeoutMs = 60000;
    // Whether an HTTP status of deleteResource means the resources are gone.
    static bool isSuccessStatus(int httpStatus);
    // Synchronous requests; each returns the reply text, empty after a time-out.
    QString addSameResourceToNewName(QString body);
    QString createShareResLink(QString resourceId, QString body);
    QString deleteResLink(QString body);
    QString resourceLink(QString body);
    // "{}" without a request while nobody is logged in.
    QString userCanOpearte(QString body);
    // Whether the platform stores files of this extension (".mp4"); true when it cannot tell.
    bool checkFileTypeCanSupport(QString extension);

    // The access-rights text of a resource, entries separated by ";"; answered says whether the
    // platform's answer could be read (an empty text is then a resource without rights).
    QString getAclContentList(QString resourceId, bool needParent, bool *answered = nullptr);
    QString updateAclContent(QString body);
    QString getGroupList(QString name, int currentPage, int pageSize);
    void GetOperationGroup();
    void GetResourceClassify();
    // The tag fields of the catalogue classes; the four default fields when there are none.
    QJsonArray loadClassTagCategory(QString ccids);
    // Waits for the outcome, which arrives as submitCensorRetSig.
    void submitCensor(QString body);
};

// Process-wide objects, created before main runs. The shell frees the shared instance and the
// result list at exit and restart and sets the pointers to null; the start-up instance lives
// until the process ends.
extern SResInfoAry *resInfoResultList; // the listing pages of both library tabs
extern WebNet *startupWebNet;          // only the upload-token request at start-up
extern WebNet *sharedWebNet;           // login, shell, resource library and download manager
