/*
 * Drives the launcher's real QML documents through a fixed sequence of states and grabs the window
 * after each one, once per theme. main builds a temporary install tree with a copy of the shipped
 * database and writes transfer rows straight into it with addTransfers. It then creates the
 * logged-in main window through LauncherObjects. Each state is reached by invoking QML methods by
 * name, by running script in the window's context with runInWindow, or by simulated clicks, and
 * save records it. The second loop feeds generated folder paths and a JSON page through baseSlots,
 * and any capture that cannot be written turns the exit code to 1.
 */
#include "database/database.h"
#include "framelesswindow.h"
#include "global.h"
#include "launcherobjects.h"
#include "launcherwindow.h"
#include "loginuser.h"
#include "testinstalltree.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrl>

// Renders the main window, its user menu, the settings dialog, the move/copy dialog, the desktop widget, the
// tasks tab, the import dialog, both library pages with a listed folder, the item menu and the picture
// search's cropper and camera popups of the real documents to PNG files, in both themes: render_shell OUTPUT_FOLDER. Meant to run under Xvfb
// (scripts/render-shell), where the fonts are drawn as on a desktop.

namespace {

// findChild searches all descendants recursively, so the object may sit at any depth under root;
// the result is null when no descendant carries the name.
QObject *findNamed(QObject *root, const char *name)
{
    return root->findChild<QObject *>(QString::fromLatin1(name));
}

// The desktop widget is its own top-level window, not a child of the main window, so it is found
// by title among all top-level windows; null when no window has that title or it is not a
// QQuickWindow.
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
    // Evaluating in the window's own QML context gives the script the ids and singletons the
    // document's code sees, such as G; the result is discarded and an error is only logged, so a
    // failing script does not stop the run.
    QQmlExpression expression(qmlContext(window), window, QString::fromUtf8(script));
    expression.evaluate();
    if (expression.hasError())
        qWarning("%s", qPrintable(expression.error().toString()));
}

// Returns false when the grab gives a null image or the PNG cannot be written, and callers fold
// that into their ok flag so one failure marks the run without ending it.
bool save(QQuickWindow *window, const QString &path)
{
    QTest::qWait(700); // theme and pop-up animations
    // qWait keeps the event loop running, so queued invocations and bindings from the preceding
    // calls have settled before this grab.
    const QImage image = window->grabWindow();
    if (image.isNull() || !image.save(path)) {
        qWarning("cannot write %s", qPrintable(path));
        return false;
    }
    qInfo("wrote %s", qPrintable(path));
    return true;
}

// Transfers of both directions, running and finished, for the tasks tab.
void addTransfers(const QString &databasePath)
{
    // A separately named connection on the same SQLite file lets the rows go in as plain SQL
    // beside the application's own store; if the file cannot be opened no rows are added and the
    // tasks tab renders without them.
    QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("render_raw"));
    raw.setDatabaseName(databasePath);
    if (!raw.open())
        return;
    QSqlQuery q(raw);
    // One row per download: the STATUS code, the size and progress in bytes, and a finished time
    // that stays empty for the unfinished ones.
    const struct
    {
        const char *id;
        int status;
        const char *name;
        double size;
        double progress;
        const char *finished;
    } downloads[] = {
        {"d1", 3, "新闻联播_20261214.mp4", 1.9e9, 0.8e9, ""},
        {"d2", 0, "城市宣传片_终版.mov", 8.6e8, 0, ""},
        {"d3", 4, "采访素材_张三.mxf", 4.2e9, 1.1e9, ""},
        {"d4", 2, "航拍_江边日出.mp4", 6.4e8, 2.0e8, ""},
        {"d5", 5, "片头动画.mov", 2.1e8, 2.1e8, "2026-12-14 09:12:40"},
        {"d6", 5, "发布会现场照片.jpg", 5.6e6, 5.6e6, "2026-12-14 09:05:02"},
    };
    // The statement is prepared again for each row and its placeholders are bound by position; a
    // row whose insert fails is simply absent from the tab.
    for (const auto &d : downloads) {
        q.prepare(QStringLiteral("insert into TSK_DOWNLOAD(ID,TENANTID,USERID,TASKID,STATUS,NAME,TASKFILEINFO,CREATED,"
                                 "FINISHED,FILESIZE,PROGRESS,FOLDERRESID,RESOURCEID,PRIORITY) "
                                 "values(?,'T1','U1',?,?,?,'','2026-12-14 08:30:00',?,?,?,'',?,0)"));
        // Eight values for the eight placeholders: ID, TASKID, STATUS, NAME, FINISHED, FILESIZE,
        // PROGRESS and RESOURCEID, the id serving for all three id columns. Tenant T1 and user U1
        // are the same ids main gives the logged-in user, so the rows belong to that user.
        for (const QVariant &v : {QVariant(d.id), QVariant(d.id), QVariant(d.status), QVariant(QString::fromUtf8(d.name)),
                                  QVariant(d.finished), QVariant(d.size), QVariant(d.progress), QVariant(d.id)})
            q.addBindValue(v);
        q.exec();
    }
    const struct
    {
        const char *id;
        int status;
        const char *name;
        double size;
        double uploaded;
    } uploads[] = {
        {"u1", 4, "晚间新闻", 1.2e9, 0.5e9},
        {"u2", 2, "专题片_第二集", 3.1e9, 0},
        {"u3", 1, "外景素材", 7.3e8, 2.2e8},
        {"u4", 6, "宣传海报", 3.2e6, 3.2e6},
        {"u5", 6, "会议纪要", 1.8e5, 1.8e5},
    };
    // Each upload gets the same created and finished times in the SQL whatever its status.
    for (const auto &u : uploads) {
        const QString name = QString::fromUtf8(u.name);
        q.prepare(QStringLiteral("insert into TSK_UPLOAD(ID,TENANTID,CREATEUSERID,STATUS,SOURCE,PARENTID,RESOURCENAME,"
                                 "FILENAME,FILEPATH,FILESIZE,UPLOADEDSIZE,CREATED,FINISHED,PATH,RELATIVEFOLDER,ISVASEPARATE) "
                                 "values(?,'T1','U1',?,'Launcher','',?,?,?,?,?,'2026-12-14 08:40:00',"
                                 "'2026-12-14 09:20:00','公共空间','',0)"));
        // Seven values for seven placeholders; the file name and path come from the display name,
        // so a name X gives FILENAME X.mp4 and FILEPATH /media/X.mp4.
        for (const QVariant &v : {QVariant(u.id), QVariant(u.status), QVariant(name), QVariant(name + QStringLiteral(".mp4")),
                                  QVariant(QStringLiteral("/media/") + name + QStringLiteral(".mp4")), QVariant(u.size),
                                  QVariant(u.uploaded)})
            q.addBindValue(v);
        q.exec();
    }
}

// Files to show in the import dialog.
QVariantList importFiles(const QString &folder)
{
    // mkpath also succeeds when the folder exists, so calling this once per theme reuses it, and
    // opening WriteOnly truncates each file back to four bytes.
    QDir().mkpath(folder);
    QVariantList urls;
    for (const char *name : {"晚间新闻_V0.mp4", "晚间新闻_A1.wav", "晚间新闻_A2.wav", "城市宣传片.mov", "发布会照片.jpg", "会议纪要.docx"}) {
        const QString path = folder + QLatin1Char('/') + QString::fromUtf8(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("data");
        // The URL is appended even when the file could not be written, so the dialog always
        // receives six entries.
        urls << QUrl::fromLocalFile(path);
    }
    return urls;
}

// A key frame drawn for a listed resource: a gradient with a horizon.
QString keyFrame(const QDir &folder, int index)
{
    // The index picks the colours and the disc position, so each listed resource gets a distinct
    // picture.
    QImage image(320, 180, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 180);
    // The hue advances 47 degrees per index and wraps at 360: index 8 gives 376 % 360 = 16 at the
    // top and 416 % 360 = 56 at the bottom.
    sky.setColorAt(0, QColor::fromHsv((index * 47) % 360, 90, 230));
    sky.setColorAt(1, QColor::fromHsv((index * 47 + 40) % 360, 160, 120));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor(255, 255, 255, 160));
    painter.setPen(Qt::NoPen);
    // By precedence the x is 80 + ((index * 17) % 160): index 10 gives 170 % 160 = 10, so the disc
    // centre is at 90, 60 with radius 22.
    painter.drawEllipse(QPointF(80 + index * 17 % 160, 60), 22, 22);
    // The painter is ended before the save so the image is no longer being painted when it is
    // written.
    painter.end();
    const QString path = folder.filePath(QStringLiteral("frame%1.png").arg(index));
    image.save(path);
    // Returned as a file URL string, the form a QML image source takes.
    return QUrl::fromLocalFile(path).toString();
}

// One listed page: a folder and resources of every kind, two of them checked.
QString listedPage(const QDir &frames)
{
    // names and types are parallel arrays read with the same index, both eleven long to match the
    // loop bound.
    const char *names[] = {"采访素材", "晚间新闻", "片头音乐", "发布会现场", "航拍长江", "节目海报", "城市夜景",
                           "专题片粗剪", "演播室", "访谈录音", "宣传片"};
    const int types[] = {7, 0, 1, 0, 0, 3, 3, 0, 0, 1, 0};
    QJsonArray items;
    // For i = 2 the item is r2, its created day is 10 + 2 = 12, its size 1048576 * 5 bytes and its
    // downStatus 2; only i = 4 gets status 6, and items 1 and 3 start checked.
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
        // The type 7 entry also gets an empty extName above, so it is the one item drawn without a
        // key frame.
        if (types[i] != 7)
            item.insert(QStringLiteral("iconUrl"), keyFrame(frames, i));
        items.append(item);
    }
    // The paging numbers are fixed and independent of the eleven items, so the pager reports 3
    // pages and 112 resources while this page lists eleven.
    const QJsonObject page{{"currentPage", 1}, {"totalPage", 3}, {"totalCount", 112}, {"resourceList", items}};
    // Serialised compactly because refreshResourceFileList takes the page as a string.
    return QString::fromUtf8(QJsonDocument(page).toJson(QJsonDocument::Compact));
}

// Three levels: the first uses the domain root as its id, the deeper ones f1 and f2, and every
// level carries the root as domainId, so the two libraries' paths differ only in that root.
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

// The cropper of a picture search and the camera popup of a face search, opened from the search box.
bool savePicturePopups(QQuickWindow *window, const QString &picturePath, const QDir &output, const QString &suffix)
{
    // The cropper pages as the build stages them beside the program.
    const QDir staged(TestInstallTree::stageDir() + QStringLiteral("/bin/html"));
    // appPath is the program folder main set from the tree; QFile::copy does not overwrite, so on
    // the second theme the copies already there are kept.
    const QDir html(appPath + QStringLiteral("/html"));
    html.mkpath(QStringLiteral("."));
    for (const QString &name : staged.entryList(QDir::Files))
        QFile::copy(staged.filePath(name), html.filePath(name));
    QImage picture(480, 320, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 480, 320);
    gradient.setColorAt(0, QColor(0x2D, 0x7F, 0xF0));
    gradient.setColorAt(1, QColor(0xF0, 0xA0, 0x30));
    painter.fillRect(picture.rect(), gradient);
    painter.end();
    // The picture's folder is created first, since saving into a missing folder fails.
    QDir().mkpath(QFileInfo(picturePath).path());
    picture.save(picturePath);
    // imageChosen gets the picture as a file URL, the way a chosen file reaches the search box,
    // and the cropper opens from it.
    QObject *searchBox = findNamed(window, "searchBoxObjectName");
    QMetaObject::invokeMethod(searchBox, "imageChosen", Q_ARG(QVariant, QUrl::fromLocalFile(picturePath)));
    QTest::qWait(1500); // the web page and its picture
    bool ok = save(window, output.filePath(QStringLiteral("cropper-%1.png").arg(suffix)));
    // The cropper is closed before the search popup opens so the camera capture shows only that
    // popup.
    QMetaObject::invokeMethod(searchBox->property("cropperPopup").value<QObject *>(), "close");
    // The take-photo text is clicked six pixels inside its origin, mapped to window coordinates;
    // if the text is not found no click happens and the capture still runs.
    QMetaObject::invokeMethod(searchBox, "togglePopup", Q_ARG(QVariant, true));
    QTest::qWait(300);
    if (auto *photo = qobject_cast<QQuickItem *>(findNamed(window, "takePhotoText")))
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, photo->mapToScene(QPointF(6, 6)).toPoint());
    ok = save(window, output.filePath(QStringLiteral("camera-%1.png").arg(suffix))) && ok;
    // The camera popup is null-checked because no click may have opened it; the search popup is
    // closed too, so the next library page is captured without it.
    if (QObject *camera = searchBox->property("cameraPopup").value<QObject *>())
        QMetaObject::invokeMethod(camera, "close");
    QMetaObject::invokeMethod(searchBox->property("searchPopup").value<QObject *>(), "close");
    return ok;
}

} // namespace

// Exit code 2 without an output folder, 1 when setup fails or any capture cannot be written, and 0
// otherwise.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        qWarning("usage: render_shell OUTPUT_FOLDER");
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));
    // mkpath(".") creates the output folder itself together with any missing parents.
    if (!output.mkpath(QStringLiteral(".")))
        return 1;

    TestInstallTree tree;
    // The store opens on the tree's copy, so the rows addTransfers writes never reach the shipped
    // database.
    if (!tree.copyShippedDatabase() || !localDatabase->open(tree.databasePath()))
        return 1;
    // The process-wide settings and the user ids are assigned before any launcher object or window
    // is created below.
    installRoot = tree.root();
    appPath = tree.programDir();
    loginMode = 2;
    systemType = 2; // both library tabs
    loginUser->tenantId = QStringLiteral("T1");
    loginUser->userId = QStringLiteral("U1");
    addTransfers(tree.databasePath());

    // QML types are registered before the engine loads any document.
    registerLauncherQmlTypes();
    QQmlApplicationEngine engine;
    int result = 0;
    {
        // Scoped so the objects and the window they made are destroyed before the engine declared
        // above them.
        LauncherObjects objects(&app, &engine, nullptr, tree.root() + QLatin1Char('/'));
        QQuickWindow *window = startLoggedInMainWindow(objects);
        if (!window)
            return 1;
        // header and config are looked up once and reused by both theme loops.
        QObject *header = findNamed(window, "launcherHeaderObjName");
        QObject *config = window->property("config").value<QObject *>();
        QMetaObject::invokeMethod(window, "show", Q_ARG(QVariant, QStringLiteral("init")));
        QMetaObject::invokeMethod(header, "showUserName", Q_ARG(QVariant, QStringLiteral("U1")),
                                  Q_ARG(QVariant, QStringLiteral("张三")));
        // The badge counts and a progress signal are set before the first capture so the header
        // shows them in every grab.
        QMetaObject::invokeMethod(window, "taskCountNotice", Q_ARG(int, 3));
        QMetaObject::invokeMethod(window, "downCountNotice", Q_ARG(int, 1200));
        emit objects.downloadManager.percentSign(QStringLiteral("t"), QStringLiteral("r"), QStringLiteral("42"),
                                                 QString());

        // The theme index passed to changeTheme is also the index of its file suffix: 0 light, 1
        // dark.
        const char *names[] = {"light", "dark"};
        for (int theme = 0; theme < 2; ++theme) {
            QMetaObject::invokeMethod(config, "changeTheme", Q_ARG(QVariant, theme));
            const QString suffix = QString::fromLatin1(names[theme]);
            QObject *settings = header->property("settingLayout").value<QObject *>();
            bool ok = save(window, output.filePath(QStringLiteral("main-window-%1.png").arg(suffix)));
            QMetaObject::invokeMethod(settings, "openDialog");
            // save comes first in the expression so it always runs, and the earlier ok keeps a
            // previous failure.
            ok = save(window, output.filePath(QStringLiteral("settings-%1.png").arg(suffix))) && ok;
            QMetaObject::invokeMethod(settings, "close");
            // The user menu, opened as the pointer opens it.
            QObject *userName = header->property("userNameText").value<QObject *>();
            // pointerMoved takes header coordinates, so a point two pixels inside the user name is
            // mapped into the header; the later call with -1, -1 reports the pointer outside the
            // header.
            const QPointF origin = qobject_cast<QQuickItem *>(userName)->mapToItem(qobject_cast<QQuickItem *>(header), QPointF(2, 2));
            QMetaObject::invokeMethod(header, "pointerMoved", Q_ARG(QVariant, origin.x()), Q_ARG(QVariant, origin.y()));
            ok = save(window, output.filePath(QStringLiteral("user-menu-%1.png").arg(suffix))) && ok;
            QMetaObject::invokeMethod(header, "pointerMoved", Q_ARG(QVariant, -1), Q_ARG(QVariant, -1));
            // The move/copy dialog over a few personal folders.
            runInWindow(window, R"((function () {
                var dialog = G.moveCopyToDialogId
                dialog.openDialog(false, false, [{ "id": "r1", "name": "新闻片段" }])
                // The folders as if the platform had answered.
                var person = dialog.tabs[0]
                person.listings.forget()
                person.nodeList = [{ "id": "p1", "name": "采访素材", "hasChildren": true },
                                   { "id": "p2", "name": "成片", "hasChildren": false },
                                   { "id": "p3", "name": "字幕与配音", "hasChildren": false }]
                person.loaded = true
                person.build()
            })())");
            ok = save(window, output.filePath(QStringLiteral("move-copy-%1.png").arg(suffix))) && ok;
            runInWindow(window, "G.moveCopyToDialogId.close()");
            // The tasks tab: running and finished downloads, running uploads; then the import dialog.
            QMetaObject::invokeMethod(window, "tabTo", Q_ARG(QString, QStringLiteral("download")));
            emit objects.downloadManager.percentSign(QStringLiteral("d1"), QStringLiteral("d1"), QStringLiteral("42"),
                                                     QStringLiteral("12.5MB/s"));
            ok = save(window, output.filePath(QStringLiteral("tasks-downloads-%1.png").arg(suffix))) && ok;
            QObject *finishedEntry = findNamed(window, "leftPanelDownloaded");
            QQuickItem *finishedItem = qobject_cast<QQuickItem *>(finishedEntry);
            // The finished list is opened by a click 40, 15 inside its entry; without the entry no
            // click happens and this capture shows the running list.
            if (finishedItem)
                QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                                  finishedItem->mapToScene(QPointF(40, 15)).toPoint());
            ok = save(window, output.filePath(QStringLiteral("tasks-finished-%1.png").arg(suffix))) && ok;
            QMetaObject::invokeMethod(window, "tabTo", Q_ARG(QString, QStringLiteral("transfer")));
            emit objects.uploadManager.percentSign(QStringLiteral("u1"), QStringLiteral("41"), QStringLiteral("8.2MB/s"));
            ok = save(window, output.filePath(QStringLiteral("tasks-uploads-%1.png").arg(suffix))) && ok;
            // The import dialog opens over the files importFiles has just written, then closes and
            // the window goes back to the init tab.
            QObject *importDialog = findNamed(window, "importFileDialog");
            QMetaObject::invokeMethod(importDialog, "openImportFileDialog",
                                      Q_ARG(QVariant, importFiles(tree.path(QStringLiteral("media")))),
                                      Q_ARG(QVariant, 0), Q_ARG(QVariant, false));
            ok = save(window, output.filePath(QStringLiteral("import-dialog-%1.png").arg(suffix))) && ok;
            QMetaObject::invokeMethod(importDialog, "closeDialog");
            QMetaObject::invokeMethod(window, "tabTo", Q_ARG(QString, QStringLiteral("init")));
            QQuickWindow *widget = desktopWidget();
            // Without the desktop widget save is skipped and ok becomes false, so the run still
            // fails.
            ok = widget && save(widget, output.filePath(QStringLiteral("desktop-widget-%1.png").arg(suffix))) && ok;
            // result only ever moves from 0 to 1, so a failure in any theme persists to the exit
            // code.
            if (!ok)
                result = 1;
        }
        // Both library pages with a listed folder, and the item menu opened by the pointer. The trees
        // show their domains once logged in; no platform answers here.
        emit objects.baseSlots.loginFinish();
        // The key frames are written into the tree's temp folder, and the page built from them is
        // reused for both libraries and both themes.
        const QDir frames(tree.path(QStringLiteral("temp")));
        const QString page = listedPage(frames);
        for (int theme = 0; theme < 2; ++theme) {
            QMetaObject::invokeMethod(config, "changeTheme", Q_ARG(QVariant, theme));
            // The production library comes first, then the asset library, each selected by its tab
            // title before its path and list are pushed.
            for (bool assetLib : {false, true}) {
                QMetaObject::invokeMethod(header, "chooseTab",
                                          Q_ARG(QVariant, assetLib ? QStringLiteral("资产库") : QStringLiteral("生产库")));
                // The folder path is set before the list, both flagged by assetLib so they reach
                // the matching library's views.
                objects.baseSlots.refreshFolderPath(listedPath(assetLib), assetLib);
                objects.baseSlots.refreshResourceFileList(false, page, assetLib);
                const QString name = QStringLiteral("%1-%2.png")
                                         .arg(assetLib ? QStringLiteral("asset-library") : QStringLiteral("library"),
                                              QString::fromLatin1(names[theme]));
                bool ok = save(window, output.filePath(name));
                // The item menu and the picture popups are only captured on the production
                // library.
                if (!assetLib) {
                    auto *fileList = qobject_cast<QQuickItem *>(findNamed(window, "resoureLibFileListObjectName"));
                    // The point 270, 60 inside the file list is right-clicked, opening the item
                    // menu on whatever item lies there.
                    const QPoint cell = fileList->mapToScene(QPointF(180 + 90, 60)).toPoint();
                    QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, cell);
                    ok = save(window, output.filePath(QStringLiteral("item-menu-%1.png")
                                                          .arg(QString::fromLatin1(names[theme])))) && ok;
                    QMetaObject::invokeMethod(fileList->property("itemMenu").value<QObject *>(), "close");
                    ok = savePicturePopups(window, tree.path(QStringLiteral("media/picture.png")), output,
                                           QString::fromLatin1(names[theme])) && ok;
                }
                if (!ok)
                    result = 1;
            }
        }
        // The production tab is left selected after the loops.
        QMetaObject::invokeMethod(header, "chooseTab", Q_ARG(QVariant, QStringLiteral("生产库")));
        // The theme row is left as it was found.
        QMetaObject::invokeMethod(config, "changeTheme", Q_ARG(QVariant, 0));
    }
    return result;
}
