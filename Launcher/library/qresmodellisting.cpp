// Listing and search pages of the library, the refresh of pages that still hold resources in
// processing, the key frames of picture and face searches, and the environment values.

#include "qresmodel.h"

#include "baseslotsclass.h"
#include "database/database.h"
#include "download/downloadmanager.h"
#include "download/downloadtasksync.h"
#include "global.h"
#include "loginuser.h"

#include <QDebug>
#include <QJsonDocument>

#include <memory>

namespace {

// Builds the JSON pages the library view shows from listing replies, keeps a repeating timer that
// re-lists the current page while records on it are in processing, and stores key-frame icons and
// scores from picture and face searches so the next page built uses them. onResSearch starts a
// listing through sharedWebNet into resInfoResultList, and LoadResFinished turns the records into
// page text for m_baseSlots with resourceListPage. mNeedRefreshCurrentResLib is reset at the start
// of each finished or failed listing, set by resourceListPage and read on each tick by
// loopRefreshCurrentResLibTask; hasTabToTask and hasTabToLib pause and resume that loop.
// loadEnviromentSlot reads the platform's environment keys and, through applyMountConfig, prepares
// the mount configuration with its credential values moved out.
constexpr int kListPageSize = 42;
// Ten seconds between re-listings while the page holds processing records; both LoadResFinished
// and hasTabToLib start the timer with it.
constexpr int kRefreshIntervalMs = 10000;

// Turns the numeric resource type of a search into the category text LoadResInfo is given; any
// code not listed, including 2, 5 and negative values, falls to the default text.
QString resourceTypeName(int resType)
{
    switch (resType) {
    case 0: return QStringLiteral("视音频");
    case 1: return QStringLiteral("音频");
    case 3: return QStringLiteral("图片");
    case 4: return QStringLiteral("文档");
    case 7: return QStringLiteral("文件夹");
    case 17: return QStringLiteral("图书");
    case 100: return QStringLiteral("其他");
    default: return QStringLiteral("全部");
    }
}

// The part after the last "/" or "\"; empty when there is none or it is the first character.
QString fileNamePart(const QString &path)
{
    // A name holds neither separator, whichever style the path is in.
    const int separator = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    // For "a/b\c.mp4" the separators sit at 1 and 3, so the name is "c.mp4"; for "/x" the
    // separator is at 0 and the result is empty, as it is for "x" with no separator at all.
    return separator > 0 ? path.mid(separator + 1) : QString();
}

QString lowerExtension(const QString &path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    // For "clip.MP4" the dot is at 4, so the result is "mp4"; a path with no dot, or only a
    // leading one as in ".hidden", gives empty text.
    return dot > 0 ? path.mid(dot + 1).toLower() : QString();
}

bool isProcessing(int status)
{
    // Status codes that make resourceListPage schedule a re-listing of the page; every other
    // value, negatives included, does not.
    return status == 0 || status == 2 || status == 4 || status == 6;
}

// Stores the key-frame icons of a search reply, a later frame of a resource replacing an
// earlier one.
void collectKeyFrameIcons(const QJsonArray &resList, QMap<QString, QString> &target)
{
    // Frames with an empty or missing iconUrl never touch the map, so they cannot erase an icon
    // stored for the same resource; a frame without rootId files its icon under the empty key.
    for (const QJsonValue &value : resList) {
        const QJsonObject frame = value.toObject();
        const QString iconUrl = frame.value(QLatin1String("iconUrl")).toString();
        if (!iconUrl.isEmpty())
            target.insert(frame.value(QLatin1String("rootId")).toString(), iconUrl);
    }
}

} // namespace

// Starts one page of a listing or search with a fixed page size of kListPageSize. Returns false
// without clearing anything when the result list or the network object is missing; otherwise it
// clears the shared result list and returns what LoadResInfo returns.
bool QresModel::onResSearch(int domainType, QString picSearchBase64, bool useKeywordsSearch,
                            QString searchResourceIds, QString resId, QString resParentFolderId, int resType,
                            QString resContent, QString orderBy, int nCurPage, bool isAssetLib)
{
    qDebug() << "onResSearch domainType:" << domainType << " useKeywordsSearch:" << useKeywordsSearch
             << " searchResourceIds:" << searchResourceIds << " resId:" << resId
             << " resParentFolderId:" << resParentFolderId << " resType:" << resType << " resContent" << resContent
             << " orderBy:" << orderBy << " nCurPage:" << nCurPage;

    // Without a logged-in user the id is empty, so the share-root test compares the parent with
    // "_share" and "_share2Me" alone.
    const QString userId = loginUser ? loginUser->userId : QString();
    // True when the parent is the user's own share root, e.g. "u1_share" or "u1_share2Me" for user
    // "u1"; only then do domain types 14 and 15 stay as they are.
    const bool ownShareRoot = resParentFolderId == userId + QLatin1String("_share")
        || resParentFolderId == userId + QLatin1String("_share2Me");

    // The folder object is freed when this method returns, so the pointer handed to LoadResInfo is
    // valid only for the length of that call.
    auto folder = std::make_unique<SResFolderList>();
    folder->isAssetLib = isAssetLib;
    // A folder inside a share is listed as the personal folder it is.
    folder->domainType = (domainType == 14 || domainType == 15) && !ownShareRoot ? 2 : domainType;
    // An explicit resId wins; an empty one makes the parent folder the listed folder.
    folder->id = resId.isEmpty() ? resParentFolderId : resId;

    // Checked before clearing, so a call that cannot be sent leaves the previous results in place.
    if (!resInfoResultList || !sharedWebNet)
        return false;
    clearResInfoList(*resInfoResultList);
    return sharedWebNet->LoadResInfo(picSearchBase64, useKeywordsSearch, searchResourceIds, folder.get(),
                                     resInfoResultList, resContent, resourceTypeName(resType), orderBy, nCurPage,
                                     kListPageSize);
}

// Tells resourceListPage whether the item's file has a download task that is waiting, preparing or
// running, so the item can be marked with downStatus 1. It goes from the in-memory check to the
// database lookup and then to the listed task; any missing object or failed lookup gives false.
bool QresModel::downloadRunning(const QJsonObject &item, bool isAssetLib) const
{
    // A page built while the item's download runs keeps its progress mark.
    if (!m_downloadManager || !localDatabase || !loginUser)
        return false;
    bool hiFile = false;
    // localFileNameOf picks the local name and reports through hiFile which file it chose; both go
    // into the task lookup, so only a task for that same file counts.
    const QString name = localFileNameOf(item, isAssetLib, &hiFile);
    // A linked item is looked up by the resource it links to; only an item with no link falls back
    // to its own id.
    QString resId = item.value(QLatin1String("linkResId")).toString();
    if (resId.isEmpty())
        resId = item.value(QLatin1String("id")).toString();
    // Most pages hold no resource being downloaded: no table read for those.
    if (!m_downloadManager->listsResource(resId))
        return false;
    // The lookup is scoped to the login's tenant and user, so another user's task on the same
    // resource does not count.
    const QString taskId = localDatabase->loadUnfinishedDownloadTaskIdByResIdAndName(
        loginUser->tenantId, loginUser->userId, resId, name, hiFile);
    if (taskId.isEmpty())
        return false;
    const DOWNLOAD_TASK *task = m_downloadManager->listedTask(taskId);
    if (!task)
        return false;
    // Any state other than the three below gives false, so the mark is dropped once the task
    // leaves them.
    const int status = taskStatus(task);
    return status == DownloadWaiting || status == DownloadPreparing || status == Downloading;
}

// Turns one page of records into the object the view reads: the page numbers and a resourceList
// with one item per record. Besides copying fields, each item gets its icon from a search key
// frame when one matches, a score, frame-rate defaults, low and high file paths, and a downStatus
// from the download manager or from the running-download check. The method only ever sets
// mNeedRefreshCurrentResLib, never clears it, so the caller resets the flag first.
QJsonObject QresModel::resourceListPage(bool isQueryVectorTextSearch, bool isAssetLib, const SResInfoAry &records,
                                        int page, int pageCount, int totalCount)
{
    QJsonArray resourceList;
    for (const RESOURCE_INFO *record : records) {
        QJsonObject item;
        item.insert(QStringLiteral("rootId"), record->rootId);
        item.insert(QStringLiteral("id"), record->id);
        item.insert(QStringLiteral("realDomainType"), record->realDomainType);
        item.insert(QStringLiteral("domainType"), record->domainType);
        item.insert(QStringLiteral("hasResourceLink"), record->hasResourceLink);
        item.insert(QStringLiteral("linkResId"), record->linkResId);
        item.insert(QStringLiteral("itemChecked"), false);
        // A record without a created time shows its listTime instead.
        item.insert(QStringLiteral("created"), record->created.isEmpty() ? record->listTime : record->created);
        item.insert(QStringLiteral("name"), record->name);
        item.insert(QStringLiteral("fullPathId"), record->fullPathId);
        item.insert(QStringLiteral("fullPathName"), record->fullPathName);
        item.insert(QStringLiteral("ccid"), record->ccid);
        item.insert(QStringLiteral("ccType"), record->ccType);
        item.insert(QStringLiteral("creatorId"), record->creatorId);
        item.insert(QStringLiteral("creatorName"), record->creatorName);
        item.insert(QStringLiteral("source"), record->source);

        QString iconUrl = record->iconUrl;
        // The picture map is checked first; face key frames apply only while it is empty. Each
        // search slot clears both maps before filling its own, so at most one of them holds
        // entries at a time.
        if (!mImgKeyFrameIconUrlMap.isEmpty()) {
            const QString keyFrame = mImgKeyFrameIconUrlMap.value(record->id);
            if (!keyFrame.isEmpty()) {
                qDebug() << "LoadResFinished willReplaceImgIcon id:" << record->id << " iconUrl:" << keyFrame;
                iconUrl = keyFrame;
            }
        } else if (!mFaceKeyFrameIconUrlMap.isEmpty()) {
            const QString keyFrame = mFaceKeyFrameIconUrlMap.value(record->id);
            if (!keyFrame.isEmpty()) {
                qDebug() << "LoadResFinished willReplaceFaceIcon id:" << record->id << " iconUrl:" << keyFrame;
                iconUrl = keyFrame;
            }
        }
        item.insert(QStringLiteral("iconUrl"), iconUrl);
        item.insert(QStringLiteral("scoreIconUrl"), record->scoreIconUrl);
        item.insert(QStringLiteral("isQueryVectorTextSearch"), isQueryVectorTextSearch);

        // Scores are shown for every search except vector text search, and for that too while
        // knnDebug is set. A record's own nonzero score wins over the picture-search score kept by
        // id, and 0 is used when neither exists.
        double score = 0;
        if (!isQueryVectorTextSearch || knnDebug)
            score = record->score != 0 ? record->score : mImgSearchScoreMap.value(record->id, 0);
        item.insert(QStringLiteral("score"), score);

        item.insert(QStringLiteral("status"), record->status);
        // Only records with domainType 3 or less can start the re-listing; one processing record
        // is enough to set the flag for the whole page.
        if (record->domainType <= 3 && isProcessing(record->status))
            mNeedRefreshCurrentResLib = true;

        item.insert(QStringLiteral("fileStatus"), record->fileStatus);
        // A zero or negative rate or scale is shown as 25 and 1; the same defaults go into
        // downloadedState below.
        item.insert(QStringLiteral("standardRate"), record->standardRate > 0 ? record->standardRate : 25);
        item.insert(QStringLiteral("standardScale"), record->standardScale > 0 ? record->standardScale : 1);
        item.insert(QStringLiteral("inpoint"), record->inpoint);
        item.insert(QStringLiteral("outpoint"), record->outpoint);
        item.insert(QStringLiteral("resLength"), record->resLength);
        item.insert(QStringLiteral("isFavoritesRes"), record->isFavoritesRes);
        item.insert(QStringLiteral("fileSize"), record->usedSpace);
        item.insert(QStringLiteral("type"), record->type);
        item.insert(QStringLiteral("folderId"), record->folderId);
        item.insert(QStringLiteral("domainId"), record->domainId);
        item.insert(QStringLiteral("horizontally"), false);

        // bVA marks records with several main files; for them only a main entry of fileType 0 or 5
        // sets the high path.
        const bool bVA = record->hasMultiMainFile;
        QString lowPath;
        QString highPath;
        // With a single file entry, that entry counts as the main one whether or not it says
        // isMain.
        const bool onlyFile = record->fileEntries.size() == 1;
        for (const QJsonObject &file : record->fileEntries) {
            const int fileType = file.value(QLatin1String("fileType")).toInt();
            // A fileType 2 entry supplies the low path and the stream path; when several exist the
            // last one wins.
            if (fileType == 2) {
                lowPath = file.value(QLatin1String("uncPath")).toString();
                item.insert(QStringLiteral("streamMediaPath"), file.value(QLatin1String("streamMediaPath")));
            }
            // Every main entry overwrites horizontally and fileType, so the last main entry
            // decides them; horizontally is true only when width exceeds height, so a square file
            // gives false.
            if (file.value(QLatin1String("isMain")).toBool() || onlyFile) {
                item.insert(QStringLiteral("horizontally"), file.value(QLatin1String("width")).toInt()
                                                                > file.value(QLatin1String("height")).toInt());
                if (!bVA || fileType == 0 || fileType == 5)
                    highPath = file.value(QLatin1String("uncPath")).toString();
                item.insert(QStringLiteral("fileType"), fileType);
            }
        }
        // With no main entry the high path stays empty, and extName and hiFileName come out empty
        // with it.
        item.insert(QStringLiteral("extName"), lowerExtension(highPath));
        item.insert(QStringLiteral("lowFileName"), fileNamePart(lowPath));
        item.insert(QStringLiteral("hiFileName"), fileNamePart(highPath));
        int downStatus = 0;
        if (m_downloadManager) {
            // Static, so the three ccid values are built once and shared by every page.
            static const QStringList clipKinds{QStringLiteral("片段"), QStringLiteral("场景"), QStringLiteral("镜头")};
            // A favourite counts as a clip when its length exceeds the span from inpoint to
            // outpoint or its ccid is one of the listed kinds; e.g. resLength 500 with inpoint 100
            // and outpoint 300 is a clip because 500 > 200.
            const bool isClip = record->isFavoritesRes
                                && (record->resLength > record->outpoint - record->inpoint
                                    || clipKinds.contains(record->ccid));
            // In the asset library a fileStatus above 2 marks the item as an asset clip for the
            // download lookup.
            const bool isAssetClip = isAssetLib && record->fileStatus > 2;
            // Favourites are looked up by the resource they link to, the others by their own id.
            const QString resId = record->isFavoritesRes ? record->linkResId : record->id;
            const int rate = record->standardRate > 0 ? record->standardRate : 25;
            const int scale = record->standardScale > 0 ? record->standardScale : 1;
            // For records with several main files the high-code choice is forced off; all others
            // follow dragUseHightCodeFile.
            downStatus = m_downloadManager->downloadedState(
                record->type == 7, isClip, isAssetClip, resId, record->name, fileNamePart(highPath),
                fileNamePart(lowPath), bVA ? false : dragUseHightCodeFile, lowerExtension(highPath), rate, scale,
                static_cast<qint64>(record->inpoint), static_cast<qint64>(record->outpoint));
        }
        item.insert(QStringLiteral("downStatus"), downStatus);
        item.insert(QStringLiteral("bVA"), bVA);
        item.insert(QStringLiteral("lowFilePath"), lowPath);
        item.insert(QStringLiteral("filePath"), highPath);
        // Only items the manager reports as 0, and that are not type 7, go on to the
        // running-download check; it runs last, on the item as built so far.
        if (downStatus == 0 && record->type != 7 && downloadRunning(item, isAssetLib))
            item.insert(QStringLiteral("downStatus"), 1);
        resourceList.append(item);
    }

    return QJsonObject{{QStringLiteral("currentPage"), page},
                       {QStringLiteral("totalPage"), pageCount},
                       {QStringLiteral("totalCount"), totalCount},
                       {QStringLiteral("resourceList"), resourceList}};
}

// Builds the page from the records, sends its indented JSON text to m_baseSlots, and starts the
// re-listing timer when the page holds processing records. A null record list gives an empty page
// that still carries the given page numbers and count.
void QresModel::LoadResFinished(bool isQueryVectorTextSearch, bool isPicSearch, bool isAssetLib,
                                SResInfoAry *aryResInfo, int nPage, int nPageCount, int nTotalCount)
{
    // Reset first because resourceListPage only sets the flag; without this, one processing page
    // would keep the re-listing loop running after its records settle.
    mNeedRefreshCurrentResLib = false;
    // The records are read here and nowhere later: the next listing frees them.
    const QJsonObject page = resourceListPage(isQueryVectorTextSearch, isAssetLib,
                                              aryResInfo ? *aryResInfo : SResInfoAry(), nPage, nPageCount,
                                              nTotalCount);
    const QString text = QString::fromUtf8(QJsonDocument(page).toJson(QJsonDocument::Indented));
    qDebug() << "LoadResFinished refreshResourceFileList:" << text;
    if (m_baseSlots)
        m_baseSlots->refreshResourceFileList(isPicSearch, text, isAssetLib);
    // QTimer::start restarts a running timer, so each finished listing pushes the next tick a full
    // interval out.
    if (mNeedRefreshCurrentResLib)
        mRefreshCurrentResLibTimer.start(kRefreshIntervalMs);
}

// Reports the failure through listingFailed and, while logged in, records the kind "listing" in
// m_outage when the newest request is still waiting on the platform, so askForListingAgain can
// repeat it.
void QresModel::LoadResFailed(bool isPicSearch, bool isAssetLib, QString reason)
{
    // The list now holds nothing still being processed: the re-listing ends at its next tick.
    mNeedRefreshCurrentResLib = false;
    emit listingFailed(isPicSearch, isAssetLib, reason);
    // Unless the platform refused it, the page is asked for again once the platform answers,
    // while no other listing has been asked for.
    if (m_loggedIn && resInfoResultList && WebNet::newestListingAwaitsPlatform(resInfoResultList)) {
        qWarning() << "the listing did not come; it is asked for again once the platform answers";
        m_outage.note(QStringLiteral("listing"));
    }
}

// Repeats the newest listing only while the user is logged in and that listing still waits on the
// platform; listingAskedAgain is emitted only when askNewestListingAgain succeeds, carrying the
// asset-library flag read from the waiting listing.
void QresModel::askForListingAgain()
{
    bool isAssetLib = false;
    if (!m_loggedIn || !resInfoResultList || !WebNet::newestListingAwaitsPlatform(resInfoResultList, &isAssetLib))
        return;
    qDebug() << "the listing that did not come is asked for again";
    if (WebNet::askNewestListingAgain(resInfoResultList))
        emit listingAskedAgain(isAssetLib);
}

// Timer tick: while the flag is set it asks m_baseSlots for the current page again; once a later
// LoadResFinished or LoadResFailed leaves the flag cleared, the next tick stops the timer.
void QresModel::loopRefreshCurrentResLibTask()
{
    if (mNeedRefreshCurrentResLib) {
        if (m_baseSlots)
            m_baseSlots->refreshCurrentResourceList(false);
        return;
    }
    qDebug() << "loopRefreshCurrentResLibTask stoped";
    mRefreshCurrentResLibTimer.stop();
}

// Clears the pause mark as well, so a later hasTabToLib does not restart the loop.
void QresModel::stopLoopRefreshCurrentResLib()
{
    mNeedRefreshCurrentResLib = false;
    mRefreshPausedByTaskTab = false;
    mRefreshCurrentResLibTimer.stop();
}

// Leaving for the task tab stops the loop but remembers whether it was running or already paused,
// so switching between task tabs keeps the mark.
void QresModel::hasTabToTask()
{
    // The page still holds its processing items: relisting resumes when the library is back.
    const bool paused = mRefreshPausedByTaskTab || mRefreshCurrentResLibTimer.isActive();
    // Must come after reading the timer and the mark, because it clears both; the mark is then put
    // back.
    stopLoopRefreshCurrentResLib();
    mRefreshPausedByTaskTab = paused;
}

// Restarts the loop only when hasTabToTask paused it; the flag is set directly, so the first tick
// re-lists without waiting for a new page to be built.
void QresModel::hasTabToLib()
{
    if (!mRefreshPausedByTaskTab)
        return;
    mRefreshPausedByTaskTab = false;
    mNeedRefreshCurrentResLib = true;
    mRefreshCurrentResLibTimer.start(kRefreshIntervalMs);
}

// Replaces all stored search state with this picture search: both icon maps and the scores are
// cleared, then the picture key-frame icons and scores are stored. m_baseSlots then receives the
// id list and the asset-library flag.
void QresModel::imageResourceKeyFrameSlot(QJsonArray resList, QJsonObject imageSearchDataJson)
{
    qDebug() << "imageResourceKeyFrameSlot resList:" << resList;
    qDebug() << "imageResourceKeyFrameSlot imageSearchDataJson:" << imageSearchDataJson;
    mFaceKeyFrameIconUrlMap.clear();
    mImgKeyFrameIconUrlMap.clear();
    mImgSearchScoreMap.clear();
    collectKeyFrameIcons(resList, mImgKeyFrameIconUrlMap);

    const QJsonObject scores = imageSearchDataJson.value(QLatin1String("imgSearchRetObj")).toObject();
    const QString resIdList = imageSearchDataJson.value(QLatin1String("resIdList")).toString();
    // Each id of the comma-separated resIdList is read in imgSearchRetObj and kept only when its
    // score is written as a percentage: "87.5%" is stored as 0.875, "0.9" is skipped, and empty
    // ids from repeated commas find no score and are skipped.
    for (const QString &id : resIdList.split(QLatin1Char(','), Qt::KeepEmptyParts)) {
        QString score = scores.value(id).toObject().value(QLatin1String("score")).toString();
        if (!score.contains(QLatin1Char('%')))
            continue;
        score.remove(QLatin1Char('%'));
        mImgSearchScoreMap.insert(id, score.toDouble() / 100);
    }
    if (m_baseSlots)
        m_baseSlots->imageSearchFailSlot(resIdList, imageSearchDataJson.value(QLatin1String("isAssetLib")).toBool());
}

// A face search stores only key-frame icons and leaves mImgSearchScoreMap as it was; since the
// picture map is emptied, resourceListPage uses the face icons.
void QresModel::faceResourceKeyFrameSlot(QJsonArray resList, QJsonObject faceSearchDataJson)
{
    qDebug() << "faceResourceKeyFrameSlot resList:" << resList;
    qDebug() << "faceResourceKeyFrameSlot faceSearchDataJson:" << faceSearchDataJson;
    mFaceKeyFrameIconUrlMap.clear();
    mImgKeyFrameIconUrlMap.clear();
    collectKeyFrameIcons(resList, mFaceKeyFrameIconUrlMap);
    if (m_baseSlots) {
        m_baseSlots->imageSearchFailSlot(faceSearchDataJson.value(QLatin1String("resIdList")).toString(),
                                         faceSearchDataJson.value(QLatin1String("isAssetLib")).toBool());
    }
}

// Drops every search-derived icon and score, so the next page shows each record's own icon and
// score.
void QresModel::clearSearchKeyFrameIconUrl()
{
    mFaceKeyFrameIconUrlMap.clear();
    mImgKeyFrameIconUrlMap.clear();
    mImgSearchScoreMap.clear();
}

// Reads the platform's environment list and sends the search settings to m_baseSlots. Every call
// starts from vector search off, mode 0 and knnDebug off, so a key missing from the reply turns
// its setting off. Only the exact value "1" turns a flag on, and a FULLTEXT_SEARCH_MODE outside
// "0" to "3" leaves mode 0; with repeated keys a later flag can only turn on, while a later valid
// mode replaces an earlier one.
void QresModel::loadEnviromentSlot(QJsonArray enviroment)
{
    // Marked answered before any parsing, so even an empty list counts as a reply.
    m_answered.insert(LOAD_ENVIRONMENT);
    // Neither the reply nor the mount configuration is logged: they carry storage credentials.
    knnDebug = false;
    bool useVectorSearch = false;
    int searchMode = 0;

    for (const QJsonValue &value : enviroment) {
        const QJsonObject element = value.toObject();
        const QString key = element.value(QLatin1String("key")).toString();
        if (key == QLatin1String("USE_VECTOR_SEARCH")) {
            if (element.value(QLatin1String("value")).toString() == QLatin1String("1"))
                useVectorSearch = true;
        } else if (key == QLatin1String("FULLTEXT_SEARCH_MODE")) {
            const QString mode = element.value(QLatin1String("value")).toString();
            if (mode == QLatin1String("0") || mode == QLatin1String("1") || mode == QLatin1String("2")
                || mode == QLatin1String("3"))
                searchMode = mode.toInt();
        } else if (key == QLatin1String("KNNDEBUG")) {
            if (element.value(QLatin1String("value")).toString() == QLatin1String("1"))
                knnDebug = true;
        } else if (key == QLatin1String("LauncherMountConfig")) {
            applyMountConfig(element.value(QLatin1String("value")).toObject());
        }
    }

    const QJsonObject environment{{QStringLiteral("useVectorSearch"), useVectorSearch ? 1 : 0},
                                  {QStringLiteral("searchMode"), searchMode}};
    if (m_baseSlots)
        m_baseSlots->updateEnv(environment);
    // rcloneCanMount changes only in applyMountConfig, so a reply without LauncherMountConfig
    // keeps the previous value; while it is false the mount is taken down.
    if (!rcloneCanMount && sharedWebNet)
        sharedWebNet->rUnMount();
}

// Accepts a configuration that has a name and an s3, smb or cifs type; anything else turns
// mounting off. For accepted ones it keeps the name, the remote name with a colon ("lib" gives
// "lib:"), the type and the credential values in members, replaces those values in the parameters
// with the RCLONE_ names, sets env_auth, asks m_baseSlots to open the rclone server and then
// creates the configuration, setting rcloneConfigCreated only when that succeeds.
void QresModel::applyMountConfig(QJsonObject config)
{
    if (config.isEmpty() || !config.contains(QLatin1String("name"))) {
        rcloneCanMount = false;
        return;
    }
    const QString type = config.value(QLatin1String("type")).toString();
    const bool s3 = type == QLatin1String("s3");
    const bool smb = type == QLatin1String("smb") || type == QLatin1String("cifs");
    if (!s3 && !smb) {
        // Only the storage kinds whose credentials are kept out of the configuration go on to
        // the mount program.
        qWarning() << "LauncherMountConfig storage type not supported:" << type;
        rcloneCanMount = false;
        return;
    }

    // Set before the server and configuration steps, whose failures below are only logged.
    rcloneCanMount = true;
    mountName = config.value(QLatin1String("name")).toString();
    mountRemote = mountName + QLatin1Char(':');
    mountType = type;
    config.insert(QStringLiteral("env_auth"), true);

    QJsonObject parameters = config.value(QLatin1String("parameters")).toObject();
    if (s3) {
        mountS3AccessKeyId = parameters.value(QLatin1String("access_key_id")).toString();
        mountS3SecretAccessKey = parameters.value(QLatin1String("secret_access_key")).toString();
        parameters.insert(QStringLiteral("access_key_id"), QStringLiteral("RCLONE_S3_ACCESS_KEY_ID"));
        parameters.insert(QStringLiteral("secret_access_key"), QStringLiteral("RCLONE_S3_SECRET_ACCESS_KEY"));
    } else {
        mountSmbUser = parameters.value(QLatin1String("user")).toString();
        mountSmbHost = parameters.value(QLatin1String("host")).toString();
        parameters.insert(QStringLiteral("user"), QStringLiteral("RCLONE_SMB_USER"));
        parameters.insert(QStringLiteral("host"), QStringLiteral("RCLONE_SMB_HOST"));
    }
    config.insert(QStringLiteral("parameters"), parameters);

    if (m_baseSlots && !m_baseSlots->openRcloneServer())
        qWarning() << "openRcloneServer fail for init";
    // mountConfig keeps the rewritten configuration, which holds the RCLONE_ names in place of the
    // moved values.
    mountConfig = config;
    if (sharedWebNet && sharedWebNet->rCloneConfigCreate(config)) {
        rcloneConfigCreated = true;
        qDebug() << "rCloneConfigCreate success for init";
    } else {
        qWarning() << "rCloneConfigCreate fail for init";
    }
}
