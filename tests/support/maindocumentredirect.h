#pragma once

#include <QQmlAbstractUrlInterceptor>
#include <QUrl>

// Sends the engine's request for the main window document to another file, so a test can load
// a stand-in (or a missing) main document while the shell object loads it as the program does.
class MainDocumentRedirect : public QQmlAbstractUrlInterceptor
{
public:
    static QUrl mainDocument() { return QUrl(QStringLiteral("qrc:/qml/main.qml")); }

    explicit MainDocumentRedirect(const QUrl &target)
        : m_target(target)
    {
    }
    QUrl intercept(const QUrl &url, DataType type) override
    {
        return type == QmlFile && url == mainDocument() ? m_target : url;
    }

private:
    QUrl m_target;
};
