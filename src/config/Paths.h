#pragma once

#include <string>
#include <string_view>

namespace tarvelle::paths {

// The configuration file's path: directory, "\", name and ".ini", joined with nothing trimmed, added or checked.
std::wstring ComposeIniPath(std::wstring_view directory, std::wstring_view name);

enum class PathFault { None, Empty, InvalidCharacter, DeviceName, DeviceNamespace };

// Faults that must be caught before the file system is touched at all.
PathFault CheckBeforeOpening(std::wstring_view path);

}  // namespace tarvelle::paths
