// The item sheet: the pages that exist for the item's kind as tabs, OK and Cancel. It holds no item data
// of its own: its form (filled by the list's launcher) holds the values, and the launcher hands them to
// the document when the sheet ends with OK.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

#include "dialogs/ItemSheet.h"
#include "dialogs/ui/ItemPageWidget.h"

class IUserDialogs;
class QDialogButtonBox;
class QTabWidget;

class CSKPropertiesSheet : public QDialog {
    Q_OBJECT
public:
    // Adds every page of `pages` that the item's kind shows and opens on the form's start page. The
    // pages reach the user through `dialogs` (null: message boxes of the sheet's own).
    CSKPropertiesSheet(ItemSheetForm& form, IUserDialogs* dialogs, QWidget* parent = nullptr,
                       const std::vector<ItemPageRegistration>& pages = ItemPages());
    ~CSKPropertiesSheet() override;

    ItemSheetForm& Form() { return m_form; }
    QTabWidget* Tabs() const { return m_tabs; }
    int PageCount() const { return static_cast<int>(m_pages.size()); }
    // The page's window, built now when its tab has not been shown yet (it is loaded when first shown).
    ItemPageWidget* PageWidget(int index);

    // OK takes the shown page's values first; a page that vetoes keeps the sheet open.
    void accept() override;

protected:
    // The keyboard starts in the first field of the start page, as a user who opens the sheet to type
    // expects.
    void showEvent(QShowEvent* event) override;

private:
    // A tab and its page's window. Only the pages the user opens are built: an item's sheet has up to six
    // and most openings look at one.
    struct Tab {
        QWidget* holder = nullptr;  // the tab's own widget, owned by the tabs; the page goes into it
        std::function<ItemPageWidget*(ItemPageForm&)> make;
        ItemPageWidget* page = nullptr;  // owned by the holder
    };

    void OnCurrentChanged(int index);
    // The page's window, put into its tab (once).
    ItemPageWidget* BuildPage(int index);
    void Activate(int index);
    // The controls of `page`, just built, into the Tab order before OK and Cancel.
    void PutBeforeButtons(QWidget& page);
    // The sheet grows (not past the screen) to the size the pages built so far ask for.
    void FitBuiltPages();
    void OnSheetChange(SheetChange change);
    // The current page's controls into its form; false (and the reason shown) when the page vetoes.
    bool StoreCurrent();

    ItemSheetForm& m_form;
    std::unique_ptr<IUserDialogs> m_ownDialogs;
    QTabWidget* m_tabs = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    std::vector<Tab> m_pages;
    int m_current = -1;
    bool m_reverting = false;
    bool m_focused = false;
};
