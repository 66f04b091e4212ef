#pragma once

#include <QQuickItem>
#include <QString>

// Searches the visual tree: items made by views and repeaters are not QObject children.
inline QQuickItem *itemNamed(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = itemNamed(child, name))
            return found;
    }
    return nullptr;
}
