// The window classes of the layer's own windows, registered on first use.
#pragma once
#include <windows.h>

namespace win {

HINSTANCE Instance();
// Registers the class unless this process already has; `withIcon` gives it the program's icon.
void RegisterClassOnce(const wchar_t* name, WNDPROC proc, int extraBytes, bool withIcon);

}  // namespace win
