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

// The folder of a resource's media files.
QString mediaDir(const QString &dataDir, const QString &resourceId);

} // namespace SampleLibrary
