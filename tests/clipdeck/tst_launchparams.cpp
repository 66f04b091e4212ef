/*
 * Tests the path from the command line to the process-wide launchParams record. joinArguments
 * glues the arguments after the program name together with no separator, and queryString keeps the
 * text after the last question mark. parseArgStrParam then splits that text into items, decodes
 * each value, stores the known keys and logs one summary line. Each test starts from a default
 * record, and a later parse changes only what its query names, apart from the points.
 */
#include "launchparams.h"
#include "logcapture.h"

#include <QtTest>

// The launch-parameter string: joining the command line, cutting the query string and
// reading its values into the process-wide record.

namespace {

// Builds a map keyed by field name so that a data row can list only the fields it checks. parse
// compares just those keys and leaves the other fields unchecked.
QVariantMap fields(const LaunchParams &p)
{
    return {
        {"posX", p.posX}, {"posY", p.posY}, {"height", p.height}, {"width", p.width},
        {"tenantId", p.tenantId}, {"userId", p.userId}, {"userName", p.userName}, {"url", p.url},
        {"resourceId", p.resourceId}, {"inpoint", p.inpoint}, {"outpoint", p.outpoint},
        {"isProductLib", p.isProductLib}, {"theme", p.theme},
    };
}

} // namespace

class TestLaunchParams : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test function and every data row, because parseArgStrParam keeps fields
    // that its query does not name.
    void init() { launchParams = LaunchParams(); }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("query");
        // The program name is dropped and the rest is concatenated: "?a=1&b" + "=2" gives
        // "?a=1&b=2", so the query is "a=1&b=2".
        QTest::newRow("joined without separator") << QStringList{"Clipdeck", "?a=1&b", "=2"} << "a=1&b=2";
        QTest::newRow("no question mark") << QStringList{"Clipdeck", "pos=1|2"} << "pos=1|2";
        // The cut is taken after the last question mark, so "x?y?theme=1" leaves "theme=1".
        QTest::newRow("cut behind the last") << QStringList{"Clipdeck", "x?y?theme=1"} << "theme=1";
        // With no argument after the program name, or no arguments at all, the query is empty.
        QTest::newRow("program only") << QStringList{"Clipdeck"} << "";
        QTest::newRow("empty list") << QStringList{} << "";
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, query);
        QCOMPARE(queryString(joinArguments(arguments)), query);
    }

    void parse_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QVariantMap>("expected");
        // Width is not in this query, so it keeps the default of 458. Both points stay 0.
        QTest::newRow("position and height")
            << "pos=563|186&height=700"
            << QVariantMap{{"posX", 563}, {"posY", 186}, {"height", 700}, {"width", 458}, {"inpoint", 0},
                           {"outpoint", 0}};
        QTest::newRow("as Launcher writes it")
            << "pos=10|20&width=900&height=500&tenantId=t1&userId=u1&userName=Ann&url=http%3A%2F%2F127.0.0.1%3A8080"
               "&resourceId=r1&isProductLib=1&inpoint=120&outpoint=250&theme=1"
            << QVariantMap{{"posX", 10}, {"posY", 20}, {"width", 900}, {"height", 500}, {"tenantId", "t1"},
                           {"userId", "u1"}, {"userName", "Ann"}, {"url", "http://127.0.0.1:8080"},
                           {"resourceId", "r1"}, {"isProductLib", 1}, {"inpoint", 120}, {"outpoint", 250},
                           {"theme", 1}};
        QTest::newRow("unencoded address") << "url=http://h:1/a" << QVariantMap{{"url", "http://h:1/a"}};
        // The points are read only as whole numbers. "1500.5" and "1.5e+06" both give 0, while
        // "1500000" is kept.
        QTest::newRow("fraction in point") << "inpoint=1500.5" << QVariantMap{{"inpoint", 0}};
        QTest::newRow("exponent out point") << "outpoint=1.5e+06" << QVariantMap{{"outpoint", 0}};
        QTest::newRow("whole in point") << "inpoint=1500000" << QVariantMap{{"inpoint", 1500000}};
        // The flag is read as an integer. "true" gives 0, and "2" is kept as 2 rather than folded
        // to 1.
        QTest::newRow("library flag word") << "isProductLib=true" << QVariantMap{{"isProductLib", 0}};
        QTest::newRow("library flag 2") << "isProductLib=2" << QVariantMap{{"isProductLib", 2}};
        // Splitting on & and = happens before percent-decoding, so %26 and %3D end up inside the
        // value.
        QTest::newRow("encoded & and = stay in the value")
            << "userName=a%26b%3Dc&theme=1" << QVariantMap{{"userName", "a&b=c"}, {"theme", 1}};
        // The decoded "pos=9|9" stays as text in userName, so posX and posY remain 0.
        QTest::newRow("a value cannot pass for a key")
            << "userName=pos%3D9%7C9" << QVariantMap{{"userName", "pos=9|9"}, {"posX", 0}, {"posY", 0}};
        QTest::newRow("encoded UTF-8") << "userName=%E5%BC%A0%E4%B8%89&resourceId=a%2Fb"
                                       << QVariantMap{{"userName", QStringLiteral("张三")}, {"resourceId", "a/b"}};
        // Empty items and the unknown loginMode key are skipped. Height keeps its default of 730.
        QTest::newRow("empty and unknown items")
            << "&loginMode=1&&theme=1" << QVariantMap{{"theme", 1}, {"posX", 0}, {"height", 730}};
        QTest::newRow("position without second field") << "pos=7" << QVariantMap{{"posX", 7}, {"posY", 0}};
        // Each number in a pos value is read on its own: "x|5" gives posX 0 and posY 5.
        QTest::newRow("malformed numbers") << "height=abc&pos=x|5" << QVariantMap{{"height", 0}, {"posX", 0}, {"posY", 5}};
    }
    void parse()
    {
        QFETCH(QString, query);
        QFETCH(QVariantMap, expected);
        parseArgStrParam(query);
        const QVariantMap actual = fields(launchParams);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(actual.value(it.key()), it.value());
    }

    // The second query lacks inpoint and outpoint, and both fall back to 0. posX, userId and theme
    // from the first parse survive.
    void handOverResetsOnlyThePoints()
    {
        parseArgStrParam(QStringLiteral("pos=1|2&userId=u1&inpoint=10&outpoint=20&theme=1"));
        parseArgStrParam(QStringLiteral("resourceId=r2"));
        QCOMPARE(launchParams.inpoint, 0);
        QCOMPARE(launchParams.outpoint, 0);
        QCOMPARE(launchParams.posX, 1);
        QCOMPARE(launchParams.userId, QStringLiteral("u1"));
        QCOMPARE(launchParams.theme, 1);
        QCOMPARE(launchParams.resourceId, QStringLiteral("r2"));
    }

    void logsOneLine()
    {
        LogCapture log;
        parseArgStrParam(QStringLiteral("pos=563|186&tenantId=t&userId=u&resourceId=r&inpoint=5"));
        // Each parse writes exactly one summary line. No separator stands between the Y value and
        // "tenantId".
        QCOMPARE(log.count(QStringLiteral("X:")), 1);
        QVERIFY(log.contains(QStringLiteral("X:563 Y:186tenantId:t userId:u inpoint:5 outpoint:0 resourceId:r")));
        // A "%1" in a value is text, not a place marker.
        parseArgStrParam(QStringLiteral("tenantId=a%251b&userId=%25x"));
        // posX, posY and resourceId come from the first parse, and inpoint falls back to 0.
        // "%251b" decodes to "%1b", which is printed as it stands.
        QVERIFY(log.contains(QStringLiteral("X:563 Y:186tenantId:a%1b userId:%x inpoint:0 outpoint:0 resourceId:r")));
    }

    void sampleParametersAreComplete()
    {
        // The built-in sample goes through the same queryString cut and must fill all four fields.
        parseArgStrParam(queryString(QString::fromLatin1(kSampleLaunchParams)));
        QVERIFY(!launchParams.tenantId.isEmpty());
        QVERIFY(!launchParams.userId.isEmpty());
        QVERIFY(!launchParams.url.isEmpty());
        QVERIFY(!launchParams.resourceId.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLaunchParams)
#include "tst_launchparams.moc"
