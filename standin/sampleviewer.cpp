/*
 * Answers the viewer. It builds resource details on top of list items and serves the catalogue
 * data (faces, speech, on-screen texts) kept per resource in m_catalogue. It also applies edits
 * that remove or change catalogue entries, and writes of catalogue values into a resource's
 * metadata. portablePicture stores face picture URLs as server paths, and catalogueOf makes them
 * absolute again with the current baseUrl, so they keep working after a restart on another port.
 */
#include "sampleplatform.h"

#include "sampleplatform_p.h"

#include <QUrl>

using namespace sampleutil;

namespace {

// Returns the position of the first entry whose "id" reads as the given text, or -1. The
// comparison goes through text(), so numeric ids match too.
int indexOfId(const QJsonArray &entries, const QString &id)
{
    for (int i = 0; i < entries.size(); ++i) {
        if (text(entries.at(i).toObject(), "id") == id)
            return i;
    }
    return -1;
}

// A change element names its entry by "id", or is the id itself.
QString changeId(const QJsonValue &change)
{
    // A bare number is not a string, so it gives empty text.
    return change.isObject() ? text(change.toObject(), "id") : change.toString();
}

// Removes from a list of parts (OCR texts by "index", face segments by "startFrame") the one
// the change names; false when there is none.
bool removePart(QJsonObject *entry, const char *listKey, const char *partKey, const QJsonValue &which)
{
    QJsonArray parts = entry->value(QLatin1String(listKey)).toArray();
    // The part key is compared as text, so an index sent as 3 matches a stored 3 or "3". Only the
    // first match is removed.
    const QString wanted = which.isDouble() ? QString::number(which.toDouble()) : which.toString();
    for (int i = 0; i < parts.size(); ++i) {
        if (text(parts.at(i).toObject(), partKey) == wanted) {
            parts.removeAt(i);
            entry->insert(QLatin1String(listKey), parts);
            return true;
        }
    }
    return false;
}

} // namespace

// ------------------------------------------------------------------------------------------
// The viewer: a resource's details, its catalogue (faces, speech and on-screen texts) with
// their removals and updates, and its catalogue values.

QJsonObject SamplePlatform::detail(const QJsonObject &resource) const
{
    // Starts from the listing record, so the details hold every list field.
    QJsonObject out = listItem(resource);
    // The viewer's basic page shows where it came from and its picture quality (0 SD, 1 HD, 2 4K).
    out.insert(QStringLiteral("sourceName"), out.value(QStringLiteral("source")));
    const int height = resource.value(QStringLiteral("height")).toInt();
    // For example, a height of 1080 gives 1, 2160 or more gives 2, and a lower or missing height
    // gives 0.
    out.insert(QStringLiteral("hdFlag"), height >= 2160 ? 2 : height >= 720 ? 1 : 0);
    out.insert(QStringLiteral("duration"), resource.value(QStringLiteral("duration")));
    out.insert(QStringLiteral("metadata"), resource.value(QStringLiteral("metadata")));
    return out;
}

QJsonObject SamplePlatform::catalogueOf(const QString &resourceId) const
{
    // A resource without catalogue data gets an object with empty faceInfo, voiceInfo and ocrInfo
    // lists.
    QJsonObject data = m_catalogue.value(resourceId).toObject();
    // Face pictures are kept as paths of this server.
    QJsonArray faces;
    for (const QJsonValue &value : data.value(QStringLiteral("faceInfo")).toArray()) {
        QJsonObject face = value.toObject();
        const QString url = face.value(QStringLiteral("imageUrl")).toString();
        // Only stored paths are prefixed with the current base URL; absolute URLs pass unchanged.
        if (url.startsWith(QLatin1Char('/')))
            face.insert(QStringLiteral("imageUrl"), baseUrl() + url);
        faces.append(face);
    }
    data.insert(QStringLiteral("faceInfo"), faces);
    // Missing speech and OCR lists become empty arrays, so all three keys are always present.
    for (const char *key : {"voiceInfo", "ocrInfo"}) {
        if (!data.contains(QLatin1String(key)))
            data.insert(QLatin1String(key), QJsonArray());
    }
    return data;
}

QString SamplePlatform::portablePicture(const QString &url) const
{
    // Pictures of this server are kept as paths, so they outlive a restart on another port.
    if (url.startsWith(baseUrl() + QLatin1Char('/')))
        return url.mid(baseUrl().size());
    const QUrl parsed(url);
    if (!parsed.isRelative()
        && (parsed.host() == QLatin1String("127.0.0.1") || parsed.host() == QLatin1String("localhost"))
        && parsed.path().startsWith(QLatin1String("/media/")))
        return parsed.path();
    return url;
}

void SamplePlatform::addViewerRoutes()
{
    // A resource's details: what the viewer's basic page (and an upload's check) asks for.
    m_server.route("POST", QStringLiteral("/resourcemanagerservice/api/resource/get"), [this](const Request &r) {
        // Resources whose processing time has passed are marked ready before their status is
        // reported.
        settle();
        QJsonArray found;
        for (const QJsonValue &id : bodyOf(r).value(QStringLiteral("idList")).toArray()) {
            const int i = resourceIndex(id.toString());
            if (i >= 0)
                found.append(detail(m_resources.at(i).toObject()));
        }
        // Unknown ids are dropped; success is false only when none was found.
        return json(QJsonObject{{QStringLiteral("success"), !found.isEmpty()}, {QStringLiteral("resourcesList"), found}});
    });
    m_server.route("GET", QStringLiteral("/resourcemanagerservice/api/resource/intelcatalogdata/*"),
                   [this](const Request &r) {
                       // The resource id is the path segment before the last; for example,
                       // /…/intelcatalogdata/res-1/x gives "res-1".
                       const QString resourceId = r.path.section(QLatin1Char('/'), -2, -2);
                       QJsonObject data = catalogueOf(resourceId);
                       // The on-screen texts of the kinds asked for; spans without one are left out.
                       const QStringList types = r.query.queryItemValue(QStringLiteral("type"), QUrl::FullyDecoded)
                                                     .split(QLatin1Char(','), Qt::SkipEmptyParts);
                       // Without a type parameter, every OCR text is kept. With type=a,b, a span
                       // keeps only the details of those types.
                       if (!types.isEmpty()) {
                           QJsonArray kept;
                           for (const QJsonValue &value : data.value(QStringLiteral("ocrInfo")).toArray()) {
                               QJsonObject span = value.toObject();
                               QJsonArray details;
                               for (const QJsonValue &detail : span.value(QStringLiteral("ocrDetails")).toArray()) {
                                   if (types.contains(text(detail.toObject(), "type")))
                                       details.append(detail);
                               }
                               if (details.isEmpty())
                                   continue;
                               span.insert(QStringLiteral("ocrDetails"), details);
                               kept.append(span);
                           }
                           data.insert(QStringLiteral("ocrInfo"), kept);
                       }
                       return json(data);
                   });
    // Removals and updates of faces, speech and OCR entries: "datalist" holds one list per kind.
    // The viewer takes any answer holding the word "success" for a success, so a refusal must
    // not hold it at all.
    auto editRefused = [](const QString &why) {
        // The refusal carries status "fail" and a description under HTTP 200.
        return json(QJsonObject{{QStringLiteral("status"), QStringLiteral("fail")},
                                {QStringLiteral("description"), QJsonObject{{QStringLiteral("zh"), why}}}});
    };
    // One function serves both routes; remove selects removal instead of update for every change
    // in the request.
    auto edit = [this, editRefused](const Request &r, bool remove) {
        const QJsonObject body = bodyOf(r);
        const QString resourceId = text(body, "resourceId");
        if (resourceIndex(resourceId) < 0)
            return editRefused(QStringLiteral("资源不存在"));
        // Edits work on a copy of the resource's catalogue data. The copy is written back and
        // saved only when at least one change applied.
        QJsonObject data = m_catalogue.value(resourceId).toObject();
        static const QHash<QString, QString> kinds{{QStringLiteral("ResourceInfoFace"), QStringLiteral("faceInfo")},
                                                   {QStringLiteral("ResourceInfoVoice"), QStringLiteral("voiceInfo")},
                                                   {QStringLiteral("ResourceInfoOcr"), QStringLiteral("ocrInfo")}};
        bool changed = false;
        for (const QJsonValue &group : body.value(QStringLiteral("datalist")).toArray()) {
            const QString kind = text(group.toObject(), "type");
            // Group types outside the three known ones are ignored.
            const QString key = kinds.value(kind);
            if (key.isEmpty())
                continue;
            QJsonArray entries = data.value(key).toArray();
            for (const QJsonValue &change : group.toObject().value(QStringLiteral("datalist")).toArray()) {
                const int at = indexOfId(entries, changeId(change));
                if (at < 0)
                    continue; // an entry that is not there is neither removed nor made
                QJsonObject entry = entries.at(at).toObject();
                const QJsonObject fields = change.toObject();
                // A change that carries "index" names one part of its entry rather than the whole
                // entry.
                const bool onePart = fields.contains(QStringLiteral("index"));
                if (remove) {
                    // One OCR text (by its index) or one face segment (by its start frame), or
                    // the whole entry; an entry left without parts goes too.
                    const char *listKey = key == QLatin1String("ocrInfo") ? "ocrDetails" : "faceDetails";
                    const char *partKey = key == QLatin1String("ocrInfo") ? "index" : "startFrame";
                    // Speech entries have no parts, so an index still removes the whole speech
                    // entry. A part that is not found skips the change without counting it.
                    if (onePart && key != QLatin1String("voiceInfo")) {
                        if (!removePart(&entry, listKey, partKey, fields.value(QStringLiteral("index"))))
                            continue;
                        if (entry.value(QLatin1String(listKey)).toArray().isEmpty())
                            entries.removeAt(at);
                        else
                            entries.replace(at, entry);
                    } else {
                        entries.removeAt(at);
                    }
                    changed = true;
                    continue;
                }
                // A face change merges every sent field over the stored entry, then stores the
                // picture URL as a portable path.
                if (key == QLatin1String("faceInfo")) {
                    // The face record as the viewer sends it back.
                    for (auto it = fields.begin(); it != fields.end(); ++it)
                        entry.insert(it.key(), it.value());
                    entry.insert(QStringLiteral("imageUrl"),
                                 portablePicture(entry.value(QStringLiteral("imageUrl")).toString()));
                } else if (key == QLatin1String("voiceInfo")) {
                    // Only the *Change fields present are applied; a speech change carrying none
                    // of them still counts as changed.
                    if (fields.contains(QStringLiteral("contentChange")))
                        entry.insert(QStringLiteral("content"), fields.value(QStringLiteral("contentChange")).toString());
                    if (fields.contains(QStringLiteral("inPointChange")))
                        entry.insert(QStringLiteral("inPoint"), fields.value(QStringLiteral("inPointChange")));
                    if (fields.contains(QStringLiteral("outPointChange")))
                        entry.insert(QStringLiteral("outPoint"), fields.value(QStringLiteral("outPointChange")));
                } else {
                    // One OCR text, named by its index within the span.
                    QJsonArray details = entry.value(QStringLiteral("ocrDetails")).toArray();
                    const QString index = text(fields, "index");
                    bool found = false;
                    // The loop runs only when contentChange is present, and it rewrites every
                    // detail with a matching index. With no match, the change is skipped.
                    for (int i = 0; i < details.size() && fields.contains(QStringLiteral("contentChange")); ++i) {
                        QJsonObject detail = details.at(i).toObject();
                        if (text(detail, "index") != index)
                            continue;
                        detail.insert(QStringLiteral("content"), fields.value(QStringLiteral("contentChange")).toString());
                        details.replace(i, detail);
                        found = true;
                    }
                    if (!found)
                        continue;
                    entry.insert(QStringLiteral("ocrDetails"), details);
                }
                entries.replace(at, entry);
                changed = true;
            }
            data.insert(key, entries);
        }
        // A request where nothing applied, such as one with only unknown ids or kinds, is reported
        // as a refusal.
        if (!changed)
            return editRefused(QStringLiteral("没有要修改的数据"));
        m_catalogue.insert(resourceId, data);
        save();
        return json(QJsonObject{{QStringLiteral("success"), true}});
    };
    m_server.route("POST", QStringLiteral("/resourcemanagerservice/api/resource/intelcatalogdata/remove"),
                   [edit](const Request &r) { return edit(r, true); });
    m_server.route("PUT", QStringLiteral("/resourcemanagerservice/api/resource/intelcatalogdata/updateIntelMetadataBatch"),
                   [edit](const Request &r) { return edit(r, false); });
    // Each entry applies its dynamicData to every listed resource. Each metadata item with the
    // same attributeId is replaced by {attributeId, value}, and an attribute not yet present is
    // appended.
    m_server.route("POST", QStringLiteral("/resourcemanagerservice/api/metadata/value"), [this](const Request &r) {
        bool changed = false;
        for (const QJsonValue &entry : bodyOf(r).value(QStringLiteral("resourceDynamicDataList")).toArray()) {
            const QJsonObject dynamicData = entry.toObject().value(QStringLiteral("dynamicData")).toObject();
            for (const QJsonValue &id : entry.toObject().value(QStringLiteral("resourceIdList")).toArray()) {
                const int i = resourceIndex(id.toString());
                // Unknown resource ids are skipped; results(false) answers when no listed resource
                // was known.
                if (i < 0)
                    continue;
                QJsonObject resource = m_resources.at(i).toObject();
                QJsonArray metadata = resource.value(QStringLiteral("metadata")).toArray();
                for (auto it = dynamicData.begin(); it != dynamicData.end(); ++it) {
                    bool replaced = false;
                    for (int m = 0; m < metadata.size(); ++m) {
                        if (text(metadata.at(m).toObject(), "attributeId") == it.key()) {
                            metadata.replace(m, QJsonObject{{QStringLiteral("attributeId"), it.key()},
                                                            {QStringLiteral("value"), it.value()}});
                            replaced = true;
                        }
                    }
                    if (!replaced)
                        metadata.append(QJsonObject{{QStringLiteral("attributeId"), it.key()},
                                                    {QStringLiteral("value"), it.value()}});
                }
                resource.insert(QStringLiteral("metadata"), metadata);
                m_resources.replace(i, resource);
                // A known resource counts as changed even when dynamicData is empty, so it is
                // saved and reported as a success.
                changed = true;
            }
        }
        if (changed)
            save();
        return results(changed);
    });
}
