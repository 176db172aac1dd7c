/*
 * Builds the math-expression dialog over a caller's form. The form is opened first, then the
 * editable expression, its result and the read-only u, q and t values are filled from it. Each
 * edit of the expression goes to the form, and Refresh shows the new result and enables Apply as
 * the form allows. Apply carries the accept role, so it closes the dialog as accepted.
 */
#include "dialogs/ui/DlgTransactionMathExpr.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "kit/ui/DialogWidgets.h"
#include "kit/ui/QtText.h"
#include "resources/TransactionTexts.h"

namespace {

QLineEdit* ReadOnlyEdit(const char* name, const QString& accessibleName, const std::string& value) {
    QLineEdit* edit = NewValueField(name, accessibleName);
    edit->setText(Q(value));
    return edit;
}

}  // namespace

CDlgTransactionMathExpr::CDlgTransactionMathExpr(TransactionMathExprForm& form, QWidget* parent)
    : QDialog(parent), m_form(form) {
    using namespace text::math_expr;
    setObjectName(QStringLiteral("mathExprDialog"));
    setWindowTitle(Q(m_form.title));
    // Opened before any field below reads the form's expression, result or values.
    m_form.Open();

    m_expression = new QLineEdit(Q(m_form.expression));
    m_expression->setObjectName(QStringLiteral("expression"));
    // The accessible name is the label's text without its colon.
    m_expression->setAccessibleName(Q(kExpression).remove(QLatin1Char(':')));
    m_expression->setToolTip(Q(kTooltip));
    m_expression->setMinimumWidth(220);
    m_result = ReadOnlyEdit("result", QStringLiteral("Result"), m_form.Result());
    m_result->setMinimumWidth(100);
    auto* expressionLabel = new QLabel(Q(kExpression));
    expressionLabel->setBuddy(m_expression);
    auto* line = new QHBoxLayout;
    line->addWidget(m_expression, 1);
    line->addWidget(new QLabel(Q(kEquals)));
    line->addWidget(m_result);

    auto* variables = new QGroupBox(Q(kVariables));
    variables->setObjectName(QStringLiteral("variables"));
    auto* grid = new QGridLayout(variables);
    // The values are held by reference into the form and are read only within the loop below.
    const struct {
        const char* label;
        const char* name;
        const std::string& value;
    } rows[] = {{kUnits, "uValue", m_form.u}, {kQuotation, "qValue", m_form.q}, {kTaxes, "tValue", m_form.t}};
    int row = 0;
    for (const auto& r : rows) {
        auto* label = new QLabel(Q(r.label));
        // The field's accessible name is its label with the whitespace simplified.
        QLineEdit* value = ReadOnlyEdit(r.name, Q(r.label).simplified(), r.value);
        label->setBuddy(value);
        grid->addWidget(label, row, 0);
        grid->addWidget(value, row, 1);
        ++row;
    }
    grid->setColumnStretch(1, 1);

    auto* buttons = new QDialogButtonBox;
    buttons->setObjectName(QStringLiteral("buttons"));
    // With the accept role, Apply emits accepted and so closes the dialog through accept; Cancel
    // emits rejected.
    m_apply = buttons->addButton(Q(kApply), QDialogButtonBox::AcceptRole);
    m_apply->setObjectName(QStringLiteral("applyButton"));
    m_apply->setAccessibleName(Q(kApply));
    buttons->addButton(QDialogButtonBox::Cancel);
    NameOkCancel(*buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The buttons join the dialog last: it opens in the expression, and Enter applies also after the focus
    // passed over Cancel.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(expressionLabel);
    layout->addLayout(line);
    layout->addWidget(variables);
    layout->addWidget(buttons);
    MakeDefaultButton(*m_apply);

    // Every change of the text, each keystroke included, is evaluated at once.
    connect(m_expression, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_form.SetExpression(text.toStdString());
        Refresh();
    });
    // Run once before anything is typed, so the result and Apply's state match the form's opening
    // expression.
    Refresh();
}

void CDlgTransactionMathExpr::Refresh() {
    m_result->setText(Q(m_form.Result()));
    // Apply would otherwise put 0 in place of a value the user never saw.
    m_apply->setEnabled(m_form.CanApply());
}
