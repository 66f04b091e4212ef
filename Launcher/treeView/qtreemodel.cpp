/*
 * The production library's folder tree. On login it builds a fixed skeleton of domain roots and
 * asks two WebNet instances for child folder levels and for folder space. Load replies arrive in
 * LoadChildFolderFinished, which marks the public and project roots as come in m_rootsLoaded,
 * creates the project root on the first reply that lists a project, and merges each level through
 * InsertFolderTreeItem. QML clicks go through onTreeViewItemClick and onFolderClick, which drive
 * the file list search, the storage line and the path bar on BaseSlotsClass. The storage line
 * follows m_spaceFolderId: answers for any other folder are dropped, and a missing answer that is
 * not a refusal sets m_spaceAwaitsPlatform so that askMissingFolderSpace can ask again.
 */
#include "treeView/qtreemodel.h"

#include "baseslotsclass.h"
#include "global.h"
#include "loginuser.h"
#include "platformreason.h"

#include <QDebug>
#include <QJsonDocument>

QTreeModel::QTreeModel(BaseSlotsClass *baseSlots, QObject *parent)
    : FolderTreeModel(baseSlots, false, parent)
{
    // Without baseSlots nothing is connected to loginFinish, so the skeleton is built only if
    // loginFinish is called directly.
    if (m_baseSlots)
        connect(m_baseSlots, &BaseSlotsClass::loginFinish, this, &QTreeModel::loginFinish);
    // Each WebNet carries one kind of request, so an answerMissing is told apart by its sender as
    // well as by its action.
    connect(&m_folderLoadNet, &WebNet::LoadChildFolderFinished, this, &QTreeModel::LoadChildFolderFinished);
    connect(&m_folderSpaceNet, &WebNet::GetFolderSpaceFinished, this, &QTreeModel::GetFolderSpaceFinished);
    connect(&m_folderSpaceNet, &WebNet::answerMissing, this,
            [this](HttpAction action, const QString &folderId, const QString &reason) {
                // Answers for a folder the storage line has already left are ignored, the same
                // rule GetFolderSpaceFinished keeps.
                if (action != GET_FOLDER_SPACE || folderId != m_spaceFolderId)
                    return;
                emit folderSpaceFailed(reason);
                // Asked for again once the platform answers, unless it refused the request.
                if (!platformreason::refusal(m_folderSpaceNet.replyStatus()) && !m_loginUserId.isEmpty()) {
                    // askFolderSpace and logout clear this flag, so only the last folder asked for
                    // can be retried.
                    m_spaceAwaitsPlatform = true;
                    emit folderSpaceMissing();
                }
            });
    connect(&m_folderLoadNet, &WebNet::answerMissing, this,
            [this](HttpAction action, const QString &parentId, const QString &reason) {
                // Only the two fetched roots are tracked; a missing answer for any other folder
                // leaves the tree as it is.
                if (action != LOAD_CHILD_FOLDER_BY_PARENT_ID || !isRoot(parentId))
                    return;
                // A root that already came since the login (a later reload failed) ends its ask
                // without a failure text, so the text is kept only while the top level is still
                // absent.
                const bool missing = !m_rootsLoaded.contains(parentId);
                rootAskEnded(parentId, missing ? reason : QString());
                if (missing && !m_loginUserId.isEmpty())
                    emit rootsMissing();
            });
}

void QTreeModel::askChildren(int domainType, const QString &parentId, const QString &parentName, bool shouldOpen)
{
    // Only loads of a root that has not come yet count as asks; reloads of a root already loaded
    // are not tracked.
    if (isRoot(parentId) && !m_rootsLoaded.contains(parentId))
        rootAsked(parentId);
    // The reply is handled in LoadChildFolderFinished, which the constructor connects.
    SResFolderListAry unused;
    m_folderLoadNet.LoadChildFolderByParentID(unused, domainType, parentId, parentName, loginUserId(), loginTenantId(),
                                              shouldOpen);
}

bool QTreeModel::rootsLoaded() const
{
    // The global and person roots are built locally, so only the two fetched roots decide this.
    return m_rootsLoaded.contains(kPublicDomain) && m_rootsLoaded.contains(kGroupDomain);
}

void QTreeModel::loadMissingRoots()
{
    // Before loginFinish stores the user id, nothing is asked for.
    if (m_loginUserId.isEmpty())
        return;
    if (!m_rootsLoaded.contains(kPublicDomain))
        askChildren(0, kPublicDomain, QStringLiteral("公共空间"), true);
    if (!m_rootsLoaded.contains(kGroupDomain))
        askChildren(1, kGroupDomain, QStringLiteral("项目空间"), true);
}

void QTreeModel::loginFinish()
{
    qDebug() << "loginFinish be called";
    // The roots state is reset before the asks, so that their rootAsked calls count toward this
    // login only.
    m_rootsLoaded.clear();
    forgetRootsState();
    askChildren(0, kPublicDomain, QStringLiteral("公共空间"), true);
    askChildren(1, kGroupDomain, QStringLiteral("项目空间"), true);

    m_loginUserId = loginUserId();
    // onTreeViewItemClick compares clicks against this same id to skip the share node.
    const QString shareId = m_loginUserId + QStringLiteral("_MY_SHARE");
    // No view is attached yet, so the skeleton is built without notifications.
    m_rootItem->appendChild(
        new QTreeItem(folderColumns(QStringLiteral("全部空间"), kGlobalDomain, 3, false, kGlobalDomain)));
    auto *person = new QTreeItem(folderColumns(QStringLiteral("个人空间"), kPersonDomain, 100, true, kPersonDomain));
    m_rootItem->appendChild(person);
    person->appendChild(new QTreeItem(folderColumns(QStringLiteral("目录树"), m_loginUserId, 2, true, kPersonDomain)));
    auto *share = new QTreeItem(folderColumns(QStringLiteral("共享"), shareId, 13, true, kPersonDomain));
    person->appendChild(share);
    share->appendChild(new QTreeItem(
        folderColumns(QStringLiteral("共享给我"), m_loginUserId + QStringLiteral("_share2Me"), 15, false, kPersonDomain)));
    share->appendChild(new QTreeItem(
        folderColumns(QStringLiteral("我的共享"), m_loginUserId + QStringLiteral("_share"), 14, false, kPersonDomain)));
    person->appendChild(new QTreeItem(
        folderColumns(QStringLiteral("收藏"), m_loginUserId + QStringLiteral("_MY_FAVORITE"), 17, true, kPersonDomain)));
    // The project space root is not built here; LoadChildFolderFinished appends it after this node
    // once a reply lists a project.
    m_rootItem->appendChild(
        new QTreeItem(folderColumns(QStringLiteral("公共空间"), kPublicDomain, 0, true, kPublicDomain)));

    // Role names are filled before initTree, so a view that attaches on that signal finds them.
    fillRoleNames();
    emit initTree();

    // loginFinish runs on every login; the unique connections keep each slot from being called
    // once more per login.
    if (sharedWebNet) {
        if (sourceSystem == 0)
            connect(sharedWebNet, &WebNet::getCensorRuleRetSig, this, &QTreeModel::getCensorRuleRetSig,
                    Qt::UniqueConnection);
        connect(sharedWebNet, &WebNet::submitCensorRetSig, this, &QTreeModel::submitCensorRetSig,
                Qt::UniqueConnection);
    }
}

void QTreeModel::LoadChildFolderFinished(SResFolderListAry &aryResFolderList, QString strParentId, bool shouldOpen)
{
    qDebug() << "CallBack LoadChildFolderFinished  ParentId:" << strParentId << "List.size" << aryResFolderList.size();
    // The global root never takes server children; its replies are dropped.
    if (strParentId == kGlobalDomain)
        return;
    // A root counts as come even when its list is empty, so a user without projects still has
    // rootsLoaded true.
    if (isRoot(strParentId)) {
        m_rootsLoaded.insert(strParentId);
        rootAskEnded(strParentId);
    }
    QTreeItem *parent = findItem(strParentId);
    if (!parent) {
        // With no project listed, no project root is created and the reply is dropped.
        if (strParentId != kGroupDomain || aryResFolderList.isEmpty())
            return;
        // The project space appears with the first reply that lists a project.
        parent = new QTreeItem(folderColumns(QStringLiteral("项目空间"), kGroupDomain, 1, true, kGroupDomain));
        // Views are attached by now, so the new root is appended last under the invisible root
        // inside insert notifications.
        const int row = m_rootItem->childCount();
        beginInsertRows(QModelIndex(), row, row);
        m_rootItem->appendChild(parent);
        endInsertRows();
    }
    const bool hasChildren = InsertFolderTreeItem(parent, aryResFolderList);
    // The flag is set only on an opened load that found children; refreshTreeByDomainTypeAndId
    // reloads only nodes that have it, and its own loads pass shouldOpen false, so they leave the
    // flag as it was.
    if (shouldOpen && hasChildren) {
        emit openFolder(indexOf(parent));
        parent->setChildrenLoaded(true);
    }
}

void QTreeModel::expandItem(QModelIndex modelIndex)
{
    qDebug() << " expandItem be called";
    // The pointer check keeps itemFor from being given an index that has no node.
    if (!modelIndex.isValid() || !modelIndex.internalPointer())
        return;
    QTreeItem *item = itemFor(modelIndex);
    const int type = item->domainType();
    // The person root and types 13, 14 and 15 have fixed children built at login, so they open
    // without a load.
    if (item->id() == kPersonDomain || type == 13 || type == 14 || type == 15) {
        // Children of these nodes are fixed.
        emit openFolder(modelIndex);
        return;
    }
    // An expansion always opens the node once its children come.
    refreshTreeByParentFolderId(item->id(), QString(), true);
}

void QTreeModel::refreshTreeByParentFolderId(QString parentFolderId, QString parentFolderName)
{
    // The two-argument form opens the node, as an expansion does.
    refreshTreeByParentFolderId(parentFolderId, parentFolderName, true);
}

void QTreeModel::refreshTreeByParentFolderId(QString parentFolderId, QString parentFolderName, bool shouldOpen)
{
    qDebug() << "refreshTreeByParentFolderId parentFolderId:" << parentFolderId
             << " parentFolderName:" << parentFolderName << " shouldOpen:" << shouldOpen;
    if (parentFolderId == kPersonDomain)
        return;
    QTreeItem *item = findItem(parentFolderId);
    if (!item) {
        qDebug() << "refreshTreeByParentFolderId not find QTreeItem return";
        return;
    }
    // A node without the domain type column, such as the three-column invisible root, would read
    // type 0 and be loaded as the public space.
    if (item->columnCount() < 4) {
        qWarning() << "refreshTreeByParentFolderId ItemData size < 4 return";
        return;
    }
    SResFolderListAry unused;
    const int type = item->domainType();
    // Types below 13 go through askChildren so root loads are tracked; type 17 loads by folder id;
    // any other type of 13 or more loads nothing.
    if (type < 13)
        askChildren(type, parentFolderId, parentFolderName, shouldOpen);
    else if (type == 17)
        m_folderLoadNet.LoadChildFolderByFolderID(unused, parentFolderId, parentFolderName, loginUserId(), 17);
}

void QTreeModel::refreshTreeByDomainTypeAndId(int domainType, QString domainId)
{
    QTreeItem *item = nullptr;
    // Type 0 reloads the public root and type 1 the node whose id is domainId; any other type
    // leaves item null and reloads nothing.
    if (domainType == 0) {
        item = findItem(kPublicDomain);
        if (!item)
            qWarning() << "refreshTreeByDomainTypeAndId get pubItem is null";
    } else if (domainType == 1) {
        item = findItem(domainId);
        if (!item)
            qWarning() << "refreshTreeByDomainTypeAndId get groupItem is null:" << domainId;
    }
    // Only nodes opened before are reloaded, and without opening them, so the view does not expand
    // on its own.
    if (item && item->childrenLoaded())
        refreshTreeByParentFolderId(item->id(), QString(), false);
}

void QTreeModel::onTreeViewItemClick(QString folderId)
{
    QTreeItem *item = clickedItem(folderId);
    if (!item)
        return;
    const int type = item->domainType();
    // The signal goes out before the early returns, so clicks on the person and share roots still
    // report their type.
    emit clickTreeDomainTypeSig(type, folderId, item->domainId());

    if (folderId == kPersonDomain || folderId == loginUserId() + QStringLiteral("_MY_SHARE"))
        return;

    // The project root holds projects and no files of its own, so its projects are reloaded and
    // the file list is emptied.
    if (folderId == kGroupDomain) {
        refreshTreeByParentFolderId(kGroupDomain, QString(), true);
        if (m_baseSlots)
            m_baseSlots->clearResourceFileList();
    } else {
        const bool started = searchFolderResources(type, item->id(), item->name(), QString(), false);
        // For types 18 and 19 the file list is emptied only when no search went out, and the
        // storage line is left unchanged.
        if (type == 18 || type == 19) {
            if (!started && m_baseSlots)
                m_baseSlots->clearResourceFileList();
        } else if (folderId != m_spaceFolderId) {
            // clearOthers is false, so a click on a type that has no space request of its own
            // keeps the figure already shown.
            askFolderSpace(folderId, type, false);
        }
    }

    if (m_baseSlots)
        m_baseSlots->refreshFolderPath(treeClickPath(item), false);
}

void QTreeModel::onFolderClick(int domainType, QString domainId, QString folderId, QString folderName,
                               QString linkResId)
{
    qDebug() << "===onFolderClick====folderId:" << folderId << " domainId:" << domainId
             << " domainType:" << domainType;
    // Only domain type 17 starts a search from here.
    if (domainType == 17)
        searchFolderResources(17, folderId, folderName, linkResId, true);
    if (m_baseSlots)
        m_baseSlots->appendFolderPath(openedFolderPathEntry(domainType, domainId, folderId, folderName, linkResId),
                                      false);
    // Share and favourite types and the person root are not reloaded, as their children are fixed.
    if (folderId != kPersonDomain && !isShareOrFavouriteType(domainType))
        refreshTreeByParentFolderId(folderId, QString(), true);
}

void QTreeModel::showFolderSpace(QString folderId, int domainType, bool again)
{
    // An empty id is ignored, and the folder already shown is skipped unless again asks for it
    // anyway.
    if (folderId.isEmpty() || (!again && folderId == m_spaceFolderId))
        return;
    // The tree's domain type wins over the caller's whenever the node exists.
    if (const QTreeItem *item = findItem(folderId))
        domainType = item->domainType();
    askFolderSpace(folderId, domainType, true);
}

void QTreeModel::askMissingFolderSpace()
{
    // Nothing is asked unless an answerMissing set the flag for the current folder while someone
    // is logged in.
    if (!m_spaceAwaitsPlatform || m_loginUserId.isEmpty())
        return;
    qDebug() << "the space of the folder shown is asked for again:" << m_spaceFolderId;
    askFolderSpace(m_spaceFolderId, m_spaceDomainType, true);
}

void QTreeModel::askFolderSpace(const QString &folderId, int domainType, bool clearOthers)
{
    // The folder is recorded before any request, so a late answer for the previous folder is
    // dropped by GetFolderSpaceFinished and by the answerMissing handler.
    m_spaceFolderId = folderId;
    m_spaceDomainType = domainType;
    m_spaceAwaitsPlatform = false;
    // These types and the project and global roots have no storage of their own, so the pair -1,
    // -1 clears the line.
    const bool hasNoSpace = domainType == 2 || domainType == 13 || domainType == 14 || domainType == 15
                            || domainType == 17 || folderId == kGroupDomain || folderId == kGlobalDomain;
    if (hasNoSpace)
        emit folderSpaceSig(-1, -1);
    else if (domainType == 0 || domainType == 1) {
        // What the line shows belongs to the folder left until this folder's answer comes.
        emit folderSpaceWaiting();
        // Type 0 asks with "public" and type 1 with "group".
        m_folderSpaceNet.GetFolderSpace(folderId, domainType == 0 ? QStringLiteral("public") : QStringLiteral("group"),
                                        loginTenantId());
    } else if (clearOthers)
        emit folderSpaceSig(-1, -1);
}

void QTreeModel::GetFolderSpaceFinished(double nUsed, double nTol, QString folderId)
{
    if (folderId != m_spaceFolderId) {
        qDebug() << "GetFolderSpace answer of a folder no longer shown dropped:" << folderId;
        return;
    }
    emit folderSpaceSig(nUsed, nTol);
}

void QTreeModel::getCensorRuleRetSig(QJsonObject jsonResult)
{
    qDebug() << "getCensorRuleRetSig jsonResultStr:"
             << QString::fromUtf8(QJsonDocument(jsonResult).toJson(QJsonDocument::Compact));
    const QJsonArray rules = jsonResult.value(QStringLiteral("rules")).toArray();
    // A failed reply and an empty rule list are treated alike: a toast is shown and setCensorRules
    // is not called.
    if (!jsonResult.value(QStringLiteral("success")).toBool() || rules.isEmpty()) {
        if (m_baseSlots)
            m_baseSlots->callQmlFunc("showToast", QStringLiteral("获取视频审核规则失败，将影响视频审核功能"));
        return;
    }
    if (m_baseSlots)
        m_baseSlots->setCensorRules(rules);
}

void QTreeModel::submitCensor(QString ruleCode, QString columnCode, QString columnName, QString resourceId)
{
    // Without a loginUser the submitter name is sent empty.
    const QJsonObject request{
        {QStringLiteral("submitUserId"), loginUserId()},
        {QStringLiteral("submitUserName"), loginUser ? loginUser->userName : QString()},
        {QStringLiteral("ruleCode"), ruleCode},
        {QStringLiteral("columnCode"), columnCode},
        {QStringLiteral("columnName"), columnName},
        {QStringLiteral("resourceId"), resourceId},
    };
    const QString body = QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Indented));
    qDebug() << "submitCensor requestParamStr:" << body;
    if (sharedWebNet)
        sharedWebNet->submitCensor(body);
}

void QTreeModel::submitCensorRetSig(bool success)
{
    qDebug() << "submitCensorRetSig " << success;
    if (m_baseSlots)
        m_baseSlots->callQmlFunc("showToast", success ? QStringLiteral("提交视频审核成功")
                                                      : QStringLiteral("提交视频审核失败"));
}

void QTreeModel::logout()
{
    qDebug() << "c++ QTreeModel logout be invoke";
    // The pending retry is dropped, so askMissingFolderSpace does nothing after logout.
    m_spaceAwaitsPlatform = false;
    // Only the public, project and personal directory subtrees are emptied; an id with no node,
    // such as a project root never created, is skipped.
    resetSubtrees({kPublicDomain, kGroupDomain, loginUserId()});
}
