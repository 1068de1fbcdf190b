// The main window as the user meets it, on the virtual mouse and the sample skin: the time from creating
// the window to its first painted picture (goal under 300 ms), one paint of each page (goal under 4 ms)
// and a hover change, from the mouse move to the repainted window (goal under 8 ms).
//
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise (e.g. xcb under xvfb-run).

#include "core/ui/hit_test.h"
#include "support/driver_fixture.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

#include <cstdlib>

namespace {

using zeb::test::DriverFixture;

// DriverFixture is a test fixture; the benchmarks only borrow its set-up.
class WindowBench : public DriverFixture {
public:
    void TestBody() override {}
    using DriverFixture::dialog;
    using DriverFixture::driver;
    using DriverFixture::start;
    using DriverFixture::startWithMouse;
    using DriverFixture::state;

    // Started and on screen: paints before the window system shows the window are dropped.
    void startShown() {
        startWithMouse();
        for (int i = 0; i < 200 && !(dialog->windowHandle() && dialog->windowHandle()->isExposed()); ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        QApplication::processEvents();
    }
};

void moveTo(QWidget& window, QPoint at) {
    QMouseEvent move(QEvent::MouseMove, at, window.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &move);
}

QPoint centreOf(const zeb::LayoutCell& cell) {
    return {cell.x + cell.width / 2, cell.y + cell.height / 2};
}

void BM_StartToFirstPaint(benchmark::State& state) {
    for (auto _ : state) {
        WindowBench bench;
        bench.startShown();
        benchmark::DoNotOptimize(bench.dialog->isVisible());
        state.PauseTiming();
        bench.dialog.reset(); // joins the worker threads: not part of the start
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToFirstPaint)->Unit(benchmark::kMillisecond);

void BM_PaintPage(benchmark::State& state) {
    WindowBench bench;
    bench.startShown();
    bench.state.currentPage = static_cast<zeb::SkinPage>(state.range(0));
    for (auto _ : state) {
        bench.dialog->repaint();
    }
}
BENCHMARK(BM_PaintPage)
    ->Arg(static_cast<int>(zeb::SkinPage::Main))
    ->Arg(static_cast<int>(zeb::SkinPage::Advanced))
    ->Arg(static_cast<int>(zeb::SkinPage::Color))
    ->Unit(benchmark::kMillisecond);

// Alternates between two cells of the main page: every move changes the hovered cell, so each one is
// hit-tested, repainted and shown before the next.
void BM_HoverChange(benchmark::State& state) {
    WindowBench bench;
    bench.startShown();
    const auto& cells = bench.driver->layout().mainCells;
    const QPoint a = centreOf(cells[3]);
    const QPoint b = centreOf(cells[4]);
    bool onA = false;
    for (auto _ : state) {
        onA = !onA;
        moveTo(*bench.dialog, onA ? a : b);
    }
}
BENCHMARK(BM_HoverChange)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
