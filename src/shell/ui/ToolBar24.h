// The toolbar's icons from the image strips: for every button a normal (lightened), an active (hot,
// unprocessed) and a disabled (grayed) look, at every size a strip exists for.
#pragma once

#include <QIcon>
#include <QImage>
#include <QList>

// Applies one of the pixel operations of shell/ToolbarImages.h to an image, keeping its transparency.
QImage ProcessToolbarImage(const QImage& source, void (*operation)(uint8_t*, size_t));

// The icons of the strips ":/icons/toolbar16.png", "toolbar24.png" and "toolbar48.png" (images `size`
// pixels square, side by side); as many icons as the 24-pixel strip holds, none when it is missing. On a
// dark toolbar (`darkBackground`) the disabled look is also faded toward the background, where a lightened
// gray would look brighter than the enabled images.
QList<QIcon> LoadToolbarIcons(bool darkBackground = false);

// The program's icon and the tray icons (normal and after an abort).
QIcon ProgramIcon();
QIcon TrayIcon(bool aborted);
