/*
 * TempDir makes a unique folder under the system's temporary directory and removes it, with
 * everything in it, when the object goes. writeBytes and readBytes move whole files as raw bytes,
 * with no newline translation.
 */
#pragma once

// A fresh folder per test, removed afterwards, with helpers to put and take raw file bytes.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace zeb::test {

class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zeb-test-XXXXXX").string();
        // mkdtemp writes the unique name over the XXXXXX in place, which is why tmpl is a mutable
        // string. It throws so that no test runs without its folder.
        if (!::mkdtemp(tmpl.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        // Owner rights are added back on the folder itself first, so removal works after a test
        // took them away. Errors go to ec, so the destructor never throws.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    // An existing file is truncated; a missing parent folder makes the write fail without any
    // error.
    out << bytes;
}

inline std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace zeb::test
