// Composing the drawing steps of one paint of the main window, per page, with a hovered cell and the
// texts of a full layout. This is the part of a paint that runs before any pixel is copied; the goal is
// well under 0.1 ms, a small share of the 4 ms a whole paint may take.

#include "core/ui/cell_ids.h"
#include "core/ui/paint_steps.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace zeb;

class Names : public FunctionNameSource {
public:
    std::u16string functionName(ButtonFunctionCode) const override { return u"Middle Click"; }
    std::u16string macroName(int) const override { return u"Macro name here"; }
};

// A layout with every cell set and labelled, as the sample skin has.
SkinLayout fullLayout() {
    SkinLayout layout;
    auto fill = [](auto& cells) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const auto n = static_cast<std::int32_t>(i);
            cells[i] = {(n % 10) * 70, (n / 10) * 40, 64, 30, u"Label text " + std::u16string(1, u'A' + n % 26)};
        }
    };
    fill(layout.mainCells);
    fill(layout.advancedCells);
    fill(layout.lightingCells);
    return layout;
}

void BM_ComposePage(benchmark::State& st) {
    AppState app;
    setFactoryValues(app);
    app.language = 1;
    app.currentProfile = 2;
    app.armed = false;
    app.promptButton = 6;
    app.currentPage = static_cast<SkinPage>(st.range(0));
    MainWindowState window;
    window.hoverMain = main_cells::functionCell(3);
    window.hoverAdvanced = advanced_cells::pointerSpeedCell(4);
    window.hoverLighting = lighting_cells::ledModeCell(2);
    AnimationState animation;
    const SkinLayout layout = fullLayout();
    const Names names;
    const AdvancedPanelLook panel{false, true, false, u"Record", u"3[↓]", u"3[↑]"};
    for (auto _ : st) {
        PaintPlan plan = composeMainWindow({app, window, animation, layout, names, panel});
        benchmark::DoNotOptimize(plan.steps.data());
    }
}
BENCHMARK(BM_ComposePage)->Arg(0)->Arg(1)->Arg(2)->ArgName("page");

} // namespace
