#pragma once

#include "treeView/foldertreemodel.h"
#include "webnet.h"

// Folder tree of the production library. Exposed to QML as "QTreeModel".
class QTreeModel : public FolderTreeModel
{
    Q_OBJECT
public:
    explicit QTreeModel(BaseSlotsClass *baseSlots, QObject *parent = nullptr);

    Q_INVOKABLE QObject *model() { return this; }
    // Clears the production folder tree.
    Q_INVOKABLE void logout();

public slots:
    // Builds the domain roots and loads the first folder levels for the logged-in user.
    void loginFinish();
    void LoadChildFolderFinished(SResFolderListAry &aryResFolderList, QString strParentId, bool shouldOpen);
    void GetFolderSpaceFinished(double nUsed, double nTol);
    void getCensorRuleRetSig(QJsonObject jsonResult);
    void submitCensorRetSig(bool success);

private:
    WebNet m_folderLoadNet;  // folder loads of this tree only
    WebNet m_folderSpaceNet; // folder space of this tree only
};
