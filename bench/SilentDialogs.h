// The user of a benchmark: answers nothing and picks no file. Base is IUserDialogs or a port built on it.
#pragma once

#include <string>

#include "model/UserDialogs.h"

template <class Base = IUserDialogs>
class SilentDialogs : public Base {
public:
    void ShowMessage(const std::string&, INotifier::Icon) override {}
    bool AskYesNo(const std::string&) override { return false; }
    IDocumentPrompts::Answer AskSaveChanges(const std::string&) override { return IDocumentPrompts::kNo; }
    std::string AskOpenPath(const std::string&) override { return {}; }
    std::string AskSavePath(const std::string&, const std::string&, const std::string&, bool) override { return {}; }
    bool OpenWebPage(const std::string&) override { return false; }
};
