#pragma once

#include "treeView/foldertreemodel.h"
#include "webnet.h"

// Folder tree of the asset library. Exposed to QML as "AssetTreeModel".
class AssetTreeModel : public FolderTreeModel
{
    Q_OBJECT
public:
    explicit AssetTreeModel(BaseSlotsClass *baseSlots, QObject *parent = nullptr);

    // A click on a node: the domain-type signal, the folder's first page, its children and the path bar.
    Q_INVOKABLE void onTreeViewItemClick(QString folderId);
    // A folder opened in the file list: one more path bar entry and its child folders.
    Q_INVOKABLE void onFolderClick(int domainType, QString domainId, QString folderId, QString folderName,
                                   QString linkResId);
    Q_INVOKABLE void expandItem(QModelIndex modelIndex);
    Q_INVOKABLE void refreshTreeByParentFolderId(QString parentFolderId, QString parentFolderName, bool shouldOpen);
    Q_INVOKABLE void refreshTreeByParentFolderId(QString parentFolderId, QString parentFolderName);
    Q_INVOKABLE void logout() override;
    // Asks again for the top level of the asset library when it has not come since the login.
    void loadMissingRoots() override;
    bool rootsLoaded() const override { return m_rootLoaded; }

public slots:
    // Builds the asset root and loads its first folder level for the logged-in user.
    void loginFinish();
    void LoadChildFolderFinished(SResFolderListAry &aryResFolderList, QString strParentId, bool shouldOpen);

private:
    // Asks for the folders below parentId; the top level, while it has not come, is told as asked.
    void askChildren(const QString &parentId, const QString &parentName, bool shouldOpen);

    WebNet m_folderLoadNet;  // folder loads of this tree only
    bool m_loggedIn = false;
    bool m_rootLoaded = false; // the top level came since the login
};
