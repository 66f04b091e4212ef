#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

struct SResFolderList;

// Folders of one listing, in reply order. The list does not own the nodes; whoever built
// them frees them (a node frees its own children).
using SResFolderListAry = QList<SResFolderList *>;

// One platform folder. Also the folder record a listing request is made for. A node owns its
// children: destroying it destroys the whole subtree. Nodes are handled by pointer only.
struct SResFolderList
{
    SResFolderList();
    ~SResFolderList();
    Q_DISABLE_COPY(SResFolderList)

    QString id;
    QString domainId;
    QString name;
    QString linkFolderId;  // favourites entry: the folder it points to
    bool isAssetLib = false;
    int domainType = 0;
    int groupType = 0;
    QString groupId;
    QDateTime created;     // local time
    bool hasChildren = false;
    QString parentId;
    QString parentName;
    SResFolderListAry children;
    bool userCanOperate = true;
};

// Destroys every node of the list (with their subtrees) and empties it.
void clearFolderList(SResFolderListAry &list);

// Context of a folder load (request kinds 15 and 16), handed back with the reply.
struct SResFolderData
{
    SResFolderListAry list; // filled by the reply parser; the requester passes it empty
    QString parentId;
    QString parentName;
    int domainType = -1;
    bool shouldOpen = false;
};
Q_DECLARE_METATYPE(SResFolderData)
