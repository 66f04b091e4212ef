/*
 * Emulates the platform's upload endpoints on a FakePlatformServer. The constructor registers one
 * route per endpoint, and each handler reads a multipart body or a query and updates the
 * StoredFile records kept in m_files by client file id. addFile creates or resets a record and
 * returns its realId. upload2 then finds the record by that realId and records each chunk's size,
 * data (in memory or written at its offset into a storage file) and arrival order. getChunkRecord
 * and checkExists report what is held, and the public hooks and counters reshape replies for
 * tests.
 */
#include "fakeuploadplatform.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace {

// Serialises the object compactly as the reply body with the given status, 200 unless stated.
FakePlatformServer::Reply json(const QJsonObject &object, int status = 200)
{
    FakePlatformServer::Reply reply;
    reply.status = status;
    reply.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return reply;
}

// File parts are included too, so upload2 reads the chunk bytes under "file" from this map; a
// repeated name keeps the data of its last part, since QMap::insert replaces.
QMap<QByteArray, QByteArray> textParts(const QList<FakePlatformServer::Part> &parts)
{
    QMap<QByteArray, QByteArray> out;
    for (const FakePlatformServer::Part &part : parts)
        out.insert(part.name(), part.data);
    return out;
}

} // namespace

// An empty file counts as complete; otherwise every chunk 0..ceil(fileSize/chunkSize)-1 must be
// held, e.g. fileSize 10 and chunkSize 4 need chunks 0, 1 and 2. A chunkSize of 0, before any
// chunk request, gives false; extra chunk numbers beyond that range are ignored.
bool FakeUploadPlatform::StoredFile::complete() const
{
    if (fileSize == 0)
        return true;
    if (chunkSize <= 0)
        return false;
    const int needed = int((fileSize + chunkSize - 1) / chunkSize);
    for (int n = 0; n < needed; ++n) {
        if (!parts.contains(n))
            return false;
    }
    return true;
}

// Concatenates parts in ascending chunk number, as QMap iterates by key; a missing chunk is not
// filled, so later data shifts, and parts whose data was dropped add nothing.
QByteArray FakeUploadPlatform::StoredFile::assembled() const
{
    QByteArray out;
    for (auto it = parts.cbegin(); it != parts.cend(); ++it)
        out.append(it.value());
    return out;
}

FakeUploadPlatform::FakeUploadPlatform(FakePlatformServer *server)
    : m_server(server)
{
    reservationReply = QJsonObject{{QStringLiteral("isOss"), false},
                                   {QStringLiteral("storageType"), 0},
                                   {QStringLiteral("uncPath"), QStringLiteral("\\\\storage\\media\\2026")},
                                   {QStringLiteral("path"), QStringLiteral("/media/2026")},
                                   {QStringLiteral("relativePath"), QStringLiteral("2026")}};

    // The lambda reads reservationReply per request, so a test may replace it after construction.
    server->route("POST", QStringLiteral("/vun/api/app/appoinment"),
                  [this](const FakePlatformServer::Request &) { return json(reservationReply); });
    server->route("POST", QStringLiteral("/plupload/plupload/addFile"),
                  [this](const FakePlatformServer::Request &r) { return addFile(r); });
    server->route("POST", QStringLiteral("/plupload/plupload/upload2"),
                  [this](const FakePlatformServer::Request &r) { return upload2(r); });
    // Answers "finished" only when complete and chunks is no longer -1, so a zero-size file is not
    // finished before its first chunk request. Otherwise it gives the held chunk numbers
    // ascending, e.g. "0,1,3"; an unknown file gives an empty msg.
    server->route("GET", QStringLiteral("/plupload/plupload/getChunkRecord"), [this](const FakePlatformServer::Request &r) {
        const StoredFile *f = byRealId(r.query.queryItemValue(QStringLiteral("fileId"), QUrl::FullyDecoded));
        QString msg;
        if (f && f->complete() && f->chunks >= 0) {
            msg = QStringLiteral("finished");
        } else if (f) {
            QStringList held;
            for (int n : f->parts.keys())
                held << QString::number(n);
            msg = held.join(QLatin1Char(','));
        }
        return json({{QStringLiteral("code"), 0}, {QStringLiteral("msg"), msg}});
    });
    server->route("GET", QStringLiteral("/plupload/plupload/checkExists"), [this](const FakePlatformServer::Request &r) {
        const StoredFile *f = byRealId(r.query.queryItemValue(QStringLiteral("fileId"), QUrl::FullyDecoded));
        // With chunkSize 4 and parts 0 (4 bytes), 1 (4 bytes) and 3, the walk stops at key 3
        // because 3*4=12 differs from 8, giving "8"; an unknown file gives "0".
        qint64 offset = 0;
        if (f) {
            // Bytes held from the start without a gap.
            for (auto it = f->partSizes.cbegin(); it != f->partSizes.cend() && it.key() * f->chunkSize == offset; ++it)
                offset += it.value();
        }
        return json({{QStringLiteral("code"), 0}, {QStringLiteral("msg"), QString::number(offset)}});
    });
    server->route("POST", QStringLiteral("/resourcemanagerservice/api/resource/get"),
                  [this](const FakePlatformServer::Request &) { return json({{QStringLiteral("success"), resourceExists}}); });
    // "*" lets any method reach registration, so POST and PUT are handled alike.
    server->route("*", QStringLiteral("/resourcemanagerservice/api/resource"),
                  [this](const FakePlatformServer::Request &r) { return registration(r); });
}

// Every body is recorded with its method, refused ones included. While registrationRefusals is
// above 0, each call is refused and decrements it: with 2, the first two fail and the third
// succeeds. A body that is not a JSON object is recorded as an object holding only "method".
FakePlatformServer::Reply FakeUploadPlatform::registration(const FakePlatformServer::Request &request)
{
    QJsonObject body = QJsonDocument::fromJson(request.body).object();
    body.insert(QStringLiteral("method"), QString::fromLatin1(request.method));
    m_registrations.append(body);
    const bool ok = registrationRefusals <= 0;
    if (!ok)
        --registrationRefusals;
    if (ok && registered)
        registered(body);
    return json({{QStringLiteral("results"), QJsonArray{QJsonObject{{QStringLiteral("success"), ok}}}}});
}

// For example, realId "real-a/b" becomes "real-a%2Fb", so it cannot leave storageDir; with no
// storageDir the path is empty.
QString FakeUploadPlatform::storedPath(const StoredFile &file) const
{
    // The id comes from the client's file id: encoded, it stays one name inside the folder.
    return storageDir.isEmpty() ? QString()
                                : storageDir + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(file.realId));
}

// The pointer refers into m_files, so it must not be used after forget removes that entry.
const FakeUploadPlatform::StoredFile *FakeUploadPlatform::file(const QString &fileId) const
{
    auto it = m_files.constFind(fileId);
    return it == m_files.cend() ? nullptr : &it.value();
}

// Each record's count includes repeated chunks, and a forgotten file's bytes no longer count.
qint64 FakeUploadPlatform::bytesReceived() const
{
    qint64 total = 0;
    for (const StoredFile &f : m_files)
        total += f.bytesReceived;
    return total;
}

// Linear scan; realIds are "real-" plus the unique client id, so at most one record matches.
FakeUploadPlatform::StoredFile *FakeUploadPlatform::byRealId(const QString &realId)
{
    for (StoredFile &f : m_files) {
        if (f.realId == realId)
            return &f;
    }
    return nullptr;
}

// Removes the record and its chunk order; an unknown realId changes nothing.
void FakeUploadPlatform::forget(const QString &realId)
{
    for (auto it = m_files.begin(); it != m_files.end(); ++it) {
        if (it->realId == realId) {
            m_chunkOrder.remove(it->fileId);
            m_files.erase(it);
            return;
        }
    }
}

// Creates or overwrites the record under fileId; chunkSize must be above 0. For fileSize 10,
// chunkSize 4 and chunks {0,2}, chunks becomes 3, part 0 gets bytes 0-3 and part 2 bytes 8-9. The
// fingerprint stays empty, so the next addFile keeps these parts, and nothing is counted in
// bytesReceived or written to storageDir.
void FakeUploadPlatform::preload(const QString &fileId, qint64 fileSize, qint64 chunkSize, const QByteArray &data,
                                 QList<int> chunks)
{
    StoredFile &f = m_files[fileId];
    f.fileId = fileId;
    f.realId = QStringLiteral("real-") + fileId;
    f.sourceName = QStringLiteral("stored-") + fileId;
    f.fileSize = fileSize;
    f.chunkSize = chunkSize;
    f.chunks = int((fileSize + chunkSize - 1) / chunkSize);
    for (int n : chunks) {
        f.parts.insert(n, data.mid(int(n * chunkSize), int(chunkSize)));
        f.partSizes.insert(n, f.parts.value(n).size());
    }
}

FakePlatformServer::Reply FakeUploadPlatform::addFile(const FakePlatformServer::Request &request)
{
    const QMap<QByteArray, QByteArray> parts = textParts(FakePlatformServer::multipartParts(request));
    const QString fileId = QString::fromUtf8(parts.value("fileId"));
    // operator[] inserts an empty record on first sight; an empty realId is what marks it as new.
    StoredFile &f = m_files[fileId];
    const bool known = !f.realId.isEmpty();
    if (!known) {
        f.fileId = fileId;
        f.realId = QStringLiteral("real-") + fileId;
        f.sourceName = QStringLiteral("stored-") + fileId;
    }
    // Another version of the file (size or time changed): nothing of the earlier one is resumed.
    const QByteArray fingerprint = parts.value("f");
    // Resets only when an earlier fingerprint was recorded and differs. chunks goes back to -1, so
    // getChunkRecord cannot answer "finished" until a new chunk arrives.
    if (known && !f.fingerprint.isEmpty() && f.fingerprint != fingerprint) {
        f.parts.clear();
        f.partSizes.clear();
        f.chunks = -1;
        if (!storageDir.isEmpty())
            QFile::remove(storedPath(f));
    }
    f.fingerprint = fingerprint;
    // The size is taken on every call, so complete() judges against the latest announced size.
    f.fileSize = parts.value("fileSize").toLongLong();
    // Status "2" is for a known file holding chunks or already complete (e.g. a zero-size file
    // seen before), else "1". After a fingerprint reset this is "1" unless the size is 0.
    QJsonObject result{{QStringLiteral("realId"), f.realId},
                       {QStringLiteral("sourceName"), f.sourceName},
                       {QStringLiteral("status"), known && (!f.parts.isEmpty() || f.complete()) ? QStringLiteral("2")
                                                                                                 : QStringLiteral("1")}};
    if (!addFileStatusOverride.isNull())
        result.insert(QStringLiteral("status"), addFileStatusOverride);
    return json({{QStringLiteral("code"), 0}, {QStringLiteral("msg"), QString()}, {QStringLiteral("result"), result}});
}

FakePlatformServer::Reply FakeUploadPlatform::upload2(const FakePlatformServer::Request &request)
{
    const QList<FakePlatformServer::Part> all = FakePlatformServer::multipartParts(request);
    const QMap<QByteArray, QByteArray> parts = textParts(all);
    const int chunk = parts.value("chunk").toInt();
    FakePlatformServer::Reply fault;
    // Runs before the lookup, so it can replace replies for unknown files too.
    if (chunkFault && chunkFault(chunk, &fault))
        return fault;
    StoredFile *f = byRealId(QString::fromUtf8(parts.value("fileId")));
    if (fileChunkFault && fileChunkFault(f ? f->fileId : QString(), chunk, &fault))
        return fault;
    if (!f)
        return json({{QStringLiteral("code"), 1}, {QStringLiteral("msg"), QStringLiteral("unknown file")}});
    // Chunk size and count are overwritten by every chunk request.
    f->chunkSize = parts.value("chunkSize").toLongLong();
    f->chunks = parts.value("chunks").toInt();
    const QByteArray data = parts.value("file");
    // Counted before the storage write, so a chunk whose write fails still counts.
    f->bytesReceived += data.size();
    if (!storageDir.isEmpty()) {
        QFile stored(storedPath(*f));
        // ReadWrite creates the file when missing and keeps earlier chunks; chunk 2 of 4-byte
        // chunks lands at byte 8, so chunks may arrive in any order.
        if (!stored.open(QIODevice::ReadWrite) || !stored.seek(qint64(chunk) * f->chunkSize)
            || stored.write(data) != data.size())
            return json({{QStringLiteral("code"), 1}, {QStringLiteral("msg"), QStringLiteral("storage failed")}});
    }
    // An empty placeholder still marks the chunk as held for complete() and checkExists; a
    // repeated chunk replaces its entry.
    f->parts.insert(chunk, keepData && storageDir.isEmpty() ? data : QByteArray());
    f->partSizes.insert(chunk, data.size());
    // Repeats are appended too, so the order shows resends.
    m_chunkOrder[f->fileId].append(chunk);
    FakePlatformServer::Reply reply = json({{QStringLiteral("code"), 0}, {QStringLiteral("msg"), QStringLiteral("success")}});
    if (chunkRate > 0)
        reply.delayMs = int(data.size() * 1000 / chunkRate);
    return reply;
}
