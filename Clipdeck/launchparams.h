#pragma once

#include <QString>
#include <QStringList>

// The viewer's start parameters, as Launcher writes them into the one command-line argument:
// "?pos=x|y&width=..&height=..&tenantId=..&userId=..&userName=..&url=..&resourceId=..
//  &isProductLib=..[&inpoint=..&outpoint=..]&theme=..".
struct LaunchParams
{
    int posX = 0;
    int posY = 0;
    int height = 730;
    int width = 458;
    QString tenantId;
    QString userId;
    QString userName;
    QString url;
    QString resourceId;
    int inpoint = 0;  // frames; 0 means none
    int outpoint = 0; // frames; 0 means none
    int isProductLib = 0;
    int theme = 0;
};

// The process-wide record: written by the start-up, a second start and the theme datagram.
extern LaunchParams launchParams;

// Launch parameters used when the viewer is started without any.
extern const char *const kSampleLaunchParams;

// Command-line strings after the program path, joined without separator.
QString joinArguments(const QStringList &arguments);

// The part of a joined command line behind its last "?" (all of it when there is none).
QString queryString(const QString &argStrParam);

// Fills params from a query string. In and out points are reset first; every other field
// keeps its value unless the string names it.
void readLaunchParams(const QString &query, LaunchParams &params);

// readLaunchParams into launchParams, logging what was read.
void parseArgStrParam(const QString &query);
