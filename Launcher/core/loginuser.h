#pragma once

#include <QString>

// The signed-in user. One process-wide record, filled by the login code and read by every
// request that names a tenant or a user. The password stays in memory only.
struct LoginUserInfo
{
    QString userId;
    QString password;
    QString userName;
    QString showUserName;
    QString workNo;
    QString casUrl;
    QString oauthUrl;
    QString orgCode;
    QString tenantId;
    QString token;
    bool isRemember = false;
    bool isAutologin = false;
};

// Allocated before main runs; the shell frees it at exit and restart (and sets it to null).
extern LoginUserInfo *loginUser;

// The signed-in user's ids and name; empty when the record is gone.
inline QString loginTenantId()
{
    return loginUser ? loginUser->tenantId : QString();
}

inline QString loginUserId()
{
    return loginUser ? loginUser->userId : QString();
}

inline QString loginUserName()
{
    return loginUser ? loginUser->userName : QString();
}
