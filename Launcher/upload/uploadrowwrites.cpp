/*
 * Writes the state of upload tasks into their rows of the TskUpload table, one row per task id,
 * and tells listeners about changes. Each update method sets one or a few columns through
 * writeTask, which logs its caller's name and the result. percentSlot also computes progress for a
 * parent task by adding up the uploaded bytes of its children. It sends a progress line only while
 * the running list is shown.
 */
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
#include "upload/uploadinternal.h"

using namespace uploadinternal;

int UploadManager::writeTask(const QString &id, const QMap<QString, QString> &set, const char *what)
{
    // Without a database the result is -1; otherwise it is whatever update returns for the row
    // matched by its id.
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
    // Marking a failure also stamps FINISHED with the current time and stores the error text.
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

void UploadManager::noticeStatusChange(QString id, int status)
{
    qDebug() << "noticeStatusChange id:" << id << " status:" << status;
    // The row is written before the signal, so listeners that read the database see the new
    // status.
    updateTaskStatus2DB(id, status);
    emit statusChanged(id, status);
}

void UploadManager::uploadTaskToDbSlot(QString id, qint64 uploadedSize, int status, QString realId, QString sourceName)
{
    QMap<QString, QString> set{{QStringLiteral("UPLOADEDSIZE"), QString::number(uploadedSize)},
                               {QStringLiteral("STATUS"), QString::number(status)},
                               {QStringLiteral("REALID"), realId}};
    // An empty source name leaves the stored SOURCENAME as it was.
    if (!sourceName.isEmpty())
        set.insert(QStringLiteral("SOURCENAME"), sourceName);
    writeTask(id, set, "uploadTaskToDbSlot");
    // The signal carries an empty id and -1 rather than this task's id and status.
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
        // The uploaded size is stored only when a whole chunk has finished; partial progress only
        // updates the screen.
        if (currentChunkFinished)
            updateTaskUpSize2DB(id, uploaded);
        if (!task->children.isEmpty()) {
            // Adds the parent's own bytes to each child's: own 100 with children at 50 and 30
            // gives 180, shown against TOTALFILESIZE.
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
