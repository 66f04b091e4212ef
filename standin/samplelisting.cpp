/*
 * Answers the platform's search endpoint from the sample library held in memory. search calls
 * settle, gathers the conditions of the body and its nested groups, and hands a request that asks
 * for shots by kind to keyFrames. Otherwise it turns each folder and resource into one item, keeps
 * those that pass every condition and the keyword, sorts them with folders first, and returns one
 * page of their list records. searchableText supplies the text a keyword is matched against,
 * drawing on the resource record and on the catalogue entry kept under the resource's id.
 */
#include "sampleplatform.h"

#include "sampleplatform_p.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

using namespace sampleutil;

namespace {

// Search conditions, gathered from the body and its nested groups.
void collectConditions(const QJsonObject &object, QList<QJsonObject> *out)
{
    // Conditions of this level come before those of its groups, depth first; a body with neither
    // key adds nothing, since a missing value reads as an empty array.
    for (const QJsonValue &c : object.value(QStringLiteral("conditions")).toArray())
        out->append(c.toObject());
    for (const QJsonValue &g : object.value(QStringLiteral("conditionGroups")).toArray())
        collectConditions(g.toObject(), out);
}

} // namespace

// ------------------------------------------------------------------------------------------
// Listing and search

void SamplePlatform::addListingRoutes()
{
    // Search is the only listing route with its own handler; the two sharing routes below are
    // given the fixed JSON text "{}".
    m_server.route("POST", QStringLiteral("/resourcemanagerservice/api/search"),
                   [this](const Request &r) { return search(r); });
    m_server.routeJson("POST", QStringLiteral("/resourcemanagerservice/api/resource/getAllShareByUser"), "{}");
    m_server.routeJson("POST", QStringLiteral("/resourcemanagerservice/api/resource/getGroupShareFolder"), "{}");
}

// A resource without a catalogue entry contributes only its name and metadata values; any missing
// array simply adds no parts.
QString SamplePlatform::searchableText(const QJsonObject &resource) const
{
    // The name, the catalogue values, and what was heard, read and recognised in the media.
    QStringList parts{resource.value(QStringLiteral("name")).toString()};
    for (const QJsonValue &m : resource.value(QStringLiteral("metadata")).toArray())
        parts << m.toObject().value(QStringLiteral("value")).toString();
    // The catalogue is keyed by resource id; each detail of each OCR span adds its own part.
    const QJsonObject data = m_catalogue.value(resource.value(QStringLiteral("id")).toString()).toObject();
    for (const QJsonValue &voice : data.value(QStringLiteral("voiceInfo")).toArray())
        parts << voice.toObject().value(QStringLiteral("content")).toString();
    for (const QJsonValue &span : data.value(QStringLiteral("ocrInfo")).toArray()) {
        for (const QJsonValue &detail : span.toObject().value(QStringLiteral("ocrDetails")).toArray())
            parts << detail.toObject().value(QStringLiteral("content")).toString();
    }
    for (const QJsonValue &face : data.value(QStringLiteral("faceInfo")).toArray())
        parts << face.toObject().value(QStringLiteral("faceName")).toString();
    return parts.join(QLatin1Char('\n'));
}

FakePlatformServer::Reply SamplePlatform::search(const Request &request)
{
    settle();
    const QJsonObject body = bodyOf(request);
    QList<QJsonObject> conditions;
    collectConditions(body, &conditions);
    // Shots asked for by kind (listings only leave kinds out): a key-frame search.
    for (const QJsonObject &c : conditions) {
        // The first CCTYPE condition with operator "5" hands the whole request to keyFrames; none
        // of the other conditions are applied then.
        if (c.value(QStringLiteral("id")).toString() == QLatin1String("CCTYPE") && text(c, "operator") == QLatin1String("5"))
            return keyFrames(body);
    }
    // This keyword can be replaced inside matches by the value of a CONTENT or TAGUNION condition,
    // because the lambda captures it by reference.
    QString keyword = body.value(QStringLiteral("queryVectorTextValue")).toString().trimmed();

    // One row of the search, built alike for folders and resources so that the filtering and
    // sorting below treat both the same way.
    struct Item
    {
        QString id;
        QString parentId;
        int type;
        QString name;
        QString created;
        // The list record returned on the page; the other fields exist only for filtering and
        // sorting.
        QJsonObject record;
        QString domainId;
        QString text; // what a keyword is looked for in
    };
    QList<Item> items;
    // Folders get kind 7, which the sort uses to put them first; their name is their only
    // searchable text, and their domain comes from their own id.
    for (const QJsonValue &value : m_folders) {
        const QJsonObject f = value.toObject();
        items.append({f.value(QStringLiteral("id")).toString(), f.value(QStringLiteral("parentId")).toString(), 7,
                      f.value(QStringLiteral("name")).toString(), f.value(QStringLiteral("created")).toString(),
                      folderListItem(f), domainIdOf(f.value(QStringLiteral("id")).toString()),
                      f.value(QStringLiteral("name")).toString()});
    }
    // A resource's domain is that of the folder holding it.
    for (const QJsonValue &value : m_resources) {
        const QJsonObject r = value.toObject();
        items.append({r.value(QStringLiteral("id")).toString(), r.value(QStringLiteral("folderId")).toString(),
                      r.value(QStringLiteral("type")).toInt(), r.value(QStringLiteral("name")).toString(),
                      r.value(QStringLiteral("created")).toString(), listItem(r),
                      domainIdOf(r.value(QStringLiteral("folderId")).toString()), searchableText(r)});
    }

    // A space's id names its folders: "D_<id>" a project's top folder, the personal space the
    // user's own folder.
    auto folderOf = [this](const QString &id) {
        if (id == kPersonDomain)
            return userId();
        // "D_x" stands for folder x only when that folder exists: "D_p1" gives "p1" if p1 is a
        // known folder, and otherwise stays "D_p1".
        if (id.startsWith(QLatin1String("D_")) && folderIndex(id.mid(2)) >= 0)
            return id.mid(2);
        return id;
    };
    auto matches = [&](const Item &item) {
        // All conditions must hold; operator "1" negates the one it belongs to.
        for (const QJsonObject &c : conditions) {
            const QString id = c.value(QStringLiteral("id")).toString();
            const QString op = text(c, "operator");
            const QString value = text(c, "value");
            const QStringList values = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
            const bool negate = op == QLatin1String("1");
            bool hit = true;
            // A text condition sets the keyword instead of filtering; when several appear, the
            // last one reached wins.
            if (id == QLatin1String("CONTENT") || id == QLatin1String("TAGUNION")) {
                keyword = value.trimmed();
                continue;
            } else if (id == QLatin1String("FOLDERID")) {
                // A space's own listing holds its top folders; a project space is its folder.
                hit = std::any_of(values.cbegin(), values.cend(), [&](const QString &v) {
                    // A "D_" value matches the folder it names, any other value matches the direct
                    // children of its folder: "D_p1" lists p1 itself, "p1" lists what p1 holds.
                    if (v.startsWith(QLatin1String("D_")))
                        return folderOf(v) == item.id;
                    return folderOf(v) == item.parentId;
                });
            } else if (id == QLatin1String("FULLPATH")) {
                hit = std::any_of(values.cbegin(), values.cend(), [&](const QString &v) {
                    // _GLOBAL_DOMAIN_ lets every item through; otherwise an item passes when its
                    // parent is below the named folder, or when it is the project folder named by
                    // a "D_" value.
                    return v == QLatin1String("_GLOBAL_DOMAIN_") || isBelow(item.parentId, folderOf(v))
                           || (v.startsWith(QLatin1String("D_")) && folderOf(v) == item.id);
                });
            } else if (id == QLatin1String("DOMAINID")) {
                // Exact membership; a condition whose value is empty after splitting lets nothing
                // through.
                hit = values.contains(item.domainId);
            } else if (id == QLatin1String("TYPE") || id == QLatin1String("type")) {
                // Kind 0 is the video-and-audio kind: it takes audio (1) too.
                hit = values.contains(QString::number(item.type))
                      || (item.type == 1 && values.contains(QStringLiteral("0")));
            } else if (id == QLatin1String("ID") || id == QLatin1String("RESOURCEID")) {
                // Ids are compared exactly against the comma-separated list.
                hit = values.contains(item.id);
            } else {
                // Catalogue kinds this library does not use.
                continue;
            }
            // A plain condition needs a hit and a negated one needs a miss, so equal values reject
            // the item.
            if (hit == negate)
                return false;
        }
        // A substring match in either case; with no keyword, every item that passed the conditions
        // is kept.
        return keyword.isEmpty() || item.text.contains(keyword, Qt::CaseInsensitive);
    };

    QList<Item> found;
    for (const Item &item : items) {
        if (matches(item))
            found.append(item);
    }
    // Folders first; then by name or by time as asked. Views and downloads are not counted
    // here, so those orders (and similarity) fall back to the newest first.
    const QString orderBy = body.value(QStringLiteral("orderBy")).toString().trimmed();
    // "NAME asc" sorts by name ascending; anything else sorts by creation text, and anything not
    // ending in " asc" is descending.
    const bool byName = orderBy.startsWith(QLatin1String("NAME"), Qt::CaseInsensitive);
    const bool ascending = orderBy.endsWith(QLatin1String(" asc"), Qt::CaseInsensitive);
    // In numeric mode, "片段2" sorts before "片段10".
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    collator.setNumericMode(true);
    // A stable sort keeps the library order (folders, then resources) among items that compare
    // equal.
    std::stable_sort(found.begin(), found.end(), [&](const Item &a, const Item &b) {
        if ((a.type == 7) != (b.type == 7))
            return a.type == 7;
        // Creation strings are compared as text, which follows time for the yyyy-MM-dd hh:mm:ss
        // form.
        const int order = byName ? collator.compare(a.name, b.name) : QString::compare(a.created, b.created);
        return ascending ? order < 0 : order > 0;
    });
    // The limit defaults to 42 and is at least 1. With 100 found, start 84 and limit 42, the page
    // holds items 84 to 99, currentPage is 2 and totalPage is 3.
    const int limit = qMax(1, body.value(QStringLiteral("limit")).toInt(42));
    const int start = qMax(0, body.value(QStringLiteral("start")).toInt());
    QJsonArray page;
    for (int i = start; i < found.size() && i < start + limit; ++i)
        page.append(found.at(i).record);
    return json(QJsonObject{{QStringLiteral("commonResponse"), QJsonObject{{QStringLiteral("success"), true}}},
                            {QStringLiteral("currentPage"), start / limit},
                            {QStringLiteral("totalPage"), (int(found.size()) + limit - 1) / limit},
                            {QStringLiteral("totalCount"), int(found.size())},
                            {QStringLiteral("itemList"), page}});
}

// Each inner group of each outer group asks for one shot: ROOTID names the resource and INPOINT
// the frame, and the last value of each wins.
FakePlatformServer::Reply SamplePlatform::keyFrames(const QJsonObject &body)
{
    QJsonArray shots;
    for (const QJsonValue &outer : body.value(QStringLiteral("conditionGroups")).toArray()) {
        for (const QJsonValue &group : outer.toObject().value(QStringLiteral("conditionGroups")).toArray()) {
            QString rootId;
            double frame = 0;
            for (const QJsonValue &c : group.toObject().value(QStringLiteral("conditions")).toArray()) {
                const QJsonObject condition = c.toObject();
                const QString id = condition.value(QStringLiteral("id")).toString();
                if (id == QLatin1String("ROOTID"))
                    rootId = text(condition, "value");
                else if (id == QLatin1String("INPOINT"))
                    frame = condition.value(QStringLiteral("value")).toDouble();
            }
            const int i = resourceIndex(rootId);
            // A group naming no known resource adds no shot and causes no error.
            if (i < 0)
                continue;
            // The shot's picture is the resource's own key frame picture.
            QJsonObject shot = listItem(m_resources.at(i).toObject());
            // The frame is truncated for the id only: 12.7 gives "shot-r1-12" while inpoint stays
            // 12.7.
            shot.insert(QStringLiteral("id"), QStringLiteral("shot-%1-%2").arg(rootId).arg(qint64(frame)));
            shot.insert(QStringLiteral("rootId"), rootId);
            shot.insert(QStringLiteral("ccType"), QStringLiteral("镜头"));
            shot.insert(QStringLiteral("inpoint"), frame);
            shot.insert(QStringLiteral("outpoint"), frame);
            shots.append(shot);
        }
    }
    // All shots come back on one page; start and limit are not applied here.
    return json(QJsonObject{{QStringLiteral("commonResponse"), QJsonObject{{QStringLiteral("success"), true}}},
                            {QStringLiteral("currentPage"), 0},
                            {QStringLiteral("totalPage"), shots.isEmpty() ? 0 : 1},
                            {QStringLiteral("totalCount"), int(shots.size())},
                            {QStringLiteral("itemList"), shots}});
}
