// Functions newer than the oldest Windows the program starts on (Windows XP) are looked up when
// first needed, so their absence is a null pointer rather than a refusal to start. Every caller
// has a way for the null: that way is what XP runs.
#pragma once
#include <windows.h>

#include <cwchar>

namespace tarvelle::sys {

// module must be one the process has loaded already (user32, kernel32, ntdll).
template <class F>
F Lookup(const wchar_t* module, const char* name) {
#ifdef TARVELLE_AS_ON_XP
  // A test build that plays Windows XP: what kernel32 and user32 gained since is not there.
  // ntdll's calls, there since Windows NT, still are.
  if (std::wcscmp(module, L"ntdll.dll") != 0) return nullptr;
#endif
  HMODULE loaded = GetModuleHandleW(module);
  return loaded ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(loaded, name))) : nullptr;
}

}  // namespace tarvelle::sys
