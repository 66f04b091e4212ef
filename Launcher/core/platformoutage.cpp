#include "platformoutage.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <utility>

namespace {

std::atomic_int s_probeMs{PlatformOutage::kProbeMs};
// Every outage of the program (one per queue), and the one timer and question they share.
QList<PlatformOutage *> s_outages;
QPointer<QTimer> s_timer;
bool s_asking = false;
quint64 s_nextSerial = 0;

} // namespace

QString PlatformOutage::returnPromise(const QString &transfer)
{
    return QStringLiteral(",平台恢复后将自动继续") + transfer;
}

PlatformOutage::PlatformOutage(Ask ask, Queue queue)
    : m_ask(std::move(ask))
    , m_queue(std::move(queue))
    , m_serial(++s_nextSerial)
{
    s_outages.append(this);
}

PlatformOutage::~PlatformOutage()
{
    s_outages.removeOne(this);
    const bool othersWait = std::any_of(s_outages.cbegin(), s_outages.cend(),
                                        [](const PlatformOutage *outage) { return !outage->m_ids.isEmpty(); });
    if (s_timer && !othersWait)
        s_timer->stop();
}

void PlatformOutage::setProbeMsForTesting(int ms)
{
    s_probeMs = ms > 0 ? ms : kProbeMs;
    // A question already asked periodically is asked at the new period from now on.
    if (s_timer && s_timer->isActive())
        s_timer->start(s_probeMs);
}

bool PlatformOutage::note(const QString &id)
{
    const bool known = m_ids.contains(id);
    if (!known)
        m_ids.append(id);
    if (!s_timer) {
        // Owned by the application: it ends with it, and every question asked on it too.
        s_timer = new QTimer(QCoreApplication::instance());
        QObject::connect(s_timer, &QTimer::timeout, s_timer, &PlatformOutage::probe);
        s_asking = false;
    }
    // A period changed meanwhile (tests) takes effect at once.
    if (!s_timer->isActive() || s_timer->interval() != s_probeMs)
        s_timer->start(s_probeMs);
    return known;
}

void PlatformOutage::clear()
{
    ++m_generation;
    m_ids.clear();
}

void PlatformOutage::probe()
{
    // The outages that still wait, each with the generation the answer must find it in.
    QHash<quint64, int> asked;
    PlatformOutage *asker = nullptr;
    for (PlatformOutage *outage : qAsConst(s_outages)) {
        if (!outage->m_ids.isEmpty())
            outage->m_ids = outage->m_queue.stillWaiting(outage->m_ids);
        if (outage->m_ids.isEmpty())
            continue;
        asked.insert(outage->m_serial, outage->m_generation);
        if (!asker)
            asker = outage;
    }
    if (!asker) {
        s_timer->stop();
        return;
    }
    // A question still open (the platform neither answers nor refuses) is not asked twice.
    if (s_asking)
        return;
    s_asking = true;
    asker->m_ask(s_timer, [asked](bool answers) {
        s_asking = false;
        if (!answers)
            return;
        // Resuming may change the list of outages: each is looked up as its turn comes.
        for (auto it = asked.cbegin(); it != asked.cend(); ++it) {
            PlatformOutage *outage = nullptr;
            for (PlatformOutage *candidate : qAsConst(s_outages)) {
                if (candidate->m_serial == it.key())
                    outage = candidate;
            }
            if (!outage || outage->m_generation != it.value() || outage->m_ids.isEmpty())
                continue;
            outage->m_queue.resume(std::exchange(outage->m_ids, {}));
        }
    });
}
