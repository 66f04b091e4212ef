#include "treeView/qtreemodel.h"

#include "baseslotsclass.h"

QTreeModel::QTreeModel(BaseSlotsClass *baseSlots, QObject *parent)
    : FolderTreeModel(baseSlots, parent)
{
    connect(&m_folderLoadNet, &WebNet::LoadChildFolderFinished, this, &QTreeModel::LoadChildFolderFinished);
    connect(&m_folderSpaceNet, &WebNet::GetFolderSpaceFinished, this, &QTreeModel::GetFolderSpaceFinished);
    if (m_baseSlots)
        connect(m_baseSlots, &BaseSlotsClass::loginFinish, this, &QTreeModel::loginFinish);
    if (sharedWebNet) {
        connect(sharedWebNet, &WebNet::getCensorRuleRetSig, this, &QTreeModel::getCensorRuleRetSig);
        connect(sharedWebNet, &WebNet::submitCensorRetSig, this, &QTreeModel::submitCensorRetSig);
    }
}

void QTreeModel::logout()
{
    clearTree();
}

void QTreeModel::loginFinish()
{
}

void QTreeModel::LoadChildFolderFinished(SResFolderListAry &, QString, bool)
{
}

void QTreeModel::GetFolderSpaceFinished(double, double)
{
}

void QTreeModel::getCensorRuleRetSig(QJsonObject)
{
}

void QTreeModel::submitCensorRetSig(bool)
{
}
