// The picture along the left edge of both wizard pages: a price chart under a magnifying glass, drawn from the
// palette so that it suits light and dark schemes alike.
#pragma once

#include <QWidget>

#include <initializer_list>

class QBoxLayout;
class QDialog;
class QPushButton;

class WizardPicture : public QWidget {
public:
    explicit WizardPicture(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {90, 450}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A button of a wizard page; it never takes Enter from the page's default button.
QPushButton* WizardButton(const char* label, const char* objectName);
// Lays out a wizard page: the picture on the left, `content` beside it (scrolled where the page is smaller than
// it needs), and below both the row of `buttons` at the right, Cancel (the last) set a little apart.
void LayOutWizardPage(QDialog* page, QBoxLayout* content, std::initializer_list<QPushButton*> buttons);
