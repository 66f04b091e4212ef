#pragma once

#include "baseslotsclass.h"
#include "fakeplatformserver.h"
#include "database/database.h"
#include "global.h"
#include "launcherobjects.h"
#include "testinstalltree.h"

#include <QJsonDocument>
#include <QQmlContext>
#include <QQmlEngine>
#include <QVariantMap>

#include <initializer_list>
#include <utility>

// What a QML test process sets up first: Launcher's QML types and resources, no viewer link
// ports, and a copy of the shipped database in the temporary install tree, whose folders
// become the program's.
inline void prepareLauncherForQmlTests(TestInstallTree &tree)
{
    registerLauncherQmlTypes();
    Q_INIT_RESOURCE(launcher_qml);
    BaseSlotsClass::setUdpPortsForTesting(0, 0);
    if (!tree.copyShippedDatabase() || !localDatabase->open(tree.databasePath()))
        qFatal("cannot open a copy of the shipped database");
    installRoot = tree.root();
    appPath = tree.programDir();
    mountPoint = tree.path(QStringLiteral("m"));
}

// The application objects the QML test documents use, made as the program entry makes them.
struct ShellObjects
{
    explicit ShellObjects(const QString &root)
        : resModel(&baseSlots, &treeModel, &assetTreeModel, root + QLatin1Char('/'), &downloadManager)
    {
    }
    BaseSlotsClass baseSlots{nullptr, nullptr};
    UploadManager uploadManager{&baseSlots};
    DownloadManager downloadManager{&baseSlots};
    QTreeModel treeModel{&baseSlots};
    AssetTreeModel assetTreeModel{&baseSlots};
    QresModel resModel;

    // The context properties the documents know them by, and the test objects beside them.
    void expose(QQmlContext *context, std::initializer_list<std::pair<const char *, QObject *>> others)
    {
        const std::pair<const char *, QObject *> own[] = {
            {"QTreeModel", &treeModel},         {"AssetTreeModel", &assetTreeModel},
            {"QresModel", &resModel},           {"QUploadModel", &uploadManager},
            {"DownloadManager", &downloadManager}, {"BaseSlotsClass", &baseSlots},
        };
        for (const auto &property : own)
            setContextObject(context, property.first, property.second);
        for (const auto &property : others)
            setContextObject(context, property.first, property.second);
    }

private:
    static void setContextObject(QQmlContext *context, const char *name, QObject *object)
    {
        QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
        context->setContextProperty(QString::fromLatin1(name), object);
    }
};

// A request the fake platform received, as the documents read it: {method, target, query
// (object), body (parsed JSON, else the text)}.
inline QVariantMap describeRequest(const FakePlatformServer::Request &request)
{
    QVariantMap query;
    for (const auto &item : request.query.queryItems(QUrl::FullyDecoded))
        query.insert(item.first, item.second);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
    return QVariantMap{
        {QStringLiteral("method"), QString::fromLatin1(request.method)},
        {QStringLiteral("target"), QString::fromUtf8(request.rawTarget)},
        {QStringLiteral("query"), query},
        {QStringLiteral("body"), error.error == QJsonParseError::NoError ? document.toVariant()
                                                                          : QVariant(QString::fromUtf8(request.body))},
    };
}
