/*
 * Runs one tick of the submission poll timer, keeping the tick count and the period in variables
 * the caller owns, so the timer's state carries over from one tick to the next.
 */
#include "submitpoll.h"

#include <QDebug>
#include <QTimer>

bool submitPollTick(QTimer *timer, int &ticks, int &periodSec, int configuredSec, bool listEmpty,
                    const QString &logPrefix)
{
    if (listEmpty) {
        qDebug().noquote() << logPrefix + QStringLiteral("loopWaitSubmitTask list isEmpty mTimer stop");
        timer->stop();
        ticks = 0;
        periodSec = configuredSec;
        return false;
    }
    // ticks counts the ticks already done: with a 5 s period, the 13th tick restarts the timer at
    // 6 s and the 17th at 7 s.
    if (ticks >= 12 && ticks % 4 == 0) {
        timer->stop();
        ++periodSec;
        timer->start(periodSec * 1000);
        qDebug() << "loopWaitSubmitTask stop then start to start:" << periodSec;
    }
    ++ticks;
    qDebug() << "--loopWaitSubmitTask---loopWaitSubmitTaskCount:" << ticks;
    return true;
}
