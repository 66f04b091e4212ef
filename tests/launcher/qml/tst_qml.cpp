/*
 * Entry point of the launcher_qml Quick tests, with QmlTestSetup as setup object.
 */
#include "qmltestshell.h"

#include <QtQuickTest>

QUICK_TEST_MAIN_WITH_SETUP(launcher_qml, QmlTestSetup)

