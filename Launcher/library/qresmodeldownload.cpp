// Download hand-off of the library: single resources, checked selections and whole folders go
// to the download manager; the resources of a large folder wait in a queue that a timer drains.

#include "qresmodel.h"

#include "baseslotsclass.h"
#include "database/database.h"
#include "download/downloadmanager.h"
#include "download/downloadnaming.h"
#include "global.h"
#include "loginuser.h"
#include "platformreason.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

namespace {

// The resources of a folder page handed on at once; the rest wait for the timer.
constexpr int kImmediateFolderItems = 10;
constexpr int kFolderPageSize = 1000;
// A batch larger than this within kBatchIntervalMs of the previous one is refused.
constexpr int kFreeBatchSize = 10;
constexpr qint64 kBatchIntervalMs = 10;

// Owner of a pending-download entry in the pending-download file.
const QString kOwnerTenant = QStringLiteral("ownerTenantId");
const QString kOwnerUser = QStringLiteral("ownerUserId");

// Absent keys read as 0, false or ""; numbers may also come as text.
QString textOf(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toString();
}
int intOf(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toVariant().toInt();
}
double doubleOf(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toVariant().toDouble();
}
bool boolOf(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toVariant().toBool();
}

bool isClipItem(const QJsonObject &resObj)
{
    if (!boolOf(resObj, "isFavoritesRes"))
        return false;
    static const QStringList clipKinds{QStringLiteral("片段"), QStringLiteral("场景"), QStringLiteral("镜头")};
    return doubleOf(resObj, "resLength") > doubleOf(resObj, "outpoint") - doubleOf(resObj, "inpoint")
           || clipKinds.contains(textOf(resObj, "ccid"));
}

bool isAssetPartItem(const QJsonObject &resObj, bool isAssetLib)
{
    return isAssetLib && intOf(resObj, "fileStatus") > 2;
}

QString loginTenant()
{
    return loginUser ? loginUser->tenantId : QString();
}

QString loginId()
{
    return loginUser ? loginUser->userId : QString();
}

// The entries of a pending-download file, or an empty list when it holds no array.
QJsonArray readPendingFile(QFile &file)
{
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    return document.isArray() ? document.array() : QJsonArray();
}

} // namespace

QString QresModel::pendingDownloadFilePath() const
{
    return mTempDirPath + QStringLiteral("/waitDownloadList.json");
}

QString QresModel::localFileNameOf(const QJsonObject &resObj, bool isAssetLib, bool *hiFile)
{
    const bool high = boolOf(resObj, "bVA") ? false : dragUseHightCodeFile;
    if (hiFile)
        *hiFile = high;
    return libraryLocalFileName(isClipItem(resObj), isAssetPartItem(resObj, isAssetLib), textOf(resObj, "name"),
                                textOf(resObj, high ? "hiFileName" : "lowFileName"), textOf(resObj, "extName"),
                                intOf(resObj, "standardRate"), intOf(resObj, "standardScale"),
                                qint64(doubleOf(resObj, "inpoint")), qint64(doubleOf(resObj, "outpoint")));
}

int QresModel::toDownload(QJsonObject resObj, QString path, bool isAssetLib, QString folderId, bool fromUi)
{
    qDebug() << "toDownload id:" << textOf(resObj, "id") << " path:" << path << " isAssetLib:" << isAssetLib
             << " folderId:" << folderId << " fromUi:" << fromUi;
    if (resObj.isEmpty() || !m_downloadManager)
        return 0;

    const QString id = textOf(resObj, "id");
    const QString name = textOf(resObj, "name");
    if (intOf(resObj, "type") == 7) {
        if (m_downloadManager->folderDownloadUnderway(id, path)) {
            showToast(QStringLiteral("该文件夹已下载"));
            return 2;
        }
        hasClearDownTask = false;
        const QStringList pathIds = textOf(resObj, "fullPathId").split(QLatin1Char('/'));
        const QString pathId = pathIds.isEmpty() ? QString() : pathIds.last();
        if (sharedWebNet) {
            sharedWebNet->doSearchFolderResForDown(isAssetLib, id, name, pathId, path, 0, kFolderPageSize);
            awaitFolderListing(id, name);
        }
        if (fromUi)
            showToast(QStringLiteral("资源下载中，请稍候"));
        return 1;
    }

    const bool isClip = isClipItem(resObj);
    const bool isAssetPart = isAssetPartItem(resObj, isAssetLib);
    const QString linkResId = textOf(resObj, "linkResId");
    const QString favId = linkResId.isEmpty() ? QString() : id;
    const QString resId = linkResId.isEmpty() ? id : linkResId;
    bool hiFile = true;
    const QString fileName = localFileNameOf(resObj, isAssetLib, &hiFile);

    // Downloaded means this resource was downloaded to this folder and its file is still there.
    const DownloadManager::ResourceState state =
        m_downloadManager->resourceState(resId, fileName, hiFile, path, folderId);
    if (state.downloaded) {
        qDebug() << "toDownload already downloaded:" << resId << fileName;
        // Asked by the user: a click that does nothing must say why.
        if (fromUi)
            showToast(QStringLiteral("该资源已下载"));
        return 2;
    }

    int result = 0;
    QString taskId = state.unfinishedId;
    if (!taskId.isEmpty()) {
        // The same resource and file are still on the way to the same place: that task starts again.
        if (DOWNLOAD_TASK *task = m_downloadManager->listedOrStoredTask(taskId)) {
            m_downloadManager->tryToDownload(task, true);
            if (!m_downloadManager->listedTask(taskId))
                delete task;
            result = 1;
        } else {
            qWarning() << "direcToDownload task is null for:" << taskId;
        }
    } else if (m_downloadManager->addDownloadTask(textOf(resObj, "filePath"), textOf(resObj, "lowFilePath"),
                                                  intOf(resObj, "totalCount"), textOf(resObj, "folderPath"), folderId,
                                                  resId, favId, fileName, path, isClip || isAssetPart,
                                                  doubleOf(resObj, "inpoint"), doubleOf(resObj, "outpoint"), hiFile,
                                                  isAssetLib, &taskId)) {
        result = 1;
    }
    // A download that cannot start before the platform answers, or that failed at once, is not
    // shown as under way: the card can be clicked again, and the row says why.
    const DownloadManager::StartState started =
        result == 1 ? m_downloadManager->startStateOf(taskId) : DownloadManager::StartState::UnderWay;
    if (started == DownloadManager::StartState::Waiting) {
        if (fromUi)
            showToast(DownloadManager::platformWaitNotice());
        return 0;
    }
    if (started == DownloadManager::StartState::Failed)
        return 0; // the download manager has told why
    if (fromUi)
        showToast(QStringLiteral("资源下载中，请稍候"));
    return result;
}

QJsonArray QresModel::batchToDownload(QJsonArray resObjList, bool isAssetLib, QString path)
{
    qDebug() << "batchToDownload size:" << resObjList.size() << " isAssetLib:" << isAssetLib << " path:" << path;
    if (resObjList.isEmpty()) {
        showToast(QStringLiteral("请选择资源发起下载"));
        return QJsonArray();
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (resObjList.size() > kFreeBatchSize && now - mLastBatchDownloadMs < kBatchIntervalMs) {
        mLastBatchDownloadMs = now;
        showToast(QStringLiteral("您提交得太频繁了，过会吧!"));
        return QJsonArray();
    }
    const bool single = resObjList.size() == 1;
    if (!single)
        showToast(QStringLiteral("提交了多条下载任务"));
    QJsonArray results;
    // A single item is told about like a download asked for on that item itself: a resource
    // already downloaded says so.
    for (const QJsonValue &value : qAsConst(resObjList))
        results.append(toDownload(value.toObject(), path, isAssetLib, QString(), single));
    mLastBatchDownloadMs = now;
    return results;
}

void QresModel::searchFolderResForDownRet(QJsonArray resList, bool isAssetLib, QString folderId, QString folderName,
                                          QString fullPathId, QString path, int totalCount)
{
    qDebug() << "searchFolderResForDownRet size:" << resList.size() << " folderId:" << folderId
             << " fullPathId:" << fullPathId << " totalCount:" << totalCount;
    folderListingCame(folderId, folderName);
    if (resList.isEmpty()) {
        showToast(QStringLiteral("空文件夹%1不能下载").arg(folderName));
        return;
    }
    for (int i = 0; i < resList.size(); ++i) {
        QJsonObject item = resList.at(i).toObject();
        const int k = textOf(item, "fullPathId").split(QLatin1Char('/')).indexOf(fullPathId);
        const QStringList names = textOf(item, "fullPathName").split(QLatin1Char('/'));
        if (k > 0 && !names.isEmpty())
            item.insert(QStringLiteral("folderPath"),
                        QLatin1Char('\\') + names.mid(k, names.size() - 1 - k).join(QLatin1Char('\\')));

        QString filePath, lowFilePath, hiFileName, lowFileName;
        int mainFiles = 0;
        const QJsonArray files = item.value(QLatin1String("files")).toArray();
        for (const QJsonValue &value : files) {
            const QJsonObject file = value.toObject();
            const QString folder = textOf(file, "uncPath");
            const QString full = folder + WebNet::storagePathSeparator(folder) + textOf(file, "fileName");
            if (intOf(file, "fileType") == 2) {
                lowFilePath = full;
                lowFileName = textOf(file, "fileName");
            }
            if (intOf(file, "isMain") == 1) {
                filePath = full;
                hiFileName = textOf(file, "fileName");
                ++mainFiles;
            }
        }
        if (mainFiles > 1) {
            filePath.clear();
            item.insert(QStringLiteral("bVA"), true);
        }
        item.insert(QStringLiteral("filePath"), filePath);
        item.insert(QStringLiteral("lowFilePath"), lowFilePath);
        item.insert(QStringLiteral("hiFileName"), hiFileName);
        item.insert(QStringLiteral("lowFileName"), lowFileName);
        item.insert(QStringLiteral("totalCount"), totalCount);

        if (i < kImmediateFolderItems) {
            toDownload(item, path, isAssetLib, folderId, false);
        } else {
            item.insert(QStringLiteral("isAssetLib"), isAssetLib);
            item.insert(QStringLiteral("submitFolderId"), folderId);
            item.insert(QStringLiteral("downTargetPath"), path);
            waitDownloadList.append(item);
        }
    }
    if (resList.size() > kImmediateFolderItems && !mWaitDownloadTimer.isActive())
        startPendingDownloadTimer();
}

void QresModel::searchFolderResForDownFailed(QString folderName, bool later, QString reason)
{
    qWarning() << "folder listing for download failed:" << folderName << reason;
    if (!later)
        folderListingCame(QString(), folderName);
    // The files of the pages before have their tasks; the rest of the folder has none.
    showToast(platformreason::failed(later ? QStringLiteral("文件夹%1的其余文件下载").arg(folderName)
                                           : QStringLiteral("文件夹%1下载").arg(folderName),
                                     reason));
}

void QresModel::startPendingDownloadTimer()
{
    mWaitDownloadTimer.start(qMax(0, configLoopWaitDownloadTaskTimeInSec) * 1000);
}

void QresModel::loopWaitDownloadTask()
{
    if (waitDownloadList.isEmpty()) {
        qDebug() << "loopWaitDownloadTask waitDownloadList isEmpty";
        mWaitDownloadTimer.stop();
        return;
    }
    const QJsonObject entry = waitDownloadList.takeFirst();
    toDownload(entry, textOf(entry, "downTargetPath"), boolOf(entry, "isAssetLib"), textOf(entry, "submitFolderId"),
               false);
}

void QresModel::clearDownloadTask()
{
    mWaitDownloadTimer.stop();
    hasClearDownTask = true;
    waitDownloadList.clear();
    // The pages on their way are dropped when they come.
    stopAwaitingFolderListings();
}

void QresModel::awaitFolderListing(const QString &folderId, const QString &folderName)
{
    if (m_folderListingsAwaited.isEmpty())
        holdWindowWait(true);
    m_folderListingsAwaited.insert(folderId, folderName);
}

// A failure names only the folder: the first folder of that name waits no more.
void QresModel::folderListingCame(const QString &folderId, const QString &folderName)
{
    if (m_folderListingsAwaited.isEmpty())
        return;
    QString id = folderId;
    if (id.isEmpty())
        id = m_folderListingsAwaited.key(folderName);
    if (m_folderListingsAwaited.remove(id) > 0 && m_folderListingsAwaited.isEmpty())
        holdWindowWait(false);
}

void QresModel::stopAwaitingFolderListings()
{
    if (m_folderListingsAwaited.isEmpty())
        return;
    m_folderListingsAwaited.clear();
    holdWindowWait(false);
}

void QresModel::resumePendingDownloads()
{
    const QString filePath = pendingDownloadFilePath();
    if (!QFileInfo::exists(filePath))
        return;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "init open saveDownListFilefile fail";
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    file.close();
    if (!document.isArray()) {
        QFile::remove(filePath);
        return;
    }

    // Only the entries of the user who saved them resume; other users' entries wait for theirs.
    const QString tenantId = loginTenant();
    const QString userId = loginId();
    QJsonArray others;
    const QJsonArray entries = document.array();
    for (const QJsonValue &value : entries) {
        QJsonObject entry = value.toObject();
        const QString ownerUser = entry.value(kOwnerUser).toString();
        if (ownerUser.isEmpty())
            continue; // no owner known: nobody may resume it
        if (userId.isEmpty() || ownerUser != userId || entry.value(kOwnerTenant).toString() != tenantId) {
            others.append(entry);
            continue;
        }
        entry.remove(kOwnerTenant);
        entry.remove(kOwnerUser);
        waitDownloadList.append(entry);
    }
    qDebug() << "init waitDownloadList size:" << waitDownloadList.size() << " kept for other users:" << others.size();
    if (others.isEmpty()) {
        QFile::remove(filePath);
    } else {
        QSaveFile out(filePath);
        if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(others).toJson(QJsonDocument::Compact)) < 0
            || !out.commit())
            qWarning() << "init rewrite saveDownListFile fail";
    }
    startPendingDownloadTimer();
}

void QresModel::savePendingDownloads()
{
    if (waitDownloadList.isEmpty())
        return;
    qWarning() << "logout waitDownloadList is not empty " << waitDownloadList.size();
    const QString filePath = pendingDownloadFilePath();
    const QString tenantId = loginTenant();
    const QString userId = loginId();

    // Entries other users left stay in the file; this user's earlier ones are replaced.
    QJsonArray entries;
    QFile previous(filePath);
    if (previous.open(QIODevice::ReadOnly)) {
        const QJsonArray kept = readPendingFile(previous);
        for (const QJsonValue &value : kept) {
            const QJsonObject entry = value.toObject();
            if (entry.value(kOwnerUser).toString() != userId || entry.value(kOwnerTenant).toString() != tenantId)
                entries.append(entry);
        }
        previous.close();
    }
    for (QJsonObject entry : qAsConst(waitDownloadList)) {
        entry.insert(kOwnerTenant, tenantId);
        entry.insert(kOwnerUser, userId);
        entries.append(entry);
    }
    // Compact JSON is one line and keeps every value as it was.
    QSaveFile out(filePath);
    if (!out.open(QIODevice::WriteOnly)) {
        qWarning() << "logout open saveDownListFile fail";
        return;
    }
    if (out.write(QJsonDocument(entries).toJson(QJsonDocument::Compact)) < 0 || !out.commit())
        qWarning() << "logout write saveDownListFile fail";
}
