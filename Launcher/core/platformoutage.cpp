#include "platformoutage.h"

#include <atomic>
#include <utility>

namespace {
std::atomic_int s_probeMs{PlatformOutage::kProbeMs};
} // namespace

PlatformOutage::PlatformOutage(Ask ask, Queue queue)
    : m_ask(std::move(ask))
    , m_queue(std::move(queue))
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

void PlatformOutage::clear()
{
    ++m_generation;
    m_asking = false;
    m_timer.stop();
    m_ids.clear();
}

void PlatformOutage::probe()
{
    m_ids = m_queue.stillWaiting(m_ids);
    if (m_ids.isEmpty()) {
        m_timer.stop();
        return;
    }
    // A question still open (the platform neither answers nor refuses) is not asked twice.
    if (m_asking)
        return;
    m_asking = true;
    const int generation = m_generation;
    m_ask(&m_timer, [this, generation](bool answers) {
        if (generation != m_generation)
            return;
        m_asking = false;
        if (!answers || m_ids.isEmpty())
            return;
        m_timer.stop();
        m_queue.resume(std::exchange(m_ids, {}));
    });
}
