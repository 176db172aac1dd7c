// Every dialog of the program as a keyboard user meets it: it opens with the focus in its first input (past
// a push button its template puts first, on the ticked option of a group of options), Tab walks its
// controls in the order its template lists them and comes back to the start, Enter on a push button presses
// that button, and Enter in a field still presses the default button once the focus passed over every
// button. One row per dialog, page of a sheet and wizard page; a dialog class missing from the table fails
// the test.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <cxxabi.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "chart/ui/DlgCompGraphProp.h"
#include "dialogs/ui/DlgCreateCurrencyExchangeItem.h"
#include "dialogs/ui/DlgTransactionMathExpr.h"
#include "dialogs/ui/QuotationDialogs.h"
#include "dialogs/ui/SKPropertiesSheet.h"
#include "dialogs/ui/TransactionDlg.h"
#include "kit/ui/ColorWidgets.h"
#include "model/Transaction.h"
#include "platform/Clock.h"
#include "platform/TempFiles.h"
#include "platform/ThreadRegistry.h"
#include "retrieval/ui/DlgConn.h"
#include "retrieval/ui/DlgDownloadContinue.h"
#include "retrieval/ui/DlgImport.h"
#include "retrieval/ui/DlgImportQuotationsInterval.h"
#include "retrieval/ui/DlgImportSource.h"
#include "retrieval/ui/DlgRegExpSearch.h"
#include "retrieval/ui/DlgServerProp.h"
#include "retrieval/ui/DlgWizard.h"
#include "retrieval/ui/DlgWizardUrl.h"
#include "shell/DialogNewVersionInfo.h"
#include "shell/ExamplePortfolio.h"
#include "shell/ui/AboutDlg.h"
#include "shell/ui/DlgNewVersionInfo.h"
#include "shell/ui/OptionsSheet.h"
#include "support/ui/UiTestSupport.h"

namespace {

using Names = std::vector<std::string>;

// The control a widget belongs to, by the name tests know it by: the widget's own, or that of the
// control it is a part of (the field of a date picker or of a combo box, the bar of a tab widget).
QWidget* ControlOf(QWidget* w) {
    while (w != nullptr && (w->objectName().isEmpty() || w->objectName().startsWith(QStringLiteral("qt_"))))
        w = w->parentWidget();
    return w;
}

std::string NameOf(QWidget* w) {
    QWidget* control = ControlOf(w);
    return control == nullptr ? "(unnamed)" : control->objectName().toStdString();
}

// Every control of the window that Tab can reach, in the order of the window's Tab chain, from `start`
// on: disabled controls in their place too, and every radio button of a group (Tab enters a group once),
// so that the table holds the place of controls that are off when the dialog opens.
std::vector<QWidget*> TabChain(QWidget& window, QWidget* start) {
    std::vector<QWidget*> chain;
    QWidget* w = start;
    do {
        const bool reachable = (w->focusPolicy() & Qt::TabFocus) || qobject_cast<QRadioButton*>(w) != nullptr;
        if (w != &window && reachable && w->focusProxy() == nullptr && w->isVisibleTo(&window) &&
            (chain.empty() || ControlOf(chain.back()) != ControlOf(w)))
            chain.push_back(w);
        w = w->nextInFocusChain();
    } while (w != start && chain.size() < 200);
    return chain;
}

// The controls of `chain` that Tab stops at: enabled ones that take Tab, and of a group of radio buttons
// only the first (the arrow keys choose within the group).
std::vector<QWidget*> TabStops(const std::vector<QWidget*>& chain) {
    std::vector<QWidget*> stops;
    std::set<const QObject*> groupsEntered;
    for (QWidget* w : chain) {
        if (!w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)) continue;
        if (auto* radio = qobject_cast<QRadioButton*>(w)) {
            const QObject* group = radio->group() != nullptr ? static_cast<const QObject*>(radio->group())
                                                              : radio->parentWidget();
            if (!groupsEntered.insert(group).second) continue;
        }
        stops.push_back(w);
    }
    return stops;
}

Names NamesOf(const std::vector<QWidget*>& widgets) {
    Names names;
    for (QWidget* w : widgets) names.push_back(NameOf(w));
    return names;
}

// The controls Tab stops at, pressing Tab from the focused one until the focus is back on it; a control
// that keeps the focus (a field that takes Tab as text, the sections of a date picker) is named once.
std::vector<QWidget*> TabWalk() {
    QWidget* start = ControlOf(QApplication::focusWidget());
    std::vector<QWidget*> walk{start};
    int stayed = 0;
    for (int press = 0; press < 200 && stayed < 8; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = ControlOf(QApplication::focusWidget());
        if (now == start && walk.size() > 1) break;
        if (now == walk.back()) {
            ++stayed;
        } else {
            stayed = 0;
            walk.push_back(now);
        }
    }
    if (ControlOf(QApplication::focusWidget()) != start) walk.push_back(nullptr);  // never came back
    return walk;
}

// A control that Enter leaves to its dialog: a one-line field, a date or number picker, a list that drops
// down. (A text of many lines takes Enter as a line break; a list opens its row.)
bool IsField(QWidget& control) {
    if (auto* edit = qobject_cast<QLineEdit*>(&control)) return !edit->isReadOnly();
    return qobject_cast<QAbstractSpinBox*>(&control) != nullptr || qobject_cast<QComboBox*>(&control) != nullptr;
}

std::string Demangled(const char* name) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 ? plain.get() : name;
}

// The window classes of the program that derive, directly or not, from one of `roots`, leaving out the
// bases that other such classes derive from.
std::set<std::string> ClassesDerivedFrom(const std::set<std::string>& roots) {
    std::map<std::string, std::vector<std::string>> bases;
    const std::regex declaration(R"(class\s+(\w+)\s*(?:final\s*)?:\s*([^{;]+)\{)");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(TW_SOURCE_DIR)) {
        const std::filesystem::path& path = entry.path();
        if (path.parent_path().filename() != "ui" || (path.extension() != ".h" && path.extension() != ".cpp"))
            continue;
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        const std::string source = text.str();
        for (std::sregex_iterator m(source.begin(), source.end(), declaration), end; m != end; ++m) {
            std::stringstream list((*m)[2].str());
            std::string base;
            while (std::getline(list, base, ',')) {
                const std::regex last(R"((\w+)\s*$)");
                std::smatch name;
                if (std::regex_search(base, name, last)) bases[(*m)[1].str()].push_back(name[1].str());
            }
        }
    }
    std::function<bool(const std::string&, int)> derived = [&](const std::string& c, int depth) {
        for (const std::string& b : bases[c])
            if (roots.contains(b) || (depth < 16 && derived(b, depth + 1))) return true;
        return false;
    };
    std::set<std::string> classes;
    for (const auto& [c, _] : bases)
        if (derived(c, 0)) classes.insert(c);
    for (const auto& [c, list] : bases)
        for (const std::string& b : list) classes.erase(b);
    return classes;
}

class DialogKeyboardTest : public ::testing::Test {
protected:
    DialogKeyboardTest() {
        tw::SetClockForTesting(&clock);
        tw::SetTempBaseForTesting(temp.Path());
        doc.OnNewDocument();
        BuildExamplePortfolio(doc, "/opt/tickwise/examples", clock.Now());
    }
    ~DialogKeyboardTest() override {
        doc.StopDownloadThreads();
        tw::SetTempBaseForTesting("");
        tw::SetClockForTesting(nullptr);
    }

    ItemId Find(const std::string& name) const {
        for (ItemId id : doc.GetItemIds())
            if (doc.GetItemName(id) == name) return id;
        return kNoItem;
    }

    tw::FixedClock clock{tw::DateTime(2024, 6, 12, 9, 0, 0)};
    QApplication& app = tw::test::TestApp();
    tw::test::ScratchFolder temp;
    tw::test::ScratchRegistry registry;
    tw::test::FakeDialogs dialogs;
    tw::ThreadRegistry threads;
    CSekuroDoc doc;
};

TEST_F(DialogKeyboardTest, EveryDialogOpensOnItsFirstFieldAndTabsInTheOrderOfItsTemplate) {
    std::vector<std::unique_ptr<ItemSheetForm>> sheetForms;
    // The item sheet of `item`, opened on the page `start` as the list's launcher opens it.
    const auto sheet = [&](const char* item, PageId start) {
        return [this, &sheetForms, item, start]() -> std::unique_ptr<QDialog> {
            const ItemId id = Find(item);
            const CSekuro& shown = *doc.GetItem(id);
            sheetForms.push_back(std::make_unique<ItemSheetForm>(ItemSheetContext{&doc, id, KindOf(shown), -1},
                                                                 ReadItemSheetValues(shown), start));
            return std::make_unique<CSKPropertiesSheet>(*sheetForms.back(), &dialogs);
        };
    };
    const Names sheetButtons = {"ok", "cancel", "sheetTabs"};
    const auto onPage = [&](Names controls) {
        controls.insert(controls.end(), sheetButtons.begin(), sheetButtons.end());
        return controls;
    };
    const auto nextTab = [](QDialog&) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    };
    const auto previousTab = [](QDialog&) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    };
    // The Chart page opens in its first input, past the buttons of the colour: Enter there presses OK.
    const Names chartPage = {"grid", "valuesNone", "valuesPercentual", "valuesNominal", "valuesSquareMark",
                             "axesPercentual", "axesNominal", "begin", "beginDate", "end", "endDate", "breakEven",
                             "investmentMarks", "ok", "cancel", "sheetTabs", "chartColorButton", "chartColor"};
    const Names optionsButtons = {"okButton", "cancelButton", "optionsTabs"};
    const auto onOptionsPage = [&](Names controls) {
        controls.insert(controls.end(), optionsButtons.begin(), optionsButtons.end());
        return controls;
    };

    TransactionForm transaction = TransactionForm::ForNew("BASF", 45, 30);
    // A monthly dividend until a date: every control of the recurrence is on, Tab stops at each.
    TransactionForm recurring = TransactionForm::ForEdit(
        CTransaction(CTransaction::kDividend, tw::DateTime(2024, 1, 15, 20, 0, 0), 30, 1.5, 0, CTransaction::kMonthly,
                     true, tw::DateTime(2026, 1, 15), "Coupon"),
        "BASF", 45, 30);
    AccountTransactionForm account = AccountTransactionForm::ForNew(100);
    TransactionMathExprForm math;
    math.expression = "u*2";  // Apply is on
    KursForm kurs;
    UpdateQuotationOnForm updateOn;
    DeleteQuotationsIntervalForm interval;
    DeleteMultipleQuotationsForm multiple;
    DeleteMultipleQuotationsForm monthly;
    monthly.mode = DeleteMultipleQuotationsForm::kMonthly;
    const std::vector<CKurs> quotations = doc.GetItem(Find("BASF"))->GetQuotationListCopy();
    ApplyFormulaForm formula("BASF", &quotations);
    MultiplyQuotationsForm multiply;
    multiply.Fill(doc);
    CurrencyExchangeItemForm currency;
    CompGraphPropForm comparison(GraphViewSettings{}, tw::DateTime(2024, 6, 12));
    GeneralOptions options;
    OptionsForm optionsForm(options);
    DialogNewVersionInfo newVersion("Version 2", UpdateSettings{}, DownloadOptions{});
    ServerPropForm serverProp(doc, Find("BASF"), dialogs);
    SaveServerPropForm saveServerProp("");
    SaveServerPropForm saveAsTemplate("");
    saveAsTemplate.m_nChoice = SaveServerPropForm::kTemplate;
    ImportSourceForm importSource;
    ImportSourceForm importFromFile;
    importFromFile.SetSource(ImportSourceForm::kLocalFile);
    ImportForm import(doc);
    import.m_strURL = "https://quotes.example.org/list?s=[&symbol]";
    ImportServerSaveAsForm importSaveAs;

    struct Row {
        const char* dialog;
        std::function<std::unique_ptr<QDialog>()> open;
        std::function<void(QDialog&)> then;  // what the user does before the row holds, when anything
        Names tabOrder;                      // from the control focused on opening on
        const char* defaultButton;           // the button Enter presses in a field; "" for none
    };
    const Row rows[] = {
        // The item sheet: a page's controls, then the sheet's buttons and its tabs.
        {"General page", sheet("BASF", PageId::kGeneral), nullptr,
         onPage({"name", "symbol", "category", "zoom", "note", "download", "template", "wizard", "edit", "delete",
                 "test", "openWebPage"}),
         "ok"},
        {"Currency Conversion page", sheet("BASF", PageId::kCurrencyConversion), nullptr,
         onPage({"convertCurrency", "exchangeRateItem", "createExchangeRateItem"}), "ok"},
        // A page built after others, chosen from the keyboard, takes the focus into its first field.
        {"General page, chosen with Ctrl+Shift+Tab from the Chart page", sheet("BASF", PageId::kChart),
         [&](QDialog& d) {
             previousTab(d);
             previousTab(d);
         },
         onPage({"name", "symbol", "category", "zoom", "note", "download", "template", "wizard", "edit", "delete",
                 "test", "openWebPage"}),
         "ok"},
        {"Chart page", sheet("BASF", PageId::kChart), nullptr, chartPage, "ok"},
        {"Chart page, chosen with Ctrl+Tab from the Currency Conversion page",
         sheet("BASF", PageId::kCurrencyConversion), nextTab, chartPage, "ok"},
        {"Quotations page", sheet("BASF", PageId::kQuotations), nullptr,
         onPage({"quotations", "newQuotation", "editQuotation", "deleteQuotation", "deleteInterval", "deleteMultiple",
                 "deleteAll", "updateQuotation", "importHistorical", "mathFormula", "multiplyItems"}),
         "ok"},
        {"Investment page", sheet("BASF", PageId::kInvestment), nullptr,
         onPage({"transactions", "newTransaction", "editTransaction", "deleteTransaction", "deleteAllTransactions",
                 "warnBelow", "warnBelowLimit", "warnAbove", "warnAboveLimit", "warnDeviation",
                 "warnDeviationPercent"}),
         "ok"},
        {"Advanced page", sheet("BASF", PageId::kAdvanced), nullptr,
         onPage({"formula", "percent", "xItem", "xKind", "yItem", "yKind"}), "ok"},
        {"Statement page", sheet(" Cash Account", PageId::kStatement), nullptr,
         onPage({"transactions", "newTransaction", "editTransaction", "deleteTransaction", "deleteAllTransactions"}),
         "ok"},
        {"Transactions page", sheet(" Investment History", PageId::kTransactions), nullptr,
         onPage({"transactions", "editTransaction", "deleteTransaction", "deleteAllTransactions"}), "ok"},

        {"Transaction", [&] { return std::make_unique<CTransactionDlg>(transaction); }, nullptr,
         {"kind", "note", "date", "time", "recurrence", "period", "until", "untilDate", "units", "mathExprUnits",
          "quotation", "mathExprQuotation", "taxes", "mathExprTaxes", "okButton", "cancelButton"},
         "okButton"},
        {"Transaction, recurring until a date", [&] { return std::make_unique<CTransactionDlg>(recurring); }, nullptr,
         {"kind", "note", "date", "time", "recurrence", "period", "until", "untilDate", "units", "mathExprUnits",
          "quotation", "mathExprQuotation", "taxes", "mathExprTaxes", "okButton", "cancelButton"},
         "okButton"},
        {"Cash Account Transaction", [&] { return std::make_unique<CAccountTransactionDlg>(account); }, nullptr,
         {"kind", "note", "date", "time", "recurrence", "period", "until", "untilDate", "units", "mathExprUnits",
          "taxes", "mathExprTaxes", "okButton", "cancelButton"},
         "okButton"},
        {"Transaction Math Expression", [&] { return std::make_unique<CDlgTransactionMathExpr>(math); }, nullptr,
         {"expression", "applyButton", "cancelButton"}, "applyButton"},

        {"Item quotation", [&] { return std::make_unique<CDlgKurs>(kurs, dialogs); }, nullptr,
         {"date", "time", "close", "open", "volume", "low", "high", "okButton", "cancelButton"}, "okButton"},
        {"Update items' quotations for date", [&] { return std::make_unique<CDlgUpdateQuotationOn>(updateOn); },
         nullptr, {"date", "time", "okButton", "cancelButton"}, "okButton"},
        {"Delete Quotations", [&] { return std::make_unique<CDlgDeleteQuotationsInterval>(interval); }, nullptr,
         {"from", "to", "okButton", "cancelButton"}, "okButton"},
        {"Delete multiple quotations", [&] { return std::make_unique<CDlgDeleteMultipleQuotations>(multiple); },
         nullptr, {"daily", "monthly", "okButton", "cancelButton"}, "okButton"},
        // A group of options takes the focus on its ticked option, so that Space does not choose another.
        {"Delete multiple quotations, monthly chosen",
         [&] { return std::make_unique<CDlgDeleteMultipleQuotations>(monthly); }, nullptr,
         {"monthly", "okButton", "cancelButton", "daily"}, "okButton"},
        {"Apply formula", [&] { return std::make_unique<CDlgFormula>(formula); }, nullptr,
         {"start", "end", "formula", "okButton", "cancelButton"}, "okButton"},
        {"Multiply Item's Quotations", [&] { return std::make_unique<CDlgMultiplyQuotations>(multiply); }, nullptr,
         {"items", "okButton", "cancelButton"}, "okButton"},
        {"Currency exchange rate",
         [&] { return std::make_unique<DlgCreateCurrencyExchangeItem>(currency, "Yahoo Currencies"); }, nullptr,
         {"fromCurrency", "intoCurrency", "okButton", "cancelButton"}, "okButton"},
        {"Note", [&] { return std::make_unique<CDlgZoomNote>(); }, nullptr, {"note", "okButton", "cancelButton"},
         "okButton"},

        {"Comparison chart properties", [&] { return std::make_unique<CDlgCompGraphProp>(comparison); }, nullptr,
         {"beginCheck", "beginDate", "endCheck", "endDate", "gridCheck", "okButton", "cancelButton"}, "okButton"},
        {"Program Options, General", [&] { return std::make_unique<COptionsSheet>(optionsForm, dialogs); }, nullptr,
         onOptionsPage({"numberDownloads", "downloadStatus", "showFileOnError", "autoupdate", "updateInterval",
                        "autoupdateTime", "startTime", "endTime", "disableIntraday"}),
         "okButton"},
        {"Program Options, Connection", [&] { return std::make_unique<COptionsSheet>(optionsForm, dialogs); },
         nextTab, onOptionsPage({"standardProxy", "ownProxy", "proxyAddress", "proxyPort"}), "okButton"},
        {"Program Options, Advanced", [&] { return std::make_unique<COptionsSheet>(optionsForm, dialogs); },
         [&](QDialog& d) {
             nextTab(d);
             nextTab(d);
         },
         onOptionsPage({"autoCreateCashAccountTransactions", "zipFile", "checkUpToDate", "autoSaveAfterAutoUpdate",
                        "autosaveOnExit", "autosaveWindows"}),
         "okButton"},
        {"About Tickwise",
         [&] {
             return std::make_unique<CAboutDlg>("Standard set", "support@tickwise.example.org",
                                                "https://tickwise.example.org/", nullptr, nullptr);
         },
         nullptr, {"supportLink", "webLink", "okButton", "helpButton"}, "okButton"},
        {"New Version Info", [&] { return std::make_unique<CDlgNewVersionInfo>(newVersion, dialogs); }, nullptr,
         {"releaseText", "status", "downloadButton", "cancelButton"}, "downloadButton"},

        // The template begins with the button that opens the address; the dialog opens in the address.
        {"Server properties", [&] { return std::make_unique<CDlgServerProp>(serverProp); }, nullptr,
         {"urlEdit", "timeoutEdit", "formatNone", "formatSemiHtml", "formatText", "separatorList", "noCaseCheck",
          "textBeforeEdit", "tagsEdit", "numbersEdit", "advancedToggle", "testButton", "saveAsButton", "helpButton",
          "okButton", "cancelButton", "downloadUrlButton"},
         "okButton"},
        {"Server properties, advanced search shown", [&] { return std::make_unique<CDlgServerProp>(serverProp); },
         [](QDialog& d) { tw::test::Child<QPushButton>(d, "advancedToggle")->click(); },
         {"urlEdit", "timeoutEdit", "formatNone", "formatSemiHtml", "formatText", "separatorList", "noCaseCheck",
          "standardSearchRadio", "textBeforeEdit", "tagsEdit", "numbersEdit", "advancedSearchRadio",
          "advancedToggle", "regExpEdit", "testButton", "saveAsButton", "helpButton", "okButton", "cancelButton",
          "downloadUrlButton"},
         "okButton"},
        {"Server Configuration (save as)",
         [&] { return std::make_unique<CDlgSaveServerProp>(saveServerProp, dialogs); }, nullptr,
         {"itemSpecificRadio", "templateRadio", "templateNameCombo", "okButton", "cancelButton"}, "okButton"},
        {"Server Configuration (save as), a template chosen",
         [&] { return std::make_unique<CDlgSaveServerProp>(saveAsTemplate, dialogs); }, nullptr,
         {"templateRadio", "templateNameCombo", "okButton", "cancelButton", "itemSpecificRadio"}, "okButton"},
        {"Regular Expression Test", [&] { return std::make_unique<CDlgRegExpSearch>(threads, nullptr, &dialogs); },
         nullptr,
         {"pageFormList", "pageText", "ruleEdit", "searchButton", "matchText", "closeValue", "openValue", "lowValue",
          "highValue", "volumeValue", "dayValue", "monthValue", "yearValue", "hourValue", "minuteValue", "okButton",
          "cancelButton"},
         "searchButton"},
        {"Server configuration wizard, address", [&] { return std::make_unique<CDlgWizardUrl>(doc); }, nullptr,
         {"addressEdit", "statusText", "backButton", "downloadButton", "cancelButton"}, "downloadButton"},
        {"Server configuration wizard, rule",
         [&] { return std::make_unique<CDlgWizard>(threads, nullptr, &dialogs); }, nullptr,
         {"pageFormList", "pageText", "valueEdit", "getConfigurationButton", "separatorList", "ruleList",
          "backButton", "nextButton", "cancelButton"},
         "getConfigurationButton"},
        {"Downloading data...",
         [&] {
             auto dialog = std::make_unique<CDlgDownloadContinue>(doc, nullptr);
             dialog->SetRequest("BASF", "BAS", "Loopback", "file://" + temp.File("missing.html"));
             return dialog;
         },
         nullptr, {"statusText", "okButton", "cancelButton"}, "okButton"},
        {"Downloads",
         [&] {
             CDlgConn::Context context;
             context.options = &options;
             context.registry = &registry.Store();
             return std::make_unique<CDlgConn>(context, nullptr);
         },
         nullptr, {"downloadsList", "abortButton", "hideButton"}, ""},

        // The historical import: where the quotations come from, the page, its template's name, the range.
        {"Import Quotations, source", [&] { return std::make_unique<CDlgImportSource>(importSource, nullptr); },
         nullptr,
         {"internetSource", "templateList", "symbolEdit", "localSource", "filePathEdit", "filePathButton",
          "beginDate", "endDate", "backButton", "nextButton", "finishButton", "cancelButton"},
         "nextButton"},
        {"Import Quotations, source, a local file chosen",
         [&] { return std::make_unique<CDlgImportSource>(importFromFile, nullptr); }, nullptr,
         {"localSource", "filePathEdit", "filePathButton", "beginDate", "endDate", "backButton", "nextButton",
          "finishButton", "cancelButton", "internetSource", "templateList", "symbolEdit"},
         "nextButton"},
        // The page opens in the address, past the buttons of its template.
        {"Import Quotations, page", [&] { return std::make_unique<CDlgImport>(import, threads, nullptr); }, nullptr,
         {"urlEdit", "separatorList", "dataFormatList", "conversionNone", "conversionSemiHtml", "conversionTextOnly",
          "caseCheck", "statusText", "viewBrowserButton", "viewTextButton", "backButton", "startButton",
          "finishButton", "cancelButton", "deleteButton", "saveAsButton"},
         "startButton"},
        {"Save Import Server Template As",
         [&] { return std::make_unique<CDlgImportServerSaveAs>(importSaveAs, nullptr); }, nullptr,
         {"nameList", "okButton", "cancelButton"}, "okButton"},
        {"Import Quotations, found",
         [&] {
             return std::make_unique<DlgImportQuotationsInterval>(
                 IImportRangeDialog::Request{"BASF", "2 quotations found:", "..."}, tw::DateTime(2021, 1, 1),
                 tw::DateTime(2021, 3, 15), nullptr);
         },
         nullptr, {"beginDate", "endDate", "okButton", "cancelButton"}, "okButton"},
    };

    std::set<std::string> opened;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.dialog);
        std::unique_ptr<QDialog> dialog = row.open();
        dialog->show();
        dialog->activateWindow();
        ASSERT_TRUE(tw::test::PumpUntil([&] { return dialog->isActiveWindow(); }));
        if (row.then) row.then(*dialog);
        opened.insert(Demangled(typeid(*dialog).name()));
        if (auto* sheet = qobject_cast<CSKPropertiesSheet*>(dialog.get()))
            opened.insert(Demangled(typeid(*sheet->Tabs()->currentWidget()->findChild<ItemPageWidget*>()).name()));

        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        std::string png = std::string("keyboard-") + row.dialog;
        for (char& c : png)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
        tw::test::MaybeGrab(*dialog, png);
        const std::vector<QWidget*> chain = TabChain(*dialog, focused);
        EXPECT_EQ(NamesOf(chain), row.tabOrder) << "opened on " << NameOf(focused);
        // It opens in an input, never on a push button that its template puts first, so that Enter presses
        // its default button; only a window of nothing but buttons opens on one.
        const std::vector<QWidget*> stops = TabStops(chain);
        const bool hasInput =
            std::any_of(stops.begin(), stops.end(), [](QWidget* w) { return qobject_cast<QPushButton*>(w) == nullptr; });
        EXPECT_TRUE(qobject_cast<QPushButton*>(focused) == nullptr || !hasInput) << "opened on " << NameOf(focused);
        const std::vector<QWidget*> walk = TabWalk();
        EXPECT_EQ(NamesOf(walk), NamesOf(stops)) << "Tab pressed from " << NameOf(focused);

        // Enter on each push button presses that button and no other, and the default frame is on it while
        // it has the focus; so does Enter with Ctrl, Shift or Alt held, in a window with a default button as in
        // one without. The buttons' own effects are cut off: only their presses count.
        const Names defaultButton = *row.defaultButton ? Names{row.defaultButton} : Names{};
        const auto defaults = [&dialog] {
            Names names;
            for (QPushButton* b : dialog->findChildren<QPushButton*>())
                if (b->isDefault() && b->isVisible()) names.push_back(NameOf(b));
            return names;
        };
        Names pressed;
        std::vector<QPushButton*> buttons;
        for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
            if (b->window() != dialog.get()) continue;
            QObject::disconnect(b, &QAbstractButton::clicked, nullptr, nullptr);
            QObject::disconnect(b, &QAbstractButton::toggled, nullptr, nullptr);
            QObject::connect(b, &QAbstractButton::clicked, [&pressed, b] { pressed.push_back(NameOf(b)); });
            if (b->isVisible() && b->isEnabled() && (b->focusPolicy() & Qt::TabFocus)) buttons.push_back(b);
        }
        for (QPushButton* b : buttons) {
            SCOPED_TRACE("on " + NameOf(b));
            b->setFocus(Qt::TabFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), b);
            if (!defaultButton.empty()) {
                EXPECT_EQ(defaults(), Names{NameOf(b)});
            }
            const std::pair<const char*, Qt::KeyboardModifiers> keys[] = {
                {"Enter", Qt::NoModifier}, {"Ctrl+Enter", Qt::ControlModifier},
                {"Shift+Enter", Qt::ShiftModifier}, {"Alt+Enter", Qt::AltModifier}};
            for (const auto& [key, held] : keys) {
                SCOPED_TRACE(key);
                pressed.clear();
                QTest::keyClick(b, Qt::Key_Return, held);
                EXPECT_EQ(pressed, Names{NameOf(b)});
                EXPECT_TRUE(dialog->isVisible());
            }
        }

        // Enter in a field presses the default, now that the focus passed over every button.
        QWidget* field = nullptr;
        for (QWidget* w : walk) {
            if (w != nullptr && qobject_cast<QPushButton*>(w) == nullptr) {
                w->setFocus(Qt::TabFocusReason);
                if (IsField(*w)) field = w;
                break;
            }
        }
        EXPECT_EQ(defaults(), defaultButton);
        if (field != nullptr) {
            SCOPED_TRACE("Enter in " + NameOf(field));
            pressed.clear();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            const auto* target = defaultButton.empty() ? nullptr : tw::test::Child<QPushButton>(*dialog, row.defaultButton);
            EXPECT_EQ(pressed, target != nullptr && target->isEnabled() ? defaultButton : Names{});
        }
        dialog->done(QDialog::Rejected);
    }
    EXPECT_EQ(opened, ClassesDerivedFrom({"QDialog", "ItemPageWidget"})) << "a dialog or page missing from the table";
}

}  // namespace
