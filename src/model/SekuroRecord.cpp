// The item record of the portfolio file.
#include "model/SekuroItem.h"

// The item record comes with the portfolio file; until it is there an item cannot be stored or loaded, and
// an attempt fails as a malformed archive would rather than writing or reading half a record.
void CSekuro::Serialize(tw::Archive&) {
    throw tw::ArchiveError(tw::ArchiveError::badFormat, "the item record is not available");
}
