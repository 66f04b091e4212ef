#pragma once

#include "waits.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

// Makes a video-only clip of 12 s at 25 frames per second, 160 × 90, with GStreamer: motion JPEG
// in a QuickTime file whose index comes first, so that a player reading it over HTTP can seek at
// once. Gives the clip's bytes, or nothing with the reason in error.
inline QByteArray makeMediaClip(const QDir &folder, QString *error)
{
    const QString gst = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
    if (gst.isEmpty()) {
        *error = QStringLiteral("gst-launch-1.0 is not installed");
        return {};
    }
    const QString path = folder.filePath(QStringLiteral("clip.mov"));
    QProcess gstLaunch;
    gstLaunch.start(gst, {QStringLiteral("-q"), QStringLiteral("videotestsrc"), QStringLiteral("num-buffers=300"),
                          QStringLiteral("!"), QStringLiteral("video/x-raw,width=160,height=90,framerate=25/1"),
                          QStringLiteral("!"), QStringLiteral("jpegenc"), QStringLiteral("quality=50"),
                          QStringLiteral("!"), QStringLiteral("qtmux"), QStringLiteral("faststart=true"),
                          QStringLiteral("!"), QStringLiteral("filesink"), QStringLiteral("location=") + path});
    if (!gstLaunch.waitForFinished(kComesWithinMs) || gstLaunch.exitStatus() != QProcess::NormalExit || gstLaunch.exitCode() != 0) {
        *error = QStringLiteral("gst-launch-1.0 could not make the clip: ")
                 + QString::fromLocal8Bit(gstLaunch.readAllStandardError());
        return {};
    }
    QFile clip(path);
    QByteArray data;
    if (clip.open(QIODevice::ReadOnly))
        data = clip.readAll();
    if (data.isEmpty())
        *error = QStringLiteral("no clip was written");
    return data;
}

// A picture of one colour as PNG bytes, for the pictures the platform serves.
inline QByteArray pngPicture(int width, int height, const QColor &colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    image.save(&png, "png");
    return png.data();
}
