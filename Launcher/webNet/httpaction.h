#pragma once

#include <QMetaType>

class QNetworkReply;

// The kind of an asynchronous platform request. It travels unchanged from the request method
// through NetworkHelper to WebNet::httpFinished, which picks the reply handling by it. The
// values are fixed: they show up in log lines and must not move.
enum HttpAction {
    GET_USER_SECURITY = 1,
    GET_CENSOR_RULE = 3,
    SUBMIT_CENSOR = 4,
    UPDATE_DOWNLOAD_STATUS = 5,
    LOAD_DOWNLOAD_FILES_BY_TASK_ID = 6,
    LOAD_SCP_IN_LIST = 7,
    LOAD_LIMITED_WORD = 8,
    SAVE_FOLDER = 9,
    UPDATE_RESOURCE = 10,
    ADD_RESOURCE = 11,
    READ_APPLICATION = 12,
    LOAD_DOWNLOAD_TARGET = 13,
    ADD_DOWNLOAD_APPLICATION = 14,
    LOAD_CHILD_FOLDER_BY_PARENT_ID = 15,
    LOAD_CHILD_FOLDER_BY_FOLDER_ID = 16,
    LOAD_SHARE_FOLDER_TREE = 17,
    VUN_RES_LINK_LOAD_API = 18,
    RES_SEARCH = 19,
    GET_FOLDER_SPACE = 20,
    SEARCH_FOLDER_RES_FOR_DOWN = 21,
    GET_UPLOAD_TOKEN = 22,
    READ_UPLOAD_PATH = 23,
    GET_RESOURCE_CLASSIFY = 24,
    GET_OPERATION_GROUP = 25,
    GET_USER_PRIVILEGE_LIST = 26,
    GET_ORGANIZATION_TREE = 27,
    LOAD_DOMAIN_BY_PID = 28,
    LOAD_DEFAULT_ENVIRONMENT = 29,
    LOAD_ENVIRONMENT = 30,
    IMAGE_SEARCH_RESOURCE = 31,
    IMAGE_SEARCH_KEY_FRAME = 32,
    FACE_SEARCH_RESOURCE = 33,
    FACE_FIRST_POINT = 34,
    FACE_SEARCH_KEY_FRAME = 35,
    LOAD_DOWNLOAD_TASK_ID_LIST = 36,
    LOAD_SYSTEM_TYPE = 38,
    LOAD_DOWNLOAD_FILES_BY_RES_IDS = 39,
    MOVE_RESOURCE = 40,
    COPY_RESOURCE = 41,
    LOAD_USER_FOLDER_LIST = 42,
};
Q_DECLARE_METATYPE(HttpAction)

// Completion status handed to an HttpCallback.
enum HttpCompletion {
    HttpReplyFinished = 0, // the reply finished without error
    HttpTimedOut = 1,      // the time-out elapsed first; no reply is handed over
    HttpReplyError = 2,    // the reply finished with a network or HTTP error
};

// Completion callback of an asynchronous request: action, completion status, reply (null on a
// time-out), the requester's context and the owner that issued the request. The owner is null
// when it was destroyed before the request completed; the callback then only releases the
// context.
using HttpCallback = void (*)(HttpAction action, int status, QNetworkReply *reply, void *context, void *owner);
