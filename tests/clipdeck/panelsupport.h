#pragma once

#include "fakeplatformserver.h"
#include "mediaclip.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QTemporaryDir>
#include <QVariantList>

// What the information pages' tests reach as "PanelSupport": the platform's catalogue (its LOGO
// list answers the LOGO filter), the face pictures, and a desktop of their own for the exports.
class PanelSupport : public QObject
{
    Q_OBJECT
public:
    // Routes on the server over its defaults: the catalogue answers here.
    explicit PanelSupport(FakePlatformServer *server, QObject *parent = nullptr) : QObject(parent), m_server(server)
    {
        m_server->route("GET", "/resourcemanagerservice/api/resource/intelcatalogdata/*",
                        [this](const FakePlatformServer::Request &request) {
            // The viewer waits for the answer while the case looks at the window.
            emit catalogueAsked();
            FakePlatformServer::Reply reply;
            // The path names the resource: .../intelcatalogdata/<resource>/<user>.
            const QStringList segments = request.path.split(QLatin1Char('/'));
            const QString resource = segments.size() >= 2 ? segments.at(segments.size() - 2) : QString();
            const QJsonObject catalogue = m_catalogues.value(resource, m_catalogue);
            if (catalogue.isEmpty()) {
                reply.body = R"({"success":true})";
                return reply;
            }
            return answer(request, catalogue);
        });
        m_server->routeFile(QStringLiteral("/media/face.png"), pngPicture(53, 53, QColor(200, 160, 120)));
    }

    // The catalogue the platform answers with; an empty object answers with no data.
    Q_INVOKABLE void setCatalogue(const QJsonObject &catalogue) { m_catalogue = catalogue; }
    // The catalogue of one resource, over the one above; an empty object gives that back.
    Q_INVOKABLE void setCatalogueOf(const QString &resourceId, const QJsonObject &catalogue)
    {
        if (catalogue.isEmpty())
            m_catalogues.remove(resourceId);
        else
            m_catalogues.insert(resourceId, catalogue);
    }

private:
    // The catalogue as the platform answers the request: the logo list is its other OCR list.
    static FakePlatformServer::Reply answer(const FakePlatformServer::Request &request, QJsonObject catalogue)
    {
        if (request.query.queryItemValue(QStringLiteral("type")).contains(QLatin1String("logos")))
            catalogue.insert(QStringLiteral("ocrInfo"), catalogue.value(QStringLiteral("logoInfo")));
        FakePlatformServer::Reply reply;
        reply.body = QJsonDocument(catalogue).toJson(QJsonDocument::Compact);
        return reply;
    }

public:
    // The exports go to a desktop folder of the tests' own; without the folder they fail.
    Q_INVOKABLE QString useOwnDesktop(bool present)
    {
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_home.path() + QStringLiteral("/.config")).toUtf8());
        QDir desktop(m_home.path() + QStringLiteral("/Desktop"));
        desktop.removeRecursively();
        if (present)
            desktop.mkpath(QStringLiteral("."));
        return desktop.path();
    }
    Q_INVOKABLE QStringList desktopFiles() const
    {
        return QDir(m_home.path() + QStringLiteral("/Desktop")).entryList(QDir::Files, QDir::Name);
    }
    Q_INVOKABLE QString desktopFile(const QString &name) const
    {
        QFile file(m_home.path() + QStringLiteral("/Desktop/") + name);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

signals:
    // The platform has taken a catalogue request and is about to answer it (or fail to).
    void catalogueAsked();

private:
    FakePlatformServer *m_server;
    QJsonObject m_catalogue;
    QHash<QString, QJsonObject> m_catalogues;
    QTemporaryDir m_home;
};
