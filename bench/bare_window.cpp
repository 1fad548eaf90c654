// The floor of the window benchmark: a bare Qt Widgets program that shows
// one empty window of the given client size and waits to be ended.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const int width = argc > 1 ? QString(argv[1]).toInt() : 623;
    const int height = argc > 2 ? QString(argv[2]).toInt() : 336;
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare window"));
    window.setFixedSize(width, height);
    window.show();
    return application.exec();
}
