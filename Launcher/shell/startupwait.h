#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class QLabel;

// While the start-up requests wait for the platform, before any window of the program shows,
// a small notice tells the user that the platform does not answer yet and how long it has been
// waited for. It appears once one request has waited showAfterMs and goes with the object.
class StartupWait : public QObject
{
    Q_OBJECT
public:
    static constexpr int kShowAfterMs = 2000;

    explicit StartupWait(int showAfterMs = kShowAfterMs, QObject *parent = nullptr);
    ~StartupWait() override;

    // Runs one blocking start-up request, which runs an event loop of its own while it waits.
    void run(const std::function<void()> &request);

    // The notice's text for a wait of this many seconds.
    static QString noticeText(int seconds);

private:
    void tick();
    qint64 waited() const;

    const int m_showAfterMs;
    QElapsedTimer m_clock; // the request that waits now; invalid between requests
    qint64 m_waitedBefore = 0; // by the requests before
    QTimer m_tick;
    std::unique_ptr<QLabel> m_notice;
};
