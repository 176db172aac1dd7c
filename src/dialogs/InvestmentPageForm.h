// The sheet's "Investment" page without its window: an ordinary item's buys, sales and dividends with the
// money each moved and what it earned, the break-even row, a sale of the units held at the close of the
// moment, the total; and the item's three limit warnings.
#pragma once

#include <string>

#include "dialogs/TransactionPageForm.h"

class InvestmentPageForm : public TransactionPageForm {
public:
    static constexpr PageId kId = PageId::kInvestment;

    // The figures of a row, in the order of the number columns.
    enum Number { kUnits, kQuotation, kTaxes, kVolume, kTransResult, kInvestResult };

    // A limit warning as its check box and field show it; the field's text is what the user typed.
    struct Limit {
        bool on = false;
        std::string text;
    };

    explicit InvestmentPageForm(ItemSheetForm& sheet) : TransactionPageForm(sheet) {}

    PageId Id() const override { return kId; }
    // The limits as the item holds them.
    void Fill(const ItemSheetValues& values) override;
    // The latest quotation, then the list.
    void OnFirstShow() override;
    // The limits; a field that does not read as a number keeps the value it came with.
    void WriteBack(ItemSheetValues& values) const override;
    // "Please enter a number." while a warning that is on has a field that is not one.
    std::string CheckLeave() const override;
    // New quotations move the latest close; a formula that rescaled the item also rescaled its
    // transactions and limits.
    void OnSheetChange(SheetChange change) override;

    // ---- the limit warnings
    Limit below;
    Limit above;
    Limit deviation;  // in percent of the break-even price

    // ---- the list
    std::span<const TransactionPageColumn> Columns() const override;
    const char* ColumnsSection() const override;
    const char* ColumnsDefault() const override;

    // The holding at the moment the list was read, as the summary rows show it: the units held, break-even
    // price and average price from the transactions dated at or before it (what is dated later has not
    // happened yet), valued at the latest close at or before it; and the latest close, which the transaction
    // dialog proposes (0 without quotations).
    double UnitsHeld() const { return m_held; }
    double BreakEven() const { return m_breakEven; }
    double AveragePrice() const { return m_average; }
    double LatestClose() const { return m_latestClose; }

    // The holding next changes with the clock alone when the earliest transaction or quotation of the item
    // dated after the moment the list was read comes due; none when nothing is dated after it.
    std::optional<tw::DateTime> NextDue() const override;
    // Once that moment has come, the list is read again (nothing before it).
    void OnDue() override;

    // ---- commands
    bool HasNew() const override { return true; }
    // A transaction in the dialog; after OK it joins the item and, with the option set, its cash-account
    // mirror joins the cash account.
    void New() override;
    // The selected transaction in the dialog; after OK it replaces the old one and, with the option set,
    // its mirror replaces the old one's.
    void Edit() override;

protected:
    std::vector<CTransaction> ReadList() override;
    void Summarize(std::vector<Row>& summary) override;
    const char* LabelOf(int index) const override;
    void FiguresOf(int index, Numbers& numbers) const override;
    bool DeleteEveryListed() override;
    const char* DeleteAllQuestion() const override;
    const char* DatePattern() const override { return "%x"; }

private:
    void ReadLatestQuotation();
    void TakeRescaledLimits();
    std::string ItemName() const;

    // The running figures as they stand before a transaction of the list.
    struct Running {
        double held;
        double breakEven;
        double average;
    };
    std::vector<Running> m_before;
    // The limits as they were filled: what a field that does not hold a number gives back.
    ItemLimitBlock m_filled;
    double m_held = 0;
    double m_breakEven = 0;
    double m_average = 0;
    double m_latestClose = 0;
};
