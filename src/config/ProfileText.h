#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvelle::profile {

// New content of a profile file after setting one key, as Windows' own writer leaves it.
std::string SetKey(std::string_view content, std::u16string_view section, std::u16string_view key,
                   std::u16string_view value);

// Value of a key as Windows' profile reader finds it (first matching section, first matching key), or nullopt.
std::optional<std::u16string> GetKey(std::string_view content, std::u16string_view section,
                                     std::u16string_view key);

// Whether the profile reader finds the section at all, keys or none.
bool HasSection(std::string_view content, std::u16string_view section);

}  // namespace tarvelle::profile
