/*
 * Builds a sample media library in a data folder and keeps it current: a JSON file named
 * kLibraryFile plus one media folder per resource. ensure is the entry point. It loads the file
 * and leaves a library already at kFormat alone. An older library is upgraded and saved. When
 * there is no file, a new library is built from fixed folder and sample tables, its media rendered
 * with gst-launch-1.0 through makeSample, then upgraded and saved. Resource records come from
 * resourceRecord, whose metadata is built by metadataOf and setAttribute.
 */
#include "samplelibrary.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace SampleLibrary {

namespace {

// Frames per second of the made clips; audio durations are counted in frames at this rate as well,
// so a 4-second tone has 100 frames.
constexpr int kRate = 25;

QString randomText(int length)
{
    // sizeof includes the terminating NUL, so the bound of sizeof - 1 keeps that character out of
    // the output.
    static const char kChars[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString out;
    for (int i = 0; i < length; ++i)
        out += QLatin1Char(kChars[QRandomGenerator::global()->bounded(int(sizeof kChars) - 1)]);
    return out;
}

bool gst(const QStringList &pipeline, QString *error)
{
    // Looks up the launcher on PATH each time; when it is missing, the pipeline fails with a
    // message instead of trying to start nothing.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
    if (program.isEmpty()) {
        *error = QStringLiteral("gst-launch-1.0 is not installed (scripts/setup installs it)");
        return false;
    }
    QProcess process;
    process.start(program, QStringList{QStringLiteral("-q")} + pipeline);
    // Allows the pipeline 60 seconds. A timeout, a crash or a non-zero exit code all count as
    // failure, and the error text carries whatever the tool wrote to stderr.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QStringLiteral("gst-launch-1.0 failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
        return false;
    }
    return true;
}

QStringList split(const char *text)
{
    // Turns fixed pipeline text into one argument per word. Paths and patterns are appended as
    // separate list items so a space inside them is not split.
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// A clip of frames at 25 fps with a tone, as QuickTime with JPEG pictures and PCM sound.
bool makeClip(const QString &path, const QString &pattern, int frames, QString *error)
{
    // The clip is muxed by the qtmux element named m, and the audio branch ends in "m." to feed
    // that muxer. Two 20 ms audio buffers match one 40 ms frame at 25 fps, so 6 seconds gives 150
    // frames and 300 buffers, and both tracks last 6 seconds.
    const int samplesPerBuffer = 882; // 20 ms at 44.1 kHz
    return gst(split("videotestsrc") + QStringList{QStringLiteral("pattern=") + pattern,
                                                  QStringLiteral("num-buffers=%1").arg(frames)}
                   + split("! video/x-raw,width=640,height=360,framerate=25/1 ! jpegenc quality=70"
                           " ! qtmux name=m faststart=true ! filesink")
                   + QStringList{QStringLiteral("location=") + path, QStringLiteral("audiotestsrc"),
                                 QStringLiteral("num-buffers=%1").arg(frames * 2),
                                 QStringLiteral("samplesperbuffer=%1").arg(samplesPerBuffer)}
                   + split("freq=440 ! audio/x-raw,format=S16LE,rate=44100,channels=1 ! m."),
               error);
}

bool makePicture(const QString &path, const QString &pattern, int width, int height, QString *error)
{
    // One buffer from the test source gives a single PNG at the requested size, in the same
    // pattern the clip uses.
    return gst(split("videotestsrc num-buffers=1")
                   + QStringList{QStringLiteral("pattern=") + pattern, QStringLiteral("!"),
                                 QStringLiteral("video/x-raw,width=%1,height=%2").arg(width).arg(height)}
                   + split("! pngenc ! filesink") + QStringList{QStringLiteral("location=") + path},
               error);
}

bool makeTone(const QString &path, int seconds, QString *error)
{
    // Each buffer of 4410 samples at 44.1 kHz lasts 0.1 s, so seconds * 10 buffers give the full
    // length, e.g. 40 buffers for 4 seconds.
    return gst(split("audiotestsrc wave=sine freq=330 samplesperbuffer=4410")
                   + QStringList{QStringLiteral("num-buffers=%1").arg(seconds * 10)}
                   + split("! audio/x-raw,format=S16LE,rate=44100,channels=2 ! wavenc ! filesink")
                   + QStringList{QStringLiteral("location=") + path},
               error);
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit. A short write
    // stops before commit, so an existing file stays as it was.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

// Copies a made file to target, in place of what an earlier sample left there.
bool copyOver(const QString &source, const QString &target, QString *error)
{
    // QFile::copy does not overwrite an existing file, so the old target is removed first; a
    // failed removal shows up as a failed copy.
    QFile::remove(target);
    if (QFile::copy(source, target))
        return true;
    *error = QStringLiteral("cannot copy %1 to %2").arg(source, target);
    return false;
}

QJsonObject folder(const QString &id, const QString &name, int domainType, const QString &parentId,
                   const QString &groupId = QString())
{
    QJsonObject f{{QStringLiteral("id"), id},
                  {QStringLiteral("name"), name},
                  {QStringLiteral("domainType"), domainType},
                  {QStringLiteral("parentId"), parentId},
                  {QStringLiteral("created"), QStringLiteral("2026-03-02 09:00:00")}};
    // Group folders alone get a groupId, and with it groupType 2; other folders carry neither key,
    // and folderItem reads them as empty or zero.
    if (!groupId.isEmpty()) {
        f.insert(QStringLiteral("groupId"), groupId);
        f.insert(QStringLiteral("groupType"), 2);
    }
    return f;
}

// One entry of a sample table. pattern is the videotestsrc pattern, seconds is the length of a
// clip or tone (0 for pictures and documents), and processing marks a sample that starts out as
// still being processed.
struct Sample
{
    const char *id;
    const char *name;
    int type; // 0 video, 1 audio, 3 picture, 4 document
    const char *folderId;
    const char *pattern;
    int seconds;
    const char *description;
    bool processing = false;
};

// Parent id of the top-level asset folders that upgrade adds.
const QString kAssetRoot = QStringLiteral("LIBRARY_PUBLIC_DOMAIN_");

// Makes the media of one sample and its record; created at 10:<minute>.
bool makeSample(const QString &dataDir, const Sample &s, int minute, const QString &userId, QJsonObject *record,
                QString *error)
{
    const QString id = QString::fromLatin1(s.id);
    const QString dir = mediaDir(dataDir, id);
    QDir().mkpath(dir);
    QString fileName;
    int width = 0;
    int height = 0;
    int frames = 0;
    bool ok = true;
    // Video gets a 640x360 clip plus a 320x180 thumbnail in the same pattern. Audio gets a tone
    // and a frame count, but width and height stay 0. A picture is 1280x720 and is copied as its
    // own thumbnail. Every other type, documents included, becomes a text file holding the name, a
    // blank line and the description.
    switch (s.type) {
    case 0:
        fileName = id + QStringLiteral(".mov");
        width = 640;
        height = 360;
        frames = s.seconds * kRate;
        ok = makeClip(dir + QLatin1Char('/') + fileName, QString::fromLatin1(s.pattern), frames, error)
             && makePicture(dir + QStringLiteral("/thumb.png"), QString::fromLatin1(s.pattern), 320, 180, error);
        break;
    case 1:
        fileName = id + QStringLiteral(".wav");
        frames = s.seconds * kRate;
        ok = makeTone(dir + QLatin1Char('/') + fileName, s.seconds, error);
        break;
    case 3:
        fileName = id + QStringLiteral(".png");
        width = 1280;
        height = 720;
        ok = makePicture(dir + QLatin1Char('/') + fileName, QString::fromLatin1(s.pattern), width, height, error)
             && copyOver(dir + QLatin1Char('/') + fileName, dir + QStringLiteral("/thumb.png"), error);
        break;
    default:
        fileName = id + QStringLiteral(".txt");
        ok = writeFile(dir + QLatin1Char('/') + fileName,
                       QStringLiteral("%1\n\n%2\n").arg(QString::fromUtf8(s.name), QString::fromUtf8(s.description))
                           .toUtf8());
        break;
    }
    // On failure no record is made; files already written into the media folder stay there.
    if (!ok)
        return false;
    Resource r;
    r.id = id;
    r.name = QString::fromUtf8(s.name);
    r.type = s.type;
    r.folderId = QString::fromLatin1(s.folderId);
    // The minute is padded to two digits, so minute 5 becomes "05".
    r.created = QStringLiteral("2026-03-02 10:%1:00").arg(minute, 2, 10, QLatin1Char('0'));
    r.creatorId = userId;
    r.creatorName = QStringLiteral("示例用户");
    r.fileName = fileName;
    // The size is read from the file just written, so it matches what the tools actually produced.
    r.fileSize = QFileInfo(dir + QLatin1Char('/') + fileName).size();
    r.frames = frames;
    r.width = width;
    r.height = height;
    r.description = QString::fromUtf8(s.description);
    if (s.processing) {
        // Still being processed for a while after the library is made (see ensure), so a
        // listing shows it working and then done.
        r.status = kStatusProcessing;
        // This now-time is a marker only; ensure replaces every readyAt with a time 90 seconds
        // ahead once the whole library is built.
        r.readyAt = QDateTime::currentMSecsSinceEpoch();
    }
    *record = resourceRecord(r);
    return true;
}

bool hasId(const QJsonArray &list, const QString &id)
{
    for (const QJsonValue &value : list) {
        if (value.toObject().value(QStringLiteral("id")).toString() == id)
            return true;
    }
    return false;
}

// A face picture kept as an address of this server at some earlier port: only its path counts.
QString portIndependent(const QString &url)
{
    const QUrl parsed(url);
    if (parsed.isValid() && !parsed.isRelative()
        && (parsed.host() == QLatin1String("127.0.0.1") || parsed.host() == QLatin1String("localhost"))
        && parsed.path().startsWith(QLatin1String("/media/")))
        return parsed.path();
    return url;
}

// What a library of the first format lacks: statuses, title and format attributes, the asset
// library, a channel logo among the on-screen texts, and face pictures that do not name a port.
bool upgrade(const QString &dataDir, QJsonObject *library, QString *error)
{
    const QString userId = library->value(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toString();

    // Each step below adds only what is missing, so running it twice changes nothing more. Work is
    // done on copies, and *library is written only at the end, so a failed sample leaves it
    // untouched.
    QJsonArray resources = library->value(QStringLiteral("resources")).toArray();
    for (int i = 0; i < resources.size(); ++i) {
        QJsonObject r = resources.at(i).toObject();
        if (!r.contains(QStringLiteral("status")))
            r.insert(QStringLiteral("status"), kStatusReady);
        QJsonArray metadata = r.value(QStringLiteral("metadata")).toArray();
        QString description;
        // Recovers the stored description so metadataOf can rebuild the full set; if several
        // entries match, the last one wins.
        for (const QJsonValue &m : metadata) {
            if (m.toObject().value(QStringLiteral("attributeId")).toString() == QLatin1String("描述"))
                description = m.toObject().value(QStringLiteral("value")).toString();
        }
        const QJsonArray wanted =
            metadataOf(r.value(QStringLiteral("name")).toString(), r.value(QStringLiteral("type")).toInt(),
                       r.value(QStringLiteral("fileName")).toString(), description);
        // Missing attributes are appended, and existing ones keep their stored values, even where
        // a rebuilt value would differ.
        for (const QJsonValue &m : wanted) {
            const QString attribute = m.toObject().value(QStringLiteral("attributeId")).toString();
            if (!hasAttribute(metadata, attribute))
                metadata.append(m);
        }
        r.insert(QStringLiteral("metadata"), metadata);
        resources.replace(i, r);
    }

    QJsonArray folders = library->value(QStringLiteral("folders")).toArray();
    // The asset folders and their two samples are added together, keyed on asset-main alone;
    // minutes 30 and 31 keep their times apart from the main samples, which start at 0.
    if (!hasId(folders, QStringLiteral("asset-main"))) {
        folders.append(folder(QStringLiteral("asset-main"), QStringLiteral("资产素材"), 4, kAssetRoot));
        folders.append(folder(QStringLiteral("asset-history"), QStringLiteral("历史资料"), 4, QStringLiteral("asset-main")));
        folders.append(folder(QStringLiteral("asset-archive"), QStringLiteral("归档"), 4, kAssetRoot));
        static const Sample kAssets[] = {
            {"res-asset-notes", "资产说明", 4, "asset-main", "", 0, "资产库的说明文档。"},
            {"res-asset-bars", "资产彩条", 3, "asset-history", "bar", 0, "资产库里的一张彩条图。"},
        };
        int minute = 30;
        for (const Sample &s : kAssets) {
            QJsonObject record;
            if (!makeSample(dataDir, s, minute++, userId, &record, error))
                return false;
            resources.append(record);
        }
    }

    QJsonObject catalogue = library->value(QStringLiteral("catalogue")).toObject();
    for (auto it = catalogue.begin(); it != catalogue.end(); ++it) {
        QJsonObject data = it.value().toObject();
        QJsonArray faces = data.value(QStringLiteral("faceInfo")).toArray();
        for (int i = 0; i < faces.size(); ++i) {
            QJsonObject face = faces.at(i).toObject();
            // A face with no imageUrl gets an empty string stored, since portIndependent returns
            // the empty text unchanged.
            face.insert(QStringLiteral("imageUrl"), portIndependent(face.value(QStringLiteral("imageUrl")).toString()));
            faces.replace(i, face);
        }
        data.insert(QStringLiteral("faceInfo"), faces);
        // A channel logo among the texts of the first span, for the logo list.
        QJsonArray ocr = data.value(QStringLiteral("ocrInfo")).toArray();
        // Only the first span of res-clip-city is checked, and it is left alone if any of its
        // texts is already of type tv_logos or logos.
        if (it.key() == QLatin1String("res-clip-city") && !ocr.isEmpty()) {
            QJsonObject span = ocr.first().toObject();
            QJsonArray details = span.value(QStringLiteral("ocrDetails")).toArray();
            bool hasLogo = false;
            int next = 0;
            for (const QJsonValue &d : details) {
                const QString type = d.toObject().value(QStringLiteral("type")).toString();
                hasLogo = hasLogo || type == QLatin1String("tv_logos") || type == QLatin1String("logos");
                // The new text takes the next free index: with indices 0 and 1 present, next
                // becomes 2.
                next = qMax(next, d.toObject().value(QStringLiteral("index")).toInt() + 1);
            }
            if (!hasLogo) {
                details.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("tv_logos")},
                                           {QStringLiteral("content"), QStringLiteral("示例台")},
                                           {QStringLiteral("index"), next}});
                span.insert(QStringLiteral("ocrDetails"), details);
                ocr.replace(0, span);
                data.insert(QStringLiteral("ocrInfo"), ocr);
            }
        }
        // Writes the changed entry back through the iterator so the catalogue copy holds it.
        it.value() = data;
    }

    library->insert(QStringLiteral("resources"), resources);
    library->insert(QStringLiteral("folders"), folders);
    library->insert(QStringLiteral("catalogue"), catalogue);
    // Marks the library as current, so a later ensure skips the upgrade.
    library->insert(QStringLiteral("format"), kFormat);
    return true;
}

} // namespace

bool hasAttribute(const QJsonArray &metadata, const QString &attributeId)
{
    for (const QJsonValue &m : metadata) {
        if (m.toObject().value(QStringLiteral("attributeId")).toString() == attributeId)
            return true;
    }
    return false;
}

void setAttribute(QJsonArray *metadata, const QString &attributeId, const QJsonValue &value)
{
    const QJsonObject entry{{QStringLiteral("attributeId"), attributeId}, {QStringLiteral("value"), value}};
    // Replaces the first entry with the same attributeId, otherwise appends one, so repeated calls
    // keep a single entry per id.
    for (int i = 0; i < metadata->size(); ++i) {
        if (metadata->at(i).toObject().value(QStringLiteral("attributeId")).toString() == attributeId) {
            metadata->replace(i, entry);
            return;
        }
    }
    metadata->append(entry);
}

QJsonArray metadataOf(const QString &name, int type, const QString &fileName, const QString &description)
{
    QJsonArray metadata;
    // The description attribute is left out when the description is empty; the title attribute is
    // always set.
    if (!description.isEmpty())
        setAttribute(&metadata, QStringLiteral("描述"), description);
    setAttribute(&metadata, QStringLiteral("正题名"), name);
    // The format comes from the file suffix in upper case. Audio records it as an audio coding,
    // with WAV shown as PCM. Pictures record it as a picture format. Any other type records it as
    // a file format, e.g. "MOV" for res-clip-city.mov, and only when a suffix exists.
    const QString suffix = QFileInfo(fileName).suffix().toUpper();
    if (type == 1)
        setAttribute(&metadata, QStringLiteral("音频编码格式"), suffix == QLatin1String("WAV") ? QStringLiteral("PCM") : suffix);
    else if (type == 3)
        setAttribute(&metadata, QStringLiteral("图片格式"), suffix);
    else if (!suffix.isEmpty())
        setAttribute(&metadata, QStringLiteral("文件格式"), suffix);
    return metadata;
}

QJsonObject resourceRecord(const Resource &r)
{
    // Duration and outpoint are both the frame count, with inpoint 0, so the whole media is
    // selected. The size is stored as a double because JSON numbers are doubles, and the metadata
    // is rebuilt from the name, type, file name and description.
    QJsonObject record{{QStringLiteral("id"), r.id},
                       {QStringLiteral("name"), r.name},
                       {QStringLiteral("type"), r.type},
                       {QStringLiteral("folderId"), r.folderId},
                       {QStringLiteral("created"), r.created},
                       {QStringLiteral("ccid"), r.ccid},
                       {QStringLiteral("creatorId"), r.creatorId},
                       {QStringLiteral("creatorName"), r.creatorName},
                       {QStringLiteral("duration"), r.frames},
                       {QStringLiteral("inpoint"), 0},
                       {QStringLiteral("outpoint"), r.frames},
                       {QStringLiteral("fileName"), r.fileName},
                       {QStringLiteral("fileSize"), double(r.fileSize)},
                       {QStringLiteral("width"), r.width},
                       {QStringLiteral("height"), r.height},
                       {QStringLiteral("status"), r.status},
                       {QStringLiteral("metadata"), metadataOf(r.name, r.type, r.fileName, r.description)}};
    // readyAt is written only for resources that were still processing.
    if (r.readyAt > 0)
        record.insert(QStringLiteral("readyAt"), double(r.readyAt));
    return record;
}

QString mediaDir(const QString &dataDir, const QString &resourceId)
{
    // For example, data folder "/data" and id "res-pic-mine" give "/data/media/res-pic-mine".
    return dataDir + QStringLiteral("/media/") + resourceId;
}

bool load(const QString &dataDir, QJsonObject *library, QString *error)
{
    *library = QJsonObject();
    QFile file(dataDir + QLatin1Char('/') + kLibraryFile);
    // A missing file is a success with an empty object, which ensure takes as a request to build a
    // new library; *library was cleared above, so every failure also leaves it empty.
    if (!file.exists())
        return true;
    const QString where = QDir::toNativeSeparators(file.fileName()) + QStringLiteral(": ");
    const QString kept = QStringLiteral(" (the file is left as it is)");
    if (!file.open(QIODevice::ReadOnly)) {
        *error = where + QStringLiteral("cannot be read: ") + file.errorString() + kept;
        return false;
    }
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parse);
    if (parse.error != QJsonParseError::NoError) {
        *error = where + QStringLiteral("not valid JSON: %1 at byte %2").arg(parse.errorString()).arg(parse.offset)
                 + kept;
        return false;
    }
    if (!document.isObject()) {
        *error = where + QStringLiteral("holds a JSON %1, not a library object")
                             .arg(document.isArray() ? QStringLiteral("array") : QStringLiteral("value"))
                 + kept;
        return false;
    }
    // A file must name a user with a non-empty id, because the user's id is needed when samples
    // are made and upgraded.
    if (document.object().value(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toString().isEmpty()) {
        *error = where + QStringLiteral("holds no library: it names no user") + kept;
        return false;
    }
    *library = document.object();
    return true;
}

bool save(const QString &dataDir, const QJsonObject &library)
{
    // Written indented, through writeFile, so a failed save leaves the previous file in place.
    return writeFile(dataDir + QLatin1Char('/') + kLibraryFile, QJsonDocument(library).toJson(QJsonDocument::Indented));
}

bool ensure(const QString &dataDir, QString *error)
{
    QJsonObject existing;
    if (!load(dataDir, &existing, error))
        return false;
    if (!existing.isEmpty()) {
        // A missing "format" reads as 0, so a library of the first format always goes through
        // upgrade.
        if (existing.value(QStringLiteral("format")).toInt() >= kFormat)
            return true;
        // The asset samples that upgrade may make need the media folder.
        QDir().mkpath(dataDir + QStringLiteral("/media"));
        if (!upgrade(dataDir, &existing, error))
            return false;
        if (!save(dataDir, existing)) {
            *error = QStringLiteral("cannot write ") + dataDir + QLatin1Char('/') + kLibraryFile;
            return false;
        }
        return true;
    }
    // New libraries also get an uploads folder; either mkpath failing stops the build before
    // anything is rendered.
    if (!QDir().mkpath(dataDir + QStringLiteral("/media")) || !QDir().mkpath(dataDir + QStringLiteral("/uploads"))) {
        *error = QStringLiteral("cannot create the data folder ") + dataDir;
        return false;
    }

    const QString userId = QStringLiteral("sample");
    // Top-level folders hang off the fixed public and group domain ids, and the personal folder
    // hangs off the user's id.
    const QJsonArray folders{
        folder(QStringLiteral("pub-news"), QStringLiteral("新闻素材"), 0, QStringLiteral("_PUBLIC_DOMAIN_")),
        folder(QStringLiteral("pub-sports"), QStringLiteral("体育"), 0, QStringLiteral("pub-news")),
        folder(QStringLiteral("pub-promo"), QStringLiteral("宣传片"), 0, QStringLiteral("_PUBLIC_DOMAIN_")),
        folder(QStringLiteral("proj-doc"), QStringLiteral("纪录片项目"), 1, QStringLiteral("_GROUP_DOMAIN_"),
               QStringLiteral("group-doc")),
        folder(QStringLiteral("proj-doc-interviews"), QStringLiteral("采访"), 1, QStringLiteral("proj-doc"),
               QStringLiteral("group-doc")),
        folder(QStringLiteral("per-mine"), QStringLiteral("我的素材"), 2, userId),
    };

    static const Sample kSamples[] = {
        {"res-clip-city", "城市晨景", 0, "pub-news", "ball", 6, "清晨的城市街景，带字幕与人物。"},
        {"res-clip-bars", "彩条测试", 0, "pub-sports", "smpte", 3, "演播室彩条与测试音。", true},
        {"res-audio-talk", "采访录音", 1, "proj-doc-interviews", "", 4, "一段采访录音。"},
        {"res-pic-studio", "演播室", 3, "pub-promo", "smpte100", 0, "演播室全景。"},
        {"res-pic-mine", "外景照片", 3, "per-mine", "pinwheel", 0, "外景拍摄的照片。"},
        {"res-doc-notes", "节目说明", 4, "proj-doc", "", 0, "纪录片的节目说明。"},
        {"res-clip-snow", "雪景", 0, "per-mine", "snow", 4, "雪花飘落。"},
    };

    QJsonArray resources;
    // Samples get minutes 0 to 6 in table order, which fixes their creation times.
    int minute = 0;
    for (const Sample &s : kSamples) {
        QJsonObject record;
        if (!makeSample(dataDir, s, minute++, userId, &record, error))
            return false;
        resources.append(record);
    }
    // Speech, faces and on-screen text of the first clip; times in milliseconds, faces in frames.
    const QJsonObject catalogue{
        {QStringLiteral("res-clip-city"),
         QJsonObject{
             {QStringLiteral("voiceInfo"),
              QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("voice-1")},
                                     {QStringLiteral("inPoint"), 0},
                                     {QStringLiteral("outPoint"), 2400},
                                     {QStringLiteral("content"), QStringLiteral("早上好，这里是城市晨景。")},
                                     {QStringLiteral("language"), QStringLiteral("cn")}},
                         QJsonObject{{QStringLiteral("id"), QStringLiteral("voice-2")},
                                     {QStringLiteral("inPoint"), 2400},
                                     {QStringLiteral("outPoint"), 5600},
                                     {QStringLiteral("content"), QStringLiteral("街道渐渐热闹起来。")},
                                     {QStringLiteral("language"), QStringLiteral("cn")}}}},
             {QStringLiteral("faceInfo"),
              QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("face-1")},
                                     {QStringLiteral("faceId"), QStringLiteral("person-1")},
                                     {QStringLiteral("faceName"), QStringLiteral("张三")},
                                     {QStringLiteral("groupType"), 0},
                                     {QStringLiteral("imageUrl"), QStringLiteral("/media/res-clip-city/thumb.png")},
                                     {QStringLiteral("faceDetails"),
                                      QJsonArray{QJsonObject{{QStringLiteral("startFrame"), 25},
                                                             {QStringLiteral("endFrame"), 100}},
                                                 QJsonObject{{QStringLiteral("startFrame"), 125},
                                                             {QStringLiteral("endFrame"), 140}}}},
                                     {QStringLiteral("resourceId"), QStringLiteral("res-clip-city")},
                                     {QStringLiteral("rootId"), QStringLiteral("res-clip-city")},
                                     {QStringLiteral("score"), 92},
                                     {QStringLiteral("sumDuration"), 3000},
                                     {QStringLiteral("version"), 0}}}},
             {QStringLiteral("ocrInfo"),
              QJsonArray{QJsonObject{
                  {QStringLiteral("id"), QStringLiteral("ocr-1")},
                  {QStringLiteral("inPoint"), 0},
                  {QStringLiteral("outPoint"), 3000},
                  {QStringLiteral("ocrDetails"),
                   QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("titles")},
                                          {QStringLiteral("content"), QStringLiteral("城市晨景")},
                                          {QStringLiteral("index"), 0}},
                              QJsonObject{{QStringLiteral("type"), QStringLiteral("banner")},
                                          {QStringLiteral("content"), QStringLiteral("早间新闻")},
                                          {QStringLiteral("index"), 1}}}}}}}}}};

    QJsonObject library{
        {QStringLiteral("tenantId"), QStringLiteral("sample-org")},
        {QStringLiteral("user"),
         QJsonObject{{QStringLiteral("id"), userId},
                     {QStringLiteral("userName"), QStringLiteral("sample")},
                     {QStringLiteral("trueName"), QStringLiteral("示例用户")},
                     // The portal password of the sample user, made here so no build holds one.
                     {QStringLiteral("password"), randomText(12)}}},
        {QStringLiteral("privileges"),
         QJsonArray{QStringLiteral("PID_RESOURCE_VIEW"), QStringLiteral("PID_DOWNLOAD"),
                    QStringLiteral("PID_RESOURCE_OPERATER"), QStringLiteral("PID_RESOURCE_ADMIN"),
                    QStringLiteral("PID_RESOURCE_OPERATERNOR"), QStringLiteral("PID_RESOURCE_OPERATERNORPLUS"),
                    QStringLiteral("PID_APP_DRAG"), QStringLiteral("PID_RESOURCE_COPY"),
                    QStringLiteral("PID_RESOURCE_MOVE")}},
        {QStringLiteral("folders"), folders},
        {QStringLiteral("resources"), resources},
        {QStringLiteral("catalogue"), catalogue},
        {QStringLiteral("downloadTasks"), QJsonObject()},
    };
    // The parts a later format added are made the same way for a new library as for an old one.
    if (!upgrade(dataDir, &library, error))
        return false;
    // Counted from when the library is ready, so the first start shows the processing one.
    QJsonArray made = library.value(QStringLiteral("resources")).toArray();
    for (int i = 0; i < made.size(); ++i) {
        QJsonObject r = made.at(i).toObject();
        // Only the processing sample carries readyAt; 90000 ms puts its ready time 90 seconds
        // after the media have all been made.
        if (r.contains(QStringLiteral("readyAt")))
            r.insert(QStringLiteral("readyAt"), double(QDateTime::currentMSecsSinceEpoch() + 90000));
        made.replace(i, r);
    }
    library.insert(QStringLiteral("resources"), made);
    // The file is written last, so a failure earlier leaves no library file, and the next ensure
    // builds it again.
    if (!save(dataDir, library)) {
        *error = QStringLiteral("cannot write ") + dataDir + QLatin1Char('/') + kLibraryFile;
        return false;
    }
    return true;
}

} // namespace SampleLibrary
