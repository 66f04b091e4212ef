#pragma once

#include <QJsonObject>
#include <QString>

// The sample library the stand-in platform serves: its tenant, its user (with a portal password
// made at first start), folders of the public, personal and project spaces, resources of each
// kind with their media files, catalogue data and the user's privileges. Kept as one JSON file
// in the data folder ("library.json") beside the media ("media/<resource id>/").
namespace SampleLibrary {

inline const QString kLibraryFile = QStringLiteral("library.json");

// Creates the library in dataDir unless it is there already; the media are made with GStreamer
// (gst-launch-1.0). False with a reason when it cannot.
bool ensure(const QString &dataDir, QString *error);

// The library document of dataDir; empty when it cannot be read.
QJsonObject load(const QString &dataDir);
// Writes it back whole (atomically).
bool save(const QString &dataDir, const QJsonObject &library);

// One resource of the library with its one media file.
struct Resource
{
    QString id;
    QString name;
    int type = 0; // 0 video, 1 audio, 3 picture, 4 document
    QString folderId;
    QString created; // yyyy-MM-dd hh:mm:ss
    QString creatorId;
    QString creatorName;
    QString fileName;
    qint64 fileSize = 0;
    int frames = 0; // duration at 25 frames a second
    int width = 0;
    int height = 0;
    QString ccid = QStringLiteral("素材");
    QString description; // the 描述 metadata value; none when empty
};
QJsonObject resourceRecord(const Resource &resource);

// The folder of a resource's media files.
QString mediaDir(const QString &dataDir, const QString &resourceId);

} // namespace SampleLibrary
