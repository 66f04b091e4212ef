#pragma once

#include "waits.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QtTest>

// The stand-in platform program on a data folder, on 127.0.0.1 with a port of its own choice;
// it ends when its input closes. Its output names where it listens and whom it serves, then one
// line per request it answered, which are kept here.
class StandInProcess
{
public:
    ~StandInProcess() { stop(); }

    static bool canRun() { return !QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0")).isEmpty(); }

    bool start(const QString &dataDir, const QStringList &options = {})
    {
        m_dataDir = dataDir;
        // A start after a stop waits for the new process's lines.
        m_ready = false;
        m_url.clear();
        m_process.setProgram(QStringLiteral(STANDIN_PLATFORM_PATH));
        m_process.setArguments(QStringList{QStringLiteral("--data"), dataDir, QStringLiteral("--until-eof")} + options);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Once for every start: a unique connection takes no lambda.
        if (!m_reading) {
            QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] { readLines(); });
            m_reading = true;
        }
        m_process.start();
        if (!m_process.waitForStarted(kComesWithinMs))
            return false;
        // Making the sample media takes a while on a busy machine.
        const bool ended = QTest::qWaitFor([&] { return m_ready || m_process.state() == QProcess::NotRunning; }, 180000);
        if (!ended || !m_ready || m_url.isEmpty())
            qWarning() << "the stand-in platform did not start: it makes its sample media with gst-launch-1.0";
        return m_ready && !m_url.isEmpty();
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(kComesWithinMs)) {
            m_process.kill();
            m_process.waitForFinished(kComesWithinMs);
        }
    }

    QString tenant() const { return m_tenant; }
    QString userId() const { return m_userId; }
    QString userName() const { return m_userName; }
    QString displayName() const { return m_displayName; }
    // Printed only when started with --show-login.
    QString password() const { return m_password; }
    // "METHOD /path" of every request answered so far, in order.
    QStringList requests() const { return m_requests; }
    int requestCount(const QString &line) const { return m_requests.count(line); }
    QString url() const { return m_url; }
    // The resource id of a file given with --import.
    QString importedId(const QString &file) const { return m_imported.value(file); }

    // The library as the stand-in saved it.
    QJsonObject library() const
    {
        QFile file(m_dataDir + QStringLiteral("/library.json"));
        if (!file.open(QIODevice::ReadOnly))
            return QJsonObject();
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // One record of the saved library's "folders" or "resources" by id; empty when there is none.
    QJsonObject record(const char *list, const QString &id) const
    {
        return byId(library().value(QLatin1String(list)).toArray(), id);
    }

    // The item of a list whose "id" is id; empty when there is none.
    static QJsonObject byId(const QJsonArray &items, const QString &id)
    {
        for (const QJsonValue &item : items) {
            if (item.toObject().value(QStringLiteral("id")).toString() == id)
                return item.toObject();
        }
        return QJsonObject();
    }

    // The value of a resource's catalogue attribute; empty when it has none.
    static QString attribute(const QJsonObject &resource, const QString &attributeId)
    {
        for (const QJsonValue &m : resource.value(QStringLiteral("metadata")).toArray()) {
            if (m.toObject().value(QStringLiteral("attributeId")).toString() == attributeId)
                return m.toObject().value(QStringLiteral("value")).toString();
        }
        return QString();
    }

private:
    void readLines()
    {
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            if (line.startsWith(QLatin1String("request ")))
                m_requests << line.mid(8);
            else if (line.startsWith(QLatin1String("imported ")))
                m_imported.insert(line.section(QLatin1Char(' '), 2), line.section(QLatin1Char(' '), 1, 1));
            else if (line.startsWith(QLatin1String("url ")))
                m_url = line.mid(4);
            else if (line.startsWith(QLatin1String("tenant ")))
                m_tenant = line.mid(7);
            else if (line.startsWith(QLatin1String("user "))) {
                m_userId = line.section(QLatin1Char(' '), 1, 1);
                m_userName = line.section(QLatin1Char(' '), 2);
            } else if (line.startsWith(QLatin1String("display-name ")))
                m_displayName = line.mid(13);
            else if (line.startsWith(QLatin1String("password ")))
                m_password = line.mid(9);
            else if (line == QLatin1String("ready"))
                m_ready = true;
        }
    }

    QProcess m_process;
    QString m_dataDir;
    QString m_url;
    QString m_tenant;
    QString m_userId;
    QString m_userName;
    QString m_displayName;
    QString m_password;
    QStringList m_requests;
    QHash<QString, QString> m_imported;
    bool m_ready = false;
    bool m_reading = false;
};
