// The small widgets the item pages share: the colour swatch, the striped list and the note editor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

#include "kit/ui/ColorWidgets.h"
#include "support/ui/UiTestSupport.h"

namespace {

TEST(ColorWidgets, SwatchButtonDrawsBorderGreyRingAndColour) {
    tw::test::TestApp();
    CButtonColor button;
    button.resize(40, 20);
    button.SetColor(tw::Rgb(10, 200, 30));
    // On a 40x20 button, the outer pixel is black, the next ring is grey, and the middle shows the
    // set colour.
    const QImage image = button.grab().toImage();
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(1, 1), QColor(130, 130, 130));
    EXPECT_EQ(image.pixelColor(2, 10), QColor(130, 130, 130));
    EXPECT_EQ(image.pixelColor(20, 10), QColor(10, 200, 30));
}

TEST(ColorWidgets, StripedListAlternatesRowsAndTakesItemColours) {
    tw::test::TestApp();
    CColoredListCtrl list;
    list.setColumnCount(2);
    for (int i = 0; i < 3; ++i) {
        auto* item = new QTreeWidgetItem(&list, QStringList{QStringLiteral("row %1").arg(i), QStringLiteral("x")});
        // Only row 1 gets an item colour, stored as 0x0000FF in the user role of column 0.
        item->setData(0, Qt::UserRole, i == 1 ? 0x0000FFu : 0u);
    }
    list.resize(300, 200);
    const QImage image = list.grab().toImage();
    const int h = list.visualItemRect(list.topLevelItem(0)).height();
    // The grab covers the whole widget, so viewport coordinates are mapped to the widget before
    // reading pixels.
    const auto at = [&](int x, int y) { return image.pixelColor(list.viewport()->mapTo(&list, QPoint(x, y))); };
    EXPECT_EQ(at(250, h / 2), QColor(235, 235, 235));
    EXPECT_EQ(at(250, h + h / 2), list.OddRowColor());
    EXPECT_EQ(at(250, 2 * h + h / 2), QColor(235, 235, 235));
    // The empty space below the three rows carries on the stripe, with odd-row colour at y = 150.
    EXPECT_EQ(at(250, 150), list.OddRowColor());  // below the rows
    EXPECT_EQ(list.RowTextColor(1), list.palette().color(QPalette::Text));
    list.SetUseItemColors(true);
    // Once item colours are on, the stored 0x0000FF reads as pure red (255, 0, 0), and a stored 0
    // gives black.
    EXPECT_EQ(list.RowTextColor(1), QColor(255, 0, 0));
    EXPECT_EQ(list.RowTextColor(0), QColor(0, 0, 0));
    tw::test::MaybeGrab(list, "striped-list");
}

TEST(ColorWidgets, NoteDialogHandsTheNoteBackAndForth) {
    tw::test::TestApp();
    CDlgZoomNote dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Note"));
    dialog.SetNote("first line\nsecond line");
    EXPECT_EQ(dialog.Note(), "first line\nsecond line");
    dialog.SetNote("");
    EXPECT_EQ(dialog.Note(), "");

    // A note from the file keeps its line ends when OK is pressed without an edit.
    dialog.SetNote("line one\r\nline two\r\n");
    EXPECT_EQ(dialog.Note(), "line one\r\nline two\r\n");
    auto* edit = dialog.findChild<QPlainTextEdit*>(QStringLiteral("note"));
    ASSERT_NE(edit, nullptr);
    edit->appendPlainText(QStringLiteral("three"));
    // appendPlainText starts a new paragraph. The dialog joins it with the note's own CRLF, giving
    // "\r\n\r\nthree" after the existing trailing line end.
    EXPECT_EQ(dialog.Note(), "line one\r\nline two\r\n\r\nthree") << "an edited note keeps its kind of line end";
}

// Luminance contrast as the accessibility guidelines count it.
double Contrast(const QColor& a, const QColor& b) {
    // Each sRGB channel is linearised and then weighted into a luminance. The ratio, from 1 to 21,
    // adds 0.05 to the lighter and the darker luminance before dividing.
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const auto luminance = [&](const QColor& c) {
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

TEST(ColorWidgets, ItemColoursStayReadableOnDarkRows) {
    tw::test::TestApp();
    // Made under the dark palette, as the program's lists are.
    QPalette old = QApplication::palette();
    // The list is constructed while the dark palette is set, and the application palette is
    // restored right after.
    QApplication::setPalette(tw::test::DarkPalette());
    CColoredListCtrl underDark;
    QApplication::setPalette(old);
    underDark.setColumnCount(1);
    const unsigned colours[] = {0x000000u, 0x0000B4u, 0x007800u, 0x800000u, 0x00FFFFu};
    for (unsigned c : colours) {
        auto* item = new QTreeWidgetItem(&underDark, QStringList{QStringLiteral("x")});
        item->setData(0, Qt::UserRole, c);
    }
    underDark.SetUseItemColors(true);
    for (int row = 0; row < 5; ++row) {
        // Each stored colour, from black to cyan, must reach a contrast of at least 4 against its
        // row's background.
        EXPECT_GE(Contrast(underDark.RowTextColor(row), underDark.RowBackground(row)), 4.0)
            << std::hex << colours[row];
    }
    EXPECT_EQ(underDark.RowTextColor(4), ToQColor(0x00FFFFu)) << "a light colour stays as it is";
    underDark.resize(200, 120);
    tw::test::MaybeGrab(underDark, "striped-list-dark");
}

}  // namespace
