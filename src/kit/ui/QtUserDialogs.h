// Message boxes and file dialogs of the main window, owned by `parent`.
#pragma once

#include <QPointer>
#include <QWidget>

#include "model/UserDialogs.h"

// Implements IUserDialogs with modal Qt dialogs that have the main window as their parent.
class QtUserDialogs : public IUserDialogs {
public:
    explicit QtUserDialogs(QWidget* parent) : m_parent(parent) {}
    void ShowMessage(const std::string& text, INotifier::Icon icon) override;
    bool AskYesNo(const std::string& text) override;
    IDocumentPrompts::Answer AskSaveChanges(const std::string& title) override;
    std::string AskOpenPath(const std::string& filter) override;
    std::string AskSavePath(const std::string& suggestedName, const std::string& filter,
                            const std::string& defaultSuffix, bool confirmOverwrite) override;
    bool OpenWebPage(const std::string& url) override;

private:
    // A QPointer becomes null once the parent is destroyed, so later dialogs open without a parent
    // rather than over a dangling one.
    QPointer<QWidget> m_parent;
};
