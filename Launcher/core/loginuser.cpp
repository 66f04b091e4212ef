/*
 * Defines the one process-wide signed-in user record, allocated during static initialisation.
 */
#include "loginuser.h"

LoginUserInfo *loginUser = new LoginUserInfo;
