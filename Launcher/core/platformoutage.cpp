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
    if (m_probeId.isEmpty() || id != m_probeId)
        return false;
    m_probeId.clear();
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
    m_probeId.clear();
}

void PlatformOutage::probe()
{
    // The task tried last is still under way.
    if (!m_probeId.isEmpty()) {
        if (m_queue.underway(m_probeId))
            return;
        m_probeId.clear();
    }
    // Deleted, retried by the user or finished meanwhile: no longer waiting for the platform.
    m_ids = m_queue.stillWaiting(m_ids);
    if (m_ids.isEmpty()) {
        m_timer.stop();
        return;
    }
    const QString id = m_ids.first();
    m_probeId = id;
    if (!m_queue.tryAgain(id))
        m_probeId.clear();
}
