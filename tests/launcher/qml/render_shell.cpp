#include "database/database.h"
#include "framelesswindow.h"
#include "global.h"
#include "launcherobjects.h"
#include "loginuser.h"
#include "testinstalltree.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

// Renders the main window, its user menu, the settings dialog, the move/copy dialog and the desktop widget of
// the real documents to PNG files, in both themes: render_shell OUTPUT_FOLDER. Meant to run under Xvfb
// (scripts/render-shell), where the fonts are drawn as on a desktop.

namespace {

QObject *findNamed(QObject *root, const char *name)
{
    return root->findChild<QObject *>(QString::fromLatin1(name));
}

QQuickWindow *desktopWidget()
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window->title() == QStringLiteral("Launcher float"))
            return qobject_cast<QQuickWindow *>(window);
    }
    return nullptr;
}

// Runs a script in the main window's document, where its imports are known.
void runInWindow(QQuickWindow *window, const char *script)
{
    QQmlExpression expression(qmlContext(window), window, QString::fromUtf8(script));
    expression.evaluate();
    if (expression.hasError())
        qWarning("%s", qPrintable(expression.error().toString()));
}

bool save(QQuickWindow *window, const QString &path)
{
    QTest::qWait(700); // theme and pop-up animations
    const QImage image = window->grabWindow();
    if (image.isNull() || !image.save(path)) {
        qWarning("cannot write %s", qPrintable(path));
        return false;
    }
    qInfo("wrote %s", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        qWarning("usage: render_shell OUTPUT_FOLDER");
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));
    if (!output.mkpath(QStringLiteral(".")))
        return 1;

    TestInstallTree tree;
    if (!tree.copyShippedDatabase() || !localDatabase->open(tree.databasePath()))
        return 1;
    installRoot = tree.root();
    appPath = tree.programDir();
    loginMode = 2;
    systemType = 2; // both library tabs
    loginUser->tenantId = QStringLiteral("T1");
    loginUser->userId = QStringLiteral("U1");

    registerLauncherQmlTypes();
    QQmlApplicationEngine engine;
    int result = 0;
    {
        LauncherObjects objects(&app, &engine, nullptr, tree.root() + QLatin1Char('/'));
        objects.baseSlots.initUI();
        QQuickWindow *window = nullptr;
        for (QWindow *candidate : QGuiApplication::topLevelWindows()) {
            if (auto *frameless = qobject_cast<FramelessWindow *>(candidate))
                window = frameless;
        }
        if (!window)
            return 1;
        QObject *header = findNamed(window, "launcherHeaderObjName");
        QObject *config = window->property("config").value<QObject *>();
        QMetaObject::invokeMethod(window, "show", Q_ARG(QVariant, QStringLiteral("init")));
        QMetaObject::invokeMethod(header, "showUserName", Q_ARG(QVariant, QStringLiteral("U1")),
                                  Q_ARG(QVariant, QStringLiteral("张三")));
        QMetaObject::invokeMethod(window, "taskCountNotice", Q_ARG(int, 3));
        QMetaObject::invokeMethod(window, "downCountNotice", Q_ARG(int, 1200));
        emit objects.downloadManager.percentSign(QStringLiteral("t"), QStringLiteral("r"), QStringLiteral("42"),
                                                 QString());

        const char *names[] = {"light", "dark"};
        for (int theme = 0; theme < 2; ++theme) {
            QMetaObject::invokeMethod(config, "changeTheme", Q_ARG(QVariant, theme));
            const QString suffix = QString::fromLatin1(names[theme]);
            QObject *settings = header->property("settingLayout").value<QObject *>();
            bool ok = save(window, output.filePath(QStringLiteral("main-window-%1.png").arg(suffix)));
            QMetaObject::invokeMethod(settings, "openDialog");
            ok = save(window, output.filePath(QStringLiteral("settings-%1.png").arg(suffix))) && ok;
            QMetaObject::invokeMethod(settings, "close");
            // The user menu, opened as the pointer opens it.
            QObject *userName = header->property("userNameText").value<QObject *>();
            const QPointF origin = qobject_cast<QQuickItem *>(userName)->mapToItem(qobject_cast<QQuickItem *>(header), QPointF(2, 2));
            QMetaObject::invokeMethod(header, "pointerMoved", Q_ARG(QVariant, origin.x()), Q_ARG(QVariant, origin.y()));
            ok = save(window, output.filePath(QStringLiteral("user-menu-%1.png").arg(suffix))) && ok;
            QMetaObject::invokeMethod(header, "pointerMoved", Q_ARG(QVariant, -1), Q_ARG(QVariant, -1));
            // The move/copy dialog over a few personal folders.
            runInWindow(window, R"((function () {
                var dialog = G.moveCopyToDialogId
                dialog.nodePersonListInit = [{ "id": "p1", "name": "采访素材", "hasChildren": true },
                                             { "id": "p2", "name": "成片", "hasChildren": false },
                                             { "id": "p3", "name": "字幕与配音", "hasChildren": false }]
                dialog.nodeGroupListInit = []
                dialog.nodePubListInit = []
                dialog.nodeAssertListInit = []
                dialog.openDialog(false, false, [{ "id": "r1", "name": "新闻片段" }])
            })())");
            ok = save(window, output.filePath(QStringLiteral("move-copy-%1.png").arg(suffix))) && ok;
            runInWindow(window, "G.moveCopyToDialogId.close()");
            QQuickWindow *widget = desktopWidget();
            ok = widget && save(widget, output.filePath(QStringLiteral("desktop-widget-%1.png").arg(suffix))) && ok;
            if (!ok)
                result = 1;
        }
        // The theme row is left as it was found.
        QMetaObject::invokeMethod(config, "changeTheme", Q_ARG(QVariant, 0));
    }
    return result;
}
