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

namespace SampleLibrary {

namespace {

constexpr int kRate = 25;

QString randomText(int length)
{
    static const char kChars[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString out;
    for (int i = 0; i < length; ++i)
        out += QLatin1Char(kChars[QRandomGenerator::global()->bounded(int(sizeof kChars) - 1)]);
    return out;
}

bool gst(const QStringList &pipeline, QString *error)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
    if (program.isEmpty()) {
        *error = QStringLiteral("gst-launch-1.0 is not installed (scripts/setup installs it)");
        return false;
    }
    QProcess process;
    process.start(program, QStringList{QStringLiteral("-q")} + pipeline);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QStringLiteral("gst-launch-1.0 failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
        return false;
    }
    return true;
}

QStringList split(const char *text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// A clip of frames at 25 fps with a tone, as QuickTime with JPEG pictures and PCM sound.
bool makeClip(const QString &path, const QString &pattern, int frames, QString *error)
{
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
    return gst(split("videotestsrc num-buffers=1")
                   + QStringList{QStringLiteral("pattern=") + pattern, QStringLiteral("!"),
                                 QStringLiteral("video/x-raw,width=%1,height=%2").arg(width).arg(height)}
                   + split("! pngenc ! filesink") + QStringList{QStringLiteral("location=") + path},
               error);
}

bool makeTone(const QString &path, int seconds, QString *error)
{
    return gst(split("audiotestsrc wave=sine freq=330 samplesperbuffer=4410")
                   + QStringList{QStringLiteral("num-buffers=%1").arg(seconds * 10)}
                   + split("! audio/x-raw,format=S16LE,rate=44100,channels=2 ! wavenc ! filesink")
                   + QStringList{QStringLiteral("location=") + path},
               error);
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

QJsonObject folder(const QString &id, const QString &name, int domainType, const QString &parentId,
                   const QString &groupId = QString())
{
    QJsonObject f{{QStringLiteral("id"), id},
                  {QStringLiteral("name"), name},
                  {QStringLiteral("domainType"), domainType},
                  {QStringLiteral("parentId"), parentId},
                  {QStringLiteral("created"), QStringLiteral("2026-03-02 09:00:00")}};
    if (!groupId.isEmpty()) {
        f.insert(QStringLiteral("groupId"), groupId);
        f.insert(QStringLiteral("groupType"), 2);
    }
    return f;
}

struct Sample
{
    const char *id;
    const char *name;
    int type; // 0 video, 1 audio, 3 picture, 4 document
    const char *folderId;
    const char *pattern;
    int seconds;
    const char *description;
};

} // namespace

QJsonObject resourceRecord(const Resource &r)
{
    QJsonArray metadata;
    if (!r.description.isEmpty())
        metadata.append(QJsonObject{{QStringLiteral("attributeId"), QStringLiteral("描述")},
                                    {QStringLiteral("value"), r.description}});
    return QJsonObject{{QStringLiteral("id"), r.id},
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
                       {QStringLiteral("metadata"), metadata}};
}

QString mediaDir(const QString &dataDir, const QString &resourceId)
{
    return dataDir + QStringLiteral("/media/") + resourceId;
}

QJsonObject load(const QString &dataDir)
{
    QFile file(dataDir + QLatin1Char('/') + kLibraryFile);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool save(const QString &dataDir, const QJsonObject &library)
{
    return writeFile(dataDir + QLatin1Char('/') + kLibraryFile, QJsonDocument(library).toJson(QJsonDocument::Indented));
}

bool ensure(const QString &dataDir, QString *error)
{
    if (!load(dataDir).isEmpty())
        return true;
    if (!QDir().mkpath(dataDir + QStringLiteral("/media")) || !QDir().mkpath(dataDir + QStringLiteral("/uploads"))) {
        *error = QStringLiteral("cannot create the data folder ") + dataDir;
        return false;
    }

    const QString userId = QStringLiteral("sample");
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
        {"res-clip-bars", "彩条测试", 0, "pub-sports", "smpte", 3, "演播室彩条与测试音。"},
        {"res-audio-talk", "采访录音", 1, "proj-doc-interviews", "", 4, "一段采访录音。"},
        {"res-pic-studio", "演播室", 3, "pub-promo", "smpte100", 0, "演播室全景。"},
        {"res-pic-mine", "外景照片", 3, "per-mine", "pinwheel", 0, "外景拍摄的照片。"},
        {"res-doc-notes", "节目说明", 4, "proj-doc", "", 0, "纪录片的节目说明。"},
        {"res-clip-snow", "雪景", 0, "per-mine", "snow", 4, "雪花飘落。"},
    };

    QJsonArray resources;
    int minute = 0;
    for (const Sample &s : kSamples) {
        const QString id = QString::fromLatin1(s.id);
        const QString dir = mediaDir(dataDir, id);
        QDir().mkpath(dir);
        QString fileName;
        int width = 0;
        int height = 0;
        int frames = 0;
        bool ok = true;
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
                 && QFile::copy(dir + QLatin1Char('/') + fileName, dir + QStringLiteral("/thumb.png"));
            break;
        default:
            fileName = id + QStringLiteral(".txt");
            ok = writeFile(dir + QLatin1Char('/') + fileName,
                           QStringLiteral("%1\n\n%2\n").arg(QString::fromUtf8(s.name), QString::fromUtf8(s.description))
                               .toUtf8());
            break;
        }
        if (!ok)
            return false;
        Resource r;
        r.id = id;
        r.name = QString::fromUtf8(s.name);
        r.type = s.type;
        r.folderId = QString::fromLatin1(s.folderId);
        r.created = QStringLiteral("2026-03-02 10:%1:00").arg(minute++, 2, 10, QLatin1Char('0'));
        r.creatorId = userId;
        r.creatorName = QStringLiteral("示例用户");
        r.fileName = fileName;
        r.fileSize = QFileInfo(dir + QLatin1Char('/') + fileName).size();
        r.frames = frames;
        r.width = width;
        r.height = height;
        r.description = QString::fromUtf8(s.description);
        resources.append(resourceRecord(r));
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
                                                             {QStringLiteral("endFrame"), 100}}}},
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

    const QJsonObject library{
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
    if (!save(dataDir, library)) {
        *error = QStringLiteral("cannot write ") + dataDir + QLatin1Char('/') + kLibraryFile;
        return false;
    }
    return true;
}

} // namespace SampleLibrary
