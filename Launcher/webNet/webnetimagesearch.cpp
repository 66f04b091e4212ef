/*
 * Starts the platform's picture searches and the follow-up searches that find, for each matched
 * resource, the shots at one time point. imageSearchResource and faceSearchResource post the
 * picture data with only isAssetLib as context. imageSearchKeyFrame turns an image-search result
 * object keyed by resource id into one condition group per usable key frame, and faceFirstPoint
 * posts a face-search result to ask for first face points. faceSearchKeyFrame builds the same kind
 * of groups from an object mapping resource ids to first points, reading isAssetLib from a context
 * shaped like the one faceFirstPoint sends; both key-frame searches share keyFrameSearchBody and
 * the same search endpoint.
 */
#include "webnet.h"

#include "listingutil.h"

#include <QDebug>
#include <QJsonArray>

using namespace listingutil;

namespace {

// The shots of one resource that start and end at its key frame.
QJsonObject keyFrameGroup(const QString &resourceId, double keyFrame)
{
    return QJsonObject{
        {QStringLiteral("conditions"),
         QJsonArray{condition(QStringLiteral("ROOTID"), 5, resourceId),
                    condition(QStringLiteral("INPOINT"), 7, keyFrame),
                    condition(QStringLiteral("OUTPOINT"), 6, keyFrame)}},
        {QStringLiteral("logic"), 1},
    };
}

// One search for the first limit hits from offset 0, restricted by a CCTYPE condition. The groups
// sit one level down, inside a single outer conditionGroups entry.
QString keyFrameSearchBody(const QJsonArray &groups, int limit)
{
    return WebNet::jsonText(QJsonObject{
        {QStringLiteral("tenantId"), loginTenantId()},
        {QStringLiteral("userId"), loginUserId()},
        {QStringLiteral("start"), 0},
        {QStringLiteral("limit"), limit},
        {QStringLiteral("logRecord"), false},
        {QStringLiteral("needAllBasicInfo"), false},
        {QStringLiteral("onlySearchPublishObject"), false},
        {QStringLiteral("orderBy"), QStringLiteral("created desc")},
        {QStringLiteral("conditions"),
         QJsonArray{condition(QStringLiteral("CCTYPE"), 5, QStringLiteral("镜头,画面"))}},
        {QStringLiteral("conditionGroups"), QJsonArray{QJsonObject{{QStringLiteral("conditionGroups"), groups}}}},
    });
}

// The picture data goes out as given; no data-URL prefix is removed here.
QString pictureBody(const QString &picData)
{
    return WebNet::jsonText(QJsonObject{
        {QStringLiteral("tenantId"), loginTenantId()},
        {QStringLiteral("userId"), loginUserId()},
        {QStringLiteral("imageData"), picData},
    });
}

} // namespace

void WebNet::imageSearchResource(QString picData, bool isAssetLib)
{
    const QString body = pictureBody(picData);
    qDebug() << "searchResource param:" << body;
    startRequest(IMAGE_SEARCH_RESOURCE, Verb::PostJson,
                 platformUrl(QStringLiteral("%1/apiagentservice/image/searchResource")), body, new QVariant(isAssetLib),
                 60000);
}

void WebNet::faceSearchResource(QString picData, bool isAssetLib)
{
    const QString body = pictureBody(picData);
    qDebug() << "faceSearchResource param:" << body;
    startRequest(FACE_SEARCH_RESOURCE, Verb::PostJson, platformUrl(QStringLiteral("%1/apiagentservice/image/search")),
                 body, new QVariant(isAssetLib), 60000);
}

// Each entry of imgSearchRetObj is read as resource id → {keyframe: {that same id: [times…]}}, and
// only the first time is used. Entries with no keyframe object, no array under their own id, or a
// negative first time are skipped; if none is left, nothing is sent.
void WebNet::imageSearchKeyFrame(QString resIdList, QJsonObject imgSearchRetObj, bool isAssetLib)
{
    if (imgSearchRetObj.isEmpty()) {
        qWarning() << "imageSearchKeyFrame imgSearchRetObj isEmpty";
        return;
    }
    QJsonArray groups;
    for (auto it = imgSearchRetObj.constBegin(); it != imgSearchRetObj.constEnd(); ++it) {
        const QJsonObject keyFrames = it.value().toObject().value(QStringLiteral("keyframe")).toObject();
        if (keyFrames.isEmpty())
            continue;
        const QJsonArray frames = keyFrames.value(it.key()).toArray();
        if (frames.isEmpty())
            continue;
        // A non-numeric first element reads as 0 and is kept, since only negative times are
        // skipped.
        const double keyFrame = frames.first().toDouble();
        if (keyFrame < 0)
            continue;
        groups.append(keyFrameGroup(it.key(), keyFrame));
    }
    if (groups.isEmpty()) {
        qWarning() << "imageSearchKeyFrame conditionGroupsList isEmpty";
        return;
    }
    // The limit is the number of entries in the result object, skipped ones included, not the
    // number of groups.
    const QString body = keyFrameSearchBody(groups, imgSearchRetObj.size());
    qDebug() << "imageSearchKeyFrame param:" << body;
    // The whole result object travels in the context together with the id list.
    const QJsonObject context{
        {QStringLiteral("isAssetLib"), isAssetLib},
        {QStringLiteral("resIdList"), resIdList},
        {QStringLiteral("imgSearchRetObj"), imgSearchRetObj},
    };
    startRequest(IMAGE_SEARCH_KEY_FRAME, Verb::PostJson,
                 platformUrl(QStringLiteral("%1/resourcemanagerservice/api/search")), body, new QVariant(context),
                 60000);
}

// Posts the face-search result object itself as the body, and keeps it in the context with the
// ids.
void WebNet::faceFirstPoint(QString faceSearchResIds, QJsonObject faceSearchRetObj, bool isAssetLib)
{
    const QString body = jsonText(faceSearchRetObj);
    qDebug() << "faceFirstPoint param:" << body;
    const QJsonObject context{
        {QStringLiteral("isAssetLib"), isAssetLib},
        {QStringLiteral("faceSearchResIds"), faceSearchResIds},
        {QStringLiteral("faceSearchRetObj"), faceSearchRetObj},
    };
    startRequest(FACE_FIRST_POINT, Verb::PostJson,
                 platformUrl(QStringLiteral(
                     "%1/resourcemanagerservice/api/resource/intelcatalogdata/getResourceFaceFirstPoint")),
                 body, new QVariant(context), 60000);
}

void WebNet::faceSearchKeyFrame(QJsonObject faceFirstPointObj, QJsonObject faceFirstPointCtx, QString resIdList)
{
    const bool isAssetLib = faceFirstPointCtx.value(QStringLiteral("isAssetLib")).toBool();
    QJsonArray groups;
    for (auto it = faceFirstPointObj.constBegin(); it != faceFirstPointObj.constEnd(); ++it) {
        // A missing or non-numeric value reads as 0 and is kept; only a negative one is skipped.
        const double firstPoint = it.value().toDouble();
        if (firstPoint < 0)
            continue;
        groups.append(keyFrameGroup(it.key(), firstPoint));
    }
    if (groups.isEmpty()) {
        qWarning() << "faceSearchKeyFrame conditionGroupsList isEmpty";
        return;
    }
    // As in imageSearchKeyFrame, the limit counts every entry of the input object.
    const QString body = keyFrameSearchBody(groups, faceFirstPointObj.size());
    qDebug() << "faceSearchKeyFrame param:" << body;
    const QJsonObject context{{QStringLiteral("isAssetLib"), isAssetLib}, {QStringLiteral("resIdList"), resIdList}};
    startRequest(FACE_SEARCH_KEY_FRAME, Verb::PostJson,
                 platformUrl(QStringLiteral("%1/resourcemanagerservice/api/search")), body, new QVariant(context),
                 60000);
}
