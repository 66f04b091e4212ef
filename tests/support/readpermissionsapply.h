#pragma once

#include <QFile>
#include <QProcess>
#include <QString>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

// A file without read permission, or in a folder without search permission, is unreadable to a
// normal account but not to root, which overrides file permissions. While one of these lives,
// the thread that made it, and every thread it starts meanwhile, lose that override (it stays
// permitted and comes back when this goes), so root meets such a file as a normal account does.
class ReadPermissionsApply
{
public:
    ReadPermissionsApply()
    {
#ifdef Q_OS_LINUX
        if (geteuid() != 0)
            return;
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_header.pid = 0;
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_dropped = syscall(SYS_capset, &m_header, reduced) == 0;
#endif
    }
    ~ReadPermissionsApply()
    {
#ifdef Q_OS_LINUX
        if (m_dropped)
            syscall(SYS_capset, &m_header, m_saved);
#endif
    }
    ReadPermissionsApply(const ReadPermissionsApply &) = delete;
    ReadPermissionsApply &operator=(const ReadPermissionsApply &) = delete;

    // Whether this process, on this thread, can open the file for reading.
    static bool canRead(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly);
    }

private:
#ifdef Q_OS_LINUX
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_dropped = false;
#endif
};

// The same for a program a test starts: a program root starts gets every capability back at its
// start, so the override is taken from what the child may ever hold (its bounding, inheritable
// and ambient sets) between its fork and its start. It binds what that program starts in turn.
class PermissionsApplyingProcess : public QProcess
{
public:
    using QProcess::QProcess;

    // Whether the programs started meet file permissions as a normal account does: always for
    // a normal account; for root where it may narrow the capabilities of its children.
    static bool appliesPermissions()
    {
#ifdef Q_OS_UNIX
        if (geteuid() != 0)
            return true;
#endif
#ifdef Q_OS_LINUX
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        return syscall(SYS_capget, &header, data) == 0 && (data[0].effective & (1u << CAP_SETPCAP)) != 0;
#else
        return false;
#endif
    }

protected:
    void setupChildProcess() override
    {
#ifdef Q_OS_LINUX
        if (geteuid() != 0)
            return;
        constexpr unsigned kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
        prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
        prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
        prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (syscall(SYS_capget, &header, data) == 0) {
            data[0].inheritable &= ~kOverrides;
            data[0].effective &= ~kOverrides;
            syscall(SYS_capset, &header, data);
        }
#endif
    }
};
