#pragma once

// Executes the drawing steps of a paint: copies cells of the page's pictures onto a copy of its normal
// picture and draws the texts in the language fonts. The result is shown with one copy to the screen, so
// a paint never flickers. Window thread only.

#include "core/ui/paint_steps.h"
#include "gui/skin/skin_image.h"
#include "gui/ui/text_fonts.h"

#include <QFont>
#include <QImage>
#include <QSize>

#include <functional>
#include <span>

namespace zeb::gui {

// Executes `steps` on `surface`: copies from the picture `pictures` gives for each PaintPicture (each asked
// for at most once), texts in the font of their language.
void executeSteps(QImage& surface, std::span<const PaintStep> steps,
                  const std::function<SkinImage(PaintPicture)>& pictures, const QFont& english, const QFont& chinese);

class PaintRenderer {
public:
    PaintRenderer(SkinImageStore& images, QFont english, QFont chinese)
        : images_(images), english_(std::move(english)), chinese_(std::move(chinese)) {}

    // The window's picture for `plan`, `windowSize` large.
    QImage render(const PaintPlan& plan, QSize windowSize);

private:
    SkinImageStore& images_;
    QFont english_;
    QFont chinese_;
};

} // namespace zeb::gui
