/*
 * Checks small helper functions with data-driven Qt tests: each _data slot lists rows of input and
 * expected output, and its partner slot fetches one row, calls the helper once and compares. The
 * chunk-size test swaps the global ::uploadChunkSize for the row's value and puts it back before
 * comparing. The poll test drives a real QTimer without ever running its event loop, so it checks
 * only the interval and whether the timer is active.
 */
#include "global.h"
#include "inlinefunctions.h"
#include "submitpoll.h"

#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QtTest>

class TestInlineFunctions : public QObject
{
    Q_OBJECT

private slots:
    void uploadChunkSize_data();
    void uploadChunkSize();
    void uuid();
    void sanitize_data();
    void sanitize();
    void timecode_data();
    void timecode();
    void twoDigitsText_data();
    void twoDigitsText();
    void roundDown_data();
    void roundDown();
    void submitPoll_data();
    void submitPoll();
};

// The rows give the thresholds. Below 100 MiB (104857600) the size is 5 MiB. From 100 MiB up to
// just below 10 GiB it is 10 MiB. From 10 GiB on, the configured value is used, which is 50 MiB
// (52428800) here, or 10 MiB in the last row.
void TestInlineFunctions::uploadChunkSize_data()
{
    QTest::addColumn<qint64>("configured");
    QTest::addColumn<qint64>("fileSize");
    QTest::addColumn<qint64>("expected");

    const qint64 big = Q_INT64_C(52428800);
    QTest::newRow("empty file") << big << Q_INT64_C(0) << Q_INT64_C(5242880);
    QTest::newRow("just below 100 MiB") << big << Q_INT64_C(104857599) << Q_INT64_C(5242880);
    QTest::newRow("100 MiB") << big << Q_INT64_C(104857600) << Q_INT64_C(10485760);
    QTest::newRow("just below 10 GiB") << big << Q_INT64_C(10737418239) << Q_INT64_C(10485760);
    QTest::newRow("10 GiB uses the setting") << big << Q_INT64_C(10737418240) << big;
    QTest::newRow("1 TiB uses the setting") << Q_INT64_C(10485760) << Q_INT64_C(1099511627776)
                                            << Q_INT64_C(10485760);
}

void TestInlineFunctions::uploadChunkSize()
{
    QFETCH(qint64, configured);
    QFETCH(qint64, fileSize);
    QFETCH(qint64, expected);
    // The global is restored before QCOMPARE, because a failing QCOMPARE returns at once and would
    // skip the restore.
    const qint64 saved = ::uploadChunkSize;
    ::uploadChunkSize = configured;
    const qint64 result = uploadChunkSizeForFile(fileSize);
    ::uploadChunkSize = saved;
    QCOMPARE(result, expected);
}

// 200 calls must give 200 distinct strings in version-4 form: 36 characters of lower-case hex, a
// '4' opening the third group, and 8, 9, a or b opening the fourth.
void TestInlineFunctions::uuid()
{
    const QRegularExpression form(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString id = uuidString();
        QCOMPARE(id.size(), 36);
        // "-" at positions 9, 14, 19 and 24 counting from 1.
        for (int pos : {9, 14, 19, 24})
            QCOMPARE(id.at(pos - 1), QLatin1Char('-'));
        QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
        seen.insert(id);
    }
    QCOMPARE(seen.size(), 200);
}

void TestInlineFunctions::sanitize_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pathName");
    QTest::addColumn<QString>("fileName");

    QTest::newRow("colon slash question") << "a:b/c?d" << "ab/cd" << QStringLiteral("a：bcd");
    QTest::newRow("every forbidden character")
        << QStringLiteral("1:2\"3*4<5>6?7\\8/9|0") << "12345678/90" << QStringLiteral("1：234567890");
    QTest::newRow("repeated characters") << "a::b**c||d" << "abcd" << QStringLiteral("a：：bcd");
    QTest::newRow("clip time code") << "clip_00:01:02:03" << "clip_00010203"
                                    << QStringLiteral("clip_00：01：02：03");
    QTest::newRow("clean text unchanged") << QStringLiteral("新闻 素材-1.mp4") << QStringLiteral("新闻 素材-1.mp4")
                                          << QStringLiteral("新闻 素材-1.mp4");
    QTest::newRow("relative path") << "a/b:c/d.mxf" << "a/bc/d.mxf" << QStringLiteral("ab：cd.mxf");
    QTest::newRow("empty") << "" << "" << "";
    QTest::newRow("only forbidden") << "<>|" << "" << "";
}

void TestInlineFunctions::sanitize()
{
    QFETCH(QString, text);
    QFETCH(QString, pathName);
    QFETCH(QString, fileName);
    QCOMPARE(sanitizePathName(text), pathName);
    QCOMPARE(sanitizeFileName(text), fileName);
}

// The format is HH:MM:SS:FF. For "mixed", 93784 frames at 25 per second are 3751 s with 9 frames
// left over, and 3751 s is 1 h 2 min 31 s. Hours are not limited to two digits: 9000000 / 25 =
// 360000 s = 100 h.
void TestInlineFunctions::timecode_data()
{
    QTest::addColumn<qint64>("frames");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QString>("expected");

    QTest::newRow("zero") << Q_INT64_C(0) << 25 << 1 << "00:00:00:00";
    QTest::newRow("negative") << Q_INT64_C(-5) << 25 << 1 << "00:00:00:00";
    QTest::newRow("7 frames") << Q_INT64_C(7) << 25 << 1 << "00:00:00:07";
    QTest::newRow("24 frames") << Q_INT64_C(24) << 25 << 1 << "00:00:00:24";
    QTest::newRow("one second") << Q_INT64_C(25) << 25 << 1 << "00:00:01:00";
    QTest::newRow("one hour") << Q_INT64_C(90000) << 25 << 1 << "01:00:00:00";
    QTest::newRow("mixed") << Q_INT64_C(93784) << 25 << 1 << "01:02:31:09";
    QTest::newRow("59:59:24") << Q_INT64_C(89999) << 25 << 1 << "00:59:59:24";
    QTest::newRow("rate 0 means 25") << Q_INT64_C(25) << 0 << 1 << "00:00:01:00";
    QTest::newRow("scale 0 means 1") << Q_INT64_C(50) << 25 << 0 << "00:00:02:00";
    QTest::newRow("both 0") << Q_INT64_C(7) << 0 << 0 << "00:00:00:07";
    // 30000/1001 is 29.97, yet per these rows a second is counted as 30 frames: 29 frames stay
    // below a second and 31 frames are 1 s plus 1 frame.
    QTest::newRow("29.97 one second") << Q_INT64_C(30) << 30000 << 1001 << "00:00:01:00";
    QTest::newRow("29.97 below a second") << Q_INT64_C(29) << 30000 << 1001 << "00:00:00:29";
    QTest::newRow("29.97 one second and one frame") << Q_INT64_C(31) << 30000 << 1001 << "00:00:01:01";
    QTest::newRow("more than 99 hours") << Q_INT64_C(9000000) << 25 << 1 << "100:00:00:00";
    QTest::newRow("large count") << Q_INT64_C(2160000000) << 25 << 1 << "24000:00:00:00";
}

void TestInlineFunctions::timecode()
{
    QFETCH(qint64, frames);
    QFETCH(int, rate);
    QFETCH(int, scale);
    QFETCH(QString, expected);
    QCOMPARE(framesToTimecode(frames, rate, scale), expected);
}

// Pads to at least two digits and never truncates, so 123 stays "123".
void TestInlineFunctions::twoDigitsText_data()
{
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0") << Q_INT64_C(0) << "00";
    QTest::newRow("9") << Q_INT64_C(9) << "09";
    QTest::newRow("10") << Q_INT64_C(10) << "10";
    QTest::newRow("123") << Q_INT64_C(123) << "123";
}

void TestInlineFunctions::twoDigitsText()
{
    QFETCH(qint64, n);
    QFETCH(QString, expected);
    QCOMPARE(twoDigits(n), expected);
}

// Rounds toward zero to a multiple of 1024 up to 29696 (29 × 1024). 30000 rounds to 29696, but
// 30720 and larger give 30000. So results are capped at 30000. Negative values also round toward
// zero: -1023 gives 0.
void TestInlineFunctions::roundDown_data()
{
    QTest::addColumn<qint64>("v");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("0") << Q_INT64_C(0) << Q_INT64_C(0);
    QTest::newRow("1023") << Q_INT64_C(1023) << Q_INT64_C(0);
    QTest::newRow("1024") << Q_INT64_C(1024) << Q_INT64_C(1024);
    QTest::newRow("2047") << Q_INT64_C(2047) << Q_INT64_C(1024);
    QTest::newRow("29696") << Q_INT64_C(29696) << Q_INT64_C(29696);
    QTest::newRow("30000") << Q_INT64_C(30000) << Q_INT64_C(29696);
    QTest::newRow("30720") << Q_INT64_C(30720) << Q_INT64_C(30000);
    QTest::newRow("10485760") << Q_INT64_C(10485760) << Q_INT64_C(30000);
    QTest::newRow("-1025") << Q_INT64_C(-1025) << Q_INT64_C(-1024);
    QTest::newRow("-1023") << Q_INT64_C(-1023) << Q_INT64_C(0);
}

void TestInlineFunctions::roundDown()
{
    QFETCH(qint64, v);
    QFETCH(qint64, expected);
    QCOMPARE(roundDown1024Capped(v), expected);
}

// The submission poll keeps its period for twelve ticks, then slows by a second every fourth,
// and starts again from the configured period once the list is empty.
void TestInlineFunctions::submitPoll_data()
{
    QTest::addColumn<int>("ticks");
    QTest::addColumn<int>("periodSec");
    QTest::newRow("first") << 1 << 2;
    QTest::newRow("twelfth") << 12 << 2;
    QTest::newRow("thirteenth") << 13 << 3;
    QTest::newRow("sixteenth") << 16 << 3;
    QTest::newRow("seventeenth") << 17 << 4;
    QTest::newRow("twenty-first") << 21 << 5;
}

// Each of the first ticks calls passes false as the fifth argument, keeps the timer running and
// counts one tick. For 17 ticks, ticks 13 to 16 run at 3 s and tick 17 at 4 s. The final call
// passes true, which stops the timer and puts count back to 0 and the period back to the base of
// 2.
void TestInlineFunctions::submitPoll()
{
    QFETCH(int, ticks);
    QFETCH(int, periodSec);
    QTimer timer;
    // Started at 2000 ms to match the base period. No event loop runs, so it never fires.
    timer.start(2000);
    int count = 0;
    int period = 2;
    for (int i = 0; i < ticks; ++i)
        QVERIFY(submitPollTick(&timer, count, period, 2, false, QString()));
    QCOMPARE(count, ticks);
    QCOMPARE(period, periodSec);
    QCOMPARE(timer.interval(), periodSec * 1000);
    QVERIFY(timer.isActive());

    QVERIFY(!submitPollTick(&timer, count, period, 2, true, QString()));
    QVERIFY(!timer.isActive());
    QCOMPARE(count, 0);
    QCOMPARE(period, 2);
}

QTEST_GUILESS_MAIN(TestInlineFunctions)
#include "tst_inlinefunctions.moc"
