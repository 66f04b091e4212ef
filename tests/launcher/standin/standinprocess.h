#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QtTest>

// The stand-in platform program on a data folder, on 127.0.0.1 with a port of its own choice;
// it ends when its input closes.
class StandInProcess
{
public:
    ~StandInProcess() { stop(); }

    static bool canRun() { return !QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0")).isEmpty(); }

    bool start(const QString &dataDir, const QStringList &options = {})
    {
        m_dataDir = dataDir;
        m_process.setProgram(QStringLiteral(STANDIN_PLATFORM_PATH));
        m_process.setArguments(QStringList{QStringLiteral("--data"), dataDir, QStringLiteral("--until-eof")} + options);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return false;
        // Making the sample media takes a while on a busy machine.
        QByteArray out;
        const bool ready = QTest::qWaitFor(
            [&] {
                out += m_process.readAllStandardOutput();
                return out.contains("\nready\n") || m_process.state() == QProcess::NotRunning;
            },
            180000);
        for (const QByteArray &line : out.split('\n')) {
            if (line.startsWith("url "))
                m_url = QString::fromUtf8(line.mid(4)).trimmed();
        }
        if (!ready || m_url.isEmpty())
            qWarning().noquote() << "stand-in did not start:" << m_process.readAllStandardError();
        return ready && !m_url.isEmpty();
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    QString url() const { return m_url; }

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
    QProcess m_process;
    QString m_dataDir;
    QString m_url;
};
