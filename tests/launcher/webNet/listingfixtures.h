#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Golden tables of request bodies, kept as JSON fixtures under webNet/listing: an array of
// rows, each {"row": name, ...arguments..., "body": the exact body expected (or null: nothing
// is sent)}. In an array, the text "@exclusions" stands for the nine fixed exclusions of the
// library searches, written with the text operator "1".
namespace listingfixtures {

inline QJsonArray fixedExclusions()
{
    QJsonArray out;
    const char *const excluded[][2] = {
        {"CCTYPE", "片段"},     {"CCTYPE", "场景"},     {"CCTYPE", "镜头"},
        {"CCTYPE", "画面"},     {"CCTYPE", "文本分段"}, {"RESOURCETYPE", "6"},
        {"RESOURCETYPE", "17"}, {"CCID", "电子报稿件"}, {"CCID", "版面"},
    };
    for (const auto &e : excluded)
        out.append(QJsonObject{{"id", QString::fromUtf8(e[0])}, {"operator", "1"}, {"value", QString::fromUtf8(e[1])}});
    return out;
}

inline QJsonValue expand(const QJsonValue &value)
{
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &element : value.toArray()) {
            if (element.toString() == QLatin1String("@exclusions")) {
                for (const QJsonValue &exclusion : fixedExclusions())
                    out.append(exclusion);
            } else {
                out.append(expand(element));
            }
        }
        return out;
    }
    if (value.isObject()) {
        QJsonObject out;
        const QJsonObject in = value.toObject();
        for (auto it = in.begin(); it != in.end(); ++it)
            out.insert(it.key(), expand(it.value()));
        return out;
    }
    return value;
}

// The rows of one fixture file, expanded.
inline QJsonArray rows(const QString &fileName)
{
    QFile file(QStringLiteral(TEST_FIXTURES_DIR "/webNet/listing/") + fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonArray();
    return expand(QJsonDocument::fromJson(file.readAll()).array()).toArray();
}

inline QJsonValue parsedBody(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue();
}

} // namespace listingfixtures
