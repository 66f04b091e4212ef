/*
 * Turns a download or ingest protocol link into fields of KoltProtocolParam. parseKoltLink does
 * the work for both kinds and writes each value through the pointer-to-member field of its key,
 * while parseDownloadLink and parseIngestLink only supply the command text and the key table.
 */
#include "koltprotocolparam.h"

#include <QStringList>
#include <QUrl>

const QString kDownloadLinkCommand = QStringLiteral("ekolt://downloadTask/cre");
const QString kIngestLinkCommand = QStringLiteral("ekolt://transfertask/ingest");

void parseKoltLink(KoltProtocolParam &param, const QString &link, const QString &command,
                   std::initializer_list<KoltLinkKey> keys)
{
    param.protocolPrefix = command;
    QString query = link;
    query.remove(command + QLatin1Char('?'));
    const int mark = query.indexOf(QLatin1Char('?'));
    if (mark >= 0)
        query = query.mid(mark + 1);

    const QStringList items = query.split(QLatin1Char('&'));
    for (const QString &item : items) {
        for (const KoltLinkKey &k : keys) {
            const QString key = QString::fromLatin1(k.key);
            // The key may sit anywhere in the item and matching is case-sensitive, so the first
            // listed key found decides the field; the value is everything after it, e.g. "guid=A"
            // gives "A".
            const int at = item.indexOf(key);
            if (at < 0)
                continue;
            QString value = item.mid(at + key.size());
            // Only the user name is percent-decoded, so "a%20b" becomes "a b", while every other
            // value keeps its escapes.
            if (k.field == &KoltProtocolParam::userName)
                value = QUrl::fromPercentEncoding(value.toUtf8());
            param.*k.field = value;
            // Each item fills at most one field.
            break;
        }
    }
}

void parseDownloadLink(KoltProtocolParam &param, const QString &link)
{
    parseKoltLink(param, link, kDownloadLinkCommand,
                  {{"guid=", &KoltProtocolParam::guid},
                   {"appId=", &KoltProtocolParam::appId},
                   {"taskId=", &KoltProtocolParam::taskId},
                   {"containFolderRes=", &KoltProtocolParam::containFolderRes},
                   {"userId=", &KoltProtocolParam::userId},
                   {"tenantId=", &KoltProtocolParam::tenantId},
                   {"userName=", &KoltProtocolParam::userName}});
}

void parseIngestLink(KoltProtocolParam &param, const QString &link)
{
    // Ingest keys spell "ID" in capitals, so a download-style "taskId=" item fills nothing here.
    parseKoltLink(param, link, kIngestLinkCommand,
                  {{"xmlPath=", &KoltProtocolParam::xmlPath},
                   {"taskID=", &KoltProtocolParam::taskId},
                   {"taskName=", &KoltProtocolParam::taskName},
                   {"statusCallBackUrl=", &KoltProtocolParam::statusCallBackUrl},
                   {"userID=", &KoltProtocolParam::userId},
                   {"userName=", &KoltProtocolParam::userName},
                   {"tenantID=", &KoltProtocolParam::tenantId}});
}
