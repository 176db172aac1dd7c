// A one-line label that shortens its text with an ellipsis when it has less room than the text needs,
// instead of cutting it off or running into its neighbour, and still offers the whole text as its tooltip
// and to screen readers.
#pragma once

#include <QLabel>

class ElidingLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidingLabel(QWidget* parent = nullptr);
    // Sets the whole text; what is drawn is shortened to the label's width.
    void SetFullText(const QString& text);
    QString FullText() const { return m_full; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

signals:
    void resized();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Elide();

    QString m_full;
};
