// An item's sheet that holds one page form, as the tests of a page open it.
#pragma once

#include <memory>
#include <utility>

#include "dialogs/ItemSheet.h"

namespace tw::test {

// `sheet` becomes a sheet of `context`'s item that holds page P alone, shown as a click on its tab shows it;
// the sheet asks the user through `dialogs` when given.
template <class P>
P& OpenOnePage(std::unique_ptr<ItemSheetForm>& sheet, const ItemSheetContext& context, ItemSheetValues values,
               IUserDialogs* dialogs = nullptr) {
    sheet = std::make_unique<ItemSheetForm>(context, std::move(values), P::kId);
    if (dialogs != nullptr) sheet->SetDialogs(dialogs);
    auto owned = std::make_unique<P>(*sheet);
    P& page = *owned;
    sheet->AddPage(std::move(owned));
    sheet->ShowPage(sheet->IndexOf(P::kId));
    return page;
}

}  // namespace tw::test
