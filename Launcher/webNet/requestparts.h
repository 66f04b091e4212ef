#pragma once

// Small helpers shared by the request methods of WebNet.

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

} // namespace requestparts
