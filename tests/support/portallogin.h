#pragma once

#include "loginwindow.h"

#include <QApplication>
#include <QPoint>
#include <QPointer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

// The portal's login page in the shown portal window, used as a user uses it: the name and the
// password clicked into their fields and typed, then the submit button clicked.
namespace PortalLogin {

// The shown portal window, if there is one.
inline LoginWindow *shownWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<LoginWindow *>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

// The result of a script run on the page; an invalid value when it did not answer in time.
inline QVariant runScript(QWebEngineView *view, const QString &code, int timeoutMs)
{
    QVariant result;
    bool done = false;
    QPointer<QWebEngineView> guard(view);
    view->page()->runJavaScript(code, [&](const QVariant &value) {
        result = value;
        done = true;
    });
    return QTest::qWaitFor([&] { return done || !guard; }, timeoutMs) && done ? result : QVariant();
}

// Where the page shows the field with the id, once it has laid the form out; (-1, -1) before.
inline QPoint centreOf(QWebEngineView *view, const QString &id, int timeoutMs)
{
    const QVariantList at = runScript(view,
                                      QStringLiteral("(function(){var e=document.getElementById('%1');if(!e)return null;"
                                                     "var r=e.getBoundingClientRect();"
                                                     "return r.width>0?[r.left+r.width/2,r.top+r.height/2]:null;})()")
                                          .arg(id),
                                      timeoutMs)
                                .toList();
    return at.size() == 2 ? QPoint(at[0].toInt(), at[1].toInt()) : QPoint(-1, -1);
}

inline QString valueOf(QWebEngineView *view, const QString &id, int timeoutMs)
{
    return runScript(view, QStringLiteral("document.getElementById('%1').value").arg(id), timeoutMs).toString();
}

// Types the name and the password into the window's login form and submits it; false, with a
// warning, when the form did not show or did not take what was typed in time.
inline bool logIn(LoginWindow *window, const QString &name, const QString &password, int timeoutMs)
{
    QWebEngineView *view = window ? window->findChild<QWebEngineView *>() : nullptr;
    if (!view)
        return false;
    // The window shows the page once it has come; until then there is nothing to type into.
    QPoint nameAt(-1, -1);
    if (!QTest::qWaitFor([&] { return view->isVisible() && view->focusProxy() && (nameAt = centreOf(view, QStringLiteral("loginName"), timeoutMs)).x() >= 0; },
                         timeoutMs)) {
        qWarning() << "the portal page showed no login form";
        return false;
    }
    QWidget *input = view->focusProxy();
    const auto type = [&](const QString &id, const QPoint &at, const QString &text) {
        QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, at);
        QTest::keyClicks(input, text);
        if (QTest::qWaitFor([&] { return valueOf(view, id, timeoutMs) == text; }, timeoutMs))
            return true;
        qWarning() << "the portal page's field" << id << "did not take what was typed";
        return false;
    };
    if (!type(QStringLiteral("loginName"), nameAt, name)
        || !type(QStringLiteral("loginPwd"), centreOf(view, QStringLiteral("loginPwd"), timeoutMs), password))
        return false;
    QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, centreOf(view, QStringLiteral("submitLoginBtn"), timeoutMs));
    return true;
}

} // namespace PortalLogin

// main() of a test that shows the portal window: its web engine shares the window's graphics
// contexts.
#define PORTAL_TEST_MAIN(TestObject)                                                               \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                                \
        QApplication app(argc, argv);                                                              \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
