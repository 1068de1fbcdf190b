/*
 * Turns a PaintPlan into a picture. render makes a surface from the page's Normal picture and the
 * window size, then executeSteps runs the plan's steps in order on it. Copy steps copy a rectangle
 * of a skin picture with copyImagePart, frame steps fill four bands, and text steps draw in the
 * English or Chinese font. The QPainter is ended before each copy and opened again for the next
 * frame or text step, so only one of them writes the surface at a time.
 */
#include "gui/ui/paint_renderer.h"

#include "gui/qt_geometry.h"
#include "gui/qt_text.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <array>

namespace zeb::gui {

void executeSteps(QImage& surface, std::span<const PaintStep> steps,
                  const std::function<SkinImage(PaintPicture)>& pictures, const QFont& english, const QFont& chinese) {
    constexpr std::size_t kPictures = 6;
    std::array<SkinImage, kPictures> loaded;
    std::array<bool, kPictures> haveLoaded{};
    auto source = [&](PaintPicture which) -> const SkinImage& {
        // The slot is the picture's value modulo kPictures, filled on first use; a picture no step
        // asks for is never loaded.
        const auto i = static_cast<std::size_t>(which) % kPictures;
        if (!haveLoaded[i]) {
            loaded[i] = pictures(which);
            haveLoaded[i] = true;
        }
        return loaded[i];
    };

    QPainter painter;
    for (const PaintStep& step : steps) {
        if (const auto* copy = std::get_if<CopyStep>(&step)) {
            // Ends the painter before copyImagePart writes the surface directly.
            if (painter.isActive())
                painter.end();
            copyImagePart(surface, toQPoint(copy->to), source(copy->picture), toQRect(copy->from));
            continue;
        }
        if (!painter.isActive())
            painter.begin(&surface);
        if (const auto* frame = std::get_if<FrameStep>(&step)) {
            const QRect box = toQRect(frame->box);
            // A width below 1 still draws a 1-pixel frame. For a box at (10,20) of size 30x10 with
            // width 2, the top band covers rows 20..21, the bottom band rows 28..29 (bottom() is
            // 29, and 29-2+1 is 28), and the side bands columns 10..11 and 38..39.
            const int w = std::max(1, frame->width);
            const QColor colour(frame->colour.r, frame->colour.g, frame->colour.b);
            // Inside the box: four bands, so a frame never reaches beyond the cell it marks.
            painter.fillRect(QRect(box.left(), box.top(), box.width(), w), colour);
            painter.fillRect(QRect(box.left(), box.bottom() - w + 1, box.width(), w), colour);
            painter.fillRect(QRect(box.left(), box.top(), w, box.height()), colour);
            painter.fillRect(QRect(box.right() - w + 1, box.top(), w, box.height()), colour);
            continue;
        }
        const auto& text = std::get<TextStep>(step);
        const QFont& font = text.font == TextFont::English ? english : chinese;
        painter.setFont(font);
        painter.setPen(QColor(text.colour.r, text.colour.g, text.colour.b));
        const QString s = toQString(text.text);
        const QFontMetrics metrics(font);
        // textOrigin gets the text's width and height and returns its top-left. drawText wants the
        // baseline, so the ascent is added, summed in 64 bits before toQtCoordinate converts it.
        const Point origin = textOrigin(text, metrics.horizontalAdvance(s), metrics.height());
        painter.drawText(QPoint(toQtCoordinate(origin.x), toQtCoordinate(std::int64_t{origin.y} + metrics.ascent())),
                         s);
    }
}

QImage PaintRenderer::render(const PaintPlan& plan, QSize windowSize) {
    // Loads by name for the plan's page. The Normal picture is loaded here once for the surface
    // and again, on first use, by executeSteps.
    auto pictures = [&](PaintPicture which) { return images_.LoadSkinImage(pictureName(plan.page, which)); };
    QImage surface = makeCompositionSurface(pictures(PaintPicture::Normal), windowSize);
    executeSteps(surface, plan.steps, pictures, english_, chinese_);
    return surface;
}

} // namespace zeb::gui
