// The cells of a page's list of quotations or transactions, drawn as the style draws the cells of a list
// but for less: a page of ten thousand rows was slow to open while the style laid out each cell's text
// (several times) and set up a painter state for every cell. The text, which the page's form has already
// cut to length, is laid out once and drawn straight; the style still draws what shows a cell's state
// (selection, the mouse over it, the focus), the icon is drawn where the style puts it, and a cell with a
// check box or a text of several lines is left to the style altogether.
#pragma once

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

class PageListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The text where and in the colour the style would put it: its room beside the icon less the style's
    // margins, aligned as the cell asks, shortened with an ellipsis when it does not fit.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // The text laid out in `font`, kept for the next paint: a list repaints the same cells again and again
    // (selection, focus, scrolling by a row), and laying out a text costs as much as drawing it.
    const QStaticText& LaidOut(const QString& text, const QFont& font) const;

    mutable QHash<QString, QStaticText> m_laidOut;
    mutable QFont m_laidOutFont;
};
