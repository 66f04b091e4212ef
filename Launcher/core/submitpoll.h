#pragma once

#include <QString>

class QTimer;

// One tick of the timer that hands parked submissions on, one a tick. With the list empty the
// timer stops and its period goes back to the configured one; after the twelfth tick it slows
// by a second every fourth, so a long list does not keep the platform busy. False when the
// list was empty and the timer stopped.
bool submitPollTick(QTimer *timer, int &ticks, int &periodSec, int configuredSec, bool listEmpty,
                    const QString &logPrefix);
