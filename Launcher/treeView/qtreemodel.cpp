#include "treeView/qtreemodel.h"

#include "baseslotsclass.h"

QTreeModel::QTreeModel(BaseSlotsClass *baseSlots, QObject *parent)
    : FolderTreeModel(baseSlots, parent)
{
    if (m_baseSlots)
        connect(m_baseSlots, &BaseSlotsClass::loginFinish, this, &QTreeModel::loginFinish);
}

void QTreeModel::logout()
{
    clearTree();
}

void QTreeModel::loginFinish()
{
}
