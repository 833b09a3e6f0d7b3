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

// The writer's own files beside the configuration file, named after it. Anyone who may make
// files in that folder may make one by such a name first, so each kind has a few names:
// "<name>.tarvelle-new", then "<name>.tarvelle-new-2" and on up to kSideFileNames. The
// previous version also made "<name>.tarvelle-journal", which a press now only removes.
enum class SideFile { NewText, Journal };
constexpr int kSideFileNames = 8;
std::wstring SideFilePath(std::wstring_view path, SideFile kind, int number = 0);

}  // namespace tarvelle::paths
