#include "gui/skin/skin_image.h"

#include <QImageReader>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <sys/stat.h>

namespace zeb::gui {

namespace {

QImage toRgb32(QImage image) {
    if (image.isNull() || image.format() == QImage::Format_RGB32)
        return image;
    return image.convertToFormat(QImage::Format_RGB32);
}

std::filesystem::path pictureFile(const std::filesystem::path& skinsDir, std::u16string_view name) {
    std::u16string relative(name);
    std::replace(relative.begin(), relative.end(), u'\\', u'/');
    while (!relative.empty() && relative.front() == u'/')
        relative.erase(0, 1);
    return skinsDir / QString::fromStdU16String(relative).toStdString();
}

// Within the coarse clock tick of file times (a few ms), with a margin.
bool isRecent(std::int64_t changedNs) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t nowNs = std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
    return nowNs - changedNs < 50'000'000;
}

} // namespace

SkinImage::SkinImage(const QImage& decoded) : image_(toRgb32(decoded)) {}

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

    QImageReader reader(QString::fromStdString(file));
    reader.setAutoTransform(false);
    // An undecodable file is remembered as empty too, so a broken skin does not decode at every paint.
    Entry& entry = cache_[file];
    entry = {stamp, SkinImage(reader.read()), isRecent(stamp.changedNs)};
    return entry.image;
}

QRect cellRect(const LayoutCell& cell) {
    return QRect(cell.x, cell.y, cell.width, cell.height);
}

void copyImagePart(QImage& target, QPoint to, const SkinImage& source, const QRect& from) {
    if (source.isNull() || target.isNull() || from.isEmpty())
        return;
    // Clip against the source, then against the target, keeping the two rectangles aligned.
    QRect src = from.intersected(source.image().rect());
    QRect dst = src.translated(to - from.topLeft()).intersected(target.rect());
    if (dst.isEmpty())
        return;
    src = dst.translated(from.topLeft() - to);

    const QImage& image = source.image();
    if (target.format() == image.format() && target.depth() == 32) {
        const auto bytes = static_cast<std::size_t>(dst.width()) * 4;
        for (int row = 0; row < dst.height(); ++row)
            std::memcpy(target.scanLine(dst.top() + row) + dst.left() * 4,
                        image.constScanLine(src.top() + row) + src.left() * 4, bytes);
        return;
    }
    QPainter painter(&target);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(dst.topLeft(), image, src);
}

void CopyCell(QImage& target, const SkinImage& source, const QRect& rect) {
    copyImagePart(target, rect.topLeft(), source, rect);
}

QImage makeCompositionSurface(const SkinImage& normal, QSize windowSize) {
    if (!normal.isNull() && normal.size() == windowSize)
        return normal.image();
    QImage surface(windowSize, QImage::Format_RGB32);
    surface.fill(kMissingPictureColor);
    copyImagePart(surface, QPoint(0, 0), normal, QRect(QPoint(0, 0), windowSize));
    return surface;
}

} // namespace zeb::gui
