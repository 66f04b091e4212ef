#pragma once

#include "tasklistrows.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QScopedPointer>
#include <QVariantMap>
#include <QtTest>

// The rows the views read carry the items of the JSON list, in its order.
inline void compareRowsWithList(QObject *rowsObject, const QJsonArray &list)
{
    const QScopedPointer<TaskListRows> rows(qobject_cast<TaskListRows *>(rowsObject));
    QVERIFY(rows);
    QCOMPARE(rows->count(), list.size());
    for (int i = 0; i < list.size(); ++i)
        QCOMPARE(QJsonObject::fromVariantMap(rows->at(i)), list.at(i).toObject());
    QCOMPARE(rows->at(list.size()), QVariantMap());
}
