#include "kit/ui/ModalDialogs.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <set>
#include <utility>
#include <vector>

#include "model/SekuroDoc.h"

namespace tw {
namespace {

int g_openLoops = 0;

struct Waiter {
    QPointer<QObject> context;
    std::function<void()> then;
};

std::vector<Waiter>& Waiters() {
    static std::vector<Waiter> waiters;
    return waiters;
}

// Posted rather than called: the code after the last dialog's exec() runs to its end first.
void PostWaiters() {
    std::vector<Waiter> waiters;
    waiters.swap(Waiters());
    for (Waiter& w : waiters) {
        if (w.context.isNull()) continue;
        QTimer::singleShot(0, w.context.data(), std::move(w.then));
    }
}

// Once a modal dialog has gone, the keyboard goes back to the control that had it when the dialog came (the
// list on the row the dialog was about, the page's button that opened it). Qt leaves that to the window
// manager, which may activate no window at all, or not the dialog's owner: the keys then reach nothing
// until Tab puts the focus somewhere.
void GiveKeyboardBack(const QPointer<QWidget>& focused) {
    if (focused.isNull()) return;
    QWidget* window = focused->window();
    if (!window->isVisible()) return;
    // Another modal dialog still up keeps the keyboard (a close request cancels them topmost first).
    if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != window) return;
    window->activateWindow();
    if (focused->isVisible() && focused->isEnabled()) focused->setFocus(Qt::ActiveWindowFocusReason);
}

}  // namespace

int ExecModal(QDialog& dialog) {
    ++g_openLoops;
    struct Leave {
        ~Leave() {
            if (--g_openLoops == 0) PostWaiters();
        }
    } leave;
    QPointer<QWidget> focused = QApplication::focusWidget();
    const int result = dialog.exec();
    GiveKeyboardBack(focused);
    return result;
}

CSekuro* ExecModalForItem(QDialog& dialog, CSekuroDoc& doc, ItemId id) {
    if (ExecModal(dialog) != QDialog::Accepted) return nullptr;
    return doc.GetItem(id);
}

int OpenModalLoops() { return g_openLoops; }

bool IsModalSessionOpen() { return g_openLoops > 0 || QApplication::activeModalWidget() != nullptr; }

void CancelModalDialogs() {
    // A widget that refuses to go is passed over, so that this never spins.
    std::set<QWidget*> tried;
    while (QWidget* top = QApplication::activeModalWidget()) {
        if (!tried.insert(top).second) break;
        if (auto* dialog = qobject_cast<QDialog*>(top)) {
            dialog->reject();
        } else {
            top->close();
        }
    }
}

void WhenModalLoopsReturned(QObject* context, std::function<void()> then) {
    if (context == nullptr) return;
    if (g_openLoops == 0) {
        QTimer::singleShot(0, context, std::move(then));
        return;
    }
    Waiters().push_back({context, std::move(then)});
}

}  // namespace tw
