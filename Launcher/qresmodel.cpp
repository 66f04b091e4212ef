/*
 * Connects the two library tabs' resource list to the shell object and to the shared request
 * object. It holds pointers to the shell object, two tree models and the download manager, and
 * owns a refresh timer and a submit timer. The constructor subscribes to the shell's loginFinish,
 * which runs init, and to the request object's replies. Operation results are queued; the other
 * replies are connected directly. QML reaches the object through its invokable helpers, and logout
 * and hasTabToTask both stop the refresh timer.
 */
#include "qresmodel.h"

#include "baseslotsclass.h"
#include "global.h"

#include <QDebug>
#include <QFileInfo>
#include <QTimer>

// Both timers are children of this object, so they are deleted with it.
QresModel::QresModel(BaseSlotsClass *baseSlots, QTreeModel *treeModel, AssetTreeModel *assetTreeModel,
                     const QString &installRoot, DownloadManager *downloadManager, QObject *parent)
    : QObject(parent)
    , m_baseSlots(baseSlots)
    , m_treeModel(treeModel)
    , m_assetTreeModel(assetTreeModel)
    , m_installRoot(installRoot)
    , m_downloadManager(downloadManager)
    , m_refreshTimer(new QTimer(this))
    , m_submitTimer(new QTimer(this))
{
    // With a null shell object nothing connects to loginFinish, so init is never run by a login.
    if (m_baseSlots)
        connect(m_baseSlots, &BaseSlotsClass::loginFinish, this, &QresModel::init);
    // Without the shared request object no reply can reach this object, so the reply slots are
    // left unconnected.
    if (!sharedWebNet)
        return;
    // Operation results reach the views after the request's own call has returned.
    connect(sharedWebNet, &WebNet::copyResResultSig, this, &QresModel::copyResResultSlot, Qt::QueuedConnection);
    connect(sharedWebNet, &WebNet::moveResResultSig, this, &QresModel::moveResResultSlot, Qt::QueuedConnection);
    connect(sharedWebNet, &WebNet::updateResourceSig, this, &QresModel::updateResourceSlot, Qt::QueuedConnection);
    connect(sharedWebNet, &WebNet::createFolderRetSig, this, &QresModel::createFolderRetSlot, Qt::QueuedConnection);
    connect(sharedWebNet, &WebNet::GetFolderSpaceFinished, this, &QresModel::GetFolderSpaceFinished,
            Qt::QueuedConnection);
    // These read records that live only during the emission.
    connect(sharedWebNet, &WebNet::faceResourceKeyFrameSig, this, &QresModel::faceResourceKeyFrameSlot);
    connect(sharedWebNet, &WebNet::imageResourceKeyFrameSig, this, &QresModel::imageResourceKeyFrameSlot);
    connect(sharedWebNet, &WebNet::loadEnviromentSig, this, &QresModel::loadEnviromentSlot);
    connect(sharedWebNet, &WebNet::loadDomainByPidListSig, this, &QresModel::loadDomainByPidListSlot);
    connect(sharedWebNet, &WebNet::getUserPrivilegeListSig, this, &QresModel::getUserPrivilegeListSlot);
    connect(sharedWebNet, &WebNet::GetOperationGroupSig, this, &QresModel::GetOperationGroupSlot);
    connect(sharedWebNet, &WebNet::GetResourceClassifySig, this, &QresModel::GetResourceClassifySlot);
    connect(sharedWebNet, &WebNet::LoadResFinished, this, &QresModel::LoadResFinished);
    connect(sharedWebNet, &WebNet::organizationTreeSig, this, &QresModel::organizationTreeSlot);
    connect(sharedWebNet, &WebNet::searchFolderResForDownRet, this, &QresModel::searchFolderResForDownRet);
}

QresModel::~QresModel()
{
    qDebug() << " ~QresModel model  be called";
}

void QresModel::logout()
{
    // Stopping a timer that is not running does nothing, so a logout before any refresh started
    // does no harm.
    m_refreshTimer->stop();
}

void QresModel::init()
{
}

QJsonObject QresModel::getSystemTabShowInfo()
{
    // With systemType 2 both tabs are shown. With systemType 1 (or any other value) showAssertLib
    // is false and only the production library is shown.
    return QJsonObject{{QStringLiteral("showProductLib"), true},
                       {QStringLiteral("showAssertLib"), systemType == 2}};
}

void QresModel::hasTabToTask()
{
    m_refreshTimer->stop();
}

bool QresModel::isSingleDir(QList<QUrl> list)
{
    qDebug() << "isSingleDir() list:" << list;
    // An empty list gives false before first() is touched. A URL that is not a local file gives an
    // empty path, which is not a directory.
    return list.size() == 1 && QFileInfo(list.first().toLocalFile()).isDir();
}

QJsonObject QresModel::userCanOpearte(QString operation, QString resourceIds)
{
    // The operation-right request comes with the library's operation requests.
    qDebug() << "userCanOpearte not available, nothing sent:" << operation << resourceIds;
    // The empty object is the "no result" answer the declaration describes, so callers must handle
    // it.
    return QJsonObject();
}

void QresModel::copyResResultSlot(QJsonObject)
{
}

void QresModel::moveResResultSlot(QJsonObject)
{
}

void QresModel::updateResourceSlot(QJsonObject)
{
}

void QresModel::createFolderRetSlot(QJsonObject)
{
}

void QresModel::GetFolderSpaceFinished(double, double)
{
}

void QresModel::faceResourceKeyFrameSlot(QJsonArray, QJsonObject)
{
}

void QresModel::imageResourceKeyFrameSlot(QJsonArray, QJsonObject)
{
}

void QresModel::loadEnviromentSlot(QJsonArray)
{
}

void QresModel::loadDomainByPidListSlot(QJsonArray)
{
}

void QresModel::getUserPrivilegeListSlot(QString, QJsonArray)
{
}

void QresModel::GetOperationGroupSlot(QJsonObject)
{
}

void QresModel::GetResourceClassifySlot(QJsonObject)
{
}

void QresModel::LoadResFinished(bool, bool, bool, SResInfoAry *, int, int, int)
{
}

void QresModel::organizationTreeSlot(QJsonObject)
{
}

void QresModel::searchFolderResForDownRet(QJsonArray, bool, QString, QString, QString, QString, int)
{
}
