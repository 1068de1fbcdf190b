#pragma once

// Window outlines cut from mask pictures. Window thread only; masks are read once, when their window is
// initialised.

#include "core/skin/skin_layout.h"
#include "gui/skin/skin_image.h"

#include <QPoint>
#include <QRegion>
#include <QSize>

#include <string_view>

class QWidget;

namespace zeb::gui {

inline constexpr std::u16string_view kMainMaskPicture = u"\\main_mask.jpg";
inline constexpr std::u16string_view kMainNormalPicture = u"\\main_normal.jpg";
inline constexpr std::u16string_view kWarningMaskPicture = u"\\warning_mask.jpg";
inline constexpr std::u16string_view kWarningNormalPicture = u"\\warning_normal.jpg";
inline constexpr std::u16string_view kMenuMaskPicture = u"\\menu_mask.jpg";
inline constexpr std::u16string_view kSubMenuMaskPicture = u"\\advanced menu_mask.jpg";
inline constexpr int kMenuRowDivisor = 10;
inline constexpr int kSubMenuRowDivisor = 12;

// A mask pixel is cut away when its red, green and blue are all above this.
inline constexpr int kMaskCutLevel = 100;

// The dark pixels of the mask (at least one component 100 or less) as a region of the mask's size; the
// light ones are cut away. Built from the runs of each scanline, with equal neighbouring rows merged.
QRegion BuildMaskRegion(const SkinImage& mask);

// Makes a top-level widget that a mask picture will cut an ARGB window, whose cut-away parts are transparent.
// A compositor may take an opaque X window as covering its whole rectangle, shape or not (KWin does): it
// then never repaints what lies under the cut corners, which keep the pixels of whatever was last drawn
// there. With an alpha channel it draws what is under the window. Call before the window is first shown.
void makeCutWindowTranslucent(QWidget& window);

// Gives a top-level widget its outline. An empty region hides the whole window: Qt would read an empty
// mask as "no mask" and show the full rectangle.
void applyWindowRegion(QWidget& window, const QRegion& region);

struct MainWindowShape {
    QSize size;            // the main window's size, copied to the screen at each paint
    QRegion windowRegion;  // the outline
    QRegion RepaintRegion; // outline without the name box, event list and macro list
    bool fromMask = false; // false: main_mask.jpg was missing or undecodable
};

// Cuts the main window from main_mask.jpg and builds RepaintRegion from the control rectangles of the
// layout. Without a usable mask the window is the rectangle of main_normal.jpg, or else the rectangle
// that holds every main, advanced and lighting cell of the layout: unshaped, but usable.
MainWindowShape ShapeMainWindow(QWidget& window, SkinImageStore& images, const SkinLayout& layout);

// Cuts the warning dialog from warning_mask.jpg and puts it at `origin` with the mask's size. Without a
// usable mask: the size of warning_normal.jpg, else the rectangle that holds the warning cells. Returns
// the size.
QSize ShapeWarningDialog(QWidget& dialog, SkinImageStore& images, const SkinLayout& layout, QPoint origin);

struct PopupShape {
    int width = 0;     // of the mask
    int rowHeight = 0; // mask height / divisor, truncated
    int height = 0;    // rows x rowHeight + 1, or 0 without rows
};

// Pop-ups are rectangles: the mask only gives the width and the row height. A missing mask gives a
// zero-sized, invisible pop-up.
PopupShape ShapePopup(QWidget& popup, SkinImageStore& images, std::u16string_view maskName, int divisor, int rows);

} // namespace zeb::gui
