#pragma once
// The floor of the start-up benchmark: a bare Qt window with four tabs, shown at the editor's
// starting size.

#include <QApplication>
#include <QMainWindow>
#include <QTabWidget>

inline int runBareWindow(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    auto* tabs = new QTabWidget;
    for (const char* title : {"Engine Data", "Field Translations", "Category Translations",
                              "Create / Test"})
        tabs->addTab(new QWidget, title);
    window.setCentralWidget(tabs);
    window.resize(602, 424);
    window.show();
    return app.exec();
}
