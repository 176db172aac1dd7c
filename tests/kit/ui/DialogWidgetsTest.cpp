// The keys of the dialogs' buttons and where a dialog opens, on small windows of their own: a default button
// the dialog chooses while a focused button holds the lent one, and the first input of a window or of a page,
// where a group of options gives the focus to its ticked option.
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

#include <functional>
#include <initializer_list>
#include <utility>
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

// A dialog for the cases of a window's first focus: its controls stand in a page of it (the area that
// FocusFirstInput is given), or outside the page where a case says so, in the order a case adds them, which
// is their Tab order.
class OptionsDialog : public QDialog {
public:
    OptionsDialog() : page(new QWidget) {
        (new QVBoxLayout(this))->addWidget(page);
        new QVBoxLayout(page);
    }

    template <class Control>
    Control* Add(const char* name, QWidget* in = nullptr) {
        auto* control = new Control(QString::fromUtf8(name));
        control->setObjectName(QString::fromUtf8(name));
        (in != nullptr ? in : page)->layout()->addWidget(control);
        return control;
    }

    void Group(bool exclusive, std::initializer_list<QAbstractButton*> options) {
        auto* group = new QButtonGroup(this);
        group->setExclusive(exclusive);
        for (QAbstractButton* option : options) group->addButton(option);
    }

    QWidget* page;
};

// A window opens on the ticked option of a group of exclusive options where its first input is an option
// of that group, so that Space keeps the user's choice: where Qt chooses the window's first focus as where
// FocusFirstInput chooses it. Only there: not for options that exclude nothing, not on a ticked option that
// cannot take the focus, not where the group comes after the first input or the window chose its focus
// itself, and not on an option outside the area FocusFirstInput was given. In each case the option named
// "ticked" is ticked.
TEST_F(DialogWidgetsTest, AGroupOfOptionsTakesTheFocusOnItsTickedOption) {
    enum Ways { kQtChooses = 1, kBeforeItShows = 2, kOnAShownPage = 4, kThroughFocusFirstInput = 6, kEveryWay = 7 };
    struct Case {
        const char* what;
        Ways ways;
        std::function<void(OptionsDialog&)> build;
        const char* opensOn;
    };
    const Case cases[] = {
        {"a button group", kEveryWay,
         [](OptionsDialog& d) {
             d.Group(true, {d.Add<QRadioButton>("first"), d.Add<QRadioButton>("ticked")});
             d.Add<QLineEdit>("path");
         },
         "ticked"},
        {"options of one parent", kEveryWay,
         [](OptionsDialog& d) {
             d.Add<QRadioButton>("first");
             d.Add<QRadioButton>("ticked");
             d.Add<QLineEdit>("path");
         },
         "ticked"},
        {"check boxes of a group that is not exclusive", kEveryWay,
         [](OptionsDialog& d) { d.Group(false, {d.Add<QCheckBox>("first"), d.Add<QCheckBox>("ticked")}); }, "first"},
        {"a check box before options of the same parent", kEveryWay,
         [](OptionsDialog& d) {
             d.Add<QCheckBox>("first");
             d.Add<QRadioButton>("other");
             d.Add<QRadioButton>("ticked");
         },
         "first"},
        {"options of one parent, none ticked, beside a ticked check box", kEveryWay,
         [](OptionsDialog& d) {
             d.Add<QRadioButton>("first");
             d.Add<QRadioButton>("other");
             d.Add<QCheckBox>("ticked");
         },
         "first"},
        {"the ticked option takes no focus", kEveryWay,
         [](OptionsDialog& d) {
             d.Add<QRadioButton>("first");
             d.Add<QRadioButton>("ticked")->setFocusPolicy(Qt::NoFocus);
         },
         "first"},
        {"the ticked option is off", kEveryWay,
         [](OptionsDialog& d) {
             d.Add<QRadioButton>("first");
             d.Add<QRadioButton>("ticked")->setEnabled(false);
         },
         "first"},
        {"the ticked option is hidden", kEveryWay,
         [](OptionsDialog& d) {
             d.Add<QRadioButton>("first");
             d.Add<QRadioButton>("ticked")->hide();
         },
         "first"},
        {"a field before the group", kEveryWay,
         [](OptionsDialog& d) {
             d.Add<QLineEdit>("path");
             d.Add<QRadioButton>("first");
             d.Add<QRadioButton>("ticked");
         },
         "path"},
        {"a field the window chose", kQtChooses,
         [](OptionsDialog& d) {
             d.Add<QRadioButton>("first");
             d.Add<QRadioButton>("ticked");
             d.Add<QLineEdit>("path")->setFocus();
         },
         "path"},
        {"the group's ticked option outside the page", kThroughFocusFirstInput,
         [](OptionsDialog& d) { d.Group(true, {d.Add<QRadioButton>("first"), d.Add<QRadioButton>("ticked", &d)}); },
         "first"},
    };
    const std::pair<Ways, const char*> ways[] = {{kQtChooses, "first focus by Qt"},
                                                 {kBeforeItShows, "FocusFirstInput before the window shows"},
                                                 {kOnAShownPage, "FocusFirstInput on the page of a shown window"}};
    for (const Case& c : cases) {
        for (const auto& [way, how] : ways) {
            if ((c.ways & way) == 0) continue;
            SCOPED_TRACE(std::string(c.what) + ", " + how);
            OptionsDialog dialog;
            c.build(dialog);
            auto* ticked = dialog.findChild<QAbstractButton*>(QStringLiteral("ticked"));
            ticked->setChecked(true);
            if (way == kBeforeItShows) {
                ASSERT_TRUE(FocusFirstInput(*dialog.page));
            }
            // As on a sheet whose page changes: the focus is elsewhere, and stays there unless it is moved.
            QLineEdit* elsewhere = nullptr;
            if (way == kOnAShownPage) {
                elsewhere = dialog.Add<QLineEdit>("elsewhere", &dialog);
                elsewhere->setFocus();
            }
            Show(dialog);
            const auto focused = [] {
                QWidget* w = QApplication::focusWidget();
                return w != nullptr ? w->objectName().toStdString() : "(none)";
            };
            if (elsewhere != nullptr) {
                EXPECT_EQ(focused(), "elsewhere") << "the field the window chose";
                ASSERT_TRUE(FocusFirstInput(*dialog.page));
            }
            EXPECT_EQ(focused(), c.opensOn);
            if (QApplication::focusWidget() == ticked) {
                QTest::keyClick(ticked, Qt::Key_Space);
                EXPECT_TRUE(ticked->isChecked());
            }
        }
    }
}

}  // namespace
