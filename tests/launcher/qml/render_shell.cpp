#include "database/database.h"
#include "framelesswindow.h"
#include "global.h"
#include "launcherobjects.h"
#include "loginuser.h"
#include "testinstalltree.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

// Renders the main window, its user menu, the settings dialog, the desktop widget, both library pages
// with a listed folder and the item menu of the real documents to PNG files, in both themes: render_shell OUTPUT_FOLDER. Meant to run under Xvfb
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

// A key frame drawn for a listed resource: a gradient with a horizon.
QString keyFrame(const QDir &folder, int index)
{
    QImage image(320, 180, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 180);
    sky.setColorAt(0, QColor::fromHsv((index * 47) % 360, 90, 230));
    sky.setColorAt(1, QColor::fromHsv((index * 47 + 40) % 360, 160, 120));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor(255, 255, 255, 160));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(80 + index * 17 % 160, 60), 22, 22);
    painter.end();
    const QString path = folder.filePath(QStringLiteral("frame%1.png").arg(index));
    image.save(path);
    return QUrl::fromLocalFile(path).toString();
}

// One listed page: a folder and resources of every kind, two of them checked.
QString listedPage(const QDir &frames)
{
    const char *names[] = {"采访素材", "晚间新闻", "片头音乐", "发布会现场", "航拍长江", "节目海报", "城市夜景",
                           "专题片粗剪", "演播室", "访谈录音", "宣传片"};
    const int types[] = {7, 0, 1, 0, 0, 3, 3, 0, 0, 1, 0};
    QJsonArray items;
    for (int i = 0; i < 11; ++i) {
        QJsonObject item{{"id", QStringLiteral("r%1").arg(i)},
                         {"name", QString::fromUtf8(names[i])},
                         {"type", types[i]},
                         {"created", QStringLiteral("2024-03-%1 10:20:00").arg(10 + i)},
                         {"creatorName", QStringLiteral("张三")},
                         {"extName", types[i] == 7 ? QString() : QStringLiteral("mp4")},
                         {"fileSize", 1048576.0 * (i + 3)},
                         {"fullPathName", QStringLiteral("/公共空间/新闻中心")},
                         {"downStatus", i == 2 ? 2 : 0},
                         {"status", i == 4 ? 6 : 1},
                         {"horizontally", true},
                         {"itemChecked", i == 1 || i == 3},
                         {"domainType", 0}};
        if (types[i] != 7)
            item.insert(QStringLiteral("iconUrl"), keyFrame(frames, i));
        items.append(item);
    }
    const QJsonObject page{{"currentPage", 1}, {"totalPage", 3}, {"totalCount", 112}, {"resourceList", items}};
    return QString::fromUtf8(QJsonDocument(page).toJson(QJsonDocument::Compact));
}

QJsonArray listedPath(bool assetLib)
{
    const QString root = assetLib ? QStringLiteral("LIBRARY_PUBLIC_DOMAIN_") : QStringLiteral("_PUBLIC_DOMAIN_");
    QJsonArray path;
    const char *names[] = {"公共空间", "新闻中心", "2024"};
    for (int i = 0; i < 3; ++i) {
        const QString id = i == 0 ? root : QStringLiteral("f%1").arg(i);
        const QString name = QString::fromUtf8(names[i]);
        path.append(QJsonObject{{"id", id}, {"folderId", id}, {"folderName", name}, {"originName", name},
                                {"domainType", 0}, {"domainId", root}, {"canUpload", true}});
    }
    return path;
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
            QQuickWindow *widget = desktopWidget();
            ok = widget && save(widget, output.filePath(QStringLiteral("desktop-widget-%1.png").arg(suffix))) && ok;
            if (!ok)
                result = 1;
        }
        // Both library pages with a listed folder, and the item menu opened by the pointer. The trees
        // show their domains once logged in; no platform answers here.
        emit objects.baseSlots.loginFinish();
        const QDir frames(tree.path(QStringLiteral("temp")));
        const QString page = listedPage(frames);
        for (int theme = 0; theme < 2; ++theme) {
            QMetaObject::invokeMethod(config, "changeTheme", Q_ARG(QVariant, theme));
            for (bool assetLib : {false, true}) {
                QMetaObject::invokeMethod(header, "chooseTab",
                                          Q_ARG(QVariant, assetLib ? QStringLiteral("资产库") : QStringLiteral("生产库")));
                objects.baseSlots.refreshFolderPath(listedPath(assetLib), assetLib);
                objects.baseSlots.refreshResourceFileList(false, page, assetLib);
                const QString name = QStringLiteral("%1-%2.png")
                                         .arg(assetLib ? QStringLiteral("asset-library") : QStringLiteral("library"),
                                              QString::fromLatin1(names[theme]));
                bool ok = save(window, output.filePath(name));
                if (!assetLib) {
                    auto *fileList = qobject_cast<QQuickItem *>(findNamed(window, "resoureLibFileListObjectName"));
                    const QPoint cell = fileList->mapToScene(QPointF(180 + 90, 60)).toPoint();
                    QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, cell);
                    ok = save(window, output.filePath(QStringLiteral("item-menu-%1.png")
                                                          .arg(QString::fromLatin1(names[theme])))) && ok;
                    QMetaObject::invokeMethod(fileList->property("itemMenu").value<QObject *>(), "close");
                }
                if (!ok)
                    result = 1;
            }
        }
        QMetaObject::invokeMethod(header, "chooseTab", Q_ARG(QVariant, QStringLiteral("生产库")));
        // The theme row is left as it was found.
        QMetaObject::invokeMethod(config, "changeTheme", Q_ARG(QVariant, 0));
    }
    return result;
}
