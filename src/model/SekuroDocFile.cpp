// The portfolio file of the document.
#include "model/SekuroDoc.h"
#include "model/SekuroDocInternal.h"

// Until the portfolio file is written here, a save reports failure, so nothing is lost silently.
bool CSekuroDoc::OnSaveDocument(const std::string& path) {
    Log::Write(LogLevel::Error, sekurodoc::kModule, "Saving portfolio as '%s' is not available", path.c_str());
    return false;
}
