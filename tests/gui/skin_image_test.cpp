// Skin pictures: loading with reuse of unchanged files, the cell copy, and the composition surface of a
// paint when pictures are missing.

#include "gui/skin/skin_image.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <chrono>
#include <thread>

namespace zeb::gui {
namespace {

QImage solid(QSize size, QRgb color) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// A picture with a different colour in every pixel, so that any shifted or missed copy shows.
QImage gradient(QSize size, int seed) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7 + seed) & 0xff, (y * 5 + seed) & 0xff, (x + y + seed) & 0xff));
    return image;
}

TEST(CopyCellTest, HoveredCellCopiedExactlyWithinItsRectangle) {
    const QImage normal = gradient(QSize(64, 48), 0);
    const SkinImage over(gradient(QSize(64, 48), 99));
    QImage surface = normal;
    const LayoutCell cell{10, 5, 20, 12, u"Apply"};
    CopyCell(surface, over, cell);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool inside = cell.contains(x, y);
            ASSERT_EQ(surface.pixel(x, y), inside ? over.image().pixel(x, y) : normal.pixel(x, y)) << x << "," << y;
        }
}

TEST(CopyCellTest, ClipsAtPictureEdgesAndIgnoresEmptyInput) {
    const QImage normal = gradient(QSize(32, 32), 0);
    const SkinImage down(solid(QSize(20, 20), qRgb(1, 2, 3))); // smaller than the window
    QImage surface = normal;
    CopyCell(surface, down, QRect(-5, 15, 40, 40));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool copied = x < 20 && y >= 15 && y < 20;
            ASSERT_EQ(surface.pixel(x, y), copied ? qRgb(1, 2, 3) : normal.pixel(x, y)) << x << "," << y;
        }
    QImage untouched = normal;
    CopyCell(untouched, SkinImage(), QRect(0, 0, 32, 32));
    CopyCell(untouched, down, QRect(4, 4, -3, 10));
    EXPECT_EQ(untouched, normal);
}

TEST(CopyCellTest, KnobPartGoesToTheCell) {
    const SkinImage knob(gradient(QSize(40, 30), 7));
    QImage surface = solid(QSize(100, 100), qRgb(0, 0, 0));
    copyImagePart(surface, QPoint(50, 60), knob, QRect(0, 0, 12, 8));
    EXPECT_EQ(surface.pixel(50, 60), knob.image().pixel(0, 0));
    EXPECT_EQ(surface.pixel(61, 67), knob.image().pixel(11, 7));
    EXPECT_EQ(surface.pixel(62, 67), qRgb(0, 0, 0));
    EXPECT_EQ(surface.pixel(49, 60), qRgb(0, 0, 0));
}

class SkinImageStoreTest : public ::testing::Test {
protected:
    void save(const QImage& image, const char* name) {
        ASSERT_TRUE(image.save(QString::fromStdString((dir / name).string()), "JPG", 100));
    }
    test::TempDir dir;
    SkinImageStore store{dir.path()};
};

TEST_F(SkinImageStoreTest, LoadsByNameAndReusesUnchangedFiles) {
    save(solid(QSize(30, 20), qRgb(0, 0, 255)), "main_normal.jpg");
    std::this_thread::sleep_for(std::chrono::milliseconds(60)); // past the window of a fresh file
    const SkinImage first = store.LoadSkinImage(u"\\main_normal.jpg");
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.size(), QSize(30, 20));
    EXPECT_EQ(first.image().format(), QImage::Format_RGB32);
    EXPECT_LT(qRed(first.image().pixel(5, 5)), 10);
    EXPECT_GT(qBlue(first.image().pixel(5, 5)), 245);
    // Unchanged file: the same decoded pixels, not a new decode.
    EXPECT_EQ(store.LoadSkinImage(u"main_normal.jpg").image().constBits(), first.image().constBits());
}

TEST_F(SkinImageStoreTest, ChangedFileShowsAtTheNextLoad) {
    save(solid(QSize(30, 20), qRgb(0, 0, 255)), "main_over.jpg");
    ASSERT_GT(qBlue(store.LoadSkinImage(u"\\main_over.jpg").image().pixel(1, 1)), 245);
    // Same size, and possibly the same modification second: the inode of the replacement differs.
    save(solid(QSize(30, 20), qRgb(255, 0, 0)), "main_over.new.jpg");
    std::filesystem::rename(dir / "main_over.new.jpg", dir / "main_over.jpg");
    EXPECT_GT(qRed(store.LoadSkinImage(u"\\main_over.jpg").image().pixel(1, 1)), 245);
    // Rewritten in place.
    save(solid(QSize(30, 20), qRgb(0, 255, 0)), "main_over.jpg");
    EXPECT_GT(qGreen(store.LoadSkinImage(u"\\main_over.jpg").image().pixel(1, 1)), 245);
}

TEST_F(SkinImageStoreTest, MissingOrUndecodablePictureIsEmpty) {
    EXPECT_TRUE(store.LoadSkinImage(u"\\none.jpg").isNull());
    test::writeBytes(dir / "broken.jpg", "\xFF\xD8\xFF not really a picture");
    EXPECT_TRUE(store.LoadSkinImage(u"\\broken.jpg").isNull());
    std::filesystem::create_directory(dir / "folder.jpg");
    EXPECT_TRUE(store.LoadSkinImage(u"\\folder.jpg").isNull());
    // A picture deleted after it was seen is gone at the next load.
    save(solid(QSize(4, 4), qRgb(9, 9, 9)), "gone.jpg");
    ASSERT_FALSE(store.LoadSkinImage(u"\\gone.jpg").isNull());
    std::filesystem::remove(dir / "gone.jpg");
    EXPECT_TRUE(store.LoadSkinImage(u"\\gone.jpg").isNull());
}

TEST_F(SkinImageStoreTest, PicturesLargerThanTheScreenOrTruncatedAreUndecodable) {
    const QSize max = maxSkinPictureSize();
    ASSERT_TRUE(max.isValid());
    save(solid(max, qRgb(0, 0, 0)), "fits.jpg");
    save(solid(max + QSize(1, 0), qRgb(0, 0, 0)), "wide.jpg");
    save(solid(max + QSize(0, 1), qRgb(0, 0, 0)), "tall.jpg");
    EXPECT_EQ(store.LoadSkinImage(u"\\fits.jpg").size(), max);
    EXPECT_TRUE(store.LoadSkinImage(u"\\wide.jpg").isNull());
    EXPECT_TRUE(store.LoadSkinImage(u"\\tall.jpg").isNull());

    // A mask cut off in the middle: the decoder would fill the missing rows with grey (light, so cut
    // away); the picture is unreadable instead. Trailing padding after a whole picture is fine.
    save(gradient(QSize(64, 64), 3), "whole.jpg");
    const std::string bytes = test::readBytes(dir / "whole.jpg");
    test::writeBytes(dir / "cut.jpg", bytes.substr(0, bytes.size() / 2));
    test::writeBytes(dir / "padded.jpg", bytes + std::string(16, '\0'));
    EXPECT_FALSE(store.LoadSkinImage(u"\\whole.jpg").isNull());
    EXPECT_TRUE(store.LoadSkinImage(u"\\cut.jpg").isNull());
    EXPECT_EQ(store.LoadSkinImage(u"\\padded.jpg").size(), QSize(64, 64));
}

TEST(CompositionSurfaceTest, MissingOrWrongSizedNormalPictureStillGivesAWholeWindow) {
    const QImage missing = makeCompositionSurface(SkinImage(), QSize(40, 30));
    EXPECT_EQ(missing, solid(QSize(40, 30), kMissingPictureColor));

    const SkinImage small(solid(QSize(10, 10), qRgb(200, 0, 0)));
    const QImage partial = makeCompositionSurface(small, QSize(40, 30));
    EXPECT_EQ(partial.size(), QSize(40, 30));
    EXPECT_EQ(partial.pixel(9, 9), qRgb(200, 0, 0));
    EXPECT_EQ(partial.pixel(10, 9), kMissingPictureColor);

    const SkinImage exact(gradient(QSize(40, 30), 3));
    QImage surface = makeCompositionSurface(exact, QSize(40, 30));
    EXPECT_EQ(surface, exact.image());
    surface.setPixel(0, 0, qRgb(1, 1, 1)); // drawing on the surface leaves the stored picture alone
    EXPECT_NE(exact.image().pixel(0, 0), qRgb(1, 1, 1));
}

} // namespace
} // namespace zeb::gui
