/*
 * Builds pieces of SQL statements and the values bound to them. inCondition wraps placeholders
 * into an "in" test, or a false condition for an empty list. statusCodes and quotedIds parse
 * comma-separated list texts, and statusValues turns the codes into bind values. batchValues maps
 * null strings to empty texts before binding.
 */
#include "sqlhelpers.h"

namespace sqlhelpers {

bool isIdentifier(const QString &name)
{
    // Only ASCII letters, digits and '_' pass the loop, so any other character rejects the name.
    if (name.isEmpty() || name.at(0).isDigit())
        return false;
    for (const QChar c : name) {
        const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                        || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
        if (!ok)
            return false;
    }
    return true;
}

QString placeholders(int count)
{
    QString marks;
    for (int i = 0; i < count; ++i)
        marks += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
    return marks;
}

QString inCondition(const QString &column, int count)
{
    // SQLite treats 0 as false, so "where 0" matches no row and the statement never contains "in
    // ()".
    if (count <= 0)
        return QStringLiteral("0");
    return column + QStringLiteral(" in (") + placeholders(count) + QLatin1Char(')');
}

QList<int> statusCodes(const QString &statusList)
{
    QList<int> codes;
    const QStringList parts = statusList.split(QLatin1Char(','));
    for (const QString &part : parts) {
        bool ok = false;
        // Parts are trimmed, so "1, x,3" gives [1,3]; an empty text yields one empty part, which
        // fails toInt and gives an empty list.
        const int code = part.trimmed().toInt(&ok);
        if (ok)
            codes.append(code);
    }
    return codes;
}

QVariantList statusValues(const QList<int> &codes)
{
    QVariantList values;
    for (const int code : codes)
        values << code;
    return values;
}

QStringList quotedIds(const QString &idList)
{
    QStringList ids;
    QString current;
    bool inQuotes = false;
    // Empty ids are skipped here, so ",," and '' add nothing.
    auto flush = [&]() {
        if (!current.isEmpty())
            ids.append(current);
        current.clear();
    };
    // In quotes, '' adds one quote and a single ' closes the id; outside quotes, spaces are
    // skipped and commas end an id. "'a', 'it''s'" gives ["a", "it's"], and an unclosed quote
    // keeps the rest of the text as the last id.
    for (int i = 0; i < idList.size(); ++i) {
        const QChar c = idList.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('\'')) {
                if (i + 1 < idList.size() && idList.at(i + 1) == QLatin1Char('\'')) {
                    current += c;
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                current += c;
            }
        } else if (c == QLatin1Char('\'')) {
            inQuotes = true;
        } else if (c == QLatin1Char(',')) {
            flush();
        } else if (!c.isSpace()) {
            current += c;
        }
    }
    flush();
    return ids;
}

QVariantList batchValues(const QVariantList &values)
{
    QVariantList bound;
    bound.reserve(values.size());
    for (const QVariant &value : values) {
        // Only null string values are replaced; null values of other types stay as they are.
        if (value.type() == QVariant::String && value.isNull())
            bound.append(QVariant(QStringLiteral("")));
        else
            bound.append(value);
    }
    return bound;
}

} // namespace sqlhelpers
