#pragma once

#include "framelesswindow.h"
#include "launcherobjects.h"

#include <QGuiApplication>
#include <QWindow>

// The main window of the real documents as after a login: built by the shell object, with the
// task managers holding the logged-in user's tasks. Null when it could not be made.
inline FramelessWindow *startLoggedInMainWindow(LauncherObjects &objects)
{
    objects.baseSlots.initUI();
    objects.downloadManager.init();
    objects.uploadManager.init();
    for (QWindow *candidate : QGuiApplication::topLevelWindows()) {
        if (auto *frameless = qobject_cast<FramelessWindow *>(candidate))
            return frameless;
    }
    return nullptr;
}
