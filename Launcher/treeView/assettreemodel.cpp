#include "treeView/assettreemodel.h"

#include "baseslotsclass.h"

AssetTreeModel::AssetTreeModel(BaseSlotsClass *baseSlots, QObject *parent)
    : FolderTreeModel(baseSlots, parent)
{
    connect(&m_folderLoadNet, &WebNet::LoadChildFolderFinished, this, &AssetTreeModel::LoadChildFolderFinished);
    if (m_baseSlots)
        connect(m_baseSlots, &BaseSlotsClass::loginFinish, this, &AssetTreeModel::loginFinish);
}

void AssetTreeModel::loginFinish()
{
}

void AssetTreeModel::LoadChildFolderFinished(SResFolderListAry &, QString, bool)
{
}
