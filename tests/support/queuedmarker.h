#pragma once

#include "waits.h"

#include <QMetaObject>
#include <QObject>
#include <QTest>

#include <memory>

// Runs the event loop until a call queued now on receiver's thread has run. Whatever was
// queued there before it (a queued signal, a deferred handler, the rest of a reply already
// being handled) has run by then: a test that must show nothing more happened waits for this
// instead of for a while.
inline bool runQueuedBefore(QObject *receiver, int timeoutMs = kComesWithinMs)
{
    const auto ran = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(receiver, [ran] { *ran = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([ran] { return *ran; }, timeoutMs);
}
