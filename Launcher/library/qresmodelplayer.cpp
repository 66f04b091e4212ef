// Playing a resource: the viewer for video, audio and pictures, the desktop for other kinds.

#include "qresmodel.h"

#include "baseslotsclass.h"
#include "global.h"
#include "loginuser.h"

#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QScreen>

namespace {

// The viewer keeps the width of its own window; it takes its position and height from us.
constexpr int kViewerWidth = 458;

// Clip kinds are identified by their rootId instead of their own id, and a favourited clip always
// passes its in and out points to the viewer.
bool isClipKind(const QString &ccid)
{
    return ccid == QStringLiteral("片段") || ccid == QStringLiteral("场景") || ccid == QStringLiteral("镜头");
}

// Every value is percent-encoded, so "&", "=" or "?" inside one cannot start another field.
QString field(const char *name, const QString &value)
{
    // The name is appended as given, so the caller supplies the separator and the "=". For
    // example, field("&width=", "458") gives "&width=458", while "10|20" becomes "10%7C20",
    // because toPercentEncoding leaves only letters, digits and "-._~" as they are.
    return QLatin1String(name) + QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Frames as a whole decimal number, never in exponent form.
QString frames(double value)
{
    // The cast truncates toward zero, so 1250.9 gives "1250" and -0.5 gives "0". QString::number
    // on the double itself could switch to exponent form for large values.
    return QString::number(static_cast<qint64>(value));
}

// Programs, scripts and shortcuts the desktop would run rather than show.
const QStringList kRunnableSuffixes = {
    QStringLiteral("exe"), QStringLiteral("com"), QStringLiteral("bat"), QStringLiteral("cmd"),
    QStringLiteral("msi"), QStringLiteral("msp"), QStringLiteral("scr"), QStringLiteral("pif"),
    QStringLiteral("cpl"), QStringLiteral("lnk"), QStringLiteral("url"), QStringLiteral("desktop"),
    QStringLiteral("sh"),  QStringLiteral("ps1"), QStringLiteral("vbs"), QStringLiteral("vbe"),
    QStringLiteral("js"),  QStringLiteral("jse"), QStringLiteral("wsf"), QStringLiteral("wsh"),
    QStringLiteral("hta"), QStringLiteral("jar"), QStringLiteral("appimage"), QStringLiteral("run"),
    QStringLiteral("reg"), QStringLiteral("dll"), QStringLiteral("app"), QStringLiteral("command"),
};

} // namespace

// Web addresses always pass. Any other non-file scheme is refused. A local file is refused when
// its last suffix, compared in lower case, is in the list ("Setup.EXE" gives "exe"), or when it
// exists as an executable file. A directory passes, because isFile is false for it.
bool QresModel::desktopMayOpen(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return true;
    if (!url.isLocalFile())
        return false;
    const QFileInfo info(url.toLocalFile());
    if (kRunnableSuffixes.contains(info.suffix().toLower()))
        return false;
    return !(info.isFile() && info.isExecutable());
}

// Returns false both when the address is refused and when the desktop handler fails, so callers
// show one message for either case.
bool QresModel::openWithDesktop(const QUrl &url)
{
    if (!desktopMayOpen(url)) {
        qWarning() << "warn onPlayRes refused to open a program or shortcut:" << url;
        return false;
    }
    return QDesktopServices::openUrl(url);
}

// The whole parameter string goes to the player as one argument. The process is not tracked after
// it starts, and false means it could not be started.
bool QresModel::startPlayer(const QString &argument)
{
    return QProcess::startDetached(playerExePath, {argument});
}

// Prefers the right edge of the main window, falls back to the left, then clamps so the viewer
// stays on the screen. For example, with a 1920x1080 screen and a window at x=1500, y=-10, 400
// wide and 1200 high: height=1080, x=1900 overflows, so x=1500-458=1042, which is kept; y=max(0,
// min(-10, 0))=0. The result is (1042, 0, 458, 1080).
QRect QresModel::viewerGeometry(const QRect &mainWindow, const QRect &screen)
{
    const int height = qMin(mainWindow.height(), screen.height());
    int x = mainWindow.x() + mainWindow.width();
    if (x + kViewerWidth > screen.x() + screen.width())
        x = mainWindow.x() - kViewerWidth;
    x = qMax(screen.x(), qMin(x, screen.x() + screen.width() - kViewerWidth));
    const int y = qMax(screen.y(), qMin(mainWindow.y(), screen.y() + screen.height() - height));
    return QRect(x, y, kViewerWidth, height);
}

// The frame range is sent only for a favourite that is shorter than its resource (resLength 500,
// in 100, out 300: 500>200) or is a clip, or for an asset-library resource whose fileStatus is
// above 1.
QString QresModel::launchParameters(const QJsonObject &resObj, bool isAssetLib) const
{
    const bool clip = isClipKind(resObj.value(QLatin1String("ccid")).toString());
    const double inpoint = resObj.value(QLatin1String("inpoint")).toDouble();
    const double outpoint = resObj.value(QLatin1String("outpoint")).toDouble();
    bool range = resObj.value(QLatin1String("isFavoritesRes")).toBool()
        && (resObj.value(QLatin1String("resLength")).toDouble() > outpoint - inpoint || clip);
    if (isAssetLib && resObj.value(QLatin1String("fileStatus")).toInt() > 1)
        range = true;

    QString resourceId;
    if (clip) {
        resourceId = resObj.value(QLatin1String("rootId")).toString();
    } else {
        resourceId = resObj.value(QLatin1String("linkResId")).toString();
        if (resourceId.isEmpty())
            resourceId = resObj.value(QLatin1String("id")).toString();
    }

    // Without a main window, the viewer gets position "0|0" and zero sizes.
    int x = 0, y = 0, width = 0, height = 0;
    if (QQuickWindow *window = m_baseSlots ? m_baseSlots->mainWindow() : nullptr) {
        // Used as given when no screen can be found for the window.
        QRect viewer(window->x() + window->width(), window->y(), kViewerWidth, window->height());
        // Takes the screen under the window's centre, else the window's own screen.
        // availableGeometry leaves out the areas the desktop reserves for its panels.
        const QScreen *screen = QGuiApplication::screenAt(window->geometry().center());
        if (!screen)
            screen = window->screen();
        if (screen)
            viewer = viewerGeometry(window->geometry(), screen->availableGeometry());
        x = viewer.x();
        y = viewer.y();
        width = window->width();
        height = viewer.height();
    }

    // The string starts with "?", and every field is present even when empty. Without a logged-in
    // user, the user fields are sent with empty values.
    QString text = field("?pos=", QStringLiteral("%1|%2").arg(x).arg(y));
    text += field("&width=", QString::number(width));
    text += field("&height=", QString::number(height));
    text += field("&tenantId=", loginUser ? loginUser->tenantId : QString());
    text += field("&userId=", loginUser ? loginUser->userId : QString());
    text += field("&userName=", loginUser ? loginUser->userName : QString());
    text += field("&url=", hostAddress);
    text += field("&resourceId=", resourceId);
    text += field("&isProductLib=", isAssetLib ? QStringLiteral("0") : QStringLiteral("1"));
    // Without a range, the viewer gets no in or out point at all.
    if (range) {
        text += field("&inpoint=", frames(inpoint));
        text += field("&outpoint=", frames(outpoint));
    }
    text += field("&theme=", QString::number(themeNumber));
    return text;
}

void QresModel::onPlayResObj(QJsonObject resObj, bool isAssetLib)
{
    qDebug() << "onPlayResObj isAssetLib:" << isAssetLib << resObj;
    const QString streamMediaPath = resObj.value(QLatin1String("streamMediaPath")).toString();
    // Checked before the type, so a resource without this path is refused whatever its kind.
    if (streamMediaPath.isEmpty()) {
        showToast(QStringLiteral("获取低码文件失败"));
        return;
    }

    const int type = resObj.value(QLatin1String("type")).toInt();
    // Types 0, 1 and 3 go to the viewer; every other type opens on the desktop.
    if (type != 0 && type != 1 && type != 3) {
        // A document on a web server opens in the desktop's handler for its address; anything
        // else is a path of the shared storage.
        QUrl url(streamMediaPath);
        const QString scheme = url.scheme().toLower();
        // A drive path such as "D:/docs/a.pdf" parses with scheme "d", so it is rebuilt here as a
        // local-file URL.
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            url = QUrl::fromLocalFile(streamMediaPath);
        if (!url.isValid()) {
            qWarning() << "warn onPlayRes url is inValid";
            showToast(QStringLiteral("该资源地址无效不能预览播放"));
            return;
        }
        qDebug() << "onPlayRes url:" << url;
        if (!openWithDesktop(url)) {
            qWarning() << "warn onPlayRes openUrl fail";
            showToast(QStringLiteral("该文件格式不支持预览"));
        }
        return;
    }

    // When the player is missing, nothing else happens: the main window is left as it is.
    if (!QFileInfo::exists(playerExePath)) {
        showToast(QStringLiteral("请安装Clipdeck播放器"));
        return;
    }
    // Called before launchParameters, which reads the main window's geometry at that moment.
    if (m_baseSlots)
        m_baseSlots->shrinkForPlayer();
    const QString arguments = launchParameters(resObj, isAssetLib);
    qDebug() << "onPlayRes arguments:" << arguments;
    if (startPlayer(arguments)) {
        // Set only when the player process started; a failed start shows no message.
        viewerRunning = true;
        qDebug() << "startSuccess to Player:" << playerExePath;
    }
}

void QresModel::onPlayRes(int type, QString filePath)
{
    qDebug() << "c++ onPlayRes onPlayRes filePath:" << filePath << "  type::" << type;
    if (filePath.isEmpty()) {
        showToast(dragUseHightCodeFile ? QStringLiteral("获取高码文件失败,请查看该资源文件是否存在")
                                       : QStringLiteral("获取低码文件失败,请查看该文件是否转低码成功"));
        return;
    }

    // The prefix test is case-sensitive and covers https as well.
    if (filePath.startsWith(QLatin1String("http"))) {
        QString address = filePath;
        address.replace(QLatin1String("/\\"), QLatin1String("/"));
        address.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // Types 0 and 1 hand the bare address to the player, without launchParameters and without
        // setting viewerRunning.
        if (type == 0 || type == 1) {
            if (!QFileInfo::exists(playerExePath)) {
                showToast(QStringLiteral("请安装并正确配置播放器路径"));
                return;
            }
            startPlayer(address);
            return;
        }
        if (!openWithDesktop(QUrl(address))) {
            qWarning() << "warn onPlayRes openUrl fail";
            showToast(QStringLiteral("该文件格式不支持预览"));
        }
        return;
    }

    // A local path must exist before the desktop is asked to open it.
    if (!QFileInfo::exists(filePath)) {
        qWarning() << "warn onPlayRes url is inValid";
        showToast(QStringLiteral("播放文件地址无效或不存在"));
        return;
    }
    const QUrl url = QUrl::fromLocalFile(filePath);
    qDebug() << "onPlayRes url:" << url;
    if (!openWithDesktop(url)) {
        qWarning() << "warn onPlayRes openUrl fail";
        showToast(QStringLiteral("该文件格式不支持预览"));
    }
}
