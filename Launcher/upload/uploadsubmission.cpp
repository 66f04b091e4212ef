/*
 * Turns a submission from the page into upload task rows, then asks the platform where each
 * top-level task's file should go. A submission is a JSON object listing files, each with optional
 * children. writeSubmissionRows gathers rows column by column in member lists and writes them in
 * batches. submitUploadTask then reserves storage at once, while submitUploadTaskToWait parks the
 * submission so that loopWaitSubmitTask can reserve the oldest parked one on each acting poll.
 * Reservations are grouped by file extension and tracked in m_reserving until
 * ReadFolderPathFinished stores the destination, releases the row and starts its upload. The
 * pending lists and m_quotedTopLevelIds live on the manager and are cleared at the start of each
 * write, so they rely on one submission being written at a time.
 */
#include "upload/uploadmanager.h"

#include "baseslotsclass.h"
#include "database/database.h"
#include "global.h"
#include "inlinefunctions.h"
#include "loginuser.h"
#include "submitpoll.h"
#include "upload/uploadtaskfields.h"
#include "upload/uploadthread.h"

#include <QCollator>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMap>
#include <QMessageBox>
#include <QMutexLocker>
#include <QPointer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>
#include <QXmlStreamReader>
#include <QHostAddress>

#include <functional>
#include <memory>
#include "upload/uploadinternal.h"

using namespace uploadinternal;

QJsonObject UploadManager::submitUploadTask(QJsonObject uploadTaskJson)
{
    // A call without the flag counts as a manual submission, which restarts the submit timer and
    // refreshes the list.
    return submitUploadTask(uploadTaskJson, false);
}

QJsonObject UploadManager::submitUploadTaskToWait(QJsonObject uploadTaskJson)
{
    qDebug() << "submitUploadTaskToWait be called uploadTaskJson:" << uploadTaskJson;
    // The rows are written now, so that what the user is told was submitted survives a crash;
    // only the reservation waits for the loop, which spreads the requests of a large import.
    const QStringList ids = writeSubmissionRows(uploadTaskJson);
    // Nothing is parked when no row was written, so the loop never reserves an empty set.
    if (!ids.isEmpty())
        m_parkedSubmissions.append(ParkedReservation{uploadTaskJson, ids});
    showNewRows(ids);
    // The report also empties m_notSubmittedFiles, so each missing file is reported only once.
    return submissionReport(ids.size());
}

QJsonObject UploadManager::submitUploadTask(QJsonObject uploadTaskJson, bool autoSumit)
{
    qDebug() << "submitUploadTask be called uploadTaskJson:" << uploadTaskJson << " autoSumit:" << autoSumit;
    const QStringList ids = writeSubmissionRows(uploadTaskJson);
    // Reservation runs on the rows just written, before the timer starts and before the list
    // refreshes.
    reserveSubmission(uploadTaskJson, ids);
    // No transaction is left open for the loop: each batch is committed as it is written,
    // so a kill loses no written row and other programs can write the database meanwhile.
    if (!autoSumit) {
        qDebug() << "---submitUploadTask---LoopWaitSubmitTask---";
        // The timer drives loopWaitSubmitTask; the interval is given in seconds and converted to
        // milliseconds.
        m_submitTimer->start(loopWaitUploadTaskTimeInSec * 1000);
        showNewRows(ids);
    }
    return submissionReport(ids.size());
}

void UploadManager::showNewRows(const QStringList &ids)
{
    notifyCounts();
    // A running list on screen lists what its count counts.
    if (!ids.isEmpty() && m_inRunningUi)
        emit refresh();
}

QJsonObject UploadManager::submissionReport(int written)
{
    QJsonArray missing;
    for (const QString &name : qAsConst(m_notSubmittedFiles))
        missing.append(name);
    m_notSubmittedFiles.clear();
    // For example, two rows written and one missing file give {"submitted": 2, "notSubmitted":
    // ["a.mxf"]}; the written count covers top-level tasks only.
    return QJsonObject{{QStringLiteral("submitted"), written}, {QStringLiteral("notSubmitted"), missing}};
}

QStringList UploadManager::writeSubmissionRows(const QJsonObject &uploadTaskJson)
{
    const QString path = uploadTaskJson.value(QStringLiteral("path")).toString();
    const QString scpInId = uploadTaskJson.value(QStringLiteral("scpInId")).toString();
    const int fileNameRule = uploadTaskJson.value(QStringLiteral("fileNameRule")).toInt();
    const QString targetFolderId = uploadTaskJson.value(QStringLiteral("targetFolderId")).toString();
    const int targetDomainType = uploadTaskJson.value(QStringLiteral("targetDomainType")).toInt();
    const QString targetDomainId = uploadTaskJson.value(QStringLiteral("targetDomainId")).toString();
    const QString importFolderDir = uploadTaskJson.value(QStringLiteral("importFolderDir")).toString();
    const QString newRootFolderName = uploadTaskJson.value(QStringLiteral("newRootFolderName")).toString();
    const QJsonArray items = uploadTaskJson.value(QStringLiteral("uploadTaskList")).toArray();

    // Clears whatever a previous submission left behind, since these lists live on the manager.
    m_quotedTopLevelIds.clear();
    m_pendingTopLevelIds.clear();
    m_pendingFileNames.clear();
    for (QVariantList &column : m_pendingColumns)
        column.clear();

    const int total = items.size();
    for (int i = 0; i < total; ++i) {
        const QJsonObject item = items.at(i).toObject();
        // Children go in before their parent, all under the parent's index; empty or non-object
        // children are skipped.
        for (const QJsonValue &child : item.value(QStringLiteral("children")).toArray()) {
            if (child.isObject() && !child.toObject().isEmpty())
                submitTaskToDb(i, total, child.toObject(), path, scpInId, fileNameRule, targetFolderId,
                               importFolderDir, targetDomainType, targetDomainId, newRootFolderName);
        }
        submitTaskToDb(i, total, item, path, scpInId, fileNameRule, targetFolderId, importFolderDir, targetDomainType,
                       targetDomainId, newRootFolderName);
    }
    // Writes anything still gathered after the last item.
    if (!m_pendingColumns.first().isEmpty())
        writePendingRows(total - 1);
    QStringList ids;
    for (const QString &quoted : qAsConst(m_quotedTopLevelIds))
        ids << quoted.mid(1, quoted.size() - 2);
    // A video with separated files is listed with the size of all its files from the start.
    if (localDatabase)
        localDatabase->storeUploadJobTotalSizes(ids);
    return ids;
}

void UploadManager::reserveSubmission(const QJsonObject &uploadTaskJson, const QStringList &topLevelIds)
{
    if (topLevelIds.isEmpty() || !localDatabase)
        return;
    const QString targetFolderId = uploadTaskJson.value(QStringLiteral("targetFolderId")).toString();
    const int targetDomainType = uploadTaskJson.value(QStringLiteral("targetDomainType")).toInt();
    const QString targetDomainId = uploadTaskJson.value(QStringLiteral("targetDomainId")).toString();
    // A task read on its own gets the domain id when the domain type is 1, and the target folder
    // id for any other type.
    const QString singleDomain = targetDomainType == 1 ? targetDomainId : targetFolderId;
    QStringList quoted;
    for (const QString &id : topLevelIds)
        quoted << QLatin1Char('\'') + id + QLatin1Char('\'');
    // The ids are sent as a quoted, comma-separated list, as in 'a','b'.
    const QList<QJsonObject> infos = localDatabase->loadUploadTaskAppoinmentInfosByTaskIds(quoted.join(QLatin1Char(',')));
    QMap<QString, QJsonArray> groups;
    QMap<QString, QStringList> groupIds;
    for (const QJsonObject &info : infos) {
        const QString id = info.value(QStringLiteral("id")).toString();
        // Already asked for alone (started while its submission waited): not asked for twice.
        if (m_reserving.contains(id))
            continue;
        // The id stays in m_reserving until ReadFolderPathFinished takes it out.
        m_reserving.insert(id);
        const QString fileName = info.value(QStringLiteral("fileName")).toString();
        const qint64 fileSize = qint64(info.value(QStringLiteral("fileSize")).toDouble());
        const int dot = fileName.lastIndexOf(QLatin1Char('.'));
        // The key is the extension including its dot, so movie.MXF groups under .MXF, apart from
        // .mxf; a name without a dot is its own key.
        const QString key = dot >= 0 ? fileName.mid(dot) : fileName;
        // Only an empty file name gives an empty key, and such a task is read on its own.
        if (key.isEmpty()) {
            readUploadPath(id, fileName, fileSize, singleDomain, targetDomainType, targetFolderId);
            continue;
        }
        groups[key].append(QJsonObject{{QStringLiteral("fileId"), id}, {QStringLiteral("sizeReserved"), fileSize}});
        groupIds[key].append(id);
    }
    const QString domainId = reservationDomainId(targetDomainType, targetDomainId, QStringLiteral("_PUBLIC_DOMAIN_"));
    const QString folderId = reservationFolderId(targetDomainType, targetFolderId);
    // Sends one request per key, listing all of that key's ids with their reserved sizes; QMap
    // iterates the keys in sorted order.
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        const QString body = WebNet::jsonText(reservationBody(domainId, folderId, it.key(), it.value()));
        qDebug() << "appoinment request:" << body;
        requestUploadPath(groupIds.value(it.key()).join(QLatin1Char(',')), body);
    }
}

void UploadManager::dropFromParkedReservations(const QString &id)
{
    // Removes the id from every parked submission, so the loop does not reserve it again later.
    for (ParkedReservation &parked : m_parkedSubmissions)
        parked.ids.removeAll(id);
}

void UploadManager::submitTaskToDb(int index, int total, QJsonObject item, QString path, QString scpInId,
                                   int fileNameRule, QString targetFolderId, QString importFolderDir,
                                   int targetDomainType, QString targetDomainId, QString newRootFolderName)
{
    const QString id = item.value(QStringLiteral("id")).toString();
    const QString parentId = item.value(QStringLiteral("parentid")).toString();
    const QString itemSource = item.value(QStringLiteral("source")).toString();
    const QString filePath = item.value(QStringLiteral("filePath")).toString();
    // Imported items keep no tags; the tag groups of any other item are turned into one JSON
    // object by convertTotargetTags.
    const QString tags =
        itemSource == kImportSource ? QString() : convertTotargetTags(item.value(QStringLiteral("tags")).toArray());
    const QJsonObject metadata = item.value(QStringLiteral("metadata")).toObject();
    // A metadata object is preferred and stored as indented JSON; otherwise the metadataXml text
    // is kept.
    const QString metadataInfo = metadata.isEmpty()
                                     ? item.value(QStringLiteral("metadataXml")).toString()
                                     : QString::fromUtf8(QJsonDocument(metadata).toJson(QJsonDocument::Indented));
    const QString extensionInfo = QString::fromUtf8(
        QJsonDocument(item.value(QStringLiteral("extensionInfo")).toObject()).toJson(QJsonDocument::Indented));

    const QFileInfo file(filePath);
    // A path that is not an existing regular file writes no row, and its file name is reported as
    // not submitted.
    if (!file.isFile()) {
        qDebug() << "submitUploadTask " + filePath + " is not exists";
        m_notSubmittedFiles << item.value(QStringLiteral("fileName")).toString();
    } else {
        const qint64 fileSize = file.size();
        // The values follow the exact column order of addUploadTaskBatch's 30 lists. A new row
        // starts as UploadWaiting, with 0 bytes uploaded and a fresh uuid.
        const QVariantList row = {
            id,
            item.value(QStringLiteral("type")).toInt(),
            scpInId,
            path,
            item.value(QStringLiteral("isVASeparate")).toBool() ? 1 : 0,
            parentId,
            item.value(QStringLiteral("resourceId")).toString(),
            item.value(QStringLiteral("resourceName")).toString(),
            item.value(QStringLiteral("ccid")).toString(),
            uuidString(),
            int(UploadWaiting),
            item.value(QStringLiteral("fileName")).toString(),
            filePath,
            fileSize,
            qint64(0),
            tags,
            metadataInfo,
            item.value(QStringLiteral("taskInfo")).toString(),
            extensionInfo,
            nowText(),
            targetDomainType,
            targetFolderId,
            loginTenantId(),
            loginUserId(),
            uploadChunkSizeForFile(fileSize),
            QString::number(file.lastModified().toSecsSinceEpoch()),
            importFolderDir.isEmpty() ? QString() : createRelativeFolder(importFolderDir, filePath, newRootFolderName),
            itemSource.isEmpty() ? kLauncherSource : itemSource,
            targetDomainId,
            fileNameRule};
        for (int c = 0; c < kColumnCount; ++c)
            m_pendingColumns[c].append(row.at(c));
        m_pendingFileNames << item.value(QStringLiteral("fileName")).toString();
        // Only top-level tasks are quoted and kept, for reservation and for the report.
        if (parentId.isEmpty())
            m_pendingTopLevelIds.append(QLatin1Char('\'') + id + QLatin1Char('\''));
    }
    // With nothing gathered there is nothing to flush, whatever the index.
    if (m_pendingColumns.first().isEmpty())
        return;
    // Flushes at each index that is a non-zero multiple of kBatchSize and at the last index. Every
    // call made for such an index, child or parent, writes what has gathered so far.
    if ((index > 0 && index % kBatchSize == 0) || total == index + 1)
        writePendingRows(index);
}

void UploadManager::writePendingRows(int index)
{
    qDebug() << "start addUploadTaskBatch:" << index;
    const QVector<QVariantList> &c = m_pendingColumns;
    // A missing database counts as a failed write.
    const bool written = localDatabase
                         && localDatabase->addUploadTaskBatch(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11],
                                          c[12], c[13], c[14], c[15], c[16], c[17], c[18], c[19], c[20], c[21], c[22],
                                          c[23], c[24], c[25], c[26], c[27], c[28], c[29]);
    qDebug() << "end addUploadTaskBatch:" << index << " written:" << written;
    // Only rows that reached the table count as submitted.
    if (written)
        m_quotedTopLevelIds << m_pendingTopLevelIds;
    else
        m_notSubmittedFiles << m_pendingFileNames;
    // The pending lists are cleared either way, so the next batch starts empty.
    m_pendingTopLevelIds.clear();
    m_pendingFileNames.clear();
    for (QVariantList &column : m_pendingColumns)
        column.clear();
}

QString UploadManager::convertTotargetTags(QJsonArray tags)
{
    QJsonObject result;
    for (const QJsonValue &value : tags) {
        const QJsonObject group = value.toObject();
        qDebug() << group;
        const QString category = group.value(QStringLiteral("category")).toString();
        // A group that is not an object, or an empty one, is skipped.
        if (group.keys().isEmpty()) {
            qWarning() << "targetTags keys isEmpty";
            continue;
        }
        const QString key = group.value(QStringLiteral("key")).toString();
        const QJsonArray values = group.value(QStringLiteral("tags")).toArray();
        qDebug() << "tagCategory:" << category << " tagKey:" << key << " tagValue:" << values;
        // When category and key are equal, the tag list goes straight under the category, as {"c":
        // [..]}. Otherwise it nests as {"c": {"k": [..]}}, merging with keys already there.
        if (category == key) {
            result.insert(category, values);
        } else {
            QJsonObject nested = result.value(category).toObject();
            nested.insert(key, values);
            result.insert(category, nested);
        }
    }
    return QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Indented));
}

QString UploadManager::createRelativeFolder(QString importFolderDir, QString filePath, QString newRootFolderName)
{
    // base is the parent of the import folder, so the import folder's own name stays the first
    // part of the result.
    QString base = QFileInfo(QDir::fromNativeSeparators(importFolderDir)).path();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    QString folder = QFileInfo(QDir::fromNativeSeparators(filePath)).path();
    // Example: import folder D:/in/shoot and file D:/in/shoot/day1/a.mxf give shoot/day1, then
    // shoot\day1; with newRootFolderName X this becomes X\day1.
    folder.remove(base);
    folder.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (!newRootFolderName.isEmpty()) {
        QStringList parts = folder.split(QLatin1Char('\\'));
        parts[0] = newRootFolderName;
        folder = parts.join(QLatin1Char('\\'));
    }
    qDebug() << "createRelativeFolder filePath:" << folder;
    return folder;
}

void UploadManager::requestUploadPath(const QString &taskIds, const QString &body)
{
    m_reservationNet.requestUploadPath(taskIds, body);
}

void UploadManager::readUploadPath(const QString &taskId, const QString &fileName, qint64 fileSize,
                                   const QString &domainId, int domainType, const QString &folderId)
{
    m_reservationNet.ReadUploadPath(taskId, fileName, fileSize, domainId, domainType, folderId);
}

void UploadManager::ReadFolderPathFinished(QJsonObject jsonResult)
{
    // taskId may hold several ids joined by commas, as passed to requestUploadPath.
    const QString taskIds = jsonResult.value(QStringLiteral("taskId")).toString();
    qDebug() << "ReadFolderPathFinished taskIds:" << taskIds;
    const bool isOss = jsonResult.value(QStringLiteral("isOss")).toBool();
    const int storageType = jsonResult.value(QStringLiteral("storageType")).toInt();
    // Object storage answers in s3Path and other storage in uncPath; an empty value means the
    // reservation failed.
    const QString destination =
        jsonResult.value(isOss ? QStringLiteral("s3Path") : QStringLiteral("uncPath")).toString();
    // A reply counts only for tasks still waiting for it: one that has moved on (reserved by
    // another reply, finished, deleted, or of a login before) keeps what it has.
    QStringList ids;
    for (const QString &id : taskIds.split(QLatin1Char(','))) {
        if (m_reserving.remove(id))
            ids << id;
        else
            qWarning() << "ReadFolderPathFinished for a task not waiting for it:" << id;
    }
    if (ids.isEmpty())
        return;
    if (destination.isEmpty()) {
        // Only the ids still waiting are failed, with the reply's reachability flag and HTTP
        // status.
        reservationFailed(ids, jsonResult.value(QStringLiteral("platformUnreachable")).toBool(),
                          jsonResult.value(QStringLiteral("httpStatus")).toInt());
        return;
    }
    const QString destPath = jsonResult.value(QStringLiteral("path")).toString();
    const QString relativePath = jsonResult.value(QStringLiteral("relativePath")).toString();
    for (const QString &id : ids) {
        // A task paused while it waited keeps its pause; it has its destination when started.
        const std::unique_ptr<UPLOAD_TASK> row(localDatabase ? localDatabase->createUploadTaskById(id) : nullptr);
        const bool paused = row && row->STATUS == UploadPaused;
        QMap<QString, QString> set{{QStringLiteral("ISOSS"), isOss ? QStringLiteral("1") : QStringLiteral("0")},
                                         {QStringLiteral("STORAGETYPE"), QString::number(storageType)},
                                         {QStringLiteral("DESTFILEPATH"), destPath},
                                         {QStringLiteral("DESTUNCPATH"), destination},
                                         {QStringLiteral("DESTRELATIVEPATH"), relativePath}};
        if (!paused)
            set.insert(QStringLiteral("STATUS"), QStringLiteral("2"));
        qDebug() << "taskId " + id + " destUncPath:" + destination;
        // When the update does not change exactly one row, that id skips the in-memory copy, the
        // signal and the start.
        if (!localDatabase || localDatabase->update(DbName::TskUpload, {{DbName::Id, id}}, set) != 1) {
            qCritical() << "ReadFolderPathFinished update path to db fail:" << id;
            continue;
        }
        if (UPLOAD_TASK *task = findTopLevelTask(id)) {
            // An in-memory task whose id is in m_withWorkers keeps its fields; only the others
            // take the new destination.
            if (!m_withWorkers.contains(id)) {
                task->ISOSS = isOss ? 1 : 0;
                task->STORAGETYPE = storageType;
                task->DESTFILEPATH = destPath;
                task->DESTUNCPATH = destination;
                task->DESTRELATIVEPATH = relativePath;
            }
        }
        // The row no longer waits for the platform's answer.
        emit statusChanged(id, paused ? UploadPaused : UploadWaiting);
        if (!paused)
            startUpload(id, false);
    }
}

void UploadManager::loopWaitSubmitTask()
{
    // submitPollTick decides whether this tick acts; when it does not, nothing is taken from the
    // queue.
    if (!submitPollTick(m_submitTimer, m_loopTickCount, loopWaitUploadTaskTimeInSec, configLoopWaitUploadTaskTimeInSec,
                        m_parkedSubmissions.isEmpty(), QString()))
        return;
    // Parked submissions are reserved oldest first, one per acting tick.
    const ParkedReservation next = m_parkedSubmissions.takeFirst();
    reserveSubmission(next.submission, next.ids);
}
