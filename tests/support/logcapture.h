#pragma once

#include "waits.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QtGlobal>

// Records the log lines of the code under test while it is alive, so a test can wait for a
// line or check that one was (not) written.
class LogCapture
{
public:
    struct Line
    {
        QtMsgType type;
        QString file;
        QString text;
    };

    // forward: the lines also go on to the handler that was installed before (the test log).
    explicit LogCapture(bool forward = false)
        : m_forward(forward)
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }

    void clear()
    {
        QMutexLocker locker(&s_mutex);
        m_lines.clear();
    }
    // Worker threads may log while a test reads: every access goes through a copy.
    QList<Line> lines() const
    {
        QMutexLocker locker(&s_mutex);
        return m_lines;
    }

    int count(const QString &fragment) const
    {
        int n = 0;
        for (const Line &line : lines()) {
            if (line.text.contains(fragment))
                ++n;
        }
        return n;
    }
    bool contains(const QString &fragment) const { return count(fragment) > 0; }

    // The warning, critical and fatal lines; QML reports its problems this way.
    QStringList warnings() const
    {
        QStringList texts;
        for (const Line &line : lines()) {
            if (line.type != QtDebugMsg && line.type != QtInfoMsg)
                texts.append(line.text);
        }
        return texts;
    }

    // The warnings that QML documents and scripts reported: their source is a document's URL.
    QStringList qmlWarnings() const
    {
        QStringList texts;
        for (const Line &line : lines()) {
            const bool fromDocument = line.file.startsWith(QLatin1String("qrc:")) || line.file.startsWith(QLatin1String("file:"))
                                      || line.text.startsWith(QLatin1String("qrc:")) || line.text.startsWith(QLatin1String("file:"));
            if (line.type != QtDebugMsg && line.type != QtInfoMsg && fromDocument)
                texts.append(line.text);
        }
        return texts;
    }

    // Lines written by one source file (its name, e.g. "networkhelper.cpp").
    int countFrom(const QString &fileName) const
    {
        int n = 0;
        for (const Line &line : lines()) {
            if (line.file.endsWith(fileName))
                ++n;
        }
        return n;
    }

    bool waitFor(const QString &fragment, int timeoutMs = kComesWithinMs)
    {
        return QTest::qWaitFor([&] { return contains(fragment); }, timeoutMs);
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        QtMessageHandler forwardTo = nullptr;
        {
            QMutexLocker locker(&s_mutex);
            if (s_current) {
                s_current->m_lines.append({type, QString::fromUtf8(context.file), text});
                if (s_current->m_forward)
                    forwardTo = s_current->m_previous;
            }
        }
        if (forwardTo)
            forwardTo(type, context, text);
    }

    static inline LogCapture *s_current = nullptr;
    static inline QMutex s_mutex;
    bool m_forward = false;
    QtMessageHandler m_previous = nullptr;
    QList<Line> m_lines;
};
