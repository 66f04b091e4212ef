/*
 * Converts between frame counts, milliseconds and time-code or subtitle text, for a frame rate
 * given as rate frames per scale seconds. Each frame or millisecond conversion first normalises
 * the pair, then clamps its floating result back into int. msToTimeCode rounds milliseconds up to
 * whole frames and formats them through frameToTimeCode.
 */
#include "timecode.h"

#include <QtGlobal>

#include <cmath>
#include <limits>

namespace TimeCode {

namespace {

// Rate and scale are divisors: a pair below 1 falls back to the defaults instead of
// dividing by zero or producing negative times.
void normalise(int &rate, int &scale)
{
    if (rate < 1 || scale < 1) {
        rate = kDefaultRate;
        scale = kDefaultScale;
    }
}

int clampToInt(double value)
{
    // NaN becomes 0 and out-of-range values saturate at int's limits, because casting them would
    // be undefined.
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}

} // namespace

QString padTwoDigits(qint64 value)
{
    if (value >= 0 && value <= 9)
        return QLatin1Char('0') + QString::number(value);
    return QString::number(value);
}

int frameToMs(int frame, int rate, int scale)
{
    normalise(rate, scale);
    // The order of the operations decides the rounding: 30 frames at 30000/1001 give 1002.
    return clampToInt(std::ceil(double(frame) / rate * scale * 1000.0));
}

QString frameToTimeCode(int frame, int rate, int scale)
{
    normalise(rate, scale);
    const qint64 d = qint64(frame) * scale;
    if (d <= 0)
        return QStringLiteral("00:00:00:00");
    if (d < rate)
        return QStringLiteral("00:00:00:") + padTwoDigits(frame);
    const qint64 s = d / rate;
    const qint64 hh = s / 3600;
    const qint64 mm = (s - 3600 * hh) / 60;
    const qint64 ss = s - 3600 * hh - 60 * mm;
    // d % rate is the leftover in frame-times-scale units, and dividing by scale turns it into
    // frames. At 25/1, frame 30 gives s 1 and ff 5, so the result is "00:00:01:05".
    const qint64 ff = qint64(double(d % rate) / scale);
    return padTwoDigits(hh) + QLatin1Char(':') + padTwoDigits(mm) + QLatin1Char(':') + padTwoDigits(ss)
           + QLatin1Char(':') + padTwoDigits(ff);
}

QString msToTimeCode(int ms, int rate, int scale)
{
    normalise(rate, scale);
    // This rounds up: at 25/1, 40 ms is exactly frame 1 and 41 ms becomes frame 2.
    const int frames = clampToInt(std::ceil(double(ms) * rate / 1000.0 / scale));
    return frameToTimeCode(frames, rate, scale);
}

QString msToSrtTime(int ms)
{
    // 3723004 ms splits into 1 h, 2 min, 3 s and 4 ms, written "01:02:03,004".
    const int hh = ms / 3600000;
    int rest = ms % 3600000;
    const int mm = rest / 60000;
    rest %= 60000;
    const int ss = rest / 1000;
    const int mmm = rest % 1000;
    return QStringLiteral("%1:%2:%3,%4")
        .arg(hh, 2, 10, QLatin1Char('0'))
        .arg(mm, 2, 10, QLatin1Char('0'))
        .arg(ss, 2, 10, QLatin1Char('0'))
        .arg(mmm, 3, 10, QLatin1Char('0'));
}

} // namespace TimeCode
