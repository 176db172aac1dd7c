// Modal dialogs and the closing of the main window. A request to close (a signal to stop, the update
// mode's last job, the tray, a second close) can arrive while a modal dialog runs its own event loop; if
// the window closed the portfolio there, the code after the dialog would work on a document that is gone.
// So there is one rule: every modal dialog runs through ExecModal; a close request first cancels the open
// dialogs, topmost first, as their Cancel button would, and the window closes itself only once all their
// loops have returned. A dialog that holds an item finds it again by its id after the dialog returned and
// does nothing when it has gone.
#pragma once

#include <QDialog>
#include <QObject>

#include <functional>

#include "model/ItemId.h"

class CSekuro;
class CSekuroDoc;

namespace tw {

// Runs `dialog` modally (its exec()) as one of the program's modal loops; returns what exec() returns.
int ExecModal(QDialog& dialog);

// The dialog of an item: runs `dialog` modally and then finds the item `id` again. Null when the dialog
// was not accepted (a close request cancels it) or the item is no longer in `doc`; a caller acts only on
// the item returned:
//     CDlgKurs dialog(..., this);
//     CSekuro* item = tw::ExecModalForItem(dialog, doc, id);
//     if (item == nullptr) return;
CSekuro* ExecModalForItem(QDialog& dialog, CSekuroDoc& doc, ItemId id);

// How many loops of ExecModal are running.
int OpenModalLoops();
// Whether a modal dialog is shown or a loop of ExecModal runs.
bool IsModalSessionOpen();
// Cancels every shown modal dialog, the topmost first (QDialog::reject: Cancel, or No for a question).
void CancelModalDialogs();
// Calls `then` once no loop of ExecModal runs any more, from the event loop that is left (never from
// inside this call). Not called when `context` is destroyed first.
void WhenModalLoopsReturned(QObject* context, std::function<void()> then);

}  // namespace tw
