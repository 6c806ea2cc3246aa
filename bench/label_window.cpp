// The minimal reference window of bench/startup with one line of text in it: the least a window that shows
// any text pays before its map (the font database loaded, one label laid out), for scale beside the
// empty titled QWidget.
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Labelled Reference Window"));
    window.resize(1280, 820);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Tarvenix - Integrity Operations Center"), &window));
    window.show();
    return app.exec();
}
