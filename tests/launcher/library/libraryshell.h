#pragma once

#include "baseslotsclass.h"
#include "framelesswindow.h"
#include "maindocumentredirect.h"
#include "modelstandin.h"
#include "qresmodel.h"
#include "testinstalltree.h"

#include <QApplication>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

// The shell with the real main window document, to which the library pages' named objects
// are added as probes that record what the library hands them, and the resource list model
// made the way the program entry makes it.
namespace libraryshell {

inline const char *probes()
{
    return R"(
    Item {
        objectName: "resoureLibFileListObjectName"
        property var pages: []
        function refreshResourceFileList(isPicSearch, text) { pages = pages.concat([{"pic": isPicSearch, "text": text}]) }
    }
    Item {
        objectName: "assetLibFileListObjectName"
        property var pages: []
        function refreshResourceFileList(isPicSearch, text) { pages = pages.concat([{"pic": isPicSearch, "text": text}]) }
    }
    Item {
        objectName: "searchBoxObjectName"
        property var results: []
        property var reasons: []
        function imageResourceSearchResult(ids, reason) {
            results = results.concat([String(ids)])
            reasons = reasons.concat([String(reason)])
        }
    }
    Item {
        objectName: "assetLibSearchBoxObjectName"
        property var results: []
        property var reasons: []
        function imageResourceSearchResult(ids, reason) {
            results = results.concat([String(ids)])
            reasons = reasons.concat([String(reason)])
        }
    }
    Item {
        objectName: "panToolsBarCombObjectName"
        property int refreshes: 0
        function refresh(refreshTree, showLoading) { refreshes = refreshes + 1 }
    }
)";
}

struct LibraryShell
{
    LibraryShell()
    {
        QFile real(QStringLiteral(":/qml/main.qml"));
        if (!real.open(QIODevice::ReadOnly))
            return;
        QByteArray document = real.readAll();
        document.insert(document.lastIndexOf('}'), probes());
        // The root keeps what it was handed in its views and scripts; these copies let the
        // tests read it.
        document.insert(document.lastIndexOf('}'), R"(
    property var toasts: []
    property var privileges: ({})
    property var operationGroupList: []
    property var resourceClassify: []
)");
        const auto record = [&document](const char *at, const char *before) {
            document.replace(at, QByteArray(before) + at);
        };
        record("toast_manager.showToast(text)", "toasts = toasts.concat([text]); ");
        record("G.dragResPower = privilegeJson.globalDragResPower", "privileges = privilegeJson; ");
        record("G.operationGroupList = list", "mainWindow.operationGroupList = list; ");
        record("G.resourceClassify = kept", "mainWindow.resourceClassify = kept; ");
        document.prepend("import QtQuick 2.15\n");
        QFile out(tree.path(QStringLiteral("temp/main.qml")));
        if (!out.open(QIODevice::WriteOnly) || out.write(document) != document.size())
            return;
        out.close();
        redirect = std::make_unique<MainDocumentRedirect>(QUrl::fromLocalFile(out.fileName()));
        engine.setUrlInterceptor(redirect.get());
        static const bool registered = (registerFramelessWindowType(), true);
        Q_UNUSED(registered)
        BaseSlotsClass::setUdpPortsForTesting(0, 0);
        shell = std::make_unique<BaseSlotsClass>(qobject_cast<QApplication *>(QCoreApplication::instance()), &engine);
        // The window's own documents get stand-ins: the model under test is replaced by some
        // tests and talks to the window only through the shell.
        QQmlEngine::setObjectOwnership(&others, QQmlEngine::CppOwnership);
        for (const char *name : {"QTreeModel", "AssetTreeModel", "QresModel", "QUploadModel", "DownloadManager"})
            engine.rootContext()->setContextProperty(QString::fromLatin1(name), &others);
        engine.rootContext()->setContextProperty(QStringLiteral("BaseSlotsClass"), shell.get());
        shell->initUI();
        model = std::make_unique<QresModel>(shell.get(), nullptr, nullptr, tree.root() + QLatin1Char('/'), nullptr);
    }
    ~LibraryShell()
    {
        model.reset();
        if (shell)
            shell->destroyMainWindow();
    }

    QQuickWindow *window() const { return shell ? shell->mainWindow() : nullptr; }
    QObject *probe(const char *name) const
    {
        return window() ? window()->findChild<QObject *>(QString::fromLatin1(name)) : nullptr;
    }

    TestInstallTree tree;
    std::unique_ptr<MainDocumentRedirect> redirect;
    QQmlApplicationEngine engine;
    ModelStandIn others; // what the window's documents ask of the models and managers
    std::unique_ptr<BaseSlotsClass> shell;
    std::unique_ptr<QresModel> model;
};

} // namespace libraryshell
