#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvelle::profile {

// New content of a profile file after setting one key, as Windows' own writer leaves it.
std::string SetKey(std::string_view content, std::u16string_view section, std::u16string_view key,
                   std::u16string_view value);

// The same as setting each key in turn with SetKey, but the whole text is gone through and copied
// only once: the section is found, its own lines edited, and the rest kept around them.
using KeyValues = std::vector<std::pair<std::u16string, std::u16string>>;
std::string SetKeys(std::string_view content, std::u16string_view section, const KeyValues& keys);

// Value of a key as Windows' profile reader finds it (first matching section, first matching key), or nullopt.
std::optional<std::u16string> GetKey(std::string_view content, std::u16string_view section,
                                     std::u16string_view key);

// Whether the profile reader finds the section at all, keys or none.
bool HasSection(std::string_view content, std::u16string_view section);

}  // namespace tarvelle::profile
