/*
 * Builds the toolbar icons from image strips of square cells at 16, 24 and 48 pixels, and the
 * program and tray icons from separate files at several sizes. ProcessToolbarImage converts a
 * strip to 32-bit ARGB, turns fully transparent pixels into a magenta with alpha 0, then passes
 * each scanline to a byte-level pixel operation. LoadToolbarIcons derives three looks from each
 * strip: hot is the strip unchanged, normal is lightened, and disabled is either made-disabled or,
 * on a dark background, grayed and faded. It then cuts cell i out of every strip wide enough to
 * hold it and merges those cells into one QIcon for each button.
 */
#include "shell/ui/ToolBar24.h"

#include <QPixmap>

#include "shell/ToolbarImages.h"

QImage ProcessToolbarImage(const QImage& source, void (*operation)(uint8_t*, size_t)) {
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    // Fully transparent pixels carry the mask colour, so the processing passes them by.
    for (int y = 0; y < image.height(); ++y) {
        // Each scanline of a Format_ARGB32 image is one QRgb word per pixel.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) == 0) line[x] = qRgba(255, 0, 255, 0);
    }
    // Format_ARGB32 keeps each pixel as one 32-bit word 0xAARRGGBB: blue, green, red, alpha in memory on a
    // little-endian machine, the order the operations expect.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "pixel byte order");
    // The operation receives the pixel count of the row, not its byte count.
    for (int y = 0; y < image.height(); ++y) operation(image.scanLine(y), static_cast<size_t>(image.width()));
    return image;
}

namespace {

// Only alpha is scaled; with non-premultiplied ARGB32 the colour channels stay as they are. For
// example, alpha 255 at opacity 0.4 becomes 102 after truncation.
QImage FadedImage(QImage image, double opacity) {
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), static_cast<int>(qAlpha(line[x]) * opacity));
    }
    return image;
}

}  // namespace

QList<QIcon> LoadToolbarIcons(bool darkBackground) {
    struct Strip {
        int size;
        QImage hot, normal, disabled;
    };
    QList<Strip> strips;
    for (int size : {16, 24, 48}) {
        QImage image(QStringLiteral(":/icons/toolbar%1.png").arg(size));
        // A strip that is missing or whose height is not its cell size contributes no sizes.
        if (image.isNull() || image.height() != size) continue;
        QImage disabled = ProcessToolbarImage(image, MakeDisabledImage);
        if (darkBackground)
            disabled = FadedImage(ProcessToolbarImage(image, [](uint8_t* p, size_t n) { GrayPixels(p, n); }), 0.4);
        strips.append({size, image, ProcessToolbarImage(image, LightenImage), disabled});
    }
    QList<QIcon> icons;
    int count = 0;
    // The number of icons comes from the strip with the most cells; for example, a 24-pixel strip
    // 480 wide holds 20.
    for (const Strip& s : strips) count = std::max(count, s.hot.width() / s.size);
    for (int i = 0; i < count; ++i) {
        QIcon icon;
        for (const Strip& s : strips) {
            // A narrower strip gives no pixmap for the columns it lacks. For example, with i = 19
            // and a 16-pixel strip 288 wide, 320 > 288, so that size is skipped.
            if ((i + 1) * s.size > s.hot.width()) continue;
            const QRect r(i * s.size, 0, s.size, s.size);
            icon.addPixmap(QPixmap::fromImage(s.normal.copy(r)), QIcon::Normal);
            icon.addPixmap(QPixmap::fromImage(s.hot.copy(r)), QIcon::Active);
            icon.addPixmap(QPixmap::fromImage(s.disabled.copy(r)), QIcon::Disabled);
        }
        icons.append(icon);
    }
    return icons;
}

namespace {
// Sizes whose file is missing are skipped, so the icon may hold fewer sizes or none.
QIcon IconOfSizes(const QString& name) {
    QIcon icon;
    for (int size : {16, 32, 64, 256}) {
        const QString path = QStringLiteral(":/icons/%1-%2.png").arg(name).arg(size);
        QPixmap pixmap(path);
        if (!pixmap.isNull()) icon.addPixmap(pixmap);
    }
    return icon;
}
}  // namespace

QIcon ProgramIcon() { return IconOfSizes(QStringLiteral("tickwise")); }
// An aborted run gets its own set of tray images.
QIcon TrayIcon(bool aborted) { return IconOfSizes(aborted ? QStringLiteral("tray-aborted") : QStringLiteral("tray-normal")); }
