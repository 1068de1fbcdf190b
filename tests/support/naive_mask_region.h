#pragma once

// The mask rule written out pixel by pixel: start from the whole picture and take out every light pixel
// by exclusive-or, one region operation each. The reference the fast BuildMaskRegion is held to.

#include "gui/skin/skin_image.h"

#include <QRegion>

namespace zeb::test {

inline QRegion naiveMaskRegion(const QImage& mask) {
    QRegion region(0, 0, mask.width(), mask.height());
    for (int x = 0; x < mask.width(); ++x)
        for (int y = 0; y < mask.height(); ++y) {
            const QRgb p = mask.pixel(x, y);
            if (qRed(p) > 100 && qGreen(p) > 100 && qBlue(p) > 100)
                region ^= QRegion(x, y, 1, 1);
        }
    return region;
}

} // namespace zeb::test
