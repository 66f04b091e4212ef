#include "terminationsignals.h"

#include "baseslotsclass.h"

#include <QDebug>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

#ifdef Q_OS_UNIX

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kSignalCount = int(sizeof kSignals / sizeof kSignals[0]);

// The handler only writes the signal's number to a pipe; the event loop reads it.
int s_pipe[2] = {-1, -1};
struct sigaction s_previous[kSignalCount];
bool s_installed[kSignalCount] = {};

void writeToPipe(int signal)
{
    const int savedErrno = errno;
    const char number = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[1], &number, 1);
    errno = savedErrno;
}

// Armed on the thread that runs the event loop while a TerminationSignals lives there. exit()
// destroys the objects of that thread's storage before any static object, so an exit() called
// inside the event loop reaches this destructor first and ends the process before the static
// objects go.
struct LoopExitGuard
{
    bool armed = false;
    ~LoopExitGuard()
    {
        if (!armed)
            return;
        qWarning() << "Launcher ends at once: the process was ended from inside its event loop";
        ::_exit(1);
    }
};
thread_local LoopExitGuard t_loopExitGuard;

void restoreHandlers()
{
    for (int i = 0; i < kSignalCount; ++i) {
        if (s_installed[i])
            ::sigaction(kSignals[i], &s_previous[i], nullptr);
        s_installed[i] = false;
    }
}

} // namespace

TerminationSignals::TerminationSignals(BaseSlotsClass *shell, QObject *parent)
    : QObject(parent)
    , m_shell(shell)
{
    t_loopExitGuard.armed = true;
    if (s_pipe[0] >= 0) {
        qWarning() << "TerminationSignals: the handlers are installed already";
        return;
    }
    if (::pipe(s_pipe) != 0) {
        qWarning() << "TerminationSignals: no pipe for the signals:" << qt_error_string(errno);
        s_pipe[0] = s_pipe[1] = -1;
        return;
    }
    for (int fd : s_pipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    m_notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::received);

    struct sigaction action = {};
    action.sa_handler = writeToPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction current = {};
        // Started with the signal ignored (nohup, a background job of a script): it stays so.
        if (::sigaction(kSignals[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        s_installed[i] = ::sigaction(kSignals[i], &action, &s_previous[i]) == 0;
    }
}

TerminationSignals::~TerminationSignals()
{
    t_loopExitGuard.armed = false;
    if (s_pipe[0] < 0 || !m_notifier)
        return;
    restoreHandlers();
    delete m_notifier;
    m_notifier = nullptr;
    ::close(s_pipe[0]);
    ::close(s_pipe[1]);
    s_pipe[0] = s_pipe[1] = -1;
}

void TerminationSignals::received()
{
    char numbers[16];
    const ssize_t count = ::read(s_pipe[0], numbers, sizeof numbers);
    if (count <= 0)
        return;
    // Once: a second signal while the program ends ends it at once.
    m_notifier->setEnabled(false);
    restoreHandlers();
    qDebug().noquote() << "Launcher ends on signal" << int(numbers[0]) << ::strsignal(numbers[0]);
    if (m_shell)
        m_shell->exitUnasked();
}

#else

TerminationSignals::TerminationSignals(BaseSlotsClass *shell, QObject *parent)
    : QObject(parent)
    , m_shell(shell)
{
}

TerminationSignals::~TerminationSignals() = default;

void TerminationSignals::received() {}

#endif
