// How the data model tells the user something: the data model never shows a window itself. The document
// owns a notifier; the user interface shows the text in a message box once the current operation has
// returned, the command-line modes write it to the log and to standard error.
#pragma once

#include <string>

class INotifier {
public:
    enum Icon { kNoIcon, kInformation, kExclamation, kError };

    virtual ~INotifier() = default;
    virtual void Notify(const std::string& text, Icon icon) = 0;
};

// Tells nobody; the default until a user interface or a command-line mode installs its own.
class NullNotifier : public INotifier {
public:
    void Notify(const std::string&, Icon) override {}
};
