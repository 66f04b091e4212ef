#pragma once

#include "treeView/treeitem.h"

#include <QAbstractItemModel>

class BaseSlotsClass;

// Item-model plumbing over a tree of TreeItem nodes, shared by the production and the asset
// library folder trees. The model owns its root item and everything below it.
class FolderTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit FolderTreeModel(BaseSlotsClass *baseSlots, QObject *parent = nullptr);
    ~FolderTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

protected:
    TreeItem *itemFor(const QModelIndex &index) const;
    // Removes every folder below the root.
    void clearTree();

    BaseSlotsClass *m_baseSlots = nullptr;
    TreeItem *m_rootItem = nullptr;
};
