// What a paint of the main window pays for its three page pictures, and what shaping a window from an
// 800x600 mask costs: each time the straightforward way (decode every picture at every paint; one region
// operation per light mask pixel) against the program's (reuse of decoded unchanged pictures; regions
// from scanline runs). Goals: pictures of an unchanged skin under 1 ms per paint, the mask under 10 ms.

#include "gui/skin/skin_image.h"
#include "gui/skin/window_shape.h"
#include "support/naive_mask_region.h"

#include <benchmark/benchmark.h>

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

namespace {

const QSize kWindow(800, 600);
const char* const kPages[] = {"main_normal.jpg", "main_over.jpg", "main_down.jpg"};

// A page picture with the detail of a real one (gradients, panels, noise), so JPEG decoding costs what
// it costs on a skin.
QImage pagePicture(int seed) {
    QImage image(kWindow, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 800, 600);
    g.setColorAt(0, QColor(20 + seed * 10, 22, 28));
    g.setColorAt(1, QColor(40, 44, 60 + seed * 10));
    p.fillRect(image.rect(), g);
    std::mt19937 random(static_cast<unsigned>(seed));
    for (int i = 0; i < 300; ++i)
        p.fillRect(QRect(random() % 800, random() % 600, 5 + random() % 80, 5 + random() % 40),
                   QColor(random() % 256, random() % 256, random() % 256));
    return image;
}

// A dark window with rounded corners and cut-out notches on white: about a fifth of the pixels light.
QImage maskPicture() {
    QImage mask(kWindow, QImage::Format_RGB32);
    mask.fill(Qt::white);
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(10, 10, 780, 580), 40, 40);
    for (int i = 0; i < 8; ++i)
        path.addEllipse(QRectF(60 + i * 90, 560, 50, 60));
    p.fillPath(path, Qt::black);
    return mask;
}

struct SkinFolder {
    SkinFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zeb-bench-skin-XXXXXX").string();
        if (!::mkdtemp(tmpl.data()))
            std::abort();
        dir = tmpl;
        for (int i = 0; i < 3; ++i)
            pagePicture(i).save(QString::fromStdString((dir / kPages[i]).string()), "JPG", 95);
        maskPicture().save(QString::fromStdString((dir / "main_mask.jpg").string()), "JPG", 100);
        // Files younger than the file-system clock tick are decoded again; a skin on disk is older.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    ~SkinFolder() { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

void BM_PaintPictures_DecodeEveryPaint(benchmark::State& st) {
    SkinFolder skin;
    for (auto _ : st)
        for (const char* page : kPages) {
            QImage image = QImageReader(QString::fromStdString((skin.dir / page).string())).read();
            benchmark::DoNotOptimize(image.constBits());
        }
}
BENCHMARK(BM_PaintPictures_DecodeEveryPaint)->Unit(benchmark::kMillisecond);

void BM_PaintPictures_ReuseUnchanged(benchmark::State& st) {
    SkinFolder skin;
    zeb::gui::SkinImageStore store(skin.dir);
    const char16_t* const pages[] = {u"\\main_normal.jpg", u"\\main_over.jpg", u"\\main_down.jpg"};
    for (const char16_t* page : pages) // the first paint after start-up decodes; later ones are measured
        store.LoadSkinImage(page);
    for (auto _ : st)
        for (const char16_t* page : pages) {
            const zeb::gui::SkinImage image = store.LoadSkinImage(page);
            benchmark::DoNotOptimize(image.image().constBits());
        }
}
BENCHMARK(BM_PaintPictures_ReuseUnchanged)->Unit(benchmark::kMicrosecond);

void BM_MaskRegion_PerPixel(benchmark::State& st) {
    const QImage mask = maskPicture();
    for (auto _ : st) {
        const QRegion region = zeb::test::naiveMaskRegion(mask);
        benchmark::DoNotOptimize(region.rectCount());
    }
}
BENCHMARK(BM_MaskRegion_PerPixel)->Unit(benchmark::kMillisecond);

void BM_MaskRegion_ScanlineRuns(benchmark::State& st) {
    const zeb::gui::SkinImage mask(maskPicture());
    for (auto _ : st) {
        const QRegion region = zeb::gui::BuildMaskRegion(mask);
        benchmark::DoNotOptimize(region.rectCount());
    }
}
BENCHMARK(BM_MaskRegion_ScanlineRuns)->Unit(benchmark::kMillisecond);

} // namespace
