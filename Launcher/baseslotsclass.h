#pragma once

#include <QObject>

class QApplication;
class QQmlApplicationEngine;

// Native side of the shell: the object behind the QML views. The resource library, the task
// managers and the tree models hold a pointer to it and listen to its signals.
class BaseSlotsClass : public QObject
{
    Q_OBJECT
public:
    BaseSlotsClass(QApplication *application, QQmlApplicationEngine *engine, QObject *parent = nullptr);

signals:
    void loginFinish();
    void notifySettingDataSetChanged();
    void mainWindowInForeground();
    void mainWindowFocused();

private:
    QApplication *m_application = nullptr;
    QQmlApplicationEngine *m_engine = nullptr;
};
