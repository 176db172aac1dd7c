// The small quotation dialogs without their windows: each holds the values its opener sets and reads
// back after OK; none changes the portfolio itself.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/ItemId.h"
#include "model/Kurs.h"
#include "platform/DateTime.h"

class CSekuroDoc;

// The day of `date` at the clock time of `time`, milliseconds 0; invalid when either is invalid or the two
// cannot be combined.
tw::DateTime CombineDateAndTime(const tw::DateTime& date, const tw::DateTime& time);

// A quotation value's text as "Item quotation" shows it: up to 15 significant digits.
std::string FormatQuotationValue(double value);
// A quotation value's text read as a number field reads it (dialogs/DialogNumbers.h): a finite decimal
// number and nothing but blanks around it; none for any other text ("Please enter a number." keeps the
// dialog open).
std::optional<double> ParseQuotationValue(const std::string& text);

// "Item quotation": one quotation of an item, added or corrected by hand.
class KursForm {
public:
    std::string itemName;
    tw::DateTime date{0.0};  // only its day counts
    tw::DateTime time{0.0};  // only its clock time counts
    double close = 0;
    double open = 0;
    double high = 0;
    double low = 0;
    double volume = 0;

    // Sets the date and the time field to the moment, the record's own (dialogs/ChosenDay.h).
    void SetDateTime(const tw::DateTime& moment);
    tw::DateTime GetDateTime() const { return CombineDateAndTime(date, time); }
    // The user chose the day `chosen` in the date field: another day than the field held and the record's
    // own moves the time to the one it brings (TimeForChosenDay), the record's own day brings back the
    // moment SetDateTime gave; true when the fields changed.
    bool ChooseDate(const tw::DateTime& chosen, const tw::DateTime& now);
    // The quotation the dialog holds.
    CKurs Quotation() const { return CKurs(GetDateTime(), close, open, high, low, volume); }

private:
    tw::DateTime m_own = tw::DateTime::Invalid();
};

// "Update items' quotations for date...": the moment for which the selected items are updated.
class UpdateQuotationOnForm {
public:
    tw::DateTime date{0.0};
    tw::DateTime time{0.0};

    // The moment proposed at `now`: the previous weekday (Friday for a Monday, a Saturday or a Sunday) at
    // 20:00:00.
    static tw::DateTime DefaultMoment(const tw::DateTime& now);
    tw::DateTime Moment() const { return CombineDateAndTime(date, time); }
};

// "Delete Quotations": the time frame whose quotations go, both ends included. The pickers change the days
// only, so the times of day the opener set stay.
class DeleteQuotationsIntervalForm {
public:
    std::string itemName;
    tw::DateTime start{0.0};
    tw::DateTime end{0.0};

    // From the same calendar day a year before `now` at 00:00:00 (28 February for 29 February) to the day
    // of `now` at 23:59:59.
    void SetDefaultFrame(const tw::DateTime& now);
};

// "Delete multiple quotations": keep one quotation per day or per month.
class DeleteMultipleQuotationsForm {
public:
    static constexpr int kDaily = 0;
    static constexpr int kMonthly = 1;
    int mode = kDaily;
};

// "Apply formula": a formula in x and the stretch of quotations, by their indices in the item's
// date-ordered list (0 = the oldest), that it is applied to. Neither the formula nor the order of the two
// indices is checked here.
class ApplyFormulaForm {
public:
    // The quotations the two range lists offer, oldest first; the opener keeps them alive while the
    // dialog runs. Null: the lists are empty.
    ApplyFormulaForm(std::string itemName, const std::vector<CKurs>* quotations)
        : m_itemName(std::move(itemName)), m_quotations(quotations) {}

    std::string formula = Presets().front();
    int startIndex = 0;
    int endIndex = 0;

    // "x/2", "x/3", "x/4", "x*2", "x*3", "x*4", "1/x".
    static const std::vector<std::string>& Presets();
    // "Apply formula to '<name>'".
    std::string Title() const;
    int EntryCount() const { return m_quotations == nullptr ? 0 : static_cast<int>(m_quotations->size()); }
    // An entry of the range lists: the quotation's date and time ("%c") and its close, three blanks apart.
    // The lists ask only for the entries they show, so a long list costs nothing until it is opened.
    std::string EntryText(int index) const;

private:
    std::string m_itemName;
    const std::vector<CKurs>* m_quotations;
};

// "Multiply Item's Quotations": the item whose quotations the own item's are multiplied by.
class MultiplyQuotationsForm {
public:
    struct Entry {
        std::string name;
        ItemId id = kNoItem;
    };

    std::string itemName;
    ItemId ownItem = kNoItem;

    // Offers every item of `doc` but the investment history and the own item (the cash account too),
    // sorted by name without regard to case; the first is chosen.
    void Fill(const CSekuroDoc& doc);
    const std::vector<Entry>& Entries() const { return m_entries; }
    int ChosenIndex() const { return m_chosen; }
    void Choose(int index) { m_chosen = index >= 0 && index < static_cast<int>(m_entries.size()) ? index : -1; }
    // The chosen item; kNoItem when the list was empty.
    ItemId Chosen() const { return m_chosen < 0 ? kNoItem : m_entries[static_cast<size_t>(m_chosen)].id; }

private:
    std::vector<Entry> m_entries;
    int m_chosen = -1;
};

// How a page opens the quotation dialogs: the window side runs them modally (QtQuotationDialogs in
// dialogs/ui/QuotationDialogs.h), tests answer in place of a person. Each returns true when the user
// confirmed with OK; the form then holds the values. The caller holds no item across the call.
class IQuotationDialogs {
public:
    virtual ~IQuotationDialogs() = default;
    virtual bool RunQuotationDialog(KursForm& form) = 0;
    virtual bool RunDeleteIntervalDialog(DeleteQuotationsIntervalForm& form) = 0;
    virtual bool RunDeleteMultipleDialog(DeleteMultipleQuotationsForm& form) = 0;
    virtual bool RunFormulaDialog(ApplyFormulaForm& form) = 0;
    virtual bool RunMultiplyDialog(MultiplyQuotationsForm& form) = 0;
};
