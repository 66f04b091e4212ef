/*
 * Runs the upload manager's life with the login and takes ingest commands. Construction wires the
 * reservation and token replies, the submit timer and the login and window signals of
 * BaseSlotsClass. init() restores the user's tasks when the login finishes; logout() and the
 * destructor stop the UploadThread workers before task records are freed, because a worker may
 * still hold one. An ingest message is parsed into m_koltProtocolParam and held until the login is
 * known. It then becomes one submission built from a metadata XML file, and its outcome goes back
 * to a local receiver as a raw HTTP POST over TCP.
 */
#include "upload/uploadmanager.h"

#include "baseslotsclass.h"
#include "database/database.h"
#include "global.h"
#include "inlinefunctions.h"
#include "loginuser.h"
#include "upload/uploadtaskfields.h"
#include "upload/uploadthread.h"

#include <QCollator>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMap>
#include <QMessageBox>
#include <QMutexLocker>
#include <QPointer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>
#include <QXmlStreamReader>
#include <QHostAddress>

#include <functional>
#include <memory>
#include "upload/uploadinternal.h"

using namespace uploadinternal;


// m_pendingColumns starts with kColumnCount empty column lists. Each PlatformOutage takes a check
// that returns the ids still waiting and an action for when the platform answers again. For the
// token outage the ids still wait only while no token is held and no request is under way, so a
// request already sent decides the outcome.
UploadManager::UploadManager(BaseSlotsClass *baseSlots, QObject *parent)
    : QObject(parent)
    , m_baseSlots(baseSlots)
    , m_pendingColumns(kColumnCount)
    , m_submitTimer(new QTimer(this))
    , m_outage(&WebNet::askPlatform, {[this](const QStringList &ids) { return outageStillWaiting(ids); },
                                       [this](const QStringList &ids) { resumeAfterOutage(ids); }})
    , m_tokenOutage(&WebNet::askPlatform,
                    {[this](const QStringList &ids) {
                         // An answer on its way decides; one that came ends the wait.
                         return strUploadToken.isEmpty() && !m_tokenAsked ? ids : QStringList();
                     },
                     [this](const QStringList &) { askForUploadToken(); }})
{
    qDebug() << "UploadManager() be invoke";
    // Registered so that UploadThread* can travel in queued signals between the worker threads and
    // this GUI-thread object.
    qRegisterMetaType<UploadThread *>("UploadThread*");
    connect(&m_reservationNet, &WebNet::ReadFolderPathFinished, this, &UploadManager::ReadFolderPathFinished);
    connect(&m_tokenNet, &WebNet::GetUploadTokenFinished, this, &UploadManager::uploadTokenAnswered);
    connect(&m_tokenNet, &WebNet::GetUploadTokenFailed, this, &UploadManager::uploadTokenFailed);
    connect(m_submitTimer, &QTimer::timeout, this, &UploadManager::loopWaitSubmitTask);
    if (m_baseSlots) {
        // Queued, so init() runs from the event loop after the login signal's emitter has
        // returned, not inside it.
        connect(m_baseSlots, &BaseSlotsClass::loginFinish, this, &UploadManager::init, Qt::QueuedConnection);
        connect(m_baseSlots, &BaseSlotsClass::mainWindowFocused, this, &UploadManager::mainWindowFocused,
                Qt::QueuedConnection);
        connect(m_baseSlots, &BaseSlotsClass::mainWindowInForeground, this, &UploadManager::mainWindowInForeground,
                Qt::QueuedConnection);
    }
}

UploadManager::~UploadManager()
{
    qDebug() << "~UploadManager() be invoke";
    // A worker may be inside a request: quitting its thread ends every wait of it at once.
    for (UploadThread *worker : qAsConst(m_workerThreads))
        worker->stop();
    // Each worker gets up to 30 s to leave its event loop before it is deleted.
    for (UploadThread *worker : qAsConst(m_workerThreads)) {
        worker->quit();
        worker->wait(30000);
        delete worker;
    }
    m_workerThreads.clear();
    {
        // The work queue is shared with the workers and is cleared under its mutex.
        QMutexLocker locker(&uploadTaskWorkQueueMutex);
        uploadTaskWorkQueue.clear();
    }
    // Task records are freed only after the workers are joined, since a worker may read the record
    // it was handed.
    for (UPLOAD_TASK *task : qAsConst(m_taskList))
        freeTask(task);
    m_taskList.clear();
}

void UploadManager::showToast(const QString &text)
{
    qDebug() << "UploadManager toast:" << text;
    if (m_baseSlots)
        m_baseSlots->callQmlFunc("showToast", text);
}

void UploadManager::showErrorBox(const QString &text)
{
    // Modal: the call returns only after the user closes the box, and ingest handling waits here.
    QMessageBox::information(nullptr, QStringLiteral("错误"), text, QMessageBox::Ok);
}

void UploadManager::init()
{
    qDebug() << "UploadManager init()";
    m_tenantId = loginTenantId();
    if (loginUser) {
        uploaderUserId = loginUser->userId;
        uploaderUserName = loginUser->userName;
        uploaderShowUserName = loginUser->showUserName;
    }
    // The worker list is kept: a worker still running must be stopped and joined at the end.
    if (localDatabase) {
        // The user's rows in states 2, 4 and 5 are moved to the stopped state in the table, so
        // none is left in one of those states from an earlier session.
        const int upCount = localDatabase->batchUpdateUploadStaskToStopByStatus(m_tenantId, loginUserId(), QStringLiteral("2,4,5"));
        qDebug() << "init batchUpdate upCount:" << upCount;
    }
    {
        QMutexLocker locker(&uploadTaskWorkQueueMutex);
        uploadTaskWorkQueue.clear();
    }
    // No record is with a worker now that the queue is empty, so every task may be rebuilt or
    // queued again.
    m_withWorkers.clear();
    restoreOutage();
    // The start-up may have gone without the platform: the token its uploads need comes now.
    if (strUploadToken.isEmpty())
        askForUploadToken();
    // The stopped tasks the table offers are started again as the program's own start (fromUi
    // false), not as a user's.
    const QStringList ids =
        localDatabase ? localDatabase->loadStopMaxUploadTskIds(m_tenantId, loginUserId()) : QStringList();
    if (!ids.isEmpty())
        startUpload(ids.join(QLatin1Char(',')), false);
    emit refresh();
    // The header and the tab show the counts before any panel is opened.
    notifyCounts();
    // A login without a user id leaves ingest commands held; a command held before the login runs
    // once, here.
    m_loginKnown = !loginUserId().isEmpty();
    if (m_loginKnown && m_ingestPending) {
        m_ingestPending = false;
        runIngestCommand();
    }
}

void UploadManager::logout()
{
    m_submitTimer->stop();
    // Submissions still parked for the submit loop have their reservation sent now, because the
    // timer that would send them has just stopped.
    while (!m_parkedSubmissions.isEmpty()) {
        const ParkedReservation parked = m_parkedSubmissions.takeFirst();
        reserveSubmission(parked.submission, parked.ids);
    }
    m_outage.clear();
    m_tokenOutage.clear();
    m_awaitingToken.clear();
    m_usersTries.clear();
    qDebug() << "start UploadManager logout be invoked";
    for (UploadThread *worker : qAsConst(m_workerThreads))
        worker->stop();
    // With workers alive, records are left in place: a worker may still hold one, so freeing them
    // now could leave it reading freed memory.
    if (m_workerThreads.isEmpty())
        recycleNoUseTask();
    qDebug() << "end UploadManager logout be invoked";
}

// Drops the queued work and frees every task record; only called when no worker is left to hold
// one.
void UploadManager::recycleNoUseTask()
{
    qDebug() << "UploadManager begin recycleNoUseTask";
    {
        QMutexLocker locker(&uploadTaskWorkQueueMutex);
        uploadTaskWorkQueue.clear();
    }
    m_withWorkers.clear();
    for (UPLOAD_TASK *task : qAsConst(m_taskList))
        freeTask(task);
    m_taskList.clear();
    qDebug() << "UploadManager end recycleNoUseTask";
}

// ---------------------------------------------------------------- ingest links and reports

void UploadManager::parseEKOLTProtocolParam(QString link)
{
    qDebug() << "UploadManager parseEKOLTProtocolParam link:" << link;
    parseIngestLink(m_koltProtocolParam, link);
}

void UploadManager::messageReceived(QString message)
{
    qDebug() << "UploadManager messageReceived: " << message;
    // Any other message, or an empty one, is ignored.
    if (message.isEmpty() || !message.contains(kIngestLinkCommand))
        return;
    parseEKOLTProtocolParam(message);
    processEkoltProtocolParamToAddTsk();
}

void UploadManager::processEkoltProtocolParamToAddTsk()
{
    // The rows name the logged-in user: a command that comes before the login waits for it.
    if (!m_loginKnown) {
        qDebug() << "UploadManager ingest command held until the login";
        m_ingestPending = true;
        return;
    }
    runIngestCommand();
}

// Returns the text from the first "<MetaData" to the end of the last "</MetaData>", with a UTF-16
// XML declaration in front. For "ab<MetaData>x</MetaData>z", from is 2 and the cut is
// "<MetaData>x</MetaData>". With no opening tag the cut starts at 0; with no closing tag after it,
// the cut runs to the end of the text. Returns an empty string when the file cannot be opened.
QString UploadManager::readMetaData(QString path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning() << "readMetaData open xml file fail";
        return QString();
    }
    const QString text = QString::fromUtf8(file.readAll());
    int from = text.indexOf(QLatin1String("<MetaData"));
    if (from < 0)
        from = 0;
    const QString closing = QStringLiteral("</MetaData>");
    const int last = text.lastIndexOf(closing);
    const QString cut = last >= from ? text.mid(from, last + closing.size() - from) : text.mid(from);
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>") + cut;
}

void UploadManager::runIngestCommand()
{
    const QString taskId = m_koltProtocolParam.taskId.trimmed();
    if (taskId.isEmpty()) {
        showErrorBox(QStringLiteral("taskId is empty"));
        return;
    }
    const QString xmlPath = m_koltProtocolParam.xmlPath;
    const QString metaData = readMetaData(xmlPath);
    // Cleared before the checks, so running the same parsed link again stops at the empty-id check
    // instead of submitting twice.
    m_koltProtocolParam.taskId.clear();

    // The command acts only for the user it names, and only when that user is logged in.
    if (m_koltProtocolParam.userId != loginUserId()
        || (!m_koltProtocolParam.tenantId.isEmpty() && m_koltProtocolParam.tenantId != loginTenantId())) {
        qWarning() << "ingest command for another user refused, userId:" << m_koltProtocolParam.userId;
        showErrorBox(QStringLiteral("ingest user is not the logged-in user"));
        return;
    }
    // A job the table already holds has been answered inside ingestJobKnown(), so nothing more is
    // done here.
    if (ingestJobKnown(taskId))
        return;
    if (!QFileInfo::exists(xmlPath)) {
        qWarning() << "xmlPath file is not exists:" << xmlPath;
        showErrorBox(QStringLiteral("xmlPath file %1 is not exists").arg(xmlPath));
        return;
    }
    QFile file(xmlPath);
    // The box is shown but the command goes on. The read below is skipped, taskInfo stays empty,
    // and the command ends at the taskInfo check.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning() << "open xml file fail";
        showErrorBox(file.errorString());
    }

    QMap<QString, QString> texts;
    QString objectId, objectName, parentId, rootId, ccid;
    int resourceType = 0;
    qint64 inPoint = 0, outPoint = 0, duration = 0;
    static const QStringList textElements = {
        QStringLiteral("programCode"), QStringLiteral("mediaId"), QStringLiteral("executorId"),
        QStringLiteral("executorName"), QStringLiteral("workStation"), QStringLiteral("source"),
        QStringLiteral("importConfigId"), QStringLiteral("folderId"), QStringLiteral("taskInfo"),
        QStringLiteral("tags"), QStringLiteral("programType"), QStringLiteral("hdFlag"), QStringLiteral("domainType")};
    if (file.isOpen()) {
        QXmlStreamReader reader(&file);
        // Reading stops at the first XML error, and the values found so far are kept. With several
        // Object elements, or a text element repeated, the last one wins.
        while (!reader.atEnd() && !reader.hasError()) {
            if (reader.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QString name = reader.name().toString();
            if (name == QLatin1String("Object")) {
                const QXmlStreamAttributes a = reader.attributes();
                objectId = a.value(QLatin1String("ObjectID")).toString();
                objectName = a.value(QLatin1String("ObjectName")).toString();
                parentId = a.value(QLatin1String("ParentID")).toString();
                rootId = a.value(QLatin1String("RootID")).toString();
                ccid = a.value(QLatin1String("CCID")).toString();
                resourceType = a.value(QLatin1String("Type")).toInt();
                inPoint = a.value(QLatin1String("InPoint")).toLongLong();
                outPoint = a.value(QLatin1String("OutPoint")).toLongLong();
                duration = a.value(QLatin1String("Duration")).toLongLong();
            } else if (textElements.contains(name)) {
                texts.insert(name, reader.readElementText());
            }
        }
    }
    // Returns the element's text as a number, or fallback when the element is absent. Text that is
    // present but not numeric gives 0: no hdFlag gives -1, while "<hdFlag>x</hdFlag>" gives 0.
    auto number = [&texts](const char *key, int fallback) {
        const QString key16 = QLatin1String(key);
        return texts.contains(key16) ? texts.value(key16).toInt() : fallback;
    };
    const QString taskInfo = texts.value(QStringLiteral("taskInfo"));
    if (taskInfo.isEmpty()) {
        qWarning() << "taskInfo is empty";
        showErrorBox(QStringLiteral("taskInfo is empty"));
        return;
    }
    struct IngestFile
    {
        int type;
        QString name;
        QString path;
    };
    QList<IngestFile> files;
    {
        // taskInfo is XML text in its own right. INGESTFILE is taken only below its root element
        // (depth above 1), so a root named INGESTFILE lists nothing.
        QXmlStreamReader reader(taskInfo);
        int depth = 0;
        while (!reader.atEnd()) {
            const auto token = reader.readNext();
            if (token == QXmlStreamReader::StartElement) {
                ++depth;
                if (depth > 1 && reader.name() == QLatin1String("INGESTFILE")) {
                    const QXmlStreamAttributes a = reader.attributes();
                    files.append({a.value(QLatin1String("enumFileType")).toInt(),
                                  a.value(QLatin1String("strFileName")).toString(),
                                  a.value(QLatin1String("strLocalFullFileName")).toString()});
                }
            } else if (token == QXmlStreamReader::EndElement) {
                --depth;
            }
        }
        // A malformed taskInfo ends the job with an error box only, without a report to the
        // companion program.
        if (reader.hasError()) {
            qWarning() << "doc taskInfo fail";
            showErrorBox(QStringLiteral("doc taskInfo fail"));
            return;
        }
    }

    // The 64-bit points are stored as JSON numbers (doubles), which are exact up to 2^53.
    const QJsonObject extension{{QStringLiteral("rootId"), rootId},
                                {QStringLiteral("parentId"), parentId},
                                {QStringLiteral("resourceType"), resourceType},
                                {QStringLiteral("inpoint"), double(inPoint)},
                                {QStringLiteral("outpoint"), double(outPoint)},
                                {QStringLiteral("duration"), double(duration)},
                                {QStringLiteral("programCode"), texts.value(QStringLiteral("programCode"))},
                                {QStringLiteral("programType"), number("programType", -1)},
                                {QStringLiteral("hdFlag"), number("hdFlag", -1)},
                                {QStringLiteral("mediaId"), texts.value(QStringLiteral("mediaId"))},
                                {QStringLiteral("executorId"), texts.value(QStringLiteral("executorId"))},
                                {QStringLiteral("executorName"), texts.value(QStringLiteral("executorName"))},
                                {QStringLiteral("workStation"), texts.value(QStringLiteral("workStation"))}};
    // The first file is the job's own task, which the others belong to: without it they would
    // wait for a task that is never written, and without any file there is no task at all. The
    // job fails whole, and the companion program hears why.
    QString jobFailure;
    if (files.isEmpty()) {
        jobFailure = QStringLiteral("taskInfo has no INGESTFILE");
    } else {
        const QString first = files.first().path;
        const LocalFileState state = localFileState(first);
        if (state == LocalFileState::Missing)
            jobFailure = QStringLiteral("filePath file %1 is not exists").arg(first);
        else if (state == LocalFileState::Unreadable)
            jobFailure = kUnreadableLocalFileText + QLatin1Char(':') + first;
    }
    if (!jobFailure.isEmpty()) {
        qWarning() << "ingest job fails:" << taskId << jobFailure;
        // Status 11 with the reason goes to the ingest-status receiver before the user sees the
        // box.
        callBackIngest(taskId, 11, jobFailure);
        showErrorBox(jobFailure);
        return;
    }
    QJsonArray items;
    // i stays the file's position in taskInfo. Only files[0] gets the job's taskId and the
    // job-level fields; every later file becomes a child with a fresh id and parentid taskId, even
    // when some file before it was skipped.
    for (int i = 0; i < files.size(); ++i) {
        const IngestFile &f = files.at(i);
        // Only regular files the user can read are taken from the metadata file.
        if (localFileState(f.path) != LocalFileState::Readable) {
            qWarning() << "ingest file is not a readable file:" << f.path;
            continue;
        }
        QJsonObject item{{QStringLiteral("batchid"), uuidString()},
                         {QStringLiteral("resourceId"), objectId},
                         {QStringLiteral("resourceName"), objectName},
                         {QStringLiteral("fileName"), f.name},
                         {QStringLiteral("filePath"), f.path},
                         {QStringLiteral("type"), f.type},
                         {QStringLiteral("ccid"), ccid},
                         {QStringLiteral("source"), texts.value(QStringLiteral("source"))},
                         {QStringLiteral("id"), i == 0 ? taskId : uuidString()},
                         {QStringLiteral("parentid"), i == 0 ? QString() : taskId}};
        if (i == 0) {
            item.insert(QStringLiteral("metadataXml"), metaData);
            item.insert(QStringLiteral("tags"), texts.value(QStringLiteral("tags")));
            item.insert(QStringLiteral("taskInfo"), taskInfo);
            item.insert(QStringLiteral("extensionInfo"), extension);
        }
        // Counted over the files listed, not those taken. With two files listed and the second
        // unreadable, the one item sent still carries isVASeparate.
        if (files.size() > 1)
            item.insert(QStringLiteral("isVASeparate"), true);
        items.append(item);
    }
    const QJsonObject submission{{QStringLiteral("scpInId"), texts.value(QStringLiteral("importConfigId"))},
                                 {QStringLiteral("fileNameRule"), 1},
                                 {QStringLiteral("targetFolderId"), texts.value(QStringLiteral("folderId"))},
                                 {QStringLiteral("targetDomainType"), number("domainType", 0)},
                                 {QStringLiteral("uploadTaskList"), items}};
    // Called with autoSumit false.
    submitUploadTask(submission, false);
}

// Returns true when the command must stop here, having already told the user (and, for a finished
// job, the receiver). Returns false only when the id is free in the table, or when there is no
// database.
bool UploadManager::ingestJobKnown(const QString &taskId)
{
    if (!localDatabase)
        return false;
    // The job's rows are looked up among the user's own: another account's are none of theirs.
    UPLOAD_TASK job;
    if (localDatabase->loadUploadListRow(loginTenantId(), loginUserId(), taskId, job)) {
        if (job.STATUS == UploadFailed) {
            // Handed over again after it failed: the same job goes on with what is left, as a
            // retry by the user would; its end is told when it comes.
            qDebug() << "ingest job handed over again after it failed, resumed:" << taskId;
            showToast(QStringLiteral("任务【%1】已存在,继续上传未完成的部分").arg(taskId));
            // The failed job's own id is retried, and true still stops the caller from writing new
            // rows for it.
            retryTasks(taskId);
            return true;
        }
        QString state;
        switch (job.STATUS) {
        case UploadWaiting: state = QStringLiteral("等待上传"); break;
        case UploadPaused: state = QStringLiteral("已暂停"); break;
        case Uploading: state = QStringLiteral("正在上传"); break;
        case UploadMerging: state = QStringLiteral("正在入库"); break;
        case UploadFinished: state = QStringLiteral("已于%1上传完成").arg(job.FINISHED); break;
        default: state = QStringLiteral("状态%1").arg(job.STATUS); break;
        }
        qWarning() << "ingest job is known, not submitted again:" << taskId << "status:" << job.STATUS;
        // A job that has finished is told to the companion program again; one under way is told at its end.
        if (job.STATUS == UploadFinished)
            callBackIngest(taskId, 6, QStringLiteral("success"));
        showErrorBox(QStringLiteral("任务【%1】已存在,不再重复提交:%2").arg(taskId, state));
        return true;
    }
    // A task id the table holds for another account: rows of both would answer to one id.
    const std::unique_ptr<UPLOAD_TASK> other(localDatabase->createUploadTaskById(taskId));
    if (other) {
        qWarning() << "ingest job id is a task of another account:" << taskId;
        showErrorBox(QStringLiteral("任务【%1】的编号已被本机其他用户的任务使用,未提交").arg(taskId));
        return true;
    }
    return false;
}

void UploadManager::callBackIngest(QString taskId, int status, QString desc)
{
    const QJsonObject body{{QStringLiteral("taskID"), taskId},
                           {QStringLiteral("status"), status},
                           {QStringLiteral("escription"), desc}};
    const QByteArray bodyBytes = QJsonDocument(body).toJson(QJsonDocument::Indented);
    // Content-Length is the byte size of the UTF-8 JSON body. The body key names are kept exactly
    // as the receiver reads them.
    const QByteArray request = "POST / HTTP/1.1\r\n"
                               "Accept: */*\r\n"
                               "User-Agent: Brevant\r\n"
                               "Content-Type: text/html;charset=UTF-8\r\n"
                               "Content-Length: "
                               + QByteArray::number(bodyBytes.size()) + "\r\n\r\n" + bodyBytes;
    qDebug() << "callBackIngest msg:" << bodyBytes;
    qDebug() << "callBackIngest send param:" << request;

    // Each report has its own connection, so a later one never cuts an earlier one short.
    auto *socket = new QTcpSocket(this);
    auto *timer = new QTimer(socket);
    timer->setSingleShot(true);
    const qint64 size = request.size();
    // Shared because the lambda's copied captures are const: the count must add up across several
    // bytesWritten calls. For a 300-byte request written as 200 and then 100 bytes, the second
    // call reaches 300 and disconnects.
    auto written = std::make_shared<qint64>(0);
    connect(socket, &QTcpSocket::bytesWritten, socket, [socket, written, size](qint64 n) {
        *written += n;
        if (*written >= size)
            socket->disconnectFromHost();
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QAbstractSocket::errorOccurred, socket,
            [socket](QAbstractSocket::SocketError) {
                // An error on a socket that is still connected is left to the disconnected signal,
                // so deleteLater is not asked for twice along that path.
                if (socket->state() == QAbstractSocket::UnconnectedState)
                    socket->deleteLater();
            });
    // Bounds a receiver that never accepts or never lets the connection close; the timer, a child
    // of the socket, dies with it.
    connect(timer, &QTimer::timeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    timer->start(kReportTimeoutMs);
    socket->connectToHost(QHostAddress::LocalHost, m_ingestReportPort, QIODevice::ReadWrite);
    // Written while the connection is still being made: QTcpSocket buffers the bytes and sends
    // them once connected. No reply is ever read, and ret is -1 only when the write is refused at
    // once.
    const qint64 ret = socket->write(request);
    qDebug() << "callBackIngest block:" << request.size();
    qDebug() << "callBackIngest ret:" << ret;
}
