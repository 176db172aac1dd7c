// The one application object of a window benchmark, on Qt's offscreen platform with the tests' desktop screen
// (created on first use), in a process whose heap keeps freed memory as the program's does.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSize>
#include <QWidget>

#include <string>

#include "platform/HeapPolicy.h"
#include "support/ui/SuiteScreen.h"

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "tickwise_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        tw::KeepFreedMemoryForReuse();
        tw::test::UseSuiteScreen();
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Whether a shown window has the size the benchmark gave it. A window that its screen made smaller paints less,
// and its figures would read as a speed-up beside those of an earlier build: the benchmark says so and stops.
inline bool KeptItsSize(benchmark::State& state, const QWidget& window, QSize asked) {
    if (window.size() == asked) return true;
    const std::string error = "the window was made " + std::to_string(window.width()) + "x" +
                              std::to_string(window.height()) + " where " + std::to_string(asked.width()) + "x" +
                              std::to_string(asked.height()) + " was asked: its screen is too small to measure it";
    state.SkipWithError(error.c_str());
    return false;
}
