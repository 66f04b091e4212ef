#pragma once

#include "treeView/foldertreemodel.h"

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
};
