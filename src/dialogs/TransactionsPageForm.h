// The investment history's "Transactions" page without its window: every transaction of every item of the
// portfolio in date order, each with its item's name, to edit or delete; new ones are made on the items'
// own pages.
#pragma once

#include <unordered_map>

#include "dialogs/TransactionPageForm.h"

class TransactionsPageForm : public TransactionPageForm {
public:
    static constexpr PageId kId = PageId::kTransactions;

    enum Number { kVolume };

    explicit TransactionsPageForm(ItemSheetForm& sheet) : TransactionPageForm(sheet) {}

    PageId Id() const override { return kId; }

    std::span<const TransactionPageColumn> Columns() const override;
    const char* ColumnsSection() const override;
    const char* ColumnsDefault() const override;

    // The selected transaction in the dialog of its item's kind; after OK it replaces the old one and an
    // investment's cash-account mirror follows (with the option set). The list is read again either way.
    void Edit() override;

protected:
    std::vector<CTransaction> ReadList() override;
    void Summarize(std::vector<Row>&) override {}
    const char* LabelOf(int index) const override;
    void FiguresOf(int index, Numbers& numbers) const override;
    // Every transaction of every item, the cash account's included.
    bool DeleteEveryListed() override;
    const char* DeleteAllQuestion() const override;
    const char* DatePattern() const override { return "%x   %H:%M:%S"; }
    std::string ItemText(ItemId id) const override;
    std::vector<ItemId> ListedItems() const override { return m_listed; }

private:
    bool InCashAccount(const CTransaction& t) const;

    std::unordered_map<ItemId, std::string> m_owners;  // every item's name
    std::vector<ItemId> m_cashAccounts;
    std::vector<ItemId> m_listed;  // the items that hold transactions
};
