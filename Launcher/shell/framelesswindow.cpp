/*
 * A frameless QQuickWindow that does its own title dragging and edge resizing. Each mouse move
 * without a button pressed classifies the pointer with regionAt and updates the cursor, so the
 * region stays fixed for the whole of a drag. A press records the global point, position and size;
 * later moves with the left button then drag or resize relative to that start. Mouse handlers stop
 * and emit logouted when no user is logged in, and key presses are re-emitted as signals, with
 * Ctrl+A routed to the list.
 */
#include "framelesswindow.h"

#include "loginuser.h"

#include <QCursor>
#include <QDebug>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>
#include <QScreen>
#include <QtQml>

#include <algorithm>

FramelessWindow::FramelessWindow(QWindow *parent)
    : QQuickWindow(parent)
{
    // The screen size is read once, from the primary screen, and only bounds dragTitle. Without a
    // screen the members keep their initial values.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        m_screenWidth = screen->geometry().width();
        m_screenHeight = screen->geometry().height();
    }
    setFlags(flags() | Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint
             | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
}

// Switching movability also switches resizing to the same value. setResizable can change resizing
// on its own afterwards.
void FramelessWindow::setMovable(bool on)
{
    if (m_movable != on) {
        m_movable = on;
        emit movableChanged();
    }
    // A pop-up that stops the drag also stops the border resizing.
    if (m_resizable != on) {
        m_resizable = on;
        emit resizableChanged();
    }
}

// While this is on, title dragging and the double-click maximize are ignored; no change signal is
// emitted.
void FramelessWindow::setInloading(bool on)
{
    qDebug() << "setInloading:" << on;
    m_inloading = on;
}

void FramelessWindow::setResizable(bool on)
{
    if (m_resizable != on) {
        m_resizable = on;
        emit resizableChanged();
    }
}

// Corners are tested before edges, so a point within kBorder of both the left and the top edge is
// TopLeft, not Left or Top. The bounds use <=, so a point at exactly kBorder belongs to the
// border. The title is the band kTitleHeight high just under the top border, inset by kBorder on
// both sides. Points outside the window give Elsewhere.
int FramelessWindow::regionAt(const QPoint &pos) const
{
    const int x = pos.x();
    const int y = pos.y();
    const int w = width();
    const int h = height();
    const bool top = y >= 0 && y <= kBorder;
    const bool bottom = y >= h - kBorder && y <= h;
    const bool middleRow = y > kBorder && y < h - kBorder;
    const bool left = x >= 0 && x <= kBorder;
    const bool right = x >= w - kBorder && x <= w;
    const bool middleColumn = x > kBorder && x < w - kBorder;

    if (left && top)
        return TopLeft;
    if (middleColumn && top)
        return Top;
    if (right && top)
        return TopRight;
    if (left && middleRow)
        return Left;
    if (right && middleRow)
        return Right;
    if (left && bottom)
        return BottomLeft;
    if (middleColumn && bottom)
        return Bottom;
    if (right && bottom)
        return BottomRight;
    if (QRect(kBorder, kBorder, w - 2 * kBorder, kTitleHeight).contains(pos))
        return Title;
    return Elsewhere;
}

// No login user object, or one with an empty userId, counts as logged out. handler only names the
// caller in the log.
bool FramelessWindow::loggedOut(const char *handler)
{
    if (loginUser && !loginUser->userId.isEmpty())
        return false;
    emit logouted();
    qDebug().noquote() << QStringLiteral("---FramelessWindow is in logout %1 return---")
                              .arg(QLatin1String(handler));
    return true;
}

void FramelessWindow::focusInEvent(QFocusEvent *event)
{
    QQuickWindow::focusInEvent(event);
    qDebug() << "FramelessWindow gained focus";
    emit focused();
}

void FramelessWindow::focusOutEvent(QFocusEvent *event)
{
    QQuickWindow::focusOutEvent(event);
    qDebug() << "FramelessWindow focus out";
}

// A text field with the focus selects its text itself; behind an open modal dialog the list
// stays as it is.
bool FramelessWindow::ctrlAllGoesToList() const
{
    if (const QQuickItem *focused = activeFocusItem()) {
        if (focused->inherits("QQuickTextInput") || focused->inherits("QQuickTextEdit"))
            return false;
    }
    // findChildren searches recursively, so a modal popup that is open anywhere under the window
    // keeps Ctrl+A away from the list.
    const QList<QObject *> objects = findChildren<QObject *>();
    return std::none_of(objects.cbegin(), objects.cend(), [](const QObject *object) {
        return object->inherits("QQuickPopup") && object->property("modal").toBool()
               && object->property("opened").toBool();
    });
}

void FramelessWindow::keyPressEvent(QKeyEvent *event)
{
    // The modifiers must be exactly Control, so Ctrl+Shift+A takes the ordinary path. keyPressed
    // is not emitted for Ctrl+A on either branch.
    if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_A) {
        if (ctrlAllGoesToList()) {
            emit ctrlAll();
            return;
        }
        QQuickWindow::keyPressEvent(event);
        return;
    }
    emit keyPressed(event->key());
    QQuickWindow::keyPressEvent(event);
}

void FramelessWindow::keyReleaseEvent(QKeyEvent *event)
{
    emit keyReleased(event->key());
    QQuickWindow::keyReleaseEvent(event);
}

void FramelessWindow::mousePressEvent(QMouseEvent *event)
{
    if (loggedOut("mousePressEvent"))
        return;
    if (m_region == Title)
        emit topPressed();
    emit mousePress(event->x(), event->y());
    // Drags and resizes measure the distance from these start values on every move, rather than
    // adding up small steps.
    m_pressPoint = event->globalPos();
    m_startPos = position();
    m_startSize = size();
    QQuickWindow::mousePressEvent(event);
}

void FramelessWindow::mouseReleaseEvent(QMouseEvent *event)
{
    // The start position is refreshed, so a drag that follows starts from where the window now is.
    m_startPos = position();
    emit mouseRelease(event->x(), event->y());
    QQuickWindow::mouseReleaseEvent(event);
}

void FramelessWindow::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (m_inloading || !m_movable)
        return;
    if (loggedOut("mouseDoubleClickEvent"))
        return;
    // Toggles between maximized and normal, leaving other states such as minimized alone. The
    // region is reset because the window has moved under the pointer, and the next button-less
    // move will classify it again.
    if (m_region == Title) {
        if (windowState() == Qt::WindowMaximized) {
            showNormal();
            m_region = Elsewhere;
        } else if (windowState() == Qt::WindowNoState) {
            showMaximized();
            m_region = Elsewhere;
        }
    }
    QQuickWindow::mouseDoubleClickEvent(event);
}

void FramelessWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (loggedOut("mouseMoveEvent"))
        return;
    emit mouseMove(event->x(), event->y());
    if (event->buttons() & Qt::LeftButton) {
        const QPoint delta = event->globalPos() - m_pressPoint;
        // Any region other than Title resizes, Elsewhere included; resizeBy only reports the
        // position for Elsewhere.
        if (!m_inloading && m_movable && m_region == Title)
            dragTitle(delta);
        else if (m_resizable && m_region != Title)
            resizeBy(delta);
    } else {
        m_region = regionAt(event->pos());
        if (m_resizable)
            updateCursor();
    }
    QQuickWindow::mouseMoveEvent(event);
}

void FramelessWindow::dragTitle(const QPoint &delta)
{
    // Keep at least part of the window reachable on the primary screen.
    int x = m_startPos.x() + delta.x();
    int y = m_startPos.y() + delta.y();
    // Example: with a screen 1920 wide and a window 800 wide, x stays between -400 and 1820, and y
    // is kept between 0 and the screen height less 100, so the title never goes above the screen.
    x = std::min(std::max(x, -(width() / 2)), m_screenWidth - 100);
    y = std::min(std::max(y, 0), m_screenHeight - 100);
    setPosition(x, y);
    emit positionChanged(this->x(), this->y());
}

// Each region decides which of position and size follow the delta. Right, Bottom and BottomRight
// keep the current position and grow the size only.
void FramelessWindow::resizeBy(const QPoint &delta)
{
    if (delta.isNull())
        return;
    const int dx = delta.x();
    const int dy = delta.y();
    const int x0 = m_startPos.x();
    const int y0 = m_startPos.y();
    const int w0 = m_startSize.width();
    const int h0 = m_startSize.height();

    QPoint pos;
    QSize size;
    switch (m_region) {
    case TopLeft: pos = {x0 + dx, y0 + dy}; size = {w0 - dx, h0 - dy}; break;
    case Top: pos = {x0, y0 + dy}; size = {w0, h0 - dy}; break;
    case TopRight: pos = {x0, y0 + dy}; size = {w0 + dx, h0 - dy}; break;
    case Left: pos = {x0 + dx, y0}; size = {w0 - dx, h0}; break;
    case Right: pos = position(); size = {w0 + dx, h0}; break;
    case BottomLeft: pos = {x0 + dx, y0}; size = {w0 - dx, h0 + dy}; break;
    case Bottom: pos = position(); size = {w0, h0 + dy}; break;
    case BottomRight: pos = position(); size = {w0 + dx, h0 + dy}; break;
    default:
        emit positionChanged(x(), y());
        return;
    }

    // Below the minimum size the edge opposite the dragged one stays where it was.
    const QSize minimum = minimumSize();
    // Starts from the press position at minimum size, so an axis that would shrink below the
    // minimum keeps the minimum.
    QRect geometry(QPoint(x0, y0), minimum);
    if (size.width() > minimum.width()) {
        geometry.moveLeft(pos.x());
        geometry.setWidth(size.width());
    } else if (pos.x() != x0) {
        // Example: dragging the left edge of a window 500 wide right by 300, with a minimum of
        // 300, asks for a width of 200. The left edge is placed at x0 + 200, keeping the right
        // edge at x0 + 500.
        geometry.moveLeft(x0 + w0 - minimum.width());
    }
    if (size.height() > minimum.height()) {
        geometry.moveTop(pos.y());
        geometry.setHeight(size.height());
    } else if (pos.y() != y0) {
        geometry.moveTop(y0 + h0 - minimum.height());
    }
    setGeometry(geometry);
    update();
    // Emitted on every resize step, so listeners can follow the window's new edge.
    emit positionChanged(x(), y());
}

void FramelessWindow::updateCursor()
{
    switch (m_region) {
    case Top:
    case Bottom:
        setCursor(Qt::SizeVerCursor);
        break;
    case TopRight:
    case BottomLeft:
        setCursor(Qt::SizeBDiagCursor);
        break;
    case Left:
    case Right:
        setCursor(Qt::SizeHorCursor);
        break;
    case Title:
        setCursor(Qt::ArrowCursor);
        break;
    case TopLeft:
    case BottomRight:
        setCursor(Qt::SizeFDiagCursor);
        break;
    default:
        // m_cursorSet keeps a move over the interior from calling unsetCursor again each time.
        if (m_cursorSet) {
            unsetCursor();
            m_cursorSet = false;
        }
        return;
    }
    m_cursorSet = true;
}

void registerFramelessWindowType()
{
    // Must run before QML that imports an.window 1.0 is loaded.
    qmlRegisterType<FramelessWindow>("an.window", 1, 0, "FramelessWindow");
}

void setWindowStaysOnTop(QWindow *window, bool on)
{
    // A null window is ignored.
    if (window)
        window->setFlag(Qt::WindowStaysOnTopHint, on);
}
