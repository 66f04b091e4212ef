#include "platformoutage.h"

#include <atomic>
#include <utility>

namespace {
std::atomic_int s_probeMs{PlatformOutage::kProbeMs};
} // namespace

PlatformOutage::PlatformOutage(Queue queue)
    : m_queue(std::move(queue))
{
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { probe(); });
}

void PlatformOutage::setProbeMsForTesting(int ms)
{
    s_probeMs = ms > 0 ? ms : kProbeMs;
}

bool PlatformOutage::note(const QString &id)
{
    const bool known = m_ids.contains(id);
    if (!known)
        m_ids.append(id);
    if (!m_timer.isActive())
        m_timer.start(s_probeMs);
    return known;
}

bool PlatformOutage::endsProbe(const QString &id)
{
    if (!m_tries.remove(id))
        return false;
    // Behind the others: the next period tries another task first.
    m_ids.removeAll(id);
    m_ids.append(id);
    return true;
}

QStringList PlatformOutage::takeWaiting()
{
    m_timer.stop();
    return std::exchange(m_ids, {});
}

void PlatformOutage::clear()
{
    m_timer.stop();
    m_ids.clear();
    m_tries.clear();
}

void PlatformOutage::probe()
{
    // A task paused or deleted while it was tried ends its try without a report.
    for (auto it = m_tries.begin(); it != m_tries.end();) {
        if (m_queue.underway(*it))
            ++it;
        else
            it = m_tries.erase(it);
    }
    // Deleted, retried by the user or finished meanwhile: no longer waiting for the platform.
    m_ids = m_queue.stillWaiting(m_ids);
    if (m_ids.isEmpty()) {
        m_timer.stop();
        return;
    }
    // A try still under way does not hold this one back: a task that stalls while the platform
    // answers says nothing about the others. One that could not start waits behind the others.
    const QString id = m_ids.takeFirst();
    if (m_queue.tryAgain(id))
        m_tries.insert(id);
    else
        m_ids.append(id);
}
