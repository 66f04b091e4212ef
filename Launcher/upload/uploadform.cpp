#include "upload/uploadform.h"

#include "upload/uploadthread.h"

#include <QHttpMultiPart>

namespace {

// A part's file name may come from anywhere: quotes, CR and LF are percent-escaped as browsers
// do, so the value can neither end the header nor add one.
QByteArray escapedHeaderValue(const QString &value)
{
    QByteArray bytes = value.toUtf8();
    bytes.replace('"', "%22");
    bytes.replace('\r', "%0D");
    bytes.replace('\n', "%0A");
    return bytes;
}

} // namespace

MultipartForm::MultipartForm(QByteArray *buffer)
    : m_boundary(QHttpMultiPart().boundary())
    , m_body(*buffer)
{
    m_body.resize(0);
}

void MultipartForm::addText(const char *name, const QString &value)
{
    m_body += "--" + m_boundary + "\r\nContent-Disposition: form-data; name=\"" + QByteArray(name) + "\"\r\n\r\n"
              + value.toUtf8() + "\r\n";
}

int MultipartForm::addFileChunk(const char *name, const QString &fileName, const QString &filePath, qint64 chunk,
                                qint64 chunkSize, qint64 expected)
{
    m_body += "--" + m_boundary + "\r\nContent-Disposition: form-data; name=\"" + QByteArray(name) + "\"; filename=\""
              + escapedHeaderValue(fileName) + "\"\r\n\r\n";
    const qint64 size = appendChunk(filePath, chunk, chunkSize, &m_body, expected);
    m_body += "\r\n";
    return int(size);
}

QByteArray MultipartForm::contentType() const
{
    return "multipart/form-data; boundary=" + m_boundary;
}

QByteArray MultipartForm::finish()
{
    m_body += "--" + m_boundary + "--\r\n";
    return m_body;
}
