#pragma once

#include <QByteArray>
#include <QFile>
#include <QHostAddress>
#include <QString>
#include <QUdpSocket>

// The whole content of a file; empty when it cannot be read.
inline QByteArray fileContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Bytes that are the same on every run for the same seed.
inline QByteArray generatedData(int size, quint32 seed)
{
    QByteArray data(size, Qt::Uninitialized);
    quint32 x = seed;
    for (int i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        data[i] = char(x);
    }
    return data;
}

// The metadata file of an ingest job of one file, as a companion program writes it: the job
// makes the resource objectId named name in the public folder folderId. False when it cannot be
// written.
inline bool writeIngestJob(const QString &xmlPath, const QString &objectId, const QString &name,
                           const QString &folderId, const QString &file)
{
    QFile out(xmlPath);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const QString fileName = file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
    const QByteArray xml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Root><MetaData><Object ObjectID=\"%1\" "
                       "ObjectName=\"%2\" Type=\"0\" InPoint=\"0\" OutPoint=\"0\" Duration=\"0\"/>"
                       "<source>Launcher</source><folderId>%3</folderId><domainType>0</domainType>"
                       "<taskInfo><![CDATA[<TASK><FILES><INGESTFILE enumFileType=\"0\" strFileName=\"%4\" "
                       "strLocalFullFileName=\"%5\"/></FILES></TASK>]]></taskInfo></MetaData></Root>")
            .arg(objectId, name, folderId, fileName, file)
            .toUtf8();
    return out.write(xml) == xml.size();
}

// A UDP port on 127.0.0.1 that was free a moment ago.
inline quint16 freeUdpPort()
{
    QUdpSocket socket;
    socket.bind(QHostAddress(QHostAddress::LocalHost), 0);
    return socket.localPort();
}
