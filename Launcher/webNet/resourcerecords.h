#pragma once

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

// One item of a listing or search page.
struct RESOURCE_INFO
{
    QString id;
    QString rootId;
    int status = 0;
    QString resourceId;
    QString fullPathId;
    bool hasResourceLink = false;
    QString linkResId;      // resource-link listing: the linked resource
    QString name;
    QString fullPathName;
    QString ccid;
    QString created;
    QString ccType;
    QString creatorId;
    QString creatorName;
    QString source;
    QString iconUrl;
    QString scoreIconUrl;   // best-matching shot of a text-vector search
    double score = 0;
    int fileStatus = 0;
    double inpoint = 0;
    double outpoint = 0;
    int standardRate = 25;
    int standardScale = 1;
    double usedSpace = 0;
    double resLength = 0;
    bool isFavoritesRes = false;
    QString listTime;       // shown when created is empty
    int realDomainType = -1;
    int domainType = -1;
    int type = 0;
    QString postfix;
    QString folderId;
    QString domainId;
    bool hasMultiMainFile = false;
    // {"fileName", "fileType", "streamMediaPath", "uncPath", "isMain", "width", "height"}
    QList<QJsonObject> fileEntries;
};

// One page of records. The records belong to the list's owner, who frees them with
// clearResInfoList.
using SResInfoAry = QList<RESOURCE_INFO *>;

// Destroys every record of the list and empties it.
void clearResInfoList(SResInfoAry &list);

// Context of a listing (request kinds 18 and 19), handed back with the reply.
struct SResData
{
    SResInfoAry *list = nullptr; // the list to fill
    QString folderId;
    int domainType = -1;
    bool isAssetLib = false;
    bool isPicSearch = false;
    bool isQueryVectorTextSearch = false;
    quint64 listingSerial = 0; // order of sending among the listings into the list; 0: not tracked
};
Q_DECLARE_METATYPE(SResData)
