#include "upload/uploadmanager.h"

#include "baseslotsclass.h"
#include "database/database.h"
#include "global.h"
#include "inlinefunctions.h"
#include "loginuser.h"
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

namespace {

const int kBatchSize = 25;
const int kColumnCount = 30;
const int kReportTimeoutMs = 10000;
const QString kImportSource = QStringLiteral("Import");
const QString kLauncherSource = QStringLiteral("Launcher");

QString nowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QStringList splitIds(const QString &ids)
{
    QStringList out;
    for (const QString &id : ids.split(QLatin1Char(','))) {
        if (!id.trimmed().isEmpty())
            out << id.trimmed();
    }
    return out;
}

bool isVideoWithSeparatedFiles(const UPLOAD_TASK *task)
{
    return task->ISVASEPARATE && task->PARENTID.isEmpty();
}

void freeTask(UPLOAD_TASK *task)
{
    qDeleteAll(task->children);
    task->children.clear();
    delete task;
}

QString percentText(qint64 done, qint64 total)
{
    if (total <= 0)
        return QStringLiteral("0");
    return QString::number(double(done) / double(total) * 100.0, 'f', 0);
}

// The reserve-space "domainId" and "folderId" of a target.
QString reservationDomainId(int domainType, const QString &groupId, const QString &otherwise)
{
    switch (domainType) {
    case 0: return QStringLiteral("_PUBLIC_DOMAIN_");
    case 1: return groupId;
    case 2: return QStringLiteral("_PERSON_DOMAIN_");
    case 4: return QStringLiteral("LIBRARY_PUBLIC_DOMAIN_");
    default: return otherwise;
    }
}

QString reservationFolderId(int domainType, const QString &folderId)
{
    if (domainType == 2 && folderId == loginUserId())
        return QStringLiteral("_PERSON_DOMAIN_");
    return folderId;
}

QJsonObject reservationBody(const QString &domainId, const QString &folderId, const QString &oriFileName,
                            const QJsonArray &tickets)
{
    return QJsonObject{{QStringLiteral("tenantId"), loginTenantId()},
                       {QStringLiteral("source"), kLauncherSource},
                       {QStringLiteral("domainId"), domainId},
                       {QStringLiteral("folderId"), folderId},
                       {QStringLiteral("oriFileName"), oriFileName},
                       {QStringLiteral("ticketList"), tickets}};
}

} // namespace

UploadManager::UploadManager(BaseSlotsClass *baseSlots, QObject *parent)
    : QObject(parent)
    , m_baseSlots(baseSlots)
    , m_pendingColumns(kColumnCount)
    , m_submitTimer(new QTimer(this))
{
    qDebug() << "UploadManager() be invoke";
    qRegisterMetaType<UploadThread *>("UploadThread*");
    connect(&m_reservationNet, &WebNet::ReadFolderPathFinished, this, &UploadManager::ReadFolderPathFinished);
    connect(m_submitTimer, &QTimer::timeout, this, &UploadManager::loopWaitSubmitTask);
    if (m_baseSlots) {
        connect(m_baseSlots, &BaseSlotsClass::loginFinish, this, &UploadManager::init, Qt::QueuedConnection);
        connect(m_baseSlots, &BaseSlotsClass::mainWindowFocused, this, &UploadManager::mainWindowFocused,
                Qt::QueuedConnection);
        connect(m_baseSlots, &BaseSlotsClass::mainWindowInForeground, this, &UploadManager::mainWindowInForeground,
                Qt::QueuedConnection);
    }
}

UploadManager::~UploadManager()
{
    qDebug() << "~UploadManager() be invoke";
    // A worker may be inside a request: quitting its thread ends every wait of it at once.
    for (UploadThread *worker : qAsConst(m_workerThreads))
        worker->stop();
    for (UploadThread *worker : qAsConst(m_workerThreads)) {
        worker->quit();
        worker->wait(30000);
        delete worker;
    }
    m_workerThreads.clear();
    {
        QMutexLocker locker(&uploadTaskWorkQueueMutex);
        uploadTaskWorkQueue.clear();
    }
    for (UPLOAD_TASK *task : qAsConst(m_taskList))
        freeTask(task);
    m_taskList.clear();
}

void UploadManager::showToast(const QString &text)
{
    qDebug() << "UploadManager toast:" << text;
    if (m_baseSlots)
        m_baseSlots->callQmlFunc("showToast", text);
}

void UploadManager::showErrorBox(const QString &text)
{
    QMessageBox::information(nullptr, QStringLiteral("错误"), text, QMessageBox::Ok);
}

// ---------------------------------------------------------------- submission

void UploadManager::submitUploadTask(QJsonObject uploadTaskJson)
{
    submitUploadTask(uploadTaskJson, false);
}

void UploadManager::submitUploadTaskToWait(QJsonObject uploadTaskJson)
{
    qDebug() << "submitUploadTaskToWait be called uploadTaskJson:" << uploadTaskJson;
    m_parkedSubmissions.append(uploadTaskJson);
}

void UploadManager::submitUploadTask(QJsonObject uploadTaskJson, bool autoSumit)
{
    qDebug() << "submitUploadTask be called uploadTaskJson:" << uploadTaskJson << " autoSumit:" << autoSumit;
    const QString path = uploadTaskJson.value(QStringLiteral("path")).toString();
    const QString scpInId = uploadTaskJson.value(QStringLiteral("scpInId")).toString();
    const int fileNameRule = uploadTaskJson.value(QStringLiteral("fileNameRule")).toInt();
    const QString targetFolderId = uploadTaskJson.value(QStringLiteral("targetFolderId")).toString();
    const int targetDomainType = uploadTaskJson.value(QStringLiteral("targetDomainType")).toInt();
    const QString targetDomainId = uploadTaskJson.value(QStringLiteral("targetDomainId")).toString();
    const QString importFolderDir = uploadTaskJson.value(QStringLiteral("importFolderDir")).toString();
    const QString newRootFolderName = uploadTaskJson.value(QStringLiteral("newRootFolderName")).toString();
    const int totalSubmitCount = uploadTaskJson.value(QStringLiteral("totalSubmitCount")).toInt();
    const QJsonArray items = uploadTaskJson.value(QStringLiteral("uploadTaskList")).toArray();
    const QString singleDomain = targetDomainType == 1 ? targetDomainId : targetFolderId;

    if (!autoSumit)
        m_runningCount += totalSubmitCount;
    m_quotedTopLevelIds.clear();
    for (QVariantList &column : m_pendingColumns)
        column.clear();

    const int total = items.size();
    for (int i = 0; i < total; ++i) {
        const QJsonObject item = items.at(i).toObject();
        for (const QJsonValue &child : item.value(QStringLiteral("children")).toArray()) {
            if (child.isObject() && !child.toObject().isEmpty())
                submitTaskToDb(i, total, child.toObject(), path, scpInId, fileNameRule, targetFolderId,
                               importFolderDir, targetDomainType, targetDomainId, newRootFolderName);
        }
        submitTaskToDb(i, total, item, path, scpInId, fileNameRule, targetFolderId, importFolderDir, targetDomainType,
                       targetDomainId, newRootFolderName);
    }
    if (!m_pendingColumns.first().isEmpty())
        writePendingRows(total - 1);

    if (!m_quotedTopLevelIds.isEmpty() && localDatabase) {
        const QList<QJsonObject> infos =
            localDatabase->loadUploadTaskAppoinmentInfosByTaskIds(m_quotedTopLevelIds.join(QLatin1Char(',')));
        QMap<QString, QJsonArray> groups;
        QMap<QString, QStringList> groupIds;
        for (const QJsonObject &info : infos) {
            const QString id = info.value(QStringLiteral("id")).toString();
            const QString fileName = info.value(QStringLiteral("fileName")).toString();
            const qint64 fileSize = qint64(info.value(QStringLiteral("fileSize")).toDouble());
            const int dot = fileName.lastIndexOf(QLatin1Char('.'));
            const QString key = dot >= 0 ? fileName.mid(dot) : fileName;
            if (key.isEmpty()) {
                readUploadPath(id, fileName, fileSize, singleDomain, targetDomainType, targetFolderId);
                continue;
            }
            groups[key].append(QJsonObject{{QStringLiteral("fileId"), id}, {QStringLiteral("sizeReserved"), fileSize}});
            groupIds[key].append(id);
        }
        const QString domainId =
            reservationDomainId(targetDomainType, targetDomainId, QStringLiteral("_PUBLIC_DOMAIN_"));
        const QString folderId = reservationFolderId(targetDomainType, targetFolderId);
        for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
            const QString body = WebNet::jsonText(reservationBody(domainId, folderId, it.key(), it.value()));
            qDebug() << "appoinment request:" << body;
            requestUploadPath(groupIds.value(it.key()).join(QLatin1Char(',')), body);
        }
    }

    // No transaction is left open for the loop: each batch above is committed as it is written,
    // so a kill loses no written row and other programs can write the database meanwhile.
    if (!autoSumit) {
        qDebug() << "---submitUploadTask---LoopWaitSubmitTask---";
        m_submitTimer->start(loopWaitUploadTaskTimeInSec * 1000);
    }
}

void UploadManager::submitTaskToDb(int index, int total, QJsonObject item, QString path, QString scpInId,
                                   int fileNameRule, QString targetFolderId, QString importFolderDir,
                                   int targetDomainType, QString targetDomainId, QString newRootFolderName)
{
    const QString id = item.value(QStringLiteral("id")).toString();
    const QString parentId = item.value(QStringLiteral("parentid")).toString();
    const QString itemSource = item.value(QStringLiteral("source")).toString();
    const QString filePath = item.value(QStringLiteral("filePath")).toString();
    const QString tags =
        itemSource == kImportSource ? QString() : convertTotargetTags(item.value(QStringLiteral("tags")).toArray());
    const QJsonObject metadata = item.value(QStringLiteral("metadata")).toObject();
    const QString metadataInfo = metadata.isEmpty()
                                     ? item.value(QStringLiteral("metadataXml")).toString()
                                     : QString::fromUtf8(QJsonDocument(metadata).toJson(QJsonDocument::Indented));
    const QString extensionInfo = QString::fromUtf8(
        QJsonDocument(item.value(QStringLiteral("extensionInfo")).toObject()).toJson(QJsonDocument::Indented));

    const QFileInfo file(filePath);
    if (!file.isFile()) {
        qDebug() << "submitUploadTask " + filePath + " is not exists";
    } else {
        const qint64 fileSize = file.size();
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
        if (parentId.isEmpty())
            m_quotedTopLevelIds.append(QLatin1Char('\'') + id + QLatin1Char('\''));
    }
    if (m_pendingColumns.first().isEmpty())
        return;
    if ((index > 0 && index % kBatchSize == 0) || total == index + 1)
        writePendingRows(index);
}

void UploadManager::writePendingRows(int index)
{
    qDebug() << "start addUploadTaskBatch:" << index;
    const QVector<QVariantList> &c = m_pendingColumns;
    if (localDatabase)
        localDatabase->addUploadTaskBatch(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11],
                                          c[12], c[13], c[14], c[15], c[16], c[17], c[18], c[19], c[20], c[21], c[22],
                                          c[23], c[24], c[25], c[26], c[27], c[28], c[29]);
    qDebug() << "end addUploadTaskBatch:" << index;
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
        if (group.keys().isEmpty()) {
            qWarning() << "targetTags keys isEmpty";
            continue;
        }
        const QString key = group.value(QStringLiteral("key")).toString();
        const QJsonArray values = group.value(QStringLiteral("tags")).toArray();
        qDebug() << "tagCategory:" << category << " tagKey:" << key << " tagValue:" << values;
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
    QString base = QFileInfo(QDir::fromNativeSeparators(importFolderDir)).path();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    QString folder = QFileInfo(QDir::fromNativeSeparators(filePath)).path();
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
    const QString taskIds = jsonResult.value(QStringLiteral("taskId")).toString();
    qDebug() << "ReadFolderPathFinished taskIds:" << taskIds;
    const bool isOss = jsonResult.value(QStringLiteral("isOss")).toBool();
    const int storageType = jsonResult.value(QStringLiteral("storageType")).toInt();
    const QString destination =
        jsonResult.value(isOss ? QStringLiteral("s3Path") : QStringLiteral("uncPath")).toString();
    const QStringList ids = taskIds.split(QLatin1Char(','));
    if (destination.isEmpty()) {
        showToast(QStringLiteral("预约空间失败"));
        if (localDatabase)
            localDatabase->batchUpdateUploadTaskErrorDescToDb(ids, QStringLiteral("预约空间失败"));
        qWarning() << "预约空间失败 for:" << taskIds;
        return;
    }
    const QString destPath = jsonResult.value(QStringLiteral("path")).toString();
    const QString relativePath = jsonResult.value(QStringLiteral("relativePath")).toString();
    for (const QString &id : ids) {
        const QMap<QString, QString> set{{QStringLiteral("STATUS"), QStringLiteral("2")},
                                         {QStringLiteral("ISOSS"), isOss ? QStringLiteral("1") : QStringLiteral("0")},
                                         {QStringLiteral("STORAGETYPE"), QString::number(storageType)},
                                         {QStringLiteral("DESTFILEPATH"), destPath},
                                         {QStringLiteral("DESTUNCPATH"), destination},
                                         {QStringLiteral("DESTRELATIVEPATH"), relativePath}};
        qDebug() << "taskId " + id + " destUncPath:" + destination;
        if (!localDatabase || localDatabase->update(DbName::TskUpload, {{DbName::Id, id}}, set) != 1) {
            qCritical() << "ReadFolderPathFinished update path to db fail:" << id;
            continue;
        }
        if (UPLOAD_TASK *task = findTopLevelTask(id)) {
            if (!m_withWorkers.contains(id)) {
                task->ISOSS = isOss ? 1 : 0;
                task->STORAGETYPE = storageType;
                task->DESTFILEPATH = destPath;
                task->DESTUNCPATH = destination;
                task->DESTRELATIVEPATH = relativePath;
            }
        }
        startUpload(id, false);
    }
}

void UploadManager::loopWaitSubmitTask()
{
    if (m_parkedSubmissions.isEmpty()) {
        qDebug() << "loopWaitSubmitTask list isEmpty mTimer stop";
        m_submitTimer->stop();
        m_loopTickCount = 0;
        loopWaitUploadTaskTimeInSec = configLoopWaitUploadTaskTimeInSec;
        return;
    }
    if (m_loopTickCount >= 12 && m_loopTickCount % 4 == 0) {
        m_submitTimer->stop();
        ++loopWaitUploadTaskTimeInSec;
        m_submitTimer->start(loopWaitUploadTaskTimeInSec * 1000);
        qDebug() << "loopWaitSubmitTask stop then start to start:" << loopWaitUploadTaskTimeInSec;
    }
    ++m_loopTickCount;
    qDebug() << "--loopWaitSubmitTask---loopWaitSubmitTaskCount:" << m_loopTickCount;
    const QJsonObject next = m_parkedSubmissions.takeFirst();
    if (!next.isEmpty())
        submitUploadTask(next, true);
}

// ---------------------------------------------------------------- task control

UPLOAD_TASK *UploadManager::findTopLevelTask(const QString &id) const
{
    for (UPLOAD_TASK *task : m_taskList) {
        if (task->ID == id)
            return task;
    }
    return nullptr;
}

UPLOAD_TASK *UploadManager::findTaskInList(const QString &id) const
{
    for (UPLOAD_TASK *task : m_taskList) {
        if (task->ID == id)
            return task;
        for (UPLOAD_TASK *child : task->children) {
            if (child->ID == id)
                return child;
        }
    }
    return nullptr;
}

void UploadManager::removeAndFreeTask(UPLOAD_TASK *task)
{
    m_taskList.removeOne(task);
    freeTask(task);
}

int UploadManager::writeTask(const QString &id, const QMap<QString, QString> &set, const char *what)
{
    const int ret = localDatabase ? localDatabase->update(DbName::TskUpload, {{DbName::Id, id}}, set) : -1;
    qDebug() << what << "id:" << id << " ret:" << ret;
    return ret;
}

void UploadManager::updateTaskStatus2DB(const QString &id, int status)
{
    writeTask(id, {{QStringLiteral("STATUS"), QString::number(status)}}, "updateTaskStatus2DB");
}

void UploadManager::updateTaskUpSize2DB(const QString &id, qint64 size)
{
    writeTask(id, {{QStringLiteral("UPLOADEDSIZE"), QString::number(size)}}, "updateTaskUpSize2DB");
}

void UploadManager::updateTotalTaskUpSize2DB(const QString &id, qint64 size)
{
    writeTask(id, {{QStringLiteral("TOTALUPLOADEDSIZE"), QString::number(size)}}, "updateTotalTaskUpSize2DB");
}

void UploadManager::updatTotalSize2DB(const QString &id, qint64 total)
{
    writeTask(id, {{QStringLiteral("TOTALFILESIZE"), QString::number(total)}}, "updatTotalSize2DB");
}

void UploadManager::updateUploadTaskErrorDescToDb(const QString &id, const QString &desc)
{
    writeTask(id,
              {{QStringLiteral("STATUS"), QString::number(UploadFailed)},
               {QStringLiteral("FINISHED"), nowText()},
               {QStringLiteral("ERRORDESC"), desc}},
              "updateUploadTaskErrorDescToDb");
}

void UploadManager::updateTaskStatusAndUpSize2DB(const QString &id, int status, qint64 size)
{
    writeTask(id, {{QStringLiteral("STATUS"), QString::number(status)}, {QStringLiteral("UPLOADEDSIZE"), QString::number(size)}},
              "updateTaskStatusAndUpSize2DB");
}

void UploadManager::startUpload(QString ids)
{
    startUpload(ids, false);
}

void UploadManager::startUpload(QString ids, bool fromUi)
{
    qDebug() << "UploadManager start startUpload ids:" << ids;
    if (ids.isEmpty())
        return;
    for (const QString &id : splitIds(ids)) {
        UPLOAD_TASK *task = findTopLevelTask(id);
        const bool inList = task != nullptr;
        if (!task)
            task = localDatabase ? localDatabase->createUploadTaskById(id) : nullptr;
        if (!task) {
            qDebug() << "UploadManager startUpload taskid " + id + " get from db fail";
            continue;
        }
        // The database is shared by the computer's accounts: another user's file is never read,
        // failed or sent under this login.
        if (task->TENANTID != loginTenantId() || task->CREATEUSERID != loginUserId()) {
            qWarning() << "UploadManager startUpload task of another user refused:" << id;
            if (!inList)
                freeTask(task);
            continue;
        }
        const QFileInfo file(task->FILEPATH);
        if (!file.isFile()) {
            qDebug() << "UploadManager startUpload " + task->FILEPATH + " is not exists";
            updateUploadTaskErrorDescToDb(id, QStringLiteral("filePath file is not exists"));
            if (!inList)
                freeTask(task);
            else if (!m_withWorkers.contains(id))
                setTaskStatus(task, UploadFailed);
            continue;
        }
        if (!task->PARENTID.isEmpty()) {
            qWarning() << "UploadManager startUpload is not main file";
            if (!inList)
                freeTask(task);
            continue;
        }
        // A worker still holds this record: it reports the end first, then the task is started anew.
        if (m_withWorkers.contains(id)) {
            if (fromUi && taskStatus(task) == UploadPaused) {
                setTaskStatus(task, UploadWaiting);
                updateTaskStatus2DB(id, UploadWaiting);
            }
            continue;
        }
        task->FILESIZE = file.size();
        task->LASTMODIFIED = QString::number(file.lastModified().toSecsSinceEpoch());
        if (!inList)
            m_taskList.append(task);
        if (fromUi && taskStatus(task) == UploadPaused) {
            setTaskStatus(task, UploadWaiting);
            updateTaskStatus2DB(id, UploadWaiting);
        }
        if (isVideoWithSeparatedFiles(task) && !task->DESTFILEPATH.isEmpty()) {
            qDeleteAll(task->children);
            task->children.clear();
            task->TOTALFILESIZE = task->FILESIZE;
            const QStringList childIds = localDatabase ? localDatabase->loadUploadTskIdsByParentId(id) : QStringList();
            for (const QString &childId : childIds) {
                UPLOAD_TASK *child = localDatabase->createUploadTaskById(childId);
                if (!child)
                    continue;
                const QFileInfo childFile(child->FILEPATH);
                if (!childFile.isFile()) {
                    qDebug() << "UploadManager startUpload for p:" + child->FILEPATH + " is not exists";
                    updateUploadTaskErrorDescToDb(childId, QStringLiteral("filePath file is not exists"));
                    freeTask(child);
                    continue;
                }
                child->FILESIZE = childFile.size();
                child->LASTMODIFIED = QString::number(childFile.lastModified().toSecsSinceEpoch());
                child->ISOSS = task->ISOSS;
                child->STORAGETYPE = task->STORAGETYPE;
                child->DESTFILEPATH = task->DESTFILEPATH;
                child->DESTUNCPATH = task->DESTUNCPATH;
                child->DESTRELATIVEPATH = task->DESTRELATIVEPATH;
                task->TOTALFILESIZE += child->FILESIZE;
                task->children.append(child);
            }
            updatTotalSize2DB(id, task->TOTALFILESIZE);
        }
        if (!task->DESTFILEPATH.isEmpty()) {
            start(task);
            if (fromUi && m_inRunningUi)
                emit refresh();
        } else {
            readUploadPath(id, task->FILENAME, task->FILESIZE, task->DOMAINTYPE == 1 ? task->DOMAINID : task->TARGETFOLDERID,
                           task->DOMAINTYPE, task->TARGETFOLDERID);
        }
    }
    qDebug() << "UploadManager end startUpload ids:" << ids;
}

void UploadManager::start(UPLOAD_TASK *task)
{
    qDebug() << "UploadManager start id:" << task->ID << " fileName:" << task->FILENAME;
    if (workMode == 1 && strUploadToken.isEmpty()) {
        showToast(QStringLiteral("获取大文件认证失败,不允许上传文件,请检查后端网关配置"));
        return;
    }
    {
        QMutexLocker locker(&m_mutex);
        const int running = getRunningTaskCount();
        qDebug() << "canSubmitUploadTask submitTskCount:" << 1 << " runningTaskCount:" << running;
        if (running + 1 > ::maxUploadTaskCount) {
            if (taskStatus(task) != UploadWaiting) {
                setTaskStatus(task, UploadWaiting);
                updateTaskStatus2DB(task->ID, UploadWaiting);
                emit statusChanged(task->ID, UploadWaiting);
            }
            qDebug() << "超出设置支持同时上传任务数该任务将等待:" << task->ID;
            return;
        }
    }
    const int status = taskStatus(task);
    if ((status == UploadFailed || status == UploadWaiting) && !m_withWorkers.contains(task->ID)) {
        QMutexLocker locker(&uploadTaskWorkQueueMutex);
        if (!stringListContains(task->ID)) {
            uploadTaskWorkQueue.append(task);
            m_withWorkers.insert(task->ID);
            uploadTaskWorkQueueCondition.wakeOne();
            qDebug() << "UploadManager taskId:" << task->ID << " push to uploadTaskWorkQueue";
        }
    }
    if (task->retryCount > 0 && !m_workerThreads.isEmpty())
        return;
    if (m_workerThreads.size() >= ::maxUploadTaskCount)
        return;
    auto *worker = new UploadThread;
    m_workerThreads.append(worker);
    connect(this, &UploadManager::yield, worker, &UploadThread::yield);
    connect(this, &UploadManager::reStartSign, worker, &UploadThread::reStartSlot);
    connect(this, &UploadManager::pauseSign, worker, &UploadThread::pauseSlot);
    connect(worker, &UploadThread::noticeStatusChange, this, &UploadManager::noticeStatusChange, Qt::QueuedConnection);
    connect(worker, &UploadThread::percentSign, this, &UploadManager::percentSlot, Qt::QueuedConnection);
    connect(worker, &UploadThread::uploadFinishedSlot, this, &UploadManager::uploadFinishedSlot, Qt::QueuedConnection);
    connect(worker, &UploadThread::uploadTaskToDbSig, this, &UploadManager::uploadTaskToDbSlot, Qt::QueuedConnection);
    connect(worker, &UploadThread::upThreadFinished, this, &UploadManager::upThreadFinished, Qt::QueuedConnection);
    connect(worker, &QThread::finished, worker, &UploadThread::tryDeleteThread);
    qDebug() << "UploadManager start new Thread tskId:" << task->ID << " useConcurrentUpload:" << task->CONCURRENTUP;
    worker->start(QThread::InheritPriority);
}

void UploadManager::startNextWaitingTasks(const QString &exceptId)
{
    QStringList ids = localDatabase ? localDatabase->loadStopMaxUploadTskIds(loginTenantId(), loginUserId()) : QStringList();
    if (!exceptId.isEmpty())
        ids.removeAll(exceptId);
    if (!ids.isEmpty())
        startUpload(ids.join(QLatin1Char(',')), false);
}

void UploadManager::pauseUpload(QString ids)
{
    qDebug() << "pauseUpload ids:" << ids;
    for (const QString &id : splitIds(ids)) {
        UPLOAD_TASK *task = findTaskInList(id);
        UPLOAD_TASK *loaded = nullptr;
        if (!task)
            task = loaded = localDatabase ? localDatabase->createUploadTaskById(id) : nullptr;
        if (!task)
            continue;
        if (!task->PARENTID.isEmpty() || taskStatus(task) < UploadMerging) {
            if (isVideoWithSeparatedFiles(task) && localDatabase) {
                for (const QString &childId : localDatabase->loadUploadTskIdsByParentId(id))
                    pauseUpload(childId);
            }
            setTaskStatus(task, UploadPaused);
            emit pauseSign(id);
            updateTaskStatusAndUpSize2DB(id, UploadPaused, taskUploadedSize(task));
            if (isVideoWithSeparatedFiles(task))
                percentSlot(task->ID, true);
        } else {
            qWarning() << "only can pause running status task for:" << id;
            showToast(QStringLiteral("任务【%1】正在入库中...,不能暂停").arg(task->FILENAME));
        }
        if (loaded)
            freeTask(loaded);
    }
    if (m_inRunningUi)
        emit refresh();
    if (getRunningTaskCount() < ::maxUploadTaskCount - 1)
        startNextWaitingTasks(QString());
}

void UploadManager::deleteUploadTask(QString ids, bool fromRunning)
{
    qDebug() << "deleteUploadTask taskIds:" << ids;
    int deleted = 0;
    for (const QString &id : splitIds(ids)) {
        if (deleteUploadTaskById(id) != 0)
            ++deleted;
    }
    if (fromRunning)
        m_runningCount -= deleted;
    else
        m_finishedCount -= deleted;
    if (m_inRunningUi)
        emit refresh();
    qDebug() << "deleteUploadTask return";
}

int UploadManager::deleteUploadTaskById(const QString &id)
{
    qDebug() << "deleteUploadTaskById tskId:" << id;
    if (id.isEmpty() || !localDatabase)
        return 0;
    for (const QString &childId : localDatabase->loadUploadTskIdsByParentId(id))
        deleteUploadTaskById(childId);
    // Whatever step the task is at, a deleted task is never sent or registered afterwards.
    if (UPLOAD_TASK *task = findTaskInList(id)) {
        setTaskStatus(task, UploadDeleted);
        if (task->PARENTID.isEmpty() && !m_withWorkers.contains(id))
            removeAndFreeTask(task);
    }
    const int ret = localDatabase->del(DbName::TskUpload, {{DbName::Id, id}});
    qDebug() << "stopThreadAndDelTask deleteUploadTask db ret " << ret;
    return ret;
}

void UploadManager::clearUploadTaskByStatus(QString status, QString source)
{
    if (source.isEmpty())
        source = kLauncherSource;
    if (status != QLatin1String("6")) {
        for (UploadThread *worker : qAsConst(m_workerThreads)) {
            worker->stop();
            worker->wait(500);
        }
    }
    qDebug() << "clearUploadTaskByStatus status:" << status << " source:" << source;
    for (const QString &code : status.split(QLatin1Char(','))) {
        if (code != QLatin1String("4") && code != QLatin1String("5"))
            continue;
        const QStringList ids =
            localDatabase ? localDatabase->loadIdsByStatus(loginTenantId(), loginUserId(), code, source) : QStringList();
        for (const QString &id : ids) {
            UPLOAD_TASK *task = findTopLevelTask(id);
            if (!task)
                continue;
            if (isVideoWithSeparatedFiles(task)) {
                for (const QString &childId : localDatabase->loadUploadTskIdsByParentId(id))
                    deleteUploadTaskById(childId);
            }
            setTaskStatus(task, UploadDeleted);
        }
    }
    const int ret =
        localDatabase ? localDatabase->deleteTaskListByStatus(loginTenantId(), loginUserId(), status, source) : -1;
    qDebug() << "clearUploadTaskByStatus db ret " << ret;
    if (status.contains(QLatin1Char('4'))) {
        qDebug() << "clear submitUploadTaskToWaitList";
        m_parkedSubmissions.clear();
    }
    if (status == QLatin1String("6"))
        m_finishedCount = 0;
    else
        m_runningCount = 0;
    if (m_inRunningUi)
        emit refresh();
    qDebug() << "clearUploadTaskByStatus return";
}

void UploadManager::priorityUpload(QString ids)
{
    qDebug() << "UploadManager priorityUpload ids:" << ids;
    if (!localDatabase)
        return;
    for (const QString &id : splitIds(ids))
        localDatabase->raiseUploadTaskPriority(id);
}

void UploadManager::retry()
{
    const QStringList ids =
        localDatabase ? localDatabase->loadAllErrorUploadTskIds(loginTenantId(), loginUserId()) : QStringList();
    if (ids.isEmpty())
        return;
    startUpload(ids.join(QLatin1Char(',')), false);
    if (m_inRunningUi)
        emit refresh();
}

int UploadManager::getRunningTaskCount()
{
    int runningTaskCount = 0;
    for (const UPLOAD_TASK *task : qAsConst(m_taskList)) {
        const int status = taskStatus(task);
        if (task->PARENTID.isEmpty() && (status == Uploading || status == UploadMerging))
            ++runningTaskCount;
    }
    qDebug() << "UploadThread runningTaskCount:" << runningTaskCount << " threadCount:" << m_workerThreads.size();
    return runningTaskCount;
}

void UploadManager::noticeStatusChange(QString id, int status)
{
    qDebug() << "noticeStatusChange id:" << id << " status:" << status;
    updateTaskStatus2DB(id, status);
    emit statusChanged(id, status);
}

void UploadManager::uploadTaskToDbSlot(QString id, qint64 uploadedSize, int status, QString realId, QString sourceName)
{
    QMap<QString, QString> set{{QStringLiteral("UPLOADEDSIZE"), QString::number(uploadedSize)},
                               {QStringLiteral("STATUS"), QString::number(status)},
                               {QStringLiteral("REALID"), realId}};
    if (!sourceName.isEmpty())
        set.insert(QStringLiteral("SOURCENAME"), sourceName);
    writeTask(id, set, "uploadTaskToDbSlot");
    emit statusChanged(QString(), -1);
}

void UploadManager::percentSlot(QString id, bool currentChunkFinished)
{
    UPLOAD_TASK *task = findTaskInList(id);
    UPLOAD_TASK *loaded = nullptr;
    if (!task)
        task = loaded = localDatabase ? localDatabase->createUploadTaskById(id) : nullptr;
    if (!task) {
        qDebug() << "UploadManager percentSlot pTask is null";
        return;
    }
    if (taskStatus(task) == UploadDeleted) {
        qDebug() << "UploadManager percentSlot tskId:" << id << " UPLOAD_STATUS_DELETE return";
    } else {
        const qint64 uploaded = taskUploadedSize(task);
        if (currentChunkFinished)
            updateTaskUpSize2DB(id, uploaded);
        if (!task->children.isEmpty()) {
            qint64 total = uploaded;
            for (const UPLOAD_TASK *child : qAsConst(task->children))
                total += taskUploadedSize(child);
            task->TOTALUPLOADEDSIZE = total;
            updateTotalTaskUpSize2DB(id, total);
            if (m_inRunningUi)
                emit percentSign(id, percentText(total, task->TOTALFILESIZE), taskSpeed(task));
        } else if (task->PARENTID.isEmpty() && m_inRunningUi) {
            emit percentSign(id, percentText(uploaded, task->FILESIZE), taskSpeed(task));
        }
    }
    if (loaded)
        freeTask(loaded);
}

void UploadManager::upThreadFinished(UploadThread *t)
{
    if (!t) {
        qWarning() << "upThreadFinished removeOne thread is null";
        return;
    }
    qDebug() << "upThreadFinished removeOne thread";
    m_workerThreads.removeOne(t);
    if (!m_workerThreads.isEmpty())
        return;
    // Tasks still queued when the last worker stopped are nobody's: let them be started again.
    QMutexLocker locker(&uploadTaskWorkQueueMutex);
    for (const UPLOAD_TASK *task : qAsConst(uploadTaskWorkQueue)) {
        if (task)
            m_withWorkers.remove(task->ID);
    }
    uploadTaskWorkQueue.clear();
}

void UploadManager::uploadFinishedSlot(QString id)
{
    qDebug() << "UploadManager uploadFinishedSlot id:" << id << " t count:" << m_workerThreads.size();
    m_withWorkers.remove(id);
    UPLOAD_TASK *task = findTopLevelTask(id);
    if (!task) {
        qDebug() << "UploadManager uploadFinishedSlot pTask is null";
        return;
    }
    int status = taskStatus(task);
    if (status == UploadDeleted) {
        removeAndFreeTask(task);
        qDebug() << "UploadManager uploadFinishedSlot pTask is delete";
        return;
    }
    if (status == Uploading) {
        // The worker left the file short of complete: a failure like any other, so the
        // restart is bounded and the task never keeps a slot while nobody works on it.
        qWarning() << "uploadFinishedSlot task still in runnning:" << id;
        setTaskStatus(task, UploadFailed);
        task->ERRORDESC = QStringLiteral("上传未完成");
        status = UploadFailed;
    }
    if (m_inRunningUi)
        emit statusChanged(task->ID, status);
    qDebug() << "UploadManager uploadFinishedSlot tskId:" << task->ID << " totalFileSize:" << task->FILESIZE;
    writeTask(id,
              {{QStringLiteral("STATUS"), QString::number(status)},
               {QStringLiteral("UPLOADEDSIZE"), QString::number(taskUploadedSize(task))},
               {QStringLiteral("FINISHED"), nowText()},
               {QStringLiteral("ERRORDESC"), task->ERRORDESC}},
              "uploadFinishedSlot");
    if (task->SOURCE == kImportSource && (status == UploadFailed || status == UploadFinished))
        callBackIngest(task->ID, status == UploadFinished ? 6 : 11, QStringLiteral("success"));
    if (status == UploadFailed) {
        if (task->retryCount <= retryUploadMaxCount) {
            startUpload(task->ID, false);
            ++task->retryCount;
            qDebug() << "UploadManager tskId:" << task->ID << " retryCount:" << task->retryCount;
            return;
        }
        qDebug() << "UploadManager 上传文件 tskId:" << task->ID << " fileName:" << task->FILENAME << "  失败";
        showToast(task->ERRORDESC);
    }
    if (status == UploadFinished) {
        qDebug() << "uploadFinishedSlot id:" << id << " mTotalNeedToUpCount:" << m_runningCount;
        --m_runningCount;
        ++m_finishedCount;
    }
    if (isVideoWithSeparatedFiles(task)) {
        for (const UPLOAD_TASK *child : qAsConst(task->children))
            updateTaskStatus2DB(child->ID, status);
    }
    const UPLOAD_TASK finished = *task;
    removeAndFreeTask(task);
    refreshViewsAfterFinish(&finished);
}

void UploadManager::notifyCounts()
{
    emit notifyTaskCount(m_runningCount, m_finishedCount);
}

void UploadManager::refreshViewsAfterFinish(const UPLOAD_TASK *finished)
{
    const bool active = m_baseSlots && m_baseSlots->isActiveWindow();
    const int running = getRunningTaskCount();
    if (running < ::maxUploadTaskCount) {
        startNextWaitingTasks(finished->ID);
        if (active || m_taskList.size() < ::maxUploadTaskCount) {
            m_refreshPending = false;
            if (m_inRunningUi)
                emit refresh();
            else if (m_baseSlots)
                m_baseSlots->refreshResLib(finished->PATH, finished->RELATIVEFOLDER);
            if (active)
                notifyCounts();
        } else {
            m_refreshPending = true;
        }
    } else if (active) {
        notifyCounts();
    }
    qDebug() << "uploadFinishedSlot end taskId:" << finished->ID << " isActiveWindow:" << active
             << " mInRunningUi:" << m_inRunningUi;
}

void UploadManager::init()
{
    qDebug() << "UploadManager init()";
    m_tenantId = loginTenantId();
    if (loginUser) {
        uploaderUserId = loginUser->userId;
        uploaderUserName = loginUser->userName;
        uploaderShowUserName = loginUser->showUserName;
    }
    // The worker list is kept: a worker still running must be stopped and joined at the end.
    if (localDatabase) {
        const int upCount = localDatabase->batchUpdateUploadStaskToStopByStatus(m_tenantId, loginUserId(), QStringLiteral("2,4,5"));
        qDebug() << "init batchUpdate upCount:" << upCount;
    }
    {
        QMutexLocker locker(&uploadTaskWorkQueueMutex);
        uploadTaskWorkQueue.clear();
    }
    m_withWorkers.clear();
    const QStringList ids =
        localDatabase ? localDatabase->loadStopMaxUploadTskIds(m_tenantId, loginUserId()) : QStringList();
    if (!ids.isEmpty())
        startUpload(ids.join(QLatin1Char(',')), false);
    if (localDatabase) {
        m_runningCount = localDatabase->loadUploadTaskTotalCountByStatus(m_tenantId, loginUserId(), QStringLiteral("1,2,3"));
        m_finishedCount = localDatabase->loadUploadTaskTotalCountByStatus(m_tenantId, loginUserId(), QStringLiteral("6"));
    }
    emit refresh();
    m_loginKnown = !loginUserId().isEmpty();
    if (m_loginKnown && m_ingestPending) {
        m_ingestPending = false;
        runIngestCommand();
    }
}

void UploadManager::logout()
{
    m_submitTimer->stop();
    while (!m_parkedSubmissions.isEmpty())
        submitUploadTask(m_parkedSubmissions.takeFirst(), true);
    qDebug() << "start UploadManager logout be invoked";
    for (UploadThread *worker : qAsConst(m_workerThreads))
        worker->stop();
    if (m_workerThreads.isEmpty())
        recycleNoUseTask();
    qDebug() << "end UploadManager logout be invoked";
}

void UploadManager::recycleNoUseTask()
{
    qDebug() << "UploadManager begin recycleNoUseTask";
    {
        QMutexLocker locker(&uploadTaskWorkQueueMutex);
        uploadTaskWorkQueue.clear();
    }
    m_withWorkers.clear();
    for (UPLOAD_TASK *task : qAsConst(m_taskList))
        freeTask(task);
    m_taskList.clear();
    qDebug() << "UploadManager end recycleNoUseTask";
}

// ---------------------------------------------------------------- lists and view notices

QJsonArray UploadManager::getUploadListFromDbByStatus(QString source, QString status)
{
    qDebug() << "UploadManager loadUploadListByStatus be called";
    if (source.isEmpty())
        source = kLauncherSource;
    if (!localDatabase)
        return QJsonArray();
    const QList<UPLOAD_TASK> rows =
        localDatabase->loadUploadListByStatus(loginTenantId(), loginUserId(), status, source);
    // The finished list may hold every task the user ever uploaded.
    JsonListWriter items(rows.size());
    for (const UPLOAD_TASK &row : rows) {
        const bool separated = row.ISVASEPARATE;
        items.beginItem();
        items.addText("id", row.ID);
        items.addNumber("status", row.STATUS);
        items.addText("fileName", row.FILENAME);
        items.addText("filePath", row.FILEPATH);
        items.addNumber("fileSize", separated ? row.TOTALFILESIZE : row.FILESIZE);
        items.addNumber("uploadedSize", separated ? row.TOTALUPLOADEDSIZE : row.UPLOADEDSIZE);
        items.addText("created", row.CREATED);
        items.addText("finished", row.FINISHED);
        items.addText("resourceName", row.RESOURCENAME);
        items.addText("path", row.PATH + QLatin1Char('\\') + row.RELATIVEFOLDER);
        if (row.STATUS == Uploading) {
            if (const UPLOAD_TASK *task = findTopLevelTask(row.ID))
                items.addText("speed", taskSpeed(task));
        }
        items.endItem();
    }
    return items.finish("upload list");
}

QJsonObject UploadManager::loadUploadingList(QString source)
{
    qDebug() << "UploadManager loadUploadingList be called";
    return QJsonObject{{QStringLiteral("list"), getUploadListFromDbByStatus(source, QStringLiteral("1,2,3,4,5"))},
                       {QStringLiteral("runningCount"), QString::number(m_runningCount)},
                       {QStringLiteral("finishedCount"), QString::number(m_finishedCount)}};
}

QJsonArray UploadManager::loadUploadFinishedList(QString source)
{
    qDebug() << "UploadManager loadUploadFinishedList be called";
    const QJsonArray list = getUploadListFromDbByStatus(source, QStringLiteral("6"));
    m_finishedCount = list.size();
    return list;
}

bool UploadManager::canSubmitUploadTask(int submitTskCount)
{
    QMutexLocker locker(&m_mutex);
    const int running = getRunningTaskCount();
    qDebug() << "canSubmitUploadTask submitTskCount:" << submitTskCount << " runningTaskCount:" << running;
    return ::maxUploadTaskCount >= submitTskCount + running;
}

int UploadManager::maxUploadTaskCount()
{
    return qMax(1, ::maxUploadTaskCount);
}

void UploadManager::taskInUploadRunning(bool inRunningUi)
{
    m_inRunningUi = inRunningUi;
}

bool UploadManager::currentFileNameIsFolder(QString fileName)
{
    return QFileInfo(fileName).isDir();
}

QJsonArray UploadManager::recursFolderToAllFilesPath(QString folderName)
{
    QJsonArray result;
    if (!QFileInfo(folderName).isDir())
        return result;
    QStringList folders{folderName};
    // Depth first: each folder followed at once by the folders below it.
    std::function<void(const QString &)> collectFolderFiles = [&](const QString &folder) {
        const QStringList subfolders =
            QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
        for (const QString &name : subfolders) {
            const QString path = folder + QLatin1Char('/') + name;
            folders.append(path);
            collectFolderFiles(path);
        }
    };
    collectFolderFiles(folderName);
    qDebug() << "recursFolderToAllFilesPath folderList size: " << folders.size();
    for (const QString &folder : qAsConst(folders)) {
        qDebug() << "recursFolderToAllFilesPath folder " << folder;
        const QFileInfoList entries = QDir(folder).entryInfoList({QStringLiteral("*.*")},
                                                                 QDir::AllEntries | QDir::NoDotAndDotDot,
                                                                 QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo &entry : entries) {
            if (entry.isDir())
                continue;
            const QString path = folder + QLatin1Char('/') + entry.fileName();
            qDebug() << " filePath " << path;
            result.append(path);
        }
    }
    return result;
}

void UploadManager::mainWindowFocused()
{
    qDebug() << "UploadManager mainWindowFocused";
    refreshAfterWindowShown();
}

void UploadManager::mainWindowInForeground()
{
    qDebug() << "UploadManager mainWindowInForeground";
    refreshAfterWindowShown();
}

void UploadManager::refreshAfterWindowShown()
{
    if (!m_refreshPending && getRunningTaskCount() == 0)
        return;
    if (m_inRunningUi) {
        emit refresh();
    } else {
        if (m_baseSlots)
            m_baseSlots->refreshCurrentResourceList(true);
        notifyCounts();
    }
}

// ---------------------------------------------------------------- ingest links and reports

void UploadManager::parseEKOLTProtocolParam(QString link)
{
    qDebug() << "UploadManager parseEKOLTProtocolParam link:" << link;
    parseIngestLink(m_koltProtocolParam, link);
}

void UploadManager::messageReceived(QString message)
{
    qDebug() << "UploadManager messageReceived: " << message;
    if (message.isEmpty() || !message.contains(kIngestLinkCommand))
        return;
    parseEKOLTProtocolParam(message);
    processEkoltProtocolParamToAddTsk();
}

void UploadManager::processEkoltProtocolParamToAddTsk()
{
    // The rows name the logged-in user: a command that comes before the login waits for it.
    if (!m_loginKnown) {
        qDebug() << "UploadManager ingest command held until the login";
        m_ingestPending = true;
        return;
    }
    runIngestCommand();
}

QString UploadManager::readMetaData(QString path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning() << "readMetaData open xml file fail";
        return QString();
    }
    const QString text = QString::fromUtf8(file.readAll());
    int from = text.indexOf(QLatin1String("<MetaData"));
    if (from < 0)
        from = 0;
    const QString closing = QStringLiteral("</MetaData>");
    const int last = text.lastIndexOf(closing);
    const QString cut = last >= from ? text.mid(from, last + closing.size() - from) : text.mid(from);
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>") + cut;
}

void UploadManager::runIngestCommand()
{
    const QString taskId = m_koltProtocolParam.taskId.trimmed();
    if (taskId.isEmpty()) {
        showErrorBox(QStringLiteral("taskId is empty"));
        return;
    }
    const QString xmlPath = m_koltProtocolParam.xmlPath;
    const QString metaData = readMetaData(xmlPath);
    m_koltProtocolParam.taskId.clear();

    // The command acts only for the user it names, and only when that user is logged in.
    if (m_koltProtocolParam.userId != loginUserId()
        || (!m_koltProtocolParam.tenantId.isEmpty() && m_koltProtocolParam.tenantId != loginTenantId())) {
        qWarning() << "ingest command for another user refused, userId:" << m_koltProtocolParam.userId;
        showErrorBox(QStringLiteral("ingest user is not the logged-in user"));
        return;
    }
    if (!QFileInfo::exists(xmlPath)) {
        qWarning() << "xmlPath file is not exists:" << xmlPath;
        showErrorBox(QStringLiteral("xmlPath file %1 is not exists").arg(xmlPath));
        return;
    }
    QFile file(xmlPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning() << "open xml file fail";
        showErrorBox(file.errorString());
    }

    QMap<QString, QString> texts;
    QString objectId, objectName, parentId, rootId, ccid;
    int resourceType = 0;
    qint64 inPoint = 0, outPoint = 0, duration = 0;
    static const QStringList textElements = {
        QStringLiteral("programCode"), QStringLiteral("mediaId"), QStringLiteral("executorId"),
        QStringLiteral("executorName"), QStringLiteral("workStation"), QStringLiteral("source"),
        QStringLiteral("importConfigId"), QStringLiteral("folderId"), QStringLiteral("taskInfo"),
        QStringLiteral("tags"), QStringLiteral("programType"), QStringLiteral("hdFlag"), QStringLiteral("domainType")};
    if (file.isOpen()) {
        QXmlStreamReader reader(&file);
        while (!reader.atEnd() && !reader.hasError()) {
            if (reader.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QString name = reader.name().toString();
            if (name == QLatin1String("Object")) {
                const QXmlStreamAttributes a = reader.attributes();
                objectId = a.value(QLatin1String("ObjectID")).toString();
                objectName = a.value(QLatin1String("ObjectName")).toString();
                parentId = a.value(QLatin1String("ParentID")).toString();
                rootId = a.value(QLatin1String("RootID")).toString();
                ccid = a.value(QLatin1String("CCID")).toString();
                resourceType = a.value(QLatin1String("Type")).toInt();
                inPoint = a.value(QLatin1String("InPoint")).toLongLong();
                outPoint = a.value(QLatin1String("OutPoint")).toLongLong();
                duration = a.value(QLatin1String("Duration")).toLongLong();
            } else if (textElements.contains(name)) {
                texts.insert(name, reader.readElementText());
            }
        }
    }
    auto number = [&texts](const char *key, int fallback) {
        const QString key16 = QLatin1String(key);
        return texts.contains(key16) ? texts.value(key16).toInt() : fallback;
    };
    const QString taskInfo = texts.value(QStringLiteral("taskInfo"));
    if (taskInfo.isEmpty()) {
        qWarning() << "taskInfo is empty";
        showErrorBox(QStringLiteral("taskInfo is empty"));
        return;
    }
    struct IngestFile
    {
        int type;
        QString name;
        QString path;
    };
    QList<IngestFile> files;
    {
        QXmlStreamReader reader(taskInfo);
        int depth = 0;
        while (!reader.atEnd()) {
            const auto token = reader.readNext();
            if (token == QXmlStreamReader::StartElement) {
                ++depth;
                if (depth > 1 && reader.name() == QLatin1String("INGESTFILE")) {
                    const QXmlStreamAttributes a = reader.attributes();
                    files.append({a.value(QLatin1String("enumFileType")).toInt(),
                                  a.value(QLatin1String("strFileName")).toString(),
                                  a.value(QLatin1String("strLocalFullFileName")).toString()});
                }
            } else if (token == QXmlStreamReader::EndElement) {
                --depth;
            }
        }
        if (reader.hasError()) {
            qWarning() << "doc taskInfo fail";
            showErrorBox(QStringLiteral("doc taskInfo fail"));
            return;
        }
    }

    const QJsonObject extension{{QStringLiteral("rootId"), rootId},
                                {QStringLiteral("parentId"), parentId},
                                {QStringLiteral("resourceType"), resourceType},
                                {QStringLiteral("inpoint"), double(inPoint)},
                                {QStringLiteral("outpoint"), double(outPoint)},
                                {QStringLiteral("duration"), double(duration)},
                                {QStringLiteral("programCode"), texts.value(QStringLiteral("programCode"))},
                                {QStringLiteral("programType"), number("programType", -1)},
                                {QStringLiteral("hdFlag"), number("hdFlag", -1)},
                                {QStringLiteral("mediaId"), texts.value(QStringLiteral("mediaId"))},
                                {QStringLiteral("executorId"), texts.value(QStringLiteral("executorId"))},
                                {QStringLiteral("executorName"), texts.value(QStringLiteral("executorName"))},
                                {QStringLiteral("workStation"), texts.value(QStringLiteral("workStation"))}};
    QJsonArray items;
    for (int i = 0; i < files.size(); ++i) {
        const IngestFile &f = files.at(i);
        // Only regular files the user can read are taken from the metadata file.
        const QFileInfo info(f.path);
        if (!info.isFile() || !info.isReadable()) {
            qWarning() << "ingest file is not a readable file:" << f.path;
            continue;
        }
        QJsonObject item{{QStringLiteral("batchid"), uuidString()},
                         {QStringLiteral("resourceId"), objectId},
                         {QStringLiteral("resourceName"), objectName},
                         {QStringLiteral("fileName"), f.name},
                         {QStringLiteral("filePath"), f.path},
                         {QStringLiteral("type"), f.type},
                         {QStringLiteral("ccid"), ccid},
                         {QStringLiteral("source"), texts.value(QStringLiteral("source"))},
                         {QStringLiteral("id"), i == 0 ? taskId : uuidString()},
                         {QStringLiteral("parentid"), i == 0 ? QString() : taskId}};
        if (i == 0) {
            item.insert(QStringLiteral("metadataXml"), metaData);
            item.insert(QStringLiteral("tags"), texts.value(QStringLiteral("tags")));
            item.insert(QStringLiteral("taskInfo"), taskInfo);
            item.insert(QStringLiteral("extensionInfo"), extension);
        }
        if (files.size() > 1)
            item.insert(QStringLiteral("isVASeparate"), true);
        items.append(item);
    }
    const QJsonObject submission{{QStringLiteral("scpInId"), texts.value(QStringLiteral("importConfigId"))},
                                 {QStringLiteral("fileNameRule"), 1},
                                 {QStringLiteral("targetFolderId"), texts.value(QStringLiteral("folderId"))},
                                 {QStringLiteral("targetDomainType"), number("domainType", 0)},
                                 {QStringLiteral("uploadTaskList"), items}};
    submitUploadTask(submission, false);
}

void UploadManager::callBackIngest(QString taskId, int status, QString desc)
{
    const QJsonObject body{{QStringLiteral("taskID"), taskId},
                           {QStringLiteral("status"), status},
                           {QStringLiteral("escription"), desc}};
    const QByteArray bodyBytes = QJsonDocument(body).toJson(QJsonDocument::Indented);
    const QByteArray request = "POST / HTTP/1.1\r\n"
                               "Accept: */*\r\n"
                               "User-Agent: Brevant\r\n"
                               "Content-Type: text/html;charset=UTF-8\r\n"
                               "Content-Length: "
                               + QByteArray::number(bodyBytes.size()) + "\r\n\r\n" + bodyBytes;
    qDebug() << "callBackIngest msg:" << bodyBytes;
    qDebug() << "callBackIngest send param:" << request;

    // Each report has its own connection, so a later one never cuts an earlier one short.
    auto *socket = new QTcpSocket(this);
    auto *timer = new QTimer(socket);
    timer->setSingleShot(true);
    const qint64 size = request.size();
    auto written = std::make_shared<qint64>(0);
    connect(socket, &QTcpSocket::bytesWritten, socket, [socket, written, size](qint64 n) {
        *written += n;
        if (*written >= size)
            socket->disconnectFromHost();
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QAbstractSocket::errorOccurred, socket,
            [socket](QAbstractSocket::SocketError) {
                if (socket->state() == QAbstractSocket::UnconnectedState)
                    socket->deleteLater();
            });
    connect(timer, &QTimer::timeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    timer->start(kReportTimeoutMs);
    socket->connectToHost(QHostAddress::LocalHost, m_ingestReportPort, QIODevice::ReadWrite);
    const qint64 ret = socket->write(request);
    qDebug() << "callBackIngest block:" << request.size();
    qDebug() << "callBackIngest ret:" << ret;
}
