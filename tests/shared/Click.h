// A click as a user's: the button's own BM_CLICK, so it goes through the button's handler.
#pragma once
#include <windows.h>

namespace test_input {

// For this process's buttons: returns once the click, and all it started (a press, its box), is handled.
inline void Click(HWND button) { SendMessageW(button, BM_CLICK, 0, 0); }

// For another program's: posted, since its press may open a modal box, which would hold a sent
// click, and the sender with it, until someone closed it.
inline void ClickFromOutside(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

}  // namespace test_input
