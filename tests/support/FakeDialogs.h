// Answers in place of a person: every message, question and opened page is recorded, and the answers
// come from what the test set (Cancel, No and "" when it set nothing). FakeListPort also plays the user of
// the list's dialogs and of the item sheet.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/TransactionDialogs.h"
#include "list/ListUserPort.h"
#include "model/UserDialogs.h"

namespace tw::test {

template <class Port>
class FakeDialogsOf : public Port {
public:
    void ShowMessage(const std::string& text, INotifier::Icon icon) override {
        messages.push_back(text);
        icons.push_back(icon);
        if (onMessage) onMessage(text);
    }
    bool AskYesNo(const std::string& text) override {
        questions.push_back(text);
        return yesNoAnswer;
    }
    IDocumentPrompts::Answer AskSaveChanges(const std::string& title) override {
        saveQuestions.push_back(title);
        if (saveAnswers.empty()) return IDocumentPrompts::kCancel;
        const IDocumentPrompts::Answer a = saveAnswers.front();
        saveAnswers.pop_front();
        return a;
    }
    std::string AskOpenPath(const std::string&) override { return NextPath(); }
    std::string AskSavePath(const std::string& suggested, const std::string& filter, const std::string& suffix,
                            bool confirmOverwrite) override {
        savePathRequests.push_back({suggested, filter, suffix, confirmOverwrite});
        return NextPath();
    }
    bool OpenWebPage(const std::string& url) override {
        openedPages.push_back(url);
        return openAnswer;
    }

    std::vector<std::string> messages;
    std::vector<INotifier::Icon> icons;
    // Runs while the box would be up (a test may run the event loop there, as a modal box does).
    std::function<void(const std::string&)> onMessage;
    std::vector<std::string> questions;
    std::vector<std::string> saveQuestions;
    std::deque<IDocumentPrompts::Answer> saveAnswers;
    std::deque<std::string> paths;
    bool yesNoAnswer = false;
    std::vector<std::string> openedPages;
    struct SavePathRequest {
        std::string suggested, filter, suffix;
        bool confirmOverwrite;
    };
    std::vector<SavePathRequest> savePathRequests;
    bool openAnswer = true;

private:
    std::string NextPath() {
        if (paths.empty()) return {};
        std::string p = paths.front();
        paths.pop_front();
        return p;
    }
};

using FakeDialogs = FakeDialogsOf<IUserDialogs>;

class FakeListPort : public FakeDialogsOf<IListUserPort> {
public:
    // Each plays the user of its dialog and answers OK (true) or Cancel; without one, Cancel.
    std::function<bool(ItemSheetForm&)> onSheet;
    std::function<bool(KursForm&)> onQuotation;
    std::function<bool(UpdateQuotationOnForm&)> onUpdateDate;
    int sheetsRun = 0;

    bool RunItemSheet(ItemSheetForm& sheet) override {
        ++sheetsRun;
        return onSheet && onSheet(sheet);
    }
    bool RunQuotationDialog(KursForm& form) override { return onQuotation && onQuotation(form); }
    bool RunUpdateDateDialog(UpdateQuotationOnForm& form) override { return onUpdateDate && onUpdateDate(form); }

    std::map<std::string, std::string> clipboard;  // by type
    void SetClipboardData(const std::string& mimeType, const std::string& data, const std::string&) override {
        clipboard.clear();
        clipboard[mimeType] = data;
    }
    std::optional<std::string> ClipboardData(const std::string& mimeType) override {
        const auto it = clipboard.find(mimeType);
        if (it == clipboard.end()) return std::nullopt;
        return it->second;
    }
    bool HasClipboardData(const std::string& mimeType) override { return clipboard.count(mimeType) != 0; }
};

// Plays the user of the two transaction dialogs: each answers OK (true) or Cancel; without one, Cancel.
class FakeTransactionDialogs : public ITransactionDialogs {
public:
    std::function<bool(TransactionForm&)> onTransaction;
    std::function<bool(AccountTransactionForm&)> onAccount;
    int transactionRuns = 0;
    int accountRuns = 0;

    bool RunTransactionDialog(TransactionForm& form) override {
        ++transactionRuns;
        return onTransaction && onTransaction(form);
    }
    bool RunAccountTransactionDialog(AccountTransactionForm& form) override {
        ++accountRuns;
        return onAccount && onAccount(form);
    }
};

}  // namespace tw::test
