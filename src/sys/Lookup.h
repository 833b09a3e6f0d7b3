// Functions newer than the oldest Windows the program starts on are looked up when first
// needed, so their absence is a null pointer rather than a refusal to start.
#pragma once
#include <windows.h>

namespace tarvelle::sys {

// module must be one the process has loaded already (user32, kernel32).
template <class F>
F Lookup(const wchar_t* module, const char* name) {
  HMODULE loaded = GetModuleHandleW(module);
  return loaded ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(loaded, name))) : nullptr;
}

}  // namespace tarvelle::sys
