// The Quotations page in the real sheet on the offscreen platform, and the quotation dialogs: the list and
// its buttons, keys, a button through its real dialog, the historical import from the page, and each
// dialog's controls handing their values to its form.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <optional>
#include <utility>

#include "dialogs/ui/QuotationDialogs.h"
#include "dialogs/ui/SKKursPropPage.h"
#include "dialogs/ui/SKPropertiesSheet.h"
#include "retrieval/ui/DlgImportQuotationsInterval.h"
#include "retrieval/ui/DlgImportSource.h"
#include "platform/TempFiles.h"
#include "support/DocumentFakes.h"
#include "support/ScriptedImport.h"
#include "support/ui/UiTestSupport.h"

namespace {

using tw::DateTime;

// Acts on the modal dialog that the next step opens, once its loop runs.
void OnNextDialog(std::function<void(QDialog&)> act) {
    // A zero-time single shot fires from the first event loop that runs, which is the modal
    // dialog's own loop, so activeModalWidget is the dialog the next step opened. If no modal
    // dialog is open, the ASSERT only leaves the lambda and act is not called.
    QTimer::singleShot(0, [act = std::move(act)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
}

// Saves the dialog as it shows, and once more in a dark palette.
void GrabLightAndDark(QWidget& w, const std::string& name) {
    // Shown and given events first, so the grab has a laid-out and painted widget.
    w.show();
    QApplication::processEvents();
    tw::test::MaybeGrab(w, name);
    const QPalette light = w.palette();
    w.setPalette(tw::test::DarkPalette());
    QApplication::processEvents();
    tw::test::MaybeGrab(w, name + "-dark");
    // The light palette is put back, so later checks and grabs do not see the dark one.
    w.setPalette(light);
}

using tw::test::Child;

// Builds one item, "Share" (SHR), with four quotations, and opens the sheet through Open, which
// each test calls with its own start page and row.
class SKKursPropPageTest : public tw::test::DocumentFixture {
protected:
    SKKursPropPageTest() {
        // Files the page writes go to the scratch folder; the destructor sets the base back to
        // empty.
        tw::SetTempBaseForTesting(temp.Path());
        Doc().OnNewDocument();
        auto share = std::make_unique<CSekuro>();
        share->m_strName = "Share";
        share->m_strSymbol = "SHR";
        item = Doc().AppendItem(std::move(share));
        // Closes 10, 30, 20 and 40 on 1 to 4 March 2021 at 20:00. The list shows them newest
        // first, so row 0 holds 40 and row 3 holds 1 March.
        const double closes[] = {10, 30, 20, 40};
        for (int day = 1; day <= 4; ++day) Quote(DateTime(2021, 3, day, 20, 0, 0), closes[day - 1]);
    }
    ~SKKursPropPageTest() override {
        // The sheet goes before the form it works on, and the import goes after both. Download
        // threads are stopped before the temporary folder is released.
        sheet.reset();
        form.reset();
        import.reset();
        Doc().StopDownloadThreads();
        tw::SetTempBaseForTesting("");
    }

    // Writes straight to the stored item, so the quotation is there before the next Open reads the
    // item.
    void Quote(const DateTime& when, double close) { Item(item).AddOrUpdateQuotation(CKurs(when, close), false); }

    // import may be null; the sheet then leaves the import button off, as the first test checks.
    CSKPropertiesSheet& Open(PageId start = PageId::kQuotations, int selectRow = -1) {
        sheet.reset();  // the sheet lets go of its form when it goes
        // The form reads the item's current values, so quotations added between Opens show up in
        // the new sheet.
        form = std::make_unique<ItemSheetForm>(ItemSheetContext{&Doc(), item, ItemKind::kOrdinary, selectRow, import.get()},
                                               ReadItemSheetValues(Item(item)), start);
        sheet = std::make_unique<CSKPropertiesSheet>(*form, &dialogs);
        // A fixed size, so column widths and grabs do not depend on the size hint.
        sheet->resize(760, 480);
        return *sheet;
    }
    CSKKursPropPage& Page() {
        auto* page = sheet->findChild<CSKKursPropPage*>(QStringLiteral("quotationsPage"));
        EXPECT_NE(page, nullptr);
        return *page;
    }
    QTreeView& List() { return *Child<QTreeView>(*sheet, "quotations"); }
    QPushButton& Button(const char* name) { return *Child<QPushButton>(*sheet, name); }
    // The display text of a cell, as the list formats it.
    QString Cell(int row, int column) { return List().model()->index(row, column).data().toString(); }
    // The row of the first selected row, or -1 when nothing is selected.
    int SelectedRow() {
        const QModelIndexList rows = List().selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.front().row();
    }

    QApplication& app = tw::test::TestApp();
    tw::test::ScratchRegistry registry;
    tw::test::ScratchFolder temp;
    tw::test::FakeDialogs dialogs;
    ItemId item = kNoItem;
    std::unique_ptr<CHistoricalImport> import;
    std::unique_ptr<ItemSheetForm> form;
    std::unique_ptr<CSKPropertiesSheet> sheet;
};

TEST_F(SKKursPropPageTest, ListsNewestFirstWithItsButtonsNamedAndEnabledBySelection) {
    // The row is an index into the oldest-first store. Index 1 of 4 is the 2 March quotation,
    // which sits at row 4 - 1 - 1 = 2 of the newest-first list.
    Open(PageId::kQuotations, 1);
    EXPECT_EQ(sheet->Tabs()->tabText(sheet->Tabs()->currentIndex()), QStringLiteral("Quotations"));
    ASSERT_EQ(List().model()->rowCount(), 4);
    EXPECT_EQ(Cell(0, 1), QStringLiteral("40.0000"));
    EXPECT_EQ(Cell(3, 0), QStringLiteral("Mon Mar  1 20:00:00 2021"));
    const QStringList headings = {"Date", "Last/Close", "Open", "Low", "High", "Volume"};
    for (int c = 0; c < 6; ++c) EXPECT_EQ(List().model()->headerData(c, Qt::Horizontal).toString(), headings[c]);
    EXPECT_EQ(SelectedRow(), 2) << "the quotation the opener named (index 1)";
    // The column must fit the widest date plus a pair of parentheses.
    EXPECT_GE(List().columnWidth(0), List().fontMetrics().horizontalAdvance(QStringLiteral("(") + Cell(0, 0) + ")"))
        << "the date is not cut";
    // Row 0 (40 after 20) is dark green, and row 1 (20 after 30) is dark red, as checked further
    // down.
    EXPECT_EQ(List().model()->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 100, 0));
    // At the least size the sheet opens with, every column is in view.
    sheet->resize(sheet->sizeHint());
    sheet->show();
    QApplication::processEvents();
    EXPECT_LE(List().header()->length(), List().viewport()->width());
    sheet->resize(760, 480);

    for (const char* name : {"newQuotation", "editQuotation", "deleteQuotation", "deleteInterval", "deleteMultiple",
                             "deleteAll", "updateQuotation", "importHistorical", "mathFormula", "multiplyItems"}) {
        // Each button's accessible name must be set and carry no '&' mnemonic marker.
        EXPECT_FALSE(Button(name).accessibleName().isEmpty()) << name;
        EXPECT_FALSE(Button(name).accessibleName().contains(QLatin1Char('&'))) << name;
    }
    EXPECT_TRUE(Button("editQuotation").isEnabled());
    EXPECT_FALSE(Button("importHistorical").isEnabled()) << "no import was given to the sheet";
    GrabLightAndDark(*sheet, "quotations-page");
    // With no selection, the buttons that act on one quotation turn off, while Delete all still
    // has rows to act on.
    List().selectionModel()->clear();
    EXPECT_FALSE(Button("editQuotation").isEnabled());
    EXPECT_FALSE(Button("deleteQuotation").isEnabled());
    EXPECT_FALSE(Button("mathFormula").isEnabled()) << "a formula runs up to the selected quotation";
    EXPECT_TRUE(Button("deleteAll").isEnabled());

    EXPECT_EQ(List().model()->index(1, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(180, 0, 0));
    // The colour role follows the palette, so the same row reads a different green on a dark list.
    sheet->setPalette(tw::test::DarkPalette());
    EXPECT_NE(List().model()->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 100, 0))
        << "a lighter green on a dark list";
}

TEST_F(SKKursPropPageTest, KeysDeleteAndEditTheSelectedRow) {
    Open();
    // Row 1 is the 3 March quotation (close 20). Delete removes it, leaving closes 10, 30, 40
    // oldest first, and the selection stays at row 1, now 2 March.
    List().selectionModel()->setCurrentIndex(List().model()->index(1, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&List(), &del);
    EXPECT_EQ(DocumentFixture::Closes(Doc().GetQuotationListCopy(item)), (std::vector<double>{10, 30, 40}));
    EXPECT_EQ(SelectedRow(), 1) << "the next older quotation";

    // Queued before the Enter key, because Enter opens the edit dialog modally and sendEvent
    // returns only once it closes. Close 25 replaces 30, so the store becomes 10, 25, 40.
    OnNextDialog([](QDialog& d) {
        Child<QLineEdit>(d, "close")->setText(QStringLiteral("25"));
        d.accept();
    });
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&List(), &enter);
    EXPECT_EQ(DocumentFixture::Closes(Doc().GetQuotationListCopy(item)), (std::vector<double>{10, 25, 40}));
    EXPECT_EQ(Cell(1, 1), QStringLiteral("25.0000"));
    // Either the sheet is still shown, or it never ended with Accepted.
    EXPECT_TRUE(sheet->isVisible() || !sheet->result()) << "Enter on the list does not end the sheet";
}

// An existing quotation of a past day at 23:00, opened by Edit: the dialog opens in its date field, and
// Enter there or in any other field presses OK and stores the quotation as it was. (The date field reports
// the day it holds again on Enter, which is no day picked.)
TEST_F(SKKursPropPageTest, EnterInAnyFieldStoresAnEditedQuotationAsItWas) {
    // All fields are set, with a close that has more digits than the list shows, so any field the
    // dialog rounds or resets would show as a mismatch. At 5 March this quotation is newest: row 0
    // in the list and back() in the store.
    const CKurs late(DateTime(2021, 3, 5, 23, 0, 0), 50.123456789, 49.5, 51.25, 48.75, 12345);
    Item(item).AddOrUpdateQuotation(late, false);
    Open();
    sheet->show();
    for (const char* field : {"date", "time", "close", "open", "volume", "low", "high"}) {
        SCOPED_TRACE(field);
        // Reselected on every round, so each Edit opens the same quotation.
        List().selectionModel()->setCurrentIndex(List().model()->index(0, 0),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QString openedIn;
        bool closed = false;
        OnNextDialog([&](QDialog& d) {
            d.activateWindow();
            ASSERT_TRUE(tw::test::PumpUntil([&] { return d.isActiveWindow(); }));
            // Walks up from the focused widget, past children whose names start with "qt_", to the
            // first named ancestor, which is the dialog's own field.
            for (QWidget* w = QApplication::focusWidget(); w != nullptr && openedIn.isEmpty(); w = w->parentWidget())
                if (!w->objectName().startsWith(QStringLiteral("qt_"))) openedIn = w->objectName();
            Child<QWidget>(d, field)->setFocus(Qt::TabFocusReason);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            // The dialog counts as closed if Enter hid it. Otherwise it is rejected, so the modal
            // loop ends and click returns.
            closed = !d.isVisible();
            if (!closed) d.reject();
        });
        Button("editQuotation").click();
        EXPECT_EQ(openedIn, QStringLiteral("date"));
        EXPECT_TRUE(closed) << "Enter presses OK";
        const std::vector<CKurs> stored = Doc().GetQuotationListCopy(item);
        // Five quotations mean the edit replaced the quotation in place and added no copy.
        ASSERT_EQ(stored.size(), 5u);
        const CKurs& kept = stored.back();
        EXPECT_EQ(kept.m_date.Format("%F %T"), "2021-03-05 23:00:00");
        EXPECT_EQ(kept.m_dClose, late.m_dClose);
        EXPECT_EQ(kept.m_dOpen, late.m_dOpen);
        EXPECT_EQ(kept.m_dHigh, late.m_dHigh);
        EXPECT_EQ(kept.m_dLow, late.m_dLow);
        EXPECT_EQ(kept.m_dVolume, late.m_dVolume);
        EXPECT_EQ(Cell(0, 0).toStdString(), "Fri Mar  5 23:00:00 2021");
    }
}

// Edit, the day changed and changed back by keyboard (Up then Down, or the day typed over itself, which
// passes through day 1), Enter: the quotation keeps its time. Only another day moves the time.
TEST_F(SKKursPropPageTest, ADayChangedAndChangedBackKeepsTheQuotationsTime) {
    using tw::test::DayRoundTrip;
    // On 11 February at 17:30, this quotation is the oldest, so it sits in the last row and at
    // front() of the store.
    Quote(DateTime(2021, 2, 11, 17, 30, 0), 5);
    Open();
    sheet->show();
    const std::pair<std::optional<DayRoundTrip>, const char*> cases[] = {
        {DayRoundTrip::kUpThenDown, "2021-02-11 17:30:00"},
        {DayRoundTrip::kTypedOverItself, "2021-02-11 17:30:00"},
        {std::nullopt, "2021-02-12 20:00:00"},  // Up alone
    };
    for (const auto& [how, stored] : cases) {
        SCOPED_TRACE(stored);
        // Still the last row in the third round: after moving to 12 February, the quotation is
        // older than every March quotation.
        const int oldest = List().model()->rowCount() - 1;
        List().selectionModel()->setCurrentIndex(List().model()->index(oldest, 0),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        bool closed = false;
        OnNextDialog([&](QDialog& d) {
            d.activateWindow();
            ASSERT_TRUE(tw::test::PumpUntil([&] { return d.isActiveWindow(); }));
            auto* date = Child<QDateEdit>(d, "date");
            date->setFocus(Qt::TabFocusReason);
            if (how) {
                tw::test::ChangeDayAndBack(*date, *how);
            } else {
                // Up alone steps the day to 12 February, and the expected time in that case
                // becomes 20:00.
                date->setSelectedSection(QDateTimeEdit::DaySection);
                QTest::keyClick(date, Qt::Key_Up);
            }
            QTest::keyClick(date, Qt::Key_Return);
            closed = !d.isVisible();
            if (!closed) d.reject();
        });
        Button("editQuotation").click();
        EXPECT_TRUE(closed) << "Enter presses OK";
        // front() is the oldest stored quotation, which is the one this loop edits.
        EXPECT_EQ(Doc().GetQuotationListCopy(item).front().m_date.Format("%F %T"), stored);
    }
}

// The page's interval dialogs, whose fields hold days only: each of their days changed and changed back by
// keyboard keeps the time of day the opener gave, to the second.
TEST_F(SKKursPropPageTest, TheIntervalDialogsKeepTheirTimesThroughADayChangedAndBack) {
    using tw::test::DayRoundTrip;
    // A start at midnight and an end with seconds, so any change to the time of day shows in the
    // formatted strings.
    const DateTime from(2021, 2, 11, 0, 0, 0);
    const DateTime to(2021, 3, 10, 14, 30, 25);
    DeleteQuotationsIntervalForm interval;
    ImportSourceForm source;
    // Builds the dialog, shows it, changes the day and back with the keys, and presses Enter. It
    // returns the dialog so the caller can read values that live only on the dialog.
    const auto edited = [&](std::function<std::unique_ptr<QDialog>()> make, const char* field, DayRoundTrip how) {
        std::unique_ptr<QDialog> d = make();
        d->show();
        auto* date = Child<QDateEdit>(*d, field);
        date->setFocus(Qt::TabFocusReason);
        tw::test::ChangeDayAndBack(*date, how);
        QTest::keyClick(date, Qt::Key_Return);
        EXPECT_EQ(d->result(), QDialog::Accepted) << field;
        return d;
    };
    for (const DayRoundTrip how : {DayRoundTrip::kUpThenDown, DayRoundTrip::kTypedOverItself}) {
        for (const char* field : {"from", "to"}) {
            // Reset each round, because an accepted dialog writes its dates back into the form.
            interval.start = from;
            interval.end = to;
            edited([&] { return std::make_unique<CDlgDeleteQuotationsInterval>(interval); }, field, how);
            EXPECT_EQ(interval.start.Format("%F %T") + " " + interval.end.Format("%F %T"),
                      "2021-02-11 00:00:00 2021-03-10 14:30:25");
        }
        for (const char* field : {"beginDate", "endDate"}) {
            source.m_begin = from;
            source.m_end = to;
            edited([&] { return std::make_unique<CDlgImportSource>(source, nullptr); }, field, how);
            EXPECT_EQ(source.m_begin.Format("%F %T") + " " + source.m_end.Format("%F %T"),
                      "2021-02-11 00:00:00 2021-03-10 14:30:25");
            // This dialog takes its range as arguments and gives it back through Begin and End,
            // not through a form.
            std::unique_ptr<QDialog> d = edited(
                [&] {
                    return std::make_unique<DlgImportQuotationsInterval>(
                        IImportRangeDialog::Request{"Share", "2 quotations found:", "..."}, from, to, nullptr);
                },
                field, how);
            // The factory returns a QDialog, so the concrete type is restored to reach Begin and
            // End.
            const auto& found = static_cast<DlgImportQuotationsInterval&>(*d);
            EXPECT_EQ(found.Begin().Format("%F %T") + " " + found.End().Format("%F %T"),
                      "2021-02-11 00:00:00 2021-03-10 14:30:25");
        }
    }
}

TEST_F(SKKursPropPageTest, MathFormulaThroughItsDialog) {
    Open();
    OnNextDialog([](QDialog& d) {
        auto* formula = Child<QComboBox>(d, "formula");
        EXPECT_EQ(formula->currentText(), QStringLiteral("x/2"));
        EXPECT_EQ(formula->count(), 7);
        EXPECT_EQ(Child<QComboBox>(d, "start")->currentIndex(), 0);
        // End index 3 is the last of four in the oldest-first store, which is 4 March.
        EXPECT_EQ(Child<QComboBox>(d, "end")->currentIndex(), 3) << "the selected (newest) quotation";
        EXPECT_EQ(Child<QComboBox>(d, "end")->currentText(), QStringLiteral("Thu Mar  4 20:00:00 2021   40.0000"));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Apply formula to 'Share'"));
        GrabLightAndDark(d, "formula-dialog");
        // End index 2 with x*2 doubles the closes at indices 0 to 2 (10, 30, 20 → 20, 60, 40) and
        // leaves index 3 at 40. List row 1 is index 2, so it shows 40.0000.
        Child<QComboBox>(d, "end")->setCurrentIndex(2);
        formula->setEditText(QStringLiteral("x*2"));
        d.accept();
    });
    Button("mathFormula").click();
    EXPECT_EQ(DocumentFixture::Closes(Doc().GetQuotationListCopy(item)), (std::vector<double>{20, 60, 40, 40}));
    EXPECT_EQ(Cell(1, 1), QStringLiteral("40.0000"));
}

TEST_F(SKKursPropPageTest, ImportHistoricalFromThePageFillsItsList) {
    import = std::make_unique<CHistoricalImport>(Doc());
    // Scripted dialogs stand in for the import's source and range dialogs. Each scripted step is
    // used up as it runs, so both lists are empty at the end.
    tw::test::ScriptedImportDialogs importDialogs;
    import->SetDialogs(&importDialogs);
    import->SetInitialChoices(DateTime(2021, 3, 10, 12, 0, 0));
    import->ImportPage().m_strDataFormat = "[&year]-[&month]-[&day];[&quotation_close]";
    const std::string file = temp.File("history.csv");
    // Two closes on 20 and 21 February. Being older than every March quotation, they land in the
    // last two rows of six: 7.5 at row 5 and 8.5 at row 4.
    tw::test::WriteFileText(file, "2021-02-20;7.5\n2021-02-21;8.5\n");
    std::string symbolSeen;
    // Records the symbol the import's source form carries, then hands it the local file.
    importDialogs.sources = {[&](ImportSourceForm& f) {
        symbolSeen = f.m_strSymbol;
        return tw::test::ScriptedImportDialogs::LocalFile(file, true)(f);
    }};
    importDialogs.imports = {importDialogs.LoadAndGoOn()};

    // The name and symbol as the user typed them on the General page go with the import; the item takes them
    // only with OK, while the quotations imported are the item's at once.
    Open(PageId::kGeneral);
    Child<QLineEdit>(*sheet, "name")->setText(QStringLiteral("Shares Inc"));
    Child<QLineEdit>(*sheet, "symbol")->setText(QStringLiteral("SHR.X"));
    // Switches tabs by the form's index for the page, not by a fixed tab number.
    sheet->Tabs()->setCurrentIndex(sheet->Form().IndexOf(PageId::kQuotations));
    ASSERT_TRUE(Button("importHistorical").isEnabled());
    Button("importHistorical").click();

    // The import sees the symbol typed on the General page, not the stored "SHR".
    EXPECT_EQ(symbolSeen, "SHR.X");
    ASSERT_EQ(importDialogs.titles.size(), 1u);
    EXPECT_NE(importDialogs.titles[0].find("Shares Inc"), std::string::npos) << importDialogs.titles[0];
    EXPECT_EQ(List().model()->rowCount(), 6);
    EXPECT_EQ(Cell(5, 1), QStringLiteral("7.5000"));
    EXPECT_EQ(Cell(4, 1), QStringLiteral("8.5000"));
    EXPECT_TRUE(importDialogs.sources.empty() && importDialogs.imports.empty());
    // The name and symbol are unchanged in the portfolio because OK was not pressed. The six
    // quotations are already stored.
    EXPECT_EQ(Doc().GetItemName(item), "Share");
    EXPECT_EQ(Item(item).m_strSymbol, "SHR");
    EXPECT_EQ(Doc().GetQuotationListCopy(item).size(), 6u);
}

// A name typed on the General page is the item's name in every dialog of the page before OK, as the sheet's
// title shows it; the portfolio keeps the old name until then.
TEST_F(SKKursPropPageTest, TheDialogsNameTheItemAsTheSheetNamesIt) {
    Open(PageId::kGeneral);
    sheet->show();
    auto* name = Child<QLineEdit>(*sheet, "name");
    // Typed by keys after selectAll, so the typing replaces "Share" through the line edit's own
    // editing.
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Shares Inc"));
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Properties of Shares Inc"));
    sheet->Tabs()->setCurrentIndex(sheet->Form().IndexOf(PageId::kQuotations));

    struct Case {
        const char* button;
        std::string shown;  // the dialog's label beside "Item:" or "Of:", or its title
    };
    const Case cases[] = {
        {"newQuotation", "Shares Inc"},
        {"editQuotation", "Shares Inc"},
        {"deleteInterval", "Shares Inc"},
        {"mathFormula", "Apply formula to 'Shares Inc'"},
        {"multiplyItems", "Shares Inc"},
    };
    for (const Case& c : cases) {
        std::string shown;
        OnNextDialog([&](QDialog& d) {
            // A dialog with an itemName label is judged by its label. Any other dialog is judged
            // by its title.
            auto* label = d.findChild<QLabel*>(QStringLiteral("itemName"));
            shown = (label != nullptr ? label->text() : d.windowTitle()).toStdString();
            tw::test::MaybeGrab(d, std::string("renamed-item-") + c.button);
            if (label != nullptr) {
                // A screen reader gets the same name through the label's accessible description.
                EXPECT_EQ(label->accessibleDescription().toStdString(), c.shown) << c.button;
            }
            // Rejected, so no dialog changes the quotations between cases.
            d.reject();
        });
        Button(c.button).click();
        EXPECT_EQ(shown, c.shown) << c.button;
    }
    EXPECT_EQ(Doc().GetItemName(item), "Share");
    sheet->hide();
}

// ---------------------------------------------------------------- the dialogs alone

TEST_F(SKKursPropPageTest, EachDialogHandsItsControlsToItsForm) {
    {
        DeleteQuotationsIntervalForm f;
        f.itemName = "Share";
        // A default frame around 10 March 2021 gives a "from" day of 10 March 2020, one year
        // earlier.
        f.SetDefaultFrame(DateTime(2021, 3, 10, 12, 0, 0));
        CDlgDeleteQuotationsInterval d(f);
        EXPECT_EQ(Child<QLabel>(d, "itemName")->text(), QStringLiteral("Share"));
        EXPECT_EQ(Child<QDateEdit>(d, "from")->date(), QDate(2020, 3, 10));
        Child<QDateEdit>(d, "from")->setDate(QDate(2021, 3, 2));
        Child<QDateEdit>(d, "to")->setDate(QDate(2021, 3, 3));
        GrabLightAndDark(d, "delete-interval-dialog");
        d.accept();
        // The start takes midnight and the end takes 23:59:59, so the days chosen are covered in
        // full.
        EXPECT_EQ(f.start, DateTime(2021, 3, 2, 0, 0, 0));
        EXPECT_EQ(f.end, DateTime(2021, 3, 3, 23, 59, 59)) << "the end keeps its time of day";
    }
    {
        DeleteMultipleQuotationsForm f;
        CDlgDeleteMultipleQuotations d(f);
        // Daily is the preselected mode. Clicking Monthly must reach the form's mode on accept.
        EXPECT_TRUE(Child<QRadioButton>(d, "daily")->isChecked());
        Child<QRadioButton>(d, "monthly")->click();
        GrabLightAndDark(d, "delete-multiple-dialog");
        d.accept();
        EXPECT_EQ(f.mode, DeleteMultipleQuotationsForm::kMonthly);
    }
    {
        MultiplyQuotationsForm f;
        f.itemName = "Share";
        f.ownItem = item;
        // Fill lists the portfolio's candidates. Here that is only the cash account, which accept
        // hands back through Chosen.
        f.Fill(Doc());
        CDlgMultiplyQuotations d(f);
        auto* items = Child<QComboBox>(d, "items");
        ASSERT_EQ(items->count(), 1) << "only the cash account besides the item and the investment history";
        GrabLightAndDark(d, "multiply-dialog");
        d.accept();
        EXPECT_EQ(f.Chosen(), Doc().FindCashAccountItem());
    }
    {
        // A long list costs nothing until it is opened: the range lists format only what they show.
        std::vector<CKurs> many;
        // 100000 quotations a tenth of a day apart. endIndex 99999 points at the newest.
        for (int i = 0; i < 100000; ++i) many.emplace_back(DateTime(2000, 1, 1).AddDays(i * 0.1), i);
        ApplyFormulaForm f("Share", &many);
        f.endIndex = 99999;
        CDlgFormula d(f);
        d.show();
        auto* until = Child<QComboBox>(d, "end");
        EXPECT_EQ(until->count(), 100000);
        until->showPopup();
        EXPECT_TRUE(until->view()->isVisible());
        // The open popup starts at the form's end index, the last row.
        EXPECT_EQ(until->view()->currentIndex().row(), 99999);
        tw::test::MaybeGrab(*until->view()->window(), "formula-range-list");
        until->hidePopup();
        d.accept();
        // The formula was not changed, so the form keeps the default x/2.
        EXPECT_EQ(f.formula, "x/2");
        EXPECT_EQ(f.endIndex, 99999);
    }
}

}  // namespace
