#pragma once

#include <QString>

#include <initializer_list>

// Command texts of the URL-protocol links a web page or a companion program hands over.
extern const QString kDownloadLinkCommand; // "ekolt://downloadTask/cre"
extern const QString kIngestLinkCommand;   // "ekolt://transfertask/ingest"

// What a download or ingest link carried. Each task manager keeps one; a later link only
// replaces the fields it names.
struct KoltProtocolParam
{
    QString protocolPrefix;
    QString tenantId;
    QString userId;
    QString userName;
    QString guid;
    QString xmlPath;
    QString appId;
    QString taskId;
    QString taskName;
    QString statusCallBackUrl;
    QString containFolderRes;
};

// One query key of a link and the field it fills.
struct KoltLinkKey
{
    const char *key; // including "="
    QString KoltProtocolParam::*field;
};

// Fills param from link: sets the protocol prefix to command, drops "<command>?", keeps what
// follows the first remaining "?" (everything when there is none), splits at "&" and stores
// each item, without its key text, in the field of the first key (in the given order) the item
// contains. userName is percent-decoded as UTF-8. Fields whose key is absent are left alone.
void parseKoltLink(KoltProtocolParam &param, const QString &link, const QString &command,
                   std::initializer_list<KoltLinkKey> keys);

// parseKoltLink with the keys of a download link and of an ingest link, in their fixed order.
void parseDownloadLink(KoltProtocolParam &param, const QString &link);
void parseIngestLink(KoltProtocolParam &param, const QString &link);
