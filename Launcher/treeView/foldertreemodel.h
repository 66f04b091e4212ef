#pragma once

#include "treeView/treeitem.h"
#include "folderrecords.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QPersistentModelIndex>

class BaseSlotsClass;

// Item-model operations shared by the production and the asset-library folder trees. The model
// owns its invisible root and every node below it. Node pointers are the internal pointers of
// the model's indexes, so nodes are only added or removed inside the model's notifications.
class FolderTreeModel : public QAbstractItemModel
{
    Q_OBJECT
    // The top levels of the tree's spaces that have not come since the login: asked for and not
    // answered yet, or why the last ask got nothing (in the user's words). Both are empty once
    // every space's top level has come.
    Q_PROPERTY(bool rootsOnTheirWay READ rootsOnTheirWay NOTIFY rootsStateChanged)
    Q_PROPERTY(QString rootsFailure READ rootsFailure NOTIFY rootsStateChanged)
public:
    enum Roles { NodeSelectStateRole = Qt::UserRole + 1, NodeNameRole = Qt::UserRole + 2 };

    // Domain ids of the fixed roots.
    static const QString kGlobalDomain;
    static const QString kPersonDomain;
    static const QString kPublicDomain;
    static const QString kGroupDomain;
    static const QString kLibraryPublicDomain;

    FolderTreeModel(BaseSlotsClass *baseSlots, bool assetLibrary, QObject *parent = nullptr);
    ~FolderTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE QAbstractItemModel *model() { return this; }
    Q_INVOKABLE void setCurrentIndex(const QModelIndex &index);
    Q_INVOKABLE QModelIndex folderIdToModelIndex(QString folderId) const;
    // Ids from the top-level folder down to the leaf, joined with ","; empty when unknown.
    Q_INVOKABLE QString loadTreeIdsToRootByLeafId(QString leafFolderId) const;
    Q_INVOKABLE QJsonObject transeQModelIndexToJson(const QModelIndex &index) const;
    // The id of the project's top folder above groupFolderId.
    Q_INVOKABLE QString getGroupDomainId(QString groupFolderId) const;

    // Empties the loaded folders; the program restarts afterwards.
    Q_INVOKABLE virtual void logout() = 0;
    // The top levels of the tree's spaces that the login asks for: whether all have come since
    // the login, and the request again for those that have not.
    virtual bool rootsLoaded() const = 0;
    virtual void loadMissingRoots() = 0;
    bool rootsOnTheirWay() const;
    QString rootsFailure() const { return rootsLoaded() ? QString() : m_rootsFailure; }
    Q_INVOKABLE void clearUserInfo();
    Q_INVOKABLE void popLoginWindow();
    Q_INVOKABLE void onTreeViewItemExpanded(QString folderId);
    Q_INVOKABLE void onTreeViewItemPress();

    // Lists the first page of a folder into the shared result list; false when nothing was sent.
    static bool searchFolderResources(int domainType, QString folderId, QString folderName, QString linkFolderId,
                                      bool isAssetLib);

    QTreeItem *rootItem() const { return m_rootItem; }

signals:
    void initTree();
    void clickTreeDomainTypeSig(int domainType, QString folderId, QString domainId);
    void openFolder(QModelIndex index);
    void folderSpaceSig(double used, double total);
    // The storage line's folder has another space than the one shown: it is asked for, or it
    // could not be had (reason in the user's words).
    void folderSpaceWaiting();
    void folderSpaceFailed(QString reason);
    // The top level of a space did not come (no answer, an error, or one that cannot be read).
    void rootsMissing();
    void rootsStateChanged();

public slots:
    // Merges one reply level into pParentItem; true when the parent has children afterwards.
    bool InsertFolderTreeItem(QTreeItem *pParentItem, SResFolderListAry &aryFolderList);

protected:
    static QVector<QVariant> folderColumns(const QString &name, const QString &id, int domainType, bool hasChildren,
                                           const QString &domainId);
    static bool isShareOrFavouriteType(int domainType);

    // A load of the top level of a space goes out while it has not come since the login; a load
    // of it ended, with why it got nothing when the top level is still missing. The login
    // starts afresh.
    void rootAsked(const QString &rootId);
    void rootAskEnded(const QString &rootId, const QString &failure = QString());
    void forgetRootsState();

    QTreeItem *itemFor(const QModelIndex &index) const;
    QModelIndex indexOf(QTreeItem *item) const;
    QTreeItem *findItem(const QString &folderId) const;
    // The node a click in the tree view names; null (and logged) when there is none.
    QTreeItem *clickedItem(const QString &folderId) const;
    void fillRoleNames();
    // Empties the subtree of each node found, inside the model's reset notifications.
    void resetSubtrees(const QStringList &folderIds);
    // Path bar entries from the top-level ancestor down to item, for a tree click.
    QJsonArray treeClickPath(QTreeItem *item) const;
    // Path bar entry of a folder opened in the file list.
    QJsonObject openedFolderPathEntry(int domainType, const QString &domainId, const QString &folderId,
                                      const QString &folderName, const QString &linkResId) const;

    BaseSlotsClass *m_baseSlots = nullptr;
    QTreeItem *m_rootItem = nullptr;

private:
    // Stamp of one merge pass: milliseconds since the epoch, strictly increasing, so that two
    // passes within one millisecond still tell their nodes apart.
    qint64 nextMergeStamp();

    const bool m_assetLibrary;
    QHash<int, QByteArray> m_roleNames;
    QPersistentModelIndex m_currentIndex;
    qint64 m_lastMergeStamp = 0;
    QHash<QString, int> m_rootAsks; // loads of missing top levels on their way, by space
    QString m_rootsFailure;
};
