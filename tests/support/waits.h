#pragma once

// How long a test waits for what must come: an answer of the local platform, a signal, a
// hand-over to another process, a process's output or end. Many times what it takes on a
// machine whose every core is busy, so that only a fault runs into it, and well within a
// program's limit: a wait that ends early costs nothing. What must NOT come is never waited
// for a few seconds; a case waits for a marker that must come after it.
#include <QtTest/qtestcase.h>

constexpr int kComesWithinMs = 120000;

// Qt Test's own bound for QTRY_VERIFY, QTRY_VERIFY2 and QTRY_COMPARE is five seconds, which a
// busy machine can take for a local answer; a test written with them waits as long as for
// anything else that must come.
#undef QTRY_VERIFY
#undef QTRY_VERIFY2
#undef QTRY_COMPARE
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, kComesWithinMs)
#define QTRY_VERIFY2(expr, messageExpression) QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, kComesWithinMs)
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, kComesWithinMs)

// Qt Test's QTRY_* count their time-out in steps of QTest::qWait, which a busy machine
// stretches, and when it has run out they wait twice as long again before they fail, only to
// say whether a longer time-out would have done: a wait of kComesWithinMs for what never comes
// would outlast the program's limit and end as a hang, with no word of what was waited for.
// Here every QTRY_* waits by the clock and fails when its time-out has passed.
#include <QDeadlineTimer>
#undef QTRY_LOOP_IMPL
#undef QTRY_TIMEOUT_DEBUG_IMPL
#define QTRY_LOOP_IMPL(expr, timeoutValue, step)                                                                       \
    if (!(expr))                                                                                                       \
        QTest::qWait(0);                                                                                               \
    for (QDeadlineTimer qt_test_deadline(timeoutValue, Qt::PreciseTimer);                                             \
         !(expr) && !qt_test_deadline.hasExpired();)                                                                   \
        QTest::qWait(int(qBound(qint64(1), qt_test_deadline.remainingTime(), qint64(step))));
#define QTRY_TIMEOUT_DEBUG_IMPL(expr, timeoutValue, step)
