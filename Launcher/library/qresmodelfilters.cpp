// Filters of the files handed to the import dialog.

#include "qresmodel.h"

#include "global.h"

#include <QDebug>
#include <QFileInfo>
#include <QSet>

namespace {

// From the last "." on, or the whole path when it has none; the letter case is kept.
QString importExtension(const QString &path)
{
    // "a/b.MP4" gives ".MP4" and "README" gives "README"; the case is kept, so ".MP4" and ".mp4"
    // are checked apart.
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? path : path.mid(dot);
}

bool inExtensionLists(const QString &extension)
{
    return videoExtensions.contains(extension) || audioExtensions.contains(extension)
        || pictureExtensions.contains(extension) || documentExtensions.contains(extension);
}

// A path holding two hyphens in a row anywhere, folder names included, is skipped.
const QString kSpecialCharacters = QStringLiteral("--");

} // namespace

bool QresModel::extensionSupported(const QString &extension)
{
    // The local lists answer first; only an extension absent from all four is sent to the
    // platform.
    if (inExtensionLists(extension))
        return true;
    // Without a request object the platform cannot refuse.
    return !sharedWebNet || sharedWebNet->checkFileTypeCanSupport(extension);
}

// allSupport is false when any extension was refused; the message names each refused extension
// once, and the accepted paths keep their order.
QJsonObject QresModel::filterResult(const QStringList &refused, bool filteredCharacter, const QStringList &accepted)
{
    QJsonObject result;
    result.insert(QStringLiteral("allSupport"), refused.isEmpty());
    if (!refused.isEmpty())
        result.insert(QStringLiteral("noSupportMsg"),
                      QStringLiteral("不支持后缀为%1的文件上传").arg(refused.join(QLatin1Char(' '))));
    result.insert(QStringLiteral("hasFilterSomeCharacter"), filteredCharacter);
    if (filteredCharacter)
        result.insert(QStringLiteral("hasFilterSomeNotice"), QStringLiteral("带特殊字符--的文件无法导入"));
    result.insert(QStringLiteral("localFileJsonArray"), QJsonArray::fromStringList(accepted));
    return result;
}

QJsonObject QresModel::filesExtensionFilter(QJsonArray files)
{
    QStringList refused;
    QStringList accepted;
    bool filteredCharacter = false;
    for (const QJsonValue &value : files) {
        const QString path = value.toString();
        const QString extension = importExtension(path);
        // The extension test comes before the character test here, so a "--" path with an already
        // refused extension leaves the character flag unset; the URL variant tests characters
        // first.
        if (refused.contains(extension))
            continue;
        if (path.contains(kSpecialCharacters)) {
            filteredCharacter = true;
            continue;
        }
        // A refused extension is asked about once, but an accepted one is asked again for each
        // file.
        if (extensionSupported(extension))
            accepted.append(path);
        else
            refused.append(extension);
    }
    return filterResult(refused, filteredCharacter, accepted);
}

QJsonObject QresModel::urlListToLocalFileJsonListWithExtensionFilter(QList<QUrl> list)
{
    qDebug() << "urlListToLocalFileJsonListWithExtensionFilter " << list;
    QStringList refused;
    QStringList accepted;
    bool filteredCharacter = false;
    for (const QUrl &url : list) {
        const QString path = url.toLocalFile();
        qDebug() << "localFile:" << path;
        // Folders are skipped without any notice in the result.
        if (QFileInfo(path).isDir()) {
            qDebug() << "ignore folder";
            continue;
        }
        if (path.contains(kSpecialCharacters)) {
            filteredCharacter = true;
            continue;
        }
        const QString extension = importExtension(path);
        if (refused.contains(extension))
            continue;
        if (extensionSupported(extension))
            accepted.append(path);
        else
            refused.append(extension);
    }
    return filterResult(refused, filteredCharacter, accepted);
}

bool QresModel::isSingleDir(QList<QUrl> list)
{
    qDebug() << "isSingleDir() list:" << list;
    // True only for exactly one URL naming a local folder; a URL that is not local gives an empty
    // path, which is no folder.
    return list.size() == 1 && QFileInfo(list.first().toLocalFile()).isDir();
}
