#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>

// One node of a folder tree. A node owns its children; it is not registered with its parent
// by the constructor, only by the append and insert calls.
//
// Columns of a folder node: 0 selection state (bool), 1 name, 2 folder id, 3 domain type (int),
// 4 has-children flag (bool), 5 domain id. A model's invisible root has three columns.
class QTreeItem
{
public:
    enum Column { SelectedColumn = 0, NameColumn, IdColumn, DomainTypeColumn, HasChildrenColumn, DomainIdColumn };

    explicit QTreeItem(const QVector<QVariant> &data, QTreeItem *parent = nullptr);
    ~QTreeItem();
    QTreeItem(const QTreeItem &) = delete;
    QTreeItem &operator=(const QTreeItem &) = delete;

    void appendChild(QTreeItem *child);
    void prependChild(QTreeItem *child);
    // Inserts at row, or at row + 2 below a project's top folder (its two group-share nodes
    // stay first); a position past the end appends.
    void insertChild(int row, QTreeItem *child);
    // Detaches the child without deleting it.
    bool removeChild(QTreeItem *child);
    // Deletes every descendant.
    void removeChildren();

    QTreeItem *child(int row) const;
    int childCount() const;
    int columnCount() const;
    QVariant data(int column) const;
    QVector<QVariant> itemData() const;
    bool setData(int column, const QVariant &value);
    QTreeItem *parentItem() const;
    // Position in the parent's children; 0 without a parent, -1 when the parent does not list it.
    int row() const;

    qint64 updateTime() const;
    void setUpdateTime(qint64 time);
    bool groupTopFolder() const;
    void setGroupTopFolder(bool value);
    bool childrenLoaded() const;
    void setChildrenLoaded(bool value);

    // Depth-first search below this node: a child's subtree is searched before the child
    // itself. Matches by id (column 2) or by name (column 1) where those are not empty.
    QTreeItem *findChildById(const QString &folderId, const QString &folderName) const;

    // Convenience readers of the folder columns.
    QString id() const { return data(IdColumn).toString(); }
    QString name() const { return data(NameColumn).toString(); }
    int domainType() const { return data(DomainTypeColumn).toInt(); }
    QString domainId() const { return data(DomainIdColumn).toString(); }

private:
    QTreeItem *m_parent = nullptr;
    QList<QTreeItem *> m_children;
    QVector<QVariant> m_itemData;
    qint64 m_updateTime = 0;
    bool m_groupTopFolder = false;
    bool m_childrenLoaded = false;
};
