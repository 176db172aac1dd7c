// The screen that the windows of the tests and of the window benchmarks open on: a desktop's, 1280 by 1024
// (tests/data/screens/desktop.json). The offscreen platform's own 800 by 600 screen is narrower than the main
// window, and the rule that keeps windows on their screen would fit every larger window to it, so a window would
// be tested or measured at another size than the one it asked for. An offscreen platform given with options (other
// screens, several) stays.
#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace tw::test {

inline void UseSuiteScreen() {
    if (!qgetenv("QT_QPA_PLATFORM").startsWith("offscreen:"))
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" TW_TEST_DATA_DIR "/screens/desktop.json");
}

}  // namespace tw::test
