#include "kit/ui/ModalDialogs.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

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

}  // namespace

int ExecModal(QDialog& dialog) {
    ++g_openLoops;
    struct Leave {
        ~Leave() {
            if (--g_openLoops == 0) PostWaiters();
        }
    } leave;
    return dialog.exec();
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
