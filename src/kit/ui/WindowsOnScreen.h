// Every window of the program within the available area of its screen: a window opens where it is put (a
// stored place, centred, the window system's choice) unless part of it would lie outside that area; then it
// is moved inside, and made smaller where it is larger (its own scroll bars then show what does not fit). A
// window that grows while it is shown is kept inside the same way. Where the user puts a window afterwards, it
// stays.
#pragma once

class QCoreApplication;
class QSize;
class QWidget;

// Watches every window of `app` from now on. The program's dialogs install it with the application (beside the
// first focus of its windows), so no window needs to ask for it.
void KeepWindowsOnScreen(QCoreApplication& app);

// How much larger `window` may get each way and still lie within the available area of its screen, to the
// device pixel, once moved inside where it must: the room its screen has for what it shows.
QSize RoomOnScreen(const QWidget& window);
