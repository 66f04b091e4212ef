#include "webnet.h"

// Created before main runs, in this order.
SResInfoAry *resInfoResultList = new SResInfoAry;
WebNet *startupWebNet = new WebNet(nullptr);
WebNet *sharedWebNet = new WebNet(nullptr);
