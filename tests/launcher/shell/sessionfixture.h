/*
 * Builds a launcher main window for shell tests from the real main.qml with recording QML objects
 * appended, on a private copy of the shipped database. writeDocument must run first: it writes the
 * altered document into the tree's temp folder, where Shell's MainDocumentRedirect points the
 * engine. openDatabase replaces the process-wide store. Shell then exposes one ModelStandIn under
 * several model names, hands its BaseSlotsClass to QML, calls initUI and keeps the FramelessWindow
 * that produced. named and rootProperty read back what the recording objects and the document's
 * shared state hold.
 */
#pragma once

#include "baseslotsclass.h"
#include "database/database.h"
#include "framelesswindow.h"
#include "global.h"
#include "loginuser.h"
#include "maindocumentredirect.h"
#include "modelstandin.h"
#include "testinstalltree.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickWindow>

#include <memory>

// The shell object over the real main window document, with stand-ins for the named objects of
// the later views appended, on a copy of the shipped database in a fresh install tree.
namespace SessionFixture {

// Named objects the shell drives; each records what it was asked to do.
inline const char kNamedObjects[] = R"(
    Item {
        objectName: "launcherHeaderObjName"
        property var shownUsers: []
        function showUserName(userId, name) { shownUsers = shownUsers.concat([userId + "|" + name]) }
        function setTitleLogo(logo0, logo1) {}
    }
    Item {
        objectName: "panToolsBarCombObjectName"
        property var refreshes: []
        property int cleared: 0
        signal clearAllChecked()
        onClearAllChecked: cleared++
        function refresh(refreshTree, showLoading) { refreshes = refreshes.concat([[refreshTree, showLoading]]) }
    }
    Item {
        objectName: "assetPanToolsBarCombObjectName"
        property var refreshes: []
        function refresh(refreshTree, showLoading) { refreshes = refreshes.concat([[refreshTree, showLoading]]) }
    }
    Item {
        objectName: "searchBoxObjectName"
        property var results: []
        function imageResourceSearchResult(ids, reason) { results = results.concat([ids]) }
    }
    Item {
        objectName: "assetLibSearchBoxObjectName"
        property var results: []
        function imageResourceSearchResult(ids, reason) { results = results.concat([ids]) }
    }
    Item {
        objectName: "resoureLibFileListObjectName"
        property var pages: []
        property var censorRules: []
        function refreshResourceFileList(isPicSearch, page) { pages = pages.concat([[isPicSearch, page]]) }
    }
    Item {
        objectName: "assetLibFileListObjectName"
        property var pages: []
        function refreshResourceFileList(isPicSearch, page) { pages = pages.concat([[isPicSearch, page]]) }
    }
    Item {
        objectName: "pathNavObjName"
        property var calls: []
        function appendFolderPath(folderTab) { calls = calls.concat(["append"]) }
        function refreshFolderPath(folderPath) { calls = calls.concat(["refresh"]) }
    }
    Item {
        objectName: "assetLibPathNavObjName"
        property var calls: []
        function appendFolderPath(folderTab) { calls = calls.concat(["append"]) }
        function refreshFolderPath(folderPath) { calls = calls.concat(["refresh"]) }
    }
)";


// Writes the test document into the tree; false when the real one cannot be read.
inline bool writeDocument(const TestInstallTree &tree)
{
    // The document is read from the compiled Qt resources, so the resource must be registered
    // before this call.
    QFile real(QStringLiteral(":/qml/main.qml"));
    if (!real.open(QIODevice::ReadOnly))
        return false;
    QByteArray document = real.readAll();
    // The objects go just before the last closing brace, inside the root object, on the condition
    // that this brace closes the root; a document without any brace is rejected.
    const int end = document.lastIndexOf('}');
    if (end < 0)
        return false;
    document.insert(end, kNamedObjects);
    // The QtQuick import goes at the very top, where imports must stand, so the appended Item
    // declarations resolve.
    document.prepend("import QtQuick 2.15\n");
    QFile file(tree.path(QStringLiteral("temp/main.qml")));
    // True only when every byte is written; opening fails when the tree has no temp folder.
    return file.open(QIODevice::WriteOnly) && file.write(document) == document.size();
}

// A fresh store on the tree's database copy; the process-wide store object is replaced.
inline bool openDatabase(const TestInstallTree &tree)
{
    // The previous store object is deleted, so no pointer to it may be kept across calls.
    delete localDatabase;
    localDatabase = new database;
    // False when the copy or the open fails; the new store object stays installed either way.
    return tree.copyShippedDatabase() && localDatabase->open(tree.databasePath());
}

// Members are built in declaration order, so the redirect exists before the engine that uses it,
// and destroyed in reverse.
struct Shell
{
    explicit Shell(const TestInstallTree &tree)
        : redirect(QUrl::fromLocalFile(tree.path(QStringLiteral("temp/main.qml"))))
    {
        // The interceptor is installed before anything loads, so main.qml resolves to the written
        // test document.
        engine.setUrlInterceptor(&redirect);
        // The running application is passed as a QApplication; qobject_cast yields null if it is
        // only a QGuiApplication.
        shell = std::make_unique<BaseSlotsClass>(qobject_cast<QApplication *>(QCoreApplication::instance()), &engine);
        // C++ ownership keeps the QML garbage collector from deleting a member object.
        QQmlEngine::setObjectOwnership(&models, QQmlEngine::CppOwnership);
        // One object answers for all five names, so every model call from the document reaches the
        // same recorder.
        for (const char *name : {"QTreeModel", "AssetTreeModel", "QresModel", "QUploadModel", "DownloadManager"})
            engine.rootContext()->setContextProperty(QString::fromLatin1(name), &models);
        engine.rootContext()->setContextProperty(QStringLiteral("BaseSlotsClass"), shell.get());
        // initUI runs after the context properties are set, so the document sees them when it is
        // created.
        shell->initUI();
        // If several frameless windows exist the last one found is kept; window stays null when
        // none does.
        for (QWindow *candidate : QGuiApplication::topLevelWindows()) {
            if (auto *frameless = qobject_cast<FramelessWindow *>(candidate))
                window = frameless;
        }
    }
    // The shell is released first, while the engine and models it was given still exist.
    ~Shell() { shell.reset(); }

    // Recursive search under the window; null when no window was created.
    QObject *named(const char *name) const { return window ? window->findChild<QObject *>(name) : nullptr; }
    // What the window shows or keeps: the tab handed over at the end of a login, the toasts on
    // screen, and the shared script state the root functions fill.
    QVariant rootProperty(const char *name) const
    {
        // Without a window every name reads as an invalid QVariant.
        if (!window)
            return QVariant();
        const QString key = QString::fromLatin1(name);
        // The current tab lives on the launcherLayout object as tabContent, not on the window.
        if (key == QStringLiteral("currentTab")) {
            QObject *layout = window->findChild<QObject *>(QStringLiteral("launcherLayout"));
            return layout ? layout->property("tabContent") : QVariant();
        }
        // Names listed here are read by evaluating script in the window's context, since they live
        // in the document's shared state rather than as window properties.
        const QMap<QString, QString> expressions = {
            {QStringLiteral("toasts"), QStringLiteral("toastManager.toastArray.map(function (t) { return t.text })")},
            {QStringLiteral("scpInList"), QStringLiteral("G.scpInList")},
            {QStringLiteral("limitedWordMap"), QStringLiteral("G.limitedWordMap")},
            {QStringLiteral("operationGroupList"), QStringLiteral("G.operationGroupList")},
            {QStringLiteral("resourceClassify"), QStringLiteral("G.resourceClassify")},
            {QStringLiteral("securityName"), QStringLiteral("G.userSecurityName")},
            {QStringLiteral("securityMode"), QStringLiteral("G.securityMode")},
        };
        // Other names fall back to the window's own property, invalid when the window has none.
        if (!expressions.contains(key))
            return window->property(name);
        QQmlExpression expression(qmlContext(window), window, expressions.value(key));
        // An evaluation error yields an invalid result and is not reported.
        return expression.evaluate();
    }

    MainDocumentRedirect redirect;
    QQmlApplicationEngine engine;
    ModelStandIn models;
    std::unique_ptr<BaseSlotsClass> shell;
    FramelessWindow *window = nullptr;
};

} // namespace SessionFixture
