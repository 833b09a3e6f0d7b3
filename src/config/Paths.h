#pragma once

#include <string>
#include <string_view>

namespace tarvelle::paths {

// The configuration file's path: directory, "\", name and ".ini", joined with nothing trimmed, added or checked.
std::wstring ComposeIniPath(std::wstring_view directory, std::wstring_view name);

enum class PathFault { None, Empty, InvalidCharacter, DeviceName, DeviceNamespace };

// Faults that must be caught before the file system is touched at all.
PathFault CheckBeforeOpening(std::wstring_view path);

// What comes before the file's name, its last separator included; empty for a bare name.
std::wstring DirectoryOf(std::wstring_view path);

// A path as the system gives it back for an open file ("\\?\C:\...", "\\?\UNC\server\..."),
// in the everyday form, so that names made beside it meet the usual length limits.
std::wstring FromFinalPath(std::wstring_view path);

// The writer's own files beside the configuration file, named after it: each belongs to that
// file alone, and no other program makes names of this shape.
enum class SideFile { NewText, Journal };
std::wstring SideFilePath(std::wstring_view path, SideFile kind);

}  // namespace tarvelle::paths
