// Typed DOS file names on Linux: a drive letter picks a directory, backslashes separate, the PC's
// letters are UTF-8 on disk, and an existing file or directory is found whatever the case of
// its name.
#pragma once

#include <string>
#include <string_view>

#include "disk/disk.hpp"

namespace korax {

// The Linux path for a typed name. "A:" maps to the disk's drive_directories[0] (empty: the current
// directory); each component that exists in any letter case (the code page's accented letters
// fold too) is taken as it is on disk, a component that does not exist is kept as typed, its PC
// letters in UTF-8. A name with a drive letter stays in its drive's directory: a rooted one
// starts there and ".." never climbs above it. A name without one is a path from the working
// directory: ".." climbs above it and a rooted name starts at /. A name stops at its first
// zero byte.
std::string DosPath(const Disk& disk, std::string_view name);

// A Linux path as a command is given it, found as the dialogs find a typed name: a component
// that does not exist as given is the entry that names it whatever its case (the first in byte
// order), so "line7.prm" reaches an existing "Line7.PRM"; the rest stays as given.
std::string FindLinuxPath(const std::string& given);
// Another entry beside the path's file whose name differs from it only in case, or empty.
std::string CaseTwinOf(const std::string& path);

// The drive of a name that starts with a letter and a colon (0 for A:), or -1.
int DriveIndex(std::string_view name);
// Where the name part begins: behind the drive and the last separator, so the dots of "."
// and ".." path components are never taken for the extension's dot.
std::size_t NamePartStart(std::string_view name);
inline bool IsDosSeparator(char c) { return c == '\\' || c == '/'; }

// The absolute form of a path, for reports.
std::string AbsolutePath(const std::string& path);

// The directory a path's file is in ("." for a bare name).
std::string DirectoryOf(const std::string& path);

}  // namespace korax
