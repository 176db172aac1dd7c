// What the regular-expression test dialog and the wizard's rule page share: the page view, the list of page
// forms, and their messages shown through the main window's dialogs.
#pragma once

#include <QString>

#include <memory>
#include <string>

#include "kit/ui/QtText.h"
#include "model/Notifier.h"

class IUserDialogs;
class QComboBox;
class QPlainTextEdit;
class QWidget;

namespace page_view {

// Read-only, both scroll bars, a fixed-width font so that columns of a text page line up.
QPlainTextEdit* MakePageView(const char* objectName);
// "original", "convert to semi-html", "convert to text-only".
QComboBox* MakePageFormList(const char* objectName);
// Shows `utf8` unless the view already does, so the scroll position stays where it was.
void ShowPageText(QPlainTextEdit* view, const std::string& utf8);
// Selects `length` characters from `start` (positions of the view), scrolls them into view and focuses the
// view.
void SelectInPageView(QPlainTextEdit* view, int start, int length);

// Messages of a form, shown by the given dialogs or, when there are none, by message boxes of `parent`.
class DialogNotifier : public INotifier {
public:
    DialogNotifier(IUserDialogs* dialogs, QWidget* parent);
    ~DialogNotifier() override;
    void Notify(const std::string& text, Icon icon) override;

private:
    IUserDialogs* m_dialogs;
    std::unique_ptr<IUserDialogs> m_own;
};

}  // namespace page_view
