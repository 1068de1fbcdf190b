/*
 * Turns skin picture names into files under the skin folder, decodes them as 32-bit RGB SkinImages
 * and caches each decoded picture by full path, checking it against the file's stat stamp at every
 * load. Decoding refuses a picture larger than maxSkinPictureSize(), judged from its header, and a
 * JPEG with no end marker, so neither is ever fully decoded. The copy helpers then move rectangles
 * of these pictures 1:1 into a paint surface, clipping against both pictures.
 * makeCompositionSurface gives a paint its starting picture.
 */
#include "gui/skin/skin_image.h"

#include "gui/qt_geometry.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QScreen>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <vector>

namespace zeb::gui {

namespace {

// Taking the image by value lets a null or already RGB32 image pass through unconverted. Every
// SkinImage is RGB32, so copyImagePart can take its memcpy path whenever the target is RGB32 too.
QImage toRgb32(QImage image) {
    if (image.isNull() || image.format() == QImage::Format_RGB32)
        return image;
    return image.convertToFormat(QImage::Format_RGB32);
}

// Backslashes become slashes and every leading slash is dropped, so "\main_mask.jpg" becomes
// "main_mask.jpg". Without the strip, operator/ would take "/main_mask.jpg" as an absolute path
// and discard skinsDir.
std::filesystem::path pictureFile(const std::filesystem::path& skinsDir, std::u16string_view name) {
    std::u16string relative(name);
    std::replace(relative.begin(), relative.end(), u'\\', u'/');
    while (!relative.empty() && relative.front() == u'/')
        relative.erase(0, 1);
    return skinsDir / QString::fromStdU16String(relative).toStdString();
}

// Within the coarse clock tick of file times (a few ms), with a margin.
bool isRecent(std::int64_t changedNs) {
    // The file's change time is wall-clock time, so it is compared with CLOCK_REALTIME. For
    // example, a change 20 ms ago gives 20'000'000 < 50'000'000, which is recent.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t nowNs = std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
    return nowNs - changedNs < 50'000'000;
}

// A JPEG (it starts with the start-of-image marker) must end with the end-of-image marker FF D9, possibly
// followed by a little padding; entropy-coded data stuffs every FF, so the pair only appears as a marker.
bool isTruncatedJpeg(const std::string& file) {
    // A file that cannot be opened is not reported as truncated; the decoder alone decides about
    // it.
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f)
        return false;
    unsigned char start[2] = {};
    bool truncated = false;
    // Only a file starting with FF D8 is checked. Its last 4096 bytes at most are scanned, and it
    // counts as truncated unless FF D9 appears somewhere in them. A 1000-byte file gives from = 0,
    // so the whole file is scanned.
    if (std::fread(start, 1, 2, f) == 2 && start[0] == 0xFF && start[1] == 0xD8) {
        constexpr long kTail = 4096;
        std::fseek(f, 0, SEEK_END);
        const long size = std::ftell(f);
        const long from = std::max(0L, size - kTail);
        std::vector<unsigned char> tail(static_cast<std::size_t>(size - from));
        std::fseek(f, from, SEEK_SET);
        // Shrinking to what fread delivered keeps the scan to bytes actually read.
        tail.resize(std::fread(tail.data(), 1, tail.size(), f));
        truncated = true;
        for (std::size_t i = 0; i + 1 < tail.size(); ++i)
            if (tail[i] == 0xFF && tail[i + 1] == 0xD9)
                truncated = false;
    }
    std::fclose(f);
    return truncated;
}

QImage decodePicture(const std::string& file) {
    QImageReader reader(QString::fromStdString(file));
    // Without auto-transform the picture keeps its stored orientation, so its width and height are
    // the ones read from the header below.
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    const QSize max = maxSkinPictureSize();
    // The size from the header, before any pixel is decoded: a huge picture is never allocated.
    if (!size.isValid() || size.width() > max.width() || size.height() > max.height())
        return {};
    // This second open happens only after the header size passed the check.
    if (isTruncatedJpeg(file))
        return {};
    return reader.read();
}

} // namespace

// primaryScreen needs a QGuiApplication, so under a plain QCoreApplication no screen is asked for.
// A GUI application without any screen also falls through to 4096 x 4096.
QSize maxSkinPictureSize() {
    const QScreen* screen =
        qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
    if (screen)
        return screen->size();
    return {4096, 4096};
}

SkinImage::SkinImage(const QImage& decoded) : image_(toRgb32(decoded)) {}

// A missing path or a non-regular file drops its cache entry and returns an empty picture.
// Otherwise the full stat stamp (device, inode, size, and modification and change time in ns) must
// equal the cached one for the cached pixels to be reused.
SkinImage SkinImageStore::LoadSkinImage(std::u16string_view name) {
    const std::string file = pictureFile(skinsDir_, name).string();
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        cache_.erase(file);
        return {};
    }
    const FileStamp stamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                          static_cast<std::int64_t>(st.st_size),
                          std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec,
                          std::int64_t{st.st_ctim.tv_sec} * 1'000'000'000 + st.st_ctim.tv_nsec};
    if (const auto it = cache_.find(file);
        it != cache_.end() && it->second.stamp == stamp && !it->second.recentlyChanged)
        return it->second.image;

    // An undecodable file is remembered as empty too, so a broken skin does not decode at every paint.
    Entry& entry = cache_[file];
    // The entry stores the stamp taken before decoding. For example, a file changed 10 ms before
    // this load is decoded now and again at its next load; only then can its entry be reused.
    entry = {stamp, SkinImage(decodePicture(file)), isRecent(stamp.changedNs)};
    return entry.image;
}

QRect cellRect(const LayoutCell& cell) {
    return toQRect(cell);
}

void copyImagePart(QImage& target, QPoint to, const SkinImage& source, const QRect& from) {
    if (source.isNull() || target.isNull() || from.isEmpty())
        return;
    // Clip against the source, then against the target, keeping the two rectangles aligned.
    QRect src = from.intersected(source.image().rect());
    // The source clip is moved to the target, clipped again, and mapped back at the next step. For
    // example, from = (10,10 50x50), to = (100,0), a 40x40 source and a 120-wide target give src
    // (10,10 30x30), then dst (100,0 20x30), then src (10,10 20x30).
    QRect dst = src.translated(to - from.topLeft()).intersected(target.rect());
    if (dst.isEmpty())
        return;
    src = dst.translated(from.topLeft() - to);

    const QImage& image = source.image();
    // The copy goes row by row, 4 bytes per pixel, because the two images differ in width.
    if (target.format() == image.format() && target.depth() == 32) {
        const auto bytes = static_cast<std::size_t>(dst.width()) * 4;
        for (int row = 0; row < dst.height(); ++row)
            std::memcpy(target.scanLine(dst.top() + row) + dst.left() * 4,
                        image.constScanLine(src.top() + row) + src.left() * 4, bytes);
        return;
    }
    QPainter painter(&target);
    // Source composition replaces pixels rather than blending them, as the memcpy path does.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(dst.topLeft(), image, src);
}

void CopyCell(QImage& target, const SkinImage& source, const QRect& rect) {
    copyImagePart(target, rect.topLeft(), source, rect);
}

// A normal picture of exactly the window's size is returned as it is, sharing its pixels.
// Otherwise, for example, a 400x300 picture in an 800x600 window fills its top-left corner and
// leaves the rest in kMissingPictureColor.
QImage makeCompositionSurface(const SkinImage& normal, QSize windowSize) {
    if (!normal.isNull() && normal.size() == windowSize)
        return normal.image();
    QImage surface(windowSize, QImage::Format_RGB32);
    surface.fill(kMissingPictureColor);
    copyImagePart(surface, QPoint(0, 0), normal, QRect(QPoint(0, 0), windowSize));
    return surface;
}

} // namespace zeb::gui
