/*
 * Nodes of the folder trees: each node holds its column values, an owned list of children and a
 * parent pointer that only the append, prepend and insert calls set. Deleting a node deletes its
 * whole subtree, while removeChild detaches a child without deleting it, so the caller then owns
 * that child. The update time and the children-loaded flag are only stored for the model; the
 * group-top-folder flag shifts insertChild.
 */
#include "treeView/treeitem.h"

// A node given a parent here but never appended reports row -1.
QTreeItem::QTreeItem(const QVector<QVariant> &data, QTreeItem *parent)
    : m_parent(parent)
    , m_itemData(data)
{
}

QTreeItem::~QTreeItem()
{
    // Each child's destructor deletes its own children in turn, so the whole subtree is freed.
    qDeleteAll(m_children);
}

void QTreeItem::appendChild(QTreeItem *child)
{
    child->m_parent = this;
    m_children.append(child);
}

void QTreeItem::prependChild(QTreeItem *child)
{
    child->m_parent = this;
    m_children.prepend(child);
}

void QTreeItem::insertChild(int row, QTreeItem *child)
{
    child->m_parent = this;
    // Under a project's top folder with three children, row 0 becomes position 2 and is inserted
    // there, while row 1 becomes 3, equal to the size, and is appended.
    const int position = m_groupTopFolder ? row + 2 : row;
    if (position < 0 || position >= m_children.size())
        m_children.append(child);
    else
        m_children.insert(position, child);
}

bool QTreeItem::removeChild(QTreeItem *child)
{
    // Only the first occurrence is removed, and the child's parent pointer still names this node.
    return m_children.removeOne(child);
}

void QTreeItem::removeChildren()
{
    // The list is cleared after the deletion, so no freed pointers remain in it.
    qDeleteAll(m_children);
    m_children.clear();
}

QTreeItem *QTreeItem::child(int row) const
{
    if (row < 0 || row >= m_children.size())
        return nullptr;
    return m_children.at(row);
}

int QTreeItem::childCount() const
{
    return m_children.size();
}

int QTreeItem::columnCount() const
{
    return m_itemData.size();
}

QVariant QTreeItem::data(int column) const
{
    if (column < 0 || column >= m_itemData.size())
        return QVariant();
    return m_itemData.at(column);
}

QVector<QVariant> QTreeItem::itemData() const
{
    return m_itemData;
}

bool QTreeItem::setData(int column, const QVariant &value)
{
    if (column < 0 || column >= m_itemData.size())
        return false;
    m_itemData[column] = value;
    return true;
}

QTreeItem *QTreeItem::parentItem() const
{
    return m_parent;
}

int QTreeItem::row() const
{
    if (!m_parent)
        return 0;
    // The search is linear in the sibling count.
    return m_parent->m_children.indexOf(const_cast<QTreeItem *>(this));
}

qint64 QTreeItem::updateTime() const
{
    return m_updateTime;
}

void QTreeItem::setUpdateTime(qint64 time)
{
    m_updateTime = time;
}

bool QTreeItem::groupTopFolder() const
{
    return m_groupTopFolder;
}

void QTreeItem::setGroupTopFolder(bool value)
{
    m_groupTopFolder = value;
}

bool QTreeItem::childrenLoaded() const
{
    return m_childrenLoaded;
}

void QTreeItem::setChildrenLoaded(bool value)
{
    m_childrenLoaded = value;
}

QTreeItem *QTreeItem::findChildById(const QString &folderId, const QString &folderName) const
{
    for (QTreeItem *child : m_children) {
        // A match deeper in an earlier child's subtree wins. Because id and name are tested
        // separately, a search for id 7 and name Docs returns the first node named Docs even when
        // its id is not 7.
        if (child->childCount() > 0) {
            if (QTreeItem *found = child->findChildById(folderId, folderName))
                return found;
        }
        if (!folderId.isEmpty() && child->data(IdColumn).toString() == folderId)
            return child;
        if (!folderName.isEmpty() && child->data(NameColumn).toString() == folderName)
            return child;
    }
    return nullptr;
}
