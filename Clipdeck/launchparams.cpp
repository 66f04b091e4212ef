#include "launchparams.h"

#include <QDebug>
#include <QUrl>

LaunchParams launchParams;

const char *const kSampleLaunchParams =
    "?pos=0|0&width=458&height=730&tenantId=sample-tenant&userId=sample-user&userName=sample"
    "&url=http://127.0.0.1:8080&resourceId=sample-resource&isProductLib=1&theme=0";

namespace {

// A whole decimal number that fits in 32 bits; anything else (fractions, exponents, words) is 0.
int readInt(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

QString decode(const QString &text)
{
    return QUrl::fromPercentEncoding(text.toUtf8());
}

} // namespace

QString joinArguments(const QStringList &arguments)
{
    return arguments.mid(1).join(QString());
}

QString queryString(const QString &argStrParam)
{
    const int question = argStrParam.lastIndexOf(QLatin1Char('?'));
    return question < 0 ? argStrParam : argStrParam.mid(question + 1);
}

void readLaunchParams(const QString &query, LaunchParams &p)
{
    p.inpoint = 0;
    p.outpoint = 0;

    // Launcher percent-encodes the values, so "&" and "=" inside a value do not split it and
    // a value cannot pass for another key.
    const QStringList items = query.split(QLatin1Char('&'), Qt::KeepEmptyParts);
    for (const QString &item : items) {
        const int eq = item.indexOf(QLatin1Char('='));
        const QString key = eq < 0 ? item : item.left(eq);
        const QString value = eq < 0 ? QString() : decode(item.mid(eq + 1));

        if (key == QLatin1String("pos")) {
            const QStringList fields = value.split(QLatin1Char('|'), Qt::KeepEmptyParts);
            p.posX = readInt(fields.value(0));
            // Without "|" there is no second field and posY keeps its value.
            if (fields.size() > 1)
                p.posY = readInt(fields.at(1));
        } else if (key == QLatin1String("height")) {
            p.height = readInt(value);
        } else if (key == QLatin1String("width")) {
            p.width = readInt(value);
        } else if (key == QLatin1String("tenantId")) {
            p.tenantId = value;
        } else if (key == QLatin1String("userId")) {
            p.userId = value;
        } else if (key == QLatin1String("userName")) {
            p.userName = value;
        } else if (key == QLatin1String("url")) {
            p.url = value;
        } else if (key == QLatin1String("resourceId")) {
            p.resourceId = value;
        } else if (key == QLatin1String("inpoint")) {
            p.inpoint = readInt(value);
        } else if (key == QLatin1String("outpoint")) {
            p.outpoint = readInt(value);
        } else if (key == QLatin1String("isProductLib")) {
            p.isProductLib = readInt(value);
        } else if (key == QLatin1String("theme")) {
            p.theme = readInt(value);
        }
    }
}

void parseArgStrParam(const QString &query)
{
    readLaunchParams(query, launchParams);
    const LaunchParams &p = launchParams;

    // One pass, so that a "%" in a value is never taken for a place marker.
    qDebug().noquote() << QStringLiteral("X:%1 Y:%2tenantId:%3 userId:%4 inpoint:%5 outpoint:%6 resourceId:%7")
                              .arg(QString::number(p.posX), QString::number(p.posY), p.tenantId, p.userId,
                                   QString::number(p.inpoint), QString::number(p.outpoint), p.resourceId);
}
