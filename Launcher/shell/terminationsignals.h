#pragma once

#include <QObject>

class BaseSlotsClass;
class QSocketNotifier;

// Ends the program as the window's 退出 does when it is asked to end from outside: SIGTERM
// (the desktop session ends), SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal closes).
// The shared storage is unmounted, the task queues keep what waits and the viewer is told to
// close before the event loop ends with 0. A signal the program was started with ignored stays
// ignored; a second signal while the program ends takes its default action. Unix only: elsewhere
// this does nothing.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(BaseSlotsClass *shell, QObject *parent = nullptr);
    // Gives the signals back their earlier handlers.
    ~TerminationSignals() override;

private:
    void received();

    BaseSlotsClass *m_shell = nullptr;
    QSocketNotifier *m_notifier = nullptr;
};
