#pragma once

#include "fakeplatformserver.h"
#include "global.h"
#include "logcapture.h"
#include "loginuser.h"

#include <QString>
#include <QtTest>

// Process-wide values the request tests set before each case.
namespace platformvalues {

// The request layer aimed at the fake platform with the header values the tests check, for a
// logged-in tenant and user.
inline void aimAtFakePlatform(const FakePlatformServer &server, const QString &tenantId, const QString &userId)
{
    hostAddress = server.baseUrl();
    source = QStringLiteral("Launcher");
    zebIgnoreHeader = QStringLiteral("ZEB");
    loginUser->tenantId = tenantId;
    loginUser->userId = userId;
}

// Every secret the request layer holds set to marker, which no log line may show.
inline void setSecretsTo(const QString &marker)
{
    loginUser->password = marker;
    loginUser->token = marker;
    strUploadToken = marker;
    appSecret = marker;
}

inline void verifyNoLineShows(const LogCapture &log, const QString &marker)
{
    for (const LogCapture::Line &line : log.lines())
        QVERIFY2(!line.text.contains(marker), qPrintable(line.text));
}

} // namespace platformvalues
