#pragma once

#include "fakeplatformserver.h"
#include "requestssettled.h"
#include "waits.h"
#include "webnet.h"

#include <QTest>

// Sends a heartbeat through web and waits until the server has it, then gives the number of
// other requests received by then (-1 when the heartbeat never came). A request the code sent
// before the heartbeat has had the same time to arrive: a test that must show nothing was sent
// waits for this instead of for a while.
inline int requestsBesideHeartbeat(WebNet &web, FakePlatformServer &server, int timeoutMs = kComesWithinMs)
{
    static const QString heartbeat = QStringLiteral("/api/survivalNotice");
    const int before = server.requestsTo(heartbeat).size();
    web.sendHeart();
    if (!QTest::qWaitFor([&] { return server.requestsTo(heartbeat).size() > before; }, timeoutMs))
        return -1;
    return server.requestCount() - server.requestsTo(heartbeat).size();
}

