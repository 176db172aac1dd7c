/*
 * Builds the About box: an icon column beside rows for the product name and version, a
 * description, the support and web links, and the server template set's name, above a row with OK
 * and Help. No link opens itself. Each followed link's address goes to the `openLink` callback,
 * and Help goes to `openHelp`; either does nothing when its callback is empty. The dialog takes
 * the size of its contents and keeps it.
 */
#include "shell/ui/AboutDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "kit/ui/DialogWidgets.h"
#include "resources/DialogTexts.h"
#include "resources/Strings.h"
#include "shell/ui/ToolBar24.h"

namespace {

// The label never opens its link itself: the address comes from the settings, which a merged file may have
// set to anything, so it goes the way every address to the desktop goes.
QLabel* Link(const QString& href, const QString& shown, const char* name,
             const std::function<void(const std::string&)>& open) {
    // Both the address and the shown text are HTML-escaped before going into the rich text, so a
    // settings value with quotes or angle brackets cannot break the anchor. For example, a web
    // page setting of a"b goes into the attribute as a&quot;b.
    auto* label = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(href.toHtmlEscaped(), shown.toHtmlEscaped()));
    label->setObjectName(QString::fromUtf8(name));
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    label->setOpenExternalLinks(false);
    // linkActivated hands back the href as the label parsed it, without the escaping. An empty
    // callback makes the click do nothing.
    QObject::connect(label, &QLabel::linkActivated, label, [open](const QString& link) {
        if (open) open(link.toStdString());
    });
    label->setAccessibleDescription(shown);
    return label;
}

}  // namespace

CAboutDlg::CAboutDlg(const QString& serverVersion, const QString& supportMail, const QString& webPage,
                     std::function<void()> openHelp, std::function<void(const std::string&)> openLink,
                     QWidget* parent)
    : QDialog(parent) {
    using namespace text::about;
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(QString::fromUtf8(kCaption));

    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("programIcon"));
    icon->setPixmap(ProgramIcon().pixmap(64, 64));
    // The 64-pixel icon sits in a 72 by 72 box, which leaves a 4-pixel margin on each side.
    icon->setFixedSize(72, 72);
    icon->setAlignment(Qt::AlignCenter);

    auto* product = new QLabel(QStringLiteral("<b>%1</b> %2").arg(QString::fromUtf8(kProduct),
                                                                QStringLiteral(TW_VERSION)));
    product->setObjectName(QStringLiteral("productName"));
    product->setAccessibleDescription(product->text());
    auto* description = new QLabel(QString::fromUtf8(kDescription));

    // Example: a support address x@y gives the link mailto:x@y?subject=Tickwise. The shown text is
    // the bare address.
    const QString mailto = QStringLiteral("mailto:%1?subject=Tickwise").arg(supportMail);
    auto* mail = Link(mailto, supportMail, "supportLink", openLink);
    auto* web = Link(webPage, webPage, "webLink", openLink);

    auto* serverLabel = new QLabel(QString::fromStdString(tw::LoadString(61029)));
    auto* server = new QLabel(serverVersion);
    server->setObjectName(QStringLiteral("serverVersion"));
    // The template set's name comes from the settings. Plain text format shows any markup in it
    // literally instead of rendering it.
    server->setTextFormat(Qt::PlainText);
    server->setAccessibleDescription(serverVersion);

    auto* grid = new QGridLayout;
    // The icon spans rows 0 to 3 of column 0. The server row 4 starts in column 1, so it sits
    // below the text block rather than beside the icon.
    grid->addWidget(icon, 0, 0, 4, 1, Qt::AlignTop);
    grid->addWidget(product, 0, 1, 1, 2);
    grid->addWidget(description, 1, 1, 1, 2);
    grid->addWidget(mail, 2, 1, 1, 2);
    grid->addWidget(web, 3, 1, 1, 2);
    grid->addWidget(serverLabel, 4, 1);
    grid->addWidget(server, 4, 2);
    // Only column 2 stretches, so the server version value takes the spare width, not its caption.
    grid->setColumnStretch(2, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    buttons->setObjectName(QStringLiteral("buttons"));
    NameOkCancel(*buttons);
    QPushButton* help = buttons->addButton(QString::fromUtf8(kHelp), QDialogButtonBox::HelpRole);
    help->setObjectName(QStringLiteral("helpButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(help, &QPushButton::clicked, this, [openHelp] {
        if (openHelp) openHelp();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    // A fixed-size constraint sets the dialog to its layout's size hint and stops the user from
    // resizing it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
