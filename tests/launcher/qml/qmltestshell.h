#pragma once

#include "baseslotsclass.h"
#include "qmltestobjects.h"
#include "database/database.h"
#include "fakeplatformserver.h"
#include "fakeuploadplatform.h"
#include "global.h"
#include "launcherobjects.h"
#include "logcapture.h"
#include "networkhelper.h"
#include "platformoutage.h"
#include "loginuser.h"
#include "readpermissionsapply.h"
#include "testinstalltree.h"
#include "upload/uploadmanager.h"
#include "webnet.h"
#include "waits.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QMutex>
#include <QWaitCondition>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJSEngine>
#include <QJSValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSqlDatabase>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <memory>
#include <utility>

// Test-only switches the QML tests use to put the shell's process-wide state where a case
// needs it. Exposed as "TestShell".
class TestShell : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    Q_INVOKABLE void setMountAvailable(bool on) { rcloneCanMount = on; }
    // How tasks reach the media (0: files on a mounted share); gives the mode it replaces.
    Q_INVOKABLE int setWorkMode(int mode) { return std::exchange(workMode, mode); }
    Q_INVOKABLE void setLoginUser(const QString &tenantId, const QString &userId)
    {
        loginUser->tenantId = tenantId;
        loginUser->userId = userId;
    }
    Q_INVOKABLE QString installRoot() const { return ::installRoot; }
    // The download targets are forgotten, as in a run whose login did not get them.
    Q_INVOKABLE void forgetDownloadTargets()
    {
        downloadTargetId.clear();
        downloadAssetLibTargetId.clear();
    }
    // How often the platform is asked whether it answers while something waits for it (0: the
    // program's own period).
    Q_INVOKABLE void setOutageProbeMs(int ms) { PlatformOutage::setProbeMsForTesting(ms); }

    // The window a document made becomes the shell's main window until it is destroyed, so
    // that what the library sends to the window reaches it.
    Q_INVOKABLE void adoptMainWindow(QObject *window)
    {
        auto *quickWindow = qobject_cast<QQuickWindow *>(window);
        if (baseSlots && quickWindow)
            baseSlots->adoptMainWindowForTesting(quickWindow);
    }

    // A small file below the install root; its path.
    Q_INVOKABLE QString makeFile(const QString &name) { return makeTextFile(name, QStringLiteral("data")); }

    // A file below the install root holding text in UTF-8; its path.
    Q_INVOKABLE QString makeTextFile(const QString &name, const QString &text)
    {
        const QString path = ::installRoot + QStringLiteral("/media/") + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        const QByteArray bytes = text.toUtf8();
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? path : QString();
    }

    // A folder below the install root holding count empty files; its path, or nothing when a
    // file could not be made.
    Q_INVOKABLE QString makeEmptyFiles(const QString &folder, int count)
    {
        const QString path = ::installRoot + QStringLiteral("/media/") + folder;
        if (!QDir().mkpath(path))
            return QString();
        for (int i = 0; i < count; ++i) {
            QFile file(path + QStringLiteral("/clip%1.mp4").arg(i));
            if (!file.open(QIODevice::WriteOnly))
                return QString();
        }
        return path;
    }

    // A folder the user may write to.
    Q_INVOKABLE QString writableFolder() const
    {
        const QString path = ::installRoot + QStringLiteral("/writable");
        return QDir().mkpath(path) ? path : QString();
    }

    // A statement on the task database the application objects use; the first value of the
    // first row of a query, or whether a change went through.
    Q_INVOKABLE QVariant sql(const QString &statement, const QVariantList &values = {})
    {
        QSqlQuery query(QSqlDatabase::database(QStringLiteral("qml_test_raw")));
        query.prepare(statement);
        for (const QVariant &value : values)
            query.addBindValue(value);
        if (!query.exec())
            return QVariant();
        if (query.isSelect())
            return query.next() ? query.value(0) : QVariant();
        return true;
    }

    // Starts recording the warnings of the QML documents from now on, forgetting earlier ones
    // (the log still gets every line).
    Q_INVOKABLE void clearQmlWarnings()
    {
        if (!m_log)
            m_log = std::make_unique<LogCapture>(true);
        m_log->clear();
    }
    // The QML warnings since the last call or clearQmlWarnings().
    Q_INVOKABLE QStringList takeQmlWarnings()
    {
        if (!m_log)
            return {};
        const QStringList warnings = m_log->qmlWarnings();
        m_log->clear();
        return warnings;
    }

    // Takes every permission from a folder, and from now on the test thread (and the threads it
    // starts) meets permissions as a normal account does; reopenFolders() undoes both.
    Q_INVOKABLE bool closeFolder(const QString &path)
    {
        if (!m_readPermissions)
            m_readPermissions = std::make_unique<ReadPermissionsApply>();
        const QFileDevice::Permissions before = QFile::permissions(path);
        if (!QFile::setPermissions(path, QFileDevice::Permissions()))
            return false;
        m_closedFolders.append({path, before});
        return true;
    }
    Q_INVOKABLE void reopenFolders()
    {
        for (const auto &folder : qAsConst(m_closedFolders))
            QFile::setPermissions(folder.first, folder.second);
        m_closedFolders.clear();
        m_readPermissions.reset();
    }
    // Whether this thread can read the entries of a folder.
    Q_INVOKABLE bool canListFolder(const QString &path) const
    {
        return !QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System).isEmpty();
    }

    // A symbolic link at path to target (relative to the link's folder, as the system reads it).
    Q_INVOKABLE bool makeLink(const QString &target, const QString &path) { return QFile::link(target, path); }

    // Holds the import's folder walks at their first folder until releaseFolderListing();
    // heldFolderListings() tells how many reached the hold.
    Q_INVOKABLE void holdFolderListing()
    {
        {
            QMutexLocker locker(&m_listingHold->mutex);
            m_listingHold->held = true;
            m_listingHold->reached = 0;
        }
        const std::shared_ptr<ListingHold> hold = m_listingHold;
        UploadManager::setFolderListingProbe([hold](const QString &) {
            QMutexLocker locker(&hold->mutex);
            ++hold->reached;
            QDeadlineTimer deadline(30000);
            while (hold->held && !deadline.hasExpired())
                hold->released.wait(&hold->mutex, deadline);
        });
    }
    Q_INVOKABLE int heldFolderListings() const
    {
        QMutexLocker locker(&m_listingHold->mutex);
        return m_listingHold->reached;
    }
    Q_INVOKABLE void releaseFolderListing()
    {
        QMutexLocker locker(&m_listingHold->mutex);
        m_listingHold->held = false;
        m_listingHold->released.wakeAll();
    }
    Q_INVOKABLE void setFolderListingLimit(int files) { UploadManager::setFolderListingLimit(files); }

    Q_INVOKABLE QString clipboardText() const { return QGuiApplication::clipboard()->text(); }

    // The colour of a picture of the program's resources at a point given as fractions of its
    // size; undefined when the picture does not load.
    Q_INVOKABLE QVariant pictureColor(const QUrl &url, qreal fx, qreal fy) const
    {
        const QImage picture(url.scheme() == QLatin1String("qrc") ? QLatin1Char(':') + url.path() : url.toLocalFile());
        if (picture.isNull())
            return {};
        return picture.pixelColor(qMin(int(fx * picture.width()), picture.width() - 1),
                                  qMin(int(fy * picture.height()), picture.height() - 1));
    }

    // How often a failed upload is restarted by itself (-1: never); the count before.
    Q_INVOKABLE int setUploadRestarts(int restarts) { return std::exchange(retryUploadMaxCount, restarts); }

    // What the shell does once the login went through, and a change of tab made elsewhere.
    Q_INVOKABLE void login() { emit baseSlots->loginFinish(); }
    // Every platform request gives up after at most ms (the program's start sets 3000), so that
    // a platform that does not answer is met without the real time-outs.
    Q_INVOKABLE void capRequestTimeouts(int ms) { WebNet::setTimeoutCapForTesting(ms); }
    Q_INVOKABLE void setCurrentTab(int tab) { baseSlots->updateCurrentTab(tab); }

    // Download workers still running: a case that started downloads ends once they have.
    Q_INVOKABLE int downloadWorkers() const { return downloadManager ? downloadManager->workerCount() : 0; }

    BaseSlotsClass *baseSlots = nullptr;
    DownloadManager *downloadManager = nullptr;

    ~TestShell() override
    {
        reopenFolders();
        releaseFolderListing();
        UploadManager::setFolderListingProbe({});
    }

private:
    struct ListingHold
    {
        QMutex mutex;
        QWaitCondition released;
        bool held = false;
        int reached = 0;
    };
    std::unique_ptr<LogCapture> m_log;
    std::shared_ptr<ListingHold> m_listingHold = std::make_shared<ListingHold>();
    std::unique_ptr<ReadPermissionsApply> m_readPermissions;
    QList<QPair<QString, QFileDevice::Permissions>> m_closedFolders;
};

// The fake platform as the QML tests drive it. Exposed as "FakePlatform"; the platform base
// address points at it.
class QmlFakePlatform : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    bool start()
    {
        if (!m_server.start())
            return false;
        routeAll();
        return true;
    }
    QString baseUrl() const { return m_server.baseUrl(); }
    quint16 port() const { return m_server.port(); }
    // The engine of the document running now, which the handlers belong to.
    void setEngine(QJSEngine *engine) { m_engine = engine; }

    // Answers requests of method to path ("*" at the end: by prefix) with json (an object, array
    // or text). With a non-empty `when`, only requests whose target or body holds that text. The
    // latest fitting reply wins.
    Q_INVOKABLE void reply(const QString &method, const QString &path, const QVariant &json,
                           const QString &when = QString(), int status = 200)
    {
        QVariant value = json;
        if (value.canConvert<QJSValue>())
            value = value.value<QJSValue>().toVariant();
        const QByteArray body = value.type() == QVariant::String
                                    ? value.toString().toUtf8()
                                    : QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact);
        m_replies.append({method.toUtf8(), path, when.toUtf8(), status, body});
    }

    // As reply(), with how the reply goes out: options "body" (text, object or array), "when",
    // "status", "contentType", "delay" (ms before the answer), "stall" (no answer, the
    // connection stays open), "drop" (the connection closes unanswered) and "cutAfter" (the
    // connection closes after that many body bytes).
    Q_INVOKABLE void replyWith(const QString &method, const QString &path, const QVariantMap &options)
    {
        reply(method, path, options.value(QStringLiteral("body"), QString()), options.value(QStringLiteral("when")).toString(),
              options.value(QStringLiteral("status"), 200).toInt());
        Canned &canned = m_replies.last();
        canned.contentType = options.value(QStringLiteral("contentType"), canned.contentType).toString().toUtf8();
        canned.delayMs = options.value(QStringLiteral("delay")).toInt();
        canned.stall = options.value(QStringLiteral("stall")).toBool();
        canned.drop = options.value(QStringLiteral("drop")).toBool();
        canned.cutAfter = options.value(QStringLiteral("cutAfter"), -1).toInt();
    }

    // Answers requests of method to path with what handler returns for the request ({method,
    // target, query, body} as requests() gives them): the reply's JSON, or {"status", "body"}
    // when a status is given. Handlers win over canned replies.
    Q_INVOKABLE void handle(const QString &method, const QString &path, const QJSValue &handler)
    {
        m_handlers.append({method.toUtf8(), path, [this, handler](const FakePlatformServer::Request &request) {
                               FakePlatformServer::Reply reply;
                               QJSValue function = handler;
                               const QVariantMap answer =
                                   function.call({m_engine->toScriptValue(describeRequest(request))}).toVariant().toMap();
                               const bool framed = answer.contains(QStringLiteral("status"));
                               reply.status = framed ? answer.value(QStringLiteral("status")).toInt() : 200;
                               reply.body = QJsonDocument::fromVariant(framed ? answer.value(QStringLiteral("body"))
                                                                              : QVariant(answer))
                                                .toJson(QJsonDocument::Compact);
                               return reply;
                           }});
    }

    // Drops the handlers of method and path: the canned replies answer those requests again.
    Q_INVOKABLE void unhandle(const QString &method, const QString &path)
    {
        m_handlers.erase(std::remove_if(m_handlers.begin(), m_handlers.end(),
                                        [&](const Handler &h) { return h.method == method.toUtf8() && h.path == path; }),
                         m_handlers.end());
    }

    // The folder tree service answers the children given for the parent id asked for.
    Q_INVOKABLE void setFolders(const QVariantMap &childrenByParent)
    {
        const QJsonObject folders = QJsonObject::fromVariantMap(childrenByParent);
        m_handlers.append({"POST", QStringLiteral("/resourcemanagerservice/api/resource/container/get"),
                           [folders](const FakePlatformServer::Request &request) {
                               const QString parentId = QJsonDocument::fromJson(request.body)
                                                            .object()
                                                            .value(QLatin1String("parentId"))
                                                            .toString();
                               const QJsonObject list{{QStringLiteral("children"), folders.value(parentId).toArray()}};
                               FakePlatformServer::Reply reply;
                               reply.body = QJsonDocument(QJsonObject{{QStringLiteral("containerList"), QJsonArray{list}}})
                                                .toJson(QJsonDocument::Compact);
                               return reply;
                           }});
    }

    // From now until reset() the platform's upload side answers as FakeUploadPlatform does
    // (reservation, chunked upload, registration): files go over HTTP, with the upload token of
    // a login.
    Q_INVOKABLE void serveUploads()
    {
        if (m_uploads)
            return;
        m_uploads = std::make_unique<FakeUploadPlatform>(&m_server);
        m_uploads->fileChunkFault = [this](const QString &fileId, int, FakePlatformServer::Reply *reply) {
            if (!m_refusedChunksOf.contains(fileId))
                return false;
            reply->status = 500;
            reply->contentType = "text/html";
            reply->body = "<html><body><h1>HTTP Status 500 - Internal Server Error</h1></body></html>";
            return true;
        };
        m_tokenBefore = std::exchange(strUploadToken, QStringLiteral("qml-upload-token"));
        m_workModeBefore = std::exchange(workMode, 1);
    }
    // Chunks of the file of this task id are refused with HTTP 500 (an error page) or taken.
    Q_INVOKABLE void refuseChunks(const QString &fileId, bool refused)
    {
        if (refused)
            m_refusedChunksOf.insert(fileId);
        else
            m_refusedChunksOf.remove(fileId);
    }
    // Whether the platform holds the file of this task id as the local file at path is.
    Q_INVOKABLE bool holdsAsOnDisk(const QString &fileId, const QString &path) const
    {
        QFile file(path);
        return m_uploads && m_uploads->file(fileId) && file.open(QIODevice::ReadOnly)
               && m_uploads->assembled(fileId) == file.readAll();
    }
    // The chunk bytes received for the file of this task id, repeats included.
    Q_INVOKABLE double chunkBytesReceived(const QString &fileId) const
    {
        const FakeUploadPlatform::StoredFile *file = m_uploads ? m_uploads->file(fileId) : nullptr;
        return file ? double(file->bytesReceived) : 0;
    }

    // Forgets the replies and the requests received, and the upload side.
    Q_INVOKABLE void reset()
    {
        m_replies.clear();
        m_handlers.clear();
        clearRequests();
        if (m_uploads) {
            m_server.clearRoutes();
            routeAll();
            m_uploads.reset();
            m_refusedChunksOf.clear();
            strUploadToken = m_tokenBefore;
            workMode = m_workModeBefore;
        }
    }
    Q_INVOKABLE void clearRequests() { m_server.clearRequests(); }
    // Requests of the client still out: a case waits for none before it ends, so that no reply
    // of one case lands in the next.
    Q_INVOKABLE int requestsInFlight() const { return NetworkHelper::liveCount(); }

    // Requests received to path, oldest first: {method, target, query (object), body (parsed
    // JSON, else the text)}.
    Q_INVOKABLE QVariantList requests(const QString &path) const
    {
        QVariantList list;
        for (const FakePlatformServer::Request &request : m_server.requestsTo(path))
            list.append(describeRequest(request));
        return list;
    }

private:
    struct Handler
    {
        QByteArray method;
        QString path;
        FakePlatformServer::Handler function;
    };

    struct Canned
    {
        QByteArray method;
        QString path;
        QByteArray when;
        int status;
        QByteArray body;
        QByteArray contentType = FakePlatformServer::Reply().contentType;
        bool stall = false;
        bool drop = false;
        int cutAfter = -1;
        int delayMs = 0;
    };

    // Every request goes to the handlers and canned replies.
    void routeAll()
    {
        m_server.route("*", QStringLiteral("*"), [this](const FakePlatformServer::Request &request) {
            return answer(request);
        });
    }

    FakePlatformServer::Reply answer(const FakePlatformServer::Request &request)
    {
        for (auto it = m_handlers.crbegin(); it != m_handlers.crend(); ++it) {
            if (FakePlatformServer::routeTakes(it->method, it->path, request))
                return it->function(request);
        }
        FakePlatformServer::Reply reply;
        for (auto it = m_replies.crbegin(); it != m_replies.crend(); ++it) {
            if (!FakePlatformServer::routeTakes(it->method, it->path, request))
                continue;
            if (!it->when.isEmpty() && !request.rawTarget.contains(it->when) && !request.body.contains(it->when))
                continue;
            reply.status = it->status;
            reply.body = it->body;
            reply.contentType = it->contentType;
            reply.stall = it->stall;
            reply.drop = it->drop;
            reply.cutAfter = it->cutAfter;
            reply.delayMs = it->delayMs;
            return reply;
        }
        reply.status = 404;
        reply.body = "{\"error\":\"no route\"}";
        return reply;
    }

    FakePlatformServer m_server;
    QList<Canned> m_replies;
    QList<Handler> m_handlers;
    QJSEngine *m_engine = nullptr;
    std::unique_ptr<FakeUploadPlatform> m_uploads;
    QSet<QString> m_refusedChunksOf;
    QString m_tokenBefore;
    int m_workModeBefore = 0;
};

// Runs the QML test documents of a folder against Launcher's own QML types and resources and
// the fake platform.
class QmlTestSetup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        m_tree = std::make_unique<TestInstallTree>();
        prepareLauncherForQmlTests(*m_tree);
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("qml_test_raw"));
        raw.setDatabaseName(m_tree->databasePath());
        if (!raw.open())
            qFatal("cannot open the test database");
        if (!m_platform.start())
            qFatal("cannot start the fake platform");
        hostAddress = m_platform.baseUrl();
        WebNet::setTimeoutCapForTesting(0);
        loginUser->tenantId = QStringLiteral("T1");
        loginUser->userId = QStringLiteral("U1");
        configure();
        m_objects = std::make_unique<ShellObjects>(m_tree->root());
        m_testShell.baseSlots = &m_objects->baseSlots;
        m_testShell.downloadManager = &m_objects->downloadManager;
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        m_platform.setEngine(engine);
        m_objects->expose(engine->rootContext(), {{"TestShell", &m_testShell}, {"FakePlatform", &m_platform}});
        // The documents' bound for what must come (tryCompare, tryVerify, SignalSpy.wait).
        engine->rootContext()->setContextProperty(QStringLiteral("comesWithin"), kComesWithinMs);
    }

    void cleanupTestCase()
    {
        m_testShell.baseSlots = nullptr;
        m_testShell.downloadManager = nullptr;
        m_objects.reset();
        WebNet::setTimeoutCapForTesting(0);
    }

protected:
    // The program state a test program wants beyond the above, before the objects are made.
    virtual void configure() {}

    QmlFakePlatform m_platform;

private:
    std::unique_ptr<TestInstallTree> m_tree;
    std::unique_ptr<ShellObjects> m_objects;
    TestShell m_testShell;
};
