/*
 * Marks keyword matches in the speech and OCR lists and numbers them across the whole list.
 * markElement marks one element's content through markKeyword and records the range of match
 * numbers it holds. markVoiceContent runs it over the list elements, and markOcrContent over each
 * item's details, both sharing one running total. findCurIndexByCurNum and highlightCurrent then
 * use those stored numbers to find the element holding a given match and to recolour it.
 */
#include "textmarking.h"

namespace TextMarking {

QString markText(const QString &keyword)
{
    return QStringLiteral("<font color='#A4A406'>") + keyword.toHtmlEscaped() + QStringLiteral("</font>");
}

QString currentMarkText(const QString &keyword)
{
    return QStringLiteral("<font color='red'>") + keyword.toHtmlEscaped() + QStringLiteral("</font>");
}

QString markKeyword(const QString &text, const QString &keyword, int *count)
{
    *count = 0;
    // An empty keyword would match at the same position forever without advancing, so it returns
    // before the loop.
    if (keyword.isEmpty() || !text.contains(keyword))
        return text;
    // Matches are found in the raw text and each piece is escaped on its own, so a keyword
    // never matches inside an entity or a mark.
    const QString mark = markText(keyword);
    QString out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(keyword, from);
        if (at < 0)
            break;
        out += text.mid(from, at - from).toHtmlEscaped();
        out += mark;
        ++*count;
        // Searching resumes after the whole match, so "aaa" with the keyword "aa" is marked once.
        from = at + keyword.size();
    }
    out += text.mid(from).toHtmlEscaped();
    return out;
}

namespace {

// Marks element's "content" in place; returns the number of matches and advances total.
void markElement(QJsonObject &element, const QString &keyword, int &total)
{
    const QString content = element.value(QStringLiteral("content")).toString();
    int n = 0;
    const QString marked = markKeyword(content, keyword, &n);
    // An element without a match is left exactly as it was, with no rawcontent or match numbers
    // added.
    if (n == 0)
        return;
    element.insert(QStringLiteral("rawcontent"), content);
    element.insert(QStringLiteral("content"), marked);
    element.insert(QStringLiteral("matchCount"), n);
    // The numbers run on across elements. With two matches in the first element and three in the
    // next, they hold 1 to 2 and 3 to 5.
    element.insert(QStringLiteral("startMatchIndex"), total + 1);
    element.insert(QStringLiteral("endMatchIndex"), total + n);
    total += n;
}

QJsonObject result(const QJsonArray &items, int total)
{
    return QJsonObject{{QStringLiteral("items"), items}, {QStringLiteral("matchedCount"), total}};
}

} // namespace

QJsonObject markVoiceContent(const QString &keyword, const QJsonArray &voiceArray)
{
    int total = 0;
    QJsonArray items;
    for (const QJsonValue &value : voiceArray) {
        QJsonObject element = value.toObject();
        markElement(element, keyword, total);
        items.append(element);
    }
    return result(items, total);
}

QJsonObject markOcrContent(const QString &keyword, const QJsonArray &ocrArray)
{
    int total = 0;
    QJsonArray items;
    for (const QJsonValue &value : ocrArray) {
        QJsonObject item = value.toObject();
        QJsonArray details;
        for (const QJsonValue &detailValue : item.value(QStringLiteral("ocrDetails")).toArray()) {
            QJsonObject detail = detailValue.toObject();
            markElement(detail, keyword, total);
            details.append(detail);
        }
        item.insert(QStringLiteral("ocrDetails"), details);
        items.append(item);
    }
    return result(items, total);
}

int findCurIndexByCurNum(int curNum, const QJsonArray &list)
{
    for (int i = 0; i < list.size(); ++i) {
        const QJsonObject element = list.at(i).toObject();
        const int start = element.value(QStringLiteral("startMatchIndex")).toInt();
        const int end = element.value(QStringLiteral("endMatchIndex")).toInt();
        if (start <= curNum && curNum <= end)
            return i;
    }
    return 0;
}

QString highlightCurrent(int curNum, const QString &keyword, const QJsonObject &item)
{
    const int k = curNum - item.value(QStringLiteral("startMatchIndex")).toInt();
    const QString content = item.value(QStringLiteral("content")).toString();
    const QString mark = markText(keyword);
    // Escaping leaves no '<' in the content's own text, so the mark string occurs only where
    // markKeyword put it. Splitting on it gives one more piece than there are marks.
    const QStringList pieces = content.split(mark, Qt::KeepEmptyParts);
    QString out = pieces.value(0);
    for (int i = 1; i < pieces.size(); ++i) {
        // Mark i - 1 is the k-th mark of the item. With startMatchIndex 3 and curNum 4, k is 1, so
        // the second mark gets the current colour and the rest keep the plain one.
        out += (i - 1 == k) ? currentMarkText(keyword) : mark;
        out += pieces.at(i);
    }
    return out;
}

} // namespace TextMarking
