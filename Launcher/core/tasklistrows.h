#pragma once

#include <QBitArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

// The rows of one task list as the tasks tab holds them: a table of values under fixed keys,
// with the checked flag of each row. The views make a script object only for the rows they
// draw, so a list of many thousand finished tasks costs little more than its query.
class TaskListRows : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int count READ count CONSTANT)
    Q_PROPERTY(QString idKey READ idKey CONSTANT)
    Q_PROPERTY(QString runningCount MEMBER m_runningCount CONSTANT)
    Q_PROPERTY(QString finishedCount MEMBER m_finishedCount CONSTANT)
public:
    // The values of the row of an id and its key, in the order of the keys; none when the row
    // is gone.
    using RowReader = std::function<QVector<QVariant>(const QString &id, const QString &rowKey)>;

    // keys: the item keys, in order; idKey: the one that names a task.
    TaskListRows(const QStringList &keys, const QString &idKey, int expectedRows = 0);
    // Rows known by their ids, in list order; a row is read when its item is first asked for, by
    // its key in rowKeys (its id when rowKeys is empty).
    TaskListRows(const QStringList &keys, const QString &idKey, const QStringList &ids, RowReader read,
                 const QStringList &rowKeys = QStringList());

    // One row; values in the order of the keys, an invalid value for a key the item lacks.
    void append(const QVector<QVariant> &values);
    void setCounts(long running, long finished);

    int count() const { return m_checked.size(); }
    QString idKey() const { return m_idKey; }

    // The list item of a row, as the JSON list would give it.
    Q_INVOKABLE QVariantMap at(int row) const;
    Q_INVOKABLE int indexOfId(const QString &id) const;
    Q_INVOKABLE bool isChecked(int row) const;
    Q_INVOKABLE void setChecked(int row, bool checked);
    Q_INVOKABLE void setAllChecked(bool checked);
    // Checks exactly the rows from low to high, both included.
    Q_INVOKABLE void checkRange(int low, int high);
    // Checks the rows of these ids that the list holds.
    Q_INVOKABLE void checkIds(const QVariantList &ids);
    // The ids of the checked rows, in list order.
    Q_INVOKABLE QVariantList checkedIds() const;

private:
    QStringList m_keys;
    QString m_idKey;
    int m_idColumn = -1;
    QStringList m_ids;
    QStringList m_rowKeys;
    QVector<QVariant> m_values;
    RowReader m_read;
    mutable QHash<int, QVector<QVariant>> m_readRows;
    QBitArray m_checked;
    mutable QHash<QString, int> m_rowOfId;
    QString m_runningCount;
    QString m_finishedCount;
};
