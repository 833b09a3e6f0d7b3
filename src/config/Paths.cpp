/*
 * Builds the path of the configuration file, refuses the forms that would not name an ordinary
 * file, and derives related paths from it. All of it works on the text alone and never asks the
 * file system. CheckBeforeOpening() goes from the whole path to its last component, and the order
 * of its tests decides which fault is reported.
 */
#include "config/Paths.h"

#include <cstddef>

#include "config/Ascii.h"

namespace tarvelle::paths {
namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsAsciiLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// Only `s` is folded, so `upper` must already be in capitals.
bool EqualsFolded(std::wstring_view s, std::wstring_view upper) {
  if (s.size() != upper.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (FoldAscii(s[i]) != upper[i]) return false;
  }
  return true;
}

// "\\?\" and "\\.\" bypass the usual name handling and reach devices directly.
bool IsDeviceNamespace(std::wstring_view path) {
  return path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) &&
         (path[2] == L'?' || path[2] == L'.') && IsSeparator(path[3]);
}

bool HasInvalidCharacter(std::wstring_view path) {
  for (std::size_t i = 0; i < path.size(); ++i) {
    const wchar_t c = path[i];
    if (c < 32) return true;
    switch (c) {
      case L'<': case L'>': case L'"': case L'|': case L'?': case L'*':
        return true;
      // "C:\a.ini" passes; "C:\a:b.ini" and "1:\a.ini" do not.
      case L':':
        // Anywhere but after a leading drive letter it would name an NTFS stream.
        if (i != 1 || !IsAsciiLetter(path[0])) return true;
        break;
      default:
        break;
    }
  }
  return false;
}

// Windows maps these names to devices whatever folder or extension they come with.
bool IsDeviceName(std::wstring_view component) {
  // The stem ends at the first dot, not the last, and loses its trailing spaces: "con.tar.ini" and
  // "nul .ini" are both caught.
  std::wstring_view stem = component.substr(0, component.find(L'.'));
  while (!stem.empty() && stem.back() == L' ') stem.remove_suffix(1);
  for (std::wstring_view device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
    if (EqualsFolded(stem, device)) return true;
  }
  // COM1 to COM9 and LPT1 to LPT9; the length test keeps "COM10" and "COMB" ordinary names.
  if (stem.size() == 4 && stem[3] >= L'1' && stem[3] <= L'9') {
    const std::wstring_view prefix = stem.substr(0, 3);
    return EqualsFolded(prefix, L"COM") || EqualsFolded(prefix, L"LPT");
  }
  return false;
}

bool StartsWith(std::wstring_view s, std::wstring_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

std::wstring ComposeIniPath(std::wstring_view directory, std::wstring_view name) {
  std::wstring path;
  // The 5 are the separator and ".ini".
  path.reserve(directory.size() + name.size() + 5);
  path.append(directory);
  path += L'\\';
  path.append(name);
  path += L".ini";
  return path;
}

PathFault CheckBeforeOpening(std::wstring_view path) {
  if (path.empty()) return PathFault::Empty;
  // Before the character test, which would report the "?" of "\\?\" as an invalid character
  // instead.
  if (IsDeviceNamespace(path)) return PathFault::DeviceNamespace;
  if (HasInvalidCharacter(path)) return PathFault::InvalidCharacter;
  // "C:CON.ini" is relative to the drive's current folder and names the device all the same.
  const std::size_t lastSeparator = path.find_last_of(L"\\/");
  // A colon in second place can only follow a drive letter here, the character test having refused
  // the others.
  const std::size_t componentStart = lastSeparator != std::wstring_view::npos ? lastSeparator + 1
                                     : (path.size() >= 2 && path[1] == L':') ? 2
                                                                              : 0;
  const std::wstring_view component = path.substr(componentStart);
  if (IsDeviceName(component)) return PathFault::DeviceName;
  return PathFault::None;
}

std::wstring DirectoryOf(std::wstring_view path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring_view::npos ? std::wstring() : std::wstring(path.substr(0, slash + 1));
}

std::wstring FromFinalPath(std::wstring_view path) {
  // Position 7 is the backslash after "UNC", so one more in front makes "\\server\share" of
  // "\\?\UNC\server\share".
  if (StartsWith(path, L"\\\\?\\UNC\\")) return L"\\" + std::wstring(path.substr(7));
  // Other "\\?\" forms, a volume named by its GUID for one, have no drive letter to fall back on
  // and are returned unchanged.
  if (StartsWith(path, L"\\\\?\\") && path.size() >= 6 && IsAsciiLetter(path[4]) && path[5] == L':')
    return std::wstring(path.substr(4));
  return std::wstring(path);
}

std::wstring SideFilePath(std::wstring_view path, SideFile kind, int number) {
  std::wstring side = std::wstring(path) + (kind == SideFile::NewText ? L".tarvelle-new" : L".tarvelle-journal");
  // Numbers count from 0 and names from 1: 0 adds nothing, 1 gives "-2", and 7, the last within
  // kSideFileNames, gives "-8".
  if (number > 0) side += L"-" + std::to_wstring(number + 1);
  return side;
}

}  // namespace tarvelle::paths
