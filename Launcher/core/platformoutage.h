#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

// The tasks of a queue that failed because the platform gave no answer, in the order they are
// tried. Each period (30 s) the next of them is tried again; a try that fails the same way goes
// to the back, so a task that keeps failing on its own never stands for the others, and a try
// still under way when the period ends does not hold the next one back. While the platform stays
// away the others wait, and once it answers a try the queue takes them all back. GUI thread only.
class PlatformOutage
{
public:
    // What the queue does for a try.
    struct Queue
    {
        // Whether a task tried is still under way.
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
    // Whether id is a task tried for the others; its end ends its try, and it waits again at
    // the back until its end shows the platform answering.
    bool endsProbe(const QString &id);
    // The platform answers: the tasks that waited for it, which wait no longer.
    QStringList takeWaiting();
    // Forgets the outage (a login or a logout).
    void clear();

private:
    void probe();

    Queue m_queue;
    QStringList m_ids;      // waiting, next to try first; tries under way are not among them
    QSet<QString> m_tries;  // tried and not yet ended
    QTimer m_timer;
};
