// The floor for the Linux edition's start-up and memory: a Qt Widgets
// window of the same size on xcb, with nothing in it.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("bare");
    window.setFixedSize(169, 66);
    window.show();
    return app.exec();
}
