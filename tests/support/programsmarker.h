#pragma once

#include "waits.h"

#include <QTest>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#endif

// Shows when every program started while it lived has ended. Such a program inherits the write
// end of a pipe (it stays open across exec, and the programs it starts inherit it in turn); once
// the test drops its own end, the pipe reads end-of-file only after each of them has exited. A
// test that must show a program it may have started wrote nothing waits for this instead of for
// a while; one that must show a program ran can look at once what it wrote.
class StartedProgramsMarker
{
public:
    StartedProgramsMarker()
    {
#ifdef Q_OS_UNIX
        if (::pipe(m_fds) != 0)
            m_fds[0] = m_fds[1] = -1;
        else
            ::fcntl(m_fds[0], F_SETFD, FD_CLOEXEC); // only the write end is handed on
#endif
    }
    ~StartedProgramsMarker()
    {
        closeEnd(0);
        closeEnd(1);
    }
    StartedProgramsMarker(const StartedProgramsMarker &) = delete;
    StartedProgramsMarker &operator=(const StartedProgramsMarker &) = delete;

    bool isValid() const { return m_fds[0] >= 0; }

    // Programs started from now on no longer get the pipe. True once every program that got it
    // has ended, false when one still runs after timeoutMs.
    bool waitUntilEnded(int timeoutMs = kComesWithinMs)
    {
        closeEnd(1);
        if (m_fds[0] < 0)
            return false;
#ifdef Q_OS_UNIX
        return QTest::qWaitFor(
            [this] {
                pollfd fd{m_fds[0], POLLIN, 0};
                if (::poll(&fd, 1, 0) <= 0)
                    return false;
                char byte;
                return ::read(m_fds[0], &byte, 1) == 0;
            },
            timeoutMs);
#else
        Q_UNUSED(timeoutMs)
        return false;
#endif
    }

private:
    void closeEnd(int end)
    {
        if (m_fds[end] >= 0) {
#ifdef Q_OS_UNIX
            ::close(m_fds[end]);
#endif
            m_fds[end] = -1;
        }
    }

    int m_fds[2] = {-1, -1};
};
