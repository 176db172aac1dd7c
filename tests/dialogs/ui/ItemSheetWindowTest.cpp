// The item sheet from the portfolio window, as a user reaches it: Enter on a row, Insert, a quotation
// added by hand, and a close of the main window while the sheet is open.
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeView>

#include "dialogs/ui/QuotationDialogs.h"
#include "dialogs/ui/SKPropertiesSheet.h"
#include "list/ui/SekuroLView.h"
#include "platform/Clock.h"
#include "shell/Options.h"
#include "shell/ui/MainFrm.h"
#include "support/FigureItems.h"
#include "support/ui/UiTestSupport.h"

namespace {

class ItemSheetWindowTest : public ::testing::Test {
protected:
    ItemSheetWindowTest() {
        tw::test::FrameWithList made = tw::test::MakeFrameWithList(doc, options, registry.Store(), dialogs);
        frame = std::move(made.frame);
        view = made.view;
        frame->resize(900, 500);
        EXPECT_TRUE(frame->OpenDocumentFile(
            tw::test::WriteFixturePortfolio(registry.Folder(), "p.tkw", {"Gold", "Silver"})));
        frame->show();
        frame->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        view->setFocus();
    }
    ~ItemSheetWindowTest() override {
        doc.SetModifiedFlag(false);
        frame.reset();
    }

    ItemId Find(const std::string& name) const {
        for (ItemId id : doc.GetItemIds())
            if (doc.GetItemName(id) == name) return id;
        return kNoItem;
    }
    // Runs `user` on the modal dialog of type T once it is open.
    template <class T>
    void WhenOpen(std::function<void(T&)> user) {
        QTimer::singleShot(0, frame.get(), [user] {
            auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            user(*dialog);
        });
    }

    QApplication& app = tw::test::TestApp();
    tw::test::ScratchRegistry registry;
    GeneralOptions options;
    tw::test::FakeDialogs dialogs;
    CSekuroDoc doc;
    std::unique_ptr<CMainFrame> frame;
    CSekuroLView* view = nullptr;  // owned by the frame
};

TEST_F(ItemSheetWindowTest, EnterOrADoubleClickOnARowOpensItsSheet) {
    view->SelectItems({Find("Silver")});
    QString title;
    WhenOpen<CSKPropertiesSheet>([&](CSKPropertiesSheet& sheet) {
        title = sheet.windowTitle();
        sheet.findChild<QLineEdit*>(QStringLiteral("symbol"))->setText(QStringLiteral("XAG"));
        sheet.findChild<QPushButton*>(QStringLiteral("ok"))->click();
    });
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(title, QStringLiteral("Properties of Silver"));
    EXPECT_EQ(doc.GetItem(Find("Silver"))->m_strSymbol, "XAG");

    WhenOpen<CSKPropertiesSheet>([&](CSKPropertiesSheet& sheet) {
        title = sheet.windowTitle();
        sheet.reject();
    });
    const QRect row = view->visualRect(view->Model().index(view->RowOf(Find("Gold")), 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(title, QStringLiteral("Properties of Gold"));
}

TEST_F(ItemSheetWindowTest, InsertOpensTheNewItemsSheetAndSelectsIt) {
    const int count = doc.GetItemCount();
    QString title;
    WhenOpen<CSKPropertiesSheet>([&](CSKPropertiesSheet& sheet) {
        title = sheet.windowTitle();
        // Typing starts in the name field.
        EXPECT_EQ(sheet.focusWidget(), sheet.findChild<QLineEdit*>(QStringLiteral("name")));
        sheet.findChild<QLineEdit*>(QStringLiteral("name"))->setText(QStringLiteral("Platinum"));
        tw::test::MaybeGrab(sheet, "new-item-sheet");
        sheet.accept();
    });
    QTest::keyClick(view, Qt::Key_Insert);
    EXPECT_EQ(title, QStringLiteral("Properties of New Item"));
    EXPECT_EQ(doc.GetItemCount(), count + 1);
    const ItemId platinum = Find("Platinum");
    ASSERT_NE(platinum, kNoItem);
    EXPECT_EQ(view->List().FocusedItem(), platinum);
    EXPECT_EQ(view->currentIndex().row(), view->RowOf(platinum));
    EXPECT_TRUE(view->selectionModel()->isRowSelected(view->RowOf(platinum), {}));

    // Cancel takes the new item away again.
    WhenOpen<CSKPropertiesSheet>([](CSKPropertiesSheet& sheet) { sheet.reject(); });
    QTest::keyClick(view, Qt::Key_Insert);
    EXPECT_EQ(doc.GetItemCount(), count + 1);
}

TEST_F(ItemSheetWindowTest, AClosingMainWindowCancelsTheSheetAndLeavesTheItem) {
    view->SelectItems({Find("Gold")});
    doc.SetModifiedFlag(true);  // the close then asks, and the test says Cancel: the portfolio stays
    WhenOpen<CSKPropertiesSheet>([&](CSKPropertiesSheet& sheet) {
        sheet.findChild<QLineEdit*>(QStringLiteral("name"))->setText(QStringLiteral("Changed"));
        frame->close();
    });
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_TRUE(tw::test::PumpUntil([&] { return !dialogs.saveQuestions.empty(); }));
    EXPECT_NE(Find("Gold"), kNoItem);
    EXPECT_EQ(Find("Changed"), kNoItem);
    EXPECT_TRUE(frame->isVisible());
}

TEST_F(ItemSheetWindowTest, AQuotationTypedByHandReachesTheList) {
    tw::test::FiguresClock noon;  // Saturday 2024-06-15 12:00
    const ItemId gold = Find("Gold");
    view->SelectItems({gold});
    WhenOpen<CDlgKurs>([](CDlgKurs& dialog) {
        auto* date = dialog.findChild<QDateEdit*>(QStringLiteral("date"));
        auto* time = dialog.findChild<QTimeEdit*>(QStringLiteral("time"));
        EXPECT_EQ(date->date(), QDate(2024, 6, 15));
        EXPECT_EQ(time->time(), QTime(12, 0, 0));
        // Another day is quoted at the evening close; back on today, the current full hour.
        date->setDate(QDate(2024, 6, 14));
        EXPECT_EQ(time->time(), QTime(20, 0, 0));
        date->setDate(QDate(2024, 6, 15));
        EXPECT_EQ(time->time(), QTime(12, 0, 0));
        dialog.findChild<QLineEdit*>(QStringLiteral("close"))->setText(QStringLiteral("abc"));
        dialog.accept();  // not a number: the dialog stays
        EXPECT_TRUE(dialog.isVisible());
        dialog.findChild<QLineEdit*>(QStringLiteral("close"))->setText(QStringLiteral("1234.5"));
        tw::test::MaybeGrab(dialog, "quotation-dialog");
        dialog.accept();
    });
    frame->ExecuteCommand(32803);
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Please enter a number."});
    EXPECT_EQ(view->Model().index(view->RowOf(gold), view->SectionOfColumn(3)).data().toString(), QStringLiteral("1234.50"));
}

// However a dialog opened from the list by its keys ends (OK, Cancel, Escape, the close box, Enter in a
// field), the keyboard is back on the list, on the row the dialog was about, also when that row moved or
// its item went while the dialog was open: the arrow keys move on from it and Enter opens the row they
// reached. Keys go where a user's would: to the widget that has the focus.
TEST_F(ItemSheetWindowTest, AfterADialogOfTheListItsArrowKeysMoveOnFromItsRow) {
    const auto press = [](QDialog& d, std::initializer_list<const char*> names) {
        for (const char* name : names)
            if (auto* button = d.findChild<QPushButton*>(QString::fromUtf8(name))) return button->click();
        ADD_FAILURE() << "no button to press";
    };
    const auto ok = [&](QDialog& d) { press(d, {"ok", "okButton"}); };
    const auto cancel = [&](QDialog& d) { press(d, {"cancel", "cancelButton"}); };
    const auto escape = [](QDialog& d) {
        d.activateWindow();
        ASSERT_TRUE(tw::test::PumpUntil([&] { return d.isActiveWindow(); }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    };
    const auto closeBox = [](QDialog& d) { d.close(); };
    const auto renamed = [](QDialog& d) {
        d.activateWindow();
        ASSERT_TRUE(tw::test::PumpUntil([&] { return d.isActiveWindow(); }));
        auto* name = d.findChild<QLineEdit*>(QStringLiteral("name"));
        name->setFocus();
        name->setText(QStringLiteral("Bronze"));
        QTest::keyClick(name, Qt::Key_Return);
    };
    const auto goneMeanwhile = [this](QDialog& d) {
        doc.DeleteItem(qobject_cast<CSKPropertiesSheet*>(&d)->Form().Item());
        d.reject();
    };
    struct Case {
        const char* what;
        const char* start;  // the item whose row has the keyboard before
        Qt::Key key;        // with the modifiers, opens the dialog from the list
        Qt::KeyboardModifiers modifiers;
        std::function<void(QDialog&)> end;
        const char* row;  // the item whose row has the keyboard afterwards
    };
    const Case cases[] = {
        {"sheet, OK", "Silver", Qt::Key_Return, Qt::NoModifier, ok, "Silver"},
        {"sheet, Cancel", "Silver", Qt::Key_Return, Qt::NoModifier, cancel, "Silver"},
        {"sheet, Escape", "Silver", Qt::Key_Return, Qt::NoModifier, escape, "Silver"},
        {"sheet, close box", "Silver", Qt::Key_Return, Qt::NoModifier, closeBox, "Silver"},
        {"transactions, Escape", "Silver", Qt::Key_I, Qt::ControlModifier, escape, "Silver"},
        {"quotation by hand, Cancel", "Silver", Qt::Key_M, Qt::ControlModifier, cancel, "Silver"},
        {"update for a date, Escape", "Silver", Qt::Key_D, Qt::ControlModifier, escape, "Silver"},
        {"new item, Cancel", "Silver", Qt::Key_Insert, Qt::NoModifier, cancel, "Silver"},
        {"sheet, renamed and Enter in the name", "Silver", Qt::Key_Return, Qt::NoModifier, renamed, "Bronze"},
        {"sheet, item deleted meanwhile", "Bronze", Qt::Key_Return, Qt::NoModifier, goneMeanwhile, "Gold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with the keyboard on the list, whatever the case before left.
        frame->activateWindow();
        ASSERT_TRUE(tw::test::PumpUntil([&] { return frame->isActiveWindow(); }));
        view->SelectItems({Find(c.start)});
        view->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), view);

        bool ended = false;
        QTimer::singleShot(0, frame.get(), [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            c.end(*dialog);
            ended = true;
        });
        QTest::keyClick(view, c.key, c.modifiers);
        ASSERT_TRUE(ended);
        if (!tw::test::PumpUntil([&] { return QApplication::focusWidget() == view; }, std::chrono::seconds(5))) {
            QWidget* focused = QApplication::focusWidget();
            ADD_FAILURE() << "the keyboard is on " << (focused ? focused->metaObject()->className() : "nothing");
            continue;
        }
        const int row = view->RowOf(Find(c.row));
        ASSERT_GE(row, 0);
        EXPECT_EQ(view->currentIndex().row(), row);
        EXPECT_TRUE(view->selectionModel()->isRowSelected(row, {}));

        // The arrow keys move from that row (down, or up from the last one) and Enter opens the row reached.
        const bool last = row == view->Model().rowCount() - 1;
        QTest::keyClick(QApplication::focusWidget(), last ? Qt::Key_Up : Qt::Key_Down);
        const int reached = last ? row - 1 : row + 1;
        EXPECT_EQ(view->currentIndex().row(), reached);
        QString title;
        WhenOpen<CSKPropertiesSheet>([&](CSKPropertiesSheet& sheet) {
            title = sheet.windowTitle();
            sheet.reject();
        });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(title.toStdString(), "Properties of " + view->Model().index(reached, 0).data().toString().trimmed().toStdString());
    }
}

// A name and a symbol typed on the General page, then any dialog of the Quotations page opened and left with
// Escape, the import's too, then the sheet's Cancel: the item is as it was, in the portfolio and in the list.
// The dialogs name the item as the sheet does meanwhile.
TEST_F(ItemSheetWindowTest, CancelLeavesTheItemAsItWasWhateverDialogOfTheSheetWasOpened) {
    const ItemId gold = Find("Gold");
    doc.AddQuotation(gold, CKurs(tw::DateTime(2021, 3, 1, 20, 0, 0), 1800), false, true);
    const auto escape = [](QDialog& d) {
        d.activateWindow();
        ASSERT_TRUE(tw::test::PumpUntil([&] { return d.isActiveWindow(); }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    };
    for (const char* button : {"newQuotation", "editQuotation", "deleteInterval", "deleteMultiple", "mathFormula",
                               "multiplyItems", "importHistorical"}) {
        SCOPED_TRACE(button);
        frame->activateWindow();
        ASSERT_TRUE(tw::test::PumpUntil([&] { return frame->isActiveWindow(); }));
        view->SelectItems({gold});
        view->setFocus();
        QString opened;
        WhenOpen<CSKPropertiesSheet>([&](CSKPropertiesSheet& sheet) {
            sheet.findChild<QLineEdit*>(QStringLiteral("name"))->setText(QStringLiteral("Renamed"));
            sheet.findChild<QLineEdit*>(QStringLiteral("symbol"))->setText(QStringLiteral("RNM"));
            sheet.Tabs()->setCurrentIndex(sheet.Form().IndexOf(PageId::kQuotations));
            tw::test::OnNextModal([&](QDialog& d) {
                opened = d.windowTitle();
                escape(d);
            });
            sheet.findChild<QPushButton*>(QString::fromUtf8(button))->click();
            EXPECT_EQ(doc.GetItemName(gold), "Gold") << "the name waits for OK";
            sheet.findChild<QPushButton*>(QStringLiteral("cancel"))->click();
        });
        QTest::keyClick(view, Qt::Key_Return);
        EXPECT_FALSE(opened.isEmpty()) << "the button opened its dialog";
        EXPECT_EQ(doc.GetItemName(gold), "Gold");
        EXPECT_EQ(doc.GetItem(gold)->m_strSymbol, "Gol");
        EXPECT_EQ(view->Model().index(view->RowOf(gold), 0).data().toString().trimmed().toStdString(), "Gold");
        if (std::string(button) == "importHistorical") {
            EXPECT_TRUE(opened.contains(QStringLiteral("Renamed"))) << opened.toStdString();
        }
    }
}

// A buy dated a second ahead: the Investment page's Break-even and Hypothetical Sell show the units the list
// shows, the holding now, and once the buy comes due on idle windows both show it at the same moment.
TEST_F(ItemSheetWindowTest, TheSheetAndTheListShowTheSameHoldingAsABuyComesDue) {
    tw::test::FiguresClock clock;
    const ItemId gold = Find("Gold");
    doc.AddQuotation(gold, CKurs(tw::test::DaysAgo(1), 25), false, true);
    const auto buy = [](const tw::DateTime& when, double units) {
        return CTransaction(CTransaction::kBuy, when, units, 20, 0, CTransaction::kNoRecurrence, false, tw::DateTime(), "");
    };
    doc.AddTransaction(gold, buy(tw::test::DaysAgo(60), 15));
    const tw::DateTime due = tw::test::FiguresNow().AddSeconds(1);
    doc.AddTransaction(gold, buy(due, 10));
    const auto listUnits = [&] {
        return view->Model().index(view->RowOf(gold), view->SectionOfColumn(9)).data().toString().toStdString();
    };
    ASSERT_EQ(listUnits(), "15.00");

    view->SelectItems({gold});
    std::vector<std::string> before;
    std::vector<std::string> after;
    WhenOpen<CSKPropertiesSheet>([&](CSKPropertiesSheet& sheet) {
        const std::unique_ptr<QDialog, void (*)(QDialog*)> closing(&sheet, [](QDialog* d) { d->reject(); });
        sheet.Tabs()->setCurrentIndex(sheet.Form().IndexOf(PageId::kInvestment));
        auto* list = sheet.findChild<QTreeView*>(QStringLiteral("transactions"));
        ASSERT_NE(list, nullptr);
        // The units of the Break-even and Hypothetical Sell rows and the list's, as they read now.
        const auto shown = [&] {
            const QAbstractItemModel& rows = *list->model();
            return std::vector<std::string>{rows.index(2, 3).data().toString().toStdString(),
                                            rows.index(3, 3).data().toString().toStdString(), listUnits()};
        };
        before = shown();
        auto* timer = sheet.findChild<QTimer*>(QStringLiteral("dueTimer"));
        ASSERT_NE(timer, nullptr);
        EXPECT_TRUE(timer->isActive());
        clock.Set(due);
        EXPECT_TRUE(tw::test::PumpUntil([&] { return shown() == std::vector<std::string>(3, "25.00"); },
                                        std::chrono::seconds(60)));
        after = shown();
        EXPECT_FALSE(timer->isActive()) << "nothing more is dated ahead";
        tw::test::MaybeGrab(sheet, "investment-page-buy-came-due");
    });
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(before, std::vector<std::string>(3, "15.00"));
    EXPECT_EQ(after, std::vector<std::string>(3, "25.00"));
}

TEST_F(ItemSheetWindowTest, CtrlDProposesThePreviousWeekday) {
    tw::FixedClock monday(tw::DateTime(2024, 6, 10, 10, 30, 0));
    tw::SetClockForTesting(&monday);
    view->SelectItems({Find("Gold")});
    QDate date;
    QTime time;
    WhenOpen<CDlgUpdateQuotationOn>([&](CDlgUpdateQuotationOn& dialog) {
        date = dialog.findChild<QDateEdit*>(QStringLiteral("date"))->date();
        time = dialog.findChild<QTimeEdit*>(QStringLiteral("time"))->time();
        tw::test::MaybeGrab(dialog, "update-date-dialog");
        dialog.reject();
    });
    QTest::keyClick(view, Qt::Key_D, Qt::ControlModifier);
    tw::SetClockForTesting(nullptr);
    EXPECT_EQ(date, QDate(2024, 6, 7));
    EXPECT_EQ(time, QTime(20, 0, 0));
}

}  // namespace

