// Calls of the task managers into the main window.

#include "baseslotsclass.h"

#include <QDebug>
#include <QQuickWindow>
#include <QStringList>

// Calls a function of the main window by name with one string argument, synchronously on the
// calling thread, and logs what it returns. Without a window, returnedValue stays an invalid
// QVariant and the log shows an empty string.
void BaseSlotsClass::callQmlFunc(const char *name, QString param)
{
    QVariant returnedValue;
    if (m_mainWindow)
        QMetaObject::invokeMethod(m_mainWindow, name, Qt::DirectConnection, Q_RETURN_ARG(QVariant, returnedValue),
                                  Q_ARG(QVariant, QVariant(param)));
    qDebug() << "callQmlFunc param:" << param << " returnedValue:" << returnedValue.toString();
}

void BaseSlotsClass::refreshCurrentResourceList(bool refreshTree)
{
    qDebug() << "Call the c++ refreshCurrentResourceList";
    // Only tabs 0 and 1 have a tool bar to refresh. Any other tab, including the starting value 2,
    // gives a null target, and invokeQml then does nothing.
    QObject *toolBar = m_currentTab == 0 ? m_panToolsBar : m_currentTab == 1 ? m_assetToolsBar : nullptr;
    // The first argument passes refreshTree through; the second is always false.
    invokeQml(toolBar, "refresh", Qt::DirectConnection, {refreshTree, false});
}

void BaseSlotsClass::refreshResLib(QString path, QString relativeFolder)
{
    // The folder the upload landed in, below the storage root, against the path the
    // production page shows.
    QStringList segments = QString(path).replace(QLatin1Char('/'), QLatin1Char('\\')).split(QLatin1Char('\\'),
                                                                                            Qt::SkipEmptyParts);
    if (!segments.isEmpty())
        segments.removeFirst();
    const QString landed = segments.join(QLatin1Char('\\'));
    const QString shown = QString(m_currentNavPath).replace(QLatin1Char('/'), QLatin1Char('\\'));
    qDebug() << "refreshResLib path:" << path << " relativeFolder:" << relativeFolder << " shown:" << shown;
    // A path of a single segment leaves landed empty and never refreshes. relativeFolder is only
    // logged.
    if (m_currentTab == 0 && !landed.isEmpty() && shown.endsWith(landed))
        invokeQml(m_panToolsBar, "refresh", Qt::DirectConnection, {false, false});
}
