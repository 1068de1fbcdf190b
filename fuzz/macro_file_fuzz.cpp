// libFuzzer target for reading macro files: an import takes a file only when it passes its check, and then
// holds exactly the file's values; any file must read without a crash at start-up into at most 12 macros,
// every macro read must write back to a value that reads as the same macro, and the panel must show
// whatever was read (event rows, captions) without reading outside the slots.

#include "core/macros/key_names.h"
#include "core/macros/macro_subsystem.h"
#include "core/text/decimal.h"
#include "core/ui/cell_ids.h"
#include "macro_fuzz_support.h"
#include "platform/api/private_profile.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// A file in memory-backed storage where there is one, removed when the fuzzer exits.
struct ScratchFile {
    ScratchFile() {
        const std::filesystem::path shm = "/dev/shm";
        const std::filesystem::path base =
            std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path();
        path = base / ("macro_file_fuzz." + std::to_string(::getpid()) + ".dat");
    }
    ~ScratchFile() {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
    std::filesystem::path path;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zeb;
    static const ScratchFile scratch;
    const std::filesystem::path& file = scratch.path;
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    AppState state;
    state.language = size % 2 == 0 ? 1 : 0;
    state.currentPage = SkinPage::Advanced;
    platform::PrivateProfile ini;
    fuzz::QuietMessages messages;
    fuzz::QuietWindow window;
    fuzz::QuietCapture capture;
    fuzz::InputClock clock;
    MacroSubsystem m(state, ini, messages, window, capture, clock);

    const MacroFileCheck check = m.panel.importMacros(file);
    if (check.ok() != checkMacroFile(ini, file).ok())
        std::abort();
    if (check.ok()) {
        for (int i = 0; i < m.macros.macroCount; ++i) {
            const std::u16string value = ini.getString(u"Macros", formatDecimal(i), u"", kMacroValueChars + 1, file);
            if (encodeMacroValue(m.macros.slots[static_cast<std::size_t>(i)]) != value)
                std::abort();
        }
    } else if (m.macros.macroCount != 0 || m.view.macroList.rowCount() != 0) {
        std::abort(); // a refused file leaves the (empty) set as it was
    }

    // The start-up read takes any file.
    m.files.readMacroFile(file);
    m.panel.refreshMacroList();
    const MacroSet& set = m.macros;
    if (set.macroCount < 0 || set.macroCount > kMacroSlots || set.currentMacro < 0 ||
        set.currentMacro >= std::max<int>(set.macroCount, 1))
        std::abort();
    if (m.view.macroList.rowCount() != set.macroCount)
        std::abort();

    for (int i = 0; i < set.macroCount; ++i) {
        const MacroRecord& record = set.slots[static_cast<std::size_t>(i)];
        const std::u16string value = encodeMacroValue(record);
        if (value.size() != kMacroValueChars || !(decodeMacroValue(value) == record))
            std::abort();
        m.panel.onMacroListRowClicked(i);
        if (m.view.eventList.rows != rowTexts(record, state.language))
            std::abort();
        (void)m.panel.advancedCellCaption(advanced_cells::kDownCountCell);
        (void)m.panel.advancedCellPressed(advanced_cells::kRepeatCell);
    }
    return 0;
}
