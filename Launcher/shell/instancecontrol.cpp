/*
 * Maps the event loop's two restart codes to a command-line argument, starts the program again as
 * a detached process when the loop ended with one of them, and lets the restarted process keep
 * polling SingleInstance::acquire until the old process has let go or time runs out.
 */
#include "instancecontrol.h"

#include "singleinstance.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QProcess>
#include <QStringList>
#include <QThread>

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
    // A null argument means the result was no restart code, so the result itself becomes the exit
    // code, e.g. 0 stays 0.
    if (argument.isNull())
        return loopResult;
    qDebug() << "Launcher restart with:" << argument;
    if (!QProcess::startDetached(programFile, QStringList{argument})) {
        qWarning() << "Launcher restart could not start:" << programFile;
        return 1;
    }
    return 0;
}

SingleInstance::Status acquireAfterRestart(SingleInstance *instance, int intervalMs, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    SingleInstance::Status status = instance->acquire();
    if (status == SingleInstance::Status::OtherInstance)
        qDebug() << "Launcher waits for the running instance to end";
    while (status == SingleInstance::Status::OtherInstance && !deadline.hasExpired()) {
        // The sleep is the interval, cut to the time left and never below 1 ms: with intervalMs
        // 100 and 40 ms left it sleeps 40 ms, and a zero or negative interval still sleeps 1 ms.
        QThread::msleep(ulong(qBound<qint64>(1, intervalMs, qMax<qint64>(1, deadline.remainingTime()))));
        status = instance->acquire();
    }
    switch (status) {
    case SingleInstance::Status::Listening:
        qDebug() << "Launcher listens for hand-overs after restart";
        break;
    case SingleInstance::Status::OtherInstance:
        qWarning() << "Launcher restart: the running instance did not end in time";
        break;
    case SingleInstance::Status::Failed:
        break; // the caller tells why
    }
    return status;
}
