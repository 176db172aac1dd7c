// The pages of the item sheet: one line each, in any order.
#include "dialogs/ui/ItemPageWidget.h"
#include "dialogs/ui/SKPropPage.h"

const std::vector<ItemPageRegistration>& ItemPages() {
    static const std::vector<ItemPageRegistration> pages = {
        RegisterItemPage<CSKPropPage>(),
    };
    return pages;
}
