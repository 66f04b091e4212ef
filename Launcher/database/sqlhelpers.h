#pragma once

// Internal helpers of the store's statements.

#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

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

// Copies a result's columns into the fields of a task record. Each column is looked up by name
// once per statement, not once per row: the task lists read thousands of rows. Columns the
// statement did not select leave their fields at the record's initial value.
template <typename Task>
class RowReader
{
public:
    explicit RowReader(const QSqlRecord &shape) : m_shape(shape) {}

    RowReader &text(const char *column, QString Task::*field)
    {
        if (const int index = m_shape.indexOf(QLatin1String(column)); index >= 0)
            m_texts.append({index, field});
        return *this;
    }
    RowReader &number(const char *column, int Task::*field)
    {
        if (const int index = m_shape.indexOf(QLatin1String(column)); index >= 0)
            m_ints.append({index, field});
        return *this;
    }
    RowReader &number(const char *column, qint64 Task::*field)
    {
        if (const int index = m_shape.indexOf(QLatin1String(column)); index >= 0)
            m_int64s.append({index, field});
        return *this;
    }
    RowReader &convert(const char *column, void (*set)(Task &, const QVariant &))
    {
        if (const int index = m_shape.indexOf(QLatin1String(column)); index >= 0)
            m_conversions.append({index, set});
        return *this;
    }

    // row: a QSqlQuery on a row of the statement, or a QSqlRecord of it. Fills the record in
    // place: a list would otherwise copy every record once more.
    template <typename Row>
    void read(const Row &row, Task &task) const
    {
        for (const auto &c : m_texts)
            task.*c.field = row.value(c.index).toString();
        for (const auto &c : m_ints)
            task.*c.field = int(row.value(c.index).toLongLong());
        for (const auto &c : m_int64s)
            task.*c.field = row.value(c.index).toLongLong();
        for (const auto &c : m_conversions)
            c.field(task, row.value(c.index));
    }

private:
    template <typename Field>
    struct Column
    {
        int index;
        Field field;
    };
    QSqlRecord m_shape;
    QVector<Column<QString Task::*>> m_texts;
    QVector<Column<int Task::*>> m_ints;
    QVector<Column<qint64 Task::*>> m_int64s;
    QVector<Column<void (*)(Task &, const QVariant &)>> m_conversions;
};

} // namespace sqlhelpers
