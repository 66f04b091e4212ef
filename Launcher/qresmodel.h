#pragma once

#include "webnet.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>

class AssetTreeModel;
class BaseSlotsClass;
class DownloadManager;
class QTimer;
class QTreeModel;

// The resource list behind both library tabs. Exposed to QML as "QresModel".
class QresModel : public QObject
{
    Q_OBJECT
public:
    // installRoot ends with a separator.
    QresModel(BaseSlotsClass *baseSlots, QTreeModel *treeModel, AssetTreeModel *assetTreeModel,
              const QString &installRoot, DownloadManager *downloadManager, QObject *parent = nullptr);
    ~QresModel() override;

    Q_INVOKABLE QObject *model() { return this; }
    // Stops the periodic list refresh.
    Q_INVOKABLE void logout();
    // Which library tabs the main window shows: the production library always, the asset
    // library where the platform's system type is 2.
    Q_INVOKABLE QJsonObject getSystemTabShowInfo();
    // The tasks tab was chosen: the list no longer refreshes itself.
    Q_INVOKABLE void hasTabToTask();
    // True for exactly one URL whose local file is a directory.
    Q_INVOKABLE bool isSingleDir(QList<QUrl> list);
    // Whether the user may run an operation on the folders or resources: the first result
    // {id, canOperate}, or an empty object.
    Q_INVOKABLE QJsonObject userCanOpearte(QString operation, QString resourceIds);

    QString installRoot() const { return m_installRoot; }

public slots:
    // Starts the library's start-up requests for the logged-in user.
    void init();

    // Replies of the shared request object.
    void copyResResultSlot(QJsonObject jsonObjRet);
    void moveResResultSlot(QJsonObject jsonObjRet);
    void updateResourceSlot(QJsonObject jsonResult);
    void createFolderRetSlot(QJsonObject jsonResult);
    void GetFolderSpaceFinished(double nUsed, double nTol);
    void faceResourceKeyFrameSlot(QJsonArray resList, QJsonObject faceSearchDataJson);
    void imageResourceKeyFrameSlot(QJsonArray resList, QJsonObject imageSearchDataJson);
    void loadEnviromentSlot(QJsonArray enviroment);
    void loadDomainByPidListSlot(QJsonArray domainList);
    void getUserPrivilegeListSlot(QString callInfo, QJsonArray jsonArray);
    void GetOperationGroupSlot(QJsonObject jsonResult);
    void GetResourceClassifySlot(QJsonObject jsonResult);
    void LoadResFinished(bool isQueryVectorTextSearch, bool isPicSearch, bool isAssetLib, SResInfoAry *aryResInfo,
                         int nPage, int nPageCount, int nTotalCount);
    void organizationTreeSlot(QJsonObject jsonResult);
    void searchFolderResForDownRet(QJsonArray resList, bool isAssetLib, QString folderId, QString folderName,
                                   QString fullPathId, QString path, int totalCount);

private:
    BaseSlotsClass *m_baseSlots = nullptr;
    QTreeModel *m_treeModel = nullptr;
    AssetTreeModel *m_assetTreeModel = nullptr;
    QString m_installRoot;
    DownloadManager *m_downloadManager = nullptr;
    QTimer *m_refreshTimer = nullptr;
    QTimer *m_submitTimer = nullptr;
};
