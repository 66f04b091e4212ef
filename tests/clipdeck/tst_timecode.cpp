/*
 * Checks the TimeCode conversions between frame counts, milliseconds and HH:MM:SS:FF or SRT
 * strings, each at a frame rate given as rate/scale, such as 25/1 or 30000/1001. Rows cover zero
 * and negative input, hours past 99, intermediates wider than 32 bits, and the fallback used when
 * rate or scale is zero or negative.
 */
#include "timecode.h"

#include <QtTest>

using namespace TimeCode;

class TestTimeCode : public QObject
{
    Q_OBJECT
private slots:
    void frameToTimeCode_data()
    {
        QTest::addColumn<int>("frame");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("scale");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << 25 << 1 << "00:00:00:00";
        QTest::newRow("negative") << -5 << 25 << 1 << "00:00:00:00";
        QTest::newRow("7 frames") << 7 << 25 << 1 << "00:00:00:07";
        QTest::newRow("24 frames") << 24 << 25 << 1 << "00:00:00:24";
        QTest::newRow("one second") << 25 << 25 << 1 << "00:00:01:00";
        // 93 frames at 25 fps are 3 s and 18 frames.
        QTest::newRow("93 frames") << 93 << 25 << 1 << "00:00:03:18";
        QTest::newRow("one hour") << 90000 << 25 << 1 << "01:00:00:00";
        QTest::newRow("27 hours") << 2500000 << 25 << 1 << "27:46:40:00";
        // Hours are not capped at two digits.
        QTest::newRow("100 hours") << 9000000 << 25 << 1 << "100:00:00:00";
        QTest::newRow("29.97 below a second") << 29 << 30000 << 1001 << "00:00:00:29";
        QTest::newRow("29.97 one second") << 30 << 30000 << 1001 << "00:00:01:00";
        // Frames are placed by real time, not by a count of 30 per second. 1799 × 1001 / 30000 ≈
        // 60.03 s, which is one minute with no whole frame left, rather than 59 s 29 frames.
        QTest::newRow("29.97 one minute") << 1799 << 30000 << 1001 << "00:01:00:00";
        // 2100000000 × 1001 overflows 32 bits. The expected 70070000 s equals 19463 h plus 3200 s,
        // that is 53 min 20 s.
        QTest::newRow("29.97 past 32 bits") << 2100000000 << 30000 << 1001 << "19463:53:20:00";
        // Each invalid-rate row expects the result for 25 fps: 25 frames is 1 s, and 50 frames 2
        // s.
        QTest::newRow("rate 0 falls back") << 25 << 0 << 1 << "00:00:01:00";
        QTest::newRow("negative rate falls back") << 50 << -30 << 1 << "00:00:02:00";
        QTest::newRow("scale 0 falls back") << 50 << 30000 << 0 << "00:00:02:00";
    }
    void frameToTimeCode()
    {
        QFETCH(int, frame);
        QFETCH(int, rate);
        QFETCH(int, scale);
        QFETCH(QString, text);
        QCOMPARE(TimeCode::frameToTimeCode(frame, rate, scale), text);
    }

    void frameToMs_data()
    {
        QTest::addColumn<int>("frame");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("scale");
        QTest::addColumn<int>("ms");
        QTest::newRow("one frame") << 1 << 25 << 1 << 40;
        QTest::newRow("1234 frames") << 1234 << 25 << 1 << 49360;
        // One frame of 1001/30 ≈ 33.37 ms is expected as 34, and 29 frames, ≈ 967.63 ms, as 968.
        QTest::newRow("29.97 one frame") << 1 << 30000 << 1001 << 34;
        QTest::newRow("29.97 29 frames") << 29 << 30000 << 1001 << 968;
        QTest::newRow("29.97 rounds up") << 30 << 30000 << 1001 << 1002;
        QTest::newRow("rate 0 falls back") << 25 << 0 << 0 << 1000;
        // A result beyond int range is clamped to INT_MAX instead of wrapping.
        QTest::newRow("beyond 32 bits saturates") << 2147483647 << 1 << 1 << 2147483647;
    }
    void frameToMs()
    {
        QFETCH(int, frame);
        QFETCH(int, rate);
        QFETCH(int, scale);
        QFETCH(int, ms);
        QCOMPARE(TimeCode::frameToMs(frame, rate, scale), ms);
    }

    void msToTimeCode_data()
    {
        QTest::addColumn<int>("ms");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("scale");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << 25 << 1 << "00:00:00:00";
        QTest::newRow("negative") << -500 << 25 << 1 << "00:00:00:00";
        QTest::newRow("1 ms") << 1 << 25 << 1 << "00:00:00:01";
        // Milliseconds go up to the next whole frame. At 40 ms a frame, 1 and 39 ms give frame 1,
        // exactly 40 ms also frame 1, and 41 ms frame 2.
        QTest::newRow("39 ms") << 39 << 25 << 1 << "00:00:00:01";
        QTest::newRow("40 ms") << 40 << 25 << 1 << "00:00:00:01";
        QTest::newRow("41 ms") << 41 << 25 << 1 << "00:00:00:02";
        QTest::newRow("one second") << 1000 << 25 << 1 << "00:00:01:00";
        QTest::newRow("1:02:03") << 3723000 << 25 << 1 << "01:02:03:00";
        // 1000 ms at 29.97 fps is 29.97 frames, rounded up to 30, which is shown as one second.
        QTest::newRow("29.97 one second") << 1000 << 30000 << 1001 << "00:00:01:00";
        QTest::newRow("scale 0 falls back") << 1000 << 25 << 0 << "00:00:01:00";
    }
    void msToTimeCode()
    {
        QFETCH(int, ms);
        QFETCH(int, rate);
        QFETCH(int, scale);
        QFETCH(QString, text);
        QCOMPARE(TimeCode::msToTimeCode(ms, rate, scale), text);
    }

    void msToSrtTime_data()
    {
        QTest::addColumn<int>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << "00:00:00,000";
        QTest::newRow("1:02:03.004") << 3723004 << "01:02:03,004";
        // The SRT form keeps milliseconds as three digits after a comma.
        QTest::newRow("59.999") << 59999 << "00:00:59,999";
    }
    void msToSrtTime()
    {
        QFETCH(int, ms);
        QFETCH(QString, text);
        QCOMPARE(TimeCode::msToSrtTime(ms), text);
    }
};

QTEST_GUILESS_MAIN(TestTimeCode)
#include "tst_timecode.moc"
