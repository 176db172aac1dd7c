// The pages of the item sheet: one line each, in any order.
#include "dialogs/ui/ItemPageWidget.h"
#include "dialogs/ui/SKAccountPropPage.h"
#include "dialogs/ui/SKAdvancedPropPage.h"
#include "dialogs/ui/SKCurrencyPropPage.h"
#include "dialogs/ui/SKGlobalTransactionsPropPage.h"
#include "dialogs/ui/SKGraphPropertyPage.h"
#include "dialogs/ui/SKInvestPropPage.h"
#include "dialogs/ui/SKKursPropPage.h"
#include "dialogs/ui/SKPropPage.h"

// Built once on the first call, with the initialization guarded by the language. The returned
// reference stays valid for the rest of the program, and the order of the entries does not decide
// the order of the tabs.
const std::vector<ItemPageRegistration>& ItemPages() {
    static const std::vector<ItemPageRegistration> pages = {
        RegisterItemPage<CSKPropPage>(),
        RegisterItemPage<CSKCurrencyPropPage>(),
        RegisterItemPage<CSKGraphPropertyPage>(),
        RegisterItemPage<CSKKursPropPage>(),
        RegisterItemPage<CSKAdvancedPropPage>(),
        RegisterItemPage<CSKInvestPropPage>(),
        RegisterItemPage<CSKAccountPropPage>(),
        RegisterItemPage<CSKGlobalTransactionsPropPage>(),
    };
    return pages;
}
