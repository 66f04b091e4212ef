/*
 * Turns the event loop's result into the process exit code, starting a detached copy of the
 * program when that result asks for a restart. It also lets a restarted process keep trying to
 * become the single-instance listener. The retries run on a single-shot timer parented to the
 * instance.
 */
#include "instancecontrol.h"

#include "singleinstance.h"

#include <QDebug>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <memory>

const QString kRestartArgument = QStringLiteral("restartLauncher");
const QString kRestartAutoLoginArgument = QStringLiteral("restartLauncherAutoLogin");

QString restartArgumentForLoopResult(int loopResult)
{
    if (loopResult == kRestartExitCode)
        return kRestartArgument;
    if (loopResult == kRestartAutoLoginExitCode)
        return kRestartAutoLoginArgument;
    return QString();
}

int exitCodeAfterEventLoop(int loopResult, const QString &programFile)
{
    const QString argument = restartArgumentForLoopResult(loopResult);
    // Only the null string of the fallthrough means no restart; both restart arguments are
    // non-empty.
    if (argument.isNull())
        return loopResult;
    qDebug() << "Launcher restart with:" << argument;
    // The copy is detached, so it does not depend on this process, which exits with 0 when the
    // start worked and 1 when it did not.
    if (!QProcess::startDetached(programFile, QStringList{argument})) {
        qWarning() << "Launcher restart could not start:" << programFile;
        return 1;
    }
    return 0;
}

void takeOverListenerAfterRestart(SingleInstance *instance, int intervalMs, int maxAttempts)
{
    auto *timer = new QTimer(instance);
    timer->setInterval(intervalMs);
    // Connecting copies the lambda, so the counter is shared: the direct first call and every
    // timeout count together.
    auto attempts = std::make_shared<int>(0);
    auto attempt = [instance, timer, attempts, maxAttempts] {
        const SingleInstance::Status status = instance->acquire();
        if (status == SingleInstance::Status::Listening) {
            qDebug() << "Launcher listens for hand-overs again after restart";
            timer->deleteLater();
            return;
        }
        if (status == SingleInstance::Status::Failed) {
            qWarning().noquote() << "Launcher cannot listen for hand-overs:" << instance->errorString();
            timer->deleteLater();
            return;
        }
        // With the defaults (250 ms, 120 attempts) the direct call counts as the first try, so the
        // last try comes about 29.75 s later and is followed by the warning.
        if (++*attempts >= maxAttempts) {
            qWarning() << "Launcher could not take over the single-instance listener after restart";
            timer->deleteLater();
            return;
        }
        timer->start();
    };
    // Each attempt re-arms the timer only when it retries, so deleting the timer ends the loop.
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, instance, attempt);
    // The first try runs at once rather than one interval later.
    attempt();
}
