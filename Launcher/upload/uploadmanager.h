#pragma once

#include "database/tasks.h"
#include "download/koltprotocolparam.h"
#include "webnet.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

class BaseSlotsClass;
class QTcpSocket;
class QThread;
class QTimer;

// Turns import submissions and ingest links into upload tasks. Exposed to QML as "QUploadModel".
class UploadManager : public QObject
{
    Q_OBJECT
public:
    explicit UploadManager(BaseSlotsClass *baseSlots, QObject *parent = nullptr);
    ~UploadManager() override;

    Q_INVOKABLE QObject *model() { return this; }
    Q_INVOKABLE int getRunningTaskCount();
    Q_INVOKABLE void taskInUploadRunning(bool inRunningUi);
    Q_INVOKABLE void logout();

    // Reads an ingest link into the manager's link parameters.
    void parseEKOLTProtocolParam(QString link);
    // Submits the files of the parsed ingest link as upload tasks.
    void processEkoltProtocolParamToAddTsk();
    const KoltProtocolParam &koltProtocolParam() const { return m_koltProtocolParam; }

public slots:
    void messageReceived(QString message);
    void init();
    void mainWindowFocused();
    void mainWindowInForeground();
    // Reply of a storage reservation; "taskId" holds the file ids it covers.
    void ReadFolderPathFinished(QJsonObject jsonResult);

signals:
    void percentSign(QString tskId, QString percent, QString speed);
    void statusChanged(QString tskId, int status);

private:
    BaseSlotsClass *m_baseSlots = nullptr;
    KoltProtocolParam m_koltProtocolParam;
    QMutex m_mutex;
    QTimer *m_submitTimer = nullptr;
    QTcpSocket *m_reportSocket = nullptr;
    // Top-level tasks of the current user with their children, owned by the manager.
    QList<UPLOAD_TASK *> m_taskList;
    QList<QThread *> m_workerThreads;
    bool m_inRunningUi = false;
    WebNet m_reservationNet; // storage reservations only
};
