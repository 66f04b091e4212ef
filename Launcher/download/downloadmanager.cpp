#include "download/downloadmanager.h"

#include "baseslotsclass.h"
#include "global.h"
#include "loginuser.h"

#include <QDebug>
#include <QMutexLocker>
#include <QTimer>

namespace {
constexpr int kFileInfoLoopMs = 30000;
}

DownloadManager::DownloadManager(BaseSlotsClass *baseSlots, QObject *parent)
    : QObject(parent)
    , m_baseSlots(baseSlots)
    , m_submitTimer(new QTimer(this))
    , m_updateTimer(new QTimer(this))
    , m_fileInfoTimer(new QTimer(this))
{
    m_fileInfoTimer->setInterval(kFileInfoLoopMs);
    if (m_baseSlots) {
        connect(m_baseSlots, &BaseSlotsClass::loginFinish, this, &DownloadManager::init, Qt::QueuedConnection);
        connect(m_baseSlots, &BaseSlotsClass::notifySettingDataSetChanged, this,
                &DownloadManager::receiveUpdateMaxDownloadCountNotify);
        connect(m_baseSlots, &BaseSlotsClass::mainWindowFocused, this, &DownloadManager::mainWindowFocused,
                Qt::QueuedConnection);
        connect(m_baseSlots, &BaseSlotsClass::mainWindowInForeground, this,
                &DownloadManager::mainWindowInForeground, Qt::QueuedConnection);
    }
    if (sharedWebNet) {
        connect(sharedWebNet, &WebNet::loadDownTaskByAppIdSig, this, &DownloadManager::loadDownTaskByAppIdSlot);
        connect(sharedWebNet, &WebNet::addDownloadApplicationSig, this, &DownloadManager::addDownloadApplicationSlot);
        connect(sharedWebNet, &WebNet::loadDownloadFileInfoRetSig, this,
                &DownloadManager::loadDownloadFileInfoRetSlot);
        connect(sharedWebNet, &WebNet::loadDownloadFileInfoByResIdRetSig, this,
                &DownloadManager::loadDownloadFileInfoByResIdRetSlot);
    }
}

DownloadManager::~DownloadManager()
{
    qDebug() << "~DownloadManager() be called";
    qDeleteAll(m_taskList);
}

int DownloadManager::getRunningTaskCount()
{
    int runningTaskCount = 0;
    for (const DOWNLOAD_TASK *task : qAsConst(m_taskList)) {
        if (task->STATUS == Downloading)
            ++runningTaskCount;
    }
    qDebug() << "DownloadThread runningTaskCount:" << runningTaskCount;
    return runningTaskCount;
}

void DownloadManager::taskInDownloadRunning(bool inRunningUi)
{
    m_inRunningUi = inRunningUi;
}

void DownloadManager::logout()
{
    m_submitTimer->stop();
    m_updateTimer->stop();
    m_fileInfoTimer->stop();
    {
        // The work queue only borrows the manager's tasks.
        QMutexLocker locker(&downTaskWorkQueueMutex);
        downTaskWorkQueue.clear();
    }
    qDeleteAll(m_taskList);
    m_taskList.clear();
}

void DownloadManager::parseEKOLTProtocolParam(QString link)
{
    qDebug() << "DownloadManager parseEKOLTProtocolParam link:" << link;
    parseKoltLink(m_koltProtocolParam, link, kDownloadLinkCommand,
                  {{"guid=", &KoltProtocolParam::guid},
                   {"appId=", &KoltProtocolParam::appId},
                   {"taskId=", &KoltProtocolParam::taskId},
                   {"containFolderRes=", &KoltProtocolParam::containFolderRes},
                   {"userId=", &KoltProtocolParam::userId},
                   {"tenantId=", &KoltProtocolParam::tenantId},
                   {"userName=", &KoltProtocolParam::userName}});
}

void DownloadManager::handleProtocolDownloadTask()
{
    if (loginUser) {
        if (loginUser->tenantId.isEmpty())
            loginUser->tenantId = m_koltProtocolParam.tenantId;
        if (loginUser->userId.isEmpty())
            loginUser->userId = m_koltProtocolParam.userId;
    }
    // The download job the link names is started here once the task queue is in place.
}

void DownloadManager::messageReceived(QString message)
{
    qDebug() << "DownloadManager messageReceived: " << message;
    if (message.isEmpty() || !message.contains(kDownloadLinkCommand))
        return;
    parseEKOLTProtocolParam(message);
    handleProtocolDownloadTask();
}

void DownloadManager::init()
{
}

void DownloadManager::mainWindowFocused()
{
}

void DownloadManager::mainWindowInForeground()
{
}

void DownloadManager::receiveUpdateMaxDownloadCountNotify()
{
}

void DownloadManager::loadDownTaskByAppIdSlot(QJsonObject)
{
}

void DownloadManager::addDownloadApplicationSlot(QString, bool)
{
}

void DownloadManager::loadDownloadFileInfoRetSlot(QString, QJsonObject)
{
}

void DownloadManager::loadDownloadFileInfoByResIdRetSlot(QString, QJsonObject)
{
}
