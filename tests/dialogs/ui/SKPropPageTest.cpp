// The General page in the real sheet on the offscreen platform: its controls, the title that follows the
// name, the hint and the look-up button that follow the template, the note, Delete, and what OK leaves.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "dialogs/GeneralPageForm.h"
#include "dialogs/ui/SKPropertiesSheet.h"
#include "kit/ui/ColorWidgets.h"
#include "resources/Strings.h"
#include "support/ui/UiTestSupport.h"

namespace {

// Builds one item, "Gold", with a two-line CRLF note and the "Metals" template. It saves "Metals"
// and "Plain" as server templates and gives only Metals a symbol hint and a look-up address in the
// scratch registry.
class SKPropPageTest : public ::testing::Test {
protected:
    SKPropPageTest() {
        doc.OnNewDocument();
        auto gold = std::make_unique<CSekuro>();
        gold->m_strName = "Gold";
        gold->m_strSymbol = "GLD";
        gold->m_strCategory = "Index";
        gold->m_strNote = "first line\r\nsecond line";
        gold->m_bDownload = 1;
        gold->m_serverSettings.name = "Metals";
        item = doc.AppendItem(std::move(gold));
        ServerSettings s;
        s.URL = "http://metals.example/";
        SaveServerSettings("Metals", s);
        SaveServerSettings("Plain", s);
        // Stored under the Metals child of the path the string resource names. This is the text
        // the hint shows for Metals.
        registry.Store().SetString(tw::RegPath::FromText(tw::LoadString(40036)).Child("Metals"), "SymbolInfo",
                                   "use the ISIN");
        // Only Metals gets a search address, so the look-up button shows for Metals and hides for
        // Plain.
        registry.Store().SetString(tw::RegPath::FromText(tw::LoadString(40036)).Child("Metals"), "SymbolSearchUrl",
                                   "http://metals.example/find?q=[&name]");
    }

    // Each call builds a new form from the stored item, so a second Open starts from the item's
    // values as stored.
    CSKPropertiesSheet& Open() {
        sheet.reset();  // it works on its form to its end
        form = std::make_unique<ItemSheetForm>(ItemSheetContext{&doc, item, ItemKind::kOrdinary, -1},
                                               ReadItemSheetValues(*doc.GetItem(item)), PageId::kGeneral);
        sheet = std::make_unique<CSKPropertiesSheet>(*form, &dialogs);
        return *sheet;
    }
    template <class T>
    T* Find(const char* name) {
        // Fails the test when the named widget is missing, and returns null then.
        T* w = sheet->findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    QApplication& app = tw::test::TestApp();
    tw::test::ScratchRegistry registry;
    CSekuroDoc doc;
    tw::test::FakeDialogs dialogs;
    ItemId item = kNoItem;
    std::unique_ptr<ItemSheetForm> form;
    std::unique_ptr<CSKPropertiesSheet> sheet;
};

TEST_F(SKPropPageTest, ControlsShowTheItemAndEveryOneIsNamed) {
    Open();
    EXPECT_EQ(sheet->Tabs()->tabText(0), QStringLiteral("General"));
    EXPECT_EQ(Find<QLineEdit>("name")->text(), QStringLiteral("Gold"));
    EXPECT_EQ(Find<QLineEdit>("symbol")->text(), QStringLiteral("GLD"));
    EXPECT_EQ(Find<QComboBox>("category")->currentText(), QStringLiteral("Index"));
    EXPECT_EQ(Find<QComboBox>("category")->count(), 9);
    EXPECT_TRUE(Find<QCheckBox>("download")->isChecked());
    EXPECT_EQ(Find<QComboBox>("template")->currentText(), QStringLiteral("Metals"));
    EXPECT_EQ(Find<QComboBox>("template")->itemText(0), QStringLiteral("-- Local definition / Non-template --"));
    EXPECT_TRUE(Find<QPushButton>("wizard")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>("edit")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>("delete")->isEnabled());
    // isVisibleTo checks visibility against the sheet without showing it. Every named visible
    // control of the listed kinds must carry an accessible name.
    for (QWidget* w : sheet->findChildren<QWidget*>()) {
        if (w->objectName().isEmpty() || !w->isVisibleTo(sheet.get())) continue;
        const bool control = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                             qobject_cast<QPushButton*>(w) || qobject_cast<QCheckBox*>(w) ||
                             qobject_cast<QPlainTextEdit*>(w);
        if (control) {
            EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
        }
    }
    // One grab per tab, named by its tab text.
    for (int i = 0; i < sheet->Tabs()->count(); ++i) {
        sheet->Tabs()->setCurrentIndex(i);
        tw::test::MaybeGrab(*sheet, "sheet-" + sheet->Tabs()->tabText(i).toStdString());
    }
}

TEST_F(SKPropPageTest, TheTitleFollowsTheNameAndTheHintTheTemplate) {
    Open();
    Find<QLineEdit>("name")->setText(QStringLiteral("Fine gold"));
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Properties of Fine gold"));
    Find<QLineEdit>("name")->clear();
    // An empty name still leaves the title prefix.
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Properties of "));

    // Shown first, since isVisible below is false for any widget of a hidden sheet.
    sheet->show();
    auto* hint = Find<QLabel>("hint");
    EXPECT_TRUE(hint->text().startsWith(QStringLiteral("For server \"Metals\" use the ISIN\n")));
    EXPECT_TRUE(Find<QPushButton>("symbolLookup")->isVisible());
    Find<QComboBox>("template")->setCurrentText(QStringLiteral("Plain"));
    // For Plain, which has no stored hint, the text is the general advice and the look-up button
    // hides.
    EXPECT_EQ(hint->text(), QStringLiteral("For server \"Plain\" try using Ticker, ISIN or WKN as symbol."));
    EXPECT_EQ(hint->accessibleDescription(), hint->text());
    EXPECT_FALSE(Find<QPushButton>("symbolLookup")->isVisible());
}

TEST_F(SKPropPageTest, OkLeavesTheEditedValuesAndAnUntouchedNoteAsItCame) {
    Open();
    // The surrounding spaces must be trimmed: " XAU " comes back as "XAU".
    Find<QLineEdit>("symbol")->setText(QStringLiteral(" XAU "));
    Find<QComboBox>("category")->setEditText(QStringLiteral("Metals"));
    Find<QCheckBox>("download")->setChecked(false);
    // Index 0 is the local-definition entry, which leaves the server name empty.
    Find<QComboBox>("template")->setCurrentIndex(0);
    Find<QPushButton>("ok")->click();
    ASSERT_EQ(sheet->result(), QDialog::Accepted);
    ItemSheetValues v = form->CollectValues();
    EXPECT_EQ(v.symbol, "XAU");
    EXPECT_EQ(v.category, "Metals");
    EXPECT_FALSE(v.download);
    EXPECT_EQ(v.server.name, "");
    // The note was not touched, so it comes back with its CRLF line ends.
    EXPECT_EQ(v.note, "first line\r\nsecond line");

    // A new sheet and form, so this part starts again from the stored note.
    Open();
    Find<QPlainTextEdit>("note")->setPlainText(QStringLiteral("one line"));
    sheet->accept();
    EXPECT_EQ(form->CollectValues().note, "one line");
}

TEST_F(SKPropPageTest, TheNoteDialogAndDelete) {
    Open();
    sheet->show();
    // With the sheet as context, the shot runs inside the zoom dialog's modal loop and is dropped
    // if the sheet is gone.
    QTimer::singleShot(0, sheet.get(), [] {
        auto* dialog = qobject_cast<CDlgZoomNote*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->SetNote("zoomed");
        dialog->accept();
    });
    Find<QPushButton>("zoom")->click();
    EXPECT_EQ(Find<QPlainTextEdit>("note")->toPlainText(), QStringLiteral("zoomed"));

    // Answers the confirmation with yes, so Delete goes ahead and removes Metals from the template
    // list.
    dialogs.yesNoAnswer = true;
    Find<QPushButton>("delete")->click();
    EXPECT_EQ(Find<QComboBox>("template")->currentText(), QStringLiteral("-- Local definition / Non-template --"));
    EXPECT_EQ(Find<QComboBox>("template")->findText(QStringLiteral("Metals")), -1);
    sheet->accept();
    // The zoomed note survives the delete, and the server is the local definition.
    EXPECT_EQ(form->CollectValues().server.name, "");
    EXPECT_EQ(form->CollectValues().note, "zoomed");
}

TEST_F(SKPropPageTest, EditHandsTheDefinitionToTheEditorAndTakesItBackOnOk) {
    // A local definition with its own address, so Edit hands that address to the editor.
    doc.GetItem(item)->m_serverSettings.name = "";
    doc.GetItem(item)->m_serverSettings.URL = "http://own.example/[&symbol]";
    Open().show();
    tw::test::ModalScript script({{"serverPropDialog", [&](QDialog& d) {
                                       EXPECT_EQ(d.windowTitle(), QStringLiteral("Server properties - [Gold]"));
                                       auto* url = tw::test::Child<QLineEdit>(d, "urlEdit");
                                       EXPECT_EQ(url->text(), QStringLiteral("http://own.example/[&symbol]"));
                                       url->setText(QStringLiteral("http://edited.example/[&symbol]"));
                                       // The numbers field comes back as Numbers_before_Value 2.
                                       tw::test::Child<QLineEdit>(d, "numbersEdit")->setText(QStringLiteral("2"));
                                       tw::test::Child<QPushButton>(d, "okButton")->click();
                                   }}});
    Find<QPushButton>("edit")->click();
    EXPECT_EQ(script.seen, std::vector<std::string>{"serverPropDialog"});
    Find<QPushButton>("ok")->click();
    const ItemSheetValues v = form->CollectValues();
    EXPECT_EQ(v.server.name, "");
    EXPECT_EQ(v.server.URL, "http://edited.example/[&symbol]");
    EXPECT_EQ(v.server.Numbers_before_Value, 2);
    // Editing and OK ask no question through the fake dialogs.
    EXPECT_TRUE(dialogs.questions.empty());
}

}  // namespace
