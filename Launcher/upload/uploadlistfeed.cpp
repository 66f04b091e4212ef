// The upload lists of the tasks tab, as rows the views read one at a time.

#include "upload/uploadmanager.h"

#include "database/database.h"
#include "global.h"
#include "loginuser.h"
#include "tasklistrows.h"
#include "upload/uploadtaskfields.h"

namespace {

// Keys and values as in the JSON upload list.
const QStringList kUploadKeys = {QStringLiteral("id"),       QStringLiteral("status"),       QStringLiteral("fileName"),
                                 QStringLiteral("filePath"), QStringLiteral("fileSize"),     QStringLiteral("uploadedSize"),
                                 QStringLiteral("created"),  QStringLiteral("finished"),     QStringLiteral("resourceName"),
                                 QStringLiteral("path"),     QStringLiteral("speed")};

} // namespace

TaskListRows *UploadManager::uploadRows(QString source, const QString &status)
{
    if (source.isEmpty())
        source = QStringLiteral("Launcher");
    if (!localDatabase)
        return new TaskListRows(kUploadKeys, QStringLiteral("id"));
    const QList<UPLOAD_TASK> rows = localDatabase->loadUploadListByStatus(loginTenantId(), loginUserId(), status, source);
    auto *list = new TaskListRows(kUploadKeys, QStringLiteral("id"), rows.size());
    QVector<QVariant> values(kUploadKeys.size());
    for (const UPLOAD_TASK &row : rows) {
        const bool separated = row.ISVASEPARATE;
        values[0] = row.ID;
        values[1] = row.STATUS;
        values[2] = row.FILENAME;
        values[3] = row.FILEPATH;
        values[4] = separated ? row.TOTALFILESIZE : row.FILESIZE;
        values[5] = separated ? row.TOTALUPLOADEDSIZE : row.UPLOADEDSIZE;
        values[6] = row.CREATED;
        values[7] = row.FINISHED;
        values[8] = row.RESOURCENAME;
        values[9] = QString(row.PATH + QLatin1Char('\\') + row.RELATIVEFOLDER);
        const UPLOAD_TASK *task = row.STATUS == Uploading ? findTopLevelTask(row.ID) : nullptr;
        values[10] = task ? QVariant(taskSpeed(task)) : QVariant();
        list->append(values);
    }
    return list;
}

QObject *UploadManager::uploadingRows(QString source)
{
    TaskListRows *list = uploadRows(source, QStringLiteral("1,2,3,4,5"));
    list->setCounts(m_runningCount, m_finishedCount);
    return list;
}

QObject *UploadManager::uploadFinishedRows(QString source)
{
    TaskListRows *list = uploadRows(source, QStringLiteral("6"));
    m_finishedCount = list->count();
    return list;
}
