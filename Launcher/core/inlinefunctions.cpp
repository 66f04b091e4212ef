/*
 * Small shared helpers: upload chunk sizing, time and UUID text, Windows name cleaning,
 * frame-count timecodes, and a builder for large JSON lists. JsonListWriter builds one JSON text
 * by hand and parses it once at the end. It must be driven as beginItem, any number of add calls,
 * and endItem for each item, then a single finish. An item left open or a call after finish leaves
 * text that does not parse, so the returned list is empty.
 */
#include "inlinefunctions.h"

#include "global.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonDocument>
#include <QUuid>

qint64 uploadChunkSizeForFile(qint64 fileSize)
{
    // Example: a 50 MiB file (under 100 MiB) gets 5 MiB chunks, ten in all. A 2 GiB file gets 10
    // MiB chunks. From 10 GiB up, the configured size applies, which readLauncherSettings keeps at
    // 10 MiB or more.
    if (fileSize < Q_INT64_C(104857600))
        return 5242880;
    if (fileSize < Q_INT64_C(10737418240))
        return 10485760;
    return uploadChunkSize;
}

QString nowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString uuidString()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString sanitizePathName(QString text)
{
    // "\" is removed along with the others, so "a:b/c?d" becomes "ab/cd". Only "/" can remain as a
    // separator.
    for (const QChar c : {QLatin1Char(':'), QLatin1Char('"'), QLatin1Char('*'), QLatin1Char('<'),
                          QLatin1Char('>'), QLatin1Char('?'), QLatin1Char('\\'), QLatin1Char('|')})
        text.remove(c);
    return text;
}

QString sanitizeFileName(QString text)
{
    // The colon is replaced before the removal loop so it is kept in visible form: "12:30.mp4"
    // becomes "12：30.mp4".
    text.replace(QLatin1Char(':'), QChar(0xFF1A));
    for (const QChar c : {QLatin1Char('"'), QLatin1Char('*'), QLatin1Char('<'), QLatin1Char('>'),
                          QLatin1Char('?'), QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char('|')})
        text.remove(c);
    return text;
}

QString twoDigits(qint64 n)
{
    // Only 0 to 9 are padded; larger values pass unchanged, so 123 hours print as "123".
    return n <= 9 ? QLatin1Char('0') + QString::number(n) : QString::number(n);
}

QString framesToTimecode(qint64 frames, int rate, int scale)
{
    const qint64 r64 = rate == 0 ? 25 : rate;
    const qint64 s64 = scale == 0 ? 1 : scale;
    // t counts in units where rate units make one second, so whole seconds are t / rate and the
    // leftover frames are rem / scale. Example at 25/1: 91532 frames give rem 7 and b 91525, so
    // hours 1, minutes 1 and seconds 1 produce "01:01:01:07".
    const qint64 t = frames * s64;
    if (t <= 0)
        return QStringLiteral("00:00:00:00");
    // Under one second only the frame field is set; t / scale is the frame count itself.
    if (t < r64)
        return QStringLiteral("00:00:00:") + twoDigits(t / s64);
    const qint64 rem = t % r64;
    const qint64 b = t - rem;
    const qint64 hours = b / (r64 * 3600);
    const qint64 minutes = (b - hours * r64 * 3600) / (r64 * 60);
    const qint64 seconds = (b - minutes * r64 * 60 - hours * r64 * 3600) / r64;
    const qint64 frame = rem / s64;
    return twoDigits(hours) + QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':') + twoDigits(seconds)
           + QLatin1Char(':') + twoDigits(frame);
}

qint64 roundDown1024Capped(qint64 v)
{
    // Example: 5000 becomes 4096, and 1023 becomes 0. Values from 30000 to 30719 give 29696, and
    // anything from 30720 up gives exactly 30000.
    return qMin<qint64>(v / 1024 * 1024, 30000);
}

namespace {

// Appends the text as a JSON string literal.
void appendJsonString(QByteArray &out, const QString &value)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    // The bytes are UTF-8, so multi-byte characters (all at or above 0x80) are copied as they are
    // and stay valid JSON. Only quote, backslash and control bytes need escaping.
    const QByteArray utf8 = value.toUtf8();
    for (const char ch : utf8) {
        const uchar c = uchar(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xf];
        } else {
            out += ch;
        }
    }
    out += '"';
}

} // namespace

JsonListWriter::JsonListWriter(int itemCount)
{
    // Only a capacity hint of about 320 bytes per item; longer items just make the buffer grow.
    m_text.reserve(itemCount * 320 + 2);
    m_text += '[';
}

void JsonListWriter::beginItem()
{
    // A size above 1 means something follows the opening '[', so a comma is needed before this
    // item.
    if (m_text.size() > 1)
        m_text += ',';
    m_text += '{';
    m_firstField = true;
}

void JsonListWriter::addKey(const char *key)
{
    // Keys are written without escaping, so they must be literals containing no quote or
    // backslash.
    if (!m_firstField)
        m_text += ',';
    m_firstField = false;
    m_text += '"';
    m_text += key;
    m_text += "\":";
}

void JsonListWriter::addText(const char *key, const QString &value)
{
    addKey(key);
    appendJsonString(m_text, value);
}

void JsonListWriter::addNumber(const char *key, qint64 value)
{
    addKey(key);
    m_text += QByteArray::number(value);
}

void JsonListWriter::addBool(const char *key, bool value)
{
    addKey(key);
    m_text += value ? "true" : "false";
}

void JsonListWriter::endItem()
{
    m_text += '}';
}

QJsonArray JsonListWriter::finish(const char *what)
{
    m_text += ']';
    QJsonParseError error;
    // On a parse error, array() yields an empty list. The caller gets that empty list plus the
    // warning, never a partial list.
    const QJsonArray list = QJsonDocument::fromJson(m_text, &error).array();
    if (error.error != QJsonParseError::NoError)
        qWarning() << what << "not built:" << error.errorString();
    return list;
}
