// The user's privileges in the selected domain, the viewable domains, the library tabs and
// the platform's operation checks.

#include "qresmodel.h"

#include "baseslotsclass.h"
#include "global.h"
#include "loginuser.h"

#include <QDebug>
#include <QJsonDocument>

namespace {

// The built-in user that is never stopped by the download and drag checks.
bool isPrivilegeBypassUser()
{
    const QString userId = loginUserId();
    return !userId.isEmpty() && userId == privilegeBypassUserId;
}

// What the rights of a selection are asked by: the asset root's chain asks for those of the
// public domain, a project folder's for those of its group.
QString rightsOwner(int domainType, const QString &groupId)
{
    if (domainType == 4)
        domainType = 0;
    return domainType == 1 ? QStringLiteral("1|") + groupId : QString::number(domainType);
}

QJsonObject personalDomainPrivileges()
{
    return QJsonObject{{QStringLiteral("downloadPower"), true},
                       {QStringLiteral("resourcesBasicOperation"), true},
                       {QStringLiteral("resourceAdmin"), true},
                       {QStringLiteral("resourcesOperater"), true},
                       {QStringLiteral("resourcesOperaternorPlus"), true},
                       {QStringLiteral("resourceCopy"), true},
                       {QStringLiteral("resourceMove"), true}};
}

} // namespace

void QresModel::setUserPrivilegeList(const QJsonObject &privilegeObject)
{
    invokeMainWindow("setUserPrivilegeList", privilegeObject);
}

void QresModel::tryToGetUserPrivilege(int domainType, QString groupId, bool refresh)
{
    qDebug() << "===tryToGetUserPrivilege===domainType:" << domainType << " groupId:" << groupId
             << " refresh:" << refresh;
    if (domainType == 13 || groupId == QLatin1String("_GROUP_DOMAIN_")) {
        mLastGroupId.clear();
        forgetMissingPrivileges();
        return;
    }
    if (domainType == 0 || domainType == 2) {
        mLastGroupId.clear();
        qDebug() << "_GROUP_DOMAIN_ reset mLastGroupId to empty";
    }
    if (domainType == 2) {
        // A chain still running for another domain must not overwrite the personal rights.
        endPrivilegeChain();
        setUserPrivilegeList(personalDomainPrivileges());
        // The window shows rights that no chain asked for.
        mRightsOwner.clear();
        mLastDomainType = 2;
        if (!refresh) {
            forgetMissingPrivileges();
            return;
        }
    }
    if (!refresh) {
        bool due = false;
        if (domainType == 1) {
            due = groupId != mLastGroupId;
            mLastGroupId = groupId;
        } else {
            due = domainType != mLastDomainType;
        }
        mLastDomainType = domainType;
        if (!due)
            return;
    }

    const QString owner = rightsOwner(domainType, groupId);
    if (owner == mRightsOwner && mPrivilegeNet) {
        // The chain of these very rights is on its way: its answers are taken when they come.
        qDebug() << "tryToGetUserPrivilege the rights of the selection are on their way";
        return;
    }
    qDebug() << "tryToGetUserPrivilege needToLoadPrivilegeList";
    // Rights belong to the selection they were asked for. The same selection asked again
    // keeps its rights, in the checks and in the window, until the new answers replace them
    // whole. Another selection has no rights until its own chain answers, and none at all when
    // the chain fails: the rights of the domain shown before never carry over. The window is
    // told too, so its menus and buttons agree with the checks. A chain of an earlier selection
    // ends here: its request object goes, and with it any answer still on the way.
    mChainRenews = owner == mRightsOwner;
    if (!mChainRenews) {
        userPrivileges = UserPrivileges();
        setUserPrivilegeList(userPrivileges.toJson());
        mRightsOwner = owner;
    }
    mChainFirstAnswer = UserPrivileges();
    endPrivilegeChain();
    mPrivilegeNet = new WebNet(this);
    connect(mPrivilegeNet.data(), &WebNet::getUserPrivilegeListSig, this, &QresModel::getUserPrivilegeListSlot);
    connect(mPrivilegeNet.data(), &WebNet::answerMissing, this, &QresModel::privilegesMissing);
    mChainDomainType = domainType;
    mChainGroupId = groupId;
    mChainMissing = false;
    mPrivilegeNet->getUserPrivilegeList(3, domainType, groupId);
}

void QresModel::endPrivilegeChain()
{
    if (mPrivilegeNet)
        mPrivilegeNet->deleteLater();
    mPrivilegeNet = nullptr;
}

void QresModel::forgetMissingPrivileges()
{
    // The selection needs no privileges of the platform: a chain that went missing before is
    // not run again for it.
    mChainDomainType = -1;
    mChainGroupId.clear();
    mChainMissing = false;
}

void QresModel::askForMissingPrivileges()
{
    // The selection's chain went missing and no later selection replaced it.
    if (m_loggedIn && mChainMissing && mChainDomainType >= 0)
        tryToGetUserPrivilege(mChainDomainType, mChainGroupId, true);
}

void QresModel::privilegesMissing(HttpAction action)
{
    if (action != GET_USER_PRIVILEGE_LIST || !mPrivilegeNet || sender() != mPrivilegeNet)
        return;
    // The chain ends without its answer; the rights shown stay those of its selection.
    endPrivilegeChain();
    if (!m_loggedIn || mChainDomainType < 0)
        return;
    qWarning() << "the privileges of the selection did not come; they are asked for again once the platform answers";
    mChainMissing = true;
    m_outage.note(QStringLiteral("privileges"));
}

void QresModel::getUserPrivilegeListSlot(QString callInfo, QJsonArray jsonArray)
{
    qDebug() << "getUserPrivilegeListSlot callInfo:" << callInfo;
    if (!mPrivilegeNet || sender() != mPrivilegeNet) {
        qDebug() << "getUserPrivilegeListSlot answer of a replaced privilege request dropped";
        return;
    }

    int nextDomainType = -1;
    QString nextGroupId;
    if (!callInfo.isEmpty()) {
        const QStringList parts = callInfo.split(QLatin1Char('|'));
        nextDomainType = parts.value(0).toInt();
        nextGroupId = parts.value(1);
    }

    if (nextDomainType == 4)
        nextDomainType = 0;
    const bool last = nextDomainType != 0 && nextDomainType != 1;

    // The first answer of a chain (all spaces) replaces the flags; the second adds the rights
    // of the selected domain to it. A chain that asks again for the rights shown replaces them
    // only with its last answer.
    UserPrivileges flags = callInfo.isEmpty() ? mChainFirstAnswer : UserPrivileges();
    for (const QJsonValue &value : jsonArray)
        flags.grant(value.toObject().value(QLatin1String("privilegeid")).toString());
    if (!callInfo.isEmpty())
        mChainFirstAnswer = flags;
    if (last || !mChainRenews) {
        userPrivileges = flags;
        setUserPrivilegeList(userPrivileges.toJson());
    }

    if (last) {
        endPrivilegeChain();
        return;
    }
    qDebug() << "to get nextDomainType:" << nextDomainType << " PrivilegeList";
    mPrivilegeNet->getUserPrivilegeList(nextDomainType, nextDomainType, nextGroupId);
}

void QresModel::loadDomainByPidListSlot(QJsonArray domainList)
{
    QStringList ids;
    for (const QJsonValue &value : domainList) {
        const QStringList parts =
            value.toObject().value(QLatin1String("domainId")).toString().split(QLatin1Char(','), Qt::KeepEmptyParts);
        for (const QString &part : parts) {
            if (!ids.contains(part))
                ids.append(part);
        }
    }
    domainIds = ids.join(QLatin1Char(','));
    m_spacesKnown = true;
    m_spacesOnTheirWay = false;
    qDebug() << "---loadDomainByPidListSlot---domainIds:" << domainIds;
    WebNet::spacesArrived();
}

bool QresModel::canDownloadFile(int currentDomainType)
{
    return currentDomainType == 2 || isPrivilegeBypassUser() || userPrivileges.downloadPower
        || userPrivileges.resourcesBasicOperation || userPrivileges.resourcesOperaternorPlus
        || userPrivileges.resourcesOperater || userPrivileges.resourceAdmin;
}

bool QresModel::canDragResFile(int currentDomainType)
{
    if (currentDomainType == 2 || isPrivilegeBypassUser() || userPrivileges.globalDragResPower)
        return true;
    qDebug() << projectId + QStringLiteral(" can not drag File");
    return false;
}

QJsonObject QresModel::getSystemTabShowInfo()
{
    return QJsonObject{{QStringLiteral("showProductLib"), true}, {QStringLiteral("showAssertLib"), systemType == 2}};
}

QString QresModel::getUserId()
{
    return loginUserId();
}

QJsonObject QresModel::userCanOpearte(QString operation, QString resourceId)
{
    const QStringList ids = resourceId.contains(QLatin1Char(','))
        ? resourceId.split(QLatin1Char(','), Qt::KeepEmptyParts)
        : QStringList{resourceId};
    const QJsonObject request{{QStringLiteral("tenantId"), loginUser ? loginUser->tenantId : QString()},
                              {QStringLiteral("userId"), loginUserId()},
                              {QStringLiteral("operation"), operation},
                              {QStringLiteral("resourceIds"), QJsonArray::fromStringList(ids)}};
    qDebug() << "QresModel userCanOpearte requestParamStr:" << request;
    if (!sharedWebNet) {
        noteOutcome(false, false);
        return QJsonObject();
    }
    const QString reply =
        sharedWebNet->userCanOpearte(QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Indented)));
    const QJsonDocument document = QJsonDocument::fromJson(reply.toUtf8());
    const QJsonArray results = document.object().value(QLatin1String("results")).toArray();
    // No usable answer (lastFailure says why) is no permission, but not a refusal.
    const bool answered =
        document.isObject() && !results.isEmpty() && WebNet::isSuccessStatus(sharedWebNet->lastSyncStatus());
    if (!noteOutcome(answered, false))
        return QJsonObject();
    return results.first().toObject();
}

void QresModel::tryGetOrganizationTree()
{
    if (sharedWebNet)
        sharedWebNet->tryGetOrganizationTree();
}

void QresModel::organizationTreeSlot(QJsonObject jsonObj)
{
    invokeMainWindow("setOrganizationTree", jsonObj);
}
