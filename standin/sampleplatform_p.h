#pragma once

// Small helpers shared by the files of SamplePlatform: the spaces' ids, the reply builders and
// the readers of a request's values.

#include "fakeplatformserver.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

namespace sampleutil {

using Request = FakePlatformServer::Request;
using Reply = FakePlatformServer::Reply;

inline const QString kPublicDomain = QStringLiteral("_PUBLIC_DOMAIN_");
inline const QString kGroupDomain = QStringLiteral("_GROUP_DOMAIN_");
inline const QString kAssetDomain = QStringLiteral("LIBRARY_PUBLIC_DOMAIN_");
inline const QString kPersonDomain = QStringLiteral("_PERSON_DOMAIN_");

// Arrays are written as arrays, and any other value is written as its object form, so a scalar
// becomes "{}".
inline Reply json(const QJsonValue &value, int status = 200)
{
    Reply reply;
    reply.status = status;
    reply.body = value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                 : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    return reply;
}

// For example, results(false) gives {"success":false,"results":[{"success":false}]}, still with
// status 200.
inline Reply results(bool success, const QJsonObject &extra = {})
{
    QJsonObject first = extra;
    first.insert(QStringLiteral("success"), success);
    return json(QJsonObject{{QStringLiteral("success"), success}, {QStringLiteral("results"), QJsonArray{first}}});
}

// A failure with the platform's words for it.
inline Reply refused(const QString &why)
{
    return results(false, {{QStringLiteral("description"), QJsonObject{{QStringLiteral("zh"), why}}}});
}

inline QJsonObject bodyOf(const Request &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

inline QString text(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // A number reads as QString::number text (12 gives "12"); a missing, boolean or object value
    // reads as empty.
    return value.isDouble() ? QString::number(value.toDouble()) : value.toString();
}

inline QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

inline QString newId(const char *prefix)
{
    // The prefix followed by the first 12 of the UUID's 32 hex digits.
    return QLatin1String(prefix) + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// A single path segment that cannot leave its folder.
inline bool safeSegment(const QString &segment)
{
    // Both slash kinds are refused, so the segment can neither climb out of its folder nor reach
    // below it.
    return !segment.isEmpty() && segment != QLatin1String(".") && segment != QLatin1String("..")
           && !segment.contains(QLatin1Char('/')) && !segment.contains(QLatin1Char('\\'));
}

} // namespace sampleutil
