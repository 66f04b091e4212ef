#pragma once

#include "fakeplatformserver.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>

// The platform's upload side on a FakePlatformServer: storage reservation, the chunked upload
// service (add-file, chunk record, offset query, chunk upload) and the resource service
// (existence query, registration). Chunks are kept per file and put back together, so a test
// can compare the result with the source byte for byte; with a storage folder they are written
// into one file per upload there instead of being kept in memory.
class FakeUploadPlatform
{
public:
    struct StoredFile
    {
        QString fileId;   // the client's task id
        QString realId;   // the platform's id
        QString sourceName;
        QByteArray fingerprint; // the add-file "f": the version of the file announced
        qint64 fileSize = 0;
        qint64 chunkSize = 0;
        int chunks = -1;  // from the chunk requests; -1 until the first one
        QMap<int, QByteArray> parts;   // data empty when not kept
        QMap<int, qint64> partSizes;
        qint64 bytesReceived = 0; // also counted when the data is not kept
        bool complete() const;
        QByteArray assembled() const;
    };

    explicit FakeUploadPlatform(FakePlatformServer *server);

    // Chunk data is dropped after counting (for long benchmark runs).
    bool keepData = true;
    // When set, chunk data goes into storageDir/<platform id> at its offset (keepData is then
    // ignored: nothing is kept in memory).
    QString storageDir;
    QString storedPath(const StoredFile &file) const;
    // Called after each accepted registration with its body (with "method" added).
    std::function<void(const QJsonObject &registration)> registered;
    // Holds each chunk reply back as long as its bytes take at this many bytes a second (0: not).
    qint64 chunkRate = 0;
    // Answers of the resource service.
    bool resourceExists = false;
    // Registrations refused before one succeeds (POST and PUT alike).
    int registrationRefusals = 0;
    // The reservation reply (the client adds "taskId"); a default destination is set.
    QJsonObject reservationReply;
    // Replaces the reply to one chunk request when it returns true.
    std::function<bool(int chunk, FakePlatformServer::Reply *reply)> chunkFault;
    // The same for the chunks of one file: fileId is the client's id of the file the chunk
    // belongs to (empty for a file the platform does not know).
    std::function<bool(const QString &fileId, int chunk, FakePlatformServer::Reply *reply)> fileChunkFault;
    // Replaces the "status" member of the add-file reply unless null.
    QJsonValue addFileStatusOverride;

    const StoredFile *file(const QString &fileId) const;
    // Chunk bytes received for all files, repeats included.
    qint64 bytesReceived() const;
    QByteArray assembled(const QString &fileId) const { return file(fileId) ? file(fileId)->assembled() : QByteArray(); }
    // Chunk numbers in arrival order, per client file id.
    QList<int> chunkOrder(const QString &fileId) const { return m_chunkOrder.value(fileId); }
    // Bodies of the registration requests, each with "method" added.
    QList<QJsonObject> registrations() const { return m_registrations; }
    // Answers a registration request (POST or PUT of the resource service).
    FakePlatformServer::Reply registration(const FakePlatformServer::Request &request);
    // Drops what is held of one upload (its storage file is the caller's), so a later try starts
    // it again from its first chunk.
    void forget(const QString &realId);
    // Seeds chunks a previous run left on the platform.
    void preload(const QString &fileId, qint64 fileSize, qint64 chunkSize, const QByteArray &data, QList<int> chunks);

private:
    FakePlatformServer::Reply addFile(const FakePlatformServer::Request &request);
    FakePlatformServer::Reply upload2(const FakePlatformServer::Request &request);
    StoredFile *byRealId(const QString &realId);

    FakePlatformServer *m_server;
    QMap<QString, StoredFile> m_files; // by client file id
    QMap<QString, QList<int>> m_chunkOrder;
    QList<QJsonObject> m_registrations;
};
