#pragma once

// Read and write services for the INI files of the program (config.ini, profile exchange files, macro
// files, skin layout files), with the observable behaviour of the Windows private-profile services so
// that files written by either side read the same on the other.
//
// Every call opens, reads and closes the file; nothing is cached. Writes replace the file atomically
// (temporary file, fsync, rename), so a reader or a crash sees either the old or the new complete file,
// and writes from all threads of the process are serialised. Safe to call from any thread.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zeb::platform {

// The largest file read: config.ini, layout and macro files are a few KiB to a few hundred KiB; a larger
// file is treated as unreadable (reads give the defaults, writes leave it alone) rather than loaded whole
// into memory, whatever a user picks in a file dialog.
inline constexpr std::int64_t kMaxProfileFileBytes = 4 * 1024 * 1024;

class PrivateProfile {
public:
    struct Entry {
        std::u16string_view key;
        std::u16string_view value;
    };
    struct ReadRequest {
        std::u16string_view key;
        std::u16string_view defaultValue;
        std::size_t bufferChars;
    };

    // The value of `key` in `section`, cut to bufferChars - 1 code units (bufferChars counts the
    // terminator, as a Windows read buffer does; 0 gives an empty result). A missing or unreadable file,
    // section or key gives `defaultValue` with its trailing blanks removed, cut the same way.
    std::u16string getString(std::u16string_view section, std::u16string_view key, std::u16string_view defaultValue,
                             std::size_t bufferChars, const std::filesystem::path& file) const;

    // getString for each request in order, answered from one reading of the file: the same results as
    // single reads, and all of them from the same version of the file.
    std::vector<std::u16string> getStrings(std::u16string_view section, std::span<const ReadRequest> requests,
                                           const std::filesystem::path& file) const;

    // Writes key=value into section, creating the file or the section when missing. Returns false when
    // the file could not be written (it is then unchanged).
    bool writeString(std::u16string_view section, std::u16string_view key, std::u16string_view value,
                     const std::filesystem::path& file);

    // The same as writeString for each entry in order, with one file replacement: the result is the file
    // the single writes would give, and no reader ever sees only some of the entries.
    bool writeStrings(std::u16string_view section, std::span<const Entry> entries, const std::filesystem::path& file);

    // True when the file exists as a regular file of at most kMaxProfileFileBytes and can be opened for
    // reading.
    bool canOpenForReading(const std::filesystem::path& file) const;
};

} // namespace zeb::platform
