#pragma once

// Small pieces shared by the request methods of WebNet.

#include "loginuser.h"

#include <QString>
#include <QUrl>

namespace requestparts {

// A value placed in a request address: percent-encoded as one query value or one path
// segment, so an id or name cannot add a parameter or a segment of its own. Ordinary ids come
// out unchanged.
inline QString urlPart(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

inline QString tenantId()
{
    return loginUser ? loginUser->tenantId : QString();
}

inline QString userId()
{
    return loginUser ? loginUser->userId : QString();
}

inline QString userName()
{
    return loginUser ? loginUser->userName : QString();
}

} // namespace requestparts
