#include "folderrecords.h"

SResFolderList::SResFolderList()
    : created(QDateTime::currentDateTime())
{
}

SResFolderList::~SResFolderList()
{
    clearFolderList(children);
}

void clearFolderList(SResFolderListAry &list)
{
    // Take the nodes out first so a destructor never sees a half-emptied list.
    const SResFolderListAry nodes = list;
    list.clear();
    qDeleteAll(nodes);
}
