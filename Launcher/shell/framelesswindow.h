#pragma once

#include <QPoint>
#include <QQuickWindow>
#include <QSize>

// The main window without the system frame. The QML draws the title area; this class does
// what the frame would: drags the window by its title strip, resizes it by its borders,
// maximises and restores it on a double click of the title strip, and reports mouse, key
// and focus events to QML. Mouse input is swallowed while nobody is logged in.
class FramelessWindow : public QQuickWindow
{
    Q_OBJECT
    Q_PROPERTY(bool movable READ movable WRITE setMovable NOTIFY movableChanged)
    Q_PROPERTY(bool inloading READ inloading WRITE setInloading)
    Q_PROPERTY(bool resizable READ resizable WRITE setResizable NOTIFY resizableChanged)

public:
    // Pointer regions: corners and edges of the 8-pixel border, the title strip, the rest.
    enum Region {
        TopLeft = 1,
        Top = 2,
        TopRight = 3,
        Left = 4,
        Title = 5,
        Right = 6,
        BottomLeft = 7,
        Bottom = 8,
        BottomRight = 9,
        Elsewhere = 10
    };
    static constexpr int kBorder = 8;
    static constexpr int kTitleHeight = 35;

    explicit FramelessWindow(QWindow *parent = nullptr);

    bool movable() const { return m_movable; }
    void setMovable(bool on);
    bool inloading() const { return m_inloading; }
    void setInloading(bool on);
    bool resizable() const { return m_resizable; }
    void setResizable(bool on);

    // Region of a point in window coordinates, for the current size.
    int regionAt(const QPoint &pos) const;
    // Region taken at the last move without a pressed left button.
    int hitRegion() const { return m_region; }

signals:
    void focused();
    void topPressed();
    void mousePress(int x, int y);
    void mouseMove(int x, int y);
    void mouseRelease(int x, int y);
    void positionChanged(int x, int y);
    void logouted();
    void movableChanged();
    void resizableChanged();
    void ctrlAll();
    void keyPressed(int key);
    void keyReleased(int key);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    bool ctrlAllGoesToList() const;
    bool loggedOut(const char *handler);
    void dragTitle(const QPoint &delta);
    void resizeBy(const QPoint &delta);
    void updateCursor();

    int m_screenWidth = 0;
    int m_screenHeight = 0;
    bool m_inloading = false;
    bool m_movable = true;
    bool m_resizable = true;
    bool m_cursorSet = false;
    int m_region = Title;
    QPoint m_pressPoint;
    QPoint m_startPos;
    QSize m_startSize;
};

// Registers FramelessWindow for QML as "FramelessWindow" in module "an.window" 1.0.
void registerFramelessWindowType();

// Sets or clears the stays-on-top flag of a window.
void setWindowStaysOnTop(QWindow *window, bool on);
