#pragma once

#include "singleinstance.h"

#include <QString>

// Event-loop results that ask for a new process (see BaseSlotsClass::rebootApp).
constexpr int kRestartExitCode = 773;
constexpr int kRestartAutoLoginExitCode = 774;

// Arguments a restarted process is started with.
extern const QString kRestartArgument;           // "restartLauncher"
extern const QString kRestartAutoLoginArgument;  // "restartLauncherAutoLogin"

// The argument that restarts the program for an event-loop result; null for any other result.
QString restartArgumentForLoopResult(int loopResult);

// The process exit code once the event loop has returned: for a restart code the program file
// is started again as a detached process with its restart argument (0 when that worked, 1 with
// a warning when it could not be started); any other result is returned unchanged.
int exitCodeAfterEventLoop(int loopResult, const QString &programFile);

// A restarted process starts while the old one may still be ending. Tries to become the
// listener every intervalMs until the old instance has let go, for at most timeoutMs; returns
// the last result: OtherInstance when the old one is still there, and the caller then hands
// over as any later start does instead of running beside it. Logs the outcome.
SingleInstance::Status acquireAfterRestart(SingleInstance *instance, int intervalMs = 100, int timeoutMs = 30000);
