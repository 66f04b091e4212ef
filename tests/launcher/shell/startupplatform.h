#pragma once

#include "fakeplatformserver.h"
#include "global.h"
#include "loginuser.h"

#include <QString>
#include <QStringList>

// The platform's answers to the start-up requests, as the shell tests serve them.
namespace StartupPlatform {

inline const QString kSystemTypePath = QStringLiteral("/resourceconfigservice/api/system/1");
inline const QString kEnvironmentPath = QStringLiteral("/resourceconfigservice/api/environment/value");
inline const QString kUploadTokenPath = QStringLiteral("/resourceconfigservice/api/resource/file/getSuperUploadToken");
inline const QString kAppLoadPath = QStringLiteral("/vun/api/app/load");

// The start-up requests in the order the shell sends them.
inline QStringList startupPaths()
{
    return {kSystemTypePath, kEnvironmentPath, kUploadTokenPath, kAppLoadPath};
}

// The paths the server was asked for, in order of arrival.
inline QStringList requestPaths(const FakePlatformServer &server)
{
    QStringList paths;
    for (const FakePlatformServer::Request &request : server.requests())
        paths << request.path;
    return paths;
}

// What the served replies hold.
inline const QString kUploadToken = QStringLiteral("tok-7f3a9c-private");
inline const QString kAppKey = QStringLiteral("appKey9");
inline const QString kAppSecret = QStringLiteral("s3cr3t!x");
inline const QString kProjectId = QStringLiteral("proj-7");

inline QString fixture(const QString &name)
{
    return QStringLiteral(TEST_FIXTURES_DIR "/shell/") + name;
}

inline void routeStartupRequests(FakePlatformServer &server)
{
    server.routeReply("GET", kSystemTypePath, [] {
        FakePlatformServer::Reply reply;
        reply.body = "2";
        reply.contentType = "text/plain;charset=UTF-8";
        return reply;
    }());
    server.routeFixture("POST", kEnvironmentPath, fixture(QStringLiteral("defaultenvironment.json")));
    server.routeFixture("GET", kUploadTokenPath, fixture(QStringLiteral("uploadtoken.json")));
    server.routeFixture("POST", kAppLoadPath, fixture(QStringLiteral("appload.json")));
}

// The process-wide values of the start-up replies back at their initial state.
inline void resetStartupValues()
{
    systemType = 0;
    useKnn = false;
    strUploadToken.clear();
    securityMode = 0;
    appKey.clear();
    appSecret.clear();
    projectId.clear();
    loginUser->casUrl.clear();
    loginUser->oauthUrl.clear();
}

// The headers of every platform request, with the content type of its request style (none: no
// content type is checked).
inline bool hasPlatformHeaders(const FakePlatformServer::Request &request, const QByteArray &contentType = {})
{
    return request.header("zebingore") == "ZEB" && request.header("source") == "Launcher"
           && (contentType.isNull() || request.header("content-type") == contentType);
}

} // namespace StartupPlatform
