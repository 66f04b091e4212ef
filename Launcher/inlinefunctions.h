#pragma once

#include <QByteArray>
#include <QString>

// Small helpers shared by the library and the two transfer queues.

// Upload chunk size for a file of the given size.
qint64 uploadChunkSizeForFile(qint64 fileSize);

// A new random UUID, lower-case, without braces.
QString uuidString();

// Removes characters Windows does not allow in names; keeps "/" so relative paths survive.
QString sanitizePathName(QString text);

// Makes a single file name: ":" becomes the full-width colon, "/" and the rest are removed.
QString sanitizeFileName(QString text);

// hh:mm:ss:ff of a frame count at rate/scale frames per second (0 means 25 and 1).
QString framesToTimecode(qint64 frames, int rate, int scale);
QString twoDigits(qint64 n);

// Whether the upload work queue holds a task with this id. The caller holds uploadTaskWorkQueueMutex.
bool stringListContains(const QString &id);

// Rounds down to a multiple of 1024, capped at 30000.
qint64 roundDown1024Capped(qint64 v);

// Appends the text as a JSON string literal, for lists written as one JSON text.
void appendJsonString(QByteArray &out, const QString &value);
