#include "dialogs/ui/SKPropertiesSheet.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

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
    for (int i = 0; i < m_form.PageCount(); ++i) {
        const PageId id = m_form.Page(i).Id();
        for (const ItemPageRegistration& page : pages) {
            if (page.id != id) continue;
            ItemPageWidget* widget = page.makeWidget(m_form.Page(i));
            m_widgets.push_back(widget);
            m_tabs->addTab(widget, widget->Caption());
            break;
        }
    }

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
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

    // Room for a list of quotations or transactions on the pages that show one.
    const QFontMetrics metrics = fontMetrics();
    resize(std::max(sizeHint().width(), metrics.averageCharWidth() * 84),
           std::max(sizeHint().height(), metrics.lineSpacing() * 28));

    setWindowTitle(QString::fromStdString(m_form.Title()));
    m_form.SetChangeListener([this](SheetChange change) { OnSheetChange(change); });
    if (!m_widgets.empty()) {
        const int start = std::min(m_form.StartIndex(), PageCount() - 1);
        m_tabs->setCurrentIndex(start);
        Activate(start);
    }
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
    for (QWidget* child : m_widgets[static_cast<size_t>(m_current)]->findChildren<QWidget*>()) {
        if ((child->focusPolicy() & Qt::TabFocus) && child->isEnabled() && child->isVisibleTo(this)) {
            child->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void CSKPropertiesSheet::Activate(int index) {
    m_current = index;
    if (m_form.WasShown(index)) return;
    m_form.ShowPage(index);
    m_widgets[static_cast<size_t>(index)]->Load();
}

bool CSKPropertiesSheet::StoreCurrent() {
    if (m_current < 0) return true;
    m_widgets[static_cast<size_t>(m_current)]->Store();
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
        if (m_form.WasShown(i)) m_widgets[static_cast<size_t>(i)]->OnSheetChange(change);
    }
}
