#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrlQuery>

#include <functional>

class QTcpServer;
class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 that stands in for the platform in tests and in the
// stand-in platform program. It routes by method and path to canned replies, fixture files or
// handlers, records every request, and can delay, stall, cut short or fail a reply. Byte ranges
// are served for registered data and for files on disk (streamed, so large files never sit in
// memory); bodies may be plain, chunked or multipart (parse them with multipartParts()).
class FakePlatformServer : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QByteArray method;
        QString path;          // decoded path without the query
        QUrlQuery query;
        QByteArray rawTarget;  // request target as sent
        QMap<QByteArray, QByteArray> headers; // names lower-cased
        QByteArray body;
        QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    };

    struct Reply
    {
        int status = 200;
        QByteArray body;
        QMap<QByteArray, QByteArray> headers; // extra headers
        QByteArray contentType = "application/json;charset=UTF-8";
        int delayMs = 0;       // wait before answering
        bool stall = false;    // never answer (the connection stays open)
        int cutAfter = -1;     // close the connection after this many body bytes
        bool omitBody = false; // headers only, Content-Length still that of body (HEAD)
        int stallAfter = -1;   // send this many body bytes, then nothing more (the connection stays open)
        // When set, the body is this many bytes of this file from bodyFileOffset, streamed as
        // the connection drains (body is then ignored).
        QString bodyFile = QString();
        qint64 bodyFileOffset = 0;
        qint64 bodyFileLength = 0;
        bool drop = false; // close the connection without an answer (a platform that is down)
    };

    using Handler = std::function<Reply(const Request &)>;

    explicit FakePlatformServer(QObject *parent = nullptr);
    ~FakePlatformServer() override;

    // Listens on 127.0.0.1 with a free port, or with port when one is given (a platform that
    // comes back where it was). The port is held while the server is stopped: no other
    // program takes it before the server starts again.
    bool start(quint16 port = 0);
    // Stops listening and cuts every connection: a platform that went down.
    void stop();
    quint16 port() const;
    QString baseUrl() const; // "http://127.0.0.1:<port>"

    // Routes. method "*" matches any method; a path ending in "*" matches by prefix.
    void route(const QByteArray &method, const QString &path, const Handler &handler);
    void routeJson(const QByteArray &method, const QString &path, const QByteArray &json, int status = 200);
    void routeReply(const QByteArray &method, const QString &path, const Reply &reply);
    // Serves the contents of a JSON fixture file.
    void routeFixture(const QByteArray &method, const QString &path, const QString &fixtureFile);
    // Serves data with byte-range support (206 with Content-Range for a "Range: bytes=a-b" request),
    // and its headers alone to HEAD.
    void routeFile(const QString &path, const QByteArray &data);
    void clearRoutes();

    // Misbehaviour of whatever route answers a path, for its next `times` requests (-1: all).
    enum class Fault {
        None,
        ErrorPageAs200, // a proxy's "502 Bad Gateway" page sent with status 200
        StallBeforeAnswer, // the request is taken and never answered
        StallMidBody,   // the headers and half the body, then nothing more
        ZeroSize,       // a size of 0: {"fileSize":0} to GET, Content-Length 0 to HEAD
        Drop,           // the connection is closed without an answer
        ServerErrorPage, // status 500 with a web server's HTML error page
    };
    void setFault(const QString &path, Fault fault, int times = -1);
    void clearFaults() { m_faults.clear(); }
    // Whether a route of method and path, as above, takes request.
    static bool routeTakes(const QByteArray &method, const QString &path, const Request &request);

    // Requests received so far, in order of arrival.
    QList<Request> requests() const;
    QList<Request> requestsTo(const QString &path) const;
    int requestCount() const;
    void clearRequests();
    // Bytes of file bodies written to connections so far (fileRangeReply answers).
    qint64 fileBytesSent() const { return m_fileBytesSent; }
    // Bytes read from connections so far, whole or cut-off requests alike.
    qint64 bytesRead() const { return m_bytesRead; }
    // Paces file bodies to this many bytes a second per connection (0: as fast as it goes).
    void setFileRate(qint64 bytesPerSecond) { m_fileRate = bytesPerSecond; }
    // Off: requests are still counted and signalled but their bodies are not kept (long
    // uploads would otherwise hold every byte).
    void setKeepBodies(bool keep) { m_keepBodies = keep; }

    // Multipart body parts: headers (lower-cased names) and data of each part.
    struct Part
    {
        QMap<QByteArray, QByteArray> headers;
        QByteArray data;
        QByteArray name() const;     // from Content-Disposition
        QByteArray fileName() const; // from Content-Disposition
    };
    static QList<Part> multipartParts(const Request &request);

    static Reply rangeReply(const QByteArray &data, const Request &request);
    // The same for a file on disk; 404 when it cannot be read.
    static Reply fileRangeReply(const QString &filePath, const Request &request);

signals:
    // Emitted on the server's thread after a request has been recorded.
    void requestReceived(const QString &path);

private:
    struct Route
    {
        QByteArray method;
        QString path;
        Handler handler;
    };
    struct Connection;

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    bool parseRequest(Connection &conn, Request &out);
    void answer(QTcpSocket *socket, const Request &request);
    void writeReply(QTcpSocket *socket, const Reply &reply, bool keepAlive);
    void streamFile(QTcpSocket *socket);
    void resume(QTcpSocket *socket);
    const Route *findRoute(const Request &request) const;
    void applyFault(const Request &request, Reply *reply);

    QTcpServer *m_server = nullptr;
    QTcpSocket *m_portHold = nullptr; // keeps the port while the server is down
    QList<Route> m_routes;
    QList<Request> m_requests;
    bool m_keepBodies = true;
    qint64 m_fileBytesSent = 0;
    qint64 m_fileRate = 0;
    qint64 m_bytesRead = 0;
    QElapsedTimer m_clock;
    QHash<QTcpSocket *, Connection *> m_connections;
    struct FaultState
    {
        Fault fault = Fault::None;
        int times = 0;
    };
    QHash<QString, FaultState> m_faults;
};
