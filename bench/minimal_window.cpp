// The reference of the start-up benchmark: the least a Qt Widgets program does to show a titled window.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal Reference Window"));
    window.resize(1280, 820);
    window.show();
    return app.exec();
}
