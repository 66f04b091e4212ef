#include "transferspeed.h"

QString transferSpeedText(double bytesPerSecond)
{
    const double x = qMax(0.0, bytesPerSecond);
    if (x < 1024)
        return QString::number(x, 'f', 0) + QStringLiteral(" B/s");
    if (x < 1048576)
        return QString::number(x / 1024, 'f', 1) + QStringLiteral(" KB/s");
    return QString::number(x / 1048576, 'f', 1) + QStringLiteral(" MB/s");
}

void TransferRate::restart(qint64 bytes)
{
    m_clock.start();
    m_samples.clear();
    m_samples.push_back({0, bytes});
}

void TransferRate::add(qint64 bytes)
{
    if (!m_clock.isValid() || m_samples.empty() || bytes < m_samples.back().bytes) {
        // Not started, or the count went back (a file written again from its start).
        restart(bytes);
        return;
    }
    if (bytes == m_samples.back().bytes)
        return;
    const qint64 now = m_clock.elapsed();
    const size_t n = m_samples.size();
    if (n >= 2 && now - m_samples[n - 2].ms < kGrainMs)
        m_samples.back() = {now, bytes};
    else
        m_samples.push_back({now, bytes});
}

double TransferRate::bytesPerSecond()
{
    if (!m_clock.isValid() || m_samples.size() < 2)
        return 0;
    const qint64 now = m_clock.elapsed();
    const Sample last = m_samples.back();
    if (now - last.ms > kSpanMs)
        return 0;
    // Keep the latest sample at least kSpanMs old as the figure's start.
    while (m_samples.size() > 2 && m_samples[1].ms <= now - kSpanMs)
        m_samples.pop_front();
    const Sample first = m_samples.front();
    const qint64 ms = last.ms - first.ms;
    if (ms < kMinSpanMs)
        return 0;
    return double(last.bytes - first.bytes) * 1000.0 / double(ms);
}
