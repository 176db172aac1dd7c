// The numbers of the program's commands, shared by menus, accelerators, the toolbar, the status bar and
// the views. The class-library numbers (57600 and up, 59392 and up) keep their places.
#pragma once

namespace cmd {

// File
inline constexpr int kFileNew = 57600;
inline constexpr int kFileOpen = 57601;
inline constexpr int kFileSave = 57603;
inline constexpr int kFileSaveAs = 57604;
inline constexpr int kFilePrintSetup = 57606;
inline constexpr int kFilePrint = 57607;
inline constexpr int kFilePrintDirect = 57608;  // no menu entry: printing without the print dialog
inline constexpr int kFilePrintPreview = 57609;
inline constexpr int kFileSendMail = 57612;
inline constexpr int kFileMruFirst = 57616;  // the recent files take 57616 to 57623
inline constexpr int kFileMruCount = 8;
inline constexpr int kUpdateAll = 32781;
inline constexpr int kImportAllHistorical = 32934;
inline constexpr int kExportPortfolio = 32793;
inline constexpr int kExportQuotations = 32935;
inline constexpr int kAppExit = 57665;

// Item
inline constexpr int kInsertItem = 32775;
inline constexpr int kEditCut = 57635;
inline constexpr int kEditCopy = 57634;
inline constexpr int kEditPaste = 57637;
inline constexpr int kDeleteItem = 32780;
inline constexpr int kUpdateQuotation = 32778;
inline constexpr int kUpdateQuotationDate = 32833;
inline constexpr int kAddQuotation = 32803;
inline constexpr int kTestQuotationUpdate = 32829;
inline constexpr int kImportHistorical = 32814;
inline constexpr int kDisplayQuotations = 32779;
inline constexpr int kAddInvestment = 32901;
inline constexpr int kDisplayInvestments = 32849;
inline constexpr int kRecalculateHistory = 32848;
inline constexpr int kOpenWebPage = 32824;
inline constexpr int kProperties = 32774;
// Three commands without a menu entry that open the investment page of an ordinary item.
inline constexpr int kInvestmentPageFirst = 32853;
inline constexpr int kInvestmentPageCount = 3;

// View
inline constexpr int kViewToolbar = 59392;
inline constexpr int kViewStatusBar = 59393;
inline constexpr int kColumnFirst = 32888;  // "Name"; the column commands are listed in the menu table
inline constexpr int kColumnTimeFrameFirst = 32915;  // "30 Days" to "Max": 32915 to 32923
inline constexpr int kTogglePercent = 32828;
inline constexpr int kConnectionStatus = 32785;
inline constexpr int kRefresh = 32834;
inline constexpr int kSaveViewOptions = 32794;

// Extras
inline constexpr int kCalculator = 32861;
inline constexpr int kExportServerSettings = 32809;
inline constexpr int kOptions = 32810;

// Help
inline constexpr int kAppAbout = 57664;
inline constexpr int kHelpFaq = 32830;
inline constexpr int kHelpServerSettings = 32831;
inline constexpr int kCheckForUpdates = 32811;
inline constexpr int kWebPage = 32808;

// Toolbar and other places only
inline constexpr int kAbortDownloads = 32797;
inline constexpr int kCompareAll = 32819;
inline constexpr int kComparisonLimits = 32821;
inline constexpr int kDecreaseDecimals = 32850;
inline constexpr int kIncreaseDecimals = 32851;
inline constexpr int kChartProperties = 32796;
inline constexpr int kNextPane = 57680;
inline constexpr int kPrevPane = 57681;

// Context menus only
inline constexpr int kZoomIntoInterval = 32859;  // the chart's menu
inline constexpr int kZoomOut = 32860;

// Status bar panes
inline constexpr int kPaneInvestment = 119;
inline constexpr int kPaneProgress = 120;
inline constexpr int kPaneClock = 109;

}  // namespace cmd
