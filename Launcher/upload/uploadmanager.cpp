#include "upload/uploadmanager.h"

#include "baseslotsclass.h"
#include "global.h"
#include "loginuser.h"

#include <QDebug>
#include <QMutexLocker>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

namespace {

void deleteTasks(QList<UPLOAD_TASK *> &tasks)
{
    for (UPLOAD_TASK *task : qAsConst(tasks))
        qDeleteAll(task->children);
    qDeleteAll(tasks);
    tasks.clear();
}

} // namespace

UploadManager::UploadManager(BaseSlotsClass *baseSlots, QObject *parent)
    : QObject(parent)
    , m_baseSlots(baseSlots)
    , m_submitTimer(new QTimer(this))
    , m_reportSocket(new QTcpSocket(this))
{
    connect(&m_reservationNet, &WebNet::ReadFolderPathFinished, this, &UploadManager::ReadFolderPathFinished);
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
    deleteTasks(m_taskList);
}

int UploadManager::getRunningTaskCount()
{
    int runningTaskCount = 0;
    for (const UPLOAD_TASK *task : qAsConst(m_taskList)) {
        if (task->PARENTID.isEmpty() && (task->STATUS == Uploading || task->STATUS == UploadMerging))
            ++runningTaskCount;
    }
    qDebug() << "UploadThread runningTaskCount:" << runningTaskCount << " threadCount:" << m_workerThreads.size();
    return runningTaskCount;
}

void UploadManager::taskInUploadRunning(bool inRunningUi)
{
    m_inRunningUi = inRunningUi;
}

void UploadManager::logout()
{
    m_submitTimer->stop();
    {
        // The work queue only borrows the manager's tasks.
        QMutexLocker locker(&uploadTaskWorkQueueMutex);
        uploadTaskWorkQueue.clear();
    }
    deleteTasks(m_taskList);
}

void UploadManager::parseEKOLTProtocolParam(QString link)
{
    qDebug() << "UploadManager parseEKOLTProtocolParam link:" << link;
    parseKoltLink(m_koltProtocolParam, link, kIngestLinkCommand,
                  {{"xmlPath=", &KoltProtocolParam::xmlPath},
                   {"taskID=", &KoltProtocolParam::taskId},
                   {"taskName=", &KoltProtocolParam::taskName},
                   {"statusCallBackUrl=", &KoltProtocolParam::statusCallBackUrl},
                   {"userID=", &KoltProtocolParam::userId},
                   {"userName=", &KoltProtocolParam::userName},
                   {"tenantID=", &KoltProtocolParam::tenantId}});
}

void UploadManager::processEkoltProtocolParamToAddTsk()
{
    // The ingest submission is built here once the upload queue is in place.
}

void UploadManager::messageReceived(QString message)
{
    qDebug() << "UploadManager messageReceived: " << message;
    if (!message.contains(kIngestLinkCommand))
        return;
    parseEKOLTProtocolParam(message);
    processEkoltProtocolParamToAddTsk();
}

void UploadManager::init()
{
    // The uploads name the logged-in user; keep a copy that outlives the login record.
    if (loginUser) {
        uploaderUserId = loginUser->userId;
        uploaderUserName = loginUser->userName;
        uploaderShowUserName = loginUser->showUserName;
    }
}

void UploadManager::mainWindowFocused()
{
}

void UploadManager::mainWindowInForeground()
{
}

void UploadManager::ReadFolderPathFinished(QJsonObject)
{
}
