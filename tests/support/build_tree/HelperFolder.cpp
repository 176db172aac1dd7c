// For the programs that run from the build tree without a main of the tests' own (benchmarks, fuzz targets):
// the program's helpers lie beside the program there, not beside them.
#include "platform/Spawn.h"

namespace {

const bool g_helperFolderSet = (tw::SetHelperProgramFolder(TW_HELPER_FOLDER), true);

}  // namespace
