#pragma once

#include "networkhelper.h"
#include "waits.h"

#include <QTest>

// Waits until every platform request issued so far in the process has been answered and
// handled, or dropped with its owner, so that no reply of one case lands in the next.
inline bool requestsSettled(int timeoutMs = kComesWithinMs)
{
    return QTest::qWaitFor([] { return NetworkHelper::liveCount() == 0; }, timeoutMs);
}
