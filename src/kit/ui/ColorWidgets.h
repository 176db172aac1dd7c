// Small widgets the item pages share: the colour swatch button, the striped list and the note editor.
#pragma once

#include <QDialog>
#include <QPushButton>
#include <QTreeWidget>

#include <string>

#include "kit/Color.h"

class QPlainTextEdit;

// A colour as the items keep it, for painting.
inline QColor ToQColor(tw::Color c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// How far apart two colours are in brightness, from 1 (the same) to 21 (black on white); text wants 4.5.
double ContrastRatio(const QColor& a, const QColor& b);

// A push button that shows a colour swatch, the same pressed, focused or not.
class CButtonColor : public QPushButton {
    Q_OBJECT
public:
    explicit CButtonColor(QWidget* parent = nullptr);
    // Stores the colour; call update() to see it at once.
    void SetColor(tw::Color color) { m_color = color; }
    tw::Color Color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    tw::Color m_color = 0;
};

// A report list whose rows alternate between two background colours by their index; with item colours
// on, each row's text takes the colour held in its item data (column 0, Qt::UserRole, 0x00BBGGRR).
class CColoredListCtrl : public QTreeWidget {
    Q_OBJECT
public:
    explicit CColoredListCtrl(QWidget* parent = nullptr);
    void SetUseItemColors(bool use) { m_useItemColors = use; viewport()->update(); }
    bool UsesItemColors() const { return m_useItemColors; }
    QColor EvenRowColor() const { return m_evenColor; }
    QColor OddRowColor() const { return m_oddColor; }
    // The background and text colour a row is drawn with.
    QColor RowBackground(int row) const { return row % 2 == 0 ? m_evenColor : m_oddColor; }
    QColor RowTextColor(int row) const;

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QColor m_evenColor;
    QColor m_oddColor;
    bool m_useItemColors = false;
};

// The modal dialog "Note": an item's note in a large multi-line field.
class CDlgZoomNote : public QDialog {
    Q_OBJECT
public:
    explicit CDlgZoomNote(QWidget* parent = nullptr);
    void SetNote(const std::string& note);
    // The note as it was given unless the user changed it; an edited note keeps the given line ends.
    std::string Note() const;

private:
    QPlainTextEdit* m_edit;
    std::string m_given;
    QString m_shown;  // what the field showed for it (line ends as the field keeps them)
};
