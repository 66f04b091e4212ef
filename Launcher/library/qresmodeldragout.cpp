// Drag-out of the library: the local files of the dragged resources (on the mounted shared
// storage, downloaded copies, or files on the shared network path) as a system drag and on
// the clipboard, with a text that names the resources.

#include "qresmodel.h"

#include "baseslotsclass.h"
#include "download/downloadmanager.h"
#include "global.h"

#include <QClipboard>
#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPixmap>
#include <QQuickItemGrabResult>
#include <QQuickWindow>

// Format under which resourceDragData stores the comma-joined resource ids next to the text and
// URLs, so a receiver can read the ids without parsing the text.
const QString QresModel::resourceDragMimeType = QStringLiteral("application/x-launcher-resource-ids");

namespace {

// Windows paths compare without letter case and others with it; liesInside uses this for both its
// textual and its resolved check.
Qt::CaseSensitivity pathCase()
{
#ifdef Q_OS_WIN
    return Qt::CaseInsensitive;
#else
    return Qt::CaseSensitive;
#endif
}

// Whether path names something strictly inside folder, by its text and, when it exists, after
// symbolic links are followed.
bool liesInside(const QString &path, const QString &folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    const QString base = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Adding "/" stops a sibling with a shared prefix from passing: with folder /mnt/a, path
    // /mnt/ab/x does not start with "/mnt/a/", so it is refused, and so is the folder itself.
    if (!clean.startsWith(base + QLatin1Char('/'), pathCase()))
        return false;
    const QFileInfo info(clean);
    // A path that does not exist has no links to follow, so the textual check alone decides.
    if (!info.exists())
        return true;
    // When the folder cannot be resolved the answer is false, so a link inside the folder that
    // points out of it fails here even though its text passed.
    const QString realBase = QFileInfo(base).canonicalFilePath();
    return !realBase.isEmpty() && info.canonicalFilePath().startsWith(realBase + QLatin1Char('/'), pathCase());
}

// A file on the shared network path as the platform names it: a network path on Windows
// (\\host\share\...), an absolute path elsewhere; never with "." or ".." segments.
bool isSharePath(const QString &path)
{
    QString p = path;
    // Backslashes become slashes so one split handles both separators, and any "." or ".." segment
    // refuses the path wherever it would lead.
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList segments = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.contains(QStringLiteral(".")) || segments.contains(QStringLiteral("..")))
        return false;
#ifdef Q_OS_WIN
    // "//host/share/file" gives the segments host, share and file; at least three means a file
    // below a share, while "//host/share" alone is refused.
    return p.startsWith(QLatin1String("//")) && segments.size() >= 3;
#else
    return QDir::isAbsolutePath(p) && !segments.isEmpty();
#endif
}

// The storage path of a file mapped onto the mount point; empty when it names no file below it.
QString mountedPath(const QString &filePath)
{
    if (filePath.isEmpty())
        return QString();
    QString rest;
    if (filePath.startsWith(QLatin1String("http"))) {
        // An object-store address: what follows scheme and host.
        const QStringList parts = filePath.split(QLatin1Char('/'));
        if (parts.size() < 3)
            return QString();
        const QString prefix = parts.mid(0, 3).join(QLatin1Char('/'));
        rest = filePath.mid(prefix.size());
    } else {
        // A network path: what follows the server name.
        QString path = filePath.mid(2);
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const int slash = path.indexOf(QLatin1Char('/'));
        if (slash < 0)
            return QString();
        rest = path.mid(slash);
    }
    // The rest starts with "/", so it is appended to mountPoint directly; an address ending at its
    // host gives an empty result.
    return rest.isEmpty() ? QString() : mountPoint + rest;
}

} // namespace

// The mount branch, the share branch and an empty share path end in a notice; a missing downloaded
// copy outside work mode 0 returns empty silently.
QString QresModel::dragLocalFile(const QJsonObject &item, bool isAssetLib)
{
    const bool isFavorite = item.value(QLatin1String("isFavoritesRes")).toVariant().toBool();
    static const QStringList clipKinds{QStringLiteral("片段"), QStringLiteral("场景"), QStringLiteral("镜头")};
    const double inpoint = item.value(QLatin1String("inpoint")).toVariant().toDouble();
    const double outpoint = item.value(QLatin1String("outpoint")).toVariant().toDouble();
    // A clip or an asset part never comes from the mount or the share, only as its downloaded copy
    // below.
    const bool isClip = isFavorite
                        && (item.value(QLatin1String("resLength")).toVariant().toDouble() > outpoint - inpoint
                            || clipKinds.contains(item.value(QLatin1String("ccid")).toString()));
    const bool isAssetPart = isAssetLib && item.value(QLatin1String("fileStatus")).toVariant().toInt() > 2;
    const QString filePath = item.value(QLatin1String("filePath")).toString();

    // While mounted, a whole resource comes only from the mount point, with no fallback to a
    // downloaded copy or the share.
    if (rcloneIsMounted && !isClip && !isAssetPart) {
        const QString local = mountedPath(filePath);
        qDebug() << "fileLocalPath:" << local;
        // A mapped path leaving the mount point, for example through ".." in the rest, is refused;
        // an empty one falls to the mount-fail branch.
        if (!local.isEmpty() && !liesInside(local, mountPoint)) {
            qWarning() << "drag path refused, outside the mount point:" << local;
        } else if (!local.isEmpty() && QFileInfo(local).isFile()) {
            return local;
        } else {
            qWarning() << local << "  mount fail";
        }
        showToast(QStringLiteral("文件挂载失败"));
        return QString();
    }

    bool hiFile = true;
    // hiFile chosen here picks the share path below and the wording of the notice.
    const QString localName = localFileNameOf(item, isAssetLib, &hiFile);
    // Only an existing regular file inside the download folder counts as the downloaded copy.
    const auto downloadedCopy = [this](const QString &name) {
        if (!m_downloadManager)
            return QString();
        const QString path = m_downloadManager->localFilePath(name);
        if (!liesInside(path, m_downloadManager->downloadPath())) {
            qWarning() << "drag path refused, outside the download folder:" << path;
            return QString();
        }
        return QFileInfo(path).isFile() ? path : QString();
    };

    if (workMode != 0 || isClip || isAssetPart)
        return downloadedCopy(localName);

    const QString copy = downloadedCopy(localName);
    if (!copy.isEmpty())
        return copy;
    // In work mode 0 the downloaded copy wins, then the share path of the high or low file chosen
    // above.
    const QString sharePath = hiFile ? filePath : item.value(QLatin1String("lowFilePath")).toString();
    qDebug() << "QresMode onDragOut final filePath:" << sharePath << " bVA:" << item.value(QLatin1String("bVA"));
    if (!sharePath.isEmpty() && !isSharePath(sharePath)) {
        qWarning() << "drag path refused, not on the shared network path:" << sharePath;
    } else if (!sharePath.isEmpty() && QFileInfo(sharePath).isFile()) {
        return sharePath;
    }
    showToast(QStringLiteral("拖拽%1不存在,或者没有挂盘!").arg(hiFile ? QStringLiteral("高码文件") : QStringLiteral("低码文件")));
    return QString();
}

// The id of every item, its linkResId when set, goes into the text and the custom format even when
// no file was found, so there can be more ids than URLs.
QMimeData *QresModel::resourceDragData(const QJsonArray &dragResList, bool isAssetLib)
{
    QStringList ids;
    QList<QUrl> urls;
    for (const QJsonValue &value : dragResList) {
        const QJsonObject item = value.toObject();
        const QString linkResId = item.value(QLatin1String("linkResId")).toString();
        ids << (linkResId.isEmpty() ? item.value(QLatin1String("id")).toString() : linkResId);
        const QString local = dragLocalFile(item, isAssetLib);
        if (!local.isEmpty())
            urls << QUrl::fromLocalFile(local);
    }
    QString text = QStringLiteral("VUNResourceId=") + ids.join(QLatin1Char(','));
    if (urls.isEmpty()) {
        qDebug() << "QresMode onDragOut copyfile isEmpty";
        // The prefix appears only when no item has a local file; one found file leaves it off.
        text.prepend(QStringLiteral("notDown&"));
    }
    // The caller owns the result; onDrapOut hands it to the QDrag.
    auto *data = new QMimeData;
    data->setText(text);
    data->setUrls(urls);
    data->setData(resourceDragMimeType, ids.join(QLatin1Char(',')).toUtf8());
    return data;
}

bool QresModel::onDrapOut(QJsonArray dragResList, QObject *dragObj, bool isAssetLib)
{
    qDebug() << "onDrapOut size:" << dragResList.size() << " isAssetLib:" << isAssetLib;
    if (dragResList.isEmpty())
        return false;

    QMimeData *data = resourceDragData(dragResList, isAssetLib);
    // The clipboard owns a copy of its own, so a paste works after the drag is gone.
    auto *clipboardData = new QMimeData;
    // The copy takes the bytes of every format, so the text, the URLs and the id format all reach
    // the clipboard.
    for (const QString &format : data->formats())
        clipboardData->setData(format, data->data(format));
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setMimeData(clipboardData);
    else
        delete clipboardData;

    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    QPixmap pixmap;
    // An image comes only from a grab result; failing that, dragIcon.png in the temp folder is
    // used, and with neither the drag has no pixmap.
    if (auto *grab = qobject_cast<QQuickItemGrabResult *>(dragObj))
        pixmap = QPixmap::fromImage(grab->image());
    if (pixmap.isNull())
        pixmap.load(QDir(mTempDirPath).filePath(QStringLiteral("dragIcon.png")));
    if (!pixmap.isNull()) {
        drag->setPixmap(pixmap);
        drag->setHotSpot(QPoint(16, 16));
    }
    // exec returns when the drag ends; its result is not used, and true is returned for any
    // non-empty list.
    drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
    drag->deleteLater();

    QQuickWindow *window = m_baseSlots ? m_baseSlots->mainWindow() : nullptr;
    // The cursor goes to 300,200 from the main window's position, or to 400,300 on the screen when
    // there is no window.
    QCursor::setPos(window ? window->position() + QPoint(300, 200) : QPoint(400, 300));
    qDebug() << "---END DropOut---拖拽完成";
    return true;
}
