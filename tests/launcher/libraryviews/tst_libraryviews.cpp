#include "qmltestshell.h"

#include <QtQuickTest>

// Runs the library views' test documents in the real main window over the real models, with
// both libraries shown, the fake platform behind the request layer and a real task database.
class LibraryViewsSetup : public QmlTestSetup
{
    Q_OBJECT
protected:
    void configure() override
    {
        WebNet::setMountControlAddress(QStringLiteral("127.0.0.1"), m_platform.port());
        loginMode = 0;
        systemType = 2; // both libraries shown
        loginUser->tenantId = QStringLiteral("t1");
        loginUser->userId = QStringLiteral("u1");
        loginUser->userName = QStringLiteral("用户一");
    }
};

QUICK_TEST_MAIN_WITH_SETUP(launcher_libraryviews, LibraryViewsSetup)

#include "tst_libraryviews.moc"
