/*
 * Wizard page that shows a downloaded page in a chosen form and searches it, in the background,
 * for rules that find a value the user types. It lists the rules found and marks in the page what
 * the selected rule picks. m_form holds the state, and the widgets mirror it through RefreshRules
 * and RefreshState. Search results come through m_sink, attached in the constructor to
 * OnRuleFound. Both done and the destructor detach the sink and stop the form's search, and setup
 * waits for the first show.
 */
#include "retrieval/ui/DlgWizard.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "kit/ui/DialogWidgets.h"
#include "resources/WizardTexts.h"
#include "retrieval/SeparatorFormat.h"
#include "retrieval/ui/WizardPicture.h"

using namespace text;

CDlgWizard::CDlgWizard(tw::ThreadRegistry& threads, QWidget* parent, IUserDialogs* dialogs)
    : QDialog(parent), m_form(threads), m_notifier(dialogs, this),
      m_sink(std::make_shared<tw::QtStatusSink<WizardRuleMessage>>()) {
    setObjectName(QStringLiteral("wizardRulePage"));
    setWindowTitle(Q(wizard::kCaption));

    m_formats = page_view::MakePageFormList("pageFormList");
    auto* formatLabel = new QLabel(Q(text::page_forms::kLabel));
    formatLabel->setBuddy(m_formats);
    auto* top = new QHBoxLayout;
    top->addWidget(formatLabel);
    top->addWidget(m_formats);
    top->addWidget(new QLabel(Q(text::page_forms::kHint)));
    top->addStretch(1);

    m_page = page_view::MakePageView("pageText");

    m_value = new QLineEdit;
    m_value->setObjectName(QStringLiteral("valueEdit"));
    m_value->setAccessibleName(AccessibleLabel(wizard::kValue));
    auto* valueLabel = new QLabel(Q(wizard::kValue));
    valueLabel->setBuddy(m_value);
    QPushButton* get = WizardButton(wizard::kGetConfiguration, "getConfigurationButton");
    // Get configuration is the default button, so Enter in the value field starts a search.
    MakeDefaultButton(*get);
    auto* valueRow = new QHBoxLayout;
    valueRow->addWidget(m_value, 1);
    valueRow->addWidget(get);

    m_separators = new QComboBox;
    m_separators->setObjectName(QStringLiteral("separatorList"));
    m_separators->setAccessibleName(AccessibleLabel(wizard::kSeparators));
    for (const SeparatorFormat& row : SeparatorFormats()) m_separators->addItem(Q(row.text));
    auto* separatorLabel = new QLabel(Q(wizard::kSeparators));
    separatorLabel->setBuddy(m_separators);
    auto* separatorRow = new QHBoxLayout;
    separatorRow->addWidget(separatorLabel);
    separatorRow->addWidget(m_separators);
    separatorRow->addStretch(1);

    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("searchProgress"));
    m_progress->setAccessibleName(Q(wizard::kProgress));
    m_progress->setTextVisible(false);
    // The bar comes and goes with each search; the space stays, so the list below does not jump.
    QSizePolicy keep = m_progress->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_progress->setSizePolicy(keep);

    m_rules = new QListWidget;
    m_rules->setObjectName(QStringLiteral("ruleList"));
    m_rules->setAccessibleName(AccessibleLabel(wizard::kRules));
    m_rules->setMinimumHeight(90);
    auto* rulesLabel = new QLabel(Q(wizard::kRules));
    rulesLabel->setBuddy(m_rules);

    QPushButton* back = WizardButton(wizard::kBack, "backButton");
    m_next = WizardButton(wizard::kNext, "nextButton");
    // Next stays disabled until RefreshState finds the form allows it.
    m_next->setEnabled(false);
    QPushButton* cancel = WizardButton(wizard::kCancel, "cancelButton");

    auto* right = new QVBoxLayout;
    right->addLayout(top);
    right->addWidget(m_page, 3);
    right->addWidget(valueLabel);
    right->addLayout(valueRow);
    right->addLayout(separatorRow);
    right->addWidget(m_progress);
    right->addWidget(rulesLabel);
    right->addWidget(m_rules, 1);
    LayOutWizardPage(this, right, {back, m_next, cancel});
    resize(720, 640);

    connect(get, &QPushButton::clicked, this, &CDlgWizard::OnGetConfiguration);
    // A double-click re-runs the selection even when the row does not change, marking the rule's
    // stretch in the page again.
    connect(m_rules, &QListWidget::currentRowChanged, this, &CDlgWizard::OnSelChangeRule);
    connect(m_rules, &QListWidget::itemDoubleClicked, this, &CDlgWizard::OnSelChangeRule);
    connect(m_formats, &QComboBox::currentIndexChanged, this, &CDlgWizard::OnSelChangeFormat);
    connect(back, &QPushButton::clicked, this, &CDlgWizard::OnBack);
    connect(m_next, &QPushButton::clicked, this, &CDlgWizard::accept);
    connect(cancel, &QPushButton::clicked, this, &CDlgWizard::reject);
    m_sink->Attach(this, [this](std::unique_ptr<WizardRuleMessage> record) { OnRuleFound(std::move(record)); });
}

// After Detach, nothing more reaches OnRuleFound; Stop then tells any running search to end.
CDlgWizard::~CDlgWizard() {
    m_sink->Detach();
    m_form.Stop();
}

// Setup runs once, on the first show; later shows skip it.
void CDlgWizard::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_initialised) return;
    m_initialised = true;
    OnInitDialog();
}

void CDlgWizard::OnInitDialog() {
    setWindowTitle(Q(m_form.Title()));
    {
        // Blocked signals keep setting the saved format and separator from calling
        // OnSelChangeFormat before the form is opened; the blockers end at the closing brace.
        const QSignalBlocker blockFormats(m_formats);
        m_formats->setCurrentIndex(m_form.m_nFormat);
        const QSignalBlocker blockSeparators(m_separators);
        m_separators->setCurrentIndex(m_form.SeparatorRow());
    }
    m_form.Open(m_notifier);
    page_view::ShowPageText(m_page, m_form.ViewText(m_form.m_nFormat));
    RefreshState();
}

// The search counter changes only when the form starts a new search. In that case the list is
// rebuilt from the form and the bar is reset to the new maximum; otherwise the list and bar stay
// as they were.
void CDlgWizard::OnGetConfiguration() {
    const std::uint64_t before = m_form.CurrentSearch();
    m_form.OnGetConfiguration(m_value->text().toStdString(), m_separators->currentIndex(), m_notifier, m_sink);
    if (m_form.CurrentSearch() != before) {
        RefreshRules();
        m_progress->setRange(0, m_form.ProgressMaximum());
        m_progress->setValue(0);
    }
    RefreshState();
}

// The form returns true when it takes the record as a new rule, which is then the last of
// RuleTexts. When it asks for the first row to be selected, that selection fires
// currentRowChanged, so OnSelChangeRule marks the rule.
void CDlgWizard::OnRuleFound(std::unique_ptr<WizardRuleMessage> record) {
    bool selectFirst = false;
    if (m_form.OnRuleFound(std::move(record), selectFirst)) {
        m_rules->addItem(Q(m_form.RuleTexts().back()));
        if (selectFirst) m_rules->setCurrentRow(0);
    }
    RefreshState();
}

// With no row selected, currentRow() is -1 and no stretch comes back, so nothing is marked.
void CDlgWizard::OnSelChangeRule() {
    const std::optional<WizardRuleForm::Stretch> stretch = m_form.OnSelChangeRule(m_rules->currentRow());
    if (stretch) page_view::SelectInPageView(m_page, stretch->start, stretch->length);
    RefreshState();
}

// A new form replaces the page text and rebuilds the list with the form's rule texts for it.
void CDlgWizard::OnSelChangeFormat(int index) {
    m_form.OnSelChangeFormat(index, m_rules->currentRow(), m_separators->currentIndex());
    page_view::ShowPageText(m_page, m_form.ViewText(index));
    RefreshRules();
    RefreshState();
}

void CDlgWizard::OnBack() {
    m_form.OnBack();
    reject();
}

// Signals are blocked so clearing and refilling the list do not call OnSelChangeRule for each row
// change.
void CDlgWizard::RefreshRules() {
    const QSignalBlocker block(m_rules);
    m_rules->clear();
    for (const std::string& text : m_form.RuleTexts()) m_rules->addItem(Q(text));
}

// The bar value is capped at the maximum: a progress of 12 with a maximum of 10 shows 10.
void CDlgWizard::RefreshState() {
    m_next->setEnabled(m_form.NextEnabled());
    m_progress->setVisible(m_form.ProgressVisible());
    if (m_form.ProgressVisible()) m_progress->setValue(std::min(m_form.ProgressValue(), m_form.ProgressMaximum()));
}

// Every way of closing passes here, so the search is always stopped. Only an accepted close passes
// the selected rule row and separator row to the form.
void CDlgWizard::done(int result) {
    m_sink->Detach();
    m_form.Stop();
    if (result == QDialog::Accepted) m_form.OnOk(m_rules->currentRow(), m_separators->currentIndex());
    QDialog::done(result);
}
