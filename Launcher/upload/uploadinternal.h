#pragma once

// Helpers shared by the files of UploadManager.

#include "global.h"
#include "inlinefunctions.h"
#include "loginuser.h"
#include "database/tasks.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace uploadinternal {

inline const int kBatchSize = 25;
inline const int kColumnCount = 30;
inline const int kReportTimeoutMs = 10000;
inline const QString kImportSource = QStringLiteral("Import");
inline const QString kLauncherSource = QStringLiteral("Launcher");
// What a waiting row says while its storage reservation waits for the platform's answer.
inline const QString kReservationWaitText = QStringLiteral("等待平台应答");

inline QStringList splitIds(const QString &ids)
{
    QStringList out;
    for (const QString &id : ids.split(QLatin1Char(','))) {
        if (!id.trimmed().isEmpty())
            out << id.trimmed();
    }
    return out;
}

inline bool isVideoWithSeparatedFiles(const UPLOAD_TASK *task)
{
    return task->ISVASEPARATE && task->PARENTID.isEmpty();
}

inline void freeTask(UPLOAD_TASK *task)
{
    qDeleteAll(task->children);
    task->children.clear();
    delete task;
}

inline QString percentText(qint64 done, qint64 total)
{
    if (total <= 0)
        return QStringLiteral("0");
    return QString::number(double(done) / double(total) * 100.0, 'f', 0);
}

// The size and the bytes sent a list shows for a task: those of all its files for a video with
// separated files (a row written before its total was stored shows its own file's).
inline qint64 listedFileSize(const UPLOAD_TASK &row)
{
    return row.ISVASEPARATE && row.TOTALFILESIZE > 0 ? row.TOTALFILESIZE : row.FILESIZE;
}

inline qint64 listedUploadedSize(const UPLOAD_TASK &row)
{
    return row.ISVASEPARATE && row.TOTALFILESIZE > 0 ? row.TOTALUPLOADEDSIZE : row.UPLOADEDSIZE;
}

// The reserve-space "domainId" and "folderId" of a target.
inline QString reservationDomainId(int domainType, const QString &groupId, const QString &otherwise)
{
    switch (domainType) {
    case 0: return QStringLiteral("_PUBLIC_DOMAIN_");
    case 1: return groupId;
    case 2: return QStringLiteral("_PERSON_DOMAIN_");
    case 4: return QStringLiteral("LIBRARY_PUBLIC_DOMAIN_");
    default: return otherwise;
    }
}

inline QString reservationFolderId(int domainType, const QString &folderId)
{
    if (domainType == 2 && folderId == loginUserId())
        return QStringLiteral("_PERSON_DOMAIN_");
    return folderId;
}

inline QJsonObject reservationBody(const QString &domainId, const QString &folderId, const QString &oriFileName,
                            const QJsonArray &tickets)
{
    return QJsonObject{{QStringLiteral("tenantId"), loginTenantId()},
                       {QStringLiteral("source"), kLauncherSource},
                       {QStringLiteral("domainId"), domainId},
                       {QStringLiteral("folderId"), folderId},
                       {QStringLiteral("oriFileName"), oriFileName},
                       {QStringLiteral("ticketList"), tickets}};
}


} // namespace uploadinternal
