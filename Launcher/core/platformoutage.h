#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QObject;

// The tasks of a queue that failed because the platform gave no answer. Each period (30 s),
// while any of them waits, the platform is asked a question that needs no work of it (the
// heart-beat); once it answers, every waiting task goes on at once. The question is one for the
// whole program: however many queues wait (downloads and uploads), it is asked once a period and
// its answer goes to all of them. No task is tried on the others' behalf: a task whose own reply
// stalls says nothing about the platform. GUI thread only.
class PlatformOutage
{
public:
    // What the queue does for the outage.
    struct Queue
    {
        // Those of ids that still wait for the platform (not deleted, retried by the user or
        // finished meanwhile), in their order.
        std::function<QStringList(const QStringList &ids)> stillWaiting;
        // The platform answers: these tasks, which waited for it, go on.
        std::function<void(const QStringList &ids)> resume;
    };
    // Asks whether the platform answers; done runs with the outcome on context's thread, and
    // never once context is gone.
    using Ask = std::function<void(QObject *context, std::function<void(bool answers)> done)>;

    static constexpr int kProbeMs = 30000;

    PlatformOutage(Ask ask, Queue queue);
    ~PlatformOutage();
    PlatformOutage(const PlatformOutage &) = delete;
    PlatformOutage &operator=(const PlatformOutage &) = delete;

    // Tests shorten the period, at once; 0 or less restores kProbeMs.
    static void setProbeMsForTesting(int ms);

    // The words that end the reason of a task that failed for want of the platform; transfer
    // names what goes on ("下载", "上传"). The reason is stored with the task, so the promise,
    // and the wait it stands for, outlive the program.
    static QString returnPromise(const QString &transfer);

    bool isWaiting(const QString &id) const { return m_ids.contains(id); }
    // Adds a task that failed for want of an answer; true when it was waiting already.
    bool note(const QString &id);
    // The task no longer waits: the user tries it now, and its next failure is a new one.
    void forget(const QString &id) { m_ids.removeAll(id); }
    // Forgets the outage (a login or a logout); an answer still on its way is ignored.
    void clear();

private:
    // One period's question, for every outage that waits.
    static void probe();

    Ask m_ask;
    Queue m_queue;
    QStringList m_ids; // waiting, in the order they failed
    quint64 m_serial;  // names this outage to an answer that may come after it is gone
    int m_generation = 0; // counts clear(): an answer to an earlier question is dropped
};
