// The options sheet's widgets bound to its form: enabling, the range message that keeps the sheet open,
// the spin buttons, and what OK leaves in the form.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>

#include "shell/ui/AboutDlg.h"
#include "shell/ui/OptionsSheet.h"
#include "support/ui/UiTestSupport.h"

namespace {

// The fixture's members are built in declaration order, so each one exists before the next needs
// it: the options come before the form that is built from them, and the form and the fake dialogs
// come before the sheet that binds both.
class OptionsSheetTest : public ::testing::Test {
protected:

    // Looks up a child widget of the sheet by object name. A missing widget is recorded as a
    // non-fatal failure that carries the name, and null is returned.
    template <class T>
    T* Find(const char* name) {
        T* w = sheet.findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    QApplication& app = tw::test::TestApp();  // first: the widgets below need it
    GeneralOptions options;
    OptionsForm form{options};
    tw::test::FakeDialogs dialogs;
    COptionsSheet sheet{form, dialogs};
};

// Each controlling widget starts unchecked, so the widgets that depend on it start disabled.
// Clicking a check box or radio button enables or disables them on the spot, without any accept.
TEST_F(OptionsSheetTest, ChecksEnableTheirControls) {
    auto* autoupdate = Find<QCheckBox>("autoupdate");
    auto* only = Find<QCheckBox>("autoupdateTime");
    auto* interval = Find<QLineEdit>("updateInterval");
    auto* start = Find<QTimeEdit>("startTime");
    EXPECT_FALSE(interval->isEnabled());
    EXPECT_FALSE(only->isEnabled());
    EXPECT_FALSE(start->isEnabled());
    autoupdate->click();
    EXPECT_TRUE(interval->isEnabled());
    EXPECT_TRUE(only->isEnabled());
    EXPECT_TRUE(start->isEnabled());
    // Checking the time-only box disables both time edits again, even though automatic updating
    // stays on.
    only->click();
    EXPECT_FALSE(start->isEnabled());
    EXPECT_FALSE(Find<QTimeEdit>("endTime")->isEnabled());

    auto* address = Find<QLineEdit>("proxyAddress");
    EXPECT_FALSE(address->isEnabled());
    Find<QRadioButton>("ownProxy")->click();
    EXPECT_TRUE(address->isEnabled());
    EXPECT_TRUE(Find<QLineEdit>("proxyPort")->isEnabled());
    Find<QRadioButton>("standardProxy")->click();
    EXPECT_FALSE(address->isEnabled());
}

// A value of 501 is one above the allowed 1 to 500. The sheet must refuse to accept, report the
// range through the fake dialogs, and switch back to the page that holds the field.
TEST_F(OptionsSheetTest, OutOfRangeValueKeepsTheSheetOpen) {
    sheet.show();
    // The sheet starts on the last page, so the jump back to page 0 can be seen.
    Find<QTabWidget>("optionsTabs")->setCurrentIndex(2);
    Find<QLineEdit>("numberDownloads")->setText(QStringLiteral("501"));
    sheet.accept();
    EXPECT_NE(sheet.result(), QDialog::Accepted);
    EXPECT_TRUE(sheet.isVisible());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], "Please enter an integer between 1 and 500.");
    EXPECT_EQ(Find<QTabWidget>("optionsTabs")->currentIndex(), 0) << "the page with the value is shown";

    // With 7 in range, the second accept succeeds. The form keeps the text "7", and only ApplyTo
    // turns it into the number in the options.
    Find<QLineEdit>("numberDownloads")->setText(QStringLiteral("7"));
    Find<QCheckBox>("zipFile")->click();
    sheet.accept();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(form.numberDownloads, "7");
    EXPECT_TRUE(form.zipFile);
    form.ApplyTo(options);
    EXPECT_EQ(options.NumberDownloads, 7);
    EXPECT_EQ(options.Hour1, 9) << "untouched times stay";
    EXPECT_EQ(options.Minute2, 30);
}

// The spin buttons wrap at both ends of the range: up from 500 gives 1, and down from 1 gives 500.
TEST_F(OptionsSheetTest, SpinButtonsWrap) {
    auto* edit = Find<QLineEdit>("numberDownloads");
    edit->setText(QStringLiteral("500"));
    Find<QToolButton>("numberDownloadsUp")->click();
    EXPECT_EQ(edit->text().toStdString(), "1");
    Find<QToolButton>("numberDownloadsDown")->click();
    EXPECT_EQ(edit->text().toStdString(), "500");
}

// Checks the page titles in order and the help button of the about dialog. Screenshots of each
// page are saved only when MaybeGrab's folder is set.
TEST_F(OptionsSheetTest, PagesAsTheUserSeesThem) {
    sheet.show();
    auto* tabs = Find<QTabWidget>("optionsTabs");
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0).toStdString(), "General");
    EXPECT_EQ(tabs->tabText(1).toStdString(), "Connection");
    EXPECT_EQ(tabs->tabText(2).toStdString(), "Advanced");
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        tw::test::MaybeGrab(sheet, "options-" + tabs->tabText(i).toStdString());
    }
    CAboutDlg about(QStringLiteral("Standard set 2026"), QStringLiteral("support@tickwise.example.org"),
                    QStringLiteral("https://tickwise.example.org/"), nullptr, nullptr);
    about.show();
    tw::test::MaybeGrab(about, "about");
    EXPECT_TRUE(about.findChild<QWidget*>(QStringLiteral("helpButton")));
}

}  // namespace
