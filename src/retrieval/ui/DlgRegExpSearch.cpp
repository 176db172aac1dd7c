/*
 * Lets the user try a regular expression on a loaded page. A page-form list picks how the page is
 * shown, the rule edit holds the expression, and result fields show what the match gave for each
 * value and date part. m_form holds the state: the dialog fills itself from it on the first show
 * and stores the list index and the rule back into it. Search starts a search on a registry thread
 * and turns into Stop while it runs. The outcome comes back through a shared status sink, and its
 * stretch is selected in the page view. Closing or destroying the dialog stops a running search.
 */
#include "retrieval/ui/DlgRegExpSearch.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <system_error>

#include "kit/ui/DialogWidgets.h"
#include "kit/ui/WrappingField.h"
#include "platform/Log.h"
#include "platform/ThreadRegistry.h"
#include "resources/WizardTexts.h"

using namespace text;

// m_notifier is built from dialogs and this dialog, and is handed to the form in OnInitDialog.
CDlgRegExpSearch::CDlgRegExpSearch(tw::ThreadRegistry& threads, QWidget* parent, IUserDialogs* dialogs)
    : QDialog(parent), m_threads(threads), m_notifier(dialogs, this),
      m_sink(std::make_shared<tw::QtStatusSink<RegExpSearchForm::SearchOutcome>>()) {
    setObjectName(QStringLiteral("regExpSearchDialog"));

    m_formats = page_view::MakePageFormList("pageFormList");
    auto* top = new QHBoxLayout;
    auto* formatLabel = new QLabel(Q(text::page_forms::kLabel));
    formatLabel->setBuddy(m_formats);
    top->addWidget(formatLabel);
    top->addWidget(m_formats);
    top->addWidget(new QLabel(Q(text::page_forms::kHint)));
    top->addStretch(1);

    m_page = page_view::MakePageView("pageText");

    m_rule = new QLineEdit;
    m_rule->setObjectName(QStringLiteral("ruleEdit"));
    m_rule->setAccessibleName(AccessibleLabel(regexp_search::kRule));
    m_rule->setToolTip(Q(regexp_search::kRuleHelp));
    // 30000 ms keeps the rule help on screen for 30 seconds.
    m_rule->setToolTipDuration(30000);
    m_search = new QPushButton(Q(regexp_search::kSearch));
    m_search->setObjectName(QStringLiteral("searchButton"));
    m_search->setAccessibleName(Q(regexp_search::kSearch));

    struct ResultField {
        RegExpSearchForm::Result field;
        const char* name;
        const char* label;
    };
    // kMatch is in this list only for its name and label. The loop builds it as a WrappingField,
    // and each other entry as a read-only line edit stored under its Result.
    const ResultField fields[] = {
        {RegExpSearchForm::kMatch, "matchText", regexp_search::kMatch},   {RegExpSearchForm::kClose, "closeValue", regexp_search::kClose},
        {RegExpSearchForm::kOpen, "openValue", regexp_search::kOpen},     {RegExpSearchForm::kLow, "lowValue", regexp_search::kLow},
        {RegExpSearchForm::kHigh, "highValue", regexp_search::kHigh},     {RegExpSearchForm::kVolume, "volumeValue", regexp_search::kVolume},
        {RegExpSearchForm::kDay, "dayValue", regexp_search::kDay},        {RegExpSearchForm::kMonth, "monthValue", regexp_search::kMonth},
        {RegExpSearchForm::kYear, "yearValue", regexp_search::kYear},     {RegExpSearchForm::kHour, "hourValue", regexp_search::kHour},
        {RegExpSearchForm::kMinute, "minuteValue", regexp_search::kMinute},
    };
    for (const ResultField& f : fields) {
        // What matched, or why nothing could: a failure that names the search helper's path takes more than
        // one line and is shown whole.
        if (f.field == RegExpSearchForm::kMatch) {
            m_match = new WrappingField;
            m_match->setObjectName(Q(f.name));
            m_match->setAccessibleName(AccessibleLabel(f.label));
            m_match->SetText(Q(regexp_search::kNoResult));
            continue;
        }
        auto* edit = new QLineEdit(Q(regexp_search::kNoResult));
        edit->setObjectName(Q(f.name));
        edit->setAccessibleName(AccessibleLabel(f.label));
        edit->setReadOnly(true);
        // m_results is indexed by Result. Its kMatch slot is not set here, and LoadResults skips
        // it.
        m_results[f.field] = edit;
    }

    auto* grid = new QGridLayout;
    // Puts a buddy label in column and its field in column+1, and span widens the field. Example:
    // span 3 for the rule fills columns 1 to 3, which leaves column 4 for the Search button.
    const auto labelled = [&](int row, int column, const char* label, QWidget* field, int span = 1) {
        auto* l = new QLabel(Q(label));
        l->setBuddy(field);
        grid->addWidget(l, row, column);
        grid->addWidget(field, row, column + 1, 1, span);
    };
    labelled(0, 0, regexp_search::kRule, m_rule, 3);
    grid->addWidget(m_search, 0, 4);
    labelled(1, 0, regexp_search::kMatch, m_match, 3);
    const RegExpSearchForm::Result values[] = {RegExpSearchForm::kClose, RegExpSearchForm::kOpen,
                                               RegExpSearchForm::kLow, RegExpSearchForm::kHigh,
                                               RegExpSearchForm::kVolume};
    const RegExpSearchForm::Result dates[] = {RegExpSearchForm::kDay, RegExpSearchForm::kMonth,
                                              RegExpSearchForm::kYear, RegExpSearchForm::kHour,
                                              RegExpSearchForm::kMinute};
    const char* valueLabels[] = {regexp_search::kClose, regexp_search::kOpen, regexp_search::kLow, regexp_search::kHigh, regexp_search::kVolume};
    const char* dateLabels[] = {regexp_search::kDay, regexp_search::kMonth, regexp_search::kYear, regexp_search::kHour, regexp_search::kMinute};
    // The values first, then the date and time: the order of the template, which Tab follows.
    for (int i = 0; i < 5; ++i) labelled(2 + i, 0, valueLabels[i], m_results[values[i]]);
    // The date fields take columns 2 and 3 of the same rows, 2 to 6.
    for (int i = 0; i < 5; ++i) labelled(2 + i, 2, dateLabels[i], m_results[dates[i]]);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    auto* group = new QGroupBox(Q(regexp_search::kGroup));
    group->setObjectName(QStringLiteral("rulesGroup"));
    group->setLayout(grid);

    auto* buttons = new QDialogButtonBox;
    buttons->setObjectName(QStringLiteral("buttons"));
    m_ok = buttons->addButton(Q(regexp_search::kOk), QDialogButtonBox::AcceptRole);
    m_ok->setObjectName(QStringLiteral("okButton"));
    m_ok->setAccessibleName(Q(regexp_search::kOk));
    // Enter presses OK or Cancel only while that button has the focus; elsewhere Enter goes to
    // Search, the default set below.
    EnterPressesWhileFocused(*m_ok);
    QPushButton* cancel = buttons->addButton(Q(regexp_search::kCancel), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAccessibleName(Q(regexp_search::kCancel));
    EnterPressesWhileFocused(*cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgRegExpSearch::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgRegExpSearch::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_page, 1);
    layout->addWidget(group);
    layout->addWidget(buttons);
    // Search, not OK, takes Enter by default, so trying a rule does not close the dialog.
    MakeDefaultButton(*m_search);
    resize(680, 600);

    connect(m_search, &QPushButton::clicked, this, &CDlgRegExpSearch::OnSearch);
    // currentIndexChanged also fires on changes made in code, which is why OnInitDialog blocks its
    // signals while it sets the index.
    connect(m_formats, &QComboBox::currentIndexChanged, this, &CDlgRegExpSearch::OnSelChangeFormat);
    connect(m_rule, &QLineEdit::textChanged, this, &CDlgRegExpSearch::OnChangeRegExp);
    m_sink->Attach(this, [this](std::unique_ptr<RegExpSearchForm::SearchOutcome> outcome) {
        OnSearchDone(std::move(outcome));
    });
}

// The sink is detached before the search is stopped, so a late outcome no longer reaches this
// dialog.
CDlgRegExpSearch::~CDlgRegExpSearch() {
    m_sink->Detach();
    m_form.StopSearch();
}

void CDlgRegExpSearch::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
}

// Runs once, after the first show. A stored format outside 0 to kForms-1 shows as the first entry:
// -1 and kForms both select index 0. The signal blocker keeps this from counting as the user's
// choice.
void CDlgRegExpSearch::OnInitDialog() {
    setWindowTitle(Q(m_form.Title()));
    {
        const QSignalBlocker block(m_formats);
        const int form = m_form.m_nFormat;
        m_formats->setCurrentIndex(form >= 0 && form < PageTexts::kForms ? form : 0);
    }
    m_rule->setText(Q(m_form.m_strRegExp));
    m_form.Open(m_notifier);
    // A page the form is still loading is not shown here.
    if (!m_form.Loading()) page_view::ShowPageText(m_page, m_form.ViewText(m_form.m_nFormat));
    LoadResults();
}

// m_nFormat takes the list's index, which after OnInitDialog is 0 even when the stored value was
// out of range.
void CDlgRegExpSearch::StoreControls() {
    m_form.m_nFormat = m_formats->currentIndex();
    m_form.m_strRegExp = m_rule->text().toStdString();
}

// Each result field shows the form's text for its Result. Line edits go back to position 0, so a
// long value shows its beginning.
void CDlgRegExpSearch::LoadResults() {
    for (int f = 0; f < RegExpSearchForm::kResults; ++f) {
        const QString text = Q(m_form.ResultText(RegExpSearchForm::Result(f)));
        if (f == RegExpSearchForm::kMatch) {
            m_match->SetText(text);
            continue;
        }
        m_results[f]->setText(text);
        m_results[f]->setCursorPosition(0);
    }
}

// The same button stops a running search. Otherwise the rule and the format go to the form first,
// because StartSearch works from them. When no job comes back, the form's result texts are shown
// at once.
void CDlgRegExpSearch::OnSearch() {
    if (m_form.Searching()) {
        m_form.StopSearch();
        return;
    }
    StoreControls();
    std::optional<RegExpSearchForm::SearchJob> job = m_form.StartSearch();
    if (!job) {
        LoadResults();
        return;
    }
    // The worker owns its page and rule, and its outcome goes through the sink, which the dialog leaves when it
    // goes: the dialog may close while the search ends.
    try {
        // The job is moved into the lambda and the sink is shared, so neither depends on the
        // dialog.
        m_threads.Start([job = std::move(*job), sink = m_sink] {
            sink->Post(std::make_unique<RegExpSearchForm::SearchOutcome>(RegExpSearchForm::RunSearch(job)));
        });
    } catch (const std::system_error& e) {
        Log::Write(LogLevel::Error, "DlgRegExpSearch", "Could not start the search: %s", e.what());
        RegExpSearchForm::SearchOutcome nothing;
        nothing.results.fill(regexp_search::kNoResult);
        m_form.FinishSearch(std::move(nothing));
    }
    RefreshState();
}

// The form turns the outcome into an optional stretch of the page, and ViewPosition maps it into
// the shown text. Example: a stretch at 10 of length 5 selects from ViewPosition(10) for
// ViewPosition(15) - ViewPosition(10) characters.
void CDlgRegExpSearch::OnSearchDone(std::unique_ptr<RegExpSearchForm::SearchOutcome> outcome) {
    const std::optional<RegExpSearchForm::Stretch> stretch = m_form.FinishSearch(std::move(*outcome));
    RefreshState();
    if (stretch) {
        const int start = m_form.ViewPosition(stretch->start);
        page_view::SelectInPageView(m_page, start, m_form.ViewPosition(stretch->start + stretch->length) - start);
    }
    LoadResults();
}

// While the form searches, Search reads as Stop and OK is disabled, so the dialog cannot be
// accepted in the middle of a search.
void CDlgRegExpSearch::RefreshState() {
    const bool searching = m_form.Searching();
    m_search->setText(Q(searching ? regexp_search::kStop : regexp_search::kSearch));
    m_search->setAccessibleName(Q(searching ? regexp_search::kStop : regexp_search::kSearch));
    // Rule and page form stay as the search took them until it ends.
    m_rule->setReadOnly(searching);
    m_formats->setEnabled(!searching);
    m_ok->setEnabled(!searching);
}

// The page is redrawn in the new form before the form is told of the change, and the results are
// then reloaded from it.
void CDlgRegExpSearch::OnSelChangeFormat(int index) {
    StoreControls();
    page_view::ShowPageText(m_page, m_form.ViewText(index));
    m_form.OnSelChangeFormat(index);
    LoadResults();
}

void CDlgRegExpSearch::OnChangeRegExp() {
    m_form.OnChangeRegExp(m_rule->text().toStdString());
    LoadResults();
}

// OK stores the list index and the rule before closing, so the form keeps the last ones used.
void CDlgRegExpSearch::accept() {
    StoreControls();
    QDialog::accept();
}

// Whichever way the dialog ends, a running search is stopped before it closes.
void CDlgRegExpSearch::done(int result) {
    m_form.StopSearch();
    QDialog::done(result);
}
