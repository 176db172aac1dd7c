// Every test binary runs with a fixed time zone (with daylight saving) and the C locale, so results
// never depend on the machine. The zone is a POSIX rule, which needs no time-zone database.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>

#include "platform/Spawn.h"
#include "platform/TempFiles.h"

int main(int argc, char** argv) {
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    std::setlocale(LC_ALL, "C");
    // The program's helpers lie in the build tree beside the program, not beside the tests.
    tw::SetHelperProgramFolder(TW_BINARY_DIR "/src");
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    // As the program does at its end: the run's temporary folder goes.
    tw::EndRunTempFolder();
    return status;
}
