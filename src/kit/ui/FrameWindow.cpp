/*
 * Runs a popup menu at a screen point; opened from the keyboard, it first makes the earliest
 * enabled, visible non-separator entry active, or leaves none active.
 */
#include "kit/ui/FrameWindow.h"

#include <QAction>
#include <QMenu>

void ExecPopupMenu(QMenu& menu, const QPoint& global, bool fromKeyboard) {
    if (fromKeyboard) {
        for (QAction* action : menu.actions()) {
            if (action->isSeparator() || !action->isEnabled() || !action->isVisible()) continue;
            menu.setActiveAction(action);
            break;
        }
    }
    menu.exec(global);
}
