#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QString>

// Small helpers shared by the parts of Launcher.

// Upload chunk size for a file of the given size.
qint64 uploadChunkSizeForFile(qint64 fileSize);

// The local time now, as the task tables and the settings store times.
QString nowText();

// A new random UUID, lower-case, without braces.
QString uuidString();

// Removes characters Windows does not allow in names; keeps "/" so relative paths survive.
QString sanitizePathName(QString text);

// Makes a single file name: ":" becomes the full-width colon, "/" and the rest are removed.
QString sanitizeFileName(QString text);

// hh:mm:ss:ff of a frame count at rate/scale frames per second (0 means 25 and 1).
QString framesToTimecode(qint64 frames, int rate, int scale);
QString twoDigits(qint64 n);

// Rounds down to a multiple of 1024, capped at 30000.
qint64 roundDown1024Capped(qint64 v);

// Writes a list of flat objects as one JSON text and reads it back in one go: for the task
// lists of many thousand items this costs a fraction of building the objects one by one.
class JsonListWriter
{
public:
    explicit JsonListWriter(int itemCount);
    void beginItem();
    void addText(const char *key, const QString &value);
    void addNumber(const char *key, qint64 value);
    void addBool(const char *key, bool value);
    void endItem();
    // The list; what names it in the warning should the text not read back.
    QJsonArray finish(const char *what);

private:
    void addKey(const char *key);

    QByteArray m_text;
    bool m_firstField = true;
};
