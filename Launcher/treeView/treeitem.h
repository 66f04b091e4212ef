#pragma once

#include <QList>
#include <QString>

// One folder node of a folder tree. A node owns its children.
class TreeItem
{
public:
    explicit TreeItem(TreeItem *parent = nullptr) : m_parent(parent) {}
    ~TreeItem() { qDeleteAll(m_children); }
    TreeItem(const TreeItem &) = delete;
    TreeItem &operator=(const TreeItem &) = delete;

    TreeItem *parent() const { return m_parent; }
    const QList<TreeItem *> &children() const { return m_children; }
    TreeItem *child(int row) const { return m_children.value(row); }
    int childCount() const { return m_children.size(); }
    int row() const { return m_parent ? m_parent->m_children.indexOf(const_cast<TreeItem *>(this)) : 0; }

    // Takes ownership of child.
    void appendChild(TreeItem *child)
    {
        child->m_parent = this;
        m_children.append(child);
    }
    void clearChildren()
    {
        qDeleteAll(m_children);
        m_children.clear();
    }

    QString id;
    QString domainId;
    QString name;
    int domainType = 0;
    bool hasChildren = false;

private:
    TreeItem *m_parent = nullptr;
    QList<TreeItem *> m_children;
};
