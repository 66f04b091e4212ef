#pragma once

#include <QString>
#include <QtGlobal>

// The viewer's file log: every message is appended as its bare text and a line end.
void setViewerLogFile(const QString &path);
QString viewerLogFile();
void viewerMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);
