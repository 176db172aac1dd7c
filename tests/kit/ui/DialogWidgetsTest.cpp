// The keys of the dialogs' buttons and where a dialog opens, on small windows of their own: a default button
// the dialog chooses while a focused button holds the lent one, and the first input of a window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "kit/ui/DialogWidgets.h"
#include "support/ui/UiTestSupport.h"

namespace {

using tw::test::PumpUntil;

class DialogWidgetsTest : public ::testing::Test {
protected:
    DialogWidgetsTest() { tw::test::TestApp(); }

    // Shows `dialog` as the active window.
    static void Show(QDialog& dialog) {
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(PumpUntil([&] { return dialog.isActiveWindow(); }));
    }
};

// A dialog that goes on to another step makes another button its default while the focus is on a button
// that holds the lent one: once the focus leaves that button, the dialog's choice stands, and Enter in a
// field presses it, not the default it had before.
TEST_F(DialogWidgetsTest, ADefaultTheDialogChoosesWhileAButtonHoldsTheLentOneStands) {
    for (const bool toField : {true, false}) {
        SCOPED_TRACE(toField ? "the focus goes to a field" : "the focus goes to another button");
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        auto* field = new QLineEdit;
        QPushButton* action = NewActionButton("&Delete...", "action", nullptr);
        QPushButton* other = NewActionButton("&Help", "other", nullptr);
        auto* start = new QPushButton(QStringLiteral("Start"));
        auto* next = new QPushButton(QStringLiteral("Next >"));
        for (QWidget* w : std::vector<QWidget*>{field, action, other, start, next}) layout->addWidget(w);
        MakeDefaultButton(*start);
        std::vector<std::string> pressed;
        for (QPushButton* b : {action, other, start, next})
            QObject::connect(b, &QPushButton::clicked, [&pressed, b] { pressed.push_back(b->text().toStdString()); });
        Show(dialog);

        action->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(action->isDefault()) << "the focused button holds the lent default";
        next->setDefault(true);
        EXPECT_FALSE(start->isDefault());
        (toField ? static_cast<QWidget*>(field) : other)->setFocus(Qt::TabFocusReason);
        if (!toField) {
            EXPECT_TRUE(other->isDefault()) << "lent from the dialog's new choice";
            field->setFocus(Qt::TabFocusReason);
        }
        EXPECT_TRUE(next->isDefault());
        EXPECT_FALSE(start->isDefault());
        EXPECT_FALSE(action->isDefault());
        EXPECT_FALSE(other->isDefault());
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(pressed, std::vector<std::string>{"Next >"});
    }
}

// A window opens in its first input, a field, list, check box or radio button that Tab stops at, past the
// push buttons before it; a window of nothing but push buttons on the first of them.
TEST_F(DialogWidgetsTest, AWindowOpensInItsFirstInputElseOnItsFirstButton) {
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* first = new QPushButton(QStringLiteral("Download URL:"));
    auto* second = new QPushButton(QStringLiteral("Colour..."));
    auto* off = new QLineEdit;
    off->setEnabled(false);
    auto* check = new QCheckBox(QStringLiteral("Grid"));
    auto* field = new QLineEdit;
    for (QWidget* w : std::vector<QWidget*>{first, second, off, check, field}) layout->addWidget(w);
    ASSERT_TRUE(FocusFirstInput(dialog));
    EXPECT_EQ(dialog.focusWidget(), check) << "a field that is off is passed over";
    check->hide();
    ASSERT_TRUE(FocusFirstInput(dialog));
    EXPECT_EQ(dialog.focusWidget(), field);
    field->hide();
    ASSERT_TRUE(FocusFirstInput(dialog));
    EXPECT_EQ(dialog.focusWidget(), first);

    QDialog empty;
    EXPECT_FALSE(FocusFirstInput(empty));
}

// A group of exclusive options takes the focus on its ticked option when its window opens, so that Space
// keeps the user's choice: where Qt chooses the window's first focus as where FocusFirstInput does, in a
// button group as in Qt's own group of the options of one parent.
TEST_F(DialogWidgetsTest, AGroupOfOptionsTakesTheFocusOnItsTickedOption) {
    for (const bool buttonGroup : {true, false}) {
        for (const bool throughFocusFirstInput : {false, true}) {
            SCOPED_TRACE(std::string(buttonGroup ? "a button group" : "options of one parent") +
                         (throughFocusFirstInput ? ", through FocusFirstInput" : ", first focus by Qt"));
            QDialog dialog;
            auto* layout = new QVBoxLayout(&dialog);
            auto* download = new QRadioButton(QStringLiteral("Download from the internet"));
            download->setObjectName(QStringLiteral("download"));
            auto* local = new QRadioButton(QStringLiteral("Local file"));
            local->setObjectName(QStringLiteral("local"));
            auto* path = new QLineEdit;
            for (QWidget* w : std::vector<QWidget*>{download, local, path}) layout->addWidget(w);
            if (buttonGroup) {
                auto* group = new QButtonGroup(&dialog);
                group->addButton(download);
                group->addButton(local);
            }
            local->setChecked(true);
            if (throughFocusFirstInput) {
                ASSERT_TRUE(FocusFirstInput(dialog));
            }
            Show(dialog);
            QWidget* focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            EXPECT_EQ(focused->objectName().toStdString(), "local");
            QTest::keyClick(focused, Qt::Key_Space);
            EXPECT_TRUE(local->isChecked());
        }
    }
}

}  // namespace
