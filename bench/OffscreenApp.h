// The one application object of a window benchmark, on Qt's offscreen platform (created on first use).
#pragma once

#include <QApplication>

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "tickwise_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}
