#pragma once

// The macros in use of a set, and of a macro file as the program reads it at start-up, as record bytes, so
// tests compare what memory and files hold byte for byte.

#include "core/macros/macro_file.h"
#include "platform/api/private_profile.h"
#include "support/recording_sinks.h"

#include <filesystem>
#include <vector>

namespace zeb::test {

inline std::vector<MacroRecordBytes> recordsOf(const MacroSet& set) {
    std::vector<MacroRecordBytes> out;
    for (int i = 0; i < set.macroCount; ++i)
        out.push_back(encodeMacroRecord(set.slots[static_cast<std::size_t>(i)]));
    return out;
}

inline std::vector<MacroRecordBytes> recordsInFile(platform::PrivateProfile& ini, const std::filesystem::path& file) {
    MacroSet set;
    RecordingMessageSink messages;
    MacroFiles(ini, messages, set).readMacroFile(file);
    return recordsOf(set);
}

} // namespace zeb::test
