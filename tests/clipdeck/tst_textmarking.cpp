/*
 * Checks keyword marking on the speech and OCR lists. markKeyword escapes the text and wraps each
 * match, while markVoiceContent and markOcrContent number matches across a whole list.
 * findCurIndexByCurNum finds the item holding a match number, and highlightCurrent turns one mark
 * of an item red. Expected strings are written with brackets and braces and expanded by marks into
 * the full font tags. markThenHighlight chains the three steps, feeding each output into the next.
 */
#include "textmarking.h"

#include <QJsonDocument>
#include <QtTest>

using namespace TextMarking;

// Keyword marking, numbering and the current-match highlight of the speech and OCR lists.

namespace {

QJsonValue json(const char *text)
{
    // Wrapping in brackets lets any JSON value, including a bare array or object, be parsed as the
    // first element of an array.
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().first();
}

// Marks written as in the rows: [kw] is a match, {kw} the current one.
QString marks(QString text)
{
    // Every bracket and brace becomes a tag, so expected strings built here can't contain those
    // characters literally.
    text.replace(QLatin1Char('['), QStringLiteral("<font color='#A4A406'>"));
    text.replace(QLatin1Char(']'), QStringLiteral("</font>"));
    text.replace(QLatin1Char('{'), QStringLiteral("<font color='red'>"));
    text.replace(QLatin1Char('}'), QStringLiteral("</font>"));
    return text;
}

} // namespace

class TestTextMarking : public QObject
{
    Q_OBJECT
private slots:
    void markText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("marked");
        QTest::addColumn<int>("count");
        QTest::newRow("two in a row") << QStringLiteral("阿阿") << QStringLiteral("阿") << marks(QStringLiteral("[阿][阿]")) << 2;
        // Matches are taken left to right without overlap: aaa holds one aa, and the third a stays
        // plain.
        QTest::newRow("no overlap") << "aaa" << "aa" << marks("[aa]a") << 1;
        QTest::newRow("case matters") << "Abc abc" << "abc" << marks("Abc [abc]") << 1;
        // With no match the text comes back as given, markup unescaped, and the count is 0.
        QTest::newRow("no match is unchanged") << "<b>x</b>" << "y" << "<b>x</b>" << 0;
        QTest::newRow("markup in the text is escaped")
            << "<b>x</b> & y" << "x" << marks("&lt;b&gt;[x]&lt;/b&gt; &amp; y") << 1;
        QTest::newRow("markup in the keyword is escaped") << "a<i>b" << "<i>" << marks("a[&lt;i&gt;]b") << 1;
        // Escaping runs before matching, so amp inside the &amp; entity is not marked; only the
        // standalone word is.
        QTest::newRow("keyword inside an entity is not matched") << "a & amp" << "amp" << marks("a &amp; [amp]") << 1;
        // The inserted tags are not searched again, so a keyword that also occurs inside them is
        // counted only where the text has it.
        QTest::newRow("keyword of the mark itself") << "font and font" << "font" << marks("[font] and [font]") << 2;
    }
    void markText()
    {
        QFETCH(QString, text);
        QFETCH(QString, keyword);
        QFETCH(QString, marked);
        QFETCH(int, count);
        // Starting at -1 shows the count is written even when it is 0.
        int n = -1;
        QCOMPARE(markKeyword(text, keyword, &n), marked);
        QCOMPARE(n, count);
    }

    void markVoice()
    {
        const QJsonArray list = json(R"([{"content":"阿阿","id":"1"},{"content":"甲阿"},{"content":"乙"},7])").toArray();
        const QJsonObject result = markVoiceContent(QStringLiteral("阿"), list);
        // Matches are numbered across items from 1: the first item holds 1 and 2, the second 3.
        QCOMPARE(result.value("matchedCount").toInt(), 3);
        const QJsonArray items = result.value("items").toArray();
        QCOMPARE(items.size(), 4);
        const QJsonObject first = items.at(0).toObject();
        QCOMPARE(first.value("content").toString(), marks(QStringLiteral("[阿][阿]")));
        // rawcontent keeps the unmarked text, and other fields such as id are carried over.
        QCOMPARE(first.value("rawcontent").toString(), QStringLiteral("阿阿"));
        QCOMPARE(first.value("id").toString(), QStringLiteral("1"));
        QCOMPARE(first.value("matchCount").toInt(), 2);
        QCOMPARE(first.value("startMatchIndex").toInt(), 1);
        QCOMPARE(first.value("endMatchIndex").toInt(), 2);
        const QJsonObject second = items.at(1).toObject();
        QCOMPARE(second.value("matchCount").toInt(), 1);
        QCOMPARE(second.value("startMatchIndex").toInt(), 3);
        QCOMPARE(second.value("endMatchIndex").toInt(), 3);
        // An item without a match is passed through exactly, with no count fields; a non-object
        // becomes an empty object.
        QCOMPARE(items.at(2), json(R"({"content":"乙"})"));
        QCOMPARE(items.at(3), QJsonValue(QJsonObject()));
    }

    void markOcr()
    {
        const QJsonArray list = json(R"([
            {"id":"a","inPoint":0,"ocrDetails":[{"type":"titles","content":"新闻新闻"},{"content":"天气"}]},
            {"id":"b"},
            {"id":"c","ocrDetails":[{"content":"<新闻>"},3]}])").toArray();
        // Numbering runs over details in order: the first detail takes 1 and 2, so the next match,
        // in item c, is 3.
        const QJsonObject result = markOcrContent(QStringLiteral("新闻"), list);
        QCOMPARE(result.value("matchedCount").toInt(), 3);
        const QJsonArray items = result.value("items").toArray();
        QCOMPARE(items.size(), 3);
        const QJsonObject first = items.at(0).toObject();
        QVERIFY(!first.contains("startMatchIndex"));
        const QJsonObject detail = first.value("ocrDetails").toArray().at(0).toObject();
        QCOMPARE(detail.value("content").toString(), marks(QStringLiteral("[新闻][新闻]")));
        QCOMPARE(detail.value("startMatchIndex").toInt(), 1);
        QCOMPARE(detail.value("endMatchIndex").toInt(), 2);
        QCOMPARE(first.value("ocrDetails").toArray().at(1), json(R"({"content":"天气"})"));
        // An item lacking ocrDetails gets an empty array.
        QCOMPARE(items.at(1).toObject().value("ocrDetails").toArray().size(), 0);
        const QJsonArray third = items.at(2).toObject().value("ocrDetails").toArray();
        QCOMPARE(third.at(0).toObject().value("content").toString(), marks(QStringLiteral("&lt;[新闻]&gt;")));
        QCOMPARE(third.at(0).toObject().value("startMatchIndex").toInt(), 3);
        // A non-object detail becomes an empty object, as in the speech list.
        QCOMPARE(third.at(1), QJsonValue(QJsonObject()));
        // The numbers sit on the details, so no item is found by its number.
        QCOMPARE(findCurIndexByCurNum(3, items), 0);
    }

    void findCurIndex_data()
    {
        QTest::addColumn<int>("curNum");
        QTest::addColumn<int>("index");
        QTest::newRow("first item") << 1 << 0;
        QTest::newRow("second of first item") << 2 << 0;
        QTest::newRow("second item") << 3 << 1;
        // A number in no item's range, like 9 here, gives index 0, as does the empty list checked
        // below.
        QTest::newRow("beyond the marks") << 9 << 0;
        // The item without numbers is skipped; 4 lies in the fourth item's range 4 to 6, which is
        // index 3.
        QTest::newRow("fourth item") << 4 << 3;
    }
    void findCurIndex()
    {
        QFETCH(int, curNum);
        QFETCH(int, index);
        const QJsonArray list = json(R"([{"startMatchIndex":1,"endMatchIndex":2},{"startMatchIndex":3,"endMatchIndex":3},
                                          {"content":"x"},{"startMatchIndex":4,"endMatchIndex":6}])").toArray();
        QCOMPARE(findCurIndexByCurNum(curNum, list), index);
        QCOMPARE(findCurIndexByCurNum(curNum, QJsonArray()), 0);
    }

    void highlight_data()
    {
        QTest::addColumn<int>("curNum");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("shown");
        QTest::newRow("second mark current") << 2 << QStringLiteral("阿") << marks(QStringLiteral("[阿][阿]")) << 1
                                             << marks(QStringLiteral("[阿]{阿}"));
        // The mark to turn red is curNum minus startMatchIndex, counted from 0: 2 − 1 = 1 is the
        // second mark, and 5 − 5 = 0 the first.
        QTest::newRow("first mark current") << 5 << "x" << marks("a[x]b[x]c") << 5 << marks("a{x}b[x]c");
        // An offset past the item's marks leaves the content unchanged.
        QTest::newRow("number outside the marks") << 9 << "x" << marks("[x][x]") << 1 << marks("[x][x]");
        QTest::newRow("no marks") << 1 << "x" << "plain" << 1 << "plain";
        // The keyword is escaped before the marks are looked up, so <i> finds its escaped form.
        QTest::newRow("escaped keyword") << 1 << "<i>" << marks("a[&lt;i&gt;]") << 1 << marks("a{&lt;i&gt;}");
    }
    void highlight()
    {
        QFETCH(int, curNum);
        QFETCH(QString, keyword);
        QFETCH(QString, content);
        QFETCH(int, start);
        QFETCH(QString, shown);
        const QJsonObject item{{"content", content}, {"startMatchIndex", start}};
        QCOMPARE(highlightCurrent(curNum, keyword, item), shown);
    }

    // What the speech page does: mark, find the item of a match number, highlight it.
    void markThenHighlight()
    {
        const QJsonArray list = json(R"([{"content":"a<b>a"},{"content":"ba"}])").toArray();
        const QJsonArray items = markVoiceContent("a", list).value("items").toArray();
        // a<b>a gives marks 1 and 2 in item 0, and ba gives 3. So number 2 is in item 0 at offset
        // 1, and the second a turns red.
        const int index = findCurIndexByCurNum(2, items);
        QCOMPARE(index, 0);
        QCOMPARE(highlightCurrent(2, "a", items.at(index).toObject()), marks("[a]&lt;b&gt;{a}"));
    }
};

QTEST_GUILESS_MAIN(TestTextMarking)
#include "tst_textmarking.moc"
