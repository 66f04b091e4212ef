#pragma once

#include "fakeplatformserver.h"
#include "fakeuploadplatform.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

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

    // Creates the library when needed, loads it and listens on 127.0.0.1 with a free port, or
    // with port when one is given (one its caller holds: a platform that comes up where a client
    // already looks for it).
    bool start(QString *error, quint16 port = 0);
    QString baseUrl() const { return m_server.baseUrl(); }

    QString tenantId() const;
    QString userId() const;
    QString userName() const;
    QString trueName() const;
    QString password() const;

    // Answers as a platform of system type 2, which has an asset library beside the production
    // library; set before start().
    void setAssetLibrary(bool on) { m_assetLibrary = on; }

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

    // The route table, the library file and its lookups (sampleplatform.cpp); the routes of
    // each group are added in the file named beside it.
    void addRoutes();
    void addAccountRoutes();       // sampleaccount.cpp
    void addFolderRoutes();        // samplefolders.cpp
    void addFavouriteRoutes();     // samplefavourites.cpp
    void addListingRoutes();       // samplelisting.cpp
    void addPictureSearchRoutes(); // samplepicturesearch.cpp
    void addOperationRoutes();     // sampleoperations.cpp
    void addDownloadRoutes();      // sampletransfer.cpp
    void addUploadRoutes();        // sampletransfer.cpp
    void addViewerRoutes();        // sampleviewer.cpp
    void addPortalRoutes();        // sampleportal.cpp
    void save();

    // Library lookups.
    QJsonObject folderById(const QString &id) const;
    int folderIndex(const QString &id) const;
    int resourceIndex(const QString &id) const;
    bool isBelow(const QString &folderId, const QString &ancestorId) const;
    // The ids and names from the space down to the folder (both "/"-joined), the folder included.
    void pathOf(const QString &folderId, QString *ids, QString *names) const;
    // The id of the space a folder lies in, as the platform's domain conditions name it.
    QString domainIdOf(const QString &folderId) const;
    int domainTypeOf(const QString &folderId) const;
    bool isKnownId(const QString &id) const;
    // Whether the sample user may do the operation ("new", "edit", "delete", "acl") on the id.
    bool mayOperate(const QString &operation, const QString &id) const;
    QString childFolderNamed(const QString &parentId, const QString &name) const;
    // Adds a folder (the id asked for when it is free); its id, or empty when the parent is unknown.
    QString addFolder(QString id, QString parentId, const QString &name);
    // Marks resources whose processing time is over as ready.
    void settle();

    // Reply records.
    QJsonObject fileEntry(const QJsonObject &resource) const;
    QJsonObject listItem(const QJsonObject &resource) const;
    QJsonObject folderListItem(const QJsonObject &folder) const;

    // Folder trees (samplefolders.cpp).
    QJsonArray childFolders(const QString &parentId, bool recursively) const;
    QJsonObject folderItem(const QJsonObject &folder, bool recursively) const;

    // The favourites (samplefavourites.cpp): folders below "<user>_MY_FAVORITE" and the links
    // in them.
    QString favouriteRoot() const;
    QJsonArray favouriteFolders(const QString &parentId, bool recursively) const;
    bool isFavouriteFolder(const QString &id) const;

    // Listing and search (samplelisting.cpp).
    Reply search(const Request &request);
    // The shots of a key-frame search: one per resource and key frame asked for.
    Reply keyFrames(const QJsonObject &body);
    QString searchableText(const QJsonObject &resource) const;

    // Picture and face search (samplepicturesearch.cpp): resources ranked by how much their
    // pictures (faces: their face pictures) resemble the picture of a search, best first, with
    // their similarity (0..1).
    QList<QPair<QString, double>> resemblingResources(const QByteArray &base64, bool faces) const;

    // Folder and resource operations (sampleoperations.cpp).
    Reply deleteResources(const Request &r);
    Reply updateResources(const QJsonArray &list);
    // Copies with new ids into the target folder (a folder with everything below it); the
    // copy's id, or empty.
    QString copyResourceTo(const QString &id, const QString &target);
    QString copyFolderTo(const QString &id, const QString &target);

    // Downloads and uploads (sampletransfer.cpp).
    QJsonArray downloadFiles(const QString &resourceId) const;
    Reply registerUpload(const Request &request);
    // Removes upload storage files that no upload of this run holds, or that have not been
    // written for longer than kAbandonedUploadMs: the client tells nobody when it deletes a task.
    void removeAbandonedUploads();

    // The viewer (sampleviewer.cpp).
    QJsonObject detail(const QJsonObject &resource) const;
    QJsonObject catalogueOf(const QString &resourceId) const;
    QString portablePicture(const QString &url) const;

    // The identity portal (sampleportal.cpp).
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
    bool m_assetLibrary = false;
    QTimer m_uploadSweep;
};
