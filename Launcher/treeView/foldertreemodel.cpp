/*
 * Holds folders as QTreeItem nodes under a hidden root item and serves them to views as a
 * QAbstractItemModel. InsertFolderTreeItem merges platform folder lists into a parent node: it
 * updates known nodes by id, inserts new ones, recurses into nested children and removes rows the
 * same pass did not stamp. m_assetLibrary switches the upload and group-folder rules between the
 * asset tree and the other folder tree. The model also counts pending loads of the top level,
 * keeps their last failure and announces both through rootsStateChanged. It builds the JSON the
 * QML side uses for the path bar and the selection.
 */
#include "treeView/foldertreemodel.h"

#include "baseslotsclass.h"
#include "global.h"
#include "loginuser.h"
#include "webnet.h"

#include <QDateTime>
#include <QDebug>

#include <algorithm>
#include <memory>

// Node ids are compared with these values: kGroupDomain marks the parent whose children become
// group top folders, and kPublicDomain marks a root domain.
const QString FolderTreeModel::kGlobalDomain = QStringLiteral("_GLOBAL_DOMAIN_");
const QString FolderTreeModel::kPersonDomain = QStringLiteral("_PERSON_DOMAIN_");
const QString FolderTreeModel::kPublicDomain = QStringLiteral("_PUBLIC_DOMAIN_");
const QString FolderTreeModel::kGroupDomain = QStringLiteral("_GROUP_DOMAIN_");
const QString FolderTreeModel::kLibraryPublicDomain = QStringLiteral("LIBRARY_PUBLIC_DOMAIN_");

FolderTreeModel::FolderTreeModel(BaseSlotsClass *baseSlots, bool assetLibrary, QObject *parent)
    : QAbstractItemModel(parent)
    , m_baseSlots(baseSlots)
    , m_rootItem(new QTreeItem({false, QStringLiteral("root"), QStringLiteral("root")}))
    , m_assetLibrary(assetLibrary)
{
    // model() hands QML this type; QML needs it registered to wrap the object.
    qRegisterMetaType<QAbstractItemModel *>();
}

FolderTreeModel::~FolderTreeModel()
{
    // The model owns the root item it created in the constructor.
    delete m_rootItem;
}

QVector<QVariant> FolderTreeModel::folderColumns(const QString &name, const QString &id, int domainType,
                                                 bool hasChildren, const QString &domainId)
{
    // Values go in this order: selected flag, name, id, domain type, has-children flag, domain id.
    // loadTreeIdsToRootByLeafId stops climbing at a node with fewer than four columns, which is
    // the root.
    return {false, name, id, domainType, hasChildren, domainId};
}

bool FolderTreeModel::isShareOrFavouriteType(int domainType)
{
    // In the non-asset tree, a node of these domain types, or any node below one, cannot take
    // uploads.
    return domainType == 13 || domainType == 14 || domainType == 15 || domainType == 17;
}

bool FolderTreeModel::rootsOnTheirWay() const
{
    // Once the top level has come, pending counts no longer matter.
    if (rootsLoaded())
        return false;
    return std::any_of(m_rootAsks.cbegin(), m_rootAsks.cend(), [](int asks) { return asks > 0; });
}

void FolderTreeModel::rootAsked(const QString &rootId)
{
    // operator[] starts an unknown root at 0 before the increment.
    ++m_rootAsks[rootId];
    emit rootsStateChanged();
}

void FolderTreeModel::rootAskEnded(const QString &rootId, const QString &failure)
{
    // Loads that went out once the top level had come were not counted: whichever ends first
    // ends a counted one, which is no longer awaited either.
    if (m_rootAsks.value(rootId) > 0)
        --m_rootAsks[rootId];
    // An empty failure keeps the earlier message; only forgetRootsState clears it.
    if (!failure.isEmpty())
        m_rootsFailure = failure;
    emit rootsStateChanged();
}

void FolderTreeModel::forgetRootsState()
{
    m_rootAsks.clear();
    m_rootsFailure.clear();
    emit rootsStateChanged();
}

QTreeItem *FolderTreeModel::itemFor(const QModelIndex &index) const
{
    // An invalid index stands for the hidden root, so top-level rows are the root's children.
    return index.isValid() ? static_cast<QTreeItem *>(index.internalPointer()) : m_rootItem;
}

QModelIndex FolderTreeModel::indexOf(QTreeItem *item) const
{
    // The root and null both map to an invalid index, the same rule parent() follows.
    if (!item || item == m_rootItem)
        return QModelIndex();
    const int row = item->row();
    // A negative row gives an invalid index instead of one with a bad row.
    return row < 0 ? QModelIndex() : createIndex(row, 0, item);
}

QTreeItem *FolderTreeModel::clickedItem(const QString &folderId) const
{
    qDebug() << " onTreeViewItemClick be called"
             << "folderId:" << folderId;
    if (folderId.isEmpty()) {
        qDebug() << "QTreeModel onTreeViewItemClick folderId is null";
        return nullptr;
    }
    QTreeItem *item = findItem(folderId);
    if (!item)
        qWarning() << "onTreeViewItemClick find item return null for folderId:" << folderId;
    return item;
}

QTreeItem *FolderTreeModel::findItem(const QString &folderId) const
{
    // The search starts at the root; a folder id that occurs twice in the tree finds only one of
    // its nodes.
    return m_rootItem->findChildById(folderId, QString());
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    QTreeItem *child = itemFor(parent)->child(row);
    // hasIndex has already checked the row against rowCount; a missing child still gives an
    // invalid index.
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex FolderTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return QModelIndex();
    QTreeItem *parentItem = itemFor(child)->parentItem();
    if (!parentItem || parentItem == m_rootItem)
        return QModelIndex();
    // Nodes directly under the hidden root report an invalid parent.
    return createIndex(parentItem->row(), 0, parentItem);
}

int FolderTreeModel::rowCount(const QModelIndex &parent) const
{
    // Only column 0 has children, which is the Qt tree-model convention.
    if (parent.column() > 0)
        return 0;
    return itemFor(parent)->childCount();
}

int FolderTreeModel::columnCount(const QModelIndex &parent) const
{
    return itemFor(parent)->columnCount();
}

bool FolderTreeModel::hasChildren(const QModelIndex &parent) const
{
    // The flag is the platform's word; rows that are there count too (the root has no flag, and
    // a folder keeps its rows until its next load even when a parent's reply cleared the flag).
    const QTreeItem *item = itemFor(parent);
    // For example, a folder whose flag is false but which still holds 2 rows reports children.
    return item->data(QTreeItem::HasChildrenColumn).toBool() || item->childCount() > 0;
}

QVariant FolderTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != NodeSelectStateRole && role != NodeNameRole))
        return QVariant();
    const QTreeItem *item = itemFor(index);
    // Both roles return the same "id;name" string, for example "F1;Docs" for id F1 and name Docs.
    return item->id() + QLatin1Char(';') + item->name();
}

Qt::ItemFlags FolderTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QHash<int, QByteArray> FolderTreeModel::roleNames() const
{
    // This is empty until fillRoleNames runs; in the asset tree that happens in loginFinish.
    return m_roleNames;
}

void FolderTreeModel::fillRoleNames()
{
    // insert overwrites, so repeated calls still leave exactly two roles.
    m_roleNames.insert(NodeSelectStateRole, QByteArrayLiteral("nodeSelectState"));
    m_roleNames.insert(NodeNameRole, QByteArrayLiteral("nodeName"));
}

void FolderTreeModel::setCurrentIndex(const QModelIndex &index)
{
    // The index is only stored here.
    m_currentIndex = index;
}

QModelIndex FolderTreeModel::folderIdToModelIndex(QString folderId) const
{
    QTreeItem *item = findItem(folderId);
    if (!item)
        return QModelIndex();
    qDebug() << " folderIdToModelIndex folderId:" << folderId << " row:" << item->row();
    return indexOf(item);
}

QString FolderTreeModel::loadTreeIdsToRootByLeafId(QString leafFolderId) const
{
    QTreeItem *item = findItem(leafFolderId);
    if (!item)
        return QString();
    QStringList ids{item->id()};
    // For a path A > B > C, asking for C yields "A,B,C".
    for (QTreeItem *up = item->parentItem(); up && up->columnCount() >= 4; up = up->parentItem())
        ids.prepend(up->id());
    return ids.join(QLatin1Char(','));
}

QJsonObject FolderTreeModel::transeQModelIndexToJson(const QModelIndex &index) const
{
    qDebug() << " transeQModelIndexToFolderId be called";
    if (!index.isValid())
        return QJsonObject();
    QTreeItem *item = itemFor(index);
    if (!item)
        return QJsonObject();

    bool canUpload = true;
    QStringList names;
    int depth = 0;
    // The walk goes up to the hidden root. Any blocking domain type on the way forbids upload, and
    // depth counts the levels, for example 2 for a folder directly under a top-level node.
    for (QTreeItem *node = item; node && node != m_rootItem; node = node->parentItem()) {
        if (isShareOrFavouriteType(node->domainType()))
            canUpload = false;
        names.prepend(node->name());
        ++depth;
    }

    QJsonObject json{
        {QStringLiteral("selected"), item->data(QTreeItem::SelectedColumn).toBool()},
        {QStringLiteral("folderName"), item->name()},
        {QStringLiteral("folderId"), item->id()},
        {QStringLiteral("domainType"), item->domainType()},
        {QStringLiteral("path"), names.join(QLatin1Char('\\'))},
    };
    // The asset tree always allows upload and adds no isRootDomain key.
    if (m_assetLibrary) {
        json.insert(QStringLiteral("canUpload"), true);
    } else {
        bool isRootDomain = false;
        // For domain type 0 only the kPublicDomain node is a root domain; for type 1, any node at
        // depth 2 is.
        if (item->domainType() == 0)
            isRootDomain = item->id() == kPublicDomain;
        else if (item->domainType() == 1)
            isRootDomain = depth == 2;
        json.insert(QStringLiteral("canUpload"), canUpload);
        json.insert(QStringLiteral("isRootDomain"), isRootDomain);
    }
    return json;
}

QString FolderTreeModel::getGroupDomainId(QString groupFolderId) const
{
    qWarning() << "getGroupDomainId groupFolderId:" << groupFolderId;
    QTreeItem *item = findItem(groupFolderId);
    // The climb follows the parent links rather than looking each parent up again by id, so
    // a folder that repeats its parent's id cannot send it round in circles.
    while (item && item != m_rootItem) {
        if (item->groupTopFolder())
            return item->id();
        item = item->parentItem();
    }
    // If the climb reached the hidden root, its id value is returned. If the id was not found at
    // all, the id asked for comes back unchanged.
    const QString failedId = item ? item->data(QTreeItem::IdColumn).toString() : groupFolderId;
    qWarning() << "getGroupDomainId by groupFolderId:" << failedId << " fail";
    return failedId;
}

void FolderTreeModel::clearUserInfo()
{
    // logout is virtual, so the subclass's logout runs first; the user fields are then cleared
    // when a loginUser exists.
    logout();
    if (loginUser) {
        loginUser->userId.clear();
        loginUser->password.clear();
        loginUser->userName.clear();
    }
}

void FolderTreeModel::popLoginWindow()
{
    if (m_baseSlots)
        m_baseSlots->splash(false);
}

void FolderTreeModel::onTreeViewItemExpanded(QString folderId)
{
    qDebug() << " onTreeViewItemExpanded be called"
             << "folderId:" << folderId;
}

void FolderTreeModel::onTreeViewItemPress()
{
    qDebug() << " onTreeViewItemPress be called";
}

void FolderTreeModel::resetSubtrees(const QStringList &folderIds)
{
    beginResetModel();
    for (const QString &id : folderIds) {
        // Ids that are not found are skipped. A model reset, rather than row removals, makes
        // attached views rebuild.
        if (QTreeItem *item = findItem(id))
            item->removeChildren();
    }
    endResetModel();
}

qint64 FolderTreeModel::nextMergeStamp()
{
    // Stamps strictly increase even within one millisecond or when the clock goes back. For
    // example, a last stamp of 1000 with the clock at 1000 gives 1001, so a merge never takes a
    // node stamped earlier for one of its own.
    m_lastMergeStamp = qMax(QDateTime::currentMSecsSinceEpoch(), m_lastMergeStamp + 1);
    return m_lastMergeStamp;
}

bool FolderTreeModel::InsertFolderTreeItem(QTreeItem *pParentItem, SResFolderListAry &aryFolderList)
{
    if (!pParentItem)
        return false;
    const qint64 now = nextMergeStamp();
    qDebug() << "CallBack InsertFolderTreeItem curUpdateTime:" << now;

    const QString parentId = pParentItem->id();
    // This is first set from whether the reply is empty and corrected at the end once stale rows
    // are gone.
    pParentItem->setData(QTreeItem::HasChildrenColumn, !aryFolderList.isEmpty());
    // The index comes from the node itself: a look-up by id could find another node first.
    const QModelIndex parentIndex = indexOf(pParentItem);
    // In the non-asset tree, children of the kGroupDomain node become group top folders.
    const bool groupTop = !m_assetLibrary && parentId == kGroupDomain;

    for (int i = 0; i < aryFolderList.size(); ++i) {
        SResFolderList *entry = aryFolderList.at(i);
        // An existing child is matched by id and updated in place; it keeps its row.
        QTreeItem *node = pParentItem->findChildById(entry->id, QString());
        if (node) {
            node->setUpdateTime(now);
            node->setData(QTreeItem::SelectedColumn, false);
            node->setData(QTreeItem::NameColumn, entry->name);
            node->setData(QTreeItem::DomainTypeColumn, entry->domainType);
            node->setData(QTreeItem::HasChildrenColumn, entry->hasChildren);
            node->setData(QTreeItem::DomainIdColumn, entry->domainId);
            if (!m_assetLibrary)
                node->setGroupTopFolder(groupTop);
        } else {
            node = new QTreeItem(folderColumns(entry->name, entry->id, entry->domainType, entry->hasChildren,
                                               entry->domainId));
            if (!m_assetLibrary)
                node->setGroupTopFolder(groupTop);
            node->setUpdateTime(now);
            // Where the node lands: first, at i, or at i + 2 below a project's top folder.
            int position = 0;
            if (i > 0) {
                position = pParentItem->groupTopFolder() ? i + 2 : i;
                // The position is clamped to the end of the rows: with 3 children and i + 2 = 5 it
                // becomes 3.
                if (position > pParentItem->childCount())
                    position = pParentItem->childCount();
            }
            beginInsertRows(parentIndex, position, position);
            if (i == 0)
                pParentItem->prependChild(node);
            else
                pParentItem->insertChild(i, node);
            endInsertRows();
        }
        // Nested children in the reply are merged the same way one level down, under a newer stamp
        // of their own.
        if (entry->hasChildren && !entry->children.isEmpty())
            InsertFolderTreeItem(node, entry->children);
        // Reported where the node is, which is not row i below a project's top folder nor for
        // a folder found deeper in the subtree.
        const QModelIndex changed = indexOf(node);
        if (changed.isValid())
            emit dataChanged(changed, changed);
    }

    // Pruning runs only when there are more rows than entries. Then every row this merge did not
    // stamp is removed, except domain types 18 and 19. For example, 5 rows and 3 entries drop the
    // 2 unstamped rows.
    if (pParentItem->childCount() > aryFolderList.size()) {
        for (int row = 0; row < pParentItem->childCount();) {
            QTreeItem *child = pParentItem->child(row);
            const int type = child->domainType();
            if (type == 18 || type == 19 || child->updateTime() == now) {
                // The row advances only past a kept child, because a removal shifts the next child
                // into the same row.
                ++row;
                continue;
            }
            beginRemoveRows(parentIndex, row, row);
            qDebug() << "InsertFolderTreeItem removeOne fId:" << child->id() << " fName:" << child->name();
            pParentItem->removeChild(child);
            delete child;
            endRemoveRows();
        }
        // The flag follows the rows that are left, so kept rows of types 18 or 19 keep it true
        // even after an empty reply.
        pParentItem->setData(QTreeItem::HasChildrenColumn, pParentItem->childCount() > 0);
    }
    return pParentItem->data(QTreeItem::HasChildrenColumn).toBool();
}

QJsonArray FolderTreeModel::treeClickPath(QTreeItem *item) const
{
    QJsonArray path;
    for (QTreeItem *node = item; node && node != m_rootItem; node = node->parentItem()) {
        // Each name is padded with a space on both sides. The path is built root first, by
        // prepending while climbing.
        const QString padded = QLatin1Char(' ') + node->name() + QLatin1Char(' ');
        // Here each entry decides upload by its own domain type, whereas transeQModelIndexToJson
        // also counts the node's ancestors.
        const bool canUpload = m_assetLibrary || !isShareOrFavouriteType(node->domainType());
        path.prepend(QJsonObject{
            {QStringLiteral("id"), node->id()},
            {QStringLiteral("folderId"), node->id()},
            {QStringLiteral("originName"), padded},
            {QStringLiteral("folderName"), padded},
            {QStringLiteral("domainType"), node->domainType()},
            {QStringLiteral("domainId"), node->domainId()},
            {QStringLiteral("canUpload"), canUpload},
        });
    }
    return path;
}

QJsonObject FolderTreeModel::openedFolderPathEntry(int domainType, const QString &domainId, const QString &folderId,
                                                   const QString &folderName, const QString &linkResId) const
{
    const QString padded = QLatin1Char(' ') + folderName + QLatin1Char(' ');
    return QJsonObject{
        {QStringLiteral("id"), folderId},
        {QStringLiteral("domainId"), domainId},
        {QStringLiteral("originName"), padded},
        {QStringLiteral("folderName"), padded},
        {QStringLiteral("linkResId"), linkResId},
        {QStringLiteral("canUpload"), m_assetLibrary || !isShareOrFavouriteType(domainType)},
    };
}

bool FolderTreeModel::searchFolderResources(int domainType, QString folderId, QString folderName,
                                            QString linkFolderId, bool isAssetLib)
{
    // Without both shared objects this returns false and changes nothing.
    if (!sharedWebNet || !resInfoResultList)
        return false;
    // The descriptor is destroyed when this function returns.
    auto folder = std::make_unique<SResFolderList>();
    folder->domainType = domainType;
    folder->id = folderId;
    folder->name = folderName;
    folder->linkFolderId = linkFolderId;
    folder->isAssetLib = isAssetLib;

    // Earlier results are cleared and the folder is recorded as the latest before the request goes
    // out.
    clearResInfoList(*resInfoResultList);
    latestListFolderId = folderId;
    return sharedWebNet->LoadResInfo(QString(), false, QString(), folder.get(), resInfoResultList, QString(),
                                     QStringLiteral("全部"), QStringLiteral("created desc"), 0, 42);
}
