#pragma once

// Rewriting a file over its own bytes, for a file this user may write but could not hand back to its
// owner after a replacement (a shared file of another user): the file keeps its inode and so its owner,
// group, ACL and hard links. Such a write cannot be atomic by itself, so it keeps a recovery copy:
//
//   1. the old bytes go to ".<name>.zeb-recover-<inode>" beside the file (through a temporary file, flushed
//      and renamed, so the copy is whole whenever it exists), and the folder is flushed;
//   2. the new bytes are written over the old ones, the file is cut to their length and flushed;
//   3. the copy is removed.
//
// A crash between 1 and 3 leaves the copy. Whoever next writes, sweeps or reads the file and finds a copy
// of its own (same user, same inode) takes the file to be the old version: a write or a sweep puts the old
// bytes back the same way (the copy goes only once they are on the disk), a read reads the copy. So the
// file is always the old or the new version. A copy of another user is never used: a user who may not
// write the file could have put it there. Callers hold the file's write lock; any thread.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace zeb::platform {

// Rewrites `target` (an existing regular file, inode `inode`, holding `oldBytes`) with `newBytes`. 0, or
// the errno of the failure; the file then holds its old bytes (or, when even putting them back failed,
// the recovery copy stays for the next write or start).
int rewriteInPlace(const std::filesystem::path& target, std::uint64_t inode, std::string_view oldBytes,
                   std::string_view newBytes);

// The bytes of this user's recovery copy of `target` with inode `inode`, when there is one.
bool readOwnRecoveryCopy(const std::filesystem::path& target, std::uint64_t inode, std::string& bytes);

// Puts the bytes of this user's recovery copy of `target` back, when there is one for its current inode,
// and removes the copy. True when the file was restored.
bool restoreFromRecoveryCopy(const std::filesystem::path& target);

} // namespace zeb::platform
