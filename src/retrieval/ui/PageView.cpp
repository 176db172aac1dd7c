/*
 * Builds the page view and the page-form list, shows page text in the view and selects ranges of
 * it, and passes form messages to dialogs. DialogNotifier uses the dialogs it is given, or creates
 * and owns its own QtUserDialogs over the parent, so Notify has a target either way.
 */
#include "retrieval/ui/PageView.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

#include "kit/ui/QtText.h"
#include "kit/ui/QtUserDialogs.h"
#include "model/UserDialogs.h"
#include "resources/WizardTexts.h"

namespace page_view {

QPlainTextEdit* MakePageView(const char* objectName) {
    auto* view = new QPlainTextEdit;
    view->setObjectName(Q(objectName));
    view->setAccessibleName(Q(text::page_forms::kPageText));
    view->setReadOnly(true);
    // Selection stays visible and keyboard-reachable although the text cannot be edited.
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return view;
}

QComboBox* MakePageFormList(const char* objectName) {
    auto* list = new QComboBox;
    list->setObjectName(Q(objectName));
    list->setAccessibleName(Q(text::page_forms::kLabel).remove(QLatin1Char(':')));
    for (const char* form : text::page_forms::kForms) list->addItem(Q(form));
    return list;
}

void ShowPageText(QPlainTextEdit* view, const std::string& utf8) {
    const QString text = Q(utf8);
    if (view->toPlainText() != text) view->setPlainText(text);
}

void SelectInPageView(QPlainTextEdit* view, int start, int length) {
    // characterCount includes the document's closing paragraph separator, so one less is the last
    // cursor position; both ends are clamped into 0..end, e.g. start 95, length 10 in a
    // 100-character text selects 95 to 100.
    const int end = view->document()->characterCount() - 1;
    QTextCursor cursor(view->document());
    cursor.setPosition(std::clamp(start, 0, end));
    cursor.setPosition(std::clamp(start + length, 0, end), QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
    view->ensureCursorVisible();
    view->setFocus();
}

DialogNotifier::DialogNotifier(IUserDialogs* dialogs, QWidget* parent) : m_dialogs(dialogs) {
    if (!m_dialogs) {
        // Without dialogs the notifier makes its own, held in m_own and freed with the notifier.
        m_own = std::make_unique<QtUserDialogs>(parent);
        m_dialogs = m_own.get();
    }
}

DialogNotifier::~DialogNotifier() = default;

void DialogNotifier::Notify(const std::string& text, Icon icon) { m_dialogs->ShowMessage(text, icon); }

}  // namespace page_view
