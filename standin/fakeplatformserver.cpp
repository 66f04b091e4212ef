/*
 * Serves HTTP/1.1 on the local host over plain TCP. Each accepted socket gets a Connection record,
 * whose buffer collects bytes until parseRequest finds a whole request, with its body sized by
 * Content-Length or by chunked encoding. onReadyRead records the request; answer then takes the
 * newest matching route, lets applyFault rewrite the reply, and writes it, drops the socket, holds
 * it or defers it on a timer. While a reply is pending the Connection is busy, so pipelined
 * requests wait in the buffer until streamFile or the delay timer clears busy and reading resumes.
 * File bodies are read in blocks as the socket drains, optionally paced by m_fileRate against
 * m_clock.
 */
#include "fakeplatformserver.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

// Per-socket state, created in onNewConnection and freed when the socket disconnects or stop()
// cuts it.
struct FakePlatformServer::Connection
{
    // Deleting the open file here means a socket that disconnects mid-stream leaves no QFile
    // behind.
    ~Connection() { delete file; }
    QByteArray buffer;
    bool busy = false; // a delayed or streamed reply is pending
    QFile *file = nullptr; // body being streamed
    // Bytes of the file body still to send; the stream ends when this reaches zero.
    qint64 fileRemaining = 0;
    // Carries writeReply's close decision, so the socket is closed after the last block rather
    // than right after the headers.
    bool closeAfterFile = false;
    qint64 nextWriteMs = 0; // paced file bodies: when the next block may go
    // True while a pacing single-shot is armed, so repeated bytesWritten calls before the deadline
    // do not stack timers.
    bool paceTimer = false;
};

namespace {

// Gives the text of the status line; codes not listed get the word "Status", so the line still has
// its three parts.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Example: for the header form-data; name="file"; filename="a.bin", key "filename" yields a.bin.
// Key "name" yields file, because the key must follow the start, a semicolon or whitespace. Quotes
// are optional, the value stops at a quote or semicolon, and an absent key gives an empty array.
QByteArray headerParam(const QByteArray &header, const QByteArray &key)
{
    // The key must start a parameter, so "name" does not match inside "filename".
    const QRegularExpression re(QStringLiteral("(?:^|[;\\s])%1=\"?([^\";]*)\"?").arg(QString::fromLatin1(key)),
                                QRegularExpression::CaseInsensitiveOption);
    const auto match = re.match(QString::fromUtf8(header));
    return match.hasMatch() ? match.captured(1).toUtf8() : QByteArray();
}

// The byte range a request asks of a body of size bytes. Fills the status and range headers of
// reply and gives false when the range cannot be served (416); no Range header: the whole body.
bool resolveRange(const FakePlatformServer::Request &request, qint64 size, qint64 *first, qint64 *last,
                  FakePlatformServer::Reply *reply)
{
    // These are set before the range is checked, so a 416 answer carries them as well.
    reply->contentType = "application/octet-stream";
    reply->headers.insert("Accept-Ranges", "bytes");
    *first = 0;
    *last = size - 1;
    const QByteArray range = request.header("range");
    if (range.isEmpty())
        return true;
    const QRegularExpression re(QStringLiteral("^bytes=(\\d*)-(\\d*)$"));
    const auto m = re.match(QString::fromLatin1(range.trimmed()));
    *first = -1;
    if (m.hasMatch()) {
        if (!m.captured(1).isEmpty()) {
            *first = m.captured(1).toLongLong();
            if (!m.captured(2).isEmpty())
                *last = qMin(size - 1, m.captured(2).toLongLong());
        } else if (!m.captured(2).isEmpty()) { // suffix range
            *first = qMax<qint64>(0, size - m.captured(2).toLongLong());
        }
    }
    // With size 0, any Range header lands here as 416. Without one, the earlier return serves an
    // empty whole body.
    if (*first < 0 || *first >= size || *last < *first) {
        reply->status = 416;
        reply->headers.insert("Content-Range", "bytes */" + QByteArray::number(size));
        return false;
    }
    reply->status = 206;
    reply->headers.insert("Content-Range", "bytes " + QByteArray::number(*first) + '-' + QByteArray::number(*last)
                                               + '/' + QByteArray::number(size));
    return true;
}

} // namespace

// The QTcpServer is a child of this object. m_clock starts here, and every pacing deadline in
// streamFile is measured from it.
FakePlatformServer::FakePlatformServer(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &FakePlatformServer::onNewConnection);
    m_clock.start();
}

// The Connection records are plain pointers and are freed here. The sockets, as children of
// m_server under Qt's rules, go with it.
FakePlatformServer::~FakePlatformServer()
{
    qDeleteAll(m_connections);
}

bool FakePlatformServer::start(quint16 port)
{
#ifdef Q_OS_UNIX
    // The port stays held from the first start on, also while the server is down, so that a
    // platform that comes back where it was finds its port free: a bound socket that does not
    // listen keeps every other program off it, and with SO_REUSEADDR (which the server's own
    // socket sets too) it lets this server listen there.
    if (!m_portHold || (port != 0 && m_portHold->localPort() != port)) {
        // The hold is replaced only when none exists yet or a different explicit port is asked
        // for. So start(0) binds a free port the first time, and after stop() another start(0)
        // listens on that same held port again.
        delete m_portHold;
        m_portHold = new QTcpSocket(this);
        // When binding fails there is no hold, and the server listens on the requested port
        // directly, where 0 means any free port.
        if (!m_portHold->bind(QHostAddress(QHostAddress::LocalHost), port, QAbstractSocket::ReuseAddressHint)) {
            delete m_portHold;
            m_portHold = nullptr;
        }
    }
    if (m_portHold)
        port = m_portHold->localPort();
#endif
    // Without the hold (non-Unix, or a failed bind), start(0) after stop() may get a different
    // port.
    return m_server->listen(QHostAddress::LocalHost, port);
}

void FakePlatformServer::stop()
{
    m_server->close();
    // The keys are copied first because the loop removes entries from m_connections.
    const QList<QTcpSocket *> sockets = m_connections.keys();
    for (QTcpSocket *socket : sockets) {
        socket->abort();
        // abort() may emit disconnected at once, and its handler then frees the record itself. The
        // take() then returns null and this branch is skipped, so nothing is freed twice.
        if (Connection *conn = m_connections.take(socket)) {
            delete conn;
            socket->deleteLater();
        }
    }
}

void FakePlatformServer::setFault(const QString &path, Fault fault, int times)
{
    // A later call for the same path replaces the earlier setting, including its remaining count.
    m_faults.insert(path, {fault, times});
}

void FakePlatformServer::applyFault(const Request &request, Reply *reply)
{
    // Faults are looked up by the exact request path, not by a route pattern, so a prefix route's
    // paths need their own entries.
    const auto it = m_faults.find(request.path);
    if (it == m_faults.end() || it->times == 0 || it->fault == Fault::None)
        return;
    // Only positive counts go down. With times 2 the fault hits two requests, then sits at 0 and
    // is skipped; -1 never runs out.
    if (it->times > 0)
        --it->times;
    switch (it->fault) {
    case Fault::None:
        break;
    // Resetting the reply drops the route's status and headers, so the HTML page goes out with the
    // default 200.
    case Fault::ErrorPageAs200:
        *reply = Reply();
        reply->contentType = "text/html";
        reply->body = "<html><head><title>502 Bad Gateway</title></head><body><h1>502 Bad Gateway</h1></body></html>";
        break;
    case Fault::StallBeforeAnswer:
        reply->stall = true;
        break;
    case Fault::StallMidBody:
        // A file body is first loaded into memory so half its length can be computed. If the file
        // cannot be opened, body keeps whatever the route set.
        if (!reply->bodyFile.isEmpty()) {
            QFile file(reply->bodyFile);
            if (file.open(QIODevice::ReadOnly) && file.seek(reply->bodyFileOffset))
                reply->body = file.read(reply->bodyFileLength);
            reply->bodyFile.clear();
        }
        // Example: a 1000-byte body sends 500 bytes while answer announces Content-Length 1000, so
        // the client waits for the rest.
        reply->stallAfter = reply->body.size() / 2;
        break;
    case Fault::ZeroSize:
        *reply = Reply();
        // HEAD keeps an empty body, so its Content-Length is 0.
        if (request.method != "HEAD")
            reply->body = "{\"fileSize\":0}";
        break;
    case Fault::Drop:
        reply->drop = true;
        break;
    case Fault::ServerErrorPage:
        *reply = Reply();
        reply->status = 500;
        reply->contentType = "text/html";
        reply->body = "<html><head><title>500 Internal Server Error</title></head><body><h1>Internal Server Error</h1>"
                      "</body></html>";
        break;
    }
}

quint16 FakePlatformServer::port() const
{
    // Returns 0 while the server is not listening, which also makes baseUrl end in ":0".
    return m_server->serverPort();
}

QString FakePlatformServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void FakePlatformServer::route(const QByteArray &method, const QString &path, const Handler &handler)
{
    // Later routes win, so a test can override a default.
    m_routes.prepend({method, path, handler});
}

void FakePlatformServer::routeJson(const QByteArray &method, const QString &path, const QByteArray &json, int status)
{
    Reply reply;
    reply.status = status;
    reply.body = json;
    routeReply(method, path, reply);
}

void FakePlatformServer::routeReply(const QByteArray &method, const QString &path, const Reply &reply)
{
    // The reply is captured by value, so every matching request gets the same copy and later
    // changes to the caller's Reply have no effect.
    route(method, path, [reply](const Request &) { return reply; });
}

void FakePlatformServer::routeFixture(const QByteArray &method, const QString &path, const QString &fixtureFile)
{
    // The fixture is read on each request, so edits between requests show up. A missing file
    // becomes a 500 whose body names the path.
    route(method, path, [fixtureFile](const Request &) {
        Reply reply;
        QFile file(fixtureFile);
        if (file.open(QIODevice::ReadOnly)) {
            reply.body = file.readAll();
        } else {
            reply.status = 500;
            reply.body = "missing fixture " + fixtureFile.toUtf8();
        }
        return reply;
    });
}

void FakePlatformServer::routeFile(const QString &path, const QByteArray &data)
{
    // GET and HEAD share one copy of data. HEAD gets the same status and range headers, and answer
    // strips its body later.
    route("GET", path, [data](const Request &request) { return rangeReply(data, request); });
    route("HEAD", path, [data](const Request &request) { return rangeReply(data, request); });
}

void FakePlatformServer::clearRoutes()
{
    m_routes.clear();
}

QList<FakePlatformServer::Request> FakePlatformServer::requests() const
{
    // Returns a copy, so a caller can hold it while new requests keep arriving.
    return m_requests;
}

QList<FakePlatformServer::Request> FakePlatformServer::requestsTo(const QString &path) const
{
    QList<Request> out;
    for (const Request &r : m_requests) {
        if (r.path == path)
            out.append(r);
    }
    return out;
}

int FakePlatformServer::requestCount() const
{
    return m_requests.size();
}

void FakePlatformServer::clearRequests()
{
    m_requests.clear();
}

FakePlatformServer::Reply FakePlatformServer::rangeReply(const QByteArray &data, const Request &request)
{
    Reply reply;
    qint64 first = 0;
    qint64 last = 0;
    // On 416 the body stays empty. The int casts tie this to in-memory data, unlike
    // fileRangeReply.
    if (resolveRange(request, data.size(), &first, &last, &reply))
        reply.body = data.mid(int(first), int(last - first + 1));
    return reply;
}

// Only the path, offset and length are recorded; writeReply opens the file when the reply is sent.
// On 416 bodyFile stays empty, so the plain error reply goes out.
FakePlatformServer::Reply FakePlatformServer::fileRangeReply(const QString &filePath, const Request &request)
{
    Reply reply;
    const QFileInfo info(filePath);
    if (!info.isFile() || !info.isReadable()) {
        reply.status = 404;
        reply.body = "{\"error\":\"no such file\"}";
        return reply;
    }
    qint64 first = 0;
    qint64 last = 0;
    if (resolveRange(request, info.size(), &first, &last, &reply)) {
        reply.bodyFile = filePath;
        reply.bodyFileOffset = first;
        reply.bodyFileLength = last - first + 1;
    }
    return reply;
}

QByteArray FakePlatformServer::Part::name() const
{
    return headerParam(headers.value("content-disposition"), "name");
}

QByteArray FakePlatformServer::Part::fileName() const
{
    return headerParam(headers.value("content-disposition"), "filename");
}

// Example with boundary XY: the body --XY CRLF Content-Disposition: form-data; name="a" CRLF CRLF
// hello CRLF --XY-- gives one part with data "hello". After it, pos lands on the closing --XY--,
// whose trailing "--" ends the loop. An unterminated part is dropped, while earlier parts are
// still returned.
QList<FakePlatformServer::Part> FakePlatformServer::multipartParts(const Request &request)
{
    QList<Part> parts;
    const QByteArray boundary = headerParam(request.header("content-type"), "boundary");
    if (boundary.isEmpty())
        return parts;
    const QByteArray delimiter = "--" + boundary;
    const QByteArray &body = request.body;
    // Searching from the start skips any preamble before the first delimiter.
    int pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            break;
        if (body.mid(pos, 2) == "\r\n")
            pos += 2;
        const int headerEnd = body.indexOf("\r\n\r\n", pos);
        if (headerEnd < 0)
            break;
        Part part;
        // Lines are split on LF alone, and trimmed() removes the CR left at each line's end.
        for (const QByteArray &line : body.mid(pos, headerEnd - pos).split('\n')) {
            const int colon = line.indexOf(':');
            if (colon > 0)
                part.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        const int dataStart = headerEnd + 4;
        // The end is searched with a leading CRLF, so the delimiter text inside the data without a
        // preceding CRLF does not cut the part short.
        const int next = body.indexOf("\r\n" + delimiter, dataStart);
        if (next < 0)
            break;
        part.data = body.mid(dataStart, next - dataStart);
        parts.append(part);
        pos = next + 2;
    }
    return parts;
}

void FakePlatformServer::onNewConnection()
{
    // One newConnection signal can stand for several queued sockets, so all of them are taken.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        m_connections.insert(socket, new Connection);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // bytesWritten drives file streaming. streamFile returns at once when no file is pending.
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { streamFile(socket); });
        // deleteLater is used because this runs inside the socket's own signal.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            delete m_connections.take(socket);
            socket->deleteLater();
        });
    }
}

void FakePlatformServer::onReadyRead(QTcpSocket *socket)
{
    if (Connection *conn = m_connections.value(socket)) {
        const QByteArray data = socket->readAll();
        // Bytes are counted before parsing, so cut-off requests still add to bytesRead.
        m_bytesRead += data.size();
        conn->buffer.append(data);
    }
    // Look the connection up again each round: a reply that closes the socket can emit
    // disconnected() at once, which frees the connection record.
    for (;;) {
        Connection *conn = m_connections.value(socket);
        // While busy, further pipelined requests stay in the buffer. Clearing busy later in the
        // delay timer, streamFile or resume brings them back here.
        if (!conn || conn->busy)
            return;
        Request request;
        if (!parseRequest(*conn, request))
            return;
        m_requests.append(request);
        emit requestReceived(request.path);
        answer(socket, request);
        // The body is dropped only after answer, so handlers still see it. The isEmpty check
        // covers a handler that cleared the request list.
        if (!m_keepBodies && !m_requests.isEmpty())
            m_requests.last().body.clear();
    }
}

bool FakePlatformServer::parseRequest(Connection &conn, Request &out)
{
    // Returning false leaves the buffer untouched, so parsing is retried when more bytes arrive.
    const int headerEnd = conn.buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return false;
    const QList<QByteArray> lines = conn.buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() < 2)
        return false;

    Request request;
    request.method = requestLine.at(0);
    request.rawTarget = requestLine.at(1);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines.at(i).indexOf(':');
        if (colon > 0)
            request.headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
    }
    // A dummy scheme and host let QUrl split a target such as /a%20b?x=1 into path "/a b" and its
    // query.
    const QUrl url(QString::fromUtf8("http://host" + request.rawTarget));
    request.path = url.path(QUrl::FullyDecoded);
    request.query = QUrlQuery(url);

    int consumed = headerEnd + 4;
    if (request.header("transfer-encoding").toLower().contains("chunked")) {
        QByteArray body;
        int pos = consumed;
        for (;;) {
            const int lineEnd = conn.buffer.indexOf("\r\n", pos);
            if (lineEnd < 0)
                return false;
            bool ok = false;
            // Chunk sizes are hex, with extensions after ';' ignored; for example, "1a;x" gives
            // 26.
            const int size = conn.buffer.mid(pos, lineEnd - pos).split(';').first().trimmed().toInt(&ok, 16);
            if (!ok)
                return false;
            pos = lineEnd + 2;
            if (size == 0) {
                // Optional trailer fields, then an empty line.
                for (;;) {
                    const int end = conn.buffer.indexOf("\r\n", pos);
                    if (end < 0)
                        return false;
                    const bool emptyLine = end == pos;
                    pos = end + 2;
                    if (emptyLine)
                        break;
                }
                break;
            }
            // Both the chunk data and its trailing CRLF must have arrived.
            if (conn.buffer.size() < pos + size + 2)
                return false;
            body.append(conn.buffer.mid(pos, size));
            pos += size + 2;
        }
        request.body = body;
        consumed = pos;
    } else {
        // Without Content-Length, toInt gives 0 and the body is empty.
        const int length = request.header("content-length").toInt();
        if (conn.buffer.size() < consumed + length)
            return false;
        request.body = conn.buffer.mid(consumed, length);
        consumed += length;
    }
    // Only this request's bytes are removed, so a pipelined request that follows stays buffered.
    conn.buffer.remove(0, consumed);
    out = request;
    return true;
}

bool FakePlatformServer::routeTakes(const QByteArray &method, const QString &path, const Request &request)
{
    if (method != "*" && method != request.method)
        return false;
    return path.endsWith(QLatin1Char('*')) ? request.path.startsWith(path.chopped(1)) : request.path == path;
}

const FakePlatformServer::Route *FakePlatformServer::findRoute(const Request &request) const
{
    // The first match in list order wins, and route() prepends, so the newest registration is
    // tried first.
    for (const Route &route : m_routes) {
        if (routeTakes(route.method, route.path, request))
            return &route;
    }
    return nullptr;
}

void FakePlatformServer::answer(QTcpSocket *socket, const Request &request)
{
    const Route *route = findRoute(request);
    Reply reply;
    if (route) {
        // The handler runs before applyFault, so a fault set for the path overrides whatever the
        // handler chose.
        reply = route->handler(request);
    } else {
        reply.status = 404;
        reply.body = "{\"error\":\"no route\"}";
    }
    applyFault(request, &reply);
    if (request.method == "HEAD")
        reply.omitBody = true;
    const bool keepAlive = request.header("connection").toLower() != "close";
    // The checks go in this order: stall, then drop, then stallAfter, then delay. The first flag
    // that is set decides the answer.
    if (reply.stall) {
        // busy is never cleared here, so the connection takes no more requests until it closes.
        m_connections.value(socket)->busy = true;
        return;
    }
    if (reply.drop) {
        socket->abort();
        return;
    }
    if (reply.stallAfter >= 0) {
        m_connections.value(socket)->busy = true;
        FakePlatformServer::Reply head = reply;
        head.body = reply.body.left(reply.stallAfter);
        // An explicit Content-Length keeps writeReply from announcing the shorter partial body.
        // Passing keepAlive as true keeps the socket open.
        head.headers.insert("Content-Length", QByteArray::number(reply.body.size()));
        writeReply(socket, head, true);
        return;
    }
    if (reply.delayMs > 0) {
        Connection *conn = m_connections.value(socket);
        conn->busy = true;
        // The guard catches a socket deleted during the wait. Once the reply is written, busy is
        // cleared and any buffered pipelined requests are handled.
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(reply.delayMs, this, [this, guard, reply, keepAlive] {
            if (!guard)
                return;
            writeReply(guard, reply, keepAlive);
            if (Connection *c = m_connections.value(guard)) {
                c->busy = false;
                if (!c->buffer.isEmpty())
                    onReadyRead(guard);
            }
        });
        return;
    }
    writeReply(socket, reply, keepAlive);
}

void FakePlatformServer::writeReply(QTcpSocket *socket, const Reply &reply, bool keepAlive)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    if (!reply.contentType.isEmpty())
        head += "Content-Type: " + reply.contentType + "\r\n";
    // A streamed file announces bodyFileLength. A Content-Length already in headers, as answer
    // sets for stallAfter, replaces the computed one.
    const qint64 length = reply.bodyFile.isEmpty() ? reply.body.size() : reply.bodyFileLength;
    if (!reply.headers.contains("Content-Length"))
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    for (auto it = reply.headers.cbegin(); it != reply.headers.cend(); ++it)
        head += it.key() + ": " + it.value() + "\r\n";
    // cutAfter forces Connection: close, so the client can tell the short body from a reply that
    // is still running.
    const bool close = !keepAlive || reply.cutAfter >= 0;
    head += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    socket->write(head);
    // For HEAD only the headers go out, still announcing the full body length.
    if (reply.omitBody) {
        if (close)
            socket->disconnectFromHost();
        return;
    }
    if (!reply.bodyFile.isEmpty()) {
        Connection *conn = m_connections.value(socket);
        auto *file = new QFile(reply.bodyFile);
        // If the file cannot be opened or sought, the connection is closed after the headers have
        // been sent.
        if (!conn || !file->open(QIODevice::ReadOnly) || !file->seek(reply.bodyFileOffset)) {
            delete file;
            socket->disconnectFromHost();
            return;
        }
        delete conn->file;
        conn->file = file;
        conn->fileRemaining = reply.bodyFileLength;
        conn->closeAfterFile = close;
        // The connection stays busy until the last block, so later requests wait for the stream.
        conn->busy = true;
        streamFile(socket);
        return;
    }
    if (reply.cutAfter >= 0) {
        socket->write(reply.body.left(reply.cutAfter));
        // The flush pushes the cut body out before the disconnect starts.
        socket->flush();
        socket->disconnectFromHost();
        return;
    }
    socket->write(reply.body);
    if (close)
        socket->disconnectFromHost();
}

void FakePlatformServer::streamFile(QTcpSocket *socket)
{
    Connection *conn = m_connections.value(socket);
    if (!conn || !conn->file)
        return;
    // Keep a few blocks queued; the socket's bytesWritten brings us back for more. Paced: one
    // block of a tenth of a second's worth at a time, on a timer.
    const qint64 blockSize = m_fileRate > 0 ? qBound(qint64(4096), m_fileRate / 10, qint64(1) << 20) : (qint64(1) << 20);
    // Before the deadline, only a single timer is armed and nothing is written.
    if (m_fileRate > 0 && conn->fileRemaining > 0 && m_clock.elapsed() < conn->nextWriteMs) {
        if (!conn->paceTimer) {
            conn->paceTimer = true;
            QTimer::singleShot(int(conn->nextWriteMs - m_clock.elapsed()), this,
                               [this, guard = QPointer<QTcpSocket>(socket)] {
                                   if (!guard)
                                       return;
                                   if (Connection *c = m_connections.value(guard))
                                       c->paceTimer = false;
                                   streamFile(guard);
                               });
        }
        return;
    }
    // Unpaced, up to four blocks are kept queued; each later bytesWritten tops the queue up again.
    while (conn->fileRemaining > 0 && socket->bytesToWrite() < 4 * blockSize) {
        const QByteArray block = conn->file->read(qMin(blockSize, conn->fileRemaining));
        if (block.isEmpty()) { // the file shrank under us
            socket->disconnectFromHost();
            return;
        }
        conn->fileRemaining -= block.size();
        m_fileBytesSent += block.size();
        socket->write(block);
        if (m_fileRate > 0) {
            // Example: a 10000-byte block at 100000 bytes per second sets the next write 100 ms
            // later. The recursive call then sees the future deadline and arms the timer.
            conn->nextWriteMs = m_clock.elapsed() + block.size() * 1000 / m_fileRate;
            if (conn->fileRemaining > 0) {
                streamFile(socket); // arms the timer
                return;
            }
        }
    }
    // While bytes remain, bytesWritten or the pacing timer calls back.
    if (conn->fileRemaining > 0)
        return;
    delete conn->file;
    conn->file = nullptr;
    if (conn->closeAfterFile) {
        socket->disconnectFromHost();
        return;
    }
    // The stream is done, so requests that were held back during it are taken up again.
    conn->busy = false;
    resume(socket);
}

void FakePlatformServer::resume(QTcpSocket *socket)
{
    // The zero-delay timer runs onReadyRead from the event loop rather than inside the current
    // call chain, which may already be within onReadyRead.
    if (Connection *c = m_connections.value(socket)) {
        if (!c->busy && !c->buffer.isEmpty())
            QTimer::singleShot(0, this, [this, guard = QPointer<QTcpSocket>(socket)] {
                if (guard)
                    onReadyRead(guard);
            });
    }
}
