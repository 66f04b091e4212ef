/*
 * Registers on m_server the answers a client asks for at start-up and login. Most are fixed JSON
 * bodies via routeJson; the others are built per request from m_assetLibrary, the user and tenant
 * ids, m_folders and the privileges list in m_library. Because the lambdas read these at request
 * time, later changes to folders or the library show in the answers.
 */
#include "sampleplatform.h"

#include "sampleplatform_p.h"

#include <QHash>

using namespace sampleutil;

// ------------------------------------------------------------------------------------------
// Start-up and login values: the system type, environment values, the user's domains,
// privileges and organisation, users, roles and groups, and the configuration lists.

void SamplePlatform::addAccountRoutes()
{
    // System type 2 has the asset library beside the production library.
    m_server.route("GET", QStringLiteral("/resourceconfigservice/api/system/1"), [this](const Request &) {
        Reply reply;
        // A bare "2" or "1" as plain text rather than JSON, chosen by m_assetLibrary.
        reply.body = m_assetLibrary ? "2" : "1";
        reply.contentType = "text/plain;charset=UTF-8";
        return reply;
    });
    // Environment values, each asked for by its key: text-vector search is on, picture and face
    // search are offered (mode 3; IMAGESEARCH is not KNN, so a picture search goes through the
    // picture service) and there is no shared storage to mount.
    m_server.route("POST", QStringLiteral("/resourceconfigservice/api/environment/value"), [](const Request &r) {
        // Only these keys are answered; an unknown key is left out of the items rather than
        // returned with an empty value.
        static const QHash<QString, QString> kValues{{QStringLiteral("USE_VECTOR_SEARCH"), QStringLiteral("1")},
                                                     {QStringLiteral("FULLTEXT_SEARCH_MODE"), QStringLiteral("3")},
                                                     {QStringLiteral("KNNDEBUG"), QStringLiteral("0")},
                                                     {QStringLiteral("IMAGESEARCH"), QStringLiteral("NONE")}};
        QJsonArray items;
        // An idList of ["USE_VECTOR_SEARCH", "OTHER"] yields a single item.
        for (const QJsonValue &id : bodyOf(r).value(QStringLiteral("idList")).toArray()) {
            if (kValues.contains(id.toString()))
                items.append(QJsonObject{{QStringLiteral("key"), id}, {QStringLiteral("value"), kValues.value(id.toString())}});
        }
        return json(QJsonObject{{QStringLiteral("item"), QJsonObject{{QStringLiteral("items"), items}}}});
    });
    // A fresh id on every call, so no two tokens repeat.
    m_server.route("GET", QStringLiteral("/resourceconfigservice/api/resource/file/getSuperUploadToken"),
                   [](const Request &) { return json(QJsonObject{{QStringLiteral("token"), newId("token-")}}); });
    m_server.routeJson("POST", QStringLiteral("/vun/api/app/load"),
                       R"({"securityMode":"0","projectId":"sample-project","applicationList":[]})");
    // "*" accepts any method with the same empty object.
    m_server.routeJson("*", QStringLiteral("/api/survivalNotice"), "{}");
    m_server.routeJson("POST", QStringLiteral("/authorizeservice/api/security/getUserSecurity"),
                       R"({"itemList":[{"name":"公开"}]})");
    // The public domain always comes first, then one "D_" plus folder id for each folder directly
    // under kGroupDomain; deeper folders add no domain.
    m_server.route("POST", QStringLiteral("/authorizeservice/api/loadDomainByPid"), [this](const Request &) {
        QJsonArray domains{QJsonObject{{QStringLiteral("domainId"), kPublicDomain}}};
        for (const QJsonValue &value : m_folders) {
            const QJsonObject f = value.toObject();
            if (f.value(QStringLiteral("parentId")).toString() == kGroupDomain)
                domains.append(QJsonObject{{QStringLiteral("domainId"), QStringLiteral("D_") + text(f, "id")}});
        }
        return json(QJsonObject{{QStringLiteral("item"), QJsonObject{{QStringLiteral("domainByPidList"), domains}}}});
    });
    m_server.route("GET", QStringLiteral("/authorizeservice/api/userPrivilegeList"), [this](const Request &r) {
        QJsonArray items;
        const QString users = r.query.queryItemValue(QStringLiteral("userIds"), QUrl::FullyDecoded);
        // userIds is a comma list such as "u1,u2"; privileges are listed only when it names the
        // sample user, otherwise the list is empty.
        if (users.split(QLatin1Char(',')).contains(userId())) {
            for (const QJsonValue &id : m_library.value(QStringLiteral("privileges")).toArray())
                items.append(QJsonObject{{QStringLiteral("privilegeid"), id}, {QStringLiteral("userid"), userId()}});
        }
        return json(QJsonObject{{QStringLiteral("itemList"), items}});
    });
    // The trailing wildcard means any organisation id gets the same tenant root with no children.
    m_server.route("GET", QStringLiteral("/authorizeservice/api/organizationTree/*"), [this](const Request &) {
        return json(QJsonObject{{QStringLiteral("item"), QJsonObject{{QStringLiteral("id"), tenantId()},
                                                                     {QStringLiteral("name"), QStringLiteral("示例机构")},
                                                                     {QStringLiteral("children"), QJsonArray()}}}});
    });
    m_server.routeJson("GET", QStringLiteral("/resourcemanagerservice/resource/config/in"),
                       R"({"scpInList":[{"id":"scp-default","name":"默认入库","fileNameRule":0}]})");
    m_server.routeJson("GET", QStringLiteral("/resourcemanagerservice/api/limitedWord"),
                       R"({"wordItemList":[{"id":"版本说明"}]})");
    // Any method gets the same three operation groups; each group's list includes every operation
    // of the smaller groups before it.
    m_server.routeJson("*", QStringLiteral("/resourcemanagerservice/api/operationGroupManager"),
                       R"({"operationGroupList":[)"
                       R"({"id":"1","name":"查看","operationNameList":["查看"]},)"
                       R"({"id":"3","name":"下载","operationNameList":["查看","下载"]},)"
                       R"({"id":"15","name":"完全控制","operationNameList":["查看","下载","编辑","删除"]}]})");
    // Fixed classes, each pairing a name with its resourceType number.
    m_server.routeJson("GET", QStringLiteral("/resourcemanagerservice/api/resource/class"),
                       R"({"ccList":[{"id":"素材","name":"素材","type":1,"resourceType":0},)"
                       R"({"id":"音频素材","name":"音频素材","type":1,"resourceType":1},)"
                       R"({"id":"图片素材","name":"图片素材","type":1,"resourceType":3},)"
                       R"({"id":"文档素材","name":"文档素材","type":1,"resourceType":4}]})");
    m_server.routeJson("GET", QStringLiteral("/resourcemanagerservice/api/resource/classTagCategory"), R"({"tagCategory":[]})");
    // An empty first page with a total of 0.
    m_server.route("GET", QStringLiteral("/authorizeservice/api/role"), [](const Request &) {
        return json(QJsonObject{{QStringLiteral("item"), QJsonObject{{QStringLiteral("list"), QJsonArray()},
                                                                     {QStringLiteral("currentPage"), 0},
                                                                     {QStringLiteral("totalNumber"), 0}}}});
    });
    // The one sample user is listed whatever the query asks, with a total of 1.
    m_server.route("GET", QStringLiteral("/authorizeservice/api/userList"), [this](const Request &) {
        const QJsonArray users{QJsonObject{{QStringLiteral("id"), userId()}, {QStringLiteral("name"), trueName()}}};
        return json(QJsonObject{{QStringLiteral("item"), QJsonObject{{QStringLiteral("list"), users},
                                                                     {QStringLiteral("currentPage"), 0},
                                                                     {QStringLiteral("totalNumber"), 1}}}});
    });
    // An empty page, like the role list.
    m_server.route("GET", QStringLiteral("/groupservice/api/groupList"), [](const Request &) {
        return json(QJsonObject{{QStringLiteral("item"), QJsonObject{{QStringLiteral("list"), QJsonArray()},
                                                                     {QStringLiteral("currentPage"), 0},
                                                                     {QStringLiteral("totalNumber"), 0}}}});
    });
}
