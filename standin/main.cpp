// The stand-in platform program: serves the sample library of a data folder on 127.0.0.1 with a
// free port, for Launcher and Clipdeck to run against on one computer (scripts/run starts it).
//
//   standin-platform [--data DIR] [--show-login] [--import FILE]... [--rate MIB] [--asset-library]
//                    [--port PORT]
//
// --port listens on that port instead: a platform that comes up where a client already looks for
// it (a client started before its platform).
// --asset-library answers as a platform with an asset library (system type 2), so the client
// shows its 资产库 tab.
// --import moves FILE into the library's public folder 新闻素材 as a new resource and prints
// "imported <id> <file>"; --rate paces each download and each upload chunk to MIB MiB a second
// (both for the benchmark scripts).
// Prints "url <address>", "tenant <id>", "user <id> <login name>", "display-name <name>" (the
// sample user's name as the portal's current-user query gives it, for the client to show) and,
// with --show-login, "password <text>" of the sample user's portal login, then "ready"; after
// that one "request <METHOD> <path>" line per request it answers. Ends on SIGINT or SIGTERM, or
// when its input closes when started with --until-eof.

#include "sampleplatform.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTextStream>

#include <unistd.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("standin-platform"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A stand-in platform serving a sample library on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("Data folder of the library."),
                                        QStringLiteral("dir"),
                                        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    const QCommandLineOption loginOption(QStringLiteral("show-login"),
                                         QStringLiteral("Print the sample user's portal password."));
    const QCommandLineOption eofOption(QStringLiteral("until-eof"), QStringLiteral("End when standard input closes."));
    const QCommandLineOption importOption(QStringLiteral("import"),
                                          QStringLiteral("Move a file into the library as a new resource."),
                                          QStringLiteral("file"));
    const QCommandLineOption rateOption(QStringLiteral("rate"),
                                        QStringLiteral("MiB a second per download and per upload chunk."),
                                        QStringLiteral("mib"));
    const QCommandLineOption assetOption(QStringLiteral("asset-library"),
                                         QStringLiteral("Answer as a platform with an asset library (system type 2)."));
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Listen on this port."),
                                        QStringLiteral("port"));
    parser.addOptions({dataOption, loginOption, eofOption, importOption, rateOption, assetOption, portOption});
    parser.process(app);
    bool portValid = true;
    const uint port = parser.isSet(portOption) ? parser.value(portOption).toUInt(&portValid) : 0;
    if (!portValid || port > 65535) {
        QTextStream(stderr) << "standin-platform: not a port: " << parser.value(portOption) << Qt::endl;
        return 1;
    }

    QTextStream out(stdout);
    SamplePlatform platform(parser.value(dataOption));
    platform.setAssetLibrary(parser.isSet(assetOption));
    if (parser.isSet(rateOption))
        platform.setTransferRate(qint64(parser.value(rateOption).toDouble() * 1024 * 1024));
    QString error;
    if (!platform.start(&error, quint16(port))) {
        QTextStream(stderr) << "standin-platform: " << error << Qt::endl;
        return 1;
    }
    out << "url " << platform.baseUrl() << '\n'
        << "tenant " << platform.tenantId() << '\n'
        << "user " << platform.userId() << ' ' << platform.userName() << '\n'
        << "display-name " << platform.trueName() << '\n';
    for (const QString &file : parser.values(importOption)) {
        const QString id = platform.importFile(file, QStringLiteral("pub-news"));
        if (id.isEmpty()) {
            QTextStream(stderr) << "standin-platform: cannot import " << file << Qt::endl;
            return 1;
        }
        out << "imported " << id << ' ' << file << '\n';
    }
    if (parser.isSet(loginOption))
        out << "password " << platform.password() << '\n';
    out << "ready" << Qt::endl;
    QObject::connect(&platform, &SamplePlatform::requestSeen, &app,
                     [&out](const QString &line) { out << "request " << line << Qt::endl; });

    std::unique_ptr<QSocketNotifier> input;
    if (parser.isSet(eofOption)) {
        input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(input.get(), &QSocketNotifier::activated, &app, [&app] {
            char buffer[256];
            if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
                app.quit();
        });
    }
    return app.exec();
}
