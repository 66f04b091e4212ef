#include "platformreason.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace platformreason {

QString noAnswer()
{
    return QStringLiteral("平台无应答");
}

QString ofStatus(int httpStatus)
{
    // A reply with no HTTP status attribute gives 0, so 0 and below count as no answer.
    if (httpStatus <= 0)
        return noAnswer();
    const QString code = QStringLiteral("(HTTP %1)").arg(httpStatus);
    if (httpStatus >= 500)
        return QStringLiteral("平台处理请求时出错") + code;
    if (httpStatus >= 400)
        return QStringLiteral("平台拒绝了请求") + code;
    // Statuses below 400, 2xx included, read as an answer that could not be understood.
    return QStringLiteral("平台的应答无法识别") + code;
}

QString unavailable(int httpStatus)
{
    return QStringLiteral("平台暂不可用(HTTP %1)").arg(httpStatus);
}

QString ofStatusOrGateway(int httpStatus)
{
    // Example: 503 gives the unavailable text; 500 and 505 fall through to ofStatus and get the
    // platform-error text.
    return httpStatus >= 502 && httpStatus <= 504 ? unavailable(httpStatus) : ofStatus(httpStatus);
}

QString ofReply(const QNetworkReply *reply)
{
    return reply ? ofStatus(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()) : noAnswer();
}

bool refusal(int httpStatus)
{
    return httpStatus >= 400 && httpStatus < 500;
}

QString failed(const QString &what, const QString &reason)
{
    // Example: failed("移动资源", "") gives "移动资源失败" with no colon.
    return reason.isEmpty() ? what + QStringLiteral("失败") : what + QStringLiteral("失败:") + reason;
}

} // namespace platformreason
