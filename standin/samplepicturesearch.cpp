#include "sampleplatform.h"

#include "samplelibrary.h"
#include "sampleplatform_p.h"

#include <QImage>
#include <QJsonDocument>

#include <algorithm>

using namespace sampleutil;

namespace {

// An 8x8 average hash of a picture: one bit per cell brighter than the mean.
bool pictureHash(const QImage &picture, quint64 *hash)
{
    if (picture.isNull())
        return false;
    const QImage small = picture.convertToFormat(QImage::Format_Grayscale8)
                             .scaled(8, 8, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    int sum = 0;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x)
            sum += qGray(small.pixel(x, y));
    }
    *hash = 0;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            if (qGray(small.pixel(x, y)) * 64 > sum)
                *hash |= quint64(1) << (y * 8 + x);
        }
    }
    return true;
}

double similarity(quint64 a, quint64 b)
{
    return 1.0 - double(qPopulationCount(a ^ b)) / 64.0;
}

// A reply object whose members keep the given order (the client reads the ids in text order).
Reply orderedObject(const QList<QPair<QString, QJsonValue>> &members)
{
    QByteArray body = "{";
    for (const auto &member : members) {
        if (body.size() > 1)
            body += ',';
        body += QJsonDocument(QJsonArray{member.first}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
        body += ':';
        body += member.second.isObject() ? QJsonDocument(member.second.toObject()).toJson(QJsonDocument::Compact)
                                         : QJsonDocument(QJsonArray{member.second}).toJson(QJsonDocument::Compact)
                                               .mid(1).chopped(1);
    }
    body += '}';
    Reply reply;
    reply.body = body;
    return reply;
}

QString percentText(double value)
{
    return QString::number(value * 100, 'f', 1) + QLatin1Char('%');
}

} // namespace

// ------------------------------------------------------------------------------------------
// Picture and face search: resources ranked by how much their pictures resemble a picture.

QList<QPair<QString, double>> SamplePlatform::resemblingResources(const QByteArray &base64, bool faces) const
{
    QList<QPair<QString, double>> ranked;
    quint64 wanted = 0;
    if (!pictureHash(QImage::fromData(QByteArray::fromBase64(base64)), &wanted))
        return ranked;
    for (const QJsonValue &value : m_resources) {
        const QString id = value.toObject().value(QStringLiteral("id")).toString();
        // Pictures and clips by their key frame picture; faces by the pictures of the faces
        // recognised in them.
        QStringList pictures;
        if (faces) {
            for (const QJsonValue &face : m_catalogue.value(id).toObject().value(QStringLiteral("faceInfo")).toArray()) {
                const QString url = face.toObject().value(QStringLiteral("imageUrl")).toString();
                const QStringList parts = url.mid(int(qstrlen("/media/"))).split(QLatin1Char('/'));
                if (url.startsWith(QLatin1String("/media/")) && parts.size() == 2 && safeSegment(parts.at(0))
                    && safeSegment(parts.at(1)))
                    pictures << SampleLibrary::mediaDir(m_dataDir, parts.at(0)) + QLatin1Char('/') + parts.at(1);
            }
        } else {
            pictures << SampleLibrary::mediaDir(m_dataDir, id) + QStringLiteral("/thumb.png");
        }
        double best = -1;
        for (const QString &picture : pictures) {
            quint64 hash = 0;
            if (pictureHash(QImage(picture), &hash))
                best = qMax(best, similarity(wanted, hash));
        }
        if (best >= 0)
            ranked.append({id, best});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    // The closest few, as a similarity search answers.
    return ranked.mid(0, 5);
}

void SamplePlatform::addPictureSearchRoutes()
{
    // Picture search: the resources whose key frame picture resembles the picture, each with its
    // score and key frame; the client then asks for the key frames' shots.
    m_server.route("POST", QStringLiteral("/apiagentservice/image/searchResource"), [this](const Request &r) {
        QList<QPair<QString, QJsonValue>> found;
        for (const auto &hit : resemblingResources(bodyOf(r).value(QStringLiteral("imageData")).toString().toLatin1(), false)) {
            const double keyFrame = m_resources.at(resourceIndex(hit.first)).toObject().value(QStringLiteral("inpoint")).toDouble();
            found.append({hit.first, QJsonObject{{QStringLiteral("score"), percentText(hit.second)},
                                                 {QStringLiteral("keyframe"),
                                                  QJsonObject{{hit.first, QJsonArray{keyFrame}}}}}});
        }
        return orderedObject(found);
    });
    // Face search: the resources in which a face like the picture's was recognised; the client
    // hands the answer back to ask for the frame where each face first shows.
    m_server.route("POST", QStringLiteral("/apiagentservice/image/search"), [this](const Request &r) {
        QList<QPair<QString, QJsonValue>> found;
        for (const auto &hit : resemblingResources(bodyOf(r).value(QStringLiteral("imageData")).toString().toLatin1(), true))
            found.append({hit.first, QJsonObject{{QStringLiteral("score"), percentText(hit.second)}}});
        return orderedObject(found);
    });
    m_server.route("POST", QStringLiteral("/resourcemanagerservice/api/resource/intelcatalogdata/getResourceFaceFirstPoint"),
                   [this](const Request &r) {
                       QJsonObject firstPoints;
                       const QJsonObject asked = bodyOf(r);
                       for (auto it = asked.begin(); it != asked.end(); ++it) {
                           double first = -1;
                           for (const QJsonValue &face :
                                m_catalogue.value(it.key()).toObject().value(QStringLiteral("faceInfo")).toArray()) {
                               for (const QJsonValue &d : face.toObject().value(QStringLiteral("faceDetails")).toArray()) {
                                   const double start = d.toObject().value(QStringLiteral("startFrame")).toDouble();
                                   first = first < 0 ? start : qMin(first, start);
                               }
                           }
                           if (resourceIndex(it.key()) >= 0)
                               firstPoints.insert(it.key(), first);
                       }
                       return json(firstPoints);
                   });
}
