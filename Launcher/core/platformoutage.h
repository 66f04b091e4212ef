#pragma once

#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

// The tasks of a queue that failed because the platform gave no answer, oldest first. One of
// them is tried again each period (30 s); while the platform stays away the others wait, and
// once it answers the queue takes them all back. GUI thread only.
class PlatformOutage
{
public:
    // What the queue does for a try.
    struct Queue
    {
        // Whether the task tried last is still under way.
        std::function<bool(const QString &id)> underway;
        // Those of ids that still wait for the platform, in their order.
        std::function<QStringList(const QStringList &ids)> stillWaiting;
        // Starts the task again; false when it did not start.
        std::function<bool(const QString &id)> tryAgain;
    };

    static constexpr int kProbeMs = 30000;

    explicit PlatformOutage(Queue queue);

    // Tests shorten the period; 0 or less restores kProbeMs.
    static void setProbeMsForTesting(int ms);

    bool isWaiting(const QString &id) const { return m_ids.contains(id); }
    // Adds a task that failed for want of an answer; true when it was waiting already.
    bool note(const QString &id);
    // Whether id is the task tried last; its end ends the try.
    bool endsProbe(const QString &id);
    // The platform answers: the tasks that waited for it, which wait no longer.
    QStringList takeWaiting();
    // Forgets the outage (a login or a logout).
    void clear();

private:
    void probe();

    Queue m_queue;
    QStringList m_ids;
    QString m_probeId;
    QTimer m_timer;
};
