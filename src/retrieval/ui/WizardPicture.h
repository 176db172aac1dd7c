// The picture along the left edge of both wizard pages: a price chart under a magnifying glass, drawn from the
// palette so that it suits light and dark schemes alike.
#pragma once

#include <QWidget>

class WizardPicture : public QWidget {
public:
    explicit WizardPicture(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {90, 450}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};
