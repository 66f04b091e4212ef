/*
 * Only the constructor, which stores the application and engine pointers and nothing else.
 */
#include "baseslotsclass.h"

BaseSlotsClass::BaseSlotsClass(QApplication *application, QQmlApplicationEngine *engine, QObject *parent)
    : QObject(parent)
    , m_application(application)
    , m_engine(engine)
{
}
