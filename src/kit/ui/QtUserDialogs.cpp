/*
 * Shows the message boxes and file dialogs behind IUserDialogs. Each one is made on the stack with
 * m_parent as its parent, given an object name and run through tw::ExecModal, so a pending close
 * request can cancel it. The button it returns becomes the interface's answer, and a cancelled
 * dialog counts as "no", kCancel or an empty path. Texts are shown as plain text, so characters
 * that look like markup appear as they are typed.
 */
#include "kit/ui/QtUserDialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>

#include "kit/ui/Desktop.h"
#include "kit/ui/ModalDialogs.h"
#include "kit/ui/QtText.h"
#include "resources/Strings.h"

namespace {

// kNoIcon and any value outside the enum fall through to NoIcon.
QMessageBox::Icon BoxIcon(INotifier::Icon icon) {
    switch (icon) {
        case INotifier::kInformation: return QMessageBox::Information;
        case INotifier::kExclamation: return QMessageBox::Warning;
        case INotifier::kError: return QMessageBox::Critical;
        case INotifier::kNoIcon: break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

void QtUserDialogs::ShowMessage(const std::string& text, INotifier::Icon icon) {
    QMessageBox box(BoxIcon(icon), QStringLiteral("Tickwise"), Q(text), QMessageBox::Ok, m_parent);
    box.setObjectName(QStringLiteral("messageBox"));
    // Without PlainText, Qt guesses the format and could show a text containing tags as rich text.
    box.setTextFormat(Qt::PlainText);
    tw::ExecModal(box);
}

bool QtUserDialogs::AskYesNo(const std::string& text) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Tickwise"), Q(text), QMessageBox::Yes | QMessageBox::No,
                    m_parent);
    box.setObjectName(QStringLiteral("questionBox"));
    box.setTextFormat(Qt::PlainText);
    // Any result other than Yes, including a box cancelled by a close request, counts as no.
    return tw::ExecModal(box) == QMessageBox::Yes;
}

IDocumentPrompts::Answer QtUserDialogs::AskSaveChanges(const std::string& title) {
    // The question comes from the string table, with the document's title put into it.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Tickwise"), Q(tw::FormatString(61022, title.c_str())),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, m_parent);
    box.setObjectName(QStringLiteral("saveQuestion"));
    box.setTextFormat(Qt::PlainText);
    // Escape, the close button or a cancel by a close request give neither Yes nor No, so they end
    // up as kCancel.
    switch (tw::ExecModal(box)) {
        case QMessageBox::Yes: return IDocumentPrompts::kYes;
        case QMessageBox::No: return IDocumentPrompts::kNo;
        default: return IDocumentPrompts::kCancel;
    }
}

std::string QtUserDialogs::AskOpenPath(const std::string& filter) {
    QFileDialog dialog(m_parent, QString(), QString(), Q(filter));
    dialog.setObjectName(QStringLiteral("openDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // An empty string stands for no choice, both when the dialog was not accepted and when it
    // returned no file.
    if (tw::ExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first().toStdString();
}

std::string QtUserDialogs::AskSavePath(const std::string& suggestedName, const std::string& filter,
                                       const std::string& defaultSuffix, bool confirmOverwrite) {
    QFileDialog dialog(m_parent, QString(), QString(), Q(filter));
    dialog.setObjectName(QStringLiteral("saveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(Q(defaultSuffix));
    // A name typed without extension takes that of the file type chosen ("Text Files (*.txt)": ".txt").
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& chosen) {
        // This takes the first "*.ext" in the chosen filter: "Data (*.csv *.txt)" gives "csv".
        // "All Files (*)" matches nothing and keeps the suffix set before.
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\*\\.(\\w+)")).match(chosen);
        if (m.hasMatch()) dialog.setDefaultSuffix(m.captured(1));
    });
    dialog.selectFile(Q(suggestedName));
    // QFileDialog asks before overwriting by default; that question is turned off only when the
    // caller asks for it.
    if (!confirmOverwrite) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (tw::ExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first().toStdString();
}

// True only when the desktop reports that the page was opened.
bool QtUserDialogs::OpenWebPage(const std::string& url) { return tw::OpenOnDesktop(url) == tw::DesktopOpen::kOpened; }
