/*
 * Tests a frameless top-level window: its construction flags, the ten hit regions and the cursors
 * they set, title-bar dragging with screen clamps, border resizing against a minimum size, the
 * movable and loading switches, double-click maximising, key and focus signals, loading from QML,
 * and the guard that applies when no user is logged in. The Mouse helper sends synthetic mouse
 * events straight to the window, adding global positions derived from the window's own position.
 * makeWindow gives most tests the same shown 1100x730 window at (100, 100). init and cleanup
 * restore the global loginUser record, because one case sets it to null.
 */
#include "framelesswindow.h"
#include "logcapture.h"
#include "loginuser.h"
#include "waits.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QScopedPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Used only for the drag clamps, which depend on the primary screen's size.
QSize screenSize()
{
    return QGuiApplication::primaryScreen()->geometry().size();
}

// Mouse input as the platform delivers it: window coordinates plus the global position,
// which the window uses for drags.
struct Mouse
{
    // The target window. Global positions are derived from its current position, so a window that
    // moves mid-drag changes the local coordinates of later moves.
    QWindow *window;
    // Global point of the last press. dragBy measures its delta from this point, so press must be
    // called before dragBy.
    QPoint pressGlobal;

    void send(QEvent::Type type, const QPoint &local, const QPoint &global, Qt::MouseButton button,
              Qt::MouseButtons buttons)
    {
        // The window-local position is passed as both the local and the scene position.
        QMouseEvent event(type, local, local, global, button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &event);
    }
    // Adds the window's top-left to a local point. For example, local (300, 20) on a window at
    // (100, 100) gives global (400, 120).
    QPoint globalOf(const QPoint &local) const { return window->position() + local; }

    void hover(const QPoint &local) { send(QEvent::MouseMove, local, globalOf(local), Qt::NoButton, Qt::NoButton); }
    void press(const QPoint &local)
    {
        pressGlobal = globalOf(local);
        send(QEvent::MouseButtonPress, local, pressGlobal, Qt::LeftButton, Qt::LeftButton);
    }
    // Moves the pointer, button held, by delta from the press point.
    void dragBy(const QPoint &delta)
    {
        const QPoint global = pressGlobal + delta;
        // The local point is recomputed from the window's position at the moment of the move
        // rather than at the press.
        send(QEvent::MouseMove, global - window->position(), global, Qt::NoButton, Qt::LeftButton);
    }
    void release()
    {
        // Release always reports local (10, 10), not the last drag point. The expected results
        // elsewhere equal the press point plus the delta, so they come from the move and not from
        // the release.
        send(QEvent::MouseButtonRelease, QPoint(10, 10), globalOf(QPoint(10, 10)), Qt::LeftButton, Qt::NoButton);
    }
    // Sends two presses, a double-click event and two releases. In loggedOutGuard this sequence
    // accounts for two of the three presses and two of the three releases counted.
    void doubleClick(const QPoint &local)
    {
        send(QEvent::MouseButtonPress, local, globalOf(local), Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, local, globalOf(local), Qt::LeftButton, Qt::NoButton);
        send(QEvent::MouseButtonPress, local, globalOf(local), Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseButtonDblClick, local, globalOf(local), Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, local, globalOf(local), Qt::LeftButton, Qt::NoButton);
    }
    // Hover to pick the region, then press, drag and release.
    void drag(const QPoint &from, const QPoint &delta)
    {
        // The hover comes first because the region used by the press is the one recorded at the
        // last move; doubleClickTogglesMaximised relies on this.
        hover(from);
        press(from);
        dragBy(delta);
        release();
    }
};

void sendKey(QWindow *window, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent event(type, key, modifiers);
    QCoreApplication::sendEvent(window, &event);
}

} // namespace

class TestFramelessWindow : public QObject
{
    Q_OBJECT

private slots:
    // Called once before any test case, so before the QML fixture is loaded.
    void initTestCase();
    void init();
    void cleanup();

    void constructionFlags();
    void hitRegions_data();
    void hitRegions();
    void titleStripFollowsWidth();
    void titleDragClamps_data();
    void titleDragClamps();
    void resizeRule_data();
    void resizeRule();
    void popupAndLoadingFlags_data();
    void popupAndLoadingFlags();
    void doubleClickTogglesMaximised();
    void keys_data();
    void keys();
    void focusInEmitsFocused();
    void qmlDocument();
    void loggedOutGuard_data();
    void loggedOutGuard();

private:
    // A shown 1100x730 window at (100, 100) with a minimum size of 900x600.
    FramelessWindow *makeWindow();
    QObject *loadDocument(QQmlEngine &engine);

    QScopedPointer<FramelessWindow> m_window;
    // The global loginUser pointer as found at startup. loggedOutGuard may overwrite it with null,
    // so init and cleanup put it back from here.
    LoginUserInfo *m_savedUser = nullptr;
};

// Runs once, before init has touched loginUser.
void TestFramelessWindow::initTestCase()
{
    registerFramelessWindowType();
    m_savedUser = loginUser;
}

void TestFramelessWindow::init()
{
    loginUser = m_savedUser;
    // Every case starts logged in; loggedOutGuard overrides this per row.
    loginUser->userId = QStringLiteral("u1");
}

void TestFramelessWindow::cleanup()
{
    // The window is destroyed before the user record is reset, so no window event runs while the
    // record is being changed.
    m_window.reset();
    loginUser = m_savedUser;
    loginUser->userId.clear();
}

// Returns null if the window is never exposed or never reaches the requested geometry, so the
// caller's QVERIFY fails rather than testing a window with a different size or position.
FramelessWindow *TestFramelessWindow::makeWindow()
{
    m_window.reset(new FramelessWindow);
    m_window->setMinimumSize(QSize(900, 600));
    m_window->setGeometry(100, 100, 1100, 730);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.data()))
        return nullptr;
    // The window system can apply the geometry asynchronously, so the test polls until it matches,
    // up to kComesWithinMs.
    if (!QTest::qWaitFor([this] { return m_window->geometry() == QRect(100, 100, 1100, 730); }, kComesWithinMs))
        return nullptr;
    return m_window.data();
}

// The caller owns the returned root. On failure it returns null and prints the component's errors
// as a warning.
QObject *TestFramelessWindow::loadDocument(QQmlEngine &engine)
{
    QQmlComponent component(&engine, QUrl::fromLocalFile(QStringLiteral(TEST_FIXTURES_DIR "/shell/framelesswindow.qml")));
    QObject *root = component.create();
    if (!root)
        qWarning() << component.errors();
    return root;
}

void TestFramelessWindow::constructionFlags()
{
    FramelessWindow window;
    const Qt::WindowFlags flags = window.flags();
    QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowMaximizeButtonHint));
    // Masking with WindowType_Mask checks that the window type is a plain top-level Qt::Window,
    // whatever hint bits are also set.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);
    QVERIFY(window.movable());
    QVERIFY(window.resizable());
    QVERIFY(!window.inloading());

    // Turning stays-on-top on must keep the frameless hint, and turning it off must remove only
    // the stays-on-top hint.
    setWindowStaysOnTop(&window, true);
    QVERIFY(window.flags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(window.flags().testFlag(Qt::FramelessWindowHint));
    setWindowStaysOnTop(&window, false);
    QVERIFY(!window.flags().testFlag(Qt::WindowStaysOnTopHint));
    // A null window only has to return without crashing; nothing is checked afterwards.
    setWindowStaysOnTop(nullptr, true);
}

void TestFramelessWindow::hitRegions_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<int>("region");
    QTest::addColumn<int>("cursor"); // -1: no cursor of the window's own

    // Regions are numbered like a 3x3 grid: 1 to 3 along the top, 4 left, 5 title, 6 right, 7 to 9
    // along the bottom, and 10 for anything else. The rows expect a band of 9 pixels on each edge
    // (0 to 8, and width-8 to width inclusive), so on an 1100-wide window the right band starts at
    // 1092 and x = 1100 still counts. The title covers rows 9 to 42 between the bands.
    const int hor = Qt::SizeHorCursor, ver = Qt::SizeVerCursor;
    const int fdiag = Qt::SizeFDiagCursor, bdiag = Qt::SizeBDiagCursor, arrow = Qt::ArrowCursor;
    // 1100 x 730
    QTest::newRow("origin") << QPoint(0, 0) << 1 << fdiag;
    QTest::newRow("top-left inner corner") << QPoint(8, 8) << 1 << fdiag;
    QTest::newRow("top edge start") << QPoint(9, 8) << 2 << ver;
    QTest::newRow("top edge end") << QPoint(1091, 0) << 2 << ver;
    QTest::newRow("top-right") << QPoint(1092, 8) << 3 << bdiag;
    QTest::newRow("top-right outer") << QPoint(1100, 0) << 3 << bdiag;
    QTest::newRow("left edge") << QPoint(0, 9) << 4 << hor;
    QTest::newRow("left edge low") << QPoint(8, 721) << 4 << hor;
    QTest::newRow("right edge") << QPoint(1092, 300) << 6 << hor;
    QTest::newRow("bottom-left") << QPoint(0, 722) << 7 << bdiag;
    QTest::newRow("bottom edge") << QPoint(500, 730) << 8 << ver;
    QTest::newRow("bottom-right") << QPoint(1100, 730) << 9 << fdiag;
    QTest::newRow("title first pixel") << QPoint(9, 9) << 5 << arrow;
    QTest::newRow("title bottom row") << QPoint(9, 42) << 5 << arrow;
    QTest::newRow("title last column") << QPoint(1091, 42) << 5 << arrow;
    QTest::newRow("below title") << QPoint(9, 43) << 10 << -1;
    QTest::newRow("body") << QPoint(500, 400) << 10 << -1;
    QTest::newRow("outside right") << QPoint(1101, 400) << 10 << -1;
    QTest::newRow("outside above") << QPoint(500, -1) << 10 << -1;
}

// Checks both the pure regionAt query and the region and cursor that a real hover leaves behind.
void TestFramelessWindow::hitRegions()
{
    QFETCH(QPoint, pos);
    QFETCH(int, region);
    QFETCH(int, cursor);

    FramelessWindow *window = makeWindow();
    QVERIFY(window);
    QCOMPARE(window->regionAt(pos), region);

    // Start from a cursor the window set, so that region 10 must remove it.
    Mouse mouse{window, {}};
    // The top edge sets a vertical-resize cursor first, so region-10 rows prove the window goes
    // back to the arrow rather than merely never setting a cursor.
    mouse.hover(QPoint(500, 4));
    QCOMPARE(window->cursor().shape(), Qt::SizeVerCursor);
    mouse.hover(pos);
    QCOMPARE(window->hitRegion(), region);
    if (cursor >= 0)
        QCOMPARE(int(window->cursor().shape()), cursor);
    else
        QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);

    // Without resizing, no cursor is set at all.
    window->setResizable(false);
    // The cursor is cleared by hand first, so the arrow seen afterwards shows that hovering set
    // nothing. The region is still reported as 2 even when resizing is off.
    window->unsetCursor();
    mouse.hover(QPoint(500, 4));
    QCOMPARE(window->hitRegion(), 2);
    QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);
}

// The title strip's right end and the right border track the current width. At 1000 wide, column
// 991 is the last title column and 992 starts the right band (1000 - 8).
void TestFramelessWindow::titleStripFollowsWidth()
{
    FramelessWindow *window = makeWindow();
    QVERIFY(window);
    QCOMPARE(window->regionAt(QPoint(1050, 42)), 5);
    window->resize(1000, 730);
    // Polled because the resize takes effect asynchronously.
    QTRY_COMPARE(window->regionAt(QPoint(1050, 42)), 10);
    QCOMPARE(window->regionAt(QPoint(991, 42)), 5);
    QCOMPARE(window->regionAt(QPoint(992, 42)), 6);
}

void TestFramelessWindow::titleDragClamps_data()
{
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QPoint>("expected");

    // Expected clamps for the 1100-wide window at (100, 100): x may go down to -550, which is
    // minus half the width, and up to screen width minus 100; y may go from 0 up to screen height
    // minus 100. The inside row is simply 100 + 20 and 100 + 30.
    const QSize screen = screenSize();
    QTest::newRow("inside") << QPoint(20, 30) << QPoint(120, 130);
    QTest::newRow("far left: half the width may leave") << QPoint(-5000, 0) << QPoint(-550, 100);
    QTest::newRow("far right") << QPoint(5000, 0) << QPoint(screen.width() - 100, 100);
    QTest::newRow("far up") << QPoint(0, -5000) << QPoint(100, 0);
    QTest::newRow("far down") << QPoint(0, 5000) << QPoint(100, screen.height() - 100);
}

void TestFramelessWindow::titleDragClamps()
{
    QFETCH(QPoint, delta);
    QFETCH(QPoint, expected);

    FramelessWindow *window = makeWindow();
    QVERIFY(window);
    // positionChanged carries x and y as two separate arguments.
    QSignalSpy moved(window, &FramelessWindow::positionChanged);
    QSignalSpy topPressed(window, &FramelessWindow::topPressed);

    Mouse mouse{window, {}};
    mouse.drag(QPoint(300, 20), delta);
    // Exactly one title press and one position update are expected per drag, because the drag
    // sends a single move.
    QCOMPARE(topPressed.count(), 1);
    QCOMPARE(moved.count(), 1);
    QCOMPARE(QPoint(moved.last().at(0).toInt(), moved.last().at(1).toInt()), expected);
    // The emitted position is checked before the window's real position, which can arrive later.
    QTRY_COMPARE(window->position(), expected);
    QCOMPARE(window->size(), QSize(1100, 730));
}

// Each row drags a border from a point inside its band. When the minimum size is reached, the
// opposite edge stays put. For example, the left edge moved by 300 would leave 800 wide, below
// 900, so the width becomes 900 and x becomes 1200 - 900 = 300. The top edge moved by 200 gives a
// height of 600 and y = 830 - 600 = 230.
void TestFramelessWindow::resizeRule_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<bool>("signalled");

    // Start: (100, 100) 1100x730, minimum 900x600.
    QTest::newRow("left edge out") << QPoint(4, 300) << QPoint(-50, 0) << QRect(50, 100, 1150, 730) << true;
    QTest::newRow("left edge in") << QPoint(4, 300) << QPoint(100, 0) << QRect(200, 100, 1000, 730) << true;
    QTest::newRow("left edge past minimum keeps right edge") << QPoint(4, 300) << QPoint(300, 0)
                                                               << QRect(300, 100, 900, 730) << true;
    QTest::newRow("right edge") << QPoint(1096, 300) << QPoint(50, 0) << QRect(100, 100, 1150, 730) << true;
    QTest::newRow("right edge past minimum") << QPoint(1096, 300) << QPoint(-400, 0)
                                             << QRect(100, 100, 900, 730) << true;
    QTest::newRow("top edge") << QPoint(500, 4) << QPoint(0, -50) << QRect(100, 50, 1100, 780) << true;
    QTest::newRow("top edge past minimum keeps bottom edge") << QPoint(500, 4) << QPoint(0, 200)
                                                              << QRect(100, 230, 1100, 600) << true;
    QTest::newRow("bottom edge") << QPoint(500, 726) << QPoint(0, 20) << QRect(100, 100, 1100, 750) << true;
    QTest::newRow("bottom edge past minimum") << QPoint(500, 726) << QPoint(0, -200)
                                              << QRect(100, 100, 1100, 600) << true;
    QTest::newRow("top-left") << QPoint(4, 4) << QPoint(-10, -10) << QRect(90, 90, 1110, 740) << true;
    QTest::newRow("top-right") << QPoint(1096, 4) << QPoint(10, -10) << QRect(100, 90, 1110, 740) << true;
    QTest::newRow("bottom-left") << QPoint(4, 726) << QPoint(10, 10) << QRect(110, 100, 1090, 740) << true;
    QTest::newRow("bottom-right") << QPoint(1096, 726) << QPoint(10, 20) << QRect(100, 100, 1110, 750) << true;
    // Dragging in the body still emits positionChanged once, with the unchanged top-left; only a
    // zero delta emits nothing.
    QTest::newRow("elsewhere changes nothing") << QPoint(500, 400) << QPoint(30, 30)
                                               << QRect(100, 100, 1100, 730) << true;
    QTest::newRow("no movement, no signal") << QPoint(1096, 300) << QPoint(0, 0)
                                            << QRect(100, 100, 1100, 730) << false;
}

void TestFramelessWindow::resizeRule()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, delta);
    QFETCH(QRect, expected);
    QFETCH(bool, signalled);

    FramelessWindow *window = makeWindow();
    QVERIFY(window);
    QSignalSpy moved(window, &FramelessWindow::positionChanged);

    Mouse mouse{window, {}};
    mouse.drag(from, delta);
    QCOMPARE(moved.count(), signalled ? 1 : 0);
    if (signalled)
        QCOMPARE(QPoint(moved.last().at(0).toInt(), moved.last().at(1).toInt()), expected.topLeft());
    QTRY_COMPARE(window->geometry(), expected);
}

void TestFramelessWindow::popupAndLoadingFlags_data()
{
    QTest::addColumn<bool>("movable");
    QTest::addColumn<bool>("inloading");
    QTest::addColumn<bool>("titleDrags");
    QTest::addColumn<bool>("doubleClickMaximises");
    QTest::addColumn<bool>("bordersResize");

    QTest::newRow("plain") << true << false << true << true << true;
    QTest::newRow("pop-up open") << false << false << false << false << false;
    QTest::newRow("loading") << true << true << false << false << true;
}

// Rows show that turning movable off disables title drags, double-click maximising and border
// resizes. Loading disables only the first two, so borders still resize while loading.
void TestFramelessWindow::popupAndLoadingFlags()
{
    QFETCH(bool, movable);
    QFETCH(bool, inloading);
    QFETCH(bool, titleDrags);
    QFETCH(bool, doubleClickMaximises);
    QFETCH(bool, bordersResize);

    FramelessWindow *window = makeWindow();
    QVERIFY(window);
    QSignalSpy movableChanged(window, &FramelessWindow::movableChanged);
    QSignalSpy resizableChanged(window, &FramelessWindow::resizableChanged);
    // Movable is true by default, so setting it to true emits nothing. Setting it to false emits
    // both movableChanged and resizableChanged once.
    window->setMovable(movable);
    window->setInloading(inloading);
    // Setting movable carries resizable along.
    QCOMPARE(window->resizable(), movable);
    QCOMPARE(movableChanged.count(), movable ? 0 : 1);
    QCOMPARE(resizableChanged.count(), movable ? 0 : 1);

    Mouse mouse{window, {}};
    mouse.drag(QPoint(300, 20), QPoint(40, 0));
    // A 40-pixel title drag from (100, 100) lands at (140, 100) when allowed.
    QTRY_COMPARE(window->position(), titleDrags ? QPoint(140, 100) : QPoint(100, 100));
    // Moving back resets the position, so the resize check below starts from the standard
    // geometry.
    window->setPosition(100, 100);
    QTRY_COMPARE(window->position(), QPoint(100, 100));

    // Hovering first sets the title region, which the double click depends on.
    mouse.hover(QPoint(300, 20));
    mouse.doubleClick(QPoint(300, 20));
    QCOMPARE(window->windowState() == Qt::WindowMaximized, doubleClickMaximises);
    if (doubleClickMaximises) {
        // showNormal must restore the pre-maximise geometry before the border drag, whose expected
        // width assumes 1100.
        window->showNormal();
        QTRY_COMPARE(window->geometry(), QRect(100, 100, 1100, 730));
    }

    mouse.drag(QPoint(1096, 300), QPoint(50, 0));
    QTRY_COMPARE(window->width(), bordersResize ? 1150 : 1100);
}

// After each toggle the recorded region becomes 10, so a second double click at the same point
// does nothing until a hover records the title region again.
void TestFramelessWindow::doubleClickTogglesMaximised()
{
    FramelessWindow *window = makeWindow();
    QVERIFY(window);
    Mouse mouse{window, {}};

    mouse.hover(QPoint(300, 20));
    mouse.doubleClick(QPoint(300, 20));
    QCOMPARE(window->windowState(), Qt::WindowMaximized);
    QCOMPARE(window->hitRegion(), 10);

    // Until the pointer moves again the strip is not recognised: nothing special happens.
    mouse.doubleClick(QPoint(300, 20));
    QCOMPARE(window->windowState(), Qt::WindowMaximized);

    mouse.hover(QPoint(300, 20));
    mouse.doubleClick(QPoint(300, 20));
    QCOMPARE(window->windowState(), Qt::WindowNoState);
    QCOMPARE(window->hitRegion(), 10);

    // A double click elsewhere leaves the state alone.
    mouse.hover(QPoint(500, 400));
    mouse.doubleClick(QPoint(500, 400));
    QCOMPARE(window->windowState(), Qt::WindowNoState);
}

void TestFramelessWindow::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("selectAll");

    // Only Control with no other modifier counts as select-all; Control+Shift+A and a plain A are
    // passed through as ordinary keys.
    QTest::newRow("Control+A") << int(Qt::Key_A) << Qt::KeyboardModifiers(Qt::ControlModifier) << true;
    QTest::newRow("Control+Shift+A") << int(Qt::Key_A) << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier)
                                     << false;
    QTest::newRow("A") << int(Qt::Key_A) << Qt::KeyboardModifiers() << false;
    QTest::newRow("Control+B") << int(Qt::Key_B) << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << Qt::KeyboardModifiers() << false;
}

void TestFramelessWindow::keys()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, selectAll);

    QQmlEngine engine;
    // The window comes from the QML fixture because the focused child item named keyItem, with its
    // pressCount property, is defined there.
    QScopedPointer<QObject> root(loadDocument(engine));
    auto *window = qobject_cast<FramelessWindow *>(root.data());
    QVERIFY(window);
    window->show();
    window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QObject *keyItem = window->findChild<QObject *>(QStringLiteral("keyItem"));
    QVERIFY(keyItem);
    // Keys are sent only after the item has active focus; otherwise pressCount would stay 0 for
    // every row.
    QTRY_VERIFY(keyItem->property("activeFocus").toBool());

    QSignalSpy ctrlAll(window, &FramelessWindow::ctrlAll);
    QSignalSpy pressed(window, &FramelessWindow::keyPressed);
    QSignalSpy released(window, &FramelessWindow::keyReleased);

    sendKey(window, QEvent::KeyPress, key, modifiers);
    sendKey(window, QEvent::KeyRelease, key, modifiers);

    // Select-all emits ctrlAll instead of keyPressed. The release emits keyReleased in every row.
    QCOMPARE(ctrlAll.count(), selectAll ? 1 : 0);
    QCOMPARE(pressed.count(), selectAll ? 0 : 1);
    if (!selectAll)
        QCOMPARE(pressed.first().at(0).toInt(), key);
    // The select-all combination stops at the window; other keys reach the QML items.
    QCOMPARE(keyItem->property("pressCount").toInt(), selectAll ? 0 : 1);
    QCOMPARE(released.count(), 1);
    QCOMPARE(released.first().at(0).toInt(), key);
}

void TestFramelessWindow::focusInEmitsFocused()
{
    // A window that was never shown is enough, since the focus events are sent directly.
    FramelessWindow window;
    QSignalSpy focused(&window, &FramelessWindow::focused);
    QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(&window, &in);
    QCOMPARE(focused.count(), 1);
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(&window, &out);
    // The count staying at 1 shows that focus-out does not emit focused.
    QCOMPARE(focused.count(), 1);
}

void TestFramelessWindow::qmlDocument()
{
    // Warnings are captured while the document loads and while its properties are written, and
    // capturing ends before any check. That is why the window is tested for null only afterwards.
    auto capture = std::make_unique<LogCapture>();
    QQmlEngine engine;
    QScopedPointer<QObject> root(loadDocument(engine));
    auto *window = qobject_cast<FramelessWindow *>(root.data());
    if (window) {
        // Toggling movable off and on again, then setting inloading, must raise no warning in the
        // document's bindings or handlers.
        window->setProperty("movable", false);
        window->setProperty("movable", true);
        window->setProperty("inloading", true);
    }
    const QStringList warnings = capture->warnings();
    capture.reset();

    QVERIFY(window);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    // These values come from the QML fixture. Loading it does not show the window, and movable is
    // back to true after the toggle.
    QCOMPARE(window->geometry(), QRect(30, 60, 1100, 730));
    QCOMPARE(window->minimumSize(), QSize(900, 600));
    QVERIFY(window->flags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(window->inloading());
    QVERIFY(window->movable());
    QVERIFY(!window->isVisible());
}

// Guarding applies both when the user id is empty and when loginUser is null. The null row also
// clears the id first, before the pointer is dropped.
void TestFramelessWindow::loggedOutGuard_data()
{
    QTest::addColumn<bool>("noRecord");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<bool>("guarded");

    QTest::newRow("logged in") << false << QStringLiteral("u1") << false;
    QTest::newRow("empty user id") << false << QString() << true;
    QTest::newRow("record freed") << true << QString() << true;
}

void TestFramelessWindow::loggedOutGuard()
{
    QFETCH(bool, noRecord);
    QFETCH(QString, userId);
    QFETCH(bool, guarded);

    QQmlEngine engine;
    QScopedPointer<QObject> root(loadDocument(engine));
    auto *window = qobject_cast<FramelessWindow *>(root.data());
    QVERIFY(window);
    // The fixture's own geometry is overridden so that the title strip and body points used below
    // fall in the expected regions.
    window->setGeometry(100, 100, 1100, 730);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_COMPARE(window->geometry(), QRect(100, 100, 1100, 730));

    // The id is written while the pointer is still valid. init and cleanup restore both the
    // pointer and the id afterwards.
    loginUser->userId = userId;
    if (noRecord)
        loginUser = nullptr;

    QSignalSpy logouted(window, &FramelessWindow::logouted);
    QSignalSpy pressed(window, &FramelessWindow::mousePress);
    QSignalSpy moved(window, &FramelessWindow::mouseMove);
    QSignalSpy released(window, &FramelessWindow::mouseRelease);

    Mouse mouse{window, {}};
    mouse.hover(QPoint(300, 20));
    mouse.doubleClick(QPoint(300, 20));
    // Together with the double click, this yields three presses (two plus one), three moves (two
    // hovers plus one drag move) and three releases.
    mouse.drag(QPoint(500, 400), QPoint(5, 5));

    if (guarded) {
        // hover, 2 presses, double click, hover, press, drag
        QCOMPARE(logouted.count(), 7);
        QCOMPARE(pressed.count(), 0);
        QCOMPARE(moved.count(), 0);
        QCOMPARE(window->windowState(), Qt::WindowNoState);
        QCOMPARE(window->property("pressCount").toInt(), 0);
    } else {
        QCOMPARE(logouted.count(), 0);
        QCOMPARE(pressed.count(), 3);
        QCOMPARE(moved.count(), 3);
        QCOMPARE(window->windowState(), Qt::WindowMaximized);
        QCOMPARE(window->property("pressCount").toInt(), 3);
    }
    // Releases are never guarded.
    QCOMPARE(released.count(), 3);
}

int main(int argc, char *argv[])
{
    // A QGuiApplication is created by hand because the tests need screens, windows and a QML
    // engine.
    QGuiApplication app(argc, argv);
    TestFramelessWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_framelesswindow.moc"
