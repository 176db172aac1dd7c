// The sheet's "Statement" page without its window: the cash account's credits, debits and interests as a
// bank statement, oldest first, each with its amount and the balance after it, and a closing total.
#pragma once

#include "dialogs/TransactionPageForm.h"

class StatementPageForm : public TransactionPageForm {
public:
    static constexpr PageId kId = PageId::kStatement;

    // The figures of a row, in the order of the number columns.
    enum Number { kAmount, kBalance };

    explicit StatementPageForm(ItemSheetForm& sheet) : TransactionPageForm(sheet) {}

    PageId Id() const override { return kId; }

    std::span<const TransactionPageColumn> Columns() const override;
    const char* ColumnsSection() const override;
    const char* ColumnsDefault() const override;

    bool HasNew() const override { return true; }
    // A credit or debit in the cash-account dialog, which proposes the balance as it stands now.
    void New() override;
    void Edit() override;

protected:
    std::vector<CTransaction> ReadList() override;
    void Summarize(std::vector<Row>& summary) override;
    const char* LabelOf(int index) const override;
    void FiguresOf(int index, Numbers& numbers) const override;
    // The row the opener named.
    int InitialSelection() const override { return Sheet().Context().selectRow; }
    bool DeleteEveryListed() override;
    const char* DeleteAllQuestion() const override;
    const char* DatePattern() const override { return "%x   %H:%M:%S"; }

private:
    std::vector<double> m_balances;  // after each transaction of the list
};
