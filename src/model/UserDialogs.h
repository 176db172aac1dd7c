// The questions and messages of the main window, behind an interface so that tests answer them in place
// of a person. Every text from outside (file names, pages) is shown as plain text.
#pragma once

#include <string>

#include "model/DocumentHooks.h"
#include "model/Notifier.h"

class IUserDialogs {
public:
    virtual ~IUserDialogs() = default;
    virtual void ShowMessage(const std::string& text, INotifier::Icon icon) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool AskYesNo(const std::string& text) = 0;
    // "Save changes to <title>?" with Yes, No and Cancel.
    virtual IDocumentPrompts::Answer AskSaveChanges(const std::string& title) = 0;
    // A file to open or to save to; "" when the user cancelled. `filter` is "Name (*.ext)", several of them
    // joined by ";;"; `defaultSuffix` is added to a name typed without one (when the user picks another
    // file type, that type's extension is).
    virtual std::string AskOpenPath(const std::string& filter) = 0;
    virtual std::string AskSavePath(const std::string& suggestedName, const std::string& filter,
                                    const std::string& defaultSuffix, bool confirmOverwrite) = 0;
    // Hands a web page, or a local page as "file://" and its absolute path, to the desktop; false when it
    // could not. Callers go through OpenWebPage (retrieval/WebPageUrl.h), which lets only those through.
    virtual bool OpenWebPage(const std::string& url) = 0;
};
