// The document's refreshes reaching a portfolio list as they would through the main window.
#pragma once

#include "list/PortfolioList.h"
#include "model/DocumentHooks.h"

namespace tw::test {

class ForwardingViews : public IDocumentViews {
public:
    void UpdateAllViews(ItemId hint, bool) override {
        // Past the bound a list that never comes to rest fails its test instead of hanging it.
        if (++refreshes > bound) return;
        if (list) list->OnUpdate(hint);
    }
    bool IsItemInChart(ItemId) const override { return false; }
    bool HasViews() const override { return true; }
    listview::CPortfolioList* list = nullptr;
    int refreshes = 0;  // every refresh the document asked for
    int bound = 1000;   // refreshes forwarded at most
};

}  // namespace tw::test
