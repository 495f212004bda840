#include <QApplication>

#include "shell/tmain.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tarnil EngineBuilder");
    Tmain window;
    window.show();
    return app.exec();
}
