#pragma once

#include "fakeplatformserver.h"
#include "fakeuploadplatform.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>

// The stand-in platform: the platform's services, the identity portal, the download service,
// the upload service and the viewer's requests, answered from the sample library of a data
// folder (made at the first start) on a FakePlatformServer. Changes (uploads, folders, renames,
// moves, copies, deletions, catalogue and metadata edits, download tasks) are written back to
// the library file, so they are there at the next start.
class SamplePlatform : public QObject
{
    Q_OBJECT
public:
    explicit SamplePlatform(const QString &dataDir, QObject *parent = nullptr);

    // Creates the library when needed, loads it and listens on 127.0.0.1 with a free port.
    bool start(QString *error);
    QString baseUrl() const { return m_server.baseUrl(); }

    QString tenantId() const;
    QString userId() const;
    QString userName() const;
    QString trueName() const;
    QString password() const;

    // Paces downloads (per connection) and upload chunks to this many bytes a second.
    void setTransferRate(qint64 bytesPerSecond);

    // Adds a video or other file to a folder of the library as a new resource; the file is
    // moved into the library (copied when it cannot be moved). The new resource's id, or an
    // empty text.
    QString importFile(const QString &path, const QString &folderId);

signals:
    // "METHOD /path" of each request, as it arrives.
    void requestSeen(const QString &line);

private:
    using Request = FakePlatformServer::Request;
    using Reply = FakePlatformServer::Reply;

    void addRoutes();
    void addPortalRoutes();
    void addDownloadRoutes();
    void addViewerRoutes();
    void addOperationRoutes();
    void save();

    // Library lookups.
    QJsonObject folderById(const QString &id) const;
    int folderIndex(const QString &id) const;
    int resourceIndex(const QString &id) const;
    bool isBelow(const QString &folderId, const QString &ancestorId) const;
    QJsonArray childFolders(const QString &parentId, bool recursively) const;
    QJsonObject folderItem(const QJsonObject &folder, bool recursively) const;

    // Reply records.
    QJsonObject fileEntry(const QJsonObject &resource) const;
    QJsonObject listItem(const QJsonObject &resource) const;
    QJsonObject folderListItem(const QJsonObject &folder) const;
    QJsonObject detail(const QJsonObject &resource) const;
    QJsonArray downloadFiles(const QString &resourceId) const;

    Reply search(const Request &request) const;
    Reply registerUpload(const Request &request);
    QJsonObject catalogueOf(const QString &resourceId) const;

    bool sessionValid(const Request &request) const;
    QString newSession();

    QString m_dataDir;
    FakePlatformServer m_server;
    FakeUploadPlatform m_upload;
    QJsonObject m_library;
    QJsonArray m_folders;
    QJsonArray m_resources;
    QJsonObject m_catalogue;
    QJsonObject m_downloadTasks; // task id -> resource id
    QSet<QString> m_sessions;    // portal session cookies
};
