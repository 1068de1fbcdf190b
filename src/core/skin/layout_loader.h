#pragma once

// Reads the four layout files of the current language into the SkinLayout. Runs on the window thread:
// at start-up (main, lighting, advanced, then warning once the macro controls exist) and at a language
// switch (main, lighting, advanced, warning).
//
// A missing layout file is fatal for the program: the user is told once per load and the close routine
// runs; the load still completes with empty values so that nothing reads stale cells meanwhile.

#include "core/app/sinks.h"
#include "core/settings/app_state.h"
#include "core/skin/layout_value.h"
#include "core/skin/skin_layout.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace zeb::platform {
class PrivateProfile;
}

namespace zeb {

inline constexpr std::u16string_view kLayoutFileMissingMessage = u"找不到配置文件";
inline constexpr std::u16string_view kLayoutValueMalformedMessage = u"加载ini错误！";

enum class LayoutFile { Main, Advanced, Color, Warning };

// The file of a layout below the skin folder: INI_EN/..._en.ini for English (any non-zero language),
// INI_CN/....ini for Chinese.
std::filesystem::path layoutFilePath(const std::filesystem::path& skinsDir, Language language, LayoutFile file);

class SkinLayoutLoader {
public:
    SkinLayoutLoader(const platform::PrivateProfile& ini, const AppState& state, SkinLayout& layout,
                     MessageSink& messages, CloseSink& close)
        : ini_(ini), state_(state), layout_(layout), messages_(messages), close_(close) {}

    // The six fields of the value of key `index` in `section`. A missing file gives the missing-file
    // message and the close routine, a value with more than six commas the malformed-value message; both
    // still return the fields (empty for a missing file).
    LayoutFields ReadLayoutValue(const std::filesystem::path& file, std::u16string_view section, std::int32_t index);

    // Whether all four layout files of `language` can be read (a language switch checks before it starts).
    bool layoutFilesPresent(Language language) const;

    // Each overwrites every member its file fills, with zeros and empty texts for what the file lacks.
    void LoadMainLayout();     // main cells 0..99, function names 1..54
    void LoadAdvancedLayout(); // advanced cells 0..45, the four control rectangles
    void LoadColorLayout();    // lighting cells 0..12
    void LoadWarningLayout();  // warning cells 0..2

private:
    std::filesystem::path pathOf(LayoutFile file) const;
    // True when the file can be read; otherwise tells the user and starts the close routine.
    bool checkFile(const std::filesystem::path& file);
    // Keys first .. first + count - 1 of one section, in ascending order, from one reading of the file.
    std::vector<LayoutFields> readSection(const std::filesystem::path& file, std::u16string_view section,
                                          std::int32_t first, std::int32_t count);
    void fillCells(std::span<LayoutCell> cells, const std::filesystem::path& file);
    LayoutFields split(std::u16string_view value);

    const platform::PrivateProfile& ini_;
    const AppState& state_;
    SkinLayout& layout_;
    MessageSink& messages_;
    CloseSink& close_;
};

} // namespace zeb
