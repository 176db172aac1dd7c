// The one rule for modal dialogs: cancelled topmost first on a close request, the waiting code run only
// after every loop returned, the keyboard kept by another modal dialog that is up when one closes, and a
// dialog that holds an item acting only on an item that is still there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>

#include <string>
#include <vector>

#include "kit/ui/ModalDialogs.h"
#include "model/SekuroDoc.h"
#include "support/ui/UiTestSupport.h"

namespace {

using tw::test::PumpUntil;

class ModalDialogsTest : public ::testing::Test {
protected:
    ModalDialogsTest() { tw::test::TestApp(); }
};

// A backstop: should the rule fail to end the dialogs, the test fails instead of hanging.
void EndStrayDialogsLater(QObject* context) {
    QTimer::singleShot(20000, context, [] {
        ADD_FAILURE() << "a dialog stayed open";
        while (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->done(QDialog::Rejected);
    });
}

TEST_F(ModalDialogsTest, NestedDialogsAreCancelledTopmostFirstAndTheWaitingCodeRunsAfterBothReturned) {
    QObject context;
    EndStrayDialogsLater(&context);
    std::vector<std::string> events;
    QDialog outer;
    outer.setObjectName(QStringLiteral("outer"));
    QDialog inner(&outer);
    inner.setObjectName(QStringLiteral("inner"));
    QObject::connect(&inner, &QDialog::finished, &context, [&] { events.push_back("inner finished"); });
    QObject::connect(&outer, &QDialog::finished, &context, [&] { events.push_back("outer finished"); });

    QTimer::singleShot(0, &context, [&] {
        EXPECT_EQ(tw::OpenModalLoops(), 1);
        QTimer::singleShot(0, &context, [&] {
            EXPECT_EQ(tw::OpenModalLoops(), 2);
            EXPECT_EQ(QApplication::activeModalWidget(), &inner);
            tw::WhenModalLoopsReturned(&context, [&] { events.push_back("close"); });
            tw::CancelModalDialogs();
        });
        EXPECT_EQ(tw::ExecModal(inner), QDialog::Rejected);
        events.push_back("after inner");
    });
    EXPECT_EQ(tw::ExecModal(outer), QDialog::Rejected);
    events.push_back("after outer");
    EXPECT_FALSE(tw::IsModalSessionOpen());
    EXPECT_EQ(events, (std::vector<std::string>{"inner finished", "outer finished", "after inner", "after outer"}))
        << "nothing waiting runs inside the code after a dialog";
    ASSERT_TRUE(PumpUntil([&] { return events.back() == "close"; }));
}

// Once a dialog has gone the keyboard goes back to the control that had it, unless another modal dialog
// came up meanwhile (a message that a download raised, say): that one keeps the keyboard.
TEST_F(ModalDialogsTest, AModalDialogThatIsUpWhenAnotherClosesKeepsTheKeyboard) {
    QObject context;
    EndStrayDialogsLater(&context);
    QDialog owner;
    auto* ownerField = new QLineEdit(&owner);
    owner.show();
    owner.activateWindow();
    ownerField->setFocus();
    ASSERT_TRUE(PumpUntil([&] { return QApplication::focusWidget() == ownerField; }));

    QDialog inner(&owner);
    QDialog message(&owner);
    message.setWindowModality(Qt::ApplicationModal);
    auto* messageField = new QLineEdit(&message);
    QTimer::singleShot(0, &context, [&] {
        message.show();
        message.activateWindow();
        ASSERT_TRUE(PumpUntil([&] { return QApplication::focusWidget() == messageField; }));
        inner.accept();
    });
    EXPECT_EQ(tw::ExecModal(inner), QDialog::Accepted);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), &message);
    EXPECT_EQ(QApplication::activeWindow(), &message);
    EXPECT_EQ(QApplication::focusWidget(), messageField);
    message.reject();
}

TEST_F(ModalDialogsTest, WaitingWithoutADialogRunsOnTheNextTurnAndNotForAGoneContext) {
    int calls = 0;
    {
        QObject gone;
        tw::WhenModalLoopsReturned(&gone, [&] { ++calls; });
    }
    QObject context;
    tw::WhenModalLoopsReturned(&context, [&] { ++calls; });
    EXPECT_EQ(calls, 0) << "never from inside the call";
    ASSERT_TRUE(PumpUntil([&] { return calls > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
}

TEST_F(ModalDialogsTest, AnItemDialogActsOnlyOnAnItemThatIsStillThere) {
    CSekuroDoc doc;
    doc.OnNewDocument();
    auto item = std::make_unique<CSekuro>();
    item->m_strName = "BASF";
    const ItemId id = doc.AppendItem(std::move(item));
    QObject context;
    EndStrayDialogsLater(&context);

    struct Case {
        const char* what;
        bool accept;
        bool removeItem;
        bool expectItem;
    };
    for (const Case& c : {Case{"OK, item there", true, false, true}, Case{"OK, item removed meanwhile", true, true, false},
                          Case{"Cancel", false, false, false}}) {
        QDialog dialog;
        QTimer::singleShot(0, &context, [&] {
            if (c.removeItem) doc.DeleteItem(id);
            c.accept ? dialog.accept() : dialog.reject();
        });
        CSekuro* found = tw::ExecModalForItem(dialog, doc, id);
        EXPECT_EQ(found != nullptr, c.expectItem) << c.what;
        if (found) {
            EXPECT_EQ(found->m_strName, "BASF");
        }
    }
}

}  // namespace
