#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvelle::text {

// New content of a profile file after setting one key, as Windows' own writer leaves it.
std::string SetKey(std::string_view content, std::u16string_view section, std::u16string_view key,
                   std::u16string_view value);

// Setting several keys, as SetKey would set each in turn, told as the one change it makes: the
// bytes from `begin` to `end` of the content become `text`. A large file is gone through once
// and not copied: the section is found, its own lines edited, and the rest stays where it is.
using KeyValues = std::vector<std::pair<std::u16string, std::u16string>>;
struct Change {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string text;
};
Change KeysChange(std::string_view content, std::u16string_view section, const KeyValues& keys);
std::string Applied(std::string_view content, const Change& change);
inline std::string SetKeys(std::string_view content, std::u16string_view section, const KeyValues& keys) {
  return Applied(content, KeysChange(content, section, keys));
}

// Value of a key as Windows' profile reader finds it (first matching section, first matching key), or nullopt.
std::optional<std::u16string> GetKey(std::string_view content, std::u16string_view section,
                                     std::u16string_view key);

// Whether the profile reader finds the section at all, keys or none.
bool HasSection(std::string_view content, std::u16string_view section);

}  // namespace tarvelle::text
