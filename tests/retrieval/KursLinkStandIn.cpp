// CKurs::Serialize lives with the data model, which this suite does not exercise. Until it is part of
// the build, this weak stand-in lets the suite link; the real definition replaces it once it is linked.
#include "model/Kurs.h"

__attribute__((weak)) void CKurs::Serialize(tw::Archive&) {}
