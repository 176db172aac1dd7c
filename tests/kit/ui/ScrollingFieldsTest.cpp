// Fields that scroll where their window is made smaller than they need: beside a twin window whose fields stand
// in its own layout, the window opens at the same size with every control in the same place and Tab order, and
// follows a part of its fields shown or hidden the same way; made smaller, its fields scroll and its buttons stay.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/ScrollingFields.h"
#include "support/ui/UiTestSupport.h"

namespace {

using tw::test::Child;
using tw::test::PumpUntil;

// A dialog of a few fields, a wider part that can be hidden, and a row of buttons; its fields either in its own
// layout, of a fixed size as the template editor's was, or scrolling.
std::unique_ptr<QDialog> MakeDialog(bool scrolling, bool partShown) {
    auto dialog = std::make_unique<QDialog>();
    auto* fields = new QVBoxLayout;
    auto* name = new QLineEdit;
    name->setObjectName(QStringLiteral("name"));
    fields->addWidget(name);
    // The part stands inside a group, as the template editor's lower part does.
    auto* rules = new QGroupBox(QStringLiteral("Rules"));
    auto* rulesLayout = new QVBoxLayout(rules);
    auto* check = new QCheckBox(QStringLiteral("Case insensitive"));
    check->setObjectName(QStringLiteral("check"));
    rulesLayout->addWidget(check);
    auto* part = new QGroupBox(QStringLiteral("Advanced"));
    part->setObjectName(QStringLiteral("part"));
    auto* partLayout = new QVBoxLayout(part);
    auto* rule = new QLineEdit;
    rule->setObjectName(QStringLiteral("rule"));
    partLayout->addWidget(rule);
    partLayout->addWidget(new QLabel(QStringLiteral("A note far wider than the rest of the fields, which it makes wider")));
    rulesLayout->addWidget(part);
    fields->addWidget(rules);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (const char* b : {"ok", "cancel"}) {
        auto* button = new QPushButton(QString::fromUtf8(b));
        button->setObjectName(QString::fromUtf8(b));
        buttons->addWidget(button);
    }
    auto* layout = new QVBoxLayout(dialog.get());
    if (scrolling) {
        layout->addWidget(new ScrollingFields(fields, "fields", QStringLiteral("Fields")));
        KeepAtSizeItAsks(*dialog);
    } else {
        layout->addLayout(fields);
        layout->setSizeConstraint(QLayout::SetFixedSize);
    }
    layout->addLayout(buttons);
    // Hidden before the window shows, as a dialog hides its collapsed part while it is built.
    part->setVisible(partShown);
    return dialog;
}

// Where the window stands (a dialog is centred as it shows), where each control stands in it, and its Tab order.
std::string Layout(QDialog& dialog) {
    std::string layout = std::to_string(dialog.x()) + "," + std::to_string(dialog.y()) + " " +
                         std::to_string(dialog.width()) + "x" + std::to_string(dialog.height()) + ":";
    for (const char* name : {"name", "check", "part", "rule", "ok", "cancel"}) {
        const QWidget* w = Child<QWidget>(dialog, name);
        if (!w->isVisible()) continue;
        const QRect r(w->mapTo(&dialog, QPoint(0, 0)), w->size());
        layout += std::string(" ") + name + "@" + std::to_string(r.x()) + "," + std::to_string(r.y()) + "," +
                  std::to_string(r.width()) + "x" + std::to_string(r.height());
    }
    layout += " | Tab:";
    QWidget* const first = Child<QWidget>(dialog, "name");
    QWidget* w = first;
    do {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible()) layout += " " + w->objectName().toStdString();
        w = w->nextInFocusChain();
    } while (w != first);
    return layout;
}

bool ScrollBarShown(QDialog& dialog) {
    const auto* fields = Child<QScrollArea>(dialog, "fields");
    return fields->horizontalScrollBar()->isVisible() || fields->verticalScrollBar()->isVisible();
}

class ScrollingFieldsTest : public ::testing::Test {
protected:
    ScrollingFieldsTest() { tw::test::TestApp(); }

    static void Show(QDialog& dialog) {
        dialog.show();
        ASSERT_TRUE(PumpUntil([&] { return dialog.windowHandle() != nullptr && dialog.windowHandle()->isExposed(); }));
        QApplication::processEvents();
    }
};

// With room for it, the window is what it was with its fields in its own layout, also after its wider part is
// shown and hidden again; the part shows at once, without scroll bars drawn first.
TEST_F(ScrollingFieldsTest, WithRoomTheWindowIsAsWithoutTheScrolling) {
    for (const bool partShown : {false, true}) {
        SCOPED_TRACE(partShown ? "opened with its part" : "opened without its part");
        std::unique_ptr<QDialog> plain = MakeDialog(false, partShown);
        std::unique_ptr<QDialog> scrolling = MakeDialog(true, partShown);
        Show(*plain);
        Show(*scrolling);
        EXPECT_EQ(Layout(*scrolling), Layout(*plain));
        EXPECT_FALSE(ScrollBarShown(*scrolling));
        EXPECT_EQ(Child<QScrollArea>(*scrolling, "fields")->frameWidth(), 0);
        for (const bool show : {!partShown, partShown}) {
            SCOPED_TRACE(show ? "part shown" : "part hidden");
            const QSize before = plain->size();
            for (QDialog* d : {plain.get(), scrolling.get()}) Child<QWidget>(*d, "part")->setVisible(show);
            ASSERT_TRUE(PumpUntil([&] { return plain->size() != before && scrolling->size() == plain->size(); }));
            EXPECT_FALSE(ScrollBarShown(*scrolling)) << "drawn before the window followed its fields";
            QApplication::processEvents();
            EXPECT_EQ(Layout(*scrolling), Layout(*plain));
        }
    }
}

// Made smaller than its fields, as on a small screen, the window scrolls them and keeps its buttons; no
// larger than its fields ask, it cannot be made larger.
TEST_F(ScrollingFieldsTest, MadeSmallerTheFieldsScrollAndTheButtonsStay) {
    std::unique_ptr<QDialog> d = MakeDialog(true, true);
    Show(*d);
    const QSize full = d->size();
    EXPECT_EQ(d->maximumSize(), full);
    EXPECT_LT(d->minimumWidth(), full.width() / 2);
    EXPECT_LT(d->minimumHeight(), full.height());
    d->resize(d->minimumSize());
    ASSERT_TRUE(PumpUntil([&] { return ScrollBarShown(*d); }));
    for (const char* name : {"ok", "cancel"}) {
        const QWidget* b = Child<QWidget>(*d, name);
        EXPECT_TRUE(d->rect().contains(QRect(b->mapTo(d.get(), QPoint(0, 0)), b->size()))) << name;
    }
    d->resize(full * 2);
    EXPECT_EQ(d->size(), full);
}

}  // namespace
