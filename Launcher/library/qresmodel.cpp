/*
 * Drives the library page's requests to the platform and the state of one login around them. The
 * login signal runs init, which asks for the environment values, the space list, the resource
 * classes and the operation groups. Answers mark their kind in m_answered, and answerMissing turns
 * a missing answer into a note in m_outage. The outage's two callbacks use stillMissing to decide
 * what is still lacking and then ask for it again. askUnlessAnswered keeps at most one request of
 * a kind on its way within its time-out, and logout clears the login flag so that nothing more is
 * asked until the next init.
 */
#include "qresmodel.h"

#include "baseslotsclass.h"
#include "database/database.h"
#include "download/downloadmanager.h"
#include "global.h"
#include "loginuser.h"
#include "platformreason.h"
#include "treeView/assettreemodel.h"
#include "treeView/qtreemodel.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QQuickWindow>

#include <algorithm>

UserPrivileges userPrivileges;
bool knnDebug = false;

namespace {

// Binds a platform privilege id to its view key and to the UserPrivileges flag it sets; flag is a
// pointer to member, so this one table serves both grant and toJson.
struct PrivilegeKey
{
    const char *privilegeId;
    const char *key;
    bool UserPrivileges::*flag;
};

// A new privilege needs one row here and one bool in UserPrivileges; grant and toJson follow the
// table alone.
const PrivilegeKey kPrivilegeKeys[] = {
    {"PID_DOWNLOAD", "downloadPower", &UserPrivileges::downloadPower},
    {"PID_RESOURCE_OPERATER", "resourcesBasicOperation", &UserPrivileges::resourcesBasicOperation},
    {"PID_RESOURCE_ADMIN", "resourceAdmin", &UserPrivileges::resourceAdmin},
    {"PID_RESOURCE_OPERATERNOR", "resourcesOperater", &UserPrivileges::resourcesOperater},
    {"PID_RESOURCE_OPERATERNORPLUS", "resourcesOperaternorPlus", &UserPrivileges::resourcesOperaternorPlus},
    {"PID_APP_DRAG", "globalDragResPower", &UserPrivileges::globalDragResPower},
    {"PID_RESOURCE_COPY", "resourceCopy", &UserPrivileges::resourceCopy},
    {"PID_RESOURCE_MOVE", "resourceMove", &UserPrivileges::resourceMove},
};

} // namespace

bool UserPrivileges::grant(const QString &privilegeId)
{
    // Trimmed so that ids with surrounding spaces still match; the comparison itself is
    // case-sensitive.
    const QString id = privilegeId.trimmed();
    for (const PrivilegeKey &entry : kPrivilegeKeys) {
        if (id == QLatin1String(entry.privilegeId)) {
            // grant only ever sets a flag; a cleared set has to start from a default-constructed
            // UserPrivileges, whose flags are all false.
            this->*entry.flag = true;
            return true;
        }
    }
    // An id that is not in the table changes nothing, and the caller learns this from false.
    return false;
}

QJsonObject UserPrivileges::toJson() const
{
    QJsonObject object;
    // Every row is written, false flags too, so the views always get all eight keys.
    for (const PrivilegeKey &entry : kPrivilegeKeys)
        object.insert(QLatin1String(entry.key), this->*entry.flag);
    return object;
}

// The parent argument is ignored: the object is built with no parent, so whoever creates it must
// delete it.
QresModel::QresModel(BaseSlotsClass *baseSlots, QTreeModel *treeModel, AssetTreeModel *assetTreeModel,
                     const QString &installRoot, DownloadManager *downloadManager, QObject *)
    : QObject(nullptr)
    , m_baseSlots(baseSlots)
    , m_downloadManager(downloadManager)
    , m_treeModel(treeModel)
    , m_assetTreeModel(assetTreeModel)
    , m_installRoot(installRoot)
    , m_outage(&WebNet::askPlatform,
               {[this](const QStringList &ids) {
                    // First callback: of the ids it is given, keeps only those that stillMissing
                    // still reports, so ids whose answer has come since drop out.
                    QStringList missing;
                    for (const QString &id : ids) {
                        if (stillMissing(id))
                            missing.append(id);
                    }
                    return missing;
                },
                [this](const QStringList &ids) {
                    // What the library page shows of the selection: its list and its space.
                    if (ids.contains(QLatin1String("listing")))
                        askForListingAgain();
                    // Only while logged in, since the space belongs to the current folder of this
                    // login.
                    if (ids.contains(QLatin1String("space")) && m_treeModel && m_loggedIn)
                        m_treeModel->askMissingFolderSpace();
                    // The space list's outage asks again for all that is missing, the rights of
                    // the selection among it; the others for what they name alone.
                    if (ids.contains(QLatin1String("spaces"))) {
                        // askForWhatIsMissing also covers environment, classes, groups, roots and
                        // privileges, so returning here keeps them from being asked twice.
                        askForWhatIsMissing();
                        return;
                    }
                    if (ids.contains(QLatin1String("roots")) && m_loggedIn) {
                        for (FolderTreeModel *tree : folderTrees())
                            tree->loadMissingRoots();
                    }
                    if (ids.contains(QLatin1String("privileges")))
                        askForMissingPrivileges();
                    // The remaining requests need both a login and the shared request object.
                    if (!m_loggedIn || !sharedWebNet)
                        return;
                    if (ids.contains(QLatin1String("environment")))
                        askUnlessAnswered(LOAD_ENVIRONMENT, &WebNet::loadEnvironment);
                    if (ids.contains(QLatin1String("classes")))
                        askUnlessAnswered(GET_RESOURCE_CLASSIFY, &WebNet::GetResourceClassify);
                    if (ids.contains(QLatin1String("groups")))
                        askUnlessAnswered(GET_OPERATION_GROUP, &WebNet::GetOperationGroup);
                }})
{
    qDebug() << "QresModel appParentPath: " << installRoot;
    QDir root(installRoot);
    // mkpath is tried only when temp does not exist; a failure is only logged, and mTempDirPath is
    // set below all the same.
    if (!root.exists(QStringLiteral("temp")) && !root.mkpath(QStringLiteral("temp")))
        qWarning() << "QresModel cannot create the temp folder in" << installRoot;
    mTempDirPath = QDir(root.absoluteFilePath(QStringLiteral("temp"))).absolutePath();
    qDebug() << "QresModel tempDirPath: " << mTempDirPath;

    // Without the shared request object no platform answer reaches this model, but the timers and
    // tree signals below are still connected.
    if (sharedWebNet) {
        // Operation results reach the views after the request's own call has returned.
        connect(sharedWebNet, &WebNet::copyResResultSig, this, &QresModel::copyResResultSlot, Qt::QueuedConnection);
        connect(sharedWebNet, &WebNet::moveResResultSig, this, &QresModel::moveResResultSlot, Qt::QueuedConnection);
        connect(sharedWebNet, &WebNet::faceResourceKeyFrameSig, this, &QresModel::faceResourceKeyFrameSlot);
        connect(sharedWebNet, &WebNet::imageResourceKeyFrameSig, this, &QresModel::imageResourceKeyFrameSlot);
        connect(sharedWebNet, &WebNet::loadEnviromentSig, this, &QresModel::loadEnviromentSlot);
        connect(sharedWebNet, &WebNet::loadDomainByPidListSig, this, &QresModel::loadDomainByPidListSlot);
        connect(sharedWebNet, &WebNet::getUserPrivilegeListSig, this, &QresModel::getUserPrivilegeListSlot);
        connect(sharedWebNet, &WebNet::GetOperationGroupSig, this, &QresModel::GetOperationGroupSlot);
        connect(sharedWebNet, &WebNet::GetResourceClassifySig, this, &QresModel::GetResourceClassifySlot);
        // Direct: the records live in the shared result list only until the next listing.
        connect(sharedWebNet, &WebNet::LoadResFinished, this, &QresModel::LoadResFinished);
        // Queued like the pages, so that the view gets pages and failures in their order.
        connect(sharedWebNet, &WebNet::LoadResFailed, this, &QresModel::LoadResFailed, Qt::QueuedConnection);
        connect(sharedWebNet, &WebNet::updateResourceSig, this, &QresModel::updateResourceSlot, Qt::QueuedConnection);
        connect(sharedWebNet, &WebNet::createFolderRetSig, this, &QresModel::createFolderRetSlot,
                Qt::QueuedConnection);
        connect(sharedWebNet, &WebNet::GetFolderSpaceFinished, this, &QresModel::GetFolderSpaceFinished,
                Qt::QueuedConnection);
        connect(sharedWebNet, &WebNet::organizationTreeSig, this, &QresModel::organizationTreeSlot);
        connect(sharedWebNet, &WebNet::searchFolderResForDownRet, this, &QresModel::searchFolderResForDownRet);
        connect(sharedWebNet, &WebNet::answerMissing, this, &QresModel::answerMissing);
        connect(sharedWebNet, &WebNet::searchFolderResForDownFailed, this, &QresModel::searchFolderResForDownFailed);
    }

    connect(&mWaitDownloadTimer, &QTimer::timeout, this, &QresModel::loopWaitDownloadTask);
    connect(&mRefreshCurrentResLibTimer, &QTimer::timeout, this, &QresModel::loopRefreshCurrentResLibTask);

    // Every login runs init, which resets this login's state before asking again.
    if (m_baseSlots)
        connect(m_baseSlots, &BaseSlotsClass::loginFinish, this, &QresModel::init);
    // The storage line of the folder shown, likewise.
    if (m_treeModel) {
        // Noted only while logged in, so a tree that reports after logout does not start asking
        // again.
        connect(m_treeModel, &QTreeModel::folderSpaceMissing, this, [this] {
            if (m_loggedIn)
                m_outage.note(QStringLiteral("space"));
        });
    }
    // The first folder levels of the trees, asked for at the login, likewise.
    for (FolderTreeModel *tree : folderTrees()) {
        connect(tree, &FolderTreeModel::rootsMissing, this, [this] {
            if (m_loggedIn)
                m_outage.note(QStringLiteral("roots"));
        });
    }
}

QresModel::~QresModel()
{
    qDebug() << " ~QresModel model  be called";
}

QObject *QresModel::model()
{
    qDebug() << " QresModel model  be called";
    return this;
}

// Order matters: the answered marks and time stamps are cleared before the asks, or
// askUnlessAnswered would skip kinds that were answered or asked during the previous login.
void QresModel::init()
{
    qDebug() << "QresModel init  be called";
    m_loggedIn = true;
    m_spacesKnown = false;
    m_spacesOnTheirWay = false;
    m_answered.clear();
    m_askedAt.clear();
    m_outage.clear();
    // The rights held before are no selection's of this login.
    mRightsOwner.clear();
    if (sharedWebNet) {
        askUnlessAnswered(LOAD_ENVIRONMENT, &WebNet::loadEnvironment);
        // Asked without the askUnlessAnswered guard; the space list has no answered mark, only
        // m_spacesKnown, which was just cleared.
        askForSpaces();
        askUnlessAnswered(GET_RESOURCE_CLASSIFY, &WebNet::GetResourceClassify);
        askUnlessAnswered(GET_OPERATION_GROUP, &WebNet::GetOperationGroup);
    }
    resumePendingDownloads();
}

// Example: with an effective time-out of 30 s, a kind asked 10 s ago and not yet answered is
// skipped, and at 31 s it is asked again. Once its slot marks it answered, it is not asked again
// until init clears m_answered.
void QresModel::askUnlessAnswered(HttpAction kind, void (WebNet::*ask)())
{
    // The longest time-out of these requests: an earlier one asked for less long ago may still
    // be on its way, and its answer is taken when it comes.
    constexpr int kLoginRequestMs = 30000;
    // operator[] inserts an invalid timer on first use, so a kind that was never asked passes the
    // time check.
    QElapsedTimer &asked = m_askedAt[kind];
    if (m_answered.contains(kind) || (asked.isValid() && asked.elapsed() < WebNet::effectiveTimeout(kLoginRequestMs)))
        return;
    // Stamped before asking; answerMissing removes the stamp, so a kind that failed can be asked
    // again at once.
    asked.start();
    (sharedWebNet->*ask)();
}

void QresModel::askForSpaces()
{
    if (!sharedWebNet)
        return;
    // Set before asking; answerMissing clears it when the list does not come, which lets
    // askForWhatIsMissing ask again.
    m_spacesOnTheirWay = true;
    sharedWebNet->loadDomainByPid();
}

void QresModel::askForWhatIsMissing()
{
    // The start-up's answers are the program's, the download targets the login's.
    if (m_baseSlots)
        m_baseSlots->askForMissingStartupAnswers();
    if (m_downloadManager)
        m_downloadManager->askForMissingTargets();
    // The start-up answers and the download targets above are asked for even when logged out;
    // everything from here on needs a login.
    if (!m_loggedIn || !sharedWebNet)
        return;
    // Both flags are checked: a space list that is already known, or still on its way, is not
    // asked for twice.
    if (!m_spacesKnown && !m_spacesOnTheirWay) {
        qDebug() << "the space list is asked for again";
        askForSpaces();
    }
    askUnlessAnswered(LOAD_ENVIRONMENT, &WebNet::loadEnvironment);
    askUnlessAnswered(GET_RESOURCE_CLASSIFY, &WebNet::GetResourceClassify);
    askUnlessAnswered(GET_OPERATION_GROUP, &WebNet::GetOperationGroup);
    for (FolderTreeModel *tree : folderTrees())
        tree->loadMissingRoots();
    askForMissingPrivileges();
}

QList<FolderTreeModel *> QresModel::folderTrees() const
{
    QList<FolderTreeModel *> trees;
    if (m_treeModel)
        trees.append(m_treeModel);
    if (m_assetTreeModel)
        trees.append(m_assetTreeModel);
    return trees;
}

// Returns false for every id while logged out and for any id it does not know, so such ids never
// count as missing.
bool QresModel::stillMissing(const QString &outageId) const
{
    if (!m_loggedIn)
        return false;
    if (outageId == QLatin1String("spaces"))
        return !m_spacesKnown;
    if (outageId == QLatin1String("environment"))
        return !m_answered.contains(LOAD_ENVIRONMENT);
    if (outageId == QLatin1String("privileges"))
        return mChainMissing;
    // The listing counts as missing only while the newest listing in the shared result list still
    // waits for the platform.
    if (outageId == QLatin1String("listing"))
        return resInfoResultList && WebNet::newestListingAwaitsPlatform(resInfoResultList);
    if (outageId == QLatin1String("space"))
        return m_treeModel && m_treeModel->folderSpaceAwaitsPlatform();
    // Missing while any of the one or two trees has not yet loaded its roots.
    if (outageId == QLatin1String("roots")) {
        const QList<FolderTreeModel *> trees = folderTrees();
        return std::any_of(trees.cbegin(), trees.cend(),
                           [](const FolderTreeModel *tree) { return !tree->rootsLoaded(); });
    }
    if (outageId == QLatin1String("classes"))
        return !m_answered.contains(GET_RESOURCE_CLASSIFY);
    return outageId == QLatin1String("groups") && !m_answered.contains(GET_OPERATION_GROUP);
}

// context carries the folder id for GET_FOLDER_SPACE; answered tells whether the platform did
// reply, though with nothing usable.
void QresModel::answerMissing(HttpAction action, QString context, QString reason, bool answered)
{
    // Folder-space failures are passed on even after logout, but only for the folder still shown;
    // failures for earlier folders are dropped.
    if (action == GET_FOLDER_SPACE) {
        if (context == m_spaceFolderId)
            emit folderSpaceFailed(reason);
        return;
    }
    if (action == LOAD_ENVIRONMENT && m_loggedIn) {
        // The search options stay unknown: they are asked for again once the platform answers,
        // also when it answered this time with what could not be read, and at 刷新.
        qWarning() << "the environment values did not come:" << reason;
        // Dropping the stamp lets the next askUnlessAnswered ask at once instead of waiting out
        // the time-out.
        m_askedAt.remove(LOAD_ENVIRONMENT);
        m_outage.note(QStringLiteral("environment"));
        return;
    }
    if ((action == GET_RESOURCE_CLASSIFY || action == GET_OPERATION_GROUP) && m_loggedIn) {
        // The import dialog's classes, the access rights' operation groups: likewise.
        qWarning() << (action == GET_RESOURCE_CLASSIFY ? "the resource classes" : "the operation groups")
                   << "did not come:" << reason;
        m_askedAt.remove(action);
        m_outage.note(action == GET_RESOURCE_CLASSIFY ? QStringLiteral("classes") : QStringLiteral("groups"));
        return;
    }
    // Any other kind, and any space-list failure after logout, is ignored.
    if (action != LOAD_DOMAIN_BY_PID || !m_loggedIn)
        return;
    // Cleared so that askForWhatIsMissing may ask for the list again.
    m_spacesOnTheirWay = false;
    qWarning() << "the space list did not come:" << reason;
    // Without an answer the platform is asked until it answers; then the library asks again for
    // what it lacks. A platform that answered with an error is asked again by 刷新.
    if (!answered)
        m_outage.note(QStringLiteral("spaces"));
}

int QresModel::listFolders(const std::function<void(WebNet *, FolderListed)> &ask)
{
    // Each call gets a new ticket, and the caller matches folderChildrenListed to its own request
    // by this ticket.
    const int ticket = ++m_folderListTicket;
    if (!sharedWebNet) {
        // Queued so that the signal arrives after the caller already holds the ticket; emitted at
        // once, it would come before the caller knew which ticket to match.
        QMetaObject::invokeMethod(
            this, [this, ticket] { emit folderChildrenListed(ticket, QJsonArray(), platformreason::noAnswer()); },
            Qt::QueuedConnection);
        return ticket;
    }
    ask(sharedWebNet, [this, ticket](QJsonArray folders, QString failure) {
        emit folderChildrenListed(ticket, folders, failure);
    });
    return ticket;
}

int QresModel::listFolderChildren(int domainType, QString parentId)
{
    // parentId is captured by reference, which holds only because listFolders calls this lambda
    // before it returns.
    return listFolders([this, domainType, &parentId](WebNet *web, FolderListed done) {
        web->listFolderChildren(domainType, parentId, this, std::move(done));
    });
}

int QresModel::listUserFolders()
{
    return listFolders([this](WebNet *web, FolderListed done) { web->listUserFolders(this, std::move(done)); });
}

void QresModel::logout()
{
    qDebug() << "QresModel logout be invoked";
    // Cleared first so that stillMissing reports nothing and the outage callbacks ask for nothing
    // more on behalf of this login.
    m_loggedIn = false;
    m_outage.clear();
    forgetMissingPrivileges();
    mWaitDownloadTimer.stop();
    stopAwaitingFolderListings();
    WebNet::forgetSpaces();
    // Saved after the wait timer has stopped, so the timer no longer runs while the list is
    // written.
    savePendingDownloads();
}

void QresModel::showToast(const QString &text)
{
    // Without the base slots the text only reaches the debug log.
    if (m_baseSlots)
        m_baseSlots->callQmlFunc("showToast", text);
    else
        qDebug() << "toast:" << text;
}

void QresModel::holdWindowWait(bool hold)
{
    QQuickWindow *window = m_baseSlots ? m_baseSlots->mainWindow() : nullptr;
    // Invoked directly, so the wait sign changes before this returns; with no window nothing
    // happens.
    if (window)
        QMetaObject::invokeMethod(window, hold ? "holdLoading" : "releaseLoading", Qt::DirectConnection);
}

void QresModel::actionEnded(const QString &text)
{
    QQuickWindow *window = m_baseSlots ? m_baseSlots->mainWindow() : nullptr;
    if (window)
        QMetaObject::invokeMethod(window, "hideLoading", Qt::DirectConnection);
    // An empty text ends the wait without showing a toast.
    if (!text.isEmpty())
        showToast(text);
}

void QresModel::showInformationNotice(QString noticeMsg)
{
    showToast(noticeMsg);
}

void QresModel::invokeMainWindow(const char *function, const QVariant &argument)
{
    QQuickWindow *window = m_baseSlots ? m_baseSlots->mainWindow() : nullptr;
    if (!window)
        return;
    // Queued: the window's function runs from the event loop after the caller returns, with the
    // argument wrapped in a QVariant.
    QMetaObject::invokeMethod(window, function, Qt::QueuedConnection, Q_ARG(QVariant, argument));
}

void QresModel::getFolderSpace(int domainType, QString folderId)
{
    // Set before any branch, so a late answer for the folder asked earlier is dropped even when
    // this call sends no request.
    m_spaceFolderId = folderId;
    // Domain type 2 and the group-domain placeholder get (-1, -1) at once instead of a request.
    if (domainType == 2 || folderId == QLatin1String("_GROUP_DOMAIN_")) {
        emit folderSpaceSig(-1, -1);
        return;
    }
    QString kind;
    // Type 0 asks for public space and type 1 for group space; any other type sends nothing and
    // emits nothing.
    if (domainType == 0)
        kind = QStringLiteral("public");
    else if (domainType == 1)
        kind = QStringLiteral("group");
    else
        return;
    if (sharedWebNet)
        sharedWebNet->GetFolderSpace(folderId, kind, loginTenantId());
}

void QresModel::GetFolderSpaceFinished(double nUsed, double nTol, QString folderId)
{
    // Example: space is asked for folder A, then for folder B; A's late answer finds
    // m_spaceFolderId equal to B, so it is logged and dropped.
    if (folderId != m_spaceFolderId) {
        qDebug() << "GetFolderSpace answer of a folder no longer chosen dropped:" << folderId;
        return;
    }
    emit folderSpaceSig(nUsed, nTol);
}

void QresModel::GetOperationGroupSlot(QJsonObject jsonObj)
{
    // Marked answered first, so askUnlessAnswered and stillMissing stop asking for the groups
    // until the next login.
    m_answered.insert(GET_OPERATION_GROUP);
    if (m_baseSlots)
        m_baseSlots->loadOperationGroup(jsonObj);
}

void QresModel::GetResourceClassifySlot(QJsonObject jsonObj)
{
    // Same as the groups: marked answered so that the classes are no longer asked for during this
    // login.
    m_answered.insert(GET_RESOURCE_CLASSIFY);
    if (m_baseSlots)
        m_baseSlots->loadResourceClassify(jsonObj);
}

void QresModel::resetAutoLogin()
{
    // A logged value of -1 means there was no local database.
    int ret = -1;
    if (localDatabase) {
        // Only the rows whose USERID equals the current user get AUTOLOGIN set to "0".
        ret = localDatabase->update(QStringLiteral("CAM_LOGIN"), {{QStringLiteral("USERID"), loginUserId()}},
                                    {{QStringLiteral("AUTOLOGIN"), QStringLiteral("0")}});
    }
    qDebug() << "resetAutoLogin db ret " << ret;
}
