#pragma once

// Internal helpers of the store's statements.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace sqlhelpers {

// True for a plain SQL identifier (letters, digits, underscore; not starting with a digit).
bool isIdentifier(const QString &name);

// "?,?,?" for count placeholders; "" for none.
QString placeholders(int count);

// "(?,?)" for a non-empty list, or a condition that holds for no row when the list is empty,
// so that an empty list matches nothing. column is one of the program's own column names.
QString inCondition(const QString &column, int count);

// The codes of a status list text such as "1,3"; parts that are not integers are left out.
QList<int> statusCodes(const QString &statusList);

// The codes as values to bind.
QVariantList statusValues(const QList<int> &codes);

// The ids of an id list text such as 'a','b' (each id in single quotes, '' standing for a
// quote inside an id); spaces outside quotes are skipped, empty ids are left out.
QStringList quotedIds(const QString &idList);

// A text value as bound: a null string is bound as the empty text, not as SQL NULL.
inline QVariant text(const QString &value)
{
    return value.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(value);
}

// A batch value as bound: null strings become empty texts, other values keep their type.
QVariantList batchValues(const QVariantList &values);

} // namespace sqlhelpers
