/*
 * Holds a task list's rows in one of two ways: eagerly, as one flat row-major vector filled by
 * append, or lazily, as ids whose values the RowReader fetches on first access and caches. In both
 * modes the check flags live in a bit array whose size is the row count. The id-to-row index is
 * built on demand and dropped whenever a row is appended.
 */
#include "tasklistrows.h"

TaskListRows::TaskListRows(const QStringList &keys, const QString &idKey, int expectedRows)
    : m_keys(keys)
    , m_idKey(idKey)
    , m_idColumn(keys.indexOf(idKey))
{
    // Reserves for row-major storage: row r's value for key k sits at r * keys.size() + k.
    m_values.reserve(expectedRows * keys.size());
    m_ids.reserve(expectedRows);
}

// A rowKeys list whose length differs from ids, including an empty one, is replaced by ids; the
// check flags start all clear, one per id.
TaskListRows::TaskListRows(const QStringList &keys, const QString &idKey, const QStringList &ids, RowReader read,
                           const QStringList &rowKeys)
    : m_keys(keys)
    , m_idKey(idKey)
    , m_idColumn(keys.indexOf(idKey))
    , m_ids(ids)
    , m_rowKeys(rowKeys.size() == ids.size() ? rowKeys : ids)
    , m_read(std::move(read))
    , m_checked(ids.size())
{
}

void TaskListRows::append(const QVector<QVariant> &values)
{
    Q_ASSERT(values.size() == m_keys.size());
    m_values += values;
    // When idKey is not among the keys, every row's id is empty.
    m_ids.append(m_idColumn >= 0 ? values.at(m_idColumn).toString() : QString());
    m_checked.resize(m_checked.size() + 1);
    m_rowOfId.clear();
}

void TaskListRows::setCounts(long running, long finished)
{
    m_runningCount = QString::number(running);
    m_finishedCount = QString::number(finished);
}

QVariantMap TaskListRows::at(int row) const
{
    QVariantMap item;
    if (row < 0 || row >= count())
        return item;
    const int width = m_keys.size();
    const QVariant *values = nullptr;
    if (m_read) {
        auto known = m_readRows.constFind(row);
        if (known == m_readRows.constEnd())
            known = m_readRows.insert(row, m_read(m_ids.at(row), m_rowKeys.at(row)));
        // A row deleted since the list was read keeps only its id.
        if (known->size() != width) {
            if (m_idColumn >= 0)
                item.insert(m_idKey, m_ids.at(row));
            return item;
        }
        values = known->constData();
    } else {
        values = m_values.constData() + row * width;
    }
    for (int column = 0; column < width; ++column) {
        // Invalid values are left out, so the item lacks that key, as a JSON item would.
        if (values[column].isValid())
            item.insert(m_keys.at(column), values[column]);
    }
    return item;
}

int TaskListRows::indexOfId(const QString &id) const
{
    // Built when first asked for: most lists are shown and dropped without a lookup.
    if (m_rowOfId.isEmpty() && count() > 0) {
        m_rowOfId.reserve(count());
        // The index is filled from the last row up, so an id that occurs twice maps to its first
        // row.
        for (int row = count() - 1; row >= 0; --row)
            m_rowOfId.insert(m_ids.at(row), row);
    }
    return m_rowOfId.value(id, -1);
}

bool TaskListRows::isChecked(int row) const
{
    return row >= 0 && row < count() && m_checked.testBit(row);
}

void TaskListRows::setChecked(int row, bool checked)
{
    if (row >= 0 && row < count())
        m_checked.setBit(row, checked);
}

void TaskListRows::setAllChecked(bool checked)
{
    m_checked.fill(checked);
}

void TaskListRows::checkRange(int low, int high)
{
    m_checked.fill(false);
    low = qMax(low, 0);
    // Example: with 5 rows, checkRange(-3, 10) checks rows 0 to 4; a low above high leaves every
    // row unchecked.
    high = qMin(high, count() - 1);
    if (low <= high)
        m_checked.fill(true, low, high + 1);
}

void TaskListRows::checkIds(const QVariantList &ids)
{
    // Unknown ids give -1, which setChecked ignores.
    for (const QVariant &id : ids)
        setChecked(indexOfId(id.toString()), true);
}

QVariantList TaskListRows::checkedIds() const
{
    QVariantList ids;
    for (int row = 0; row < count(); ++row) {
        if (m_checked.testBit(row))
            ids.append(m_ids.at(row));
    }
    return ids;
}
