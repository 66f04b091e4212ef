#pragma once

#include <QString>

class SingleInstance;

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

// A restarted process starts while the old one may still hold the single-instance listener.
// Retries becoming the listener every intervalMs, at most maxAttempts times, so that later
// starts hand over to this process again. Logs the outcome either way.
void takeOverListenerAfterRestart(SingleInstance *instance, int intervalMs = 250, int maxAttempts = 120);
