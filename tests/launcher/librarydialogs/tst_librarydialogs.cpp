/*
 * Runs the library dialogs' QML test documents against the shared fake platform and application
 * objects.
 */
#include "qmltestshell.h"

#include <QtQuickTest>

// QmlTestSetup is used as is, so no extra program state is configured.
QUICK_TEST_MAIN_WITH_SETUP(library_dialogs, QmlTestSetup)
