// The Quotations page's form over a real document, its dialogs answered by the test: the row texts and
// colours at a fixed "now", commands on rows whose quotations moved under the page, and what each dialog's
// values do to the document and to the other pages of the sheet.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "dialogs/GeneralPageForm.h"
#include "dialogs/QuotationsPageForm.h"
#include "resources/DialogTexts.h"
#include "resources/Strings.h"
#include "support/BuiltLocale.h"
#include "support/DocumentFakes.h"
#include "support/FakeDialogs.h"

namespace {

using tw::DateTime;
using Trend = QuotationsPageForm::Trend;

// Plays the user of the quotation dialogs: each answers by its function, Cancel without one.
class ScriptedQuotationDialogs : public IQuotationDialogs {
public:
    // Each Run opens its form with the matching function; a function that is not set answers
    // Cancel.
    bool RunQuotationDialog(KursForm& f) override { return Run(quotation, f); }
    bool RunDeleteIntervalDialog(DeleteQuotationsIntervalForm& f) override { return Run(interval, f); }
    bool RunDeleteMultipleDialog(DeleteMultipleQuotationsForm& f) override { return Run(multiple, f); }
    bool RunFormulaDialog(ApplyFormulaForm& f) override { return Run(formula, f); }
    bool RunMultiplyDialog(MultiplyQuotationsForm& f) override { return Run(multiply, f); }

    std::function<bool(KursForm&)> quotation;
    std::function<bool(DeleteQuotationsIntervalForm&)> interval;
    std::function<bool(DeleteMultipleQuotationsForm&)> multiple;
    std::function<bool(ApplyFormulaForm&)> formula;
    std::function<bool(MultiplyQuotationsForm&)> multiply;
    int shown = 0;

private:
    // shown counts every dialog opened, including those that answer Cancel because no function is
    // set. Run returns true only when a function exists and returns true.
    template <class Fn, class Form>
    bool Run(const Fn& fn, Form& form) {
        ++shown;
        return fn && fn(form);
    }
};

// Another shown page of the sheet, hearing what changed.
class ListeningPage : public ItemPageForm {
public:
    ListeningPage(ItemSheetForm& sheet, PageId id) : ItemPageForm(sheet), m_id(id) {}
    PageId Id() const override { return m_id; }
    // Keeps the last values it was filled with, so a test can see what a page that is not yet
    // shown would get.
    void Fill(const ItemSheetValues& values) override { filled = values; }
    void WriteBack(ItemSheetValues&) const override {}
    void OnSheetChange(SheetChange change) override { heard.push_back(change); }
    std::vector<SheetChange> heard;
    ItemSheetValues filled;

private:
    PageId m_id;
};

// Each test starts from a new document holding one item, Share. Open builds the sheet anew on
// every call.
class QuotationsPageFormTest : public tw::test::DocumentFixture {
protected:
    QuotationsPageFormTest() {
        Doc().OnNewDocument();
        item = Add("Share");
    }

    // Closes lists the closes of a copy of the item's quotations, oldest first, as the expected
    // vectors below read.
    void Quote(ItemId id, const DateTime& when, double close) { Item(id).AddOrUpdateQuotation(CKurs(when, close), false); }
    std::vector<double> Closes(ItemId id) const { return DocumentFixture::Closes(doc->GetQuotationListCopy(id)); }

    // The sheet of `id` with the page shown, and beside it a page that hears the changes (shown too, unless
    // `showOthers` is false).
    QuotationsPageForm& Open(int selectRow = -1, ItemId id = kNoItem, bool showOthers = true) {
        // Each call replaces sheet, which destroys the previous sheet with its pages. A form or
        // listener from an earlier Open must not be used after that.
        if (id == kNoItem) id = item;
        const ItemKind kind = KindOf(Item(id));
        sheet = std::make_unique<ItemSheetForm>(ItemSheetContext{&Doc(), id, kind, selectRow},
                                                ReadItemSheetValues(Item(id)), PageId::kQuotations);
        sheet->SetDialogs(&dialogs);
        auto page = std::make_unique<QuotationsPageForm>(*sheet);
        QuotationsPageForm& form = *page;
        sheet->AddPage(std::move(page));
        // The investment history has no Investment page, so its listener takes the Transactions
        // page; the sheet refuses pages its kind does not show.
        const PageId other = kind == ItemKind::kInvestmentHistory ? PageId::kTransactions : PageId::kInvestment;
        auto listening = std::make_unique<ListeningPage>(*sheet, other);
        listener = listening.get();
        sheet->AddPage(std::move(listening));
        // The quotation dialogs go to scripted, while messages and yes/no questions go to dialogs
        // through the sheet.
        form.SetDialogs(&scripted);
        // With showOthers false only the Quotations page is shown. The listener is then filled
        // again with values rather than told of changes.
        for (int i = 0; i < sheet->PageCount(); ++i) {
            if (showOthers || &sheet->Page(i) == &form) sheet->ShowPage(i);
        }
        return form;
    }

    std::unique_ptr<ItemSheetForm> sheet;
    ListeningPage* listener = nullptr;
    tw::test::FakeDialogs dialogs;
    ScriptedQuotationDialogs scripted;
    ItemId item = kNoItem;
};

// ---------------------------------------------------------------- the list

TEST_F(QuotationsPageFormTest, RowTextsAndColoursNewestFirstWithLaterMomentsInBrackets) {
    // The clock stands at Wed 2021-03-10 12:00:00.
    Item(item).AddOrUpdateQuotation(CKurs(DateTime(2021, 3, 9, 20, 0, 0), 1234.5, 1, 2, 0.5, 1500), false);
    // 0.4 seconds after the clock's 12:00 is shown as now, without brackets. Only 11 March, which
    // lies after the clock, is put in brackets.
    Quote(item, DateTime(2021, 3, 10, 12, 0, 0).AddSeconds(0.4), 1234.5);  // within half a second of now
    Quote(item, DateTime(2021, 3, 11, 9, 0, 0), 1300);
    QuotationsPageForm& page = Open();

    // Rows run newest first. After the date and close come open, low and high, so CKurs's 1, 2,
    // 0.5 show as 1, 0.5, 2. A volume of 0 is padded to three characters.
    const std::vector<std::vector<std::string>> rows = {
        {"(Thu Mar 11 09:00:00 2021)", "1300.0000", "0.0000", "0.0000", "0.0000", "  0"},
        {"Wed Mar 10 12:00:00 2021", "1234.5000", "0.0000", "0.0000", "0.0000", "  0"},
        {"Tue Mar  9 20:00:00 2021", "1234.5000", "1.0000", "0.5000", "2.0000", "1500"},
    };
    ASSERT_EQ(page.RowCount(), 3);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < QuotationsPageForm::kColumnCount; ++c)
            EXPECT_EQ(page.CellText(r, c), rows[static_cast<size_t>(r)][static_cast<size_t>(c)]) << r << "," << c;
    }
    // A row outside 0 to RowCount - 1 gives empty text, on either side.
    EXPECT_EQ(page.CellText(3, 0), "") << "a row past the end is never read";
    EXPECT_EQ(page.CellText(-1, 0), "");
    // 1300 above 1234.5 rises, and 1234.5 against 1234.5 is flat.
    EXPECT_EQ(page.RowTrend(0), Trend::kRise);
    EXPECT_EQ(page.RowTrend(1), Trend::kFlat);
    EXPECT_EQ(page.RowTrend(2), Trend::kNone) << "the oldest row compares with nothing";
    EXPECT_EQ(page.ItemName(), "Share");

    // A close that compares with nothing falls; so does a lower one.
    Quote(item, DateTime(2021, 3, 11, 10, 0, 0), std::nan(""));
    Quote(item, DateTime(2021, 3, 11, 11, 0, 0), 1000);
    QuotationsPageForm& again = Open();
    EXPECT_EQ(again.RowTrend(0), Trend::kFall);
    EXPECT_EQ(again.RowTrend(1), Trend::kFall);

    // Closes that show alike are no change, a hair above or below: the colour follows the texts.
    Quote(item, DateTime(2021, 3, 11, 12, 0, 0), 1000.00004);
    Quote(item, DateTime(2021, 3, 11, 13, 0, 0), 999.99996);
    QuotationsPageForm& alike = Open();
    EXPECT_EQ(alike.CellText(0, QuotationsPageForm::kClose), alike.CellText(2, QuotationsPageForm::kClose));
    EXPECT_EQ(alike.RowTrend(0), Trend::kFlat);
    EXPECT_EQ(alike.RowTrend(1), Trend::kFlat);
}

// A locale whose codeset is not UTF-8 names days and months in that codeset; the page shows them in UTF-8,
// and measures its column by them.
TEST_F(QuotationsPageFormTest, DatesOfALocaleOfAnotherCodesetShowInUtf8) {
    Quote(item, DateTime(2021, 3, 9, 20, 0, 0), 1234.5);
    Quote(item, DateTime(2021, 3, 11, 9, 0, 0), 1300);
    // Builds the ru_RU locale with KOI8-R and prints the build's output when that fails.
    const tw::test::BuiltLocale locale("ru_RU", "KOI8-R");
    ASSERT_TRUE(locale.Ok()) << locale.Output();
    QuotationsPageForm& page = Open();
    EXPECT_EQ(page.CellText(0, QuotationsPageForm::kDate), "(Чт 11 мар 2021 09:00:00)");
    EXPECT_EQ(page.CellText(1, QuotationsPageForm::kDate), "Вт 09 мар 2021 20:00:00");
    // The date column's width samples are in UTF-8 too, and bracketed like a later moment.
    EXPECT_THAT(page.WidthSamples(QuotationsPageForm::kDate), ::testing::Contains("(Сб 22 мая 2021 09:00:00)"));
}

TEST_F(QuotationsPageFormTest, OpensOnTheQuotationTheOpenerNamesElseTheNewest) {
    for (int day = 1; day <= 3; ++day) Quote(item, DateTime(2021, 3, day, 20, 0, 0), day);
    // index counts in the oldest-first list, while rows run newest first. Of three quotations,
    // index 0 is row 2 and index 2 is row 0. Both -1 and the out-of-range 7 open on the newest.
    const std::pair<int, int> cases[] = {{-1, 0}, {0, 2}, {2, 0}, {1, 1}, {7, 0}};  // index to select, row
    for (const auto& [index, row] : cases) {
        QuotationsPageForm& page = Open(index);
        EXPECT_EQ(page.SelectedRow(), row) << index;
        EXPECT_TRUE(page.CanEdit() && page.CanDelete() && page.CanDeleteAll() && page.CanApplyFormula());
    }
    // An item without quotations selects nothing and enables none of Edit, Delete, DeleteAll and
    // ApplyFormula. ApplyFormula then opens no dialog at all.
    const ItemId empty = Add("Empty");
    QuotationsPageForm& page = Open(-1, empty);
    EXPECT_EQ(page.RowCount(), 0);
    EXPECT_EQ(page.SelectedRow(), -1);
    EXPECT_FALSE(page.CanEdit() || page.CanDelete() || page.CanDeleteAll() || page.CanApplyFormula());
    page.ApplyFormula();
    EXPECT_EQ(scripted.shown, 0) << "no formula for an item without quotations";
}

// ---------------------------------------------------------------- rows that moved under the page

TEST_F(QuotationsPageFormTest, ARowWhoseQuotationMovedIsRefilledNotActedOn) {
    struct Case {
        const char* name;
        // What a download does, and when: before the command (false) or while its dialog is open (true).
        std::function<void()> meanwhile;
        bool duringDialog;
        std::function<void(QuotationsPageForm&)> command;
        std::vector<double> closesAfter;
        bool refused;
        // The close the quotation dialog shows, left as it is; without it the user types 100.
        std::optional<double> shownClose{};
    };
    // olderArrives puts a quotation before 2 March, so that moment moves from index 1 to 2.
    // newerArrives adds one after 3 March and leaves the listed indexes alone. selectedGoes
    // deletes 2 March, and selectedUpdated stores close 11 at 2 March itself.
    const auto olderArrives = [this] { Quote(item, DateTime(2021, 2, 1, 20, 0, 0), 9); };
    const auto newerArrives = [this] { Quote(item, DateTime(2021, 3, 9, 20, 0, 0), 7); };
    const auto selectedGoes = [this] { Doc().DeleteQuotationAt(item, 1); };
    const auto selectedUpdated = [this] { Quote(item, DateTime(2021, 3, 2, 20, 0, 0), 11); };
    const Case cases[] = {
        {"Delete after an older quotation arrived", olderArrives, false, [](QuotationsPageForm& p) { p.Delete(); },
         {9, 1, 2, 3}, true},
        {"Edit after an older quotation arrived", olderArrives, false, [](QuotationsPageForm& p) { p.Edit(); },
         {9, 1, 2, 3}, true},
        {"Edit whose quotation went while the dialog was open", selectedGoes, true,
         [](QuotationsPageForm& p) { p.Edit(); }, {1, 3}, true},
        {"Formula after an older quotation arrived", olderArrives, false,
         [](QuotationsPageForm& p) { p.ApplyFormula(); }, {9, 1, 2, 3}, true},
        {"a newer quotation moves no listed row", newerArrives, false, [](QuotationsPageForm& p) { p.Delete(); },
         {1, 3, 7}, false},
        {"Edit after a download stored another close for the listed moment", selectedUpdated, false,
         [](QuotationsPageForm& p) { p.Edit(); }, {1, 11, 3}, false, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc().DeleteAllQuotations(item);
        for (int day = 1; day <= 3; ++day) Quote(item, DateTime(2021, 3, day, 20, 0, 0), day);
        QuotationsPageForm& page = Open();
        page.SelectRow(1);  // the quotation of 2 March
        dialogs.messages.clear();
        // One lambda serves both dialogs. For the quotation form it types 100 or checks the shown
        // close; for the formula form it keeps the preset x/2. Either way it answers OK, after
        // running the download first when duringDialog is set.
        const auto edit = [&](auto& form) {
            if (c.duringDialog) c.meanwhile();
            if constexpr (std::is_same_v<std::decay_t<decltype(form)>, KursForm>) {
                if (c.shownClose)
                    EXPECT_EQ(form.close, *c.shownClose);
                else
                    form.close = 100;
            }
            return true;
        };
        scripted.quotation = edit;
        scripted.formula = edit;
        if (!c.duringDialog) c.meanwhile();
        // Read after a download that comes before the command, so a refused command has to change
        // it by refilling the list.
        const unsigned version = page.ListVersion();
        c.command(page);

        // On refusal the document holds only what the download did. The page shows kListChanged
        // once and lists one row per quotation, and the other page hears nothing. When a newer
        // quotation arrived, Delete still removes 2 March, leaving 1, 3, 7.
        EXPECT_EQ(Closes(item), c.closesAfter);
        if (c.refused) {
            EXPECT_EQ(dialogs.messages, std::vector<std::string>{text::quotations::kListChanged});
            EXPECT_NE(page.ListVersion(), version) << "the page shows the list as it is now";
            EXPECT_EQ(page.RowCount(), static_cast<int>(c.closesAfter.size()));
            EXPECT_TRUE(listener->heard.empty());
        } else {
            EXPECT_TRUE(dialogs.messages.empty());
        }
        listener->heard.clear();
    }
}

// ---------------------------------------------------------------- one quotation by hand

TEST_F(QuotationsPageFormTest, NewEditAndDeleteReachTheDocumentAndKeepTheRightRowSelected) {
    for (int day = 1; day <= 3; ++day) Quote(item, DateTime(2021, 3, day, 20, 0, 0), day);
    QuotationsPageForm& page = Open();
    // Set after Open, so New reads this clock and proposes 10 March at 12:00, the current full
    // hour.
    clock.Set(DateTime(2021, 3, 10, 12, 34, 56));

    scripted.quotation = [](KursForm& f) {
        EXPECT_EQ(f.itemName, "Share");
        EXPECT_EQ(f.GetDateTime(), DateTime(2021, 3, 10, 12, 0, 0)) << "today at the current full hour";
        EXPECT_EQ(f.close, 0);
        f.SetDateTime(DateTime(2021, 2, 27, 18, 0, 0));
        f.close = 5;
        f.volume = 700;
        return true;
    };
    page.New();
    EXPECT_EQ(Closes(item), (std::vector<double>{5, 1, 2, 3}));
    // 27 February is the oldest of the four quotations, so its row, counting newest first, is 3.
    EXPECT_EQ(page.SelectedRow(), 3) << "the new quotation's row";
    EXPECT_EQ(page.CellText(3, QuotationsPageForm::kVolume), "700");
    EXPECT_EQ(listener->heard, std::vector<SheetChange>{SheetChange::kQuotations});

    // The newest quotation, moved to the oldest place, stays selected.
    page.SelectRow(0);
    // Row 0 is 3 March with close 3. Moved to 4 January it becomes the oldest, row 3, and the
    // selection follows it there.
    scripted.quotation = [](KursForm& f) {
        EXPECT_EQ(f.GetDateTime(), DateTime(2021, 3, 3, 20, 0, 0));
        EXPECT_EQ(f.close, 3);
        f.SetDateTime(DateTime(2021, 1, 4, 20, 0, 0));
        return true;
    };
    listener->heard.clear();
    page.Edit();
    EXPECT_EQ(Closes(item), (std::vector<double>{3, 5, 1, 2}));
    EXPECT_EQ(page.SelectedRow(), 3);
    EXPECT_EQ(listener->heard, std::vector<SheetChange>{SheetChange::kQuotations});

    // Cancel changes nothing.
    scripted.quotation = nullptr;
    // With no function set, both dialogs answer Cancel and the list stays as it was.
    page.Edit();
    page.New();
    EXPECT_EQ(Closes(item), (std::vector<double>{3, 5, 1, 2}));

    // Delete: the next older quotation takes the row; the oldest leaves none selected.
    page.SelectRow(1);
    // Rows are now 2, 1, 5, 3. Deleting row 1 (close 1) leaves close 5 in row 1. Row 2 then holds
    // close 3, the oldest, and deleting it selects nothing.
    page.Delete();
    EXPECT_EQ(Closes(item), (std::vector<double>{3, 5, 2}));
    EXPECT_EQ(page.SelectedRow(), 1);
    page.SelectRow(2);
    page.Delete();
    EXPECT_EQ(Closes(item), (std::vector<double>{5, 2}));
    EXPECT_EQ(page.SelectedRow(), -1);
    EXPECT_FALSE(page.CanEdit() || page.CanDelete() || page.CanApplyFormula());
    // Quotations remain, so DeleteAll stays enabled even with nothing selected.
    EXPECT_TRUE(page.CanDeleteAll());
}

TEST_F(QuotationsPageFormTest, AQuotationByHandJoinsTheDaysOthersUnlessIntradayIsOff) {
    // The dialog keeps its proposed moment and only sets close 2. With intraday on, the new close
    // stands beside the 9:00 close of 1; with DisableIntraday 1, only close 2 remains.
    const std::pair<int, std::vector<double>> cases[] = {{0, {1, 2}}, {1, {2}}};  // DisableIntraday, closes after
    for (const auto& [disableIntraday, closes] : cases) {
        SCOPED_TRACE(disableIntraday);
        options.DisableIntraday = disableIntraday;
        Doc().DeleteAllQuotations(item);
        Quote(item, DateTime(2021, 3, 10, 9, 0, 0), 1);
        QuotationsPageForm& page = Open();
        scripted.quotation = [](KursForm& f) {
            f.close = 2;
            return true;
        };
        page.New();
        EXPECT_EQ(Closes(item), closes);
    }
}

TEST_F(QuotationsPageFormTest, DeleteAllAsksFirst) {
    for (int day = 1; day <= 3; ++day) Quote(item, DateTime(2021, 3, day, 20, 0, 0), day);
    QuotationsPageForm& page = Open();
    // Answering No keeps all three quotations and tells the other pages nothing.
    dialogs.yesNoAnswer = false;
    page.DeleteAll();
    EXPECT_EQ(dialogs.questions, std::vector<std::string>{"Do you really want to delete all quotations?"});
    EXPECT_EQ(Closes(item).size(), 3u);
    EXPECT_TRUE(listener->heard.empty());
    dialogs.yesNoAnswer = true;
    // views.updates counts the views' refreshes, so exactly one more after Yes means a single
    // document operation.
    const size_t refreshes = views.updates.size();
    page.DeleteAll();
    EXPECT_TRUE(Closes(item).empty());
    EXPECT_EQ(views.updates.size(), refreshes + 1) << "one document operation, one refresh";
    EXPECT_EQ(listener->heard, std::vector<SheetChange>{SheetChange::kQuotations}) << "no sale at a deleted close";
    EXPECT_EQ(page.RowCount(), 0);
    EXPECT_FALSE(page.CanDeleteAll() || page.CanEdit() || page.CanApplyFormula());
}

// ---------------------------------------------------------------- many quotations at once

TEST_F(QuotationsPageFormTest, DeleteIntervalTakesTheChosenFrameInOneOperation) {
    for (int day = 1; day <= 9; ++day) Quote(item, DateTime(2021, 3, day, 20, 0, 0), day);
    QuotationsPageForm& page = Open();
    // The preset frame runs from midnight a year before the clock's 10 March 2021 to the end of
    // that day. The test narrows it to 3 to 6 March, which removes closes 3 to 6.
    scripted.interval = [](DeleteQuotationsIntervalForm& f) {
        EXPECT_EQ(f.itemName, "Share");
        EXPECT_EQ(f.start, DateTime(2020, 3, 10, 0, 0, 0));
        EXPECT_EQ(f.end, DateTime(2021, 3, 10, 23, 59, 59));
        f.start = DateTime(2021, 3, 3, 0, 0, 0);
        f.end = DateTime(2021, 3, 6, 23, 59, 59);
        return true;
    };
    const size_t refreshes = views.updates.size();
    page.DeleteInterval();
    EXPECT_EQ(Closes(item), (std::vector<double>{1, 2, 7, 8, 9}));
    EXPECT_EQ(views.updates.size(), refreshes + 1);
    EXPECT_EQ(page.RowCount(), 5);
    EXPECT_EQ(listener->heard, std::vector<SheetChange>{SheetChange::kQuotations});

    // A frame that holds one quotation's moment and nothing else.
    scripted.interval = [](DeleteQuotationsIntervalForm& f) {
        // Start and end are both 8 March 20:00; the frame includes its ends and so takes exactly
        // that quotation.
        f.start = f.end = DateTime(2021, 3, 8, 20, 0, 0);
        return true;
    };
    page.DeleteInterval();
    EXPECT_EQ(Closes(item), (std::vector<double>{1, 2, 7, 9}));
}

TEST_F(QuotationsPageFormTest, DeleteMultipleKeepsTheLatestOfEachDayOrMonth) {
    struct Case {
        int mode;
        std::vector<double> kept;
    };
    // Daily keeps 18:00 on 26 February (2), 1 March (3), 17:00 on 2 March (5) and 3 March (6).
    // Monthly keeps February's last close, 2, and March's last, 6.
    const Case cases[] = {{DeleteMultipleQuotationsForm::kDaily, {2, 3, 5, 6}},
                          {DeleteMultipleQuotationsForm::kMonthly, {2, 6}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Doc().DeleteAllQuotations(item);
        Quote(item, DateTime(2021, 2, 26, 10, 0, 0), 1);
        Quote(item, DateTime(2021, 2, 26, 18, 0, 0), 2);
        Quote(item, DateTime(2021, 3, 1, 18, 0, 0), 3);
        Quote(item, DateTime(2021, 3, 2, 9, 0, 0), 4);
        Quote(item, DateTime(2021, 3, 2, 17, 0, 0), 5);
        Quote(item, DateTime(2021, 3, 3, 17, 0, 0), 6);
        QuotationsPageForm& page = Open();
        // Expects daily as the preset on every run, then picks the case's mode.
        scripted.multiple = [&](DeleteMultipleQuotationsForm& f) {
            EXPECT_EQ(f.mode, DeleteMultipleQuotationsForm::kDaily) << "daily is the preset";
            f.mode = c.mode;
            return true;
        };
        page.DeleteMultiple();
        EXPECT_EQ(Closes(item), c.kept);
        EXPECT_EQ(page.RowCount(), static_cast<int>(c.kept.size()));
        EXPECT_EQ(listener->heard, std::vector<SheetChange>{SheetChange::kQuotations});
    }
}

// ---------------------------------------------------------------- formulas

TEST_F(QuotationsPageFormTest, FormulaFromTheOldestToTheSelectedQuotation) {
    struct Case {
        const char* name;
        std::string formula;  // "" leaves the dialog's preset
        int selectedRow;
        std::vector<double> closes;
        double units;
    };
    // Each case starts from closes 10, 20, 40 and a buy of 10 units on 1 March. x/2 up to the
    // newest gives 5, 10, 20 and 20 units. Up to row 1 (2 March) it leaves 40 alone. 1/x, with its
    // spaces trimmed, gives 0.1, 0.05, 0.025 and leaves the units at 10.
    const Case cases[] = {
        {"a split up to the newest halves the prices and doubles the units", "", -1, {5, 10, 20}, 20},
        {"up to the selected row", "x/2", 1, {5, 10, 40}, 20},
        {"an inverted rate", " 1/x ", -1, {0.1, 0.05, 0.025}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc().DeleteAllQuotations(item);
        Quote(item, DateTime(2021, 3, 1, 20, 0, 0), 10);
        Quote(item, DateTime(2021, 3, 2, 20, 0, 0), 20);
        Quote(item, DateTime(2021, 3, 3, 20, 0, 0), 40);
        Doc().DeleteAllTransactions();
        Doc().AddTransaction(item, Tx(CTransaction::kBuy, DateTime(2021, 3, 1, 20, 0, 0), 10, 10, 0));
        QuotationsPageForm& page = Open();
        page.SelectRow(c.selectedRow);
        scripted.formula = [&](ApplyFormulaForm& f) {
            EXPECT_EQ(f.formula, "x/2");
            EXPECT_EQ(f.startIndex, 0);
            // The range is given oldest first, from index 0 to 2 minus the row. Row 1 (2 March)
            // ends at index 1, and no selection ends at 2, the newest.
            EXPECT_EQ(f.endIndex, c.selectedRow < 0 ? 2 : 2 - c.selectedRow);
            EXPECT_EQ(f.Title(), "Apply formula to 'Share'");
            if (!c.formula.empty()) f.formula = c.formula;
            return true;
        };
        page.ApplyFormula();
        EXPECT_EQ(Closes(item), c.closes);
        EXPECT_EQ(Doc().GetTransactionListCopy(item).at(0).m_dUnits, c.units);
        // The selected row stays selected; without a selection, row 0 ends up selected.
        EXPECT_EQ(page.SelectedRow(), c.selectedRow < 0 ? 0 : c.selectedRow);
        // The other pages hear kQuotationsRescaled rather than kQuotations.
        EXPECT_EQ(listener->heard, std::vector<SheetChange>{SheetChange::kQuotationsRescaled});
        listener->heard.clear();
    }
}

TEST_F(QuotationsPageFormTest, ASplitsRescaledLimitsSurviveOkAndReachPagesNotShownYet) {
    Quote(item, DateTime(2021, 3, 1, 20, 0, 0), 10);
    Quote(item, DateTime(2021, 3, 2, 20, 0, 0), 20);
    Item(item).m_bWarnAbove = 1;
    Item(item).m_dWarnAbove = 30;
    Item(item).m_bWarnBelow = 1;
    Item(item).m_dWarnBelow = 8;
    // The listener stays unshown, so it learns of the split only by being filled again.
    QuotationsPageForm& page = Open(-1, kNoItem, false);
    scripted.formula = [](ApplyFormulaForm&) { return true; };  // "x/2"
    page.ApplyFormula();
    ASSERT_EQ(Closes(item), (std::vector<double>{5, 10}));
    // x/2 halves the warning limit of 30 in the values the sheet hands to pages.
    EXPECT_EQ(listener->filled.properties.limits.m_dWarnAbove, 15) << "a page shown later shows the new limit";

    // Collecting and applying the values, as OK does, turns 30 into 15 and 8 into 4, while the
    // above flag stays on.
    ApplyItemSheetValues(Doc(), item, sheet->CollectValues());  // OK
    EXPECT_EQ(Item(item).m_dWarnAbove, 15);
    EXPECT_EQ(Item(item).m_dWarnBelow, 4);
    EXPECT_EQ(Item(item).m_bWarnAbove, 1);
}

TEST_F(QuotationsPageFormTest, AFormulaThatGivesNoNumbersIsRefusedWithAMessage) {
    Quote(item, DateTime(2021, 3, 1, 20, 0, 0), 10);
    Quote(item, DateTime(2021, 3, 2, 20, 0, 0), 20);
    QuotationsPageForm& page = Open();
    // Blank text gives kWrongParameter. Text that does not read, or sqrt(x-15) with no number for
    // a close of 10, gives kUnreadableFormula with the text. None of them changes a close or
    // refreshes the views.
    const std::pair<const char*, std::string> cases[] = {
        {"   ", text::quotations::kWrongParameter},
        {"half", tw::FormatText(text::quotations::kUnreadableFormula, "half")},
        {"x/", tw::FormatText(text::quotations::kUnreadableFormula, "x/")},
        {"sqrt(x-15)", tw::FormatText(text::quotations::kUnreadableFormula, "sqrt(x-15)")},
    };
    for (const auto& [formula, message] : cases) {
        SCOPED_TRACE(formula);
        dialogs.messages.clear();
        scripted.formula = [text = formula](ApplyFormulaForm& f) {
            f.formula = text;
            return true;
        };
        const size_t refreshes = views.updates.size();
        page.ApplyFormula();
        EXPECT_EQ(dialogs.messages, std::vector<std::string>{message});
        EXPECT_EQ(Closes(item), (std::vector<double>{10, 20}));
        EXPECT_EQ(views.updates.size(), refreshes);
    }
}

// The check asks every known price of the quotations the formula would change, and no other quotation.
TEST_F(QuotationsPageFormTest, AFormulaIsCheckedOnEveryKnownPriceOfExactlyItsRange) {
    struct Case {
        const char* formula;
        int selectedRow;             // 1 is the oldest quotation alone
        double newest;               // the newer quotation's close; 0 is a close nobody knows
        std::vector<double> closes;  // after it; empty: refused
    };
    const Case cases[] = {
        {"1/(x-40)", -1, 40, {}},
        {"1/(x-40)", 1, 40, {-1.0 / 30, 40}},
        {"1/(x-10)", 1, 40, {}},
        {"1/(x-12)", 1, 40, {}},        // the oldest one's high
        {"1/x", -1, 40, {0.1, 0.025}},  // its open of 0 is not asked, and stays
        {"1/x", -1, 0, {0.1, 0}},       // nor is a close of 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.formula << ", newest close " << c.newest);
        Doc().DeleteAllQuotations(item);
        Item(item).AddOrUpdateQuotation(CKurs(DateTime(2021, 3, 1, 20, 0, 0), 10, 0, 12, 8), false);
        Quote(item, DateTime(2021, 3, 2, 20, 0, 0), c.newest);
        QuotationsPageForm& page = Open();
        page.SelectRow(c.selectedRow);
        dialogs.messages.clear();
        scripted.formula = [&](ApplyFormulaForm& f) {
            f.formula = c.formula;
            return true;
        };
        page.ApplyFormula();
        if (c.closes.empty()) {
            EXPECT_EQ(dialogs.messages,
                      std::vector<std::string>{tw::FormatText(text::quotations::kUnreadableFormula, c.formula)});
            EXPECT_EQ(Closes(item), (std::vector<double>{10, c.newest}));
            continue;
        }
        EXPECT_TRUE(dialogs.messages.empty());
        const std::vector<double> closes = Closes(item);
        ASSERT_EQ(closes.size(), 2u);
        for (size_t i = 0; i < 2; ++i) EXPECT_NEAR(closes[i], c.closes[i], 1e-12) << i;
        // The open of 0 is still 0 after 1/x: a price of 0 is neither checked nor changed.
        EXPECT_EQ(Doc().GetQuotationListCopy(item).at(0).m_dOpen, 0);
    }
}

// ---------------------------------------------------------------- another item

TEST_F(QuotationsPageFormTest, MultiplyByAnotherItemsQuotations) {
    // Each close is multiplied by the rate's latest quotation at or before its moment. 1 March
    // takes 0.5 from 28 February and gives 5; 5 March takes 0.8 from 3 March and gives 8.
    Quote(item, DateTime(2021, 3, 1, 20, 0, 0), 10);
    Quote(item, DateTime(2021, 3, 5, 20, 0, 0), 10);
    const ItemId rate = Add("usd/eur");
    Quote(rate, DateTime(2021, 2, 28, 20, 0, 0), 0.5);
    Quote(rate, DateTime(2021, 3, 3, 20, 0, 0), 0.8);
    Add("Yen");
    QuotationsPageForm& page = Open();
    page.SelectRow(1);
    scripted.multiply = [&](MultiplyQuotationsForm& f) {
        std::vector<std::string> names;
        for (const auto& e : f.Entries()) names.push_back(e.name);
        // Sorted without regard to case; never the investment history nor the item itself.
        EXPECT_EQ(names, (std::vector<std::string>{tw::LoadString(122), "usd/eur", "Yen"}));
        // The first entry is chosen when the dialog opens; Choose(1) takes usd/eur.
        EXPECT_EQ(f.ChosenIndex(), 0);
        f.Choose(1);
        return true;
    };
    page.Multiply();
    EXPECT_EQ(Closes(item), (std::vector<double>{5, 8}));
    EXPECT_EQ(page.SelectedRow(), 1) << "the row stays selected";
    EXPECT_EQ(listener->heard, std::vector<SheetChange>{SheetChange::kQuotations});
}

TEST_F(QuotationsPageFormTest, MultiplyWithNoOtherItemDoesNothing) {
    doc.reset();
    item = Add("Alone");
    Quote(item, DateTime(2021, 3, 1, 20, 0, 0), 10);
    QuotationsPageForm& page = Open();
    scripted.multiply = [](MultiplyQuotationsForm& f) {
        EXPECT_TRUE(f.Entries().empty());
        return true;
    };
    const size_t refreshes = views.updates.size();
    page.Multiply();
    // The dialog still opens once with no entries, and its OK changes no close and refreshes no
    // view.
    EXPECT_EQ(scripted.shown, 1);
    EXPECT_EQ(Closes(item), std::vector<double>{10});
    EXPECT_EQ(views.updates.size(), refreshes);
}

// ---------------------------------------------------------------- the sheet

// The dialogs name the item as the sheet names it: a name typed on the General page counts before OK.
TEST_F(QuotationsPageFormTest, TheDialogsNameTheItemAsTheSheetNamesIt) {
    Quote(item, DateTime(2021, 3, 9, 20, 0, 0), 10);
    Add("Other");  // something to multiply by
    QuotationsPageForm& page = Open();
    auto owned = std::make_unique<GeneralPageForm>(*sheet);
    GeneralPageForm& general = *owned;
    ASSERT_TRUE(sheet->AddPage(std::move(owned)));
    sheet->ShowPage(sheet->IndexOf(PageId::kGeneral));
    // The name is typed into the General page's controls and reported as changed, without pressing
    // OK.
    GeneralPageForm::Controls controls = general.ControlValues();
    controls.name = "Testco";
    general.StoreControls(controls);
    general.OnNameChanged(controls.name);

    std::vector<std::string> named;
    // Each dialog records the name it shows and answers Cancel, so none of the commands changes
    // the document.
    const auto record = [&named](const std::string& name) {
        named.push_back(name);
        return false;
    };
    scripted.quotation = [&](KursForm& f) { return record(f.itemName); };
    scripted.interval = [&](DeleteQuotationsIntervalForm& f) { return record(f.itemName); };
    scripted.formula = [&](ApplyFormulaForm& f) { return record(f.Title()); };
    scripted.multiply = [&](MultiplyQuotationsForm& f) { return record(f.itemName); };
    page.New();
    page.Edit();
    page.DeleteInterval();
    page.ApplyFormula();
    page.Multiply();
    // The formula dialog shows the name inside its title; the other dialogs show it alone.
    EXPECT_EQ(named, (std::vector<std::string>{"Testco", "Testco", "Testco", "Apply formula to 'Testco'", "Testco"}));
    EXPECT_EQ(page.ItemName(), "Testco");
    EXPECT_EQ(Doc().GetItemName(item), "Share") << "the portfolio's item is renamed by OK only";
}

TEST_F(QuotationsPageFormTest, UpdateQuotationEndsTheSheetForTheLauncherToUpdate) {
    QuotationsPageForm& page = Open();
    // UpdateQuotation asks the sheet to end with kOkThenUpdate, leaving the update to whoever
    // opened the sheet.
    page.UpdateQuotation();
    EXPECT_EQ(sheet->EndRequest(), SheetEnd::kOkThenUpdate);
}

TEST_F(QuotationsPageFormTest, TheInvestmentHistoryFollowsTransactionsOfOtherPages) {
    const ItemId history = Doc().FindInvestmentHistoryItem();
    QuotationsPageForm& page = Open(-1, history);
    EXPECT_FALSE(page.CanImport()) << "no import without the list's";
    const unsigned version = page.ListVersion();
    // A transaction added in the document and announced by another page as kTransactions makes the
    // history's page refill its list.
    Doc().AddTransaction(item, Tx(CTransaction::kBuy, DateTime(2021, 3, 1, 20, 0, 0), 10, 10, 0));
    sheet->NotifyChange(SheetChange::kTransactions, listener);
    EXPECT_NE(page.ListVersion(), version);
}

}  // namespace
