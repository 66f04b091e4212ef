#pragma once

#include <QObject>

class BaseSlotsClass;
class QSocketNotifier;

// Ends the program as the window's 退出 does when it is asked to end from outside: SIGTERM
// (the desktop session ends), SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal closes).
// The shared storage is unmounted, the task queues keep what waits and the viewer is told to
// close before the event loop ends with 0. A signal the program was started with ignored stays
// ignored; a second signal while the program ends takes its default action.
//
// While it lives it also guards the end that comes from inside the event loop: when the display
// goes away (the X server stops at the end of the session), the X11 platform calls exit(1) from
// the event loop. exit() would destroy the static objects under the transfer threads, which still
// run and use them (their queue's wait condition, the network's proxy settings): the program
// would hang or crash. That end is made an immediate one with status 1 instead: the task rows are
// in the database as the tasks left them and the partial files resume at the next start.
// Unix only: elsewhere this does nothing.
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
