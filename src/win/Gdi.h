// Owners of the window layer's handles: GDI objects, windows and device contexts, made or
// borrowed for a while. Handles that are only looked at stay plain HWND/HDC.
#pragma once
#include <windows.h>
#include <algorithm>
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

struct IconDeleter {
  void operator()(HICON icon) const noexcept { if (icon) DestroyIcon(icon); }
};
using UniqueIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;

struct WindowDeleter {
  void operator()(HWND window) const noexcept { if (window && IsWindow(window)) DestroyWindow(window); }
};
using UniqueWindow = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDeleter>;

// A memory device context, from CreateCompatibleDC.
struct DcDeleter {
  void operator()(HDC dc) const noexcept { if (dc) DeleteDC(dc); }
};
using UniqueDC = std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter>;

// A window's device context (the screen's for no window), borrowed with GetDC.
class WindowDC {
 public:
  explicit WindowDC(HWND window = nullptr) : window_(window), dc_(GetDC(window)) {}
  ~WindowDC() { if (dc_) ReleaseDC(window_, dc_); }
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;
  HDC get() const { return dc_; }
 private:
  HWND window_;
  HDC dc_;
};

// BeginPaint to EndPaint.
class PaintDC {
 public:
  explicit PaintDC(HWND window) : window_(window), dc_(BeginPaint(window, &paint_)) {}
  ~PaintDC() { EndPaint(window_, &paint_); }
  PaintDC(const PaintDC&) = delete;
  PaintDC& operator=(const PaintDC&) = delete;
  HDC get() const { return dc_; }
 private:
  HWND window_;
  PAINTSTRUCT paint_{};
  HDC dc_;
};

// An uncompressed DIB's format, its rows from the top down.
inline BITMAPINFO TopDownFormat(int width, int height, WORD bitCount) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = bitCount;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// A white 32-bit DIB section to draw on and read back: `pixels` holds 0x00RRGGBB values, row
// by row from the top. Its bitmap is null where it could not be made.
struct Canvas {
  UniqueBitmap bitmap;
  DWORD* pixels = nullptr;
  int width = 0, height = 0;
  bool Inked(int x, int y) const { return (pixels[static_cast<size_t>(y) * width + x] & 0x00FFFFFFu) != 0x00FFFFFFu; }
};
inline Canvas WhiteCanvas(int width, int height) {
  Canvas canvas;
  if (width <= 0 || height <= 0) return canvas;
  const BITMAPINFO format = TopDownFormat(width, height, 32);
  void* bits = nullptr;
  canvas.bitmap.reset(CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!canvas.bitmap || !bits) return Canvas{};
  canvas.pixels = static_cast<DWORD*>(bits);
  canvas.width = width, canvas.height = height;
  std::fill(canvas.pixels, canvas.pixels + static_cast<size_t>(width) * height, 0x00FFFFFFu);
  return canvas;
}

// An object selected into a device context, the one before it selected again at the end.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(dc && object ? SelectObject(dc, object) : nullptr) {}
  ~SelectedObject() { if (previous_ && previous_ != HGDI_ERROR) SelectObject(dc_, previous_); }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;
 private:
  HDC dc_;
  HGDIOBJ previous_;
};

}  // namespace win
