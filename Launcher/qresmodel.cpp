#include "qresmodel.h"

#include "baseslotsclass.h"

#include <QDebug>
#include <QTimer>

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
    if (m_baseSlots)
        connect(m_baseSlots, &BaseSlotsClass::loginFinish, this, &QresModel::init);
}

QresModel::~QresModel()
{
    qDebug() << " ~QresModel model  be called";
}

void QresModel::logout()
{
    m_refreshTimer->stop();
}

void QresModel::init()
{
}
