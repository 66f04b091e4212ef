#pragma once

#include "platformoutage.h"
#include "webnet.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

class AssetTreeModel;
class QMimeData;
class BaseSlotsClass;
class DownloadManager;
class FolderTreeModel;
class QTreeModel;

// The user's rights in the domain selected in a folder tree. Process-wide: the views read
// them through the privilege object, the library through canDownloadFile and canDragResFile.
struct UserPrivileges
{
    bool downloadPower = false;
    bool resourcesBasicOperation = false;
    bool resourceAdmin = false;
    bool resourcesOperater = false;
    bool resourcesOperaternorPlus = false;
    bool globalDragResPower = false;
    bool resourceCopy = false;
    bool resourceMove = false;

    // Sets the flag of one platform privilege id; false for ids that name no flag.
    bool grant(const QString &privilegeId);
    // The eight flags under their view keys.
    QJsonObject toJson() const;
};
extern UserPrivileges userPrivileges;
// Extra diagnostics of the text-vector search (environment value KNNDEBUG).
extern bool knnDebug;

// The resource list behind both library tabs. Exposed to QML as "QresModel".
class QresModel : public QObject
{
    Q_OBJECT
public:
    // installRoot ends with a separator.
    QresModel(BaseSlotsClass *baseSlots, QTreeModel *treeModel, AssetTreeModel *assetTreeModel,
              const QString &installRoot, DownloadManager *downloadManager, QObject *parent = nullptr);
    ~QresModel() override;

    QString installRoot() const { return m_installRoot; }
    QString tempDirPath() const { return mTempDirPath; }
    Q_INVOKABLE bool refreshLoopRunning() const { return mRefreshCurrentResLibTimer.isActive(); }
    // The resource list page of one listing reply; reads the records during the call only.
    QJsonObject resourceListPage(bool isQueryVectorTextSearch, bool isAssetLib, const SResInfoAry &records,
                                 int page, int pageCount, int totalCount);
    // The viewer's launch-parameter string for a list item, as onPlayResObj starts it.
    QString launchParameters(const QJsonObject &resObj, bool isAssetLib) const;
    // Where the viewer opens beside a main window: right of it, else left of it, moved so that
    // it lies wholly on the screen's available area.
    static QRect viewerGeometry(const QRect &mainWindow, const QRect &screen);
    // Whether the desktop may be asked to open this address: http(s), or a local file that is
    // neither a program nor a shortcut.
    static bool desktopMayOpen(const QUrl &url);

    // Format of the drag data that names the dragged resources; only drags the program itself
    // started carry it, so a drop target can tell them from text of other programs.
    static const QString resourceDragMimeType;
    // The drag and clipboard data of onDrapOut for these list items (shows its toasts).
    QMimeData *resourceDragData(const QJsonArray &dragResList, bool isAssetLib);
    // Local name of a resource's download, as toDownload names its task.
    static QString localFileNameOf(const QJsonObject &resObj, bool isAssetLib, bool *hiFile = nullptr);
    // Whether the download task of a list item is under way in the download manager.
    bool downloadRunning(const QJsonObject &item, bool isAssetLib) const;
    // The pending-download list: entries waiting for the timer, and its file between a logout
    // and the owner's next login.
    QList<QJsonObject> pendingDownloads() const { return waitDownloadList; }
    bool pendingDownloadTimerRunning() const { return mWaitDownloadTimer.isActive(); }
    QString pendingDownloadFilePath() const;

signals:
    void createFolderRetSig(QJsonObject jsonRet);
    // The outcome of renameResource: the platform's first result, or the request's failure
    // object (see WebNet::requestFailure), each with the resource id.
    void updateResourceRetSig(QJsonObject jsonRet);
    void folderSpaceSig(double used, double total);
    // A listing of the library page got no page: the page's list shows why instead of items.
    void listingFailed(bool isPicSearch, bool isAssetLib, QString reason);
    // The listing that got no page for want of the platform is asked for again, now that it
    // answers: the page's list shows the wait instead of why.
    void listingAskedAgain(bool isAssetLib);

public slots:
    void init();
    void copyResResultSlot(QJsonObject jsonObjRet);
    void moveResResultSlot(QJsonObject jsonObjRet);
    void faceResourceKeyFrameSlot(QJsonArray resList, QJsonObject faceSearchDataJson);
    void imageResourceKeyFrameSlot(QJsonArray resList, QJsonObject imageSearchDataJson);
    void loadEnviromentSlot(QJsonArray enviroment);
    void loadDomainByPidListSlot(QJsonArray domainList);
    void searchFolderResForDownRet(QJsonArray resList, bool isAssetLib, QString folderId, QString folderName,
                                   QString fullPathId, QString path, int totalCount);
    void searchFolderResForDownFailed(QString folderName, bool later, QString reason);
    void getUserPrivilegeListSlot(QString callInfo, QJsonArray jsonArray);
    // The space of folderId; dropped when another folder was asked for since.
    void GetFolderSpaceFinished(double nUsed, double nTol, QString folderId);
    void organizationTreeSlot(QJsonObject jsonObj);
    void updateResourceSlot(QJsonObject jsonObj);
    void createFolderRetSlot(QJsonObject jsonObj);
    void GetOperationGroupSlot(QJsonObject jsonObj);
    void GetResourceClassifySlot(QJsonObject jsonObj);
    void LoadResFinished(bool isQueryVectorTextSearch, bool isPicSearch, bool isAssetLib, SResInfoAry *aryResInfo,
                         int nPage, int nPageCount, int nTotalCount);
    void LoadResFailed(bool isPicSearch, bool isAssetLib, QString reason);
    void loopRefreshCurrentResLibTask();
    void loopWaitDownloadTask();

public:
    Q_INVOKABLE void clearDownloadTask();
    // 2 when the resource or folder is already downloaded locally, 1 when a download was
    // started or a task restarted, 0 when nothing happened.
    Q_INVOKABLE int toDownload(QJsonObject resObj, QString path, bool isAssetLib = false,
                               QString folderId = QString(), bool fromUi = false);
    // The outcome of toDownload for each item, in their order; empty when the batch was refused.
    Q_INVOKABLE QJsonArray batchToDownload(QJsonArray resObjList, bool isAssetLib, QString path);
    Q_INVOKABLE bool onDrapOut(QJsonArray dragResList, QObject *dragObj, bool isAssetLib = false);
    Q_INVOKABLE QString dragMimeType() const { return resourceDragMimeType; }
    Q_INVOKABLE void resetAutoLogin();
    Q_INVOKABLE void stopLoopRefreshCurrentResLib();
    Q_INVOKABLE void hasTabToTask();
    Q_INVOKABLE void hasTabToLib();
    Q_INVOKABLE QString getUserId();
    Q_INVOKABLE QJsonObject getSystemTabShowInfo();
    Q_INVOKABLE void logout();
    Q_INVOKABLE void clearSearchKeyFrameIconUrl();
    // True when a listing was asked for: its page or its failure will come.
    Q_INVOKABLE bool onResSearch(int domainType, QString picSearchBase64, bool useKeywordsSearch,
                                 QString searchResourceIds, QString resId, QString resParentFolderId, int resType = -1,
                                 QString resContent = QString(), QString orderBy = QStringLiteral("created desc"),
                                 int nCurPage = 0, bool isAssetLib = false);
    Q_INVOKABLE QObject *model();
    Q_INVOKABLE void showInformationNotice(QString noticeMsg);
    Q_INVOKABLE void getFolderSpace(int domainType, QString folderId);
    Q_INVOKABLE bool isSingleDir(QList<QUrl> list);
    Q_INVOKABLE QJsonObject filesExtensionFilter(QJsonArray files);
    Q_INVOKABLE QJsonObject urlListToLocalFileJsonListWithExtensionFilter(QList<QUrl> list);
    Q_INVOKABLE bool canDownloadFile(int currentDomainType);
    Q_INVOKABLE bool canDragResFile(int currentDomainType);
    Q_INVOKABLE void tryToGetUserPrivilege(int domainType, QString groupId = QString(), bool refresh = false);
    Q_INVOKABLE void onPlayResObj(QJsonObject resObj, bool isAssetLib = false);
    Q_INVOKABLE void onPlayRes(int type, QString filePath);
    Q_INVOKABLE QJsonObject userCanOpearte(QString operation, QString resourceId);
    Q_INVOKABLE void tryGetOrganizationTree();
    Q_INVOKABLE bool useHightCodeFileDrag();
    Q_INVOKABLE QString addSameResourceToNewName(QString currentFolder, QString targetFolderId);
    Q_INVOKABLE QString getCaptureIconSavePath();
    Q_INVOKABLE QString getDragIconSavePath();
    Q_INVOKABLE QJsonArray loadUserFolderList();
    Q_INVOKABLE bool resourceLink(QString folderId, QString ids);
    Q_INVOKABLE bool deleteResLink(QJsonArray ids, bool inFavirate);
    Q_INVOKABLE bool deleteResource(QString idsParam);
    Q_INVOKABLE QString createShareResLink(QString id, QString name, int fileType, int expireValue);
    Q_INVOKABLE void saveShareResLink(QString shareUrl);
    Q_INVOKABLE void renameResource(QString id, QString name);
    Q_INVOKABLE void editFolder(QString id, QString folderName);
    Q_INVOKABLE void copyResource(QJsonObject jsonParam);
    Q_INVOKABLE void moveResource(QJsonObject jsonParam);
    Q_INVOKABLE void createFolder(QString id, QString parentFolderId, QString folderName);
    Q_INVOKABLE QString getAclContentList(QString resourceId, bool needParent);
    Q_INVOKABLE bool updateAclContent(QString resourceId, bool isFolder, QString aclContent, QString wholeAcl,
                                      bool inheritAclFlag);
    Q_INVOKABLE QJsonArray loadResTreeByParentId(int domainType, QString parentId);
    Q_INVOKABLE QJsonObject getRoleList(QString name, int currentPage, int pageSize = 10);
    Q_INVOKABLE QJsonObject getUserList(QString name, int currentPage, int pageSize = 10);
    Q_INVOKABLE QJsonObject getGroupList(QString name, int currentPage, int pageSize = 10);
    Q_INVOKABLE QJsonArray findNodeWithPathByName(QJsonArray tree, QString searchText);
    // Why the latest of the blocking actions above (deleteResource, resourceLink, deleteResLink,
    // createShareResLink, getAclContentList, updateAclContent, userCanOpearte, the principal
    // lists) failed: the platform's own words when it refused, else why its answer was of no
    // use (no answer, an error status, an answer that cannot be read). Empty after a success
    // and after a refusal without words.
    Q_INVOKABLE QString lastFailure() const { return m_lastFailure; }
    // "<what>失败:<reason>", as every action words its failure.
    Q_INVOKABLE QString failedText(const QString &what, const QString &reason) const;

private:
    void showToast(const QString &text);
    // Keeps the window's wait sign up, over the ends of other waits, until released.
    void holdWindowWait(bool hold);
    // The end of an action the user waited for: the wait ends, text says how it went.
    void actionEnded(const QString &text);
    // The window shows that a folder download waits for the folder's file list until the first
    // page of it, or its failure, has come for every folder asked for.
    void awaitFolderListing(const QString &folderId, const QString &folderName);
    void folderListingCame(const QString &folderId, const QString &folderName);
    void stopAwaitingFolderListings();
    // Records the outcome of a blocking action (lastFailure) and returns done: a refusal keeps
    // the platform's words, an answer of no use the request's reason.
    bool noteOutcome(bool done, bool usable, const QString &platformWords = QString());
    // The outcome of a favourite or access-rights write by its first result.
    bool writeOutcome(const QString &reply);
    void setUserPrivilegeList(const QJsonObject &privilegeObject);
    void invokeMainWindow(const char *function, const QVariant &argument);
    // One node of a folder-tree search with the path to its matches; empty when none.
    static QJsonObject findNodesByName(const QJsonObject &node, const QString &searchText, QSet<QString> &visited);
    // Mount configuration of the environment values: kept and handed to the mount control.
    void applyMountConfig(QJsonObject config);
    // Supported-extension test of the import filters; refused extensions are collected.
    bool extensionSupported(const QString &extension);
    static QJsonObject filterResult(const QStringList &refused, bool filteredCharacter, const QStringList &accepted);
    // Pending downloads saved at logout are resumed after the login of the same user.
    void resumePendingDownloads();
    void savePendingDownloads();
    void startPendingDownloadTimer();
    // The local file of one dragged item, or empty (with the toast the item deserves).
    QString dragLocalFile(const QJsonObject &item, bool isAssetLib);
    // Starts the viewer with one argument; true when it started.
    bool startPlayer(const QString &argument);
    // Opens an address with the desktop after the checks of desktopMayOpen.
    bool openWithDesktop(const QUrl &url);

    BaseSlotsClass *m_baseSlots = nullptr;
    DownloadManager *m_downloadManager = nullptr;
    QTreeModel *m_treeModel = nullptr;
    AssetTreeModel *m_assetTreeModel = nullptr;
    QString m_installRoot;
    QString m_spaceFolderId; // the folder the import dialog's space line shows
    QString mTempDirPath;
    QString m_lastFailure;
    int mLastDomainType = -1;
    QString mLastGroupId;
    bool mNeedRefreshCurrentResLib = false;
    bool mRefreshPausedByTaskTab = false;
    QTimer mRefreshCurrentResLibTimer;
    QMap<QString, QString> mFaceKeyFrameIconUrlMap;
    QMap<QString, QString> mImgKeyFrameIconUrlMap;
    QMap<QString, double> mImgSearchScoreMap;
    QTimer mWaitDownloadTimer;
    QList<QJsonObject> waitDownloadList;
    qint64 mLastBatchDownloadMs = 0;
    QHash<QString, QString> m_folderListingsAwaited; // folder id -> name

    // The privilege request chain of the domain selected last: its own request object, so
    // answers of a chain that a later selection replaced never reach the flags.
    // Null once the chain has ended, answered or not.
    QPointer<WebNet> mPrivilegeNet;
    UserPrivileges mChainFirstAnswer; // flags of the all-spaces answer of the running chain
    // Whose rights the flags and the window hold: the selection's chain requests (see
    // tryToGetUserPrivilege); empty when they are no chain's.
    QString mRightsOwner;
    bool mChainRenews = false; // the running chain asks again for the rights held
    void endPrivilegeChain();
    // The selection of the latest chain, which is run again once the platform answers when a
    // request of it got no answer: until then the selection has no rights.
    int mChainDomainType = -1;
    QString mChainGroupId;
    bool mChainMissing = false;
    void privilegesMissing(HttpAction action);
    void forgetMissingPrivileges();
    // Runs the chain of the selection again when it went missing.
    void askForMissingPrivileges();

    // What the library asks for at the login and may lack when the platform did not answer.
public:
    // Asks again for what the library has not got since the login (the space list, the
    // environment values, the resource classes, the operation groups, the folder tree's
    // roots, the rights of the selection), unless it is on its way: 刷新 calls it, and so does
    // the platform's answer after the space list went missing.
    Q_INVOKABLE void askForWhatIsMissing();
    // The folders below parentId for the folder choosers, asked without waiting; the answer
    // comes as folderChildrenListed with the number returned here.
    Q_INVOKABLE int listFolderChildren(int domainType, QString parentId);
    // The user's favourite folders (nested in their children), told the same way.
    Q_INVOKABLE int listUserFolders();
    bool spacesKnown() const { return m_spacesKnown; }

signals:
    void folderChildrenListed(int ticket, QJsonArray folders, QString failure);
    // The import dialog's space line: the space of the folder asked for last got no answer.
    void folderSpaceFailed(QString reason);

private:
    void askForSpaces();
    // Asks again for the newest listing when it got no page for want of the platform.
    void askForListingAgain();
    // The production library's and the asset library's folder trees, where there are.
    QList<FolderTreeModel *> folderTrees() const;
    // Asks for one of the login's answers that has not come, unless it was asked for within its
    // time-out.
    void askUnlessAnswered(HttpAction kind, void (WebNet::*ask)());
    void answerMissing(HttpAction action, QString context, QString reason, bool answered);
    // Whether what an outage id names ("spaces", "environment", "listing") is still missing.
    bool stillMissing(const QString &outageId) const;

    bool m_loggedIn = false;
    bool m_spacesKnown = false;
    bool m_spacesOnTheirWay = false;
    QSet<int> m_answered; // request kinds of the login answered since
    QHash<int, QElapsedTimer> m_askedAt;
    PlatformOutage m_outage;
    int m_folderListTicket = 0;
    using FolderListed = std::function<void(QJsonArray, QString)>;
    // A folder list asked for by ask under a new ticket, told as folderChildrenListed.
    int listFolders(const std::function<void(WebNet *, FolderListed)> &ask);
};
