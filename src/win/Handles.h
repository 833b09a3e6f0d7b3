// Owning wrappers for the handles the program creates. Borrowed handles stay plain HWND/HDC.
#pragma once
#include <windows.h>
#include <memory>
#include <type_traits>

namespace win {

struct GdiObjectDeleter {
  void operator()(void* object) const noexcept { if (object) DeleteObject(static_cast<HGDIOBJ>(object)); }
};
template <class T>
using GdiObject = std::unique_ptr<std::remove_pointer_t<T>, GdiObjectDeleter>;
using UniqueFont = GdiObject<HFONT>;
using UniqueBitmap = GdiObject<HBITMAP>;
using UniqueBrush = GdiObject<HBRUSH>;

struct IconDeleter {
  void operator()(HICON icon) const noexcept { if (icon) DestroyIcon(icon); }
};
using UniqueIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;

struct WindowDeleter {
  void operator()(HWND window) const noexcept { if (window && IsWindow(window)) DestroyWindow(window); }
};
using UniqueWindow = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDeleter>;

// File handles use INVALID_HANDLE_VALUE for "none", so they get their own small class.
class UniqueFile {
 public:
  UniqueFile() = default;
  explicit UniqueFile(HANDLE h) noexcept : h_(h) {}
  UniqueFile(UniqueFile&& o) noexcept : h_(o.release()) {}
  UniqueFile& operator=(UniqueFile&& o) noexcept { reset(o.release()); return *this; }
  UniqueFile(const UniqueFile&) = delete;
  UniqueFile& operator=(const UniqueFile&) = delete;
  ~UniqueFile() { reset(); }
  HANDLE get() const noexcept { return h_; }
  explicit operator bool() const noexcept { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HANDLE release() noexcept { HANDLE h = h_; h_ = INVALID_HANDLE_VALUE; return h; }
  // Returns whether the close itself succeeded, which matters after writing.
  bool reset(HANDLE h = INVALID_HANDLE_VALUE) noexcept {
    bool ok = true;
    if (*this) ok = CloseHandle(h_) != FALSE;
    h_ = h;
    return ok;
  }
 private:
  HANDLE h_ = INVALID_HANDLE_VALUE;
};

// Screen DC borrowed for measuring.
class ScreenDC {
 public:
  ScreenDC() : dc_(GetDC(nullptr)) {}
  ~ScreenDC() { if (dc_) ReleaseDC(nullptr, dc_); }
  ScreenDC(const ScreenDC&) = delete;
  ScreenDC& operator=(const ScreenDC&) = delete;
  HDC get() const { return dc_; }
 private:
  HDC dc_;
};

}  // namespace win
