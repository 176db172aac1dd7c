/*
 * Builds a three-tab options dialog whose controls start from the OptionsForm it edits by
 * reference. Store copies every control back into that form, and ApplyRules then enables or
 * disables controls using the form's own rule methods. Both run together whenever an auto-update
 * checkbox toggles or a proxy radio button is clicked, so the rules always see the values now on
 * screen. accept stores the values and calls Validate. On an error it switches to the error's
 * page, shows the message and focuses the line edit whose object name equals the error's field,
 * and the sheet stays open.
 */
#include "shell/ui/OptionsSheet.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "kit/ui/DialogWidgets.h"
#include "kit/ui/QtText.h"
#include "kit/ui/SpinEdit.h"
#include "model/UserDialogs.h"
#include "resources/DialogTexts.h"

using namespace text;

namespace {

// Creates a checkbox from a label text, an object name and an initial state. The accessible name
// is the label with every '&' mnemonic marker removed, so "Zip &file" becomes "Zip file".
QCheckBox* Check(const char* label, const char* name, bool checked) {
    auto* box = new QCheckBox(Q(label));
    box->setObjectName(QString::fromUtf8(name));
    box->setAccessibleName(box->text().remove(QLatin1Char('&')));
    box->setChecked(checked);
    return box;
}

// Only hour and minute are read from the form's Time; its valid flag is left to Store. The "HH:mm"
// format shows a 24-hour, two-digit time such as 07:05, with no seconds.
QTimeEdit* TimeEdit(const char* name, const OptionsForm::Time& t) {
    auto* edit = new QTimeEdit(QTime(t.hour, t.minute));
    edit->setObjectName(QString::fromUtf8(name));
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    return edit;
}

}  // namespace

// The pages are built before ApplyRules because the builders create every control pointer that
// ApplyRules dereferences. The addTab order makes General tab 0, Connection tab 1 and Advanced tab
// 2, and accept relies on these indices when it jumps to an error's page.
COptionsSheet::COptionsSheet(OptionsForm& form, IUserDialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_form(form), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("optionsSheet"));
    setWindowTitle(Q(options::kCaption));
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("optionsTabs"));
    m_tabs->addTab(BuildGeneralPage(), Q(options::kPageGeneral));
    m_tabs->addTab(BuildConnectionPage(), Q(options::kPageConnection));
    m_tabs->addTab(BuildAdvancedPage(), Q(options::kPageAdvanced));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->setObjectName(QStringLiteral("buttons"));
    NameOkCancel(*buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &COptionsSheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &COptionsSheet::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
    // This call runs last, once all controls exist, so that the initial enabled states match the
    // form's starting values.
    ApplyRules();
}

QWidget* COptionsSheet::BuildGeneralPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pageGeneral"));

    auto* download = new QGroupBox(Q(options::kGroupDownload));
    // SpinEdit gets the bounds 1 to 500. Only its inner line edit is kept, and Store reads that
    // edit's text, not a number.
    auto* spinDownloads = new SpinEdit("numberDownloads", m_form.numberDownloads, 1, 500);
    m_numberDownloads = spinDownloads->edit;
    // The label text is trimmed of surrounding whitespace so the accessible name carries no
    // padding.
    m_numberDownloads->setAccessibleName(Q(options::kNumberDownloads).trimmed());
    m_numberDownloads->setMaximumWidth(60);
    m_downloadStatus = Check(options::kDownloadStatus, "downloadStatus", m_form.downloadStatus);
    m_showFileOnError = Check(options::kShowFileOnError, "showFileOnError", m_form.showFileOnError);
    auto* downloadLayout = new QGridLayout(download);
    auto* numberLabel = new QLabel(Q(options::kNumberDownloads));
    // As the buddy, the edit receives focus when the label's mnemonic is pressed.
    numberLabel->setBuddy(m_numberDownloads);
    downloadLayout->addWidget(numberLabel, 0, 0);
    downloadLayout->addWidget(spinDownloads, 0, 1, Qt::AlignLeft);
    // Stretching only the empty column 2 keeps the label and spin edit at their natural widths,
    // pushed to the left.
    downloadLayout->setColumnStretch(2, 1);
    // The checkboxes span all three columns so their text is not squeezed into column 0.
    downloadLayout->addWidget(m_downloadStatus, 1, 0, 1, 3);
    downloadLayout->addWidget(m_showFileOnError, 2, 0, 1, 3);

    auto* automatic = new QGroupBox(Q(options::kGroupAutomatic));
    m_autoupdate = Check(options::kAutoupdate, "autoupdate", m_form.autoupdate);
    // The interval edit gets the bounds 5 to 500, in the minutes named by the label next to it.
    auto* spinInterval = new SpinEdit("updateInterval", m_form.updateInterval, 5, 500);
    m_updateInterval = spinInterval->edit;
    m_updateInterval->setAccessibleName(QStringLiteral("Update interval in minutes"));
    m_updateInterval->setMaximumWidth(60);
    m_autoupdateTime = Check(options::kOnlyBetween, "autoupdateTime", m_form.autoupdateTime);
    m_startTime = TimeEdit("startTime", m_form.startTime);
    m_startTime->setAccessibleName(QStringLiteral("Start of the daily update window"));
    m_endTime = TimeEdit("endTime", m_form.endTime);
    m_endTime->setAccessibleName(QStringLiteral("End of the daily update window"));
    auto* autoLayout = new QGridLayout(automatic);
    autoLayout->addWidget(m_autoupdate, 0, 0);
    autoLayout->addWidget(spinInterval, 0, 1);
    autoLayout->addWidget(new QLabel(Q(options::kMinutes)), 0, 2, 1, 2);
    autoLayout->addWidget(m_autoupdateTime, 1, 0);
    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(m_startTime);
    timeRow->addWidget(new QLabel(Q(options::kAnd)));
    timeRow->addWidget(m_endTime);
    timeRow->addWidget(new QLabel(Q(options::kHours)));
    timeRow->addStretch(1);
    // The time-window row sits beside the "only between" checkbox and spans columns 1 to 3, under
    // the interval and its label.
    autoLayout->addLayout(timeRow, 1, 1, 1, 3);
    autoLayout->setColumnStretch(3, 1);

    auto* intraday = new QGroupBox(Q(options::kGroupIntraday));
    m_disableIntraday = Check(options::kDisableIntraday, "disableIntraday", m_form.disableIntraday);
    (new QVBoxLayout(intraday))->addWidget(m_disableIntraday);

    // Store must run before ApplyRules, because the rules read the form and not the checkboxes.
    // Store also copies every other field, including text the user is still typing.
    connect(m_autoupdate, &QCheckBox::toggled, this, [this] { Store(); ApplyRules(); });
    connect(m_autoupdateTime, &QCheckBox::toggled, this, [this] { Store(); ApplyRules(); });

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(download);
    layout->addWidget(automatic);
    layout->addWidget(intraday);
    layout->addStretch(1);
    return page;
}

QWidget* COptionsSheet::BuildConnectionPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pageConnection"));
    auto* proxy = new QGroupBox(Q(options::kGroupProxy));
    m_standardProxy = new QRadioButton(Q(options::kStandardProxy));
    m_standardProxy->setObjectName(QStringLiteral("standardProxy"));
    m_standardProxy->setAccessibleName(m_standardProxy->text());
    m_ownProxy = new QRadioButton(Q(options::kOwnProxy));
    m_ownProxy->setObjectName(QStringLiteral("ownProxy"));
    m_ownProxy->setAccessibleName(m_ownProxy->text());
    (m_form.proxyChoice == 0 ? m_standardProxy : m_ownProxy)->setChecked(true);
    // The form keeps the address and port as std::string, converted on the way in and on the way
    // out in Store.
    m_proxyAddress = new QLineEdit(QString::fromStdString(m_form.proxyAddress));
    m_proxyAddress->setObjectName(QStringLiteral("proxyAddress"));
    m_proxyAddress->setAccessibleName(Q(options::kAddress));
    m_proxyPort = new QLineEdit(QString::fromStdString(m_form.proxyPort));
    m_proxyPort->setObjectName(QStringLiteral("proxyPort"));
    m_proxyPort->setAccessibleName(Q(options::kPort));
    // The pattern accepts an empty field, an optional leading minus and up to ten digits. Values
    // such as "-5" or "9999999999" can therefore be typed; the validator only limits which
    // characters may appear.
    m_proxyPort->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]{0,10}")), m_proxyPort));
    m_proxyPort->setMaximumWidth(80);
    auto* grid = new QGridLayout(proxy);
    grid->addWidget(m_standardProxy, 0, 0, 1, 3);
    grid->addWidget(m_ownProxy, 1, 0, 1, 3);
    auto* addressLabel = new QLabel(Q(options::kAddress));
    addressLabel->setBuddy(m_proxyAddress);
    auto* portLabel = new QLabel(Q(options::kPort));
    portLabel->setBuddy(m_proxyPort);
    grid->addWidget(addressLabel, 2, 1);
    grid->addWidget(m_proxyAddress, 2, 2);
    grid->addWidget(portLabel, 3, 1);
    grid->addWidget(m_proxyPort, 3, 2, Qt::AlignLeft);
    // The minimum width of the empty column 0 indents the address and port rows under the radio
    // buttons.
    grid->setColumnMinimumWidth(0, 16);
    grid->setColumnStretch(2, 1);
    // clicked fires once, for the button the user pressed. toggled would fire for both buttons,
    // and it would also fire for the setChecked call made while building the page.
    connect(m_standardProxy, &QRadioButton::clicked, this, [this] { Store(); ApplyRules(); });
    connect(m_ownProxy, &QRadioButton::clicked, this, [this] { Store(); ApplyRules(); });
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(proxy);
    layout->addStretch(1);
    return page;
}

QWidget* COptionsSheet::BuildAdvancedPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pageAdvanced"));
    auto* layout = new QVBoxLayout(page);
    // Each call appends a new group box to the page layout and stacks the given checkboxes in it,
    // in list order. The order of the calls is therefore the order of the groups on the page.
    const auto group = [&](const char* title, std::initializer_list<QCheckBox*> boxes) {
        auto* box = new QGroupBox(Q(title));
        auto* inner = new QVBoxLayout(box);
        for (QCheckBox* b : boxes) inner->addWidget(b);
        layout->addWidget(box);
    };
    m_autoCreateCash = Check(options::kAutoCreateCash, "autoCreateCashAccountTransactions", m_form.autoCreateCashAccountTransactions);
    m_zipFile = Check(options::kZipFile, "zipFile", m_form.zipFile);
    m_checkUpToDate = Check(options::kCheckUpToDate, "checkUpToDate", m_form.checkUpToDate);
    m_autoSaveAfterUpdate = Check(options::kAutoSaveAfterUpdate, "autoSaveAfterAutoUpdate", m_form.autoSaveAfterAutoUpdate);
    m_autosaveOnExit = Check(options::kAutosaveOnExit, "autosaveOnExit", m_form.autosaveOnExit);
    m_autosaveWindows = Check(options::kAutosaveWindows, "autosaveWindows", m_form.autosaveWindows);
    // The long label wraps rather than widening the sheet.
    m_autoCreateCash->setText(QString());
    // The cleared checkbox keeps the accessible name that Check gave it, because that name was set
    // explicitly.
    auto* cashRow = new QWidget;
    auto* cashLayout = new QHBoxLayout(cashRow);
    cashLayout->setContentsMargins(0, 0, 0, 0);
    auto* cashLabel = new QLabel(Q(options::kAutoCreateCash));
    cashLabel->setWordWrap(true);
    // With the label as buddy, the label's mnemonic toggles focus to the text-less checkbox.
    cashLabel->setBuddy(m_autoCreateCash);
    // AlignTop keeps the checkbox level with the first line of the wrapped label.
    cashLayout->addWidget(m_autoCreateCash, 0, Qt::AlignTop);
    cashLayout->addWidget(cashLabel, 1);
    auto* cash = new QGroupBox(Q(options::kGroupCash));
    (new QVBoxLayout(cash))->addWidget(cashRow);
    layout->addWidget(cash);
    group(options::kGroupCompression, {m_zipFile});
    group(options::kGroupProgramUpdates, {m_checkUpToDate});
    group(options::kGroupAutosave, {m_autoSaveAfterUpdate, m_autosaveOnExit, m_autosaveWindows});
    layout->addStretch(1);
    return page;
}

// Copies every control into the form without any check, so it is cheap to call on every toggle.
// Numeric fields are stored as raw text, and any parsing is left to the form.
void COptionsSheet::Store() {
    m_form.numberDownloads = m_numberDownloads->text().toStdString();
    m_form.downloadStatus = m_downloadStatus->isChecked();
    m_form.showFileOnError = m_showFileOnError->isChecked();
    m_form.autoupdate = m_autoupdate->isChecked();
    m_form.updateInterval = m_updateInterval->text().toStdString();
    m_form.autoupdateTime = m_autoupdateTime->isChecked();
    // A time the user never touched stays as it was, an invalid one included.
    const auto storeTime = [](QTimeEdit* edit, OptionsForm::Time& t) {
        const QTime time = edit->time();
        // If the form holds a valid 08:30 and the edit still shows 08:30, the form's value is left
        // as it is.
        if (t.valid && time.hour() == t.hour && time.minute() == t.minute) return;
        // An edit reading 00:00 counts as untouched for an invalid time. Choosing exactly 00:00
        // for such a time therefore leaves it invalid.
        if (!t.valid && time == QTime(0, 0)) return;
        // Any other reading replaces the time and marks it valid, so 17:45 becomes {17, 45, true}.
        t = OptionsForm::Time{time.hour(), time.minute(), true};
    };
    storeTime(m_startTime, m_form.startTime);
    storeTime(m_endTime, m_form.endTime);
    m_form.disableIntraday = m_disableIntraday->isChecked();
    // The values 1 and 0 match the constructor's proxyChoice == 0 test for the standard proxy.
    m_form.proxyChoice = m_ownProxy->isChecked() ? 1 : 0;
    m_form.proxyAddress = m_proxyAddress->text().toStdString();
    m_form.proxyPort = m_proxyPort->text().toStdString();
    m_form.autoCreateCashAccountTransactions = m_autoCreateCash->isChecked();
    m_form.zipFile = m_zipFile->isChecked();
    m_form.checkUpToDate = m_checkUpToDate->isChecked();
    m_form.autoSaveAfterAutoUpdate = m_autoSaveAfterUpdate->isChecked();
    m_form.autosaveOnExit = m_autosaveOnExit->isChecked();
    m_form.autosaveWindows = m_autosaveWindows->isChecked();
}

// Reads the form, not the widgets, so it is correct only after Store has captured the latest
// clicks.
void COptionsSheet::ApplyRules() {
    // The time-window checkbox shares the interval's rule. The two time edits follow the separate
    // TimesEnabled rule.
    m_autoupdateTime->setEnabled(m_form.IntervalEnabled());
    m_updateInterval->setEnabled(m_form.IntervalEnabled());
    m_startTime->setEnabled(m_form.TimesEnabled());
    m_endTime->setEnabled(m_form.TimesEnabled());
    m_proxyAddress->setEnabled(m_form.ProxyEditsEnabled());
    m_proxyPort->setEnabled(m_form.ProxyEditsEnabled());
}

void COptionsSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // m_focused restricts the initial focus to the first show, so a later re-show keeps wherever
    // the user left the focus.
    if (m_focused) return;
    m_focused = true;
    FocusFirstInput(*m_tabs->currentWidget());
}

void COptionsSheet::accept() {
    // Store runs first so that Validate checks what is on screen. The form then holds these values
    // whether the sheet later closes with OK or with Cancel.
    Store();
    if (const std::optional<OptionsForm::Error> error = m_form.Validate()) {
        // error->page is used as a tab index, matching the order of the addTab calls in the
        // constructor.
        m_tabs->setCurrentIndex(error->page);
        m_dialogs.ShowMessage(error->message, INotifier::kExclamation);
        // Only a QLineEdit whose object name equals the error's field gets focus. For any other
        // field the message appears and the focus stays where it was.
        if (auto* field = findChild<QLineEdit*>(QString::fromStdString(error->field))) {
            field->setFocus();
            field->selectAll();
        }
        // Returning without QDialog::accept keeps the sheet open for the user to correct the
        // value.
        return;
    }
    QDialog::accept();
}
