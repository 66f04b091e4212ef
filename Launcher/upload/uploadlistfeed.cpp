// The upload lists of the tasks tab, as rows the views read one at a time.

#include "upload/uploadmanager.h"

#include "database/database.h"
#include "global.h"
#include "loginuser.h"
#include "tasklistrows.h"
#include "upload/uploadinternal.h"
#include "upload/uploadtaskfields.h"

#include <QPointer>

namespace {

// Keys and values as in the JSON upload list.
const QStringList kUploadKeys = {QStringLiteral("id"),       QStringLiteral("status"),       QStringLiteral("fileName"),
                                 QStringLiteral("filePath"), QStringLiteral("fileSize"),     QStringLiteral("uploadedSize"),
                                 QStringLiteral("created"),  QStringLiteral("finished"),     QStringLiteral("resourceName"),
                                 QStringLiteral("path"),     QStringLiteral("errorDesc"),    QStringLiteral("speed"),
                                 QStringLiteral("waitText")};

} // namespace

// Rows use the keys of kUploadKeys, with "id" as the row key. Without a database the list is
// empty. Statuses other than "6" are loaded at once; "6" loads only ids and reads each row when it
// is first asked for.
TaskListRows *UploadManager::uploadRows(QString source, const QString &status)
{
    if (!localDatabase)
        return new TaskListRows(kUploadKeys, QStringLiteral("id"));
    const QString tenantId = loginTenantId();
    const QString userId = loginUserId();
    // The row loader can run after the manager is gone. The QPointer then reads as null and the
    // live fields stay empty.
    const QPointer<UploadManager> manager(this);
    auto itemValues = [manager](const UPLOAD_TASK &row) {
        // A live task is looked up only for running rows, since only they have a speed.
        const UPLOAD_TASK *task = manager && row.STATUS == Uploading ? manager->findTopLevelTask(row.ID) : nullptr;
        // The order of values must match kUploadKeys. errorDesc is filled only for failed rows,
        // speed only when a running task is found, and waitText only while the row waits for the
        // platform's answer; each is otherwise a null value.
        return QVector<QVariant>{row.ID,
                                 row.STATUS,
                                 row.FILENAME,
                                 row.FILEPATH,
                                 uploadinternal::listedFileSize(row),
                                 uploadinternal::listedUploadedSize(row),
                                 row.CREATED,
                                 row.FINISHED,
                                 row.RESOURCENAME,
                                 QString(row.PATH + QLatin1Char('\\') + row.RELATIVEFOLDER),
                                 row.STATUS == UploadFailed ? QVariant(row.ERRORDESC) : QVariant(),
                                 task ? QVariant(taskSpeed(task)) : QVariant(),
                                 manager && manager->waitsForPlatformAnswer(row)
                                     ? QVariant(uploadinternal::kReservationWaitText)
                                     : QVariant()};
    };
    // The running lists hold at most 500 tasks and are read at once.
    if (status != QLatin1String("6")) {
        const QList<UPLOAD_TASK> rows = localDatabase->loadUploadListByStatus(tenantId, userId, status, source);
        auto *list = new TaskListRows(kUploadKeys, QStringLiteral("id"), rows.size());
        for (const UPLOAD_TASK &row : rows)
            list->append(itemValues(row));
        return list;
    }
    // A finished list may hold many thousand tasks: only the ids are read now, and each row when
    // the view first draws it.
    const QStringList ids = localDatabase->loadUploadListIds(tenantId, userId, status, source);
    // Returns an empty row when the row has gone from the database or no database is open.
    return new TaskListRows(kUploadKeys, QStringLiteral("id"), ids,
                            [itemValues, tenantId, userId](const QString &id, const QString &) {
                                UPLOAD_TASK row;
                                if (!localDatabase || !localDatabase->loadUploadListRow(tenantId, userId, id, row))
                                    return QVector<QVariant>();
                                return itemValues(row);
                            });
}

QObject *UploadManager::uploadingRows(QString source)
{
    // The running list also carries both counts, read from the database.
    TaskListRows *list = uploadRows(source, QStringLiteral("1,2,3,4,5"));
    list->setCounts(runningCount(), finishedCount());
    return list;
}

QObject *UploadManager::uploadFinishedRows(QString source)
{
    return uploadRows(source, QStringLiteral("6"));
}
