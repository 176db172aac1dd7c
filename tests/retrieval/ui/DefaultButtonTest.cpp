// Enter in a field presses the window's default button, also after the focus passed over the buttons (Tab
// through the row, a click on a button): it never cancels the window. A case per way the windows build their
// buttons: the shared OK/Cancel row, and a default button inside a group box.
#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>
#include <string>

#include "platform/ThreadRegistry.h"
#include "retrieval/ui/DlgImportQuotationsInterval.h"
#include "retrieval/ui/DlgRegExpSearch.h"
#include "support/ui/UiTestSupport.h"

namespace {

using tw::test::Child;
using tw::test::PumpUntil;

class DefaultButtonTest : public ::testing::Test {
protected:
    DefaultButtonTest() { tw::test::TestApp(); }

    tw::test::ScratchFolder dir;
    tw::test::FakeDialogs dialogs;
    tw::ThreadRegistry threads;
};

TEST_F(DefaultButtonTest, EnterInAFieldPressesTheDefaultButtonAfterTheFocusPassedOverTheButtons) {
    const std::string page = dir.File("page.txt");
    tw::test::WriteFileText(page, "Price: 12,50");
    const auto searchEnded = [](QDialog& d) {
        return Child<QPushButton>(d, "searchButton")->text() == QStringLiteral("Search");
    };
    struct Case {
        const char* dialog;
        std::function<std::unique_ptr<QDialog>()> make;
        const char* field;
        const char* button;  // the default, which Enter presses
        // Whether the window is done with what it does by itself once shown, or after Enter.
        std::function<bool(QDialog&)> settled;
    };
    const Case cases[] = {
        {"found quotations",
         [] {
             return std::make_unique<DlgImportQuotationsInterval>(
                 IImportRangeDialog::Request{"BASF", "2 quotations found:", "..."}, tw::DateTime(2021, 1, 1),
                 tw::DateTime(2021, 3, 15), nullptr);
         },
         "endDate", "okButton", [](QDialog&) { return true; }},
        {"regular expression test",
         [&] {
             auto dialog = std::make_unique<CDlgRegExpSearch>(threads, nullptr, &dialogs);
             dialog->Form().m_strFiles = {page, page, page};
             dialog->Form().m_strRegExp = "Price: [&quotation_close]";
             return dialog;
         },
         "ruleEdit", "searchButton", searchEnded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        std::unique_ptr<QDialog> dialog = c.make();
        int pressed = 0;
        bool cancelled = false;
        QObject::connect(Child<QPushButton>(*dialog, c.button), &QPushButton::clicked, [&] { ++pressed; });
        QObject::connect(dialog.get(), &QDialog::rejected, [&] { cancelled = true; });
        dialog->show();
        dialog->activateWindow();
        ASSERT_TRUE(PumpUntil([&] { return dialog->isActiveWindow() && c.settled(*dialog); }));

        auto* field = Child<QWidget>(*dialog, c.field);
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (!button->isVisible() || !button->isEnabled()) continue;
            button->setFocus(Qt::TabFocusReason);
            field->setFocus(Qt::BacktabFocusReason);
        }
        ASSERT_EQ(QApplication::focusWidget(), field);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(pressed, 1);
        EXPECT_FALSE(cancelled);
        ASSERT_TRUE(PumpUntil([&] { return c.settled(*dialog); }));
    }
}

}  // namespace
