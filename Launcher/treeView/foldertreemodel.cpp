#include "treeView/foldertreemodel.h"

FolderTreeModel::FolderTreeModel(BaseSlotsClass *baseSlots, QObject *parent)
    : QAbstractItemModel(parent)
    , m_baseSlots(baseSlots)
    , m_rootItem(new TreeItem)
{
}

FolderTreeModel::~FolderTreeModel()
{
    delete m_rootItem;
}

TreeItem *FolderTreeModel::itemFor(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<TreeItem *>(index.internalPointer()) : m_rootItem;
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    TreeItem *child = itemFor(parent)->child(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex FolderTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return QModelIndex();
    TreeItem *parentItem = itemFor(child)->parent();
    if (!parentItem || parentItem == m_rootItem)
        return QModelIndex();
    return createIndex(parentItem->row(), 0, parentItem);
}

int FolderTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    return itemFor(parent)->childCount();
}

int FolderTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant FolderTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    return itemFor(index)->name;
}

void FolderTreeModel::clearTree()
{
    beginResetModel();
    m_rootItem->clearChildren();
    endResetModel();
}
