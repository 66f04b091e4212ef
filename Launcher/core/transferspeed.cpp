#include "transferspeed.h"

#include <QElapsedTimer>

#include <utility>

QString transferSpeedText(double bytesPerSecond)
{
    const double x = qMax(0.0, bytesPerSecond);
    if (x < 1024)
        return QString::number(x, 'f', 0) + QStringLiteral(" B/s");
    if (x < 1048576)
        return QString::number(x / 1024, 'f', 1) + QStringLiteral(" KB/s");
    return QString::number(x / 1048576, 'f', 1) + QStringLiteral(" MB/s");
}

TransferRate::TransferRate()
{
    QElapsedTimer clock;
    clock.start();
    m_now = [clock] { return clock.elapsed(); };
}

TransferRate::TransferRate(std::function<qint64()> now)
    : m_now(std::move(now))
{
}

void TransferRate::restart(qint64 bytes)
{
    m_started = true;
    m_bytes = bytes;
    m_samples.clear();
}

void TransferRate::add(qint64 bytes)
{
    if (!m_started || bytes < m_bytes) {
        // Not started, or the count went back (a file written again from its start).
        restart(bytes);
        return;
    }
    if (bytes == m_bytes)
        return;
    m_bytes = bytes;
    const qint64 now = m_now();
    if (m_samples.empty() || now - m_samples.back().ms > kSpanMs) {
        // The first arrival since the start or since a pause longer than the span.
        m_samples.clear();
        m_samples.push_back({now, bytes});
        m_firstMs = now;
        return;
    }
    const size_t n = m_samples.size();
    if (n == 1 ? now - m_firstMs < kGrainMs : now - m_samples[n - 2].ms < kGrainMs)
        m_samples.back() = {now, bytes};
    else
        m_samples.push_back({now, bytes});
}

double TransferRate::bytesPerSecond()
{
    if (m_samples.size() < 2)
        return 0;
    const qint64 now = m_now();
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
