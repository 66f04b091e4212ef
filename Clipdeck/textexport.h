#pragma once

#include <QJsonArray>
#include <QString>

// Text exports of the speech and OCR lists to the user's desktop: UTF-8 with a byte-order
// mark, never over an existing file.
namespace TextExport {

// The OCR type name shown in the OCR export ("titles" -> "标题", ...); other keys as given.
QString ocrTypeName(const QString &key);

// path itself when nothing exists there, else the first free "base(n).suffix" beside it.
QString uniqueFilePath(const QString &path);

// The user's desktop folder (home + "/Desktop" when the system names none); not created.
QString desktopFolder();

// A name the exports accept: one file name, no folder part, no "..".
bool isBareFileName(const QString &fileName);

// Writes text into a new file named fileName on the desktop (stepping to "name(n)" while the
// name is taken). True only when the file was created, written and closed without error; a
// file that failed half-way is removed.
bool writeToDesktop(const QString &fileName, const QString &text);

// The texts of the four exports.
QString srtText(const QJsonArray &voiceList);
QString timeCodeText(const QJsonArray &voiceList);
QString plainText(const QJsonArray &voiceList);
// type is the resource kind (0 video adds time codes and type names); rate and scale convert
// the spans' milliseconds to time codes.
QString ocrText(const QJsonArray &ocrList, int type, int rate, int scale);

} // namespace TextExport
