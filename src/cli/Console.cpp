#include "cli/Console.h"

#include <algorithm>

namespace tarvelle::cli {
namespace {

// Older consoles fail on large single writes.
constexpr std::size_t kConsoleChunk = 8192;

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }

bool ToConsole(HANDLE console, std::wstring_view text) {
  while (!text.empty()) {
    std::size_t chunk = std::min(text.size(), kConsoleChunk);
    if (chunk < text.size() && IsHighSurrogate(text[chunk - 1])) --chunk;  // keep a pair together
    DWORD written = 0;
    if (!WriteConsoleW(console, text.data(), static_cast<DWORD>(chunk), &written, nullptr) || written == 0)
      return false;
    text.remove_prefix(written);
  }
  return true;
}

bool ToFile(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) || written == 0)
      return false;
    bytes.remove_prefix(written);
  }
  return true;
}

// UTF-8 a piece at a time through a buffer of its own: the text may be saying that memory ran out.
bool ToFileAsUtf8(HANDLE file, std::wstring_view text) {
  constexpr std::size_t kUnits = 1024;
  char bytes[3 * kUnits];  // no unit takes more than three bytes, a pair no more than four
  while (!text.empty()) {
    std::size_t chunk = std::min(text.size(), kUnits);
    if (chunk < text.size() && IsHighSurrogate(text[chunk - 1])) --chunk;
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(chunk), bytes,
                                         static_cast<int>(sizeof bytes), nullptr, nullptr);
    if (size <= 0 || !ToFile(file, std::string_view(bytes, static_cast<std::size_t>(size)))) return false;
    text.remove_prefix(chunk);
  }
  return true;
}

}  // namespace

bool WriteText(HANDLE handle, std::wstring_view text) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) return ToConsole(handle, text);
  return ToFileAsUtf8(handle, text);
}

}  // namespace tarvelle::cli
