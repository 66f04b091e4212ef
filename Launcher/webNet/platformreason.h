#pragma once

#include <QString>

class QNetworkReply;

// Why a platform request got nothing usable, in the user's words: the platform did not answer,
// it answered with an error status, or its answer cannot be read. The transfers add their own
// advice to these texts; the library's actions put what failed in front ("移动资源失败:...").
namespace platformreason {

// No answer within the time-out, or no connection at all: "平台无应答".
QString noAnswer();
// An answer with this HTTP status that could not be used: noAnswer for 0, a platform error
// with its status from 400 on, else an answer that cannot be read (with its status).
QString ofStatus(int httpStatus);
// A gateway's 502-504 in front of the platform: the platform is away for now.
QString unavailable(int httpStatus);
// ofStatus, but unavailable for a gateway's 502-504: the words of a transfer that waits for
// the platform.
QString ofStatusOrGateway(int httpStatus);
// The same for a finished reply; noAnswer when there is none (a time-out).
QString ofReply(const QNetworkReply *reply);
// Whether an answer with this HTTP status refuses the request itself (4xx): the platform's
// considered answer, which asking again unchanged does not change. No answer, a gateway's or the
// platform's own error and an answer that cannot be read may pass once the platform answers.
bool refusal(int httpStatus);
// "<what>失败:<reason>", or "<what>失败" without a reason.
QString failed(const QString &what, const QString &reason);

} // namespace platformreason
