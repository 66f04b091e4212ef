#pragma once

#include "treeView/foldertreemodel.h"
#include "webnet.h"

// Folder tree of the asset library. Exposed to QML as "AssetTreeModel".
class AssetTreeModel : public FolderTreeModel
{
    Q_OBJECT
public:
    explicit AssetTreeModel(BaseSlotsClass *baseSlots, QObject *parent = nullptr);

public slots:
    // Builds the domain roots and loads the first folder levels for the logged-in user.
    void loginFinish();
    void LoadChildFolderFinished(SResFolderListAry &aryResFolderList, QString strParentId, bool shouldOpen);

private:
    WebNet m_folderLoadNet; // folder loads of this tree only
};
