/*
 * Loads the asset library's folder tree from the platform on demand. loginFinish adds one root
 * node and asks for its children; clicks, expansions and opened folders all go through
 * refreshTreeByParentFolderId to askChildren. Replies arrive in LoadChildFolderFinished and are
 * merged under the node with the reply's parent id. For the root's children alone the model tracks
 * arrival in m_rootLoaded and counts pending asks in the base class, so a missing answer can be
 * reported through rootsMissing and asked for again through loadMissingRoots.
 */
#include "treeView/assettreemodel.h"

#include "baseslotsclass.h"
#include "loginuser.h"

#include <QDebug>

AssetTreeModel::AssetTreeModel(BaseSlotsClass *baseSlots, QObject *parent)
    : FolderTreeModel(baseSlots, true, parent)
{
    if (m_baseSlots)
        connect(m_baseSlots, &BaseSlotsClass::loginFinish, this, &AssetTreeModel::loginFinish);
    connect(&m_folderLoadNet, &WebNet::LoadChildFolderFinished, this, &AssetTreeModel::LoadChildFolderFinished);
    // Only a missing answer for the root's children matters here. Its reason is kept as the
    // failure only while the root has not come, and rootsMissing is raised only for a logged-in
    // user who is still without it.
    connect(&m_folderLoadNet, &WebNet::answerMissing, this,
            [this](HttpAction action, const QString &parentId, const QString &reason) {
                if (action != LOAD_CHILD_FOLDER_BY_PARENT_ID || parentId != kLibraryPublicDomain)
                    return;
                rootAskEnded(parentId, m_rootLoaded ? QString() : reason);
                if (m_loggedIn && !m_rootLoaded)
                    emit rootsMissing();
            });
}

void AssetTreeModel::askChildren(const QString &parentId, const QString &parentName, bool shouldOpen)
{
    // Each ask for the root made before it arrives is counted, so rootsOnTheirWay stays true until
    // every counted ask has ended.
    if (parentId == kLibraryPublicDomain && !m_rootLoaded)
        rootAsked(parentId);
    SResFolderListAry unused;
    // The reply is handled in LoadChildFolderFinished, which the constructor connects to
    // m_folderLoadNet.
    m_folderLoadNet.LoadChildFolderByParentID(unused, 0, parentId, parentName, loginUserId(), loginTenantId(),
                                              shouldOpen);
}

void AssetTreeModel::loadMissingRoots()
{
    // This does nothing when logged out or once the root has come, so repeated calls do not pile
    // up asks.
    if (!m_loggedIn || m_rootLoaded)
        return;
    askChildren(kLibraryPublicDomain, QStringLiteral("公共空间"), true);
}

void AssetTreeModel::loginFinish()
{
    qDebug() << "loginFinish be called";
    m_loggedIn = true;
    // A new login starts from a clean root state: the flag and the counts of the previous session
    // are dropped before the first ask goes out.
    m_rootLoaded = false;
    forgetRootsState();
    loadMissingRoots();
    // No view is attached yet, so the root is added without notifications.
    m_rootItem->appendChild(new QTreeItem(
        folderColumns(QStringLiteral("公共空间"), kLibraryPublicDomain, 4, true, kLibraryPublicDomain)));
    fillRoleNames();
    emit initTree();
}

void AssetTreeModel::LoadChildFolderFinished(SResFolderListAry &aryResFolderList, QString strParentId,
                                             bool shouldOpen)
{
    qDebug() << "CallBack LoadChildFolderFinished  ParentId:" << strParentId << "List.size" << aryResFolderList.size();
    if (strParentId == kLibraryPublicDomain) {
        // Any reply for the root, even an empty list, counts as arrival and ends one counted ask.
        m_rootLoaded = true;
        rootAskEnded(strParentId);
    }
    QTreeItem *parent = findItem(strParentId);
    // A reply for a folder no longer in the tree is dropped, for example one whose node went when
    // logout cleared the root's children.
    if (!parent) {
        qWarning() << "AssetTreeModel LoadChildFolderFinished QTreeItem is null for:" << strParentId;
        return;
    }
    // The folder is opened only when the caller asked for it and the merge left it with children.
    if (InsertFolderTreeItem(parent, aryResFolderList) && shouldOpen)
        emit openFolder(indexOf(parent));
}

void AssetTreeModel::expandItem(QModelIndex modelIndex)
{
    qDebug() << " expandItem be called";
    if (!modelIndex.isValid() || !modelIndex.internalPointer())
        return;
    // Expanding always reloads the node's children and opens it afterwards.
    refreshTreeByParentFolderId(itemFor(modelIndex)->id(), QString(), true);
}

void AssetTreeModel::refreshTreeByParentFolderId(QString parentFolderId, QString parentFolderName)
{
    refreshTreeByParentFolderId(parentFolderId, parentFolderName, true);
}

void AssetTreeModel::refreshTreeByParentFolderId(QString parentFolderId, QString parentFolderName, bool shouldOpen)
{
    qDebug() << "AssetTreeModel refreshTreeByParentFolderId parentFolderId:" << parentFolderId
             << " parentFolderName:" << parentFolderName;
    // Folders with the kPersonDomain id are never loaded by this tree.
    if (parentFolderId == kPersonDomain)
        return;
    askChildren(parentFolderId, parentFolderName, shouldOpen);
}

void AssetTreeModel::onTreeViewItemClick(QString folderId)
{
    QTreeItem *item = clickedItem(folderId);
    if (!item)
        return;
    emit clickTreeDomainTypeSig(item->domainType(), folderId, item->domainId());
    searchFolderResources(item->domainType(), item->id(), item->name(), QString(), true);
    const QTreeItem *parent = item->parentItem();
    // The clicked node is opened only when it sits directly under the root; deeper nodes are
    // reloaded without being opened.
    const bool directChildOfRoot = parent && parent->id() == kLibraryPublicDomain;
    refreshTreeByParentFolderId(folderId, QString(), directChildOfRoot);
    if (m_baseSlots)
        m_baseSlots->refreshFolderPath(treeClickPath(item), true);
}

void AssetTreeModel::onFolderClick(int domainType, QString domainId, QString folderId, QString folderName,
                                   QString linkResId)
{
    qDebug() << "===onFolderClick====folderId:" << folderId << " domainId:" << domainId;
    if (m_baseSlots)
        m_baseSlots->appendFolderPath(openedFolderPathEntry(domainType, domainId, folderId, folderName, linkResId),
                                      true);
    refreshTreeByParentFolderId(folderId, QString(), true);
}

void AssetTreeModel::logout()
{
    qDebug() << "c++ AssetTreeModel logout be invoke";
    m_loggedIn = false;
    // Only the children of the root node are removed; the root node itself stays in the tree.
    resetSubtrees({kLibraryPublicDomain});
}
