/*
 * Shows a small always-on-top notice while blocking start-up requests wait too long, with a
 * seconds count that covers every request so far. run() starts the clock and the tick timer, then
 * calls the request; the request's own event loop fires tick(). tick() creates the notice once the
 * current request passes m_showAfterMs, then refreshes the count each second.
 */
#include "startupwait.h"

#include <QApplication>
#include <QDebug>
#include <QLabel>

StartupWait::StartupWait(int showAfterMs, QObject *parent)
    : QObject(parent)
    , m_showAfterMs(showAfterMs)
{
    connect(&m_tick, &QTimer::timeout, this, &StartupWait::tick);
}

StartupWait::~StartupWait()
{
    if (m_notice)
        qDebug() << "the start-up requests ended after a wait of" << m_waitedBefore << "ms";
}

void StartupWait::run(const std::function<void()> &request)
{
    m_clock.start();
    // The request waits in an event loop of its own, which runs this timer.
    m_tick.start(qMin(m_showAfterMs, 1000));
    request();
    m_tick.stop();
    // The clock is invalidated after its time is added, so waited() never counts this request
    // twice and tick() does nothing between requests.
    m_waitedBefore += m_clock.elapsed();
    m_clock.invalidate();
}

qint64 StartupWait::waited() const
{
    return m_waitedBefore + (m_clock.isValid() ? m_clock.elapsed() : 0);
}

QString StartupWait::noticeText(int seconds)
{
    return QStringLiteral("平台无应答，正在等待平台（已等待%1秒）…").arg(seconds);
}

void StartupWait::tick()
{
    // Without a QApplication no widget can be made, so no notice appears.
    if (!m_clock.isValid() || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    if (!m_notice) {
        if (m_clock.elapsed() < m_showAfterMs)
            return;
        qInfo() << "the platform has not answered a start-up request for" << m_clock.elapsed() << "ms";
        m_notice = std::make_unique<QLabel>();
        m_notice->setObjectName(QStringLiteral("startupNotice"));
        m_notice->setWindowFlags(Qt::SplashScreen | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
        m_notice->setWindowTitle(QStringLiteral("协同客户端"));
        m_notice->setAlignment(Qt::AlignCenter);
        m_notice->setMargin(24);
        // Its own colours: the user's theme is known only after the login.
        m_notice->setStyleSheet(QStringLiteral("QLabel { background: #FFFFFF; color: #333333; border: 1px solid "
                                               "#C0C0C0; font-family: \"微软雅黑\"; font-size: 14px; }"));
        m_notice->setText(noticeText(int(waited() / 1000)));
        m_notice->adjustSize();
        // The 40 px above the first size give the text room when the count gains a digit, for
        // example from 9 to 10 seconds.
        m_notice->setMinimumWidth(m_notice->width() + 40);
        m_notice->show();
        // Once the notice shows, it ticks every second whatever the first period was.
        m_tick.start(1000);
        return;
    }
    m_notice->setText(noticeText(int(waited() / 1000)));
}
