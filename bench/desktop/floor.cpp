// The floor of the start-up benchmark: the least a Qt Quick window drawn like the client costs.
// Reports its first frame the way the client does (OLVISTA_FRAME_PROBE).
#include "app/frame_probe.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/OlvistaBenchFloor/Floor.qml")));
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    reportFirstFrameWhenAsked(window);
    return QGuiApplication::exec();
}
