// The smallest Qt Quick player on the viewer's own media stack: one frameless window, one
// MediaPlayer with a VideoOutput where the viewer shows its video. bench/run-viewer times its
// first frame as a reference for the viewer's. Usage: minimal_player URL

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QUrl>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QQmlApplicationEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("clipUrl"), QUrl(QString::fromLocal8Bit(argv[1])));
    engine.loadData(R"(
import QtQuick
import QtQuick.Window
import QtMultimedia

Window {
    x: 0
    y: 0
    width: 458
    height: 600
    visible: true
    flags: Qt.FramelessWindowHint
    color: "black"
    VideoOutput {
        id: output
        x: 4
        y: 40
        width: 450
        height: 253
        fillMode: VideoOutput.Stretch
    }
    MediaPlayer {
        videoOutput: output
        audioOutput: AudioOutput {}
        source: clipUrl
        Component.onCompleted: play()
    }
}
)");
    if (engine.rootObjects().isEmpty())
        return 1;
    return app.exec();
}
