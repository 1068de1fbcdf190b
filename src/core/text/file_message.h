#pragma once

// The one shape of the messages that refuse a file: what could not be done with the file (its name in
// quotes), why, and what that leaves the user with. English: `Cannot import "x.ini": why. Tail.`; Chinese,
// with its own quotes and punctuation: `无法导入“x.ini”：why。tail`.

#include <filesystem>
#include <string>
#include <string_view>

namespace zeb {

struct FileMessageWords {
    std::u16string_view lead;      // before the name: "Cannot import "
    std::u16string_view afterName; // between the name and the reason, often empty: " cannot be used"
    std::u16string_view tail;      // after the reason: "The settings are unchanged."
};

std::u16string fileMessage(bool english, const FileMessageWords& words, const std::filesystem::path& file,
                           std::u16string_view reason);

} // namespace zeb
