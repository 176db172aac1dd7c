// The document's refreshes reaching a portfolio list as they would through the main window.
#pragma once

#include "list/PortfolioList.h"
#include "model/DocumentHooks.h"

namespace tw::test {

class ForwardingViews : public IDocumentViews {
public:
    void UpdateAllViews(ItemId hint, bool) override {
        ++refreshes;
        if (list) list->OnUpdate(hint);
    }
    bool IsItemInChart(ItemId) const override { return false; }
    bool HasViews() const override { return true; }
    listview::CPortfolioList* list = nullptr;
    int refreshes = 0;  // every refresh the document asked for
};

}  // namespace tw::test
