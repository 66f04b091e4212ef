/*
 * Builds and sends the library view's resource listings and tracks which listing into each result
 * list is the newest. LoadResInfo numbers each request by result list and records how to repeat
 * it. It then picks a request by the folder's domainType: resource links, share searches,
 * group-share ids, a domain search or a plain folder listing. It starts that request with an
 * SResData context carrying the list and the serial, and isNewestListing compares that serial with
 * the newest one. A listing of all spaces asked for before spacesArrived is kept and repeated once
 * the spaces are known, and a listing marked by listingAwaitsPlatform can be repeated by
 * askNewestListingAgain; forgetSpaces drops both.
 */
#include "webnet.h"

#include "global.h"
#include "listingutil.h"

#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QPointer>

#include <functional>
#include <utility>

using namespace listingutil;

namespace {

// Stripped from picture data before it goes into a request; QString::remove takes out every
// occurrence.
const QString kPngPrefix = QStringLiteral("data:image/png;base64,");
// The filter name that createSearchResRequest treats as no kind filter. It is not in kindNumber's
// table, so elsewhere it counts as an unknown kind.
const QString kAllKinds = QStringLiteral("全部");
const QString kNewestFirst = QStringLiteral("created desc");

// Kind names of the library's filter and the platform's kind number of each.
int kindNumber(const QString &resTypeName, bool *known)
{
    static const QHash<QString, int> kinds{
        {QStringLiteral("视音频"), 0}, {QStringLiteral("音频"), 1}, {QStringLiteral("图片"), 3},
        {QStringLiteral("文档"), 4},   {QStringLiteral("文件夹"), 7}, {QStringLiteral("图书"), 17},
        {QStringLiteral("其他"), 100},
    };
    // An unknown name also yields 100, the same number as the table's 100 entry, and only *known
    // tells them apart. For example, CreateResLinkRequest sends resourceType=100 for that entry
    // but the full kind list for an unknown name.
    const auto it = kinds.constFind(resTypeName);
    *known = it != kinds.constEnd();
    return *known ? it.value() : 100;
}

// Two groups carrying the keyword, one on CONTENT with logic 1 and one on TAGUNION with no logic
// field. They are wrapped in one conditionGroups object, ready to append to an outer group list.
QJsonObject keywordGroups(const QString &keyword)
{
    const QJsonArray groups{
        QJsonObject{{QStringLiteral("conditions"), QJsonArray{condition(QStringLiteral("CONTENT"), QJsonValue(), keyword)}},
                    {QStringLiteral("logic"), 1}},
        QJsonObject{{QStringLiteral("conditions"), QJsonArray{condition(QStringLiteral("TAGUNION"), QJsonValue(), keyword)}}},
    };
    return QJsonObject{{QStringLiteral("conditionGroups"), groups}};
}

// The newest listing asked for, per result list (GUI thread only).
quint64 s_listingCounter = 0;
// Keyed by the result list's address. Only this file reaches the table, and it only inserts, so a
// list keeps its newest serial for the life of the program.
QHash<const SResInfoAry *, quint64> &newestListing()
{
    static QHash<const SResInfoAry *, quint64> newest;
    return newest;
}

// The listing of all spaces asked for before the user's spaces were known.
struct HeldListing
{
    // The held listing is repeated only if this is still the newest serial for list.
    quint64 serial = 0;
    const SResInfoAry *list = nullptr;
    // Re-issues the listing; empty when nothing is held.
    std::function<void()> send;
};

// Set by spacesArrived and cleared by forgetSpaces. While it is false, LoadResInfo holds any
// listing of all domain-3 spaces.
bool s_spacesKnown = false;
// One slot only: a newer held listing replaces the older one.
HeldListing &heldListing()
{
    static HeldListing held;
    return held;
}

// The newest listing into each result list as it was asked for, so that one that got no page
// for want of the platform can be asked for again as it was.
struct AskedListing
{
    quint64 serial = 0;
    // Set by listingAwaitsPlatform when a reply for this very serial is reported as having no
    // page.
    bool awaitsPlatform = false;
    bool isAssetLib = false;
    // Repeats the request with the arguments first given. It returns false if the WebNet is gone
    // or LoadResInfo refuses.
    std::function<bool()> send;
};

QHash<const SResInfoAry *, AskedListing> &askedListings()
{
    static QHash<const SResInfoAry *, AskedListing> asked;
    return asked;
}

} // namespace

void WebNet::spacesArrived()
{
    s_spacesKnown = true;
    // std::exchange empties the slot before sending, so the listing goes out at most once even
    // though send re-enters LoadResInfo. A held listing that is no longer the newest for its list
    // is dropped.
    const HeldListing held = std::exchange(heldListing(), HeldListing());
    if (held.send && newestListing().value(held.list) == held.serial)
        held.send();
}

void WebNet::forgetSpaces()
{
    // Drops the held listing and every recorded listing, so nothing asked for under the old spaces
    // can be repeated. The newest serials stay.
    s_spacesKnown = false;
    heldListing() = HeldListing();
    askedListings().clear();
}

void WebNet::listingAwaitsPlatform(const SResData &data, bool isAssetLib)
{
    const auto it = askedListings().find(data.list);
    // A report whose serial is no longer the one recorded for its list changes nothing.
    if (it == askedListings().end() || it->serial != data.listingSerial)
        return;
    it->awaitsPlatform = true;
    it->isAssetLib = isAssetLib;
}

bool WebNet::newestListingAwaitsPlatform(const SResInfoAry *list, bool *isAssetLib)
{
    const auto it = askedListings().constFind(list);
    // Also false once a newer listing has been numbered for the list, even if the recorded one
    // still awaits the platform. isAssetLib may be null.
    if (it == askedListings().constEnd() || !it->awaitsPlatform || it->serial != newestListing().value(list))
        return false;
    if (isAssetLib)
        *isAssetLib = it->isAssetLib;
    return true;
}

bool WebNet::askNewestListingAgain(const SResInfoAry *list)
{
    if (!newestListingAwaitsPlatform(list))
        return false;
    // Asking again numbers a new listing, which takes this one's place.
    const std::function<bool()> send = askedListings().value(list).send;
    return send && send();
}

quint64 WebNet::noteNewListing(const SResInfoAry *list)
{
    // Pre-incrementing makes the first serial 1, so 0 is never issued.
    const quint64 serial = ++s_listingCounter;
    newestListing().insert(list, serial);
    return serial;
}

bool WebNet::isNewestListing(const SResData &data)
{
    // Serial 0 marks a context outside this numbering and always counts as the newest.
    return data.listingSerial == 0 || newestListing().value(data.list) == data.listingSerial;
}

// Returns false when it refuses a listing: no folder or list, an id containing _MY_SHARE,
// _GROUP_DOMAIN_, or a group share with no ids. It returns true when a request was started, and
// also for domain 13, which sends nothing.
bool WebNet::LoadResInfo(QString picBase64, bool useKeywordsSearch, QString searchResourceIds, SResFolderList *folder,
                         SResInfoAry *resultList, QString keyword, QString resTypeName, QString orderBy, int page,
                         int pageSize)
{
    if (!folder || !resultList) {
        qWarning() << "LoadResInfo without a folder record or a result list";
        return false;
    }
    // Numbered when asked for, not when sent: the share lookups below wait in a nested loop,
    // during which the user may already have asked for another page.
    const quint64 serial = noteNewListing(resultList);
    {
        // As asked for: the favourites link below changes the record.
        const QPointer<WebNet> self(this);
        const QString folderId = folder->id;
        const QString folderName = folder->name;
        const QString linkFolderId = folder->linkFolderId;
        const int domainType = folder->domainType;
        const bool isAssetLib = folder->isAssetLib;
        // The repeat builds a fresh folder record from the copies, empties the result list and
        // calls LoadResInfo again, which numbers a new serial and overwrites this entry. It keeps
        // resultList as a raw pointer, so the list must still exist whenever the repeat runs.
        askedListings()[resultList] = {serial, false, isAssetLib, [=]() -> bool {
                                           if (!self)
                                               return false;
                                           SResFolderList again;
                                           again.id = folderId;
                                           again.name = folderName;
                                           again.linkFolderId = linkFolderId;
                                           again.domainType = domainType;
                                           again.isAssetLib = isAssetLib;
                                           clearResInfoList(*resultList);
                                           return self->LoadResInfo(picBase64, useKeywordsSearch,
                                                                    searchResourceIds, &again, resultList, keyword,
                                                                    resTypeName, orderBy, page, pageSize);
                                       }};
    }
    // The listing is still sent at once below. Holding it only adds one more send when
    // spacesArrived runs, provided it is still the newest by then.
    if (!s_spacesKnown && folder->domainType == 3
        && (folder->id.isEmpty() || folder->id == QLatin1String("_GLOBAL_DOMAIN_"))) {
        const QPointer<WebNet> self(this);
        const QString folderId = folder->id;
        const QString folderName = folder->name;
        const bool isAssetLib = folder->isAssetLib;
        // Only the fields a domain-3 listing reads are copied; linkFolderId stays empty.
        heldListing() = {serial, resultList, [=] {
                             if (!self)
                                 return;
                             SResFolderList again;
                             again.domainType = 3;
                             again.id = folderId;
                             again.name = folderName;
                             again.isAssetLib = isAssetLib;
                             clearResInfoList(*resultList);
                             self->LoadResInfo(picBase64, useKeywordsSearch, searchResourceIds, &again, resultList,
                                               keyword, resTypeName, orderBy, page, pageSize);
                         }};
    }

    // Link folders (and the favourites root) are listed through their resource links.
    if (folder->domainType == 16 || (folder->domainType == 17 && folder->linkFolderId.isEmpty())) {
        // Such ids get no request and a false result.
        if (folder->id.contains(QLatin1String("_MY_SHARE")))
            return false;
        QString path;
        CreateResLinkRequest(folder->id, folder->domainType, resTypeName, loginUserId(), loginTenantId(), path, page,
                             pageSize);
        qDebug() << "LoadResInfo" << path;
        // The link context carries only list, folder, domain and serial, with no isAssetLib or
        // search flags.
        SResData data;
        data.list = resultList;
        data.folderId = folder->id;
        data.domainType = folder->domainType;
        data.listingSerial = serial;
        startRequest(VUN_RES_LINK_LOAD_API, Verb::Get, hostAddress + QLatin1Char('/') + path, QString(),
                     new QVariant(QVariant::fromValue(data)), 30000);
        return true;
    }
    if (folder->domainType == 13) // the share root lists nothing of its own
        return true;
    if (folder->id == QLatin1String("_GROUP_DOMAIN_"))
        return false;

    QString body;
    // Share folders: 14 asks the share lookup for type 1 and 15 for type 0, in a blocking call.
    if (folder->domainType == 14 || folder->domainType == 15) {
        const QJsonObject shares = getUserShareFolderIds(folder->domainType == 14 ? 1 : 0);
        createResShareSearchRequest(folder->domainType, shares, page, pageSize, body);
    } else {
        QString idList;
        // Group shares are listed by resource ids, and with no ids the listing is refused.
        if (folder->domainType == 18 || folder->domainType == 19) {
            idList = getGroupShareResourceIds(folder->id);
            if (idList.isEmpty())
                return false;
        } else if (folder->domainType == 17) {
            // A favourites entry pointing to a folder: list that folder as a search.
            latestListFolderId = folder->linkFolderId;
            // This rewrites the caller's record, so afterwards it names the linked folder with
            // domainType -1, and the body and the context below use those values. Since -1 is not
            // 3, CreateResInfoRequest builds the body.
            folder->id = folder->linkFolderId;
            folder->domainType = -1;
        }
        if (folder->domainType == 3)
            createSearchResRequest(folder->id, picBase64, useKeywordsSearch, searchResourceIds, body, keyword,
                                   resTypeName, orderBy, page, pageSize);
        else
            CreateResInfoRequest(picBase64, useKeywordsSearch, searchResourceIds, idList, folder->id,
                                 folder->domainType, keyword, resTypeName, loginUserId(), loginTenantId(), orderBy,
                                 body, page, pageSize, folder->isAssetLib);
    }

    qDebug() << "---LoadResInfo strRequest---" << body;
    SResData data;
    data.list = resultList;
    data.folderId = folder->id;
    data.domainType = folder->domainType;
    data.isAssetLib = folder->isAssetLib;
    // isPicSearch whenever picture data is given; vector text search when there is no picture and
    // keyword search is off.
    data.isPicSearch = !picBase64.isEmpty();
    data.isQueryVectorTextSearch = picBase64.isEmpty() && !useKeywordsSearch;
    data.listingSerial = serial;
    startRequest(RES_SEARCH, Verb::PostJson, platformUrl(QStringLiteral("%1/resourcemanagerservice/api/search")), body,
                 new QVariant(QVariant::fromValue(data)), 90000);
    return true;
}

void WebNet::CreateResLinkRequest(QString folderId, int domainType, QString resTypeName, QString userId,
                                  QString tenantId, QString &path, int page, int pageSize)
{
    bool known = false;
    const int kind = kindNumber(resTypeName, &known);
    // Example: page 2, pageSize 50 and a known kind 3 give start=100&limit=50&resourceType=3 with
    // no type parameter. An unknown name such as kAllKinds gives the full kind list, plus type=1
    // for domain 17 or type=2 for domain 16.
    const QString resourceType = known ? QString::number(kind) : QStringLiteral("0,1,3,4,7,17,100");

    // One pass of arg(): an encoded value may hold "%1"-like text that must stay as it is.
    QString query = QStringLiteral("userId=%1&folderId=%2&start=%3&limit=%4&needFileInfo=1&needResourceInfo=1"
                                   "&tenantId=%5&resourceType=%6")
                        .arg(urlValue(userId), urlValue(folderId), QString::number(qint64(page) * pageSize),
                             QString::number(pageSize), urlValue(tenantId), resourceType);
    // Only the whole list of kinds tells favourites (1) from other link folders (2).
    if (!known && (domainType == 17 || domainType == 16))
        query += QStringLiteral("&type=") + QString::number(domainType == 17 ? 1 : 2);
    path = QStringLiteral("vun/api/user/folder/resourceLink?") + query;
}

void WebNet::CreateResInfoRequest(QString picBase64, bool useKeywordsSearch, QString searchResourceIds,
                                  QString idList, QString folderId, int domainType, QString keyword,
                                  QString resTypeName, QString userId, QString tenantId, QString orderBy,
                                  QString &body, int page, int pageSize, bool isAssetLib)
{
    qDebug() << "CreateResInfoRequest nDomainType:" << domainType << " isAssetLib:" << isAssetLib
             << " strResourcType:" << resTypeName;
    // picBase64 is a copy, so the caller's text keeps its prefix.
    picBase64.remove(kPngPrefix);
    const bool groupShare = domainType == 18 || domainType == 19;

    QJsonObject request;
    QJsonArray conditions;
    // Asset-library and group-share listings leave out this DOMAINID condition.
    if (!isAssetLib && !groupShare)
        conditions.append(condition(QStringLiteral("DOMAINID"), 1, QStringLiteral("LIBRARY_PUBLIC_DOMAIN_")));

    if (!picBase64.isEmpty()) {
        searchResourceIds.clear(); // a picture search is never restricted to ids
        request.insert(QStringLiteral("queryVectorSort"), QStringLiteral("knn"));
        request.insert(QStringLiteral("queryVectorImageData"), picBase64);
    }

    bool notResTypeCondition = true;
    // An id list replaces the kind filter: no TYPE condition is added and notResTypeCondition
    // stays true.
    if (!idList.isEmpty()) {
        conditions.append(condition(QStringLiteral("ID"), QStringLiteral("5"), idList));
    } else {
        bool known = false;
        const int kind = kindNumber(resTypeName, &known);
        if (known) {
            conditions.append(condition(QStringLiteral("TYPE"), QJsonValue(), QString::number(kind)));
            notResTypeCondition = false;
        }
    }
    qDebug() << "notResTypeCondition:" << notResTypeCondition;

    // Group shares get no folder scope; the ID condition alone selects them.
    if (!groupShare) {
        // A search or a kind filter looks below the folder; a plain listing only into it.
        const bool belowFolder = !picBase64.isEmpty() || !keyword.isEmpty() || !searchResourceIds.isEmpty()
            || !notResTypeCondition;
        if (belowFolder)
            conditions.append(condition(QStringLiteral("ID"), QStringLiteral("1"), folderId));
        // Prepended so the scope is the first condition. A plain listing with all kinds and no
        // keyword starts with FOLDERID folderId. With a keyword, even one meant for vector search,
        // it starts with FULLPATH folderId and also gains an ID condition on folderId.
        conditions.prepend(condition(belowFolder ? QStringLiteral("FULLPATH") : QStringLiteral("FOLDERID"),
                                     QJsonValue(), folderId));
    }

    appendFixedExclusions(conditions);

    // Ids narrow the search and force newest-first order, overriding the caller's orderBy.
    if (!searchResourceIds.isEmpty()) {
        qDebug() << "searchResIdSize:" << searchResourceIds.split(QLatin1Char(',')).size();
        conditions.append(condition(QStringLiteral("RESOURCEID"), 5, searchResourceIds));
        orderBy = kNewestFirst;
    }

    // With keyword search on and an empty keyword, neither keyword groups nor a vector text value
    // are sent.
    if (useKeywordsSearch && !keyword.isEmpty())
        request.insert(QStringLiteral("conditionGroups"), QJsonArray{keywordGroups(keyword)});
    // With neither a picture nor keyword search, the keyword becomes a vector text query, even
    // when it is empty.
    if (picBase64.isEmpty() && !useKeywordsSearch) {
        request.insert(QStringLiteral("queryVectorSort"), QStringLiteral("knn"));
        request.insert(QStringLiteral("queryVectorTextValue"), keyword);
    }
    if (orderBy.isEmpty())
        orderBy = kNewestFirst;

    request.insert(QStringLiteral("conditions"), conditions);
    request.insert(QStringLiteral("limit"), pageSize);
    request.insert(QStringLiteral("logRecord"), true);
    request.insert(QStringLiteral("needFileInfo"), true);
    request.insert(QStringLiteral("needHightLight"), false);
    request.insert(QStringLiteral("needMetadataInfo"), false);
    request.insert(QStringLiteral("needResourceLink"), true);
    request.insert(QStringLiteral("needSummary"), false);
    request.insert(QStringLiteral("onlySearchPublishObject"), false);
    request.insert(QStringLiteral("orderBy"), orderBy);
    request.insert(QStringLiteral("searchAclType"), QStringLiteral("list"));
    request.insert(QStringLiteral("searchInFile"), false);
    request.insert(QStringLiteral("start"), qint64(page) * pageSize);
    // An empty tenantId leaves the key out instead of sending it empty.
    if (!tenantId.isEmpty())
        request.insert(QStringLiteral("tenantId"), tenantId);
    request.insert(QStringLiteral("userId"), userId);
    body = jsonText(request);
}

// Builds the domain-wide search used for domain 3. With kAllKinds the scope is FULLPATH when there
// is a keyword, ids or a picture, and FOLDERID otherwise; with any other kind it is FULLPATH for a
// specific folder and DOMAINID otherwise. The scope value is folderId for a specific folder and
// domainIds otherwise, so a named kind over _GLOBAL_DOMAIN_ gives DOMAINID over domainIds.
void WebNet::createSearchResRequest(QString folderId, QString picBase64, bool useKeywordsSearch,
                                    QString searchResourceIds, QString &body, QString keyword, QString resTypeName,
                                    QString orderBy, int page, int pageSize)
{
    picBase64.remove(kPngPrefix);
    const bool specificFolder = !folderId.isEmpty() && folderId != QLatin1String("_GLOBAL_DOMAIN_");
    const bool allKinds = resTypeName == kAllKinds;

    QString scopeField;
    if (allKinds)
        scopeField = (!keyword.isEmpty() || !searchResourceIds.isEmpty() || !picBase64.isEmpty())
                         ? QStringLiteral("FULLPATH")
                         : QStringLiteral("FOLDERID");
    else
        scopeField = specificFolder ? QStringLiteral("FULLPATH") : QStringLiteral("DOMAINID");

    QJsonArray groups;
    const QJsonObject scope{{QStringLiteral("conditions"),
                             QJsonArray{condition(scopeField, 5, specificFolder ? folderId : domainIds)}}};
    groups.append(QJsonObject{{QStringLiteral("conditionGroups"), QJsonArray{scope}}});
    if (!allKinds) {
        bool known = false;
        // known is not checked here, so an unknown kind name searches TYPE 100.
        const QJsonObject kind{
            {QStringLiteral("conditions"),
             QJsonArray{condition(QStringLiteral("TYPE"), QJsonValue(), kindNumber(resTypeName, &known))}},
            {QStringLiteral("logic"), 1}};
        groups.append(QJsonObject{{QStringLiteral("conditionGroups"), QJsonArray{kind}}});
    }
    if (useKeywordsSearch && !keyword.isEmpty())
        groups.append(keywordGroups(keyword));

    // A fixed set of conditions on DOMAINID, CCTYPE, RESOURCETYPE and CCID goes into every request
    // built here.
    QJsonArray conditions;
    conditions.append(condition(QStringLiteral("DOMAINID"), 1, QStringLiteral("LIBRARY_PUBLIC_DOMAIN_")));
    for (const char *ccType : {"片段", "场景", "镜头", "画面"})
        conditions.append(condition(QStringLiteral("CCTYPE"), 1, QString::fromUtf8(ccType)));
    // The extra ID condition goes only with a FULLPATH scope on a specific folder.
    if (specificFolder && scopeField == QLatin1String("FULLPATH"))
        conditions.append(condition(QStringLiteral("ID"), QStringLiteral("1"), folderId));
    // Ids are used only without a picture, yet they still count when the scope above is chosen.
    if (picBase64.isEmpty() && !searchResourceIds.isEmpty()) {
        conditions.append(condition(QStringLiteral("RESOURCEID"), 5, searchResourceIds));
        orderBy = kNewestFirst;
    }
    conditions.append(condition(QStringLiteral("RESOURCETYPE"), 1, QStringLiteral("6")));
    conditions.append(condition(QStringLiteral("CCID"), 1, QStringLiteral("版面")));
    conditions.append(condition(QStringLiteral("RESOURCETYPE"), 1, QStringLiteral("17")));
    conditions.append(condition(QStringLiteral("CCID"), 1, QStringLiteral("电子报稿件")));
    conditions.append(condition(QStringLiteral("CCTYPE"), 1, QStringLiteral("文本分段")));

    QJsonObject request;
    request.insert(QStringLiteral("conditionGroups"), groups);
    request.insert(QStringLiteral("conditions"), conditions);
    request.insert(QStringLiteral("limit"), pageSize);
    request.insert(QStringLiteral("logRecord"), true);
    request.insert(QStringLiteral("needAllBasicInfo"), true);
    request.insert(QStringLiteral("needFileInfo"), true);
    request.insert(QStringLiteral("needResourceLink"), true);
    request.insert(QStringLiteral("onlySearchPublishObject"), false);
    request.insert(QStringLiteral("orderBy"), orderBy);
    // A picture takes precedence. A vector text value is sent only when there is no picture and
    // keyword search is off.
    if (!picBase64.isEmpty()) {
        request.insert(QStringLiteral("queryVectorImageData"), picBase64);
        request.insert(QStringLiteral("queryVectorSort"), QStringLiteral("knn"));
    } else if (!useKeywordsSearch) {
        request.insert(QStringLiteral("queryVectorSort"), QStringLiteral("knn"));
        request.insert(QStringLiteral("queryVectorTextValue"), keyword);
    }
    request.insert(QStringLiteral("resultShow"), 1);
    request.insert(QStringLiteral("start"), qint64(page) * pageSize);
    request.insert(QStringLiteral("tenantId"), loginTenantId());
    request.insert(QStringLiteral("userId"), loginUserId());
    body = jsonText(request);
}

void WebNet::createResShareSearchRequest(int domainType, QJsonObject shareObject, int page, int pageSize,
                                         QString &body)
{
    // The condition always goes out; an empty id text would match everything.
    const auto idsOrPlaceholder = [&shareObject](const char *key) {
        const QString ids = shareObject.value(QLatin1String(key)).toString();
        return ids.isEmpty() ? QStringLiteral("123") : ids;
    };

    QJsonObject request;
    QJsonArray conditions;
    // Domain 15 covers resources shared to the user: one group by resource id, another by folder
    // id, plus a DOMAINID condition. Any other domain takes the user's own shares by ID.
    if (domainType == 15) {
        const QJsonArray groups{
            QJsonObject{{QStringLiteral("conditions"),
                         QJsonArray{condition(QStringLiteral("RESOURCEID"), QStringLiteral("5"),
                                              idsOrPlaceholder("share2MeResourceId"))}},
                        {QStringLiteral("logic"), 1}},
            QJsonObject{{QStringLiteral("conditions"),
                         QJsonArray{condition(QStringLiteral("FOLDERID"), QStringLiteral("5"),
                                              idsOrPlaceholder("share2MeFolderId"))}}},
        };
        request.insert(QStringLiteral("conditionGroups"),
                       QJsonArray{QJsonObject{{QStringLiteral("conditionGroups"), groups}}});
        conditions.append(condition(QStringLiteral("DOMAINID"), QStringLiteral("1"), QStringLiteral("PUBLIC_DOMAIN")));
    } else {
        conditions.append(condition(QStringLiteral("ID"), QStringLiteral("5"), idsOrPlaceholder("myShareResourceId")));
    }
    appendFixedExclusions(conditions);

    request.insert(QStringLiteral("conditions"), conditions);
    request.insert(QStringLiteral("limit"), pageSize);
    request.insert(QStringLiteral("logRecord"), true);
    request.insert(QStringLiteral("needAllBasicInfo"), true);
    request.insert(QStringLiteral("needFileInfo"), true);
    request.insert(QStringLiteral("needResourceLink"), true);
    request.insert(QStringLiteral("onlySearchPublishObject"), false);
    request.insert(QStringLiteral("orderBy"), kNewestFirst);
    request.insert(QStringLiteral("start"), qint64(page) * pageSize);
    request.insert(QStringLiteral("tenantId"), loginTenantId());
    request.insert(QStringLiteral("userId"), loginUserId());
    body = jsonText(request);
}

// Asks, blocking through runSyncRequest, for all of the user's shares of the given type, with
// start and limit both -1.
QJsonObject WebNet::getUserShareFolderIds(int shareType)
{
    const QString url = platformUrl(QStringLiteral("%1/resourcemanagerservice/api/resource/getAllShareByUser"));
    qDebug() << "webnet resourcemanagerservice/api/resource/getAllShareByUser url:" << url;
    const QString body = jsonText(QJsonObject{
        {QStringLiteral("limit"), -1},
        {QStringLiteral("parentId"), QString()},
        {QStringLiteral("shareType"), shareType},
        {QStringLiteral("start"), -1},
        {QStringLiteral("tenantId"), loginTenantId()},
        {QStringLiteral("userId"), loginUserId()},
    });
    qDebug() << "webnet getUserShareFolderIds strRequest:" << body;
    const QString reply = runSyncRequest(QByteArrayLiteral("POST"), platformRequest(url, true), body.toUtf8(), 60000,
                                         QStringLiteral("webnet getUserShareFolderIds replystr:"));
    // A reply that is not a JSON object yields an empty object, so every share id read from it is
    // empty and the placeholder is sent instead.
    return QJsonDocument::fromJson(reply.toUtf8()).object();
}

QString WebNet::getGroupShareResourceIds(QString groupFolderId)
{
    qDebug() << "webnet getGroupShareResourceIds :" << groupFolderId;
    const QString url = platformUrl(QStringLiteral("%1/resourcemanagerservice/api/resource/getGroupShareFolder"));
    qDebug() << "webnet resourcemanagerservice/api/resource/getGroupShareFolder url:" << url;

    // The node id is the group id marked with what is shared: by the user, or to the user.
    const bool mine = groupFolderId.contains(QLatin1String("_MYSHARE"));
    QString groupId = groupFolderId;
    // Example: g1_MYSHARE gives groupId g1 and shareType 1, and reads groupShareResourceId;
    // g1_SHARE2Me gives g1 and shareType 0, and reads share2GroupResourceId.
    groupId.remove(mine ? QStringLiteral("_MYSHARE") : QStringLiteral("_SHARE2Me"));
    const int shareType = mine ? 1 : 0;

    const QString body = jsonText(QJsonObject{
        {QStringLiteral("groupId"), groupId},
        {QStringLiteral("limit"), 100},
        {QStringLiteral("parentId"), QString()},
        {QStringLiteral("shareType"), shareType},
        {QStringLiteral("start"), 0},
        {QStringLiteral("tenantId"), loginTenantId()},
        {QStringLiteral("userId"), loginUserId()},
    });
    qDebug() << "webnet getGroupShareFolder strRequest:" << body;
    const QString reply = runSyncRequest(QByteArrayLiteral("POST"), platformRequest(url, true), body.toUtf8(), 60000,
                                         QStringLiteral("webnet getGroupShareFolder replystr:"));
    const QJsonObject object = QJsonDocument::fromJson(reply.toUtf8()).object();
    // A missing key or an unreadable reply gives an empty string, which makes LoadResInfo refuse
    // the listing.
    return object.value(mine ? QLatin1String("groupShareResourceId") : QLatin1String("share2GroupResourceId"))
        .toString();
}
