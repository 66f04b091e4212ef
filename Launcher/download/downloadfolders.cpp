// Naming and local folders of the downloads: where a task's files go, the names that keep two
// tasks apart, the working and finished folders of a library folder download, and what the
// user's earlier tasks of a resource left on disk.

#include "download/downloadmanager.h"

#include "database/database.h"
#include "download/downloadmanager_p.h"
#include "download/downloadnaming.h"
#include "download/downloadtasksync.h"
#include "global.h"
#include "inlinefunctions.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>

#include <limits>

using namespace downloadinternal;

QString DownloadManager::localFilePath(QString fileName) const
{
    return m_downloadPath + QLatin1Char('/') + fileName;
}

int DownloadManager::downloadedState(bool isFolder, bool isClip, bool keepFileName, QString resId, QString name,
                                     QString hiFileName, QString lowFileName, bool useHigh, QString extName,
                                     double rate, double scale, qint64 inFrame, qint64 outFrame) const
{
    if (isFolder)
        return QFileInfo::exists(finishedFolderPath(resId, name)) ? 2 : 0;
    const QString local = libraryLocalFileName(isClip, keepFileName, name, useHigh ? hiFileName : lowFileName,
                                               extName, int(rate), int(scale), inFrame, outFrame);
    // The name alone is no proof: another resource may have left a file of that name. The
    // database is asked only when such a file is there.
    if (!QFileInfo(m_downloadPath + QLatin1Char('/') + local).isFile())
        return 0;
    return resourceState(resId, local, useHigh, QString(), QString()).downloaded ? 2 : 0;
}

QString DownloadManager::finishedFolderPath(const QString &folderResId, const QString &folderName,
                                            const QString &baseFolder) const
{
    return (baseFolder.isEmpty() ? m_downloadPath : baseFolder) + QLatin1Char('/')
           + finishedFolderName(folderResId, folderName);
}

bool DownloadManager::folderDownloadUnderway(const QString &folderResId, const QString &path) const
{
    const QString base = path.isEmpty() ? m_downloadPath : QDir::fromNativeSeparators(path);
    return QFileInfo::exists(base + QLatin1Char('/') + safePathSegment(folderResId)) && localDatabase
           && localDatabase->getDownLoadTaskCountByFolderId(m_tenantId, m_userId, folderResId,
                                                            QStringLiteral("0,1,2,3"))
                  > 0;
}

DownloadManager::ResourceState DownloadManager::resourceState(const QString &resId, const QString &fileName,
                                                              bool hiFile, const QString &path,
                                                              const QString &folderId) const
{
    ResourceState state;
    if (!localDatabase)
        return state;
    // A file name is no proof: another resource may have had the same name, and names get numbers.
    const auto folderKey = [](const QString &folder) { return localNameKey(QDir::cleanPath(folder)); };
    const QString base = folderKey(path.isEmpty() ? m_downloadPath : QDir::fromNativeSeparators(path));
    const QList<DOWNLOAD_TASK> rows =
        localDatabase->loadDownloadRowsOfResource(m_tenantId, m_userId, resId, fileName, hiFile);
    for (const DOWNLOAD_TASK &row : rows) {
        if (row.FOLDERRESID != folderId || folderKey(baseFolderOf(row)) != base)
            continue;
        if (row.STATUS == DownloadFinished) {
            if (QFileInfo(targetFolderOf(row) + QLatin1Char('/') + safePathSegment(row.NAME)).isFile())
                state.downloaded = true;
        } else if (state.unfinishedId.isEmpty()) {
            state.unfinishedId = row.ID;
        }
    }
    return state;
}

QString DownloadManager::baseFolderOf(const DOWNLOAD_TASK &task) const
{
    return task.DOWNLOADPATH.isEmpty() ? m_downloadPath : QDir::fromNativeSeparators(task.DOWNLOADPATH);
}

QString DownloadManager::buildDownloadTargetPath(const DOWNLOAD_TASK *task) const
{
    // A folder download gathers all its files under the folder's working name, also in a
    // target folder of the user's choice, so that its last file can rename it whole.
    const QString base = baseFolderOf(*task);
    if (!task->FOLDERRESID.isEmpty())
        return base + QLatin1Char('/') + safePathSegment(task->FOLDERRESID);
    if (!isTopLevel(task))
        return base + QLatin1Char('/')
               + safePathSegment(sanitizeFileName(task->NAME) + QLatin1Char('(') + task->TASKID + QLatin1Char(')'));
    return base;
}

QString DownloadManager::targetFolderOf(const DOWNLOAD_TASK &task) const
{
    return QDir::cleanPath(buildDownloadTargetPath(&task) + safeRelativePath(task.FOLDERPATH));
}

QString DownloadManager::uniqueLocalName(const DOWNLOAD_TASK &task) const
{
    const QString folder = targetFolderOf(task);
    QSet<QString> taken;
    const QList<DOWNLOAD_TASK> unfinished =
        localDatabase ? localDatabase->loadUnfinishedDownloadTargets(task.TENANTID, task.USERID, task.NAME)
                      : QList<DOWNLOAD_TASK>();
    for (const DOWNLOAD_TASK &other : unfinished) {
        if (localNameKey(targetFolderOf(other)) == localNameKey(folder))
            taken.insert(localNameKey(safePathSegment(other.NAME)));
    }
    auto isFree = [&](const QString &name) {
        const QString segment = safePathSegment(name);
        return !taken.contains(localNameKey(segment)) && !QFileInfo::exists(folder + QLatin1Char('/') + segment);
    };
    QString name = task.NAME;
    for (int n = 1; !isFree(name); ++n)
        name = numberedName(task.NAME, n);
    return name;
}

void DownloadManager::removePartialFiles(const DOWNLOAD_TASK &task) const
{
    if (task.STATUS == DownloadFinished || task.TASKFILEINFO.isEmpty())
        return;
    // The names the worker gave the files, in the folder it was given.
    const QJsonArray entries = assignTargetFileNames(QJsonDocument::fromJson(task.TASKFILEINFO.toUtf8()).array(),
                                                     isTopLevel(&task), task.NAME);
    const QString folder = task.targetFolder.isEmpty() ? targetFolderOf(task) : task.targetFolder;
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        QString name = entry.value(QStringLiteral("targetFileName")).toString();
        if (name.isEmpty())
            name = safePathSegment(entry.value(QStringLiteral("fileName")).toString());
        const QString partial = partialFilePath(folder + QLatin1Char('/') + name, task.ID);
        if (QFile::exists(partial) && !QFile::remove(partial))
            qWarning() << "removePartialFiles cannot remove" << partial;
    }
    removeEmptyFolders(task, folder);
}

void DownloadManager::removeEmptyFolders(const DOWNLOAD_TASK &task, const QString &folder) const
{
    const auto folderKey = [](const QString &path) { return localNameKey(QDir::cleanPath(path)); };
    const QString base = folderKey(baseFolderOf(task)) + QLatin1Char('/');
    QString dir = QDir::cleanPath(folder);
    // Where other unfinished rows of the user go, read once the first empty folder is met: a
    // worker may be about to write into such a folder, empty or not.
    QStringList inUse;
    bool othersRead = false;
    while (folderKey(dir).startsWith(base) && QDir(dir).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                                                 | QDir::System)) {
        if (!othersRead && localDatabase) {
            const QList<DOWNLOAD_TASK> others =
                localDatabase->loadDownloadRowsSharingFolder(m_tenantId, m_userId, task.FOLDERRESID, task.TASKID);
            for (const DOWNLOAD_TASK &other : others) {
                if (other.ID != task.ID && other.STATUS != DownloadFinished)
                    inUse.append(folderKey(targetFolderOf(other)) + QLatin1Char('/'));
            }
            othersRead = true;
        }
        const QString key = folderKey(dir) + QLatin1Char('/');
        for (const QString &target : qAsConst(inUse)) {
            if (target.startsWith(key))
                return;
        }
        // Only an empty folder can be removed, a link to one neither.
        if (!QDir().rmdir(dir))
            return;
        qDebug() << "removeEmptyFolders removed" << dir;
        dir = QFileInfo(dir).path();
    }
}

bool DownloadManager::folderDownloadComplete(const DOWNLOAD_TASK &row, bool rowFinished) const
{
    if (!localDatabase || (rowFinished && row.STATUS != DownloadFinished))
        return false;
    // What the folder can hold is the lowest count of its rows: every row the user deleted
    // lowered it. A quick count first: a folder of many resources ends one row at a time.
    int finishedRows = 0;
    int lowestCount = 0;
    if (!localDatabase->folderDownloadTally(row.TENANTID, row.USERID, row.FOLDERRESID, &finishedRows, &lowestCount))
        return false;
    if (rowFinished)
        lowestCount = qMin(lowestCount, row.TOTALCOUNT);
    qDebug() << row.FOLDERRESID << " finished folderRes count:" << finishedRows << lowestCount;
    if (finishedRows + (rowFinished ? 1 : 0) < lowestCount)
        return false;
    const auto folderKey = [](const QString &path) { return localNameKey(QDir::cleanPath(path)); };
    const auto fileOf = [this](const DOWNLOAD_TASK &task) {
        return targetFolderOf(task) + QLatin1Char('/') + safePathSegment(task.NAME);
    };
    const QString base = folderKey(baseFolderOf(row));
    // A finished row counts by its file: one of an earlier copy names a file that is gone or,
    // when its resource was fetched again, the same file as another row.
    QSet<QString> files;
    int capacity = rowFinished ? row.TOTALCOUNT : std::numeric_limits<int>::max();
    if (rowFinished)
        files.insert(localNameKey(fileOf(row)));
    const QList<DOWNLOAD_TASK> rows =
        localDatabase->loadDownloadRowsSharingFolder(row.TENANTID, row.USERID, row.FOLDERRESID, QString());
    for (const DOWNLOAD_TASK &other : rows) {
        if (folderKey(baseFolderOf(other)) != base)
            continue;
        // The finished row's own count in the table is lowered by deletions made while it ran.
        capacity = qMin(capacity, other.TOTALCOUNT);
        if (other.ID == row.ID)
            continue;
        // Still on its way, or failed and to be retried into the working folder.
        if (other.STATUS != DownloadFinished)
            return false;
        const QString file = fileOf(other);
        if (QFileInfo(file).isFile())
            files.insert(localNameKey(file));
    }
    qDebug() << row.FOLDERRESID << "files of the folder there:" << files.size() << "of" << capacity;
    return !files.isEmpty() && files.size() >= capacity;
}

bool DownloadManager::folderRowHeld(const DOWNLOAD_TASK &row) const
{
    const auto folderKey = [](const QString &path) { return localNameKey(QDir::cleanPath(path)); };
    const QString base = folderKey(baseFolderOf(row));
    QMutexLocker locker(&downTaskWorkQueueMutex);
    for (const DOWNLOAD_TASK *task : qAsConst(downTaskHeldRecords)) {
        if (task && task->FOLDERRESID == row.FOLDERRESID && folderKey(baseFolderOf(*task)) == base)
            return true;
    }
    return false;
}

void DownloadManager::renameFinishedFolder(const DOWNLOAD_TASK &row)
{
    emit downloadFinished(row.ID, row.FOLDERRESID, row.FAVID, row.NAME, true);
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    const QStringList segments = row.FOLDERPATH.split(separators, Qt::SkipEmptyParts);
    if (segments.isEmpty()) {
        qWarning() << row.FOLDERRESID << " folderPath is empty";
        return;
    }
    bool renamed = false;
    for (int attempt = 0; attempt < 11 && !renamed; ++attempt)
        renamed = reNameDownloadFolderToFinished(row.FOLDERRESID, segments.first(), baseFolderOf(row));
    if (!renamed)
        qWarning() << row.FOLDERRESID << " reNameDownloadFolderToFinished:" << false << " folderName:" << segments.first();
}

void DownloadManager::finishFolderLeftByDeletion(const DOWNLOAD_TASK &row)
{
    // Only a working folder is renamed, once no worker still writes into it (the end report of
    // a deleted task that a worker held comes back here).
    if (!QFileInfo(buildDownloadTargetPath(&row)).isDir() || folderRowHeld(row)
        || !folderDownloadComplete(row, false))
        return;
    qDebug() << row.FOLDERRESID << "every row left of the folder download has finished";
    renameFinishedFolder(row);
}

void DownloadManager::beginFolderDownload(const DOWNLOAD_TASK &task)
{
    if (!localDatabase || QFileInfo::exists(buildDownloadTargetPath(&task))
        || localDatabase->getDownLoadTaskCountByFolderId(task.TENANTID, task.USERID, task.FOLDERRESID, QStringLiteral("0,1,2,3"))
               > 0)
        return;
    // A new download of the folder: the finished rows of an earlier one get a folder id of their
    // own, so that they count neither toward this download's end nor toward its rename.
    const QString earlier = task.FOLDERRESID + QLatin1Char('(')
                            + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss")) + QLatin1Char(')');
    const int r = localDatabase->renameFinishedFolderDownload(task.TENANTID, task.USERID, task.FOLDERRESID, earlier);
    qDebug() << "beginFolderDownload" << task.FOLDERRESID << "earlier rows now" << earlier << "ret" << r;
}

QString DownloadManager::createDirRecursively(QString path)
{
    if (QFileInfo(path).isDir())
        return path;
    QDir().mkpath(path);
    return path;
}

bool DownloadManager::reNameDownloadFolderToFinished(QString folderResId, QString folderName, QString baseFolder)
{
    if (baseFolder.isEmpty())
        baseFolder = m_downloadPath;
    const QString oldPath = baseFolder + QLatin1Char('/') + safePathSegment(folderResId);
    const QString finished = finishedFolderName(folderResId, folderName);
    // An earlier copy of the folder kept under the finished name is left as it is; the number
    // goes into the folder's own name, never into the path above it.
    QString newPath = baseFolder + QLatin1Char('/') + finished;
    for (int n = 1; QFileInfo::exists(newPath); ++n)
        newPath = baseFolder + QLatin1Char('/') + numberedSegment(finished, n);
    qDebug() << "reNameDownloadFolderToFinished oldPathName:" << oldPath;
    return QDir().rename(oldPath, newPath);
}
