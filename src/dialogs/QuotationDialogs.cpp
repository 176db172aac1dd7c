/*
 * Holds the logic behind the small quotation dialogs' forms. It combines a date field and a time
 * field into one moment and formats and parses quotation values. It also builds the moments and
 * frames the dialogs propose, and the lists the formula and multiply dialogs offer. The forms hold
 * values only; openers read them back after OK.
 */
#include "dialogs/QuotationDialogs.h"

#include <cctype>

#include <algorithm>

#include "dialogs/ChosenDay.h"
#include "dialogs/DialogNumbers.h"
#include "model/NumberFormat.h"
#include "model/SekuroDoc.h"
#include "resources/DialogTexts.h"
#include "resources/Strings.h"

tw::DateTime CombineDateAndTime(const tw::DateTime& date, const tw::DateTime& time) {
    tw::CivilTime d;
    tw::CivilTime t;
    // The year, month and day come from `date`, and the hour, minute and second from `time`.
    if (!date.GetCivil(d) || !time.GetCivil(t)) return tw::DateTime::Invalid();
    tw::DateTime moment;
    if (!moment.SetDateTime(d.year, d.month, d.day, t.hour, t.minute, t.second)) return tw::DateTime::Invalid();
    return moment;
}

// Drops trailing zeros: 12.5 gives "12.5", and 1e20 gives "1e+20".
std::string FormatQuotationValue(double value) { return tw::FormatText("%.15g", value); }

std::optional<double> ParseQuotationValue(const std::string& text) { return ParseDialogNumber(text); }

void KursForm::SetDateTime(const tw::DateTime& moment) {
    date = moment;
    time = moment;
    // m_own keeps the moment so that ChooseDate can restore it when the user picks the record's
    // own day again.
    m_own = moment;
}

bool KursForm::ChooseDate(const tw::DateTime& chosen, const tw::DateTime& now) {
    switch (ClassifyChosenDay(chosen, date, m_own)) {
        case ChosenDay::kNone:
            return false;
        case ChosenDay::kOwn:
            // Both fields get the whole remembered moment, so its clock time comes back too.
            date = time = m_own;
            return true;
        case ChosenDay::kOther:
            break;
    }
    const tw::DateTime picked = TimeForChosenDay(chosen, now);
    // When no valid time comes for the chosen day, both fields stay unchanged.
    if (!picked.IsValid()) return false;
    date = chosen;
    time = picked;
    return true;
}

tw::DateTime UpdateQuotationOnForm::DefaultMoment(const tw::DateTime& now) {
    // Starts at yesterday and skips weekend days. On a Monday, Sunday and Saturday are skipped to
    // Friday; on a Sunday, Saturday is skipped.
    tw::DateTime day = now.AddDays(-1);
    // 1 is Sunday, 7 Saturday.
    while (day.GetDayOfWeek() == 1 || day.GetDayOfWeek() == 7) day = day.AddDays(-1);
    tw::DateTime moment;
    moment.SetDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), 20, 0, 0);
    return moment;
}

void DeleteQuotationsIntervalForm::SetDefaultFrame(const tw::DateTime& now) {
    tw::CivilTime c;
    // A `now` without civil fields gives a zero-length frame at `now`.
    if (!now.GetCivil(c)) {
        start = end = now;
        return;
    }
    // A year before 29 February has no such day.
    const int day = c.month == 2 && c.day == 29 ? 28 : c.day;
    start = tw::DateTime(c.year - 1, c.month, day, 0, 0, 0);
    end = tw::DateTime(c.year, c.month, c.day, 23, 59, 59);
}

const std::vector<std::string>& ApplyFormulaForm::Presets() {
    static const std::vector<std::string> presets = {"x/2", "x/3", "x/4", "x*2", "x*3", "x*4", "1/x"};
    return presets;
}

std::string ApplyFormulaForm::Title() const { return tw::FormatText(text::formula::kTitleFormat, m_itemName.c_str()); }

std::string ApplyFormulaForm::EntryText(int index) const {
    // EntryCount is 0 without a list, so a null list is never dereferenced.
    if (index < 0 || index >= EntryCount()) return {};
    const CKurs& k = (*m_quotations)[static_cast<size_t>(index)];
    return k.m_date.Format("%c") + "   " + FormatNumberGrouped("%3.4lf", k.m_dClose);
}

void MultiplyQuotationsForm::Fill(const CSekuroDoc& doc) {
    m_entries.clear();
    for (ItemId id : doc.GetItemIds()) {
        const CSekuro* item = doc.GetItem(id);
        // Skips items gone from the document, the investment history and the own item; a cash
        // account that is not the own item stays.
        if (item == nullptr || item->m_bInvestmentHistory || id == ownItem) continue;
        m_entries.push_back(Entry{item->m_strName, id});
    }
    const auto lower = [](unsigned char c) { return static_cast<char>(std::tolower(c)); };
    // The comparison lowercases each byte, taken as unsigned char so tolower gets a valid
    // argument. stable_sort keeps names that differ only in case in document order.
    std::stable_sort(m_entries.begin(), m_entries.end(), [&](const Entry& a, const Entry& b) {
        return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                            [&](char x, char y) { return lower(x) < lower(y); });
    });
    // -1 makes Chosen() return kNoItem.
    m_chosen = m_entries.empty() ? -1 : 0;
}
