// The window of a page of the item sheet, and how pages join the sheet. A page is a form derived from
// ItemPageForm (dialogs/ItemSheet.h) and a widget derived from ItemPageWidget that names its form as
// `Form`; RegisterItemPage<Widget>() in the list of ItemPageWidget.cpp makes the sheet show it.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "dialogs/ItemSheet.h"

class ItemPageWidget : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // The page is shown for the first time (its form has read what it shows): fill the controls.
    virtual void Load() = 0;
    // The controls' contents into the form: before the page is left, before OK, and before a button of the
    // page acts.
    virtual void Store() = 0;
    // Something changed elsewhere in the sheet (only pages that were shown hear of it).
    virtual void OnSheetChange(SheetChange) {}
};

struct ItemPageRegistration {
    PageId id;
    // The tab's text: the tab is there before its page is built.
    QString caption;
    std::function<std::unique_ptr<ItemPageForm>(ItemSheetForm&)> makeForm;
    // The widget for a form that makeForm made, built when its tab is first shown.
    std::function<ItemPageWidget*(ItemPageForm&)> makeWidget;
};

// Widget has a `Form` type (constructed from the ItemSheetForm) with a static `kId`, a static `Caption()`
// and a constructor from that form.
template <class Widget>
ItemPageRegistration RegisterItemPage() {
    using Form = typename Widget::Form;
    return ItemPageRegistration{
        Form::kId, Widget::Caption(),
        [](ItemSheetForm& sheet) -> std::unique_ptr<ItemPageForm> { return std::make_unique<Form>(sheet); },
        [](ItemPageForm& form) -> ItemPageWidget* { return new Widget(static_cast<Form&>(form)); }};
}

// Every page that exists, in any order (the sheet orders them by the item's kind).
const std::vector<ItemPageRegistration>& ItemPages();
