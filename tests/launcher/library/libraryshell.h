#pragma once

#include "baseslotsclass.h"
#include "framelesswindow.h"
#include "qresmodel.h"
#include "testinstalltree.h"

#include <QApplication>
#include <QFile>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

// The shell with the real main window document, to which the library pages' named objects
// are added as probes that record what the library hands them, and the resource list model
// made the way the program entry makes it.
namespace libraryshell {

const QUrl kMainDocument(QStringLiteral("qrc:/qml/main.qml"));

class MainDocumentRedirect : public QQmlAbstractUrlInterceptor
{
public:
    explicit MainDocumentRedirect(const QUrl &target)
        : m_target(target)
    {
    }
    QUrl intercept(const QUrl &url, DataType type) override
    {
        return type == QmlFile && url == kMainDocument ? m_target : url;
    }

private:
    QUrl m_target;
};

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
        function imageResourceSearchResult(ids) { results = results.concat([String(ids)]) }
    }
    Item {
        objectName: "assetLibSearchBoxObjectName"
        property var results: []
        function imageResourceSearchResult(ids) { results = results.concat([String(ids)]) }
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
    std::unique_ptr<BaseSlotsClass> shell;
    std::unique_ptr<QresModel> model;
};

} // namespace libraryshell
