// The one application object of a window benchmark, on Qt's offscreen platform (created on first use), in a
// process whose heap keeps freed memory as the program's does.
#pragma once

#include <QApplication>

#include "platform/HeapPolicy.h"

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "tickwise_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        tw::KeepFreedMemoryForReuse();
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}
