#pragma once

#include "loginuser.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>

// Small helpers shared by the listing, folder and picture-search requests.
namespace listingutil {

// One query value or one path segment. Ids from the platform or from links cannot add keys
// or segments of their own this way; ordinary ids come out unchanged.
inline QString urlValue(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// A search condition {"id", "operator", "value"}; the operator is a number or a text as the
// platform expects it per condition, and left out when null.
inline QJsonObject condition(const QString &id, const QJsonValue &op, const QJsonValue &value)
{
    QJsonObject object{{QStringLiteral("id"), id}, {QStringLiteral("value"), value}};
    if (!op.isNull())
        object.insert(QStringLiteral("operator"), op);
    return object;
}

// Catalogue fragments and newspaper items never show in a list or a download; the bodies
// exclude them with the text operator "1".
inline void appendFixedExclusions(QJsonArray &conditions)
{
    static const char *const kExcluded[][2] = {
        {"CCTYPE", "片段"},     {"CCTYPE", "场景"},     {"CCTYPE", "镜头"},
        {"CCTYPE", "画面"},     {"CCTYPE", "文本分段"}, {"RESOURCETYPE", "6"},
        {"RESOURCETYPE", "17"}, {"CCID", "电子报稿件"}, {"CCID", "版面"},
    };
    for (const auto &excluded : kExcluded)
        conditions.append(condition(QString::fromUtf8(excluded[0]), QStringLiteral("1"), QString::fromUtf8(excluded[1])));
}

} // namespace listingutil
