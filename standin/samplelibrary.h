#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// The sample library the stand-in platform serves: its tenant, its user (with a portal password
// made at first start), folders of the public, personal and project spaces, resources of each
// kind with their media files, catalogue data and the user's privileges. Kept as one JSON file
// in the data folder ("library.json") beside the media ("media/<resource id>/").
namespace SampleLibrary {

inline const QString kLibraryFile = QStringLiteral("library.json");
// The layout of library.json; an older file is brought up to it in place at the next start.
constexpr int kFormat = 2;

// Status of a resource the platform has finished processing, and of one still being processed.
constexpr int kStatusReady = 1;
constexpr int kStatusProcessing = 2;

// Creates the library in dataDir unless it is there already, and brings a library of an older
// format up to date; the media are made with GStreamer (gst-launch-1.0). False with a reason
// when it cannot; a library file that cannot be read is left as it is.
bool ensure(const QString &dataDir, QString *error);

// Reads the library document of dataDir: an empty one when the data folder has no library file
// yet; false with the file and what is wrong with it when the file cannot be read or holds no
// library.
bool load(const QString &dataDir, QJsonObject *library, QString *error);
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
    int status = kStatusReady;
    qint64 readyAt = 0; // ms since the epoch when a processing resource is done
};
QJsonObject resourceRecord(const Resource &resource);
// The catalogue attributes the platform keeps for every resource: its title (正题名), its
// description and the format of its file, under the attribute of its kind.
QJsonArray metadataOf(const QString &name, int type, const QString &fileName, const QString &description);
bool hasAttribute(const QJsonArray &metadata, const QString &attributeId);
// Sets or adds one attribute of a metadata list.
void setAttribute(QJsonArray *metadata, const QString &attributeId, const QJsonValue &value);

// The folder of a resource's media files.
QString mediaDir(const QString &dataDir, const QString &resourceId);

} // namespace SampleLibrary
