#pragma once

// Helpers shared by the files of DownloadThread.

#include "database/tasks.h"

#include <QString>

class QNetworkReply;
class QUrl;

namespace downloadworker {

// How often a wait on a request looks at the stop flag and the task's status.
constexpr int kWatchIntervalMs = 200;

QString networkMessage(const QString &detail);
bool isHttpUrl(const QUrl &url);
QString nativePath(const QString &path);

// Sets STATUS 4 and the text; the failure kind only when one is given. An unanswered failure is
// started again by the manager once the platform answers.
void failWith(DOWNLOAD_TASK *task, int errorKind, const QString &errorInfo, bool unanswered = false);
// A failure for want of an answer.
void failUnanswered(DOWNLOAD_TASK *task, const QString &errorInfo, int errorKind = 0);
QString noAnswerText();
QString unavailableText(int status);
// What an HTTP status that brought no file data means, in the user's words with the status.
QString httpStatusText(int status);
// Why a reply broke off that the platform had answered, or that got no HTTP answer for another
// cause than a missing connection.
QString transferFailureText(const QNetworkReply *reply);

// The platform's gateway saying that the platform is not there.
bool isGatewayStatus(int status);
// A reply that ended before any HTTP answer for want of a connection (refused, reset, timed
// out, no route, proxy down); neither a cancel of ours nor a TLS failure.
bool noHttpAnswer(const QNetworkReply *reply);

// The text of a failed write or open, naming its cause. A full disk is named as such: the user
// can free space and resume, the partial file being kept.
QString writeFailureText(const QString &target, int error, qint64 stillNeeded);

} // namespace downloadworker
