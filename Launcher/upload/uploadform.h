#pragma once

#include <QByteArray>
#include <QString>

// A form-data body built in one buffer, so the request layer sends it without copying it
// through a device; the boundary is Qt's random multipart boundary.
class MultipartForm
{
public:
    // The body is built in buffer (kept by the caller, so its memory is reused chunk after chunk).
    explicit MultipartForm(QByteArray *buffer);
    void addText(const char *name, const QString &value);
    // A file part holding one chunk of a file, read straight into the body; returns its size,
    // -1 when the file cannot be opened (see appendChunk).
    // The part's file name is escaped: quotes, CR and LF cannot end or add a header.
    int addFileChunk(const char *name, const QString &fileName, const QString &filePath, qint64 chunk,
                     qint64 chunkSize, qint64 expected = -1);
    QByteArray contentType() const;
    QByteArray finish();

private:
    QByteArray m_boundary;
    QByteArray &m_body;
};
