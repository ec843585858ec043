// grab_window WINDOW PNG: saves what the X window WINDOW (an id as xdotool prints it)
// shows as the PNG file PNG. Exit status 0 when the file was written, 1 when the window
// could not be grabbed or the file not written, 2 for wrong arguments.

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QString>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: grab_window WINDOW PNG\n");
        return 2;
    }
    const QString window = QString::fromLocal8Bit(argv[1]);
    const QString png = QString::fromLocal8Bit(argv[2]);
    qputenv("QT_QPA_PLATFORM", "xcb");  // a foreign window is grabbed from the X server
    QGuiApplication app(argc, argv);
    bool ok = false;
    const WId id = window.toULongLong(&ok, 0);
    if (!ok) {
        std::fprintf(stderr, "grab_window: not a window id: %s\n", argv[1]);
        return 2;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPixmap shot = screen != nullptr ? screen->grabWindow(id) : QPixmap();
    if (shot.isNull()) {
        std::fprintf(stderr, "grab_window: window %s could not be grabbed\n", argv[1]);
        return 1;
    }
    if (!shot.save(png, "PNG")) {
        std::fprintf(stderr, "grab_window: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
