#include "launcherobjects.h"

#include <QtQuickTest>

// Runs the QML test documents of this folder against Launcher's own QML types and resources.
class QmlTestSetup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        registerLauncherQmlTypes();
        Q_INIT_RESOURCE(launcher_qml);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(launcher_qml, QmlTestSetup)

#include "tst_qml.moc"
