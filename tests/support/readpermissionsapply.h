#pragma once

#include <QFile>
#include <QString>

#ifdef Q_OS_LINUX
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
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
