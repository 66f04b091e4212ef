#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// Keyword marking of the speech and OCR lists. Matches are wrapped in a colour mark and
// numbered across the whole list; marked texts are HTML-escaped, so that the platform's text
// cannot add markup of its own to the views.
namespace TextMarking {

// The mark around a match, and around the current match.
QString markText(const QString &keyword);
QString currentMarkText(const QString &keyword);

// The escaped text with every match of keyword (case-sensitive, left to right, not
// overlapping) marked; count receives the number of matches. Without a match the text is
// returned unchanged and count is 0.
QString markKeyword(const QString &text, const QString &keyword, int *count);

// {"items": [...], "matchedCount": n}
QJsonObject markVoiceContent(const QString &keyword, const QJsonArray &voiceArray);
QJsonObject markOcrContent(const QString &keyword, const QJsonArray &ocrArray);

// Index of the first element whose match numbers include curNum; 0 when none does.
int findCurIndexByCurNum(int curNum, const QJsonArray &list);

// The item's marked content with its mark number curNum shown as the current match.
QString highlightCurrent(int curNum, const QString &keyword, const QJsonObject &item);

} // namespace TextMarking
