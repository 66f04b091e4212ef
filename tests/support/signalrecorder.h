/*
 * Records what a WebNet emits, as JSON a test can compare. The constructor puts a QSignalSpy on
 * each signal declared in WebNet itself, except two whose arguments are records that live only
 * during the emission; for those two, lambdas copy the records into m_special as JSON straight
 * away. emissions() merges both sources into one object keyed by signal name. jsonMatches compares
 * that object with an expected one that names only some members, and parseJson turns a test row's
 * text into that expected value.
 */
#pragma once

#include "webnet.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMetaMethod>
#include <QSignalSpy>
#include <memory>
#include <vector>

// Records every signal of a WebNet as JSON: {"signalName": [[args of the 1st emission], ...]}.
// The folder and listing signals hand over records that live only during the call; they are
// turned into JSON while the call runs.
class SignalRecorder
{
public:
    explicit SignalRecorder(WebNet *web)
    {
        // methodOffset() starts after the inherited methods, so QObject's own signals such as
        // destroyed are left out and only signals declared in WebNet are walked.
        const QMetaObject &mo = WebNet::staticMetaObject;
        for (int i = mo.methodOffset(); i < mo.methodCount(); ++i) {
            const QMetaMethod method = mo.method(i);
            if (method.methodType() != QMetaMethod::Signal)
                continue;
            const QByteArray name = method.name();
            // These two pass a reference and a pointer to records that live only during the call,
            // and a spy only keeps the arguments for later, so they are handled by the lambdas
            // below instead.
            if (name == "LoadChildFolderFinished" || name == "LoadResFinished")
                continue;
            // The "2" prefix is what Qt's SIGNAL() macro puts before a signature, and the string
            // form of the QSignalSpy constructor expects it; the name is kept beside the spy to
            // key emissions().
            m_spies.emplace_back(name, std::make_unique<QSignalSpy>(web, ("2" + method.methodSignature()).constData()));
        }
        QObject::connect(web, &WebNet::LoadChildFolderFinished,
                         [this](SResFolderListAry &list, QString parentId, bool shouldOpen) {
                             // Stored as {"signal", "args"} so emissions() can file it under its
                             // name next to the spied signals; parentId and shouldOpen are copied
                             // as they are.
                             m_special.append(QJsonObject{
                                 {QStringLiteral("signal"), QStringLiteral("LoadChildFolderFinished")},
                                 {QStringLiteral("args"), QJsonArray{folders(list), parentId, shouldOpen}}});
                         });
        QObject::connect(web, &WebNet::LoadResFinished,
                         [this](bool vector, bool pic, bool asset, SResInfoAry *list, int page, int pageCount,
                                int total) {
                             // The list is read during the emission, while its records still
                             // exist; the three flags and the paging numbers are copied unchanged.
                             m_special.append(QJsonObject{
                                 {QStringLiteral("signal"), QStringLiteral("LoadResFinished")},
                                 {QStringLiteral("args"),
                                  QJsonArray{vector, pic, asset, resources(*list), page, pageCount, total}}});
                         });
    }

    // Emissions so far, by signal name.
    QJsonObject emissions() const
    {
        QJsonObject out;
        for (const auto &entry : m_spies) {
            // A spy with no emission is skipped, so a signal never emitted has no key at all
            // rather than an empty array.
            if (entry.second->isEmpty())
                continue;
            QJsonArray calls;
            // Each emission becomes one array of its arguments, in the signal's parameter order.
            for (const QList<QVariant> &args : *entry.second) {
                QJsonArray jsonArgs;
                for (const QVariant &arg : args)
                    jsonArgs.append(QJsonValue::fromVariant(arg));
                calls.append(jsonArgs);
            }
            out.insert(QString::fromLatin1(entry.first), calls);
        }
        // Lambda-recorded emissions are appended after the spied ones, each to the array of its
        // own name; the first one under a name starts that array, since a missing key gives
        // undefined and toArray() of that is empty.
        for (const QJsonValue &value : m_special) {
            const QString name = value[QStringLiteral("signal")].toString();
            QJsonArray calls = out.value(name).toArray();
            calls.append(value[QStringLiteral("args")]);
            out.insert(name, calls);
        }
        return out;
    }

    // Total emissions of every signal, spied and lambda-recorded together; a test can compare it
    // with zero to show nothing was emitted.
    int count() const
    {
        int n = m_special.size();
        for (const auto &entry : m_spies)
            n += entry.second->size();
        return n;
    }

    // Recurses into children, so the JSON keeps the whole tree; a node whose created time is
    // invalid gets an empty string instead of a date.
    static QJsonArray folders(const SResFolderListAry &list)
    {
        QJsonArray out;
        for (const SResFolderList *node : list) {
            out.append(QJsonObject{
                {QStringLiteral("id"), node->id},
                {QStringLiteral("domainId"), node->domainId},
                {QStringLiteral("name"), node->name},
                {QStringLiteral("linkFolderId"), node->linkFolderId},
                {QStringLiteral("domainType"), node->domainType},
                {QStringLiteral("groupType"), node->groupType},
                {QStringLiteral("groupId"), node->groupId},
                {QStringLiteral("created"), node->created.isValid() ? node->created.toString(Qt::ISODate) : QString()},
                {QStringLiteral("hasChildren"), node->hasChildren},
                {QStringLiteral("parentId"), node->parentId},
                {QStringLiteral("parentName"), node->parentName},
                {QStringLiteral("userCanOperate"), node->userCanOperate},
                {QStringLiteral("children"), folders(node->children)},
            });
        }
        return out;
    }

    static QJsonArray resources(const SResInfoAry &list)
    {
        QJsonArray out;
        for (const RESOURCE_INFO *r : list) {
            QJsonArray files;
            // fileEntries is copied object by object into an array; every other member goes in as
            // it stands.
            for (const QJsonObject &file : r->fileEntries)
                files.append(file);
            out.append(QJsonObject{
                {QStringLiteral("id"), r->id},
                {QStringLiteral("rootId"), r->rootId},
                {QStringLiteral("status"), r->status},
                {QStringLiteral("resourceId"), r->resourceId},
                {QStringLiteral("fullPathId"), r->fullPathId},
                {QStringLiteral("hasResourceLink"), r->hasResourceLink},
                {QStringLiteral("linkResId"), r->linkResId},
                {QStringLiteral("name"), r->name},
                {QStringLiteral("fullPathName"), r->fullPathName},
                {QStringLiteral("ccid"), r->ccid},
                {QStringLiteral("created"), r->created},
                {QStringLiteral("ccType"), r->ccType},
                {QStringLiteral("creatorId"), r->creatorId},
                {QStringLiteral("creatorName"), r->creatorName},
                {QStringLiteral("source"), r->source},
                {QStringLiteral("iconUrl"), r->iconUrl},
                {QStringLiteral("scoreIconUrl"), r->scoreIconUrl},
                {QStringLiteral("score"), r->score},
                {QStringLiteral("fileStatus"), r->fileStatus},
                {QStringLiteral("inpoint"), r->inpoint},
                {QStringLiteral("outpoint"), r->outpoint},
                {QStringLiteral("standardRate"), r->standardRate},
                {QStringLiteral("standardScale"), r->standardScale},
                {QStringLiteral("usedSpace"), r->usedSpace},
                {QStringLiteral("resLength"), r->resLength},
                {QStringLiteral("isFavoritesRes"), r->isFavoritesRes},
                {QStringLiteral("listTime"), r->listTime},
                {QStringLiteral("realDomainType"), r->realDomainType},
                {QStringLiteral("domainType"), r->domainType},
                {QStringLiteral("type"), r->type},
                {QStringLiteral("postfix"), r->postfix},
                {QStringLiteral("folderId"), r->folderId},
                {QStringLiteral("domainId"), r->domainId},
                {QStringLiteral("hasMultiMainFile"), r->hasMultiMainFile},
                {QStringLiteral("fileEntries"), files},
            });
        }
        return out;
    }

private:
    // One entry per spied signal, in meta-object order. QSignalSpy can be neither copied nor
    // moved, so it is held through unique_ptr to let the vector grow.
    std::vector<std::pair<QByteArray, std::unique_ptr<QSignalSpy>>> m_spies;
    // Emissions of the two lambda-handled signals in the order they came, each as {"signal": name,
    // "args": [...]}.
    QJsonArray m_special;
};

// True when every member named in expected has the same value in actual (recursively for
// objects; arrays must match element by element). Lets a test row name only what it checks.
inline bool jsonMatches(const QJsonValue &actual, const QJsonValue &expected)
{
    // Members of actual that expected does not name are ignored: actual {"a":1,"b":2} matches
    // expected {"a":1}, but not {"a":2} and not {"c":1}.
    if (expected.isObject()) {
        if (!actual.isObject())
            return false;
        const QJsonObject a = actual.toObject();
        const QJsonObject e = expected.toObject();
        for (auto it = e.begin(); it != e.end(); ++it) {
            if (!a.contains(it.key()) || !jsonMatches(a.value(it.key()), it.value()))
                return false;
        }
        return true;
    }
    if (expected.isArray()) {
        // Arrays are not partial: the lengths must be equal, and each element is matched in turn
        // with this same rule, so objects inside an array may still leave out members.
        if (!actual.isArray() || actual.toArray().size() != expected.toArray().size())
            return false;
        for (int i = 0; i < expected.toArray().size(); ++i) {
            if (!jsonMatches(actual.toArray().at(i), expected.toArray().at(i)))
                return false;
        }
        return true;
    }
    // Scalars, null and undefined use QJsonValue's ==, which also checks the type: the string "1"
    // does not match the number 1.
    return actual == expected;
}

inline QJsonValue parseJson(const QByteArray &text)
{
    // Wrapping the text in brackets lets a bare value such as 42, true or "name" parse as well,
    // since fromJson takes only an array or object at the top level.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + text + "]");
    return doc.array().first();
}
