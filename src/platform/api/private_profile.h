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
#include <system_error>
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
    // the file could not be written (it is then unchanged), and then sets `why` when given: the system's
    // reason (no space, no permission, ...). A file without any write permission bit (mode 0444) is
    // read-only as on Windows, for root too: it is never replaced. A rewrite keeps the file's mode, owner
    // and group.
    bool writeString(std::u16string_view section, std::u16string_view key, std::u16string_view value,
                     const std::filesystem::path& file, std::error_code* why = nullptr);

    // The same as writeString for each entry in order, with one file replacement: the result is the file
    // the single writes would give, and no reader ever sees only some of the entries.
    bool writeStrings(std::u16string_view section, std::span<const Entry> entries, const std::filesystem::path& file,
                      std::error_code* why = nullptr);

    // True when the file exists as a regular file of at most kMaxProfileFileBytes and can be opened for
    // reading.
    bool canOpenForReading(const std::filesystem::path& file) const;

    // Removes the temporary files that writes of `file` left behind when the process died before its
    // rename (".<name>.XXXXXX" in the same folder): only regular files of that exact pattern, owned by
    // this user and not locked by a write in progress in any process. Returns how many were removed.
    std::size_t sweepStaleTemporaryFiles(const std::filesystem::path& file);
};

// Whether `name` is the name of a temporary file of a write of the file named `target` (".<target>." and
// six letters or digits), as sweepStaleTemporaryFiles recognises them.
bool isTemporaryFileNameOf(std::string_view name, std::string_view target);

} // namespace zeb::platform
