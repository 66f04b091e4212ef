#pragma once

#include "treeView/foldertreemodel.h"
#include "webnet.h"

#include <QSet>

// Folder tree of the production library. Exposed to QML as "QTreeModel".
class QTreeModel : public FolderTreeModel
{
    Q_OBJECT
public:
    explicit QTreeModel(BaseSlotsClass *baseSlots, QObject *parent = nullptr);

    // A click on a node: the domain-type signal, the folder's first page, its space and the path bar.
    Q_INVOKABLE void onTreeViewItemClick(QString folderId);
    // A folder opened in the file list: one more path bar entry and its child folders.
    Q_INVOKABLE void onFolderClick(int domainType, QString domainId, QString folderId, QString folderName,
                                   QString linkResId);
    Q_INVOKABLE void expandItem(QModelIndex modelIndex);
    Q_INVOKABLE void refreshTreeByParentFolderId(QString parentFolderId, QString parentFolderName, bool shouldOpen);
    Q_INVOKABLE void refreshTreeByParentFolderId(QString parentFolderId, QString parentFolderName);
    // Reloads the public space or a project's folder, only where it was opened before.
    Q_INVOKABLE void refreshTreeByDomainTypeAndId(int domainType, QString domainId);
    // The storage line follows the folder the page shows: asks for the space of folderId unless
    // it was the folder asked for last; again asks all the same (its content changed). The
    // folder's node gives the domain type when the tree holds it, else domainType does.
    Q_INVOKABLE void showFolderSpace(QString folderId, int domainType, bool again = false);
    // The space of the folder shown got no answer for want of the platform (not a refusal):
    // askMissingFolderSpace asks for it again, once the platform answers.
    bool folderSpaceAwaitsPlatform() const { return m_spaceAwaitsPlatform; }
    void askMissingFolderSpace();
    Q_INVOKABLE void submitCensor(QString ruleCode, QString columnCode, QString columnName, QString resourceId);
    Q_INVOKABLE void logout() override;
    // Asks again for the top levels of 公共空间 and 项目空间 that have not come since the login.
    void loadMissingRoots() override;
    bool rootsLoaded() const override;

signals:
    // The storage line's folder space did not come for want of the platform.
    void folderSpaceMissing();

public slots:
    // Builds the domain roots and loads the first folder levels for the logged-in user.
    void loginFinish();
    void LoadChildFolderFinished(SResFolderListAry &aryResFolderList, QString strParentId, bool shouldOpen);
    // The space of folderId; dropped when the storage line has moved on to another folder.
    void GetFolderSpaceFinished(double nUsed, double nTol, QString folderId);
    void getCensorRuleRetSig(QJsonObject jsonResult);
    void submitCensorRetSig(bool success);

private:
    // Asks for the space of a folder, or clears the storage line for a folder without one of
    // its own; other domain types leave it unless clearOthers.
    void askFolderSpace(const QString &folderId, int domainType, bool clearOthers);
    // Asks for the folders below parentId; a top level that has not come is told as asked.
    void askChildren(int domainType, const QString &parentId, const QString &parentName, bool shouldOpen);
    static bool isRoot(const QString &folderId) { return folderId == kPublicDomain || folderId == kGroupDomain; }

    WebNet m_folderLoadNet;  // folder loads of this tree only
    WebNet m_folderSpaceNet; // folder space of this tree only
    QString m_spaceFolderId;
    int m_spaceDomainType = -1;
    bool m_spaceAwaitsPlatform = false;
    QString m_loginUserId;
    QSet<QString> m_rootsLoaded; // the roots whose top level came since the login
};
