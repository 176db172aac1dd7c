// The About box: the program's icon, name and version, the support and web links, the installed set of
// quote-server templates and a Help button that opens the FAQ page.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    // `serverVersion` is the installed template set's name; `openHelp` opens the FAQ page; `openLink` is
    // handed the address of a link the user follows.
    CAboutDlg(const QString& serverVersion, const QString& supportMail, const QString& webPage,
              std::function<void()> openHelp, std::function<void(const std::string&)> openLink,
              QWidget* parent = nullptr);
};
