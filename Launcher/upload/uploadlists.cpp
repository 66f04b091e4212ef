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

long UploadManager::runningCount() const
{
    return localDatabase ? localDatabase->loadUploadTaskTotalCountByStatus(loginTenantId(), loginUserId(),
                                                                           QStringLiteral("1,2,3,4,5"))
                         : 0;
}

long UploadManager::finishedCount() const
{
    return localDatabase ? localDatabase->loadUploadTaskTotalCountByStatus(loginTenantId(), loginUserId(),
                                                                           QStringLiteral("6"))
                         : 0;
}

void UploadManager::notifyCounts()
{
    emit notifyTaskCount(runningCount(), finishedCount());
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
        } else {
            m_refreshPending = true;
        }
    }
    // The counts are cheap to read and must not wait for the window: a count left behind
    // would show tasks that are gone.
    notifyCounts();
    qDebug() << "uploadFinishedSlot end taskId:" << finished->ID << " isActiveWindow:" << active
             << " mInRunningUi:" << m_inRunningUi;
}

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
        if (row.STATUS == UploadFailed)
            items.addText("errorDesc", row.ERRORDESC);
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
                       {QStringLiteral("runningCount"), QString::number(runningCount())},
                       {QStringLiteral("finishedCount"), QString::number(finishedCount())}};
}

QJsonArray UploadManager::loadUploadFinishedList(QString source)
{
    qDebug() << "UploadManager loadUploadFinishedList be called";
    const QJsonArray list = getUploadListFromDbByStatus(source, QStringLiteral("6"));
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
