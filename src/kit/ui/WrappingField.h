// A read-only field that shows its whole text: wrapped within its width (inside a long word such as a path
// too), as many lines high as the text needs, up to a few lines and then with a scroll bar. Tab passes it as
// it passes a one-line field, and a screen reader reads the whole text, as in any field.
#pragma once

#include <QTextEdit>

class WrappingField : public QTextEdit {
    Q_OBJECT
public:
    explicit WrappingField(QWidget* parent = nullptr);

    void SetText(const QString& text);
    QString Text() const { return toPlainText(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // As high as the text needs at the field's width.
    void FitHeight();
    int HeightFor(int lines) const;
};
