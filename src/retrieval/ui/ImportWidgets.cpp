#include "retrieval/ui/ImportWidgets.h"

#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "resources/ImportTexts.h"

namespace importui {

QPushButton* NewButton(const char* text, const char* objectName) {
    return Named(new QPushButton(Q(text)), objectName, Q(text));
}

QLabel* NewValueLabel(const char* objectName, const QString& accessibleName) {
    auto* label = Named(new QLabel, objectName, accessibleName);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

void SetValueLabel(QLabel& label, const QString& text) {
    label.setText(text);
    label.setAccessibleDescription(text);
}

DateRange NewDateRange() {
    using namespace text::import;
    DateRange r;
    r.begin = NewDateEdit("beginDate", Q(kFrom));
    r.end = NewDateEdit("endDate", Q(kTo));
    auto* fromLabel = new QLabel(Q(kFrom));
    fromLabel->setBuddy(r.begin);
    auto* toLabel = new QLabel(Q(kTo));
    toLabel->setBuddy(r.end);
    r.layout = new QHBoxLayout;
    r.layout->addWidget(fromLabel);
    r.layout->addWidget(r.begin);
    r.layout->addSpacing(12);
    r.layout->addWidget(toLabel);
    r.layout->addWidget(r.end);
    r.layout->addStretch(1);
    return r;
}

QDialogButtonBox* NewOkCancel(QDialog& dialog) {
    using namespace text::import;
    // The texts come from the string table, so that screen readers and the other dialogs say the same.
    auto* buttons = new QDialogButtonBox;
    buttons->setObjectName(QStringLiteral("buttons"));
    // OK is not made the default here: the row belongs to no dialog yet, and a default set now is one the
    // dialog never learns, so that after Tab over Cancel Enter would cancel. Shown in the dialog, the row
    // makes its accept button the default itself, and the dialog keeps it as the button Enter returns to.
    buttons->addButton(NewButton(kOk, "okButton"), QDialogButtonBox::AcceptRole);
    buttons->addButton(NewButton(kCancel, "cancelButton"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

WizardButtons NewWizardButtons() {
    using namespace text::import;
    WizardButtons b;
    b.back = NewButton(kBack, "backButton");
    b.next = NewButton(kNext, "nextButton");
    b.finish = NewButton(kFinish, "finishButton");
    b.cancel = NewButton(kCancel, "cancelButton");
    b.layout = new QHBoxLayout;
    b.layout->addStretch(1);
    b.layout->addWidget(b.back);
    b.layout->addWidget(b.next);
    b.layout->addSpacing(8);
    b.layout->addWidget(b.finish);
    b.layout->addWidget(b.cancel);
    return b;
}

}  // namespace importui
