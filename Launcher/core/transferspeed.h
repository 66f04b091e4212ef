#pragma once

#include <QString>

#include <deque>
#include <functional>

// The speed text both task lists show: "1023 B/s", "1.5 KB/s", "3.0 MB/s".
QString transferSpeedText(double bytesPerSecond);

// The rate a transfer moves at over the last few seconds of wall time. The figure runs from the
// latest arrival of bytes at least kSpanMs old (or the first arrival) to the latest arrival: the
// pauses between arrivals count, so a transfer fed in bursts shows its mean rate, also between
// the bursts. The first arrival after the start, or after kSpanMs without bytes, begins a new
// figure: its bytes came before the time measured, and nothing before it counts. A transfer that
// has brought nothing for kSpanMs has no rate. Used by one thread.
class TransferRate
{
public:
    static constexpr qint64 kSpanMs = 5000;
    // A figure needs arrivals at least this far apart.
    static constexpr qint64 kMinSpanMs = 1000;

    TransferRate();
    // Reads the time from now (milliseconds, never going back) instead of a clock of its own.
    explicit TransferRate(std::function<qint64()> now);

    // Measures afresh from the byte count bytes: the next arrival begins the figure.
    void restart(qint64 bytes);
    // The transfer's byte count now; an arrival when it grew. Called where the bytes come: an
    // arrival noted late shortens the time its figure is measured over and makes it read high.
    void add(qint64 bytes);
    // Bytes per second; 0 when there is no figure.
    double bytesPerSecond();

private:
    struct Sample
    {
        qint64 ms = 0;
        qint64 bytes = 0;
    };
    // Arrivals closer than this share one sample, so a fast transfer keeps few; those that follow
    // the first arrival this closely are part of it.
    static constexpr qint64 kGrainMs = 100;

    std::function<qint64()> m_now;
    bool m_started = false;
    qint64 m_bytes = 0;   // the latest byte count
    qint64 m_firstMs = 0; // when the first arrival of the figure came
    std::deque<Sample> m_samples; // the first arrival, then the later ones, oldest first
};
