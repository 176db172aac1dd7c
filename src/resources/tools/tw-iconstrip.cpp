// Build-time tool: renders the program's SVG images into PNG files, so the images are kept as sources and
// the bitmaps the windows load are always made from them.
//
//   tw-iconstrip OUTPUT.png SIZE INPUT1.svg INPUT2.svg ...   one strip, count*SIZE x SIZE, images side by side
//   tw-iconstrip --single OUTPUT.png SIZE INPUT.svg           one SIZE x SIZE image
//
// The PNG is 32-bit ARGB on a transparent background. Any input that cannot be read or rendered, and an
// output that cannot be written, ends the tool with a message and a non-zero exit code, so a broken image
// fails the build instead of leaving a hole in the toolbar.
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QSvgRenderer>
#include <QtGlobal>

#include <cstdio>

namespace {

constexpr int kMaxSize = 1024;
constexpr int kMaxCount = 256;

// The SVG renderer reports unsupported or broken content only as warnings on its logging category; those
// count as render failures here, since the image would not look as drawn.
QStringList g_svgWarnings;
QtMessageHandler g_previousHandler = nullptr;
// Start-up notices of the offscreen platform (no runtime folder and the like) are noise in a build log.
bool g_startingUp = true;

void CollectSvgWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (g_startingUp && type != QtCriticalMsg && type != QtFatalMsg) return;
    const bool fromSvg = context.category != nullptr && QByteArray(context.category).startsWith("qt.svg");
    if (fromSvg && type != QtDebugMsg && type != QtInfoMsg) {
        g_svgWarnings.append(message);
        return;
    }
    if (g_previousHandler != nullptr) g_previousHandler(type, context, message);
}

int Usage() {
    std::fputs(
        "usage: tw-iconstrip OUTPUT.png SIZE INPUT1.svg [INPUT2.svg ...]\n"
        "       tw-iconstrip --single OUTPUT.png SIZE INPUT.svg\n",
        stderr);
    return 2;
}

int Fail(const QString& message) {
    std::fprintf(stderr, "tw-iconstrip: %s\n", message.toLocal8Bit().constData());
    return 1;
}

QString Joined(const QStringList& lines) { return lines.join(QStringLiteral("; ")); }

// Draws one SVG into its cell of the image; returns an empty text on success, else the reason.
QString RenderInto(QImage& image, int cell, int size, const QString& path) {
    g_svgWarnings.clear();
    QSvgRenderer renderer;
    if (!renderer.load(path) || !renderer.isValid()) {
        QString reason = QStringLiteral("cannot read or parse %1").arg(path);
        if (!g_svgWarnings.isEmpty()) reason += QStringLiteral(" (") + Joined(g_svgWarnings) + QStringLiteral(")");
        return reason;
    }
    if (!g_svgWarnings.isEmpty()) return QStringLiteral("%1: %2").arg(path, Joined(g_svgWarnings));
    if (renderer.viewBoxF().isEmpty()) return QStringLiteral("%1 has an empty view box").arg(path);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        renderer.render(&painter, QRectF(cell * size, 0, size, size));
        if (!painter.end()) return QStringLiteral("cannot render %1").arg(path);
    }
    if (!g_svgWarnings.isEmpty()) return QStringLiteral("%1: %2").arg(path, Joined(g_svgWarnings));
    return {};
}

bool ParseSize(const QString& text, int& size) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok || value < 1 || value > kMaxSize) return false;
    size = value;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // A build machine has no display; the renderer needs a GUI application for its fonts only.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    g_previousHandler = qInstallMessageHandler(CollectSvgWarnings);
    QGuiApplication app(argc, argv);
    g_startingUp = false;

    const QStringList args = QCoreApplication::arguments();
    int first = 1;
    bool single = false;
    if (args.size() > 1 && args.at(1) == QStringLiteral("--single")) {
        single = true;
        first = 2;
    }
    if (args.size() - first < 3) return Usage();
    if (single && args.size() - first != 3) return Usage();

    const QString output = args.at(first);
    int size = 0;
    if (!ParseSize(args.at(first + 1), size)) {
        return Fail(QStringLiteral("SIZE must be a whole number from 1 to %1, not '%2'")
                        .arg(kMaxSize)
                        .arg(args.at(first + 1)));
    }
    const QStringList inputs = args.mid(first + 2);
    if (inputs.size() > kMaxCount) return Fail(QStringLiteral("at most %1 images fit in one strip").arg(kMaxCount));

    QImage image(size * static_cast<int>(inputs.size()), size, QImage::Format_ARGB32);
    if (image.isNull()) return Fail(QStringLiteral("cannot allocate the image"));
    image.fill(Qt::transparent);

    for (int i = 0; i < inputs.size(); ++i) {
        const QString reason = RenderInto(image, i, size, inputs.at(i));
        if (!reason.isEmpty()) return Fail(reason);
    }
    // Written whole or not at all, so a failed run never leaves a truncated PNG that looks up to date.
    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        return Fail(QStringLiteral("cannot write %1: %2").arg(output, file.errorString()));
    }
    return 0;
}
