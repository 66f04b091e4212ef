#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

// What the window's documents ask of the library and the task managers, with nothing behind
// it: a test of the shell or of one model gives it to the window for the others.
class ModelStandIn : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE QObject *model() { return this; }
    Q_INVOKABLE QJsonObject getSystemTabShowInfo()
    {
        return QJsonObject{{QStringLiteral("showProductLib"), true}, {QStringLiteral("showAssertLib"), false}};
    }
    Q_INVOKABLE int getRunningTaskCount() { return 0; }
    Q_INVOKABLE void logout() {}
    Q_INVOKABLE void taskInUploadRunning(bool) {}
    Q_INVOKABLE void taskInDownloadRunning(bool) {}
    Q_INVOKABLE void hasTabToTask() {}
    Q_INVOKABLE void hasTabToLib() {}

signals:
    void percentSign(QString tskId, QString resId, QString percent, QString speed);
    void statusChanged(QString tskId, int status);
    void refresh();
    void notifyTaskCount(long runningCount, long finishedCount);
    void startDownDragResSign(QString resId, QString favId, QString resName, bool part);
    void folderFilesCounted(QString folderName, int count);
    void folderFilesListed(QString folderName, QJsonArray files, bool complete, QStringList unreadable);
};
