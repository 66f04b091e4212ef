#pragma once

#include "database/tasks.h"
#include "download/koltprotocolparam.h"
#include "webnet.h"

#include <QList>
#include <QObject>
#include <QString>

class BaseSlotsClass;
class QTimer;

// Keeps the user's download tasks and turns download links into tasks. Exposed to QML as
// "DownloadManager".
class DownloadManager : public QObject
{
    Q_OBJECT
public:
    explicit DownloadManager(BaseSlotsClass *baseSlots, QObject *parent = nullptr);
    ~DownloadManager() override;

    Q_INVOKABLE QObject *model() { return this; }
    Q_INVOKABLE int getRunningTaskCount();
    Q_INVOKABLE void taskInDownloadRunning(bool inRunningUi);
    Q_INVOKABLE void logout();

    // Reads a download link into the manager's link parameters.
    void parseEKOLTProtocolParam(QString link);
    // Acts on the parsed link: the link's user becomes the login user when none is set yet.
    void handleProtocolDownloadTask();
    const KoltProtocolParam &koltProtocolParam() const { return m_koltProtocolParam; }

public slots:
    void messageReceived(QString message);
    void init();
    void mainWindowFocused();
    void mainWindowInForeground();
    void receiveUpdateMaxDownloadCountNotify();

    // Replies of the shared request object.
    void loadDownTaskByAppIdSlot(QJsonObject jsonResult);
    void addDownloadApplicationSlot(QString taskId, bool success);
    void loadDownloadFileInfoRetSlot(QString taskId, QJsonObject jsonResult);
    void loadDownloadFileInfoByResIdRetSlot(QString taskId, QJsonObject jsonResult);

signals:
    void percentSign(QString tskId, QString resId, QString percent, QString speed);
    void statusChanged(QString tskId, int status);
    void startDownDragResSign(QString resId, QString favId, QString resName, bool part);

private:
    BaseSlotsClass *m_baseSlots = nullptr;
    KoltProtocolParam m_koltProtocolParam;
    // Tasks of the current user, owned by the manager.
    QList<DOWNLOAD_TASK *> m_taskList;
    bool m_inRunningUi = false;
    QTimer *m_submitTimer = nullptr;
    QTimer *m_updateTimer = nullptr;
    QTimer *m_fileInfoTimer = nullptr;
    WebNet m_statusNet; // finished-task reports only
};
