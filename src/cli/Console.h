// Text for a standard handle: Unicode to a console, UTF-8 to a pipe or a file. Nothing is
// allocated on the way.
#pragma once
#include <windows.h>

#include <string_view>

namespace tarvelle::cli {

// Returns whether all of it was written.
bool WriteText(HANDLE handle, std::wstring_view text);

}  // namespace tarvelle::cli
