/*
 * Carries out the upload thread's HTTP traffic and turns the outcomes into status codes and
 * failure texts. send goes through the thread's QNetworkAccessManager. postDirect writes a raw
 * HTTP/1.1 POST over its own TCP or TLS socket and reads the reply with parseReply. Both block in
 * a local QEventLoop until an answer, an error or a time-out arrives. A status of 0 marks that no
 * HTTP answer came at all, and noAnswer, noAnswerText and answerFailureText classify results for
 * the texts stored on tasks. The stall limit is a process-wide atomic, so setStallTimeoutMs may be
 * called from any thread and applies to requests started afterwards.
 */
#include "upload/uploadthread.h"

#include "global.h"
#include "platformoutage.h"
#include "platformreason.h"
#include "upload/uploadform.h"
#include "webnet.h"

#include <QDebug>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace {

// Upper bound for a whole request in milliseconds, passed through WebNet::effectiveTimeout before
// use.
const int kRequestTimeoutMs = 180000;
// Milliseconds without any byte sent or received before postDirect gives up; it is shared by every
// request, hence atomic.
QAtomicInt stallTimeoutMs(60000);

// Whether buffer holds a whole HTTP/1.1 reply (after any 1xx replies); fills status and body.
// A reply without length and chunking ends with the connection (closed set).
bool parseReply(const QByteArray &buffer, bool closed, int *status, QByteArray *body)
{
    // Offset of the reply being examined; it moves past each interim 1xx reply.
    int start = 0;
    for (;;) {
        const int headerEnd = buffer.indexOf("\r\n\r\n", start);
        if (headerEnd < 0)
            return false;
        const QList<QByteArray> lines = buffer.mid(start, headerEnd - start).split('\n');
        const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
        // The code is the second space-separated word of the status line; a malformed line gives
        // 0, which is then treated as a final reply.
        const int code = statusLine.value(1).toInt();
        // For example, "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK..." skips the 100 block and
        // parses the 200 one.
        if (code >= 100 && code < 200) {
            start = headerEnd + 4;
            continue;
        }
        qint64 length = -1;
        bool chunked = false;
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines.at(i).indexOf(':');
            // Lines without a colon, or starting with one, are ignored; header names are compared
            // in lower case.
            if (colon <= 0)
                continue;
            const QByteArray name = lines.at(i).left(colon).trimmed().toLower();
            const QByteArray value = lines.at(i).mid(colon + 1).trimmed();
            if (name == "content-length")
                length = value.toLongLong();
            else if (name == "transfer-encoding" && value.toLower().contains("chunked"))
                chunked = true;
        }
        const int bodyStart = headerEnd + 4;
        // Chunked framing wins over Content-Length when both headers are present.
        if (chunked) {
            QByteArray decoded;
            int pos = bodyStart;
            for (;;) {
                const int lineEnd = buffer.indexOf("\r\n", pos);
                if (lineEnd < 0)
                    return false;
                bool ok = false;
                // The size is the hex number before any ';' extension, so "1a" means 26 bytes;
                // trailers after the zero-size chunk are not waited for.
                const int size = buffer.mid(pos, lineEnd - pos).split(';').first().trimmed().toInt(&ok, 16);
                if (!ok)
                    return false;
                pos = lineEnd + 2;
                if (size == 0)
                    break;
                // A chunk that is not yet complete means more data is still to come, so the reply
                // is not yet whole.
                if (buffer.size() < pos + size)
                    return false;
                decoded += buffer.mid(pos, size);
                // Skips the chunk data and the CRLF that ends it.
                pos += size + 2;
            }
            *body = decoded;
        } else if (length >= 0) {
            // With Content-Length: 2, the reply is whole once two bytes follow the blank line; any
            // extra bytes are ignored.
            if (buffer.size() - bodyStart < length)
                return false;
            *body = buffer.mid(bodyStart, int(length));
        } else {
            // Without a length or chunking, only a closed connection marks the end, so everything
            // after the header is the body.
            if (!closed)
                return false;
            *body = buffer.mid(bodyStart);
        }
        *status = code;
        return true;
    }
}

} // namespace

void UploadThread::setStallTimeoutMs(int ms)
{
    // Values below 1 are raised to 1 ms; the release store pairs with the acquire load in
    // postDirect.
    stallTimeoutMs.storeRelease(qMax(1, ms));
}

bool UploadThread::noAnswer(const HttpResult &reply)
{
    // 0 means no HTTP answer arrived; 502, 503 and 504 are the gateway and unavailability
    // statuses.
    return reply.status == 0 || reply.status == 502 || reply.status == 503 || reply.status == 504;
}

QString UploadThread::noAnswerText(const HttpResult &reply)
{
    // With no status, the text adds a network hint; otherwise it names the status. Both texts end
    // with the outage promise for uploads.
    if (reply.status == 0)
        return platformreason::noAnswer() + QStringLiteral(",请检查网络") + platformReturnPromise();
    return platformreason::unavailable(reply.status) + platformReturnPromise();
}

QString UploadThread::platformReturnPromise()
{
    return PlatformOutage::returnPromise(QStringLiteral("上传"));
}

QString UploadThread::answerFailureText(int status, bool readable)
{
    // A refusal is final; an error or an answer that cannot be read may pass.
    if (platformreason::refusal(status))
        return platformreason::ofStatus(status);
    // Only a readable answer with status 200 reaches the last text, which reports that the
    // platform did not take the data; any other non-refusal status gets its status text plus a
    // retry hint.
    if (status >= 500 || !readable || status != 200)
        return platformreason::ofStatus(status) + QStringLiteral(",请稍后重试");
    return QStringLiteral("平台未接收上传的数据(HTTP %1),请稍后重试").arg(status);
}

QJsonObject UploadThread::replyObject(const QByteArray &body, bool *isObject)
{
    // A body that is not valid JSON, or that is an array, gives an empty object; isObject, when
    // given, tells an empty object apart from an unreadable body.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (isObject)
        *isObject = document.isObject();
    return document.object();
}

QNetworkRequest UploadThread::uploadServiceRequest(const QString &url) const
{
    QNetworkRequest request = WebNet::platformRequest(url, false);
    // Upload service calls carry the upload token as X-Access-Token on top of the platform
    // headers.
    request.setRawHeader("X-Access-Token", uploadToken().toUtf8());
    return request;
}

UploadThread::HttpResult UploadThread::sendForm(const QString &url, MultipartForm *form)
{
    QNetworkRequest request = uploadServiceRequest(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, form->contentType());
    // The whole multipart body is built by finish() and sent in one POST.
    return send("POST", request, form->finish());
}

UploadThread::HttpResult UploadThread::postDirect(const QNetworkRequest &request, const QByteArray &body)
{
    HttpResult result;
    const QUrl url = request.url();
    const bool tls = url.scheme() == QLatin1String("https");
    // Without an explicit port, the scheme's default is used: 443 for https, 80 otherwise.
    const quint16 port = quint16(url.port(tls ? 443 : 80));
    // The request target keeps the path and query but drops the scheme, authority and fragment.
    QByteArray head = "POST " + url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment)
                      + " HTTP/1.1\r\nHost: ";
    const QString host = url.host(QUrl::FullyEncoded);
    // A host containing ':' is an IPv6 literal, and HTTP requires it to be bracketed in the Host
    // header.
    head += host.contains(QLatin1Char(':')) ? '[' + host.toUtf8() + ']' : host.toUtf8();
    // The port is named in Host only when the URL gives one.
    if (url.port() >= 0)
        head += ':' + QByteArray::number(port);
    head += "\r\nContent-Type: " + request.header(QNetworkRequest::ContentTypeHeader).toByteArray();
    for (const QByteArray &name : request.rawHeaderList())
        head += "\r\n" + name + ": " + request.rawHeader(name);
    // Connection: close asks the server to close after answering, and that close also ends replies
    // that carry no length.
    head += "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";

    // https uses a QSslSocket; the scoped pointer deletes the socket on return.
    QScopedPointer<QTcpSocket> socket(tls ? new QSslSocket : new QTcpSocket);
    QByteArray received;
    bool closed = false;
    bool complete = false;
    QEventLoop loop;
    // Overall limit for the request, whatever its progress.
    QTimer timer;
    timer.setSingleShot(true);
    // A request that neither sends nor receives a byte for this long is given up: the platform
    // may keep the connection open without ever reading or answering.
    QTimer stallTimer;
    stallTimer.setSingleShot(true);
    // The limit is read once per request, so a later setStallTimeoutMs does not affect a request
    // already running.
    stallTimer.setInterval(stallTimeoutMs.loadAcquire());
    connect(&stallTimer, &QTimer::timeout, &loop, [&] {
        result.stalled = true;
        loop.quit();
    });
    // Each chunk written to the network restarts the stall timer, so a slow but moving upload is
    // not cut off.
    connect(socket.data(), &QIODevice::bytesWritten, &stallTimer, qOverload<>(&QTimer::start));
    // Head and body are queued only once the connection is ready, which for https means after the
    // TLS handshake.
    auto send = [&] {
        stallTimer.start();
        socket->write(head);
        socket->write(body);
    };
    if (tls)
        connect(static_cast<QSslSocket *>(socket.data()), &QSslSocket::encrypted, &loop, send);
    else
        connect(socket.data(), &QTcpSocket::connected, &loop, send);
    connect(socket.data(), &QTcpSocket::readyRead, &loop, [&] {
        stallTimer.start();
        received += socket->readAll();
        // Each read re-parses the whole buffer; the loop ends as soon as a complete reply is
        // there.
        if (parseReply(received, false, &result.status, &result.body)) {
            complete = true;
            loop.quit();
        }
    });
    // A close alone does not mean success; after the loop, the reply is parsed again with closed
    // set.
    connect(socket.data(), &QTcpSocket::disconnected, &loop, [&] {
        closed = true;
        loop.quit();
    });
    connect(socket.data(), &QAbstractSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError error) {
        // The peer closing after its reply is the normal end of a "Connection: close" exchange.
        if (error == QAbstractSocket::RemoteHostClosedError)
            closed = true;
        loop.quit();
    });
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(WebNet::effectiveTimeout(kRequestTimeoutMs));
    // The timer starts before connecting, so a connect or handshake that hangs also counts as a
    // stall.
    stallTimer.start();
    if (tls)
        static_cast<QSslSocket *>(socket.data())->connectToHostEncrypted(url.host(), port);
    else
        socket->connectToHost(url.host(), port);
    loop.exec();
    // Bytes that arrived with the close are drained first, and a reply that ends only at the close
    // is accepted only if the connection did close.
    if (!complete) {
        received += socket->readAll();
        complete = closed && parseReply(received, true, &result.status, &result.body);
    }
    if (!complete) {
        if (result.stalled)
            qWarning() << "UploadThread request stalled:" << url.path() << "no progress for" << stallTimer.interval() << "ms";
        // A time-out or a broken connection: no status, and whatever arrived.
        result.status = 0;
        // Any body bytes that came after the first header are kept; with no complete header, the
        // body is empty.
        const int headerEnd = received.indexOf("\r\n\r\n");
        result.body = headerEnd >= 0 ? received.mid(headerEnd + 4) : QByteArray();
    }
    // Closes the connection at once, whatever its state.
    socket->abort();
    return result;
}

UploadThread::HttpResult UploadThread::send(const QByteArray &verb, const QNetworkRequest &request,
                                            const QByteArray &body)
{
    HttpResult result;
    // The verb is sent as given, so the same path serves both POST and PUT.
    QNetworkReply *reply = mNetManager->sendCustomRequest(request, verb, body);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(WebNet::effectiveTimeout(kRequestTimeoutMs));
    // The wait is skipped when the reply has already finished, since finished would not fire
    // again.
    if (!reply->isFinished())
        loop.exec();
    // After a time-out the reply is still running: its status stays at HttpResult's default, the
    // partial body is kept, and the request is aborted.
    if (reply->isFinished()) {
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.body = reply->readAll();
    } else {
        result.body = reply->readAll();
        reply->abort();
    }
    // The reply is deleted here rather than left to the manager.
    delete reply;
    return result;
}
