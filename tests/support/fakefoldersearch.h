#pragma once

#include "fakeplatformserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

// A folder of totalCount resources behind the platform's search address, answering by the
// request body's "start" (an item offset) and "limit" as the platform does. Items are made by
// makeItem(index); by default {"id": "res-<index>", "name": "resource <index>.mp4"}.
inline FakePlatformServer::Handler fakeFolderSearch(int totalCount,
                                                    std::function<QJsonObject(int)> makeItem = nullptr)
{
    return [totalCount, makeItem](const FakePlatformServer::Request &request) {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        const int start = qMax(0, body.value(QStringLiteral("start")).toInt());
        const int limit = qMax(0, body.value(QStringLiteral("limit")).toInt());
        QJsonArray items;
        for (int i = start; i < totalCount && i < start + limit; ++i) {
            items.append(makeItem ? makeItem(i)
                                  : QJsonObject{{QStringLiteral("id"), QStringLiteral("res-%1").arg(i)},
                                                {QStringLiteral("name"), QStringLiteral("resource %1.mp4").arg(i)}});
        }
        FakePlatformServer::Reply reply;
        reply.body = QJsonDocument(QJsonObject{
                                       {QStringLiteral("commonResponse"), QJsonObject{{QStringLiteral("success"), true}}},
                                       {QStringLiteral("totalCount"), totalCount},
                                       {QStringLiteral("itemList"), items},
                                   })
                         .toJson(QJsonDocument::Compact);
        return reply;
    };
}
