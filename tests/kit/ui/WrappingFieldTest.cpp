// The wrapping field is as high as its text needs at its width, from one line up to eight and then scrolling,
// and takes the height its text needs anew when it is made wider or narrower.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

#include <string>
#include <vector>

#include "kit/ui/WrappingField.h"
#include "support/ui/UiTestSupport.h"

namespace {

// `count` lines, each short enough for a line of its own.
QString Lines(int count) {
    QStringList lines;
    for (int i = 1; i <= count; ++i) lines << QStringLiteral("line %1").arg(i);
    return lines.join(QLatin1Char('\n'));
}

TEST(WrappingField, GrowsWithItsTextUpToEightLinesThenScrolls) {
    tw::test::TestApp();
    QWidget window;
    auto* field = new WrappingField;
    (new QVBoxLayout(&window))->addWidget(field);
    window.resize(400, 60);
    window.show();
    std::vector<int> heights(1, 0);
    for (int lines = 1; lines <= 11; ++lines) {
        SCOPED_TRACE(std::to_string(lines) + " lines");
        field->SetText(Lines(lines));
        QApplication::processEvents();
        heights.push_back(field->height());
        if (lines > 1 && lines <= 8) {
            EXPECT_GT(heights[lines], heights[lines - 1]);
        } else if (lines > 8) {
            EXPECT_EQ(heights[lines], heights[8]);
        }
        EXPECT_EQ(field->verticalScrollBar()->maximum() > 0, lines > 8) << "scrolls";
        EXPECT_GE(window.height(), field->height()) << "its window makes room for it";
    }
}

TEST(WrappingField, MadeWiderOrNarrowerItTakesTheHeightOfItsText) {
    tw::test::TestApp();
    WrappingField field;
    field.SetText(QStringLiteral("words that wrap ").repeated(12).trimmed());
    field.resize(200, field.height());
    field.show();
    QApplication::processEvents();
    const int narrow = field.height();
    field.resize(900, field.height());
    QApplication::processEvents();
    EXPECT_LT(field.height(), narrow) << "fewer lines at a larger width";
    EXPECT_EQ(field.verticalScrollBar()->maximum(), 0);
    field.resize(200, field.height());
    QApplication::processEvents();
    EXPECT_EQ(field.height(), narrow);
}

}  // namespace
