// The upload lists of the tasks tab, as rows the views read one at a time.

#include "upload/uploadmanager.h"

#include "database/database.h"
#include "global.h"
#include "loginuser.h"
#include "tasklistrows.h"
#include "upload/uploadtaskfields.h"

#include <QPointer>

namespace {

// Keys and values as in the JSON upload list.
const QStringList kUploadKeys = {QStringLiteral("id"),       QStringLiteral("status"),       QStringLiteral("fileName"),
                                 QStringLiteral("filePath"), QStringLiteral("fileSize"),     QStringLiteral("uploadedSize"),
                                 QStringLiteral("created"),  QStringLiteral("finished"),     QStringLiteral("resourceName"),
                                 QStringLiteral("path"),     QStringLiteral("errorDesc"),    QStringLiteral("speed")};

} // namespace

TaskListRows *UploadManager::uploadRows(QString source, const QString &status)
{
    if (source.isEmpty())
        source = QStringLiteral("Launcher");
    if (!localDatabase)
        return new TaskListRows(kUploadKeys, QStringLiteral("id"));
    const QString tenantId = loginTenantId();
    const QString userId = loginUserId();
    // A finished list may hold many thousand tasks: only the ids are read now, and each row when
    // the view first draws it.
    const QStringList ids = localDatabase->loadUploadListIds(tenantId, userId, status, source);
    const QPointer<UploadManager> manager(this);
    return new TaskListRows(kUploadKeys, QStringLiteral("id"), ids, [manager, tenantId, userId](const QString &id, const QString &) {
        QVector<QVariant> values;
        UPLOAD_TASK row;
        if (!manager || !localDatabase || !localDatabase->loadUploadListRow(tenantId, userId, id, row))
            return values;
        const bool separated = row.ISVASEPARATE;
        const UPLOAD_TASK *task = row.STATUS == Uploading ? manager->findTopLevelTask(row.ID) : nullptr;
        values = {row.ID,
                  row.STATUS,
                  row.FILENAME,
                  row.FILEPATH,
                  separated ? row.TOTALFILESIZE : row.FILESIZE,
                  separated ? row.TOTALUPLOADEDSIZE : row.UPLOADEDSIZE,
                  row.CREATED,
                  row.FINISHED,
                  row.RESOURCENAME,
                  QString(row.PATH + QLatin1Char('\\') + row.RELATIVEFOLDER),
                  row.STATUS == UploadFailed ? QVariant(row.ERRORDESC) : QVariant(),
                  task ? QVariant(taskSpeed(task)) : QVariant()};
        return values;
    });
}

QObject *UploadManager::uploadingRows(QString source)
{
    TaskListRows *list = uploadRows(source, QStringLiteral("1,2,3,4,5"));
    list->setCounts(runningCount(), finishedCount());
    return list;
}

QObject *UploadManager::uploadFinishedRows(QString source)
{
    return uploadRows(source, QStringLiteral("6"));
}
