// What the start-up and the login ask the platform for once: an answer that did not come (no
// answer, a gateway's error, a page or text that is not the answer) is asked for again, without
// waiting, once the platform answers, until it comes; what depends on it follows at once.

#include "baseslotsclass.h"

#include "global.h"
#include "webnet.h"

#include <QDebug>
#include <QJsonObject>

#include <algorithm>
#include <iterator>

namespace {

// The requests this object asks for again, in the order it asks.
const HttpAction kStartupAnswers[] = {LOAD_SYSTEM_TYPE, LOAD_DEFAULT_ENVIRONMENT, READ_APPLICATION,
                                      GET_USER_SECURITY};

bool isStartupAnswer(HttpAction action)
{
    return std::find(std::begin(kStartupAnswers), std::end(kStartupAnswers), action) != std::end(kStartupAnswers);
}

// The outage's name of a request kind: its number.
QString outageId(int action)
{
    return QString::number(action);
}

} // namespace

void BaseSlotsClass::watchStartupAnswers()
{
    if (!sharedWebNet)
        return;
    connect(sharedWebNet, &WebNet::answerMissing, this, &BaseSlotsClass::startupAnswerMissed, Qt::UniqueConnection);
    connect(sharedWebNet, &WebNet::systemTypeLoaded, this, &BaseSlotsClass::systemTypeArrived, Qt::UniqueConnection);
    connect(sharedWebNet, &WebNet::defaultEnvironmentLoaded, this, &BaseSlotsClass::defaultEnvironmentArrived,
            Qt::UniqueConnection);
    connect(sharedWebNet, &WebNet::loadApplicationInfoFinished, this, &BaseSlotsClass::applicationInfoArrived,
            Qt::UniqueConnection);
    connect(sharedWebNet, &WebNet::getUserSecuritySig, this, &BaseSlotsClass::userSecurityArrived,
            Qt::UniqueConnection);
    connect(sharedWebNet, &WebNet::noUserSecuritySig, this, &BaseSlotsClass::noUserSecurityArrived,
            Qt::UniqueConnection);
}

void BaseSlotsClass::startupAnswerMissed(HttpAction action, QString, QString reason, bool)
{
    if (!isStartupAnswer(action))
        return;
    m_answersOnTheirWay.remove(action);
    m_missingAnswers.insert(action);
    m_missingReasons.insert(action, reason);
    qWarning() << "an answer of the start-up or the login did not come, kind" << int(action) << ":" << reason
               << "; it is asked for again once the platform answers";
    m_startupOutage.note(outageId(action));
}

void BaseSlotsClass::startupAnswerCame(HttpAction action)
{
    m_answersOnTheirWay.remove(action);
    m_missingReasons.remove(action);
    if (m_missingAnswers.remove(action))
        m_startupOutage.forget(outageId(action));
}

void BaseSlotsClass::askForMissingStartupAnswers()
{
    for (const HttpAction action : kStartupAnswers)
        askStartupAnswerAgain(action);
}

void BaseSlotsClass::askStartupAnswerAgain(HttpAction action)
{
    if (!sharedWebNet || !m_missingAnswers.contains(action) || m_answersOnTheirWay.contains(action))
        return;
    qDebug() << "a missing start-up answer is asked for again, kind" << int(action);
    m_missingAnswers.remove(action);
    m_answersOnTheirWay.insert(action);
    if (action == GET_USER_SECURITY)
        sharedWebNet->getUserSecurity();
    else
        sharedWebNet->askStartupAnswer(action);
}

void BaseSlotsClass::systemTypeArrived()
{
    const bool late = m_missingAnswers.contains(LOAD_SYSTEM_TYPE) || m_answersOnTheirWay.contains(LOAD_SYSTEM_TYPE);
    startupAnswerCame(LOAD_SYSTEM_TYPE);
    if (!late)
        return;
    // The library tabs follow: the asset library's appears where the platform has one.
    qInfo() << "the system type came after the start-up:" << systemType;
    invokeQml(m_mainWindow, "updateSystemTabs", Qt::QueuedConnection);
}

void BaseSlotsClass::defaultEnvironmentArrived()
{
    const bool late = m_missingAnswers.contains(LOAD_DEFAULT_ENVIRONMENT)
                      || m_answersOnTheirWay.contains(LOAD_DEFAULT_ENVIRONMENT);
    startupAnswerCame(LOAD_DEFAULT_ENVIRONMENT);
    if (!late)
        return;
    qInfo() << "the default environment values came after the start-up, KNN:" << useKnn;
    invokeQml(m_mainWindow, "updateDefaultEnv", Qt::QueuedConnection, {QJsonObject{{QStringLiteral("useKnn"), useKnn}}});
}

void BaseSlotsClass::applicationInfoArrived()
{
    startupAnswerCame(READ_APPLICATION);
    // A login without the application information did not know that the platform has security
    // levels.
    if (m_loggedIn && !m_userSecurityAsked && securityMode != 0)
        askForUserSecurity();
}

void BaseSlotsClass::userSecurityArrived()
{
    startupAnswerCame(GET_USER_SECURITY);
}

void BaseSlotsClass::noUserSecurityArrived()
{
    startupAnswerCame(GET_USER_SECURITY);
    // The window keeps its values: a user without a level has no files to check.
    if (m_userSecurityAsked)
        m_userSecurityKnown = true;
}

void BaseSlotsClass::getUserSecuritySlot(QString userSecurityName)
{
    // The import's check takes the level from the window: it is known once the window holds it.
    QMetaObject::invokeMethod(
        this,
        [this, userSecurityName] {
            invokeQml(m_mainWindow, "userSecurityName", Qt::DirectConnection, {userSecurityName});
            m_userSecurityKnown = true;
        },
        Qt::QueuedConnection);
}

QString BaseSlotsClass::securityCheckMissing()
{
    if (!m_loggedIn)
        return QString();
    HttpAction missing = READ_APPLICATION;
    QString what;
    // Without the application information, whether the platform has security levels is unknown.
    if (m_missingAnswers.contains(READ_APPLICATION) || m_answersOnTheirWay.contains(READ_APPLICATION)) {
        what = QStringLiteral("平台的密级设置");
    } else if (securityMode != 0 && !m_userSecurityKnown) {
        missing = GET_USER_SECURITY;
        what = QStringLiteral("当前用户的密级");
        if (!m_userSecurityAsked)
            askForUserSecurity();
    } else {
        return QString();
    }
    askStartupAnswerAgain(missing);
    const QString reason = m_missingReasons.value(missing);
    qInfo() << "the import waits for" << what << (reason.isEmpty() ? QStringLiteral("(asked for)") : reason);
    if (reason.isEmpty())
        return QStringLiteral("尚未获取到%1，无法核对文件密级，正在获取，请稍后再上传").arg(what);
    return QStringLiteral("尚未获取到%1（%2），无法核对文件密级，正在重新获取，请稍后再上传").arg(what, reason);
}

void BaseSlotsClass::askForUserSecurity()
{
    if (!sharedWebNet)
        return;
    m_userSecurityAsked = true;
    connect(sharedWebNet, &WebNet::getUserSecuritySig, this, &BaseSlotsClass::getUserSecuritySlot,
            Qt::UniqueConnection);
    sharedWebNet->getUserSecurity();
}

void BaseSlotsClass::forgetUserSecurity()
{
    m_userSecurityAsked = false;
    m_userSecurityKnown = false;
    m_missingReasons.remove(GET_USER_SECURITY);
    m_answersOnTheirWay.remove(GET_USER_SECURITY);
    if (m_missingAnswers.remove(GET_USER_SECURITY))
        m_startupOutage.forget(outageId(GET_USER_SECURITY));
}
