#pragma once

#include <QQuickItem>
#include <QString>

#include <functional>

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

// The first visible item below root that test accepts, or null.
inline QQuickItem *shownItem(QQuickItem *root, const std::function<bool(QQuickItem *)> &test)
{
    if (!root)
        return nullptr;
    for (QQuickItem *child : root->childItems()) {
        if (child->isVisible() && test(child))
            return child;
        if (QQuickItem *found = shownItem(child, test))
            return found;
    }
    return nullptr;
}
