#pragma once

// Skin pictures and the one drawing primitive of the skinned windows.
//
// Every paint asks for the pictures it needs by name, so a picture file changed on disk shows at the
// next repaint. Decoding three 800x600 JPEGs per hover change is too slow for a paint, so decoded
// pictures are kept and reused as long as the file is the same (same inode, size, change and
// modification time); any change to the file decodes it again. A file whose change time was still within
// the last 50 ms when it was decoded may be rewritten again within the same file-system clock tick, which
// its stamp would not show, so it is decoded again at its next load. Window thread only.

#include "core/skin/skin_layout.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zeb::gui {

// A decoded skin picture in 32-bit RGB; empty (isNull) when its file is missing or cannot be decoded.
// A picture larger than maxSkinPictureSize() or a JPEG that ends before its end marker (truncated: the
// decoder would fill the rest with grey, which a mask reads as light) counts as undecodable.
// Copies share the pixels.
class SkinImage {
public:
    SkinImage() = default;
    explicit SkinImage(const QImage& decoded);

    bool isNull() const { return image_.isNull(); }
    int width() const { return image_.width(); }
    int height() const { return image_.height(); }
    QSize size() const { return image_.size(); }
    const QImage& image() const { return image_; }

private:
    QImage image_;
};

// The largest skin picture: the primary screen's size, or 4096 x 4096 where no screen is known. A skin
// window is as large as its pictures, and must fit the screen.
QSize maxSkinPictureSize();

class SkinImageStore {
public:
    explicit SkinImageStore(std::filesystem::path skinsDir) : skinsDir_(std::move(skinsDir)) {}

    // The picture `name` of the skin folder, with or without its leading backslash ("\main_mask.jpg").
    SkinImage LoadSkinImage(std::u16string_view name);

    // Forgets every decoded picture (the next loads decode again).
    void clear() { cache_.clear(); }

private:
    struct FileStamp {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedNs = 0;
        std::int64_t changedNs = 0;
        friend bool operator==(const FileStamp&, const FileStamp&) = default;
    };
    struct Entry {
        FileStamp stamp;
        SkinImage image;
        bool recentlyChanged = false; // decode again next time: the stamp cannot be trusted yet
    };

    std::filesystem::path skinsDir_;
    std::unordered_map<std::string, Entry> cache_; // by full path
};

// The rectangle of a cell: x, y, width, height.
QRect cellRect(const LayoutCell& cell);

// Copies `rect` of `source` to the same place of `target`, 1:1, replacing the pixels (no blending).
// Parts of the rectangle outside either picture are skipped; an empty source copies nothing.
void CopyCell(QImage& target, const SkinImage& source, const QRect& rect);
inline void CopyCell(QImage& target, const SkinImage& source, const LayoutCell& cell) {
    CopyCell(target, source, cellRect(cell));
}

// Copies `from` of `source` to `to` in `target` (the DPI knob: the top-left part of its picture goes to a
// cell), with the same clipping.
void copyImagePart(QImage& target, QPoint to, const SkinImage& source, const QRect& from);

// Colour shown where a page picture is missing, so a broken skin still paints a whole window.
inline constexpr QRgb kMissingPictureColor = 0xff2a2d33;

// The picture a paint composes on: the normal picture when it has the window's size, otherwise the
// neutral colour with whatever part of the normal picture there is.
QImage makeCompositionSurface(const SkinImage& normal, QSize windowSize);

} // namespace zeb::gui
