#include "dialogs/ui/SKPropertiesSheet.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "kit/ui/DialogWidgets.h"
#include "kit/ui/QtUserDialogs.h"
#include "resources/DialogTexts.h"
#include "resources/Strings.h"

CSKPropertiesSheet::CSKPropertiesSheet(ItemSheetForm& form, IUserDialogs* dialogs, QWidget* parent,
                                       const std::vector<ItemPageRegistration>& pages)
    : QDialog(parent), m_form(form) {
    setObjectName(QStringLiteral("itemSheet"));
    if (dialogs == nullptr) {
        m_ownDialogs = std::make_unique<QtUserDialogs>(this);
        dialogs = m_ownDialogs.get();
    }
    m_form.SetDialogs(dialogs);

    for (const ItemPageRegistration& page : pages) m_form.AddPage(page.makeForm(m_form));
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("sheetTabs"));
    m_tabs->setAccessibleName(QString::fromStdString(tw::LoadString(108)));
    // Every tab in view, whatever page the sheet opens on: the sheet is as wide as its tabs need.
    m_tabs->setUsesScrollButtons(false);
    for (int i = 0; i < m_form.PageCount(); ++i) {
        // The form took only pages of `pages`.
        const PageId id = m_form.Page(i).Id();
        const auto page =
            std::find_if(pages.begin(), pages.end(), [id](const ItemPageRegistration& r) { return r.id == id; });
        auto* holder = new QWidget;
        (new QVBoxLayout(holder))->setContentsMargins(0, 0, 0, 0);
        m_tabs->addTab(holder, page->caption);
        m_pages.push_back(Tab{holder, page->makeWidget});
    }

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_buttons->setObjectName(QStringLiteral("buttons"));
    for (const auto& [which, name] : {std::pair{QDialogButtonBox::Ok, "ok"}, std::pair{QDialogButtonBox::Cancel, "cancel"}}) {
        QPushButton* button = m_buttons->button(which);
        button->setObjectName(QString::fromUtf8(name));
        button->setAccessibleName(button->text().remove(QLatin1Char('&')));
    }
    connect(m_buttons, &QDialogButtonBox::accepted, this, &CSKPropertiesSheet::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &CSKPropertiesSheet::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_buttons);
    MakeDefaultButton(*m_buttons->button(QDialogButtonBox::Ok));

    // The sheet opens as large as its start page needs (another page that needs more makes it grow when it
    // is first shown), with room for a list of quotations or transactions on the pages that show one.
    const int start = std::min(m_form.StartIndex(), PageCount() - 1);
    if (start >= 0) {
        m_tabs->setCurrentIndex(start);
        BuildPage(start);
    }
    const QFontMetrics metrics = fontMetrics();
    resize(sizeHint().expandedTo(QSize(metrics.averageCharWidth() * 84, metrics.lineSpacing() * 28)));

    setWindowTitle(QString::fromStdString(m_form.Title()));
    m_form.SetChangeListener([this](SheetChange change) { OnSheetChange(change); });
    if (start >= 0) Activate(start);
    connect(m_tabs, &QTabWidget::currentChanged, this, &CSKPropertiesSheet::OnCurrentChanged);
}

CSKPropertiesSheet::~CSKPropertiesSheet() {
    // The form outlives the sheet (its opener reads the values afterwards).
    m_form.SetChangeListener(nullptr);
    if (m_ownDialogs) m_form.SetDialogs(nullptr);
}

void CSKPropertiesSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_focused || m_current < 0) return;
    m_focused = true;
    FocusFirstInput(*m_pages[static_cast<size_t>(m_current)].page);
}

ItemPageWidget* CSKPropertiesSheet::BuildPage(int index) {
    Tab& tab = m_pages[static_cast<size_t>(index)];
    if (tab.page != nullptr) return tab.page;
    tab.page = tab.make(m_form.Page(index));
    tab.holder->layout()->addWidget(tab.page);
    PutBeforeButtons(*tab.page);
    // Shown with its tab at once rather than on the next pass of the event loop: until then the layouts
    // would leave it out of the sheet's size.
    tab.page->show();
    return tab.page;
}

ItemPageWidget* CSKPropertiesSheet::PageWidget(int index) {
    if (ItemPageWidget* page = m_pages[static_cast<size_t>(index)].page) return page;
    ItemPageWidget* page = BuildPage(index);
    FitBuiltPages();
    return page;
}

void CSKPropertiesSheet::PutBeforeButtons(QWidget& page) {
    // Tab goes through a page and then to OK and Cancel, as in every dialog. A page joins the sheet when its
    // tab is first shown, at the end of the Tab order, behind the buttons: its controls move in front of
    // them, in their own order. (Moving the buttons would not do: their row stands in the order for them.)
    QWidget* before = m_buttons;
    do {
        before = before->previousInFocusChain();
    } while (before != this && before->focusPolicy() == Qt::NoFocus);
    std::vector<QWidget*> controls;
    for (QWidget* w = page.nextInFocusChain(); w != this; w = w->nextInFocusChain()) {
        if (!page.isAncestorOf(w) || w->focusPolicy() == Qt::NoFocus) continue;
        // The parts of a control (the field of a combo box) move with it.
        if (std::any_of(controls.begin(), controls.end(), [w](QWidget* c) { return c->isAncestorOf(w); })) continue;
        controls.push_back(w);
    }
    for (QWidget* control : controls) {
        QWidget::setTabOrder(before, control);
        before = control;
    }
}

void CSKPropertiesSheet::FitBuiltPages() {
    // The tabs keep the size they last measured until told that a page came.
    m_tabs->updateGeometry();
    // Kept within the screen by the rule every window passes (kit/ui/WindowsOnScreen).
    const QSize wanted = sizeHint().expandedTo(size());
    if (wanted != size()) resize(wanted);
}

void CSKPropertiesSheet::Activate(int index) {
    m_current = index;
    if (m_form.WasShown(index)) return;
    ItemPageWidget* page = PageWidget(index);
    m_form.ShowPage(index);
    page->Load();
}

bool CSKPropertiesSheet::StoreCurrent() {
    if (m_current < 0) return true;
    m_pages[static_cast<size_t>(m_current)].page->Store();
    const std::string veto = m_form.Page(m_current).CheckLeave();
    if (veto.empty()) return true;
    m_form.Dialogs().ShowMessage(veto, INotifier::kExclamation);
    return false;
}

void CSKPropertiesSheet::OnCurrentChanged(int index) {
    if (m_reverting || index < 0 || index == m_current) return;
    if (!StoreCurrent()) {
        m_reverting = true;
        m_tabs->setCurrentIndex(m_current);
        m_reverting = false;
        return;
    }
    Activate(index);
    // Chosen while the focus was on the page before (Ctrl+Tab), the tabs hand the focus to the new page, but
    // only to its tab's own widget when the page was built just now: it goes on to the page's first input.
    QWidget* holder = m_pages[static_cast<size_t>(index)].holder;
    if (focusWidget() == holder) FocusFirstInput(*holder);
}

void CSKPropertiesSheet::accept() {
    if (!StoreCurrent()) return;
    QDialog::accept();
}

void CSKPropertiesSheet::OnSheetChange(SheetChange change) {
    switch (change) {
        case SheetChange::kTitle:
            setWindowTitle(QString::fromStdString(m_form.Title()));
            return;
        case SheetChange::kEndRequested:
            switch (m_form.EndRequest()) {
                case SheetEnd::kCancel: reject(); return;
                // Ends as OK without taking the current page's controls: the page did what it needed.
                case SheetEnd::kOk:
                case SheetEnd::kOkThenUpdate: QDialog::accept(); return;
                case SheetEnd::kNone: return;
            }
            return;
        default:
            break;
    }
    for (int i = 0; i < PageCount(); ++i) {
        if (m_form.WasShown(i)) m_pages[static_cast<size_t>(i)].page->OnSheetChange(change);
    }
}
