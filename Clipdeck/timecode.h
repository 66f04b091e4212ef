#pragma once

#include <QString>

// Conversions between frames, milliseconds and time-code text (HH:MM:SS:FF). A frame rate is
// rate frames in scale seconds (25/1, 30000/1001). A rate or scale below 1 is taken as 25/1.
namespace TimeCode {

constexpr int kDefaultRate = 25;
constexpr int kDefaultScale = 1;

// 0..9 get a leading zero, everything else is written plainly.
QString padTwoDigits(qint64 value);

int frameToMs(int frame, int rate, int scale);
QString frameToTimeCode(int frame, int rate, int scale);
QString msToTimeCode(int ms, int rate, int scale);

// Subtitle time text hh:mm:ss,mmm.
QString msToSrtTime(int ms);

} // namespace TimeCode
