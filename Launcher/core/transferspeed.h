#pragma once

#include <QElapsedTimer>
#include <QString>

#include <deque>

// The speed text both task lists show: "1023 B/s", "1.5 KB/s", "3.0 MB/s".
QString transferSpeedText(double bytesPerSecond);

// The rate a transfer moves at over the last few seconds of wall time. The figure runs from the
// latest arrival of bytes at least kSpanMs old (or the start) to the latest arrival: the pauses
// between arrivals count, so a transfer fed in bursts shows its mean rate, also between the
// bursts. A transfer that has brought nothing for kSpanMs has no rate. Used by one thread.
class TransferRate
{
public:
    static constexpr qint64 kSpanMs = 5000;
    // A figure needs arrivals at least this far apart.
    static constexpr qint64 kMinSpanMs = 1000;

    // Measures afresh from the byte count bytes, now.
    void restart(qint64 bytes);
    // The transfer's byte count now; an arrival when it grew.
    void add(qint64 bytes);
    // Bytes per second; 0 when there is no figure.
    double bytesPerSecond();

private:
    struct Sample
    {
        qint64 ms = 0;
        qint64 bytes = 0;
    };
    // Arrivals closer than this share one sample, so a fast transfer keeps few.
    static constexpr qint64 kGrainMs = 100;

    QElapsedTimer m_clock;
    std::deque<Sample> m_samples; // the start, then the arrivals, oldest first
};
